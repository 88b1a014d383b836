// The generated data set: the generator writes the same bytes on every run, every file the game
// reads is there in the form its readers take, and the game's own loaders read all of it without
// a complaint. Also what can be measured of the flight feel and the hulls with the real physics.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <btBulletDynamicsCommon.h>
#include <lib3ds/file.h>
#include <lib3ds/material.h>
#include <lib3ds/mesh.h>
#include <lib3ds/node.h>
#include <SDL/SDL.h>

#include "app/App.h"
#include "app/Log.h"
#include "audio/SoundMgr.h"
#include "game/GameObj.h"
#include "game/GameObjMgr.h"
#include "game/Turret.h"
#include "physics/PhysicsMgr.h"
#include "render/Texture.h"
#include "tests/support/Game.h"
#include "tests/support/GlContext.h"
#include "tests/support/Process.h"
#include "tests/support/TempDir.h"
#include "tests/support/TurretRecorder.h"

namespace {

namespace fs = std::filesystem;

const char* const kLogHeader = "T V1 \n\n-- Log Init...\n\n";
const std::string kGenerator = std::string(SKYVANE_BUILD_DIR) + "/tools/datagen/skyvane-datagen";
const char* const kDataFolders[] = {"actors", "meshes", "textures", "fonts", "sounds", "music"};
constexpr double kShotStep = 1000.0 / 60.0;   // how far a shot moves in one physics step
constexpr double kDegrees = 57.29579143313326;

// Every file under the data folders of `root`, by path relative to it, with its bytes.
std::map<std::string, std::string> DataFiles(const std::string& root)
{
    std::map<std::string, std::string> files;
    for (const char* folder : kDataFolders) {
        if (!fs::exists(fs::path(root) / folder))
            continue;
        for (const auto& entry : fs::recursive_directory_iterator(fs::path(root) / folder))
            if (entry.is_regular_file())
                files[fs::relative(entry.path(), root).string()] = ReadFile(entry.path().string());
    }
    return files;
}

struct TgaHeader {
    int type = 0, width = 0, height = 0, depth = 0;
};

bool ReadTgaHeader(const std::string& path, TgaHeader& header)
{
    const std::string bytes = ReadFile(path);
    if (bytes.size() < 18)
        return false;
    const auto b = [&](size_t i) { return int(static_cast<unsigned char>(bytes[i])); };
    for (size_t i = 0; i < 12; ++i)
        if (i != 2 && b(i) != 0)
            return false;
    header = {b(2), b(12) | b(13) << 8, b(14) | b(15) << 8, b(16)};
    return true;
}

// The object nodes of a loaded file, depth first.
void CollectObjectNodes(Lib3dsNode* node, std::vector<Lib3dsNode*>& out)
{
    for (; node; node = node->next) {
        CollectObjectNodes(node->childs, out);
        if (node->type == LIB3DS_OBJECT_NODE && std::strcmp(node->name, "$$$DUMMY") != 0)
            out.push_back(node);
    }
}

std::vector<std::string> ObjectNodeNames(Lib3dsFile* file)
{
    std::vector<Lib3dsNode*> nodes;
    CollectObjectNodes(file->nodes, nodes);
    std::vector<std::string> names;
    for (Lib3dsNode* node : nodes)
        names.push_back(node->name);
    return names;
}

btVector3 Point(const Lib3dsMesh* mesh, Lib3dsWord index)
{
    return btVector3(mesh->pointL[index].pos[0], mesh->pointL[index].pos[1], mesh->pointL[index].pos[2]);
}

btVector3 FaceNormal(const Lib3dsMesh* mesh, const Lib3dsFace& face)
{
    const btVector3 a = Point(mesh, face.points[0]), b = Point(mesh, face.points[1]), c = Point(mesh, face.points[2]);
    return (b - a).cross(c - a);
}

// Largest projection of a mesh's points on `direction`.
double Reach(const Lib3dsMesh* mesh, const btVector3& direction)
{
    double best = -1e30;
    for (Lib3dsDword i = 0; i < mesh->points; ++i)
        best = std::max(best, double(Point(mesh, Lib3dsWord(i)).dot(direction)));
    return best;
}

// True when `p` lies outside the convex hull of `mesh`'s points by at least `clearance`, shown by
// a separating direction: the direction of p itself, or one of the mesh's face normals.
bool OutsideHull(const Lib3dsMesh* mesh, const btVector3& p, double clearance)
{
    std::vector<btVector3> directions{p.normalized()};
    for (Lib3dsDword f = 0; f < mesh->faces; ++f) {
        const btVector3 n = FaceNormal(mesh, mesh->faceL[f]);
        if (n.length2() > 1e-12)
            directions.push_back(n.normalized());
    }
    for (const btVector3& d : directions)
        if (p.dot(d) - Reach(mesh, d) >= clearance)
            return true;
    return false;
}

// A copy of the generated data set as the working folder, with the log open in it.
class GeneratedData : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(GeneratedDataDir().empty()) << "the build generates the data into " << SKYVANE_DATA_DIR;
        ASSERT_TRUE(EnsureGlContext());   // loading a mesh uploads the textures its materials name
        for (const char* folder : kDataFolders)
            ASSERT_TRUE(CopyTree(GeneratedDataDir() + "/" + folder, dir.File(folder))) << folder;
        oldDir = fs::current_path();
        fs::current_path(dir.Path());
        LogInit("log.txt", "T", "1");
        ASSERT_TRUE(mgr.ReadActors("actors/actors.txt"));
        ASSERT_TRUE(mgr.ReadProjectiles("actors/projectiles.txt"));
        ASSERT_TRUE(mgr.ReadTurrets("actors/turrent.txt"));
    }
    void TearDown() override
    {
        LogClose();
        if (!oldDir.empty())
            fs::current_path(oldDir);
    }
    std::string Messages() const
    {
        const std::string log = ReadFile(dir.File("log.txt"));
        return log.rfind(kLogHeader, 0) == 0 ? log.substr(std::string(kLogHeader).size()) : "<no header>" + log;
    }
    // The messages without the texture reader's notes on 32-bit files, which are no complaint.
    std::string Complaints() const
    {
        std::string all = Messages(), out;
        size_t start = 0;
        while (start < all.size()) {
            size_t end = all.find('\n', start);
            end = end == std::string::npos ? all.size() : end + 1;
            const std::string line = all.substr(start, end - start);
            if (!(line.rfind("textures/", 0) == 0 && line.find(" is 32 bit\n") != std::string::npos))
                out += line;
            start = end;
        }
        return out;
    }

    TempDir dir;
    fs::path oldDir;
    TurretRecorder mgr;
};

} // namespace

