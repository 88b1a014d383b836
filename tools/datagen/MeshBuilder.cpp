// Primitive parts of the generator's meshes.
#include "tools/datagen/MeshBuilder.h"

#include <cmath>

namespace {

// Builds boxes, lofted hulls, cylinders, ellipsoids and slabs as indexed triangles in one growing
// mesh. A primitive places its vertices through a Frame, keeps the indices Point returns and
// passes triples of them to Oriented with a point inside the part, which settles the winding. Face
// stamps the current material and smoothing on a triangle, so both must be set before a part is
// added. The primitives change the smoothing for their own faces and put the caller's value back
// at the end. Vertices are repeated wherever texture coordinates differ at the same position.
constexpr float kPi = 3.14159265358979f;

float Radians(float degrees)
{
    return degrees * kPi / 180.0f;
}

// Adds face a, b, c wound so that its normal points away from `inside` (parts are convex).
void Oriented(MeshBuilder& mesh, int a, int b, int c, Vec3 inside)
{
    const auto& pts = mesh.Points();
    const Vec3 pa = pts[size_t(a)].p, pb = pts[size_t(b)].p, pc = pts[size_t(c)].p;
    const Vec3 n = Cross(pb - pa, pc - pa);
    const Vec3 centre = (pa + pb + pc) * (1.0f / 3.0f);
    // A negative product means the normal looks towards `inside`, and swapping two corners turns
    // it round. With `inside` at the origin, (0,0,1), (0,1,1), (1,0,1) has the normal (0,0,-1), so
    // it is stored as a, c, b.
    if (Dot(n, centre - inside) < 0)
        mesh.Face(a, c, b);
    else
        mesh.Face(a, b, c);
}

} // namespace

Vec3 Normalised(Vec3 v)
{
    const float length = std::sqrt(Dot(v, v));
    // A zero vector has no direction and is returned unchanged, which avoids the division by zero.
    return length > 0 ? v * (1.0f / length) : v;
}

// Positive angles turn y towards z: at 90 degrees the y axis becomes (0,0,1) and the z axis
// (0,-1,0). The x axis keeps the Frame's default.
Frame RotatedX(Vec3 origin, float degrees)
{
    const float c = std::cos(Radians(degrees)), s = std::sin(Radians(degrees));
    Frame f;
    f.origin = origin;
    f.y = {0, c, s};
    f.z = {0, -s, c};
    return f;
}

// Positive angles turn x towards y: at 90 degrees the x axis becomes (0,1,0) and the y axis
// (-1,0,0).
Frame RotatedZ(Vec3 origin, float degrees)
{
    const float c = std::cos(Radians(degrees)), s = std::sin(Radians(degrees));
    Frame f;
    f.origin = origin;
    f.x = {c, s, 0};
    f.y = {-s, c, 0};
    return f;
}

// Equal positions are not merged, so a corner can carry several texture coordinates. Points are
// appended at the end, which keeps indices handed out earlier valid.
int MeshBuilder::Point(Vec3 p, float u, float v)
{
    points.push_back({p, u, v});
    return int(points.size()) - 1;
}

void MeshBuilder::Face(int a, int b, int c)
{
    faces.push_back({a, b, c, currentMaterial, currentSmoothing});
}

void MeshBuilder::FaceOutward(int a, int b, int c, Vec3 inside)
{
    Oriented(*this, a, b, c, inside);
}

// The corners must run round the quad, as it is split along a-c. The winding is taken as given,
// without the outward check the primitives use.
void MeshBuilder::Quad(int a, int b, int c, int d)
{
    Face(a, b, c);
    Face(a, c, d);
}

