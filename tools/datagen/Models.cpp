// Geometry of the game's models, in world units, each mesh in its own body's frame.
#include "tools/datagen/Models.h"

#include <cmath>

#include "tools/datagen/Design.h"
#include "tools/datagen/Textures.h"

namespace {

constexpr float kPi = 3.14159265358979f;

// A frame whose z axis runs from `a` towards `b` (x and y any perpendicular pair).
Frame FrameAlong(Vec3 a, Vec3 b)
{
    Frame f;
    f.origin = a;
    f.z = Normalised(b - a);
    const Vec3 helper = std::fabs(f.z.y) < 0.9f ? Vec3{0, 1, 0} : Vec3{1, 0, 0};
    f.x = Normalised(Cross(helper, f.z));
    f.y = Cross(f.z, f.x);
    return f;
}

float Length(Vec3 v)
{
    return std::sqrt(Dot(v, v));
}

Material3ds Mat(const char* name, const char* texture, float shininess, float specular)
{
    Material3ds m;
    m.name = name;
    m.texture = texture;
    m.shininess = shininess;
    m.specular[0] = m.specular[1] = m.specular[2] = specular;
    return m;
}

} // namespace

Scene3ds BuildFighter()
{
    Scene3ds scene;
    scene.materials = {Mat("FighterHull", "fighter.tga", 0.45f, 0.6f), Mat("FighterCanopy", "canopy.tga", 0.8f, 1.0f),
                       Mat("FighterNozzle", "nozzle.tga", 0.2f, 0.3f)};
    MeshBuilder m(design::kCraftNode);
    const Frame world;
    m.Use("FighterHull", 1);
    m.Loft(world,
           {{105, 0, 0, -2}, {92, 6, 5, -1}, {70, 13, 10, 0}, {40, 18, 13, 1}, {0, 20, 13, 0}, {-50, 20, 12, 0},
            {-80, 17, 11, 0}},
           16, 64.0f, 1);
    // Delta wings, swept back from the fuselage's flanks.
    for (int side = -1; side <= 1; side += 2) {
        const float s = float(side);
        m.Use("FighterHull", 0);
        m.Slab(world, {{16 * s, 35}, {75 * s, -40}, {75 * s, -62}, {16 * s, -75}}, -3.0f, 1.0f, 80.0f);
        // Wing-tip cannons.
        m.Use("FighterHull", 4);
        m.Cylinder(FrameAlong({72 * s, -3, -45}, {72 * s, -3, 15}), 0, 2.5f, 60, 2.5f, 8, 4);
        m.Cylinder(FrameAlong({72 * s, -3, 15}, {72 * s, -3, 25}), 0, 2.5f, 10, 0.0f, 8, 4);
        // Twin fins canted outwards by 15 degrees.
        Frame fin;
        const float c = std::cos(15 * kPi / 180), sn = std::sin(15 * kPi / 180);
        fin.origin = {13 * s, 8, 0};
        fin.x = {sn * s, c, 0};   // along the fin's height
        fin.y = {c * s, -sn, 0};  // across its thickness
        fin.z = {0, 0, 1};
        m.Use("FighterHull", 0);
        m.Slab(fin, {{0, -40}, {18, -68}, {18, -84}, {0, -82}}, -1.2f, 1.2f, 40.0f);
        // Engine nozzles, glowing at the rear.
        m.Use("FighterNozzle", 3);
        m.Cylinder(FrameAlong({9 * s, 0, -78}, {9 * s, 0, -95}), 0, 7.0f, 17, 8.0f, 16, 3);
    }
    m.Use("FighterCanopy", 2);
    Frame canopy;
    canopy.origin = {0, 11, 48};
    m.Ellipsoid(canopy, {9, 9, 26}, 0, 90, 6, 16, 2);
    scene.meshes.push_back(m);
    scene.nodes.push_back({design::kCraftNode, -1});
    return scene;
}