TEST(DataGenerator, TwoRunsWriteTheSameBytesAsTheBuildDid)
{
    TempDir first, second;
    for (TempDir* out : {&first, &second}) {
        Process generator;
        ASSERT_TRUE(generator.Start({kGenerator, out->File("data")}));
        int code = -1;
        ASSERT_TRUE(generator.Wait(120, code));
        ASSERT_EQ(code, 0) << generator.Errors();
    }
    const auto a = DataFiles(first.File("data")), b = DataFiles(second.File("data"));
    ASSERT_GT(a.size(), 30u);
    ASSERT_EQ(a.size(), b.size());
    for (const auto& [name, bytes] : a) {
        ASSERT_EQ(b.count(name), 1u) << name;
        EXPECT_TRUE(b.at(name) == bytes) << name << " differs between two runs";
    }
    // The build's run folder holds exactly this data set: it was regenerated with the generator.
    ASSERT_FALSE(GeneratedDataDir().empty());
    const auto built = DataFiles(GeneratedDataDir());
    EXPECT_EQ(built.size(), a.size());
    for (const auto& [name, bytes] : a)
        EXPECT_TRUE(built.count(name) && built.at(name) == bytes) << name << " in the run folder is stale";
}

TEST(DataGenerator, RefusesAFolderItCannotWriteAndABadFont)
{
    TempDir dir;
    ASSERT_TRUE(WriteFile(dir.File("blocker"), "a file where a folder should go"));
    Process blocked;
    ASSERT_TRUE(blocked.Start({kGenerator, dir.File("blocker")}));
    int code = -1;
    ASSERT_TRUE(blocked.Wait(60, code));
    EXPECT_EQ(code, 1);
    EXPECT_NE(blocked.Errors().find("cannot make"), std::string::npos) << blocked.Errors();

    ASSERT_TRUE(WriteFile(dir.File("font.ttf"), "not a font"));
    Process badFont;
    ASSERT_TRUE(badFont.Start({kGenerator, dir.File("out"), "--font", dir.File("font.ttf")}));
    ASSERT_TRUE(badFont.Wait(60, code));
    EXPECT_EQ(code, 1);
    EXPECT_NE(badFont.Errors().find("cannot read the font"), std::string::npos) << badFont.Errors();
}