void MeshBuilder::Box(const Frame& frame, Vec3 lo, Vec3 hi, float unitsPerTile)
{
    const Vec3 centre = frame.Apply((lo + hi) * 0.5f);
    // Each side: the axis it faces, and the two axes its texture runs along.
    for (int axis = 0; axis < 3; ++axis)
        for (int side = 0; side < 2; ++side) {
            // The remaining two axes in cyclic order: the x sides run their texture along y and z,
            // the y sides along z and x, the z sides along x and y.
            const int ua = (axis + 1) % 3, va = (axis + 2) % 3;
            Vec3 corner[4];
            float uv[4][2];
            for (int k = 0; k < 4; ++k) {
                float c[3];
                // Indexing from x reaches y and z, so Vec3 has to keep the three as consecutive
                // floats in this order.
                const float* l = &lo.x;
                const float* h = &hi.x;
                c[axis] = side ? h[axis] : l[axis];
                // k walks round the side: low-low, high-low, high-high, low-high. That order makes
                // 0-2 a diagonal, on which the two triangles below rely.
                const bool uHigh = k == 1 || k == 2, vHigh = k >= 2;
                c[ua] = uHigh ? h[ua] : l[ua];
                c[va] = vHigh ? h[va] : l[va];
                corner[k] = {c[0], c[1], c[2]};
                // Coordinates come from the position in the box's own frame, so the texture keeps
                // its scale on boxes of different size: 40 units at 20 per tile show two tiles.
                uv[k][0] = c[ua] / unitsPerTile;
                uv[k][1] = c[va] / unitsPerTile;
            }
            int id[4];
            for (int k = 0; k < 4; ++k)
                id[k] = Point(frame.Apply(corner[k]), uv[k][0], uv[k][1]);
            const uint32_t keep = currentSmoothing;
            // Sides share no vertices and get smoothing 0, which keeps the edges hard; a box adds
            // 24 points and 12 faces.
            currentSmoothing = 0;
            Oriented(*this, id[0], id[1], id[2], centre);
            Oriented(*this, id[0], id[2], id[3], centre);
            currentSmoothing = keep;
        }
}

// Joins elliptical cross-sections along z. `stations` needs at least one entry, because the caps
// read the first and the last, and should run in rising z for the caps to face outward.
void MeshBuilder::Loft(const Frame& frame, const std::vector<Station>& stations, int segments,
                       float unitsPerTileV, uint32_t smoothing)
{
    const uint32_t keep = currentSmoothing;
    std::vector<std::vector<int>> rings;
    for (const Station& s : stations) {
        std::vector<int> ring;
        // One point more than there are segments: the last repeats the first position with u = 1,
        // so the closing strip does not run the texture backwards to 0. The angle starts at the
        // bottom of the section, reaches +x at u = 0.25 and the top at 0.5.
        for (int i = 0; i <= segments; ++i) {
            const float a = 2 * kPi * float(i) / float(segments);
            const Vec3 p{s.halfWidth * std::sin(a), s.centreY - s.halfHeight * std::cos(a), s.z};
            ring.push_back(Point(frame.Apply(p), float(i) / float(segments), s.z / unitsPerTileV));
        }
        rings.push_back(ring);
    }
    currentSmoothing = smoothing;
    for (size_t r = 0; r + 1 < stations.size(); ++r) {
        const Station& s0 = stations[r];
        const Station& s1 = stations[r + 1];
        const Vec3 inside = frame.Apply({0, (s0.centreY + s1.centreY) * 0.5f, (s0.z + s1.z) * 0.5f});
        // A half width of 0 marks a pointed end, where two corners of one triangle coincide, so
        // that triangle is left out. The half height is not looked at and must be 0 there as well.
        const bool point0 = s0.halfWidth <= 0, point1 = s1.halfWidth <= 0;
        for (int i = 0; i < segments; ++i) {
            const int a = rings[r][size_t(i)], b = rings[r][size_t(i + 1)];
            const int c = rings[r + 1][size_t(i + 1)], d = rings[r + 1][size_t(i)];
            if (!point0)
                Oriented(*this, a, b, c, inside);
            if (!point1)
                Oriented(*this, a, c, d, inside);
            if (point0 && point1)
                continue;
        }
    }
    // Flat caps on open ends.
    currentSmoothing = 0;
    for (size_t end = 0; end < 2; ++end) {
        const size_t r = end == 0 ? 0 : stations.size() - 1;
        const Station& s = stations[r];
        if (s.halfWidth <= 0)
            continue;
        const Vec3 centreLocal{0, s.centreY, s.z};
        const int centre = Point(frame.Apply(centreLocal), 0.5f, 0.5f);
        // One unit along z into the body from the cap; the cap's own centre would lie in its plane
        // and could not tell the two windings apart.
        const Vec3 inside = frame.Apply({0, s.centreY, s.z + (end == 0 ? 1.0f : -1.0f)});
        std::vector<int> rim;
        for (int i = 0; i < segments; ++i) {
            const float a = 2 * kPi * float(i) / float(segments);
            // The rim is made of new points because a cap maps the texture as a disc around (0.5,
            // 0.5), unlike the hull's wrapped coordinates.
            rim.push_back(Point(points[size_t(rings[r][size_t(i)])].p, 0.5f + 0.5f * std::sin(a),
                                0.5f - 0.5f * std::cos(a)));
        }
        // The rim has no repeated last point, so the modulo closes the fan back to the first.
        for (int i = 0; i < segments; ++i)
            Oriented(*this, centre, rim[size_t(i)], rim[size_t((i + 1) % segments)], inside);
    }
    currentSmoothing = keep;
}