Scene3ds BuildSatellite()
{
    using namespace design;
    Scene3ds scene;
    scene.materials = {Mat("SatFoil", "satfoil.tga", 0.7f, 0.9f), Mat("SatMetal", "satmetal.tga", 0.35f, 0.5f),
                       Mat("SatSolar", "solarpanel.tga", 0.75f, 0.9f), Mat("SatDish", "dish.tga", 0.3f, 0.4f)};
    const Frame world;

    MeshBuilder core(kSatelliteMainNode);
    // The octagonal prism: flats face +-x and +-z, where the turrets stand.
    const Vec3 centre{0, 0, 0};
    std::vector<Vec3> ring;
    for (int k = 0; k < 8; ++k) {
        const float a = (22.5f + 45.0f * float(k)) * kPi / 180.0f;
        ring.push_back({kCoreCornerRadius * std::cos(a), 0, kCoreCornerRadius * std::sin(a)});
    }
    core.Use("SatFoil", 0);
    for (int k = 0; k < 8; ++k) {
        const Vec3 p = ring[size_t(k)], q = ring[size_t((k + 1) % 8)];
        const float h = kCoreHalfHeight;
        const int a = core.Point({p.x, -h, p.z}, 0, -h / 120), b = core.Point({q.x, -h, q.z}, 1, -h / 120);
        const int c = core.Point({q.x, h, q.z}, 1, h / 120), d = core.Point({p.x, h, p.z}, 0, h / 120);
        core.QuadOutward(a, d, c, b, centre);
    }
    core.Use("SatMetal", 0);
    for (int end = 0; end < 2; ++end) {
        const float y = end ? kCoreHalfHeight : -kCoreHalfHeight;
        const int mid = core.Point({0, y, 0}, 0.5f, 0.5f);
        std::vector<int> rim;
        for (const Vec3& p : ring)
            rim.push_back(core.Point({p.x, y, p.z}, 0.5f + p.x / 300, 0.5f + p.z / 300));
        for (int k = 0; k < 8; ++k) {
            const int a = rim[size_t(k)], b = rim[size_t((k + 1) % 8)];
            core.FaceOutward(mid, a, b, {0, -y, 0});
        }
    }
    // Two bands round the prism, near its ends.
    for (int band = 0; band < 2; ++band) {
        const float y = band ? 150.0f : -150.0f;
        for (int k = 0; k < 8; ++k) {
            const float a = (22.5f + 45.0f * float(k) + 22.5f) * kPi / 180.0f;
            Frame f;
            f.origin = {kCoreFlat * std::cos(a), y, kCoreFlat * std::sin(a)};
            f.z = {std::cos(a), 0, std::sin(a)};
            f.y = {0, 1, 0};
            f.x = Cross(f.y, f.z);
            core.Box(f, {-58, -6, -1}, {58, 6, 6}, 60);
        }
    }
    // A small engine bell under the core.
    core.Use("SatMetal", 5);
    core.Cylinder(FrameAlong({0, -kCoreHalfHeight, 0}, {0, -kCoreHalfHeight - 28, 0}), 0, 20, 28, 30, 16, 5);
    scene.meshes.push_back(core);

    MeshBuilder mast("SatMast");
    mast.Use("SatMetal", 6);
    mast.Cylinder(FrameAlong({0, kCoreHalfHeight - 2, 60}, {0, 258, 60}), 0, 10, 258 - kCoreHalfHeight + 2, 10, 12, 6);
    scene.meshes.push_back(mast);

    MeshBuilder dish("SatDish");
    {
        // A paraboloid bowl facing up and towards the craft's start, with a feed on three struts.
        const Frame f = RotatedX({0, 262, 60}, -40);
        const int rings = 5, segments = 16;
        const float radius = 75, depth = 26, back = 5;
        for (int layer = 0; layer < 2; ++layer) {
            dish.Use(layer == 0 ? "SatDish" : "SatMetal", 7 + uint32_t(layer));
            std::vector<std::vector<int>> grid;
            for (int r = 0; r <= rings; ++r) {
                const float rr = radius * float(r) / float(rings);
                const float y = depth * (rr / radius) * (rr / radius) - (layer ? back : 0.0f);
                std::vector<int> row;
                for (int i = 0; i <= segments; ++i) {
                    const float a = 2 * kPi * float(i) / float(segments);
                    row.push_back(dish.Point(f.Apply({rr * std::cos(a), y, rr * std::sin(a)}),
                                             0.5f + 0.5f * rr / radius * std::cos(a),
                                             0.5f + 0.5f * rr / radius * std::sin(a)));
                }
                grid.push_back(row);
            }
            for (int r = 0; r < rings; ++r)
                for (int i = 0; i < segments; ++i) {
                    const int a = grid[size_t(r)][size_t(i)], b = grid[size_t(r)][size_t(i + 1)];
                    const int c = grid[size_t(r + 1)][size_t(i + 1)], d = grid[size_t(r + 1)][size_t(i)];
                    // The inner face looks along +y of the dish, the back face away from it.
                    const Vec3 inside = f.Apply({0, layer == 0 ? -1000.0f : 1000.0f, 0});
                    if (r > 0)
                        dish.FaceOutward(a, b, c, inside);
                    dish.FaceOutward(a, c, d, inside);
                }
        }
        dish.Use("SatMetal", 0);
        for (int i = 0; i < segments; ++i) {   // the rim between the two layers
            const float a0 = 2 * kPi * float(i) / float(segments), a1 = 2 * kPi * float(i + 1) / float(segments);
            const Vec3 p0 = f.Apply({radius * std::cos(a0), depth, radius * std::sin(a0)});
            const Vec3 p1 = f.Apply({radius * std::cos(a1), depth, radius * std::sin(a1)});
            const Vec3 q0 = f.Apply({radius * std::cos(a0), depth - back, radius * std::sin(a0)});
            const Vec3 q1 = f.Apply({radius * std::cos(a1), depth - back, radius * std::sin(a1)});
            const int a = dish.Point(p0, 0, 0), b = dish.Point(p1, 1, 0), c = dish.Point(q1, 1, 1),
                      d = dish.Point(q0, 0, 1);
            dish.QuadOutward(a, b, c, d, f.Apply({0, depth - back * 0.5f, 0}));
        }
        dish.Use("SatMetal", 9);
        const Vec3 feed = f.Apply({0, 62, 0});
        dish.Cylinder(FrameAlong(f.Apply({0, 48, 0}), feed), 0, 5, 14, 8, 12, 9);
        for (int k = 0; k < 3; ++k) {
            const float a = 2 * kPi * float(k) / 3.0f + 0.3f;
            const Vec3 foot = f.Apply({radius * 0.95f * std::cos(a), depth * 0.9f, radius * 0.95f * std::sin(a)});
            dish.Cylinder(FrameAlong(foot, feed), 0, 1.5f, Length(feed - foot), 1.5f, 6, 10);
        }
    }
    scene.meshes.push_back(dish);

    for (int side = -1; side <= 1; side += 2) {
        const float s = float(side);
        const bool left = side < 0;
        MeshBuilder boom(left ? "SatBoomLeft" : "SatBoomRight");
        boom.Use("SatMetal", 0);
        boom.Box(world, {s < 0 ? -264.0f : kCoreFlat - 4, 30, -10}, {s < 0 ? -(kCoreFlat - 4) : 264.0f, 50, 10}, 40);
        scene.meshes.push_back(boom);

        // Three solar panels in a row, tipped 35 degrees towards the sun.
        MeshBuilder panel(left ? "SatPanelLeft" : "SatPanelRight");
        panel.Use("SatSolar", 0);
        const Frame f = RotatedX({0, 40, 0}, 35);
        for (int k = 0; k < 3; ++k) {
            const float x0 = 262 + float(k) * 200, x1 = x0 + 192;
            panel.Box(f, {s < 0 ? -x1 : x0, -110, -10}, {s < 0 ? -x0 : x1, 110, 10}, 96);
        }
        scene.meshes.push_back(panel);
    }
    for (const MeshBuilder& mesh : scene.meshes)
        scene.nodes.push_back({mesh.Name(), -1});
    return scene;
}