// The pictures keep the game's 1024 x 768 layout; the blended sprites carry alpha; the set uses
// every TGA form the reader takes.
TEST_F(GeneratedData, PicturesAndSpritesHaveTheirSizesAndDepths)
{
    struct Expected {
        const char* name;
        int width, height, depth;
    };
    const Expected expected[] = {
        {"sky_spaceft.tga", 1024, 1024, 24}, {"sky_spacebk.tga", 1024, 1024, 24}, {"sky_spacelf.tga", 1024, 1024, 24},
        {"sky_spacert.tga", 1024, 1024, 24}, {"sky_spaceup.tga", 1024, 1024, 24}, {"sky_spacedn.tga", 1024, 1024, 24},
        {"sun.tga", 256, 256, 32},         {"whitesmoke.tga", 128, 128, 32},  {"fire.tga", 128, 128, 32},
        {"hitmark.tga", 64, 64, 32},       {"crosshair.tga", 512, 512, 32},   {"marker.tga", 128, 16, 32},
        {"intro1.tga", 1024, 768, 24},     {"victory.tga", 1024, 768, 24},    {"death.tga", 1024, 768, 24},
    };
    for (const Expected& e : expected) {
        TgaHeader h;
        ASSERT_TRUE(ReadTgaHeader("textures/" + std::string(e.name), h)) << e.name;
        EXPECT_TRUE(h.type == 2 || h.type == 10) << e.name;
        EXPECT_EQ(h.width, e.width) << e.name;
        EXPECT_EQ(h.height, e.height) << e.name;
        EXPECT_EQ(h.depth, e.depth) << e.name;
    }
    std::set<std::pair<int, int>> forms;
    for (const auto& entry : fs::directory_iterator("textures")) {
        TgaHeader h;
        ASSERT_TRUE(ReadTgaHeader(entry.path().string(), h)) << entry.path();
        forms.insert({h.type, h.depth});
    }
    EXPECT_EQ(forms, (std::set<std::pair<int, int>>{{2, 24}, {2, 32}, {10, 24}, {10, 32}}));
}

// Every texture, the mesh textures included, through the game's reader and registry; the only
// messages are the reader's notes on 32-bit files.
TEST_F(GeneratedData, EveryTextureLoadsIntoTheGamesRegistry)
{
    TextureMgr textures;
    size_t files = 0;
    for (const auto& entry : fs::directory_iterator("textures")) {
        const std::string name = entry.path().filename().string();
        TgaHeader h;
        ASSERT_TRUE(ReadTgaHeader(entry.path().string(), h));
        const size_t before = Messages().size();
        EXPECT_NE(textures.Load(name), 0u) << name;
        if (h.depth == 32)
            EXPECT_EQ(Messages().substr(before), "textures/" + name + " is 32 bit\n");
        else
            EXPECT_EQ(Messages().substr(before), "") << name;
        ++files;
    }
    EXPECT_EQ(textures.Count(), files);
    EXPECT_GE(files, 26u);
}