// Unequal radii give a cone, and a radius of 0 a tip. Texture runs once round and once along the
// side, whatever the size. z0 should lie below z1, since the caps take their inner side from that
// order.
void MeshBuilder::Cylinder(const Frame& frame, float z0, float r0, float z1, float r1, int segments,
                           uint32_t smoothing, Caps caps)
{
    const uint32_t keep = currentSmoothing;
    std::vector<int> ring0, ring1;
    for (int i = 0; i <= segments; ++i) {
        const float a = 2 * kPi * float(i) / float(segments);
        const float u = float(i) / float(segments);
        ring0.push_back(Point(frame.Apply({r0 * std::cos(a), r0 * std::sin(a), z0}), u, 0));
        ring1.push_back(Point(frame.Apply({r1 * std::cos(a), r1 * std::sin(a), z1}), u, 1));
    }
    const Vec3 inside = frame.Apply({0, 0, (z0 + z1) * 0.5f});
    currentSmoothing = smoothing;
    for (int i = 0; i < segments; ++i) {
        const int a = ring0[size_t(i)], b = ring0[size_t(i + 1)], c = ring1[size_t(i + 1)], d = ring1[size_t(i)];
        // At a radius of 0 the ring is a single position, and the triangle with two corners on it
        // would have no area.
        if (r0 > 0)
            Oriented(*this, a, b, c, inside);
        if (r1 > 0)
            Oriented(*this, a, c, d, inside);
    }
    currentSmoothing = 0;
    for (int end = 0; end < 2; ++end) {
        const float z = end ? z1 : z0, r = end ? r1 : r0;
        // `caps` is a bit mask tested separately for each end; a tip has nothing to close, so it
        // gets no cap even when asked.
        if (r <= 0 || !(caps & (end ? kEndCap : kStartCap)))
            continue;
        const int centre = Point(frame.Apply({0, 0, z}), 0.5f, 0.5f);
        std::vector<int> rim;
        for (int i = 0; i < segments; ++i) {
            const float a = 2 * kPi * float(i) / float(segments);
            rim.push_back(Point(frame.Apply({r * std::cos(a), r * std::sin(a), z}), 0.5f + 0.5f * std::cos(a),
                                0.5f + 0.5f * std::sin(a)));
        }
        const Vec3 in = frame.Apply({0, 0, z + (end ? -1.0f : 1.0f)});
        for (int i = 0; i < segments; ++i)
            Oriented(*this, centre, rim[size_t(i)], rim[size_t((i + 1) % segments)], in);
    }
    currentSmoothing = keep;
}

