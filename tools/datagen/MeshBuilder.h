// The generator's mesh building: meshes made of primitives (boxes, lofts, spheres, slabs) with
// texture coordinates, materials and smoothing groups. Used by the model routines (Models.cpp)
// and written to 3DS files by WriteScene3ds (Scene3ds.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Vec3 {
    float x = 0, y = 0, z = 0;
};
inline Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 Cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
Vec3 Normalised(Vec3 v);

// A rigid placement of a part: its local x, y, z axes and origin in the mesh's frame.
struct Frame {
    Vec3 origin{0, 0, 0};
    Vec3 x{1, 0, 0}, y{0, 1, 0}, z{0, 0, 1};
    Vec3 Apply(Vec3 p) const { return origin + x * p.x + y * p.y + z * p.z; }
    Vec3 Turn(Vec3 v) const { return x * v.x + y * v.y + z * v.z; }
};
// A frame turned by `degrees` about the x axis (a positive angle tips +y towards +z).
Frame RotatedX(Vec3 origin, float degrees);
Frame RotatedZ(Vec3 origin, float degrees);

// One named mesh: points with one texture coordinate each, and faces that name a material and
// a smoothing group. Faces are wound counter-clockwise seen from outside.
class MeshBuilder {
public:
    explicit MeshBuilder(std::string name) : name(std::move(name)) {}

    // The material and smoothing group of the faces added from now on (smoothing 0: flat).
    void Use(const std::string& material, uint32_t smoothing)
    {
        currentMaterial = material;
        currentSmoothing = smoothing;
    }

    int Point(Vec3 p, float u, float v);
    void Face(int a, int b, int c);
    // A quadrilateral a, b, c, d (counter-clockwise) as two faces.
    void Quad(int a, int b, int c, int d);
    // Face a, b, c wound so that its normal points away from `inside`.
    void FaceOutward(int a, int b, int c, Vec3 inside);
    // Quad a, b, c, d likewise.
    void QuadOutward(int a, int b, int c, int d, Vec3 inside)
    {
        FaceOutward(a, b, c, inside);
        FaceOutward(a, c, d, inside);
    }

    // A box from `min` to `max` in `frame`, flat-shaded, each side mapped at `unitsPerTile`.
    void Box(const Frame& frame, Vec3 min, Vec3 max, float unitsPerTile);
    // A closed loft along the frame's z axis: each station is an ellipse (half width, half height,
    // centre height) at a z; a station with zero size closes the loft in a point. The sides are one
    // smoothing group; open ends get flat caps. `segments` around, texture u around, v along z.
    struct Station {
        float z, halfWidth, halfHeight, centreY;
    };
    void Loft(const Frame& frame, const std::vector<Station>& stations, int segments, float unitsPerTileV,
              uint32_t smoothing);
    // Which ends of a cylinder get a flat cap: an end buried in another part needs none, and every
    // face costs the game a material change when it is drawn.
    enum Caps { kNoCaps = 0, kStartCap = 1, kEndCap = 2, kBothCaps = 3 };
    // A cylinder or cone along the frame's z axis from z0 (radius r0) to z1 (radius r1), capped
    // at the ends `caps` names where the radius is not zero, with `segments` sides of one
    // smoothing group.
    void Cylinder(const Frame& frame, float z0, float r0, float z1, float r1, int segments, uint32_t smoothing,
                  Caps caps = kBothCaps);
    // An ellipsoid part: polar angles from `theta0` to `theta1` degrees (0 = the frame's +y pole),
    // `rings` x `segments` faces of one smoothing group, texture u around and v from pole to pole.
    void Ellipsoid(const Frame& frame, Vec3 radii, float theta0, float theta1, int rings, int segments,
                   uint32_t smoothing);
    // A flat slab of `thickness` along the frame's y axis whose outline is the convex polygon
    // `outline` (x, z pairs, counter-clockwise seen from +y). Top and bottom mapped from above.
    void Slab(const Frame& frame, const std::vector<std::pair<float, float>>& outline, float y0, float y1,
              float unitsPerTile);

    const std::string& Name() const { return name; }
    struct PointRec {
        Vec3 p;
        float u, v;
    };
    struct FaceRec {
        int a, b, c;
        std::string material;
        uint32_t smoothing;
    };
    const std::vector<PointRec>& Points() const { return points; }
    const std::vector<FaceRec>& Faces() const { return faces; }
    // Faces are kept in this order in the file; the Earth puts its far side first.
    std::vector<FaceRec>& MutableFaces() { return faces; }

private:
    std::string name;
    std::string currentMaterial;
    uint32_t currentSmoothing = 0;
    std::vector<PointRec> points;
    std::vector<FaceRec> faces;
};