// The sky box as the game draws it: each face's texture coordinates (0, 0), (1, 0) and (0, 1) at
// these corners of the cube. Along every edge the texels of the two faces that meet there must
// match (the sky is painted from directions), far better than texels from elsewhere on the edge.
TEST_F(GeneratedData, SkyBoxFacesMeetWithoutASeam)
{
    struct Face {
        const char* file;
        btVector3 c00, c10, c01;
    };
    const Face faces[6] = {
        {"sky_spaceft.tga", {1, -1, 1}, {1, 1, 1}, {-1, -1, 1}},
        {"sky_spacebk.tga", {1, -1, -1}, {1, 1, -1}, {-1, -1, -1}},
        {"sky_spacelf.tga", {1, 1, -1}, {1, -1, -1}, {1, 1, 1}},
        {"sky_spacert.tga", {-1, 1, -1}, {-1, -1, -1}, {-1, 1, 1}},
        {"sky_spaceup.tga", {1, 1, -1}, {-1, 1, -1}, {1, 1, 1}},
        {"sky_spacedn.tga", {1, -1, -1}, {-1, -1, -1}, {1, -1, 1}},
    };
    std::vector<Texture> images(6);
    for (int f = 0; f < 6; ++f)
        ASSERT_TRUE(LoadTGA(images[size_t(f)], ("textures/" + std::string(faces[f].file)).c_str())) << faces[f].file;
    const int n = int(images[0].width);
    const auto texel = [&](int f, double s, double t) {
        const Texture& img = images[size_t(f)];
        const int x = std::clamp(int(s * n), 0, n - 1), y = std::clamp(int(t * n), 0, n - 1);
        const unsigned char* p = img.pixels + (size_t(y) * img.width + size_t(x)) * 3;
        return btVector3(p[0], p[1], p[2]) / 255;
    };
    const auto neighbour = [&](int f, const btVector3& p, double& s, double& t) {
        for (int g = 0; g < 6; ++g) {
            const btVector3 es = faces[g].c10 - faces[g].c00, et = faces[g].c01 - faces[g].c00;
            const btVector3 centre = faces[g].c00 + (es + et) / 2;
            if (g == f || std::fabs(p.dot(centre) - 1) > 1e-4)
                continue;
            s = (p - faces[g].c00).dot(es) / 4;
            t = (p - faces[g].c00).dot(et) / 4;
            return g;
        }
        return -1;
    };
    double matched = 0, shuffled = 0;
    int count = 0;
    for (int f = 0; f < 6; ++f) {
        const btVector3 es = faces[f].c10 - faces[f].c00, et = faces[f].c01 - faces[f].c00;
        for (int edge = 0; edge < 4; ++edge)
            for (int k = 0; k < n; ++k) {
                const double along = (k + 0.5) / n, mirrored = (n - k - 0.5) / n;
                const double s = edge < 2 ? along : (edge == 2 ? 0.0 : 1.0);
                const double t = edge < 2 ? (edge == 0 ? 0.0 : 1.0) : along;
                const btVector3 p = faces[f].c00 + es * btScalar(s) + et * btScalar(t);
                double s2 = 0, t2 = 0;
                const int g = neighbour(f, p, s2, t2);
                ASSERT_GE(g, 0) << faces[f].file << " edge " << edge;
                const btVector3 here = texel(f, s, t);
                matched += (here - texel(g, s2, t2)).length();
                const btVector3 q = faces[f].c00 + es * btScalar(edge < 2 ? mirrored : s) +
                                    et * btScalar(edge < 2 ? t : mirrored);
                neighbour(f, q, s2, t2);
                shuffled += (here - texel(g, s2, t2)).length();
                ++count;
            }
    }
    for (Texture& img : images)
        std::free(img.pixels);
    EXPECT_LT(matched / count, 0.03);
    EXPECT_LT(matched, shuffled * 0.5);
}

// The definitions read cleanly and agree with the meshes: every MAIN_BODY and SEC_BODY is an
// object node with a mesh of its name, every material names a texture of the set, every mesh has
// a texture coordinate per point.
TEST_F(GeneratedData, MeshesHoldTheNodesTheDefinitionsName)
{
    EXPECT_EQ(Messages(), "");
    const ActorDesc& craft = mgr.GetActorDesc(0);
    const ActorDesc& satellite = mgr.GetActorDesc(1);
    EXPECT_EQ(craft.kind, 0);
    EXPECT_EQ(satellite.kind, 1);
    EXPECT_TRUE(satellite.kinematic);
    EXPECT_TRUE(fs::exists(craft.texturePath)) << craft.texturePath;
    EXPECT_TRUE(fs::exists(mgr.GetProjectileDesc().meshPath));
    ASSERT_GE(mgr.made.size(), 4u);

    struct Use {
        std::string mesh;
        std::vector<std::string> nodes;
        size_t objectNodes;   // 0: any number
    };
    std::vector<Use> uses{{craft.meshPath, {craft.mainBodyName}, 1},
                          {satellite.meshPath, {satellite.mainBodyName}, 0},
                          {mgr.GetProjectileDesc().meshPath, {mgr.GetProjectileDesc().mainBodyName}, 1},
                          {"meshes/earth.3ds", {"Earth", "EarthHaze"}, 2}};
    for (const TurretDesc& t : mgr.made)
        uses.push_back({t.meshPath, {t.mainBodyName, t.secBodyName}, 2});

    for (const Use& use : uses) {
        GameObj object;
        ASSERT_TRUE(object.LoadMesh(use.mesh.c_str())) << use.mesh << ": " << Complaints();
        Lib3dsFile* file = object.meshFile.get();
        const std::vector<std::string> names = ObjectNodeNames(file);
        if (use.objectNodes) {
            EXPECT_EQ(names.size(), use.objectNodes) << use.mesh;
        }
        for (const std::string& wanted : use.nodes) {
            EXPECT_NE(std::find(names.begin(), names.end(), wanted), names.end()) << use.mesh << " " << wanted;
            EXPECT_NE(lib3ds_file_mesh_by_name(file, wanted.c_str()), nullptr) << use.mesh << " " << wanted;
        }
        for (Lib3dsMaterial* m = file->materials; m; m = m->next)
            EXPECT_TRUE(m->texture1_map.name[0] && fs::exists("textures/" + std::string(m->texture1_map.name)))
                << use.mesh << " material " << m->name;
        for (Lib3dsMesh* mesh = file->meshes; mesh; mesh = mesh->next) {
            EXPECT_EQ(mesh->texels, mesh->points) << use.mesh << " " << mesh->name;
            for (Lib3dsDword f = 0; f < mesh->faces; ++f)
                ASSERT_NE(lib3ds_file_material_by_name(file, mesh->faceL[f].material), nullptr)
                    << use.mesh << " " << mesh->name << " face " << f;
        }
    }
    EXPECT_EQ(Complaints(), "");
}