Scene3ds BuildTurret()
{
    using namespace design;
    Scene3ds scene;
    scene.materials = {Mat("TurretMetal", "turret.tga", 0.4f, 0.6f)};
    MeshBuilder base(kTurretBaseNode);
    base.Use("TurretMetal", 1);
    // A turntable round the turret's up axis: whatever way it turns, it looks the same. Six turrets
    // are on screen at once, so the ends buried in the hull or in the next part get no cap.
    base.Cylinder(FrameAlong({0, -24, 0}, {0, -3, 0}), 0, kTurretBaseRadius, 21, kTurretBaseRadius, 18, 1,
                  MeshBuilder::kNoCaps);
    base.Cylinder(FrameAlong({0, -3, 0}, {0, 2, 0}), 0, kTurretBaseRadius, 5, 44, 18, 2, MeshBuilder::kEndCap);
    base.Cylinder(FrameAlong({0, 2, 0}, {0, 12, 0}), 0, 14, 10, 11, 10, 3, MeshBuilder::kEndCap);
    scene.meshes.push_back(base);

    MeshBuilder gun(kTurretGunNode);
    gun.Use("TurretMetal", 1);
    Frame ball;
    gun.Ellipsoid(ball, {16, 16, 16}, 0, 180, 7, 12, 1);
    for (int side = -1; side <= 1; side += 2) {
        const float x = 6.0f * float(side);
        // The barrel starts inside the ball and ends inside its muzzle sleeve.
        gun.Cylinder(FrameAlong({x, 2, 8}, {x, 2, 48}), 0, 2.8f, 40, 2.8f, 6, 2, MeshBuilder::kNoCaps);
        gun.Cylinder(FrameAlong({x, 2, 44}, {x, 2, 50}), 0, 3.8f, 6, 3.8f, 6, 3);
    }
    gun.Use("TurretMetal", 0);
    gun.Box(Frame(), {-5, 11, -6}, {5, 19, 6}, 20);
    scene.meshes.push_back(gun);
    scene.nodes = {{kTurretBaseNode, -1}, {kTurretGunNode, -1}};
    return scene;
}