// Theta is in degrees from the +y pole: 0 to 180 gives the whole body, 0 to 90 the upper dome.
// Open rims get no cap.
void MeshBuilder::Ellipsoid(const Frame& frame, Vec3 radii, float theta0, float theta1, int rings, int segments,
                            uint32_t smoothing)
{
    const uint32_t keep = currentSmoothing;
    currentSmoothing = smoothing;
    std::vector<std::vector<int>> grid;
    for (int r = 0; r <= rings; ++r) {
        const float theta = Radians(theta0 + (theta1 - theta0) * float(r) / float(rings));
        std::vector<int> ring;
        for (int i = 0; i <= segments; ++i) {
            const float phi = 2 * kPi * float(i) / float(segments);
            const Vec3 p{radii.x * std::sin(theta) * std::cos(phi), radii.y * std::cos(theta),
                         radii.z * std::sin(theta) * std::sin(phi)};
            // v follows the absolute angle, 1 at the top pole and 0 at the bottom, so a partial
            // body shows the matching band of the texture instead of all of it.
            ring.push_back(Point(frame.Apply(p), float(i) / float(segments), 1.0f - theta / kPi));
        }
        grid.push_back(ring);
    }
    const Vec3 inside = frame.origin;
    for (int r = 0; r < rings; ++r)
        for (int i = 0; i < segments; ++i) {
            const int a = grid[size_t(r)][size_t(i)], b = grid[size_t(r)][size_t(i + 1)];
            const int c = grid[size_t(r + 1)][size_t(i + 1)], d = grid[size_t(r + 1)][size_t(i)];
            const float t0 = theta0 + (theta1 - theta0) * float(r) / float(rings);
            const float t1 = theta0 + (theta1 - theta0) * float(r + 1) / float(rings);
            // A ring at a pole is a single point, so the triangle with two corners there is
            // skipped. A whole body of 4 rings and 8 segments has 64 - 16 = 48 faces. The small
            // tolerance absorbs rounding in the angles.
            if (std::fabs(t0) > 1e-3f && std::fabs(t0 - 180.0f) > 1e-3f)
                Oriented(*this, a, b, c, inside);
            if (std::fabs(t1) > 1e-3f && std::fabs(t1 - 180.0f) > 1e-3f)
                Oriented(*this, a, c, d, inside);
        }
    currentSmoothing = keep;
}

// The outline lists (x, z) corners in order round a convex shape, with at least three of them.
// Either direction works, because Oriented corrects the winding.
void MeshBuilder::Slab(const Frame& frame, const std::vector<std::pair<float, float>>& outline, float y0, float y1,
                       float unitsPerTile)
{
    const uint32_t keep = currentSmoothing;
    currentSmoothing = 0;
    float cx = 0, cz = 0;
    for (const auto& p : outline) {
        cx += p.first;
        cz += p.second;
    }
    // The average of the corners lies inside a convex outline, which makes it a valid inner point
    // for the walls as well as for both flat sides.
    cx /= float(outline.size());
    cz /= float(outline.size());
    const Vec3 inside = frame.Apply({cx, (y0 + y1) * 0.5f, cz});
    const size_t n = outline.size();
    for (int level = 0; level < 2; ++level) {
        const float y = level ? y1 : y0;
        std::vector<int> ids;
        for (const auto& p : outline)
            ids.push_back(Point(frame.Apply({p.first, y, p.second}), p.first / unitsPerTile, p.second / unitsPerTile));
        // A fan from corner 0, n - 2 triangles per flat side; it covers the outline exactly
        // because the shape is convex.
        for (size_t i = 1; i + 1 < n; ++i)
            Oriented(*this, ids[0], ids[i], ids[i + 1], inside);
    }
    for (size_t i = 0; i < n; ++i) {
        const auto& p = outline[i];
        const auto& q = outline[(i + 1) % n];
        // Each wall starts its texture at 0 and runs it by true edge length: from (0,0) to (30,40)
        // is 50 units, or two tiles at 25 units per tile.
        const float len = std::hypot(q.first - p.first, q.second - p.second) / unitsPerTile;
        const float h = (y1 - y0) / unitsPerTile;
        const int a = Point(frame.Apply({p.first, y0, p.second}), 0, 0);
        const int b = Point(frame.Apply({q.first, y0, q.second}), len, 0);
        const int c = Point(frame.Apply({q.first, y1, q.second}), len, h);
        const int d = Point(frame.Apply({p.first, y1, p.second}), 0, h);
        Oriented(*this, a, b, c, inside);
        Oriented(*this, a, c, d, inside);
    }
    currentSmoothing = keep;
}