// The Earth is drawn with depth testing off, 1000 units below the eye: what lies beyond the horizon
// comes first in the face list so the near side covers it, its faces look outwards, its radius puts
// a curved horizon in the lower part of a level view (above about 924 units), and each shell is a
// cap that reaches past the horizon seen from the eye, so the limb has no gap.
TEST_F(GeneratedData, TheEarthCurvesBelowTheHorizonAndReachesPastIt)
{
    GameObj earth;
    ASSERT_TRUE(earth.LoadMesh("meshes/earth.3ds"));
    Lib3dsFile* file = earth.meshFile.get();
    ASSERT_NE(file->nodes, nullptr);
    EXPECT_STREQ(file->nodes->name, "Earth");   // drawn first, then its haze
    for (Lib3dsMesh* mesh = file->meshes; mesh; mesh = mesh->next) {
        double radius = 0;
        for (Lib3dsDword i = 0; i < mesh->points; ++i)
            radius = std::max(radius, double(Point(mesh, Lib3dsWord(i)).length()));
        EXPECT_GT(radius, 924.0) << mesh->name;
        EXPECT_LT(radius, 1000.0) << mesh->name;
        double reach = 0;   // the colatitude of the cap's rim, degrees
        for (Lib3dsDword i = 0; i < mesh->points; ++i) {
            const btVector3 p = Point(mesh, Lib3dsWord(i));
            reach = std::max(reach, std::acos(std::clamp(double(p.y()) / double(p.length()), -1.0, 1.0)) * kDegrees);
        }
        EXPECT_GT(reach, std::acos(radius / 1000.0) * kDegrees + 0.2) << mesh->name << ": a gap below the horizon";
        double lastHeight = -1e9;
        size_t outward = 0, rising = 0;
        for (Lib3dsDword f = 0; f < mesh->faces; ++f) {
            const Lib3dsFace& face = mesh->faceL[f];
            const btVector3 a = Point(mesh, face.points[0]), b = Point(mesh, face.points[1]),
                            c = Point(mesh, face.points[2]);
            outward += FaceNormal(mesh, face).dot((a + b + c) / 3) > 0;
            // Both faces of a band reach up to the same ring.
            const double top = std::max({a.y(), b.y(), c.y()});
            rising += top >= lastHeight - 1e-3;
            lastHeight = top;
        }
        EXPECT_EQ(outward, size_t(mesh->faces)) << mesh->name;
        EXPECT_EQ(rising, size_t(mesh->faces)) << mesh->name << ": faces must run from the bottom up";
    }
}