namespace {

// One ring of a globe: its colatitude (degrees from the top) and how many points go round it.
struct GlobeRing {
    float colatitude;
    int segments;   // 1 at the poles
};

// A globe, or a cap of one, of `radius` with its top at +y, mapped around the top (see PaintEarth),
// made of `rings` from the top down: dense round the horizon the game shows, sparse elsewhere,
// since every face costs its own material change when drawn. Neighbouring rings of different
// sizes are stitched; a last ring with more than one point leaves the bottom open. Faces go from
// the bottom up, so that with depth testing off (the backdrop) what lies beyond the horizon is
// drawn first and the near side over it.
MeshBuilder Globe(const char* name, const char* material, float radius, const std::vector<GlobeRing>& rings)
{
    MeshBuilder m(name);
    m.Use(material, 1);
    std::vector<std::vector<int>> points;
    for (const GlobeRing& ring : rings) {
        const float theta = ring.colatitude * kPi / 180.0f;
        const float rho = std::min(1.0f, ring.colatitude / kEarthMapDegrees) * 0.998f;
        std::vector<int> row;
        for (int i = 0; i < ring.segments; ++i) {
            const float phi = 2 * kPi * float(i) / float(ring.segments);
            row.push_back(m.Point({radius * std::sin(theta) * std::cos(phi), radius * std::cos(theta),
                                   radius * std::sin(theta) * std::sin(phi)},
                                  0.5f + 0.5f * rho * std::cos(phi), 0.5f + 0.5f * rho * std::sin(phi)));
        }
        points.push_back(row);
    }
    const Vec3 centre{0, 0, 0};
    for (size_t r = rings.size() - 1; r > 0; --r) {
        const std::vector<int>& lower = points[r];
        const std::vector<int>& upper = points[r - 1];
        const size_t nu = upper.size(), nl = lower.size();
        // Walk both rings round by angle, always closing the triangle whose next point comes first.
        size_t i = 0, j = 0;
        while (i < nu || j < nl) {
            const bool upperNext = nu > 1 && i < nu && (j >= nl || nl == 1 || (i + 1) * nl <= (j + 1) * nu);
            if (upperNext) {
                m.FaceOutward(upper[i % nu], upper[(i + 1) % nu], lower[j % nl], centre);
                ++i;
            } else {
                m.FaceOutward(upper[i % nu], lower[(j + 1) % nl], lower[j % nl], centre);
                ++j;
            }
            if (nu == 1 && j >= nl)
                break;
            if (nl == 1 && i >= nu)
                break;
        }
    }
    return m;
}

} // namespace

Scene3ds BuildEarth()
{
    Scene3ds scene;
    Material3ds surface = Mat("EarthSurface", "earth.tga", 0.1f, 0.1f);
    Material3ds haze = Mat("EarthHaze", "earthhaze.tga", 0.0f, 0.0f);
    scene.materials = {surface, haze};
    // Drawn 1000 units below the eye, wherever the eye is: the radius puts the horizon 14 degrees
    // below a level view. The horizon lies 14.07 degrees from the top of the globe, the haze's
    // 12.04 from its top, and nothing beyond them can ever be seen: with depth testing off it
    // would only be drawn and drawn over. So each globe is a cap reaching just past its horizon,
    // 64 points round the rings the horizon shows, fewer round the ground straight below.
    const auto rings = [](std::vector<GlobeRing> inner, std::vector<float> outer) {
        std::vector<GlobeRing> out{{0, 1}};
        out.insert(out.end(), inner.begin(), inner.end());
        for (float t : outer)
            out.push_back({t, 64});
        return out;
    };
    scene.meshes.push_back(Globe("Earth", "EarthSurface", 970.0f,
                                 rings({{4, 24}, {8, 40}}, {11, 12.5f, 13.5f, 14, 14.5f})));
    scene.meshes.push_back(Globe("EarthHaze", "EarthHaze", 978.0f,
                                 rings({{3, 16}, {5, 24}, {6.75f, 40}}, {8, 9.5f, 10.75f, 11.5f, 12.05f, 12.5f})));
    // Nodes are kept in name order by lib3ds: "Earth" is drawn before "EarthHaze".
    scene.nodes = {{"Earth", -1}, {"EarthHaze", -1}};
    return scene;
}

Scene3ds BuildShot()
{
    Scene3ds scene;
    scene.materials = {Mat("ShotGlow", "bullet.tga", 0.0f, 0.0f)};
    MeshBuilder m("Slug");
    m.Use("ShotGlow", 1);
    m.Ellipsoid(Frame(), {0.6f, 0.6f, 2.4f}, 0, 180, 4, 8, 1);
    scene.meshes.push_back(m);
    scene.nodes = {{"Slug", -1}};
    return scene;
}