// The turrets as the game mounts them on the satellite: with the craft waiting at its start some
// fire at it and some cannot (it is outside their cone or range); each stands on the hull, its up
// axis pointing out of the core.
TEST_F(GeneratedData, SomeTurretsFireAtTheCraftsStartAndSomeDoNot)
{
    ASSERT_TRUE(App.physicsMgr.World() || App.physicsMgr.Init());
    GameObjMgr game;
    ASSERT_TRUE(game.Init()) << Complaints();
    App.player = game.Player();
    int firing = 0, quiet = 0;
    for (const auto& object : game.Turrets()) {
        Turret* turret = dynamic_cast<Turret*>(object.get());
        ASSERT_NE(turret, nullptr);
        turret->Aim();
        (turret->weapon.firstParticle ? firing : quiet)++;
        // The core's flats lie 138.58 from its axis.
        EXPECT_GT(turret->startPosition.dot(turret->coneAxis), 138.0)
            << "turret at " << turret->startPosition.x() << " " << turret->startPosition.y() << " "
            << turret->startPosition.z();
    }
    App.player = nullptr;
    EXPECT_GE(firing, 2);
    EXPECT_GE(quiet, 1);
    for (const auto& turret : game.Turrets())
        App.physicsMgr.RemoveObject(turret.get());
    for (int slot = 0; slot < 2; ++slot)
        App.physicsMgr.RemoveObject(game.Slot(slot));
}

// A shot moves about 16.7 units a step and counts only where it overlaps a hull after one, so no
// hull of the craft, the satellite or the turret may be thinner than that in any direction.
TEST_F(GeneratedData, NoShotCanStepThroughAHull)
{
    for (const char* path : {"meshes/fighter.3ds", "meshes/satellite.3ds", "meshes/turret.3ds"}) {
        GameObj object;
        ASSERT_TRUE(object.LoadMesh(path));
        for (Lib3dsMesh* mesh = object.meshFile.get()->meshes; mesh; mesh = mesh->next) {
            double thinnest = 1e30;
            for (Lib3dsDword f = 0; f < mesh->faces; ++f) {
                const btVector3 n = FaceNormal(mesh, mesh->faceL[f]);
                if (n.length2() < 1e-12)
                    continue;
                thinnest = std::min(thinnest, Reach(mesh, n.normalized()) + Reach(mesh, -n.normalized()));
            }
            EXPECT_GT(thinnest, kShotStep + 0.2) << path << " " << mesh->name;
        }
    }
}

// Shots must start outside the hull that fires them, or the gun hits its own object: the craft's
// muzzle lies clear of its hull, and a turret's muzzle (35 above the base, 40 along the barrel)
// stays clear of the gun body (35 ahead of the base) and of the base, whichever way it aims
// inside its cone.
TEST_F(GeneratedData, ShotsStartClearOfTheObjectThatFires)
{
    GameObj craft;
    ASSERT_TRUE(craft.LoadMesh(mgr.GetActorDesc(0).meshPath));
    const Lib3dsMesh* hull = lib3ds_file_mesh_by_name(craft.meshFile.get(), mgr.GetActorDesc(0).mainBodyName);
    ASSERT_NE(hull, nullptr);
    // The craft's muzzle lies 5 units or more outside its hull, which is convex: some direction
    // among many evenly spread ones separates the two.
    const btVector3 muzzle = mgr.GetActorDesc(0).gunPosition;
    double clearance = -1e30;
    const int samples = 4000;
    for (int i = 0; i < samples; ++i) {
        const double y = 1.0 - 2.0 * (i + 0.5) / samples, r = std::sqrt(1.0 - y * y), phi = i * 2.399963229728653;
        const btVector3 d(btScalar(r * std::cos(phi)), btScalar(y), btScalar(r * std::sin(phi)));
        clearance = std::max(clearance, double(muzzle.dot(d)) - Reach(hull, d));
    }
    EXPECT_GT(clearance, 5.0) << "the craft's gun fires from inside its hull";

    const TurretDesc& t = mgr.made.front();
    GameObj turret;
    ASSERT_TRUE(turret.LoadMesh(t.meshPath.c_str()));
    const Lib3dsMesh* base = lib3ds_file_mesh_by_name(turret.meshFile.get(), t.mainBodyName.c_str());
    const Lib3dsMesh* gun = lib3ds_file_mesh_by_name(turret.meshFile.get(), t.secBodyName.c_str());
    ASSERT_TRUE(base && gun);
    // In the turret's own frame (up y, gaze z, side x); the mounting turns all of it alike.
    const btVector3 up(0, 1, 0), side(1, 0, 0), gaze(0, 0, 1);
    const btVector3 gunOrigin = gaze * 35;
    int checked = 0;
    for (int yaw = 0; yaw < 360; yaw += 15)
        for (int elevation = -10; elevation <= 90; elevation += 10) {
            const btQuaternion qYaw(up, btScalar(yaw / kDegrees));
            const btQuaternion turned = qYaw * btQuaternion(side, btScalar(-elevation / kDegrees));
            const btMatrix3x3 barrel(turned), onBase(qYaw);
            const btVector3 barrelGaze = barrel * gaze;
            const btVector3 muzzle = up * 35 + barrelGaze * 40;
            EXPECT_TRUE(OutsideHull(gun, barrel.transpose() * (muzzle - gunOrigin), 1.0))
                << "yaw " << yaw << " elevation " << elevation;
            EXPECT_TRUE(OutsideHull(base, onBase.transpose() * muzzle, 1.0)) << "yaw " << yaw << " elevation " << elevation;
            ++checked;
        }
    EXPECT_EQ(checked, 24 * 11);
}

// The sound manager loads the four effects and the music; the files are 22050 Hz 16-bit, the gun
// burst is at rest by the end of the mixer's first chunk (so restarting it every frame never
// clicks), and the music decodes to exactly its loop (CBR frames of 576 samples, no info frame).
TEST_F(GeneratedData, SoundsAndMusicLoadThroughTheSoundManager)
{
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    {
        SoundMgr sound;
        ASSERT_TRUE(sound.Init());
        std::string expected;
        for (const char* name : {"muffed_mgun.wav", "kaboom.wav", "jetexplo.wav", "bigboom.wav"}) {
            EXPECT_TRUE(sound.LoadSound(name)) << name;
            expected += "SoundMgr: sound loaded: " + std::string(name) + "\n";
        }
        EXPECT_TRUE(sound.LoadMusic("deathmarch.mp3"));
        expected += "SoundMgr: music loaded: deathmarch.mp3\n";
        EXPECT_EQ(Messages(), expected);
    }
    SDL_QuitSubSystem(SDL_INIT_AUDIO);

    for (const char* name : {"muffed_mgun.wav", "kaboom.wav", "jetexplo.wav", "bigboom.wav"}) {
        const std::string wav = ReadFile("sounds/" + std::string(name));
        ASSERT_GT(wav.size(), 44u + 2048 * 2) << name;
        const auto u16 = [&](size_t at) { return unsigned(uint8_t(wav[at])) | unsigned(uint8_t(wav[at + 1])) << 8; };
        EXPECT_EQ(wav.substr(0, 4), "RIFF");
        EXPECT_EQ(u16(22), 1u) << name;        // mono
        EXPECT_EQ(u16(24), 22050u) << name;
        EXPECT_EQ(u16(34), 16u) << name;
        const auto sample = [&](size_t i) { return int16_t(u16(44 + 2 * i)); };
        EXPECT_LT(std::abs(sample(0)), 200) << name << " starts with a step";
        if (std::string(name) == "muffed_mgun.wav") {
            for (size_t i = 1900; i < 2048; ++i)
                ASSERT_LT(std::abs(sample(i)), 40) << "sample " << i;
        }
    }

    const std::string mp3 = ReadFile("music/deathmarch.mp3");
    ASSERT_GT(mp3.size(), 4u);
    size_t pos = 0, frames = 0;
    const std::string header = mp3.substr(0, 2);
    while (pos + 4 <= mp3.size()) {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(mp3.data() + pos);
        ASSERT_TRUE(p[0] == 0xFF && (p[1] & 0xE0) == 0xE0) << "no frame at byte " << pos;
        ASSERT_EQ(mp3.substr(pos, 2), header) << "frame " << frames;
        ASSERT_EQ(p[2] & 0xFC, uint8_t(mp3[2]) & 0xFC) << "frame " << frames << " changes rate";
        ASSERT_EQ((p[1] >> 3) & 3, 2) << "MPEG-2";   // 576 samples a frame at 22050 Hz
        const int kbps[] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
        pos += size_t(72000 * kbps[p[2] >> 4] / 22050 + ((p[2] >> 1) & 1));
        ++frames;
    }
    EXPECT_EQ(pos, mp3.size());
    // Eight bars of four beats of 20160 samples.
    EXPECT_EQ(frames * 576, 32u * 20160u);
}

