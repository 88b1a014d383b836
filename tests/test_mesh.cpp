// Mesh loading and drawing: 3DS files written with lib3ds, drawn in a real GL context and read back
// through GL feedback; the chunk check's refusals of broken files, each with its logged message.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <GL/gl.h>
#include <gtest/gtest.h>
#include <lib3ds/file.h>
#include <lib3ds/mesh.h>
#include <lib3ds/node.h>
#include <lib3ds/tracks.h>

#include "app/App.h"
#include "app/Log.h"
#include "game/GameObj.h"
#include "render/Chunks3ds.h"
#include "tests/support/GlContext.h"
#include "tests/support/Mesh3ds.h"
#include "tests/support/TempDir.h"
#include "tests/support/TgaFile.h"

namespace {

// One drawn triangle as feedback reports it: its corners in object units (the test projection
// maps [-10, 10] on each axis to the window) and whether texture coordinates came with it.
struct DrawnTriangle {
    float x[3], y[3];
    float s[3], t[3];
};

class MeshTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(EnsureGlContext());
        ASSERT_FALSE(dir.Path().empty());
        previous = std::filesystem::current_path();
        std::filesystem::current_path(dir.Path());
        LogInit(dir.File("log.txt").c_str(), "T", "1");
        headerSize = ReadFile(dir.File("log.txt")).size();
    }
    void TearDown() override
    {
        LogClose();
        if (!previous.empty())   // empty when SetUp stopped early
            std::filesystem::current_path(previous);
    }
    std::string Notices() const { return ReadFile(dir.File("log.txt")).substr(headerSize); }

    std::string Write(const std::string& name, const TestScene& scene)
    {
        const std::string path = dir.File(name);
        EXPECT_TRUE(WriteMesh3ds(path, scene));
        return path;
    }
    std::string WriteBytes(const std::string& name, const std::string& bytes)
    {
        const std::string path = dir.File(name);
        EXPECT_TRUE(WriteFile(path, bytes));
        return path;
    }

    // Draws `object` with an orthographic view of [-10, 10]^3 in feedback mode and returns the
    // triangles in the order they were drawn.
    static std::vector<DrawnTriangle> DrawAndCapture(GameObj& object)
    {
        GLint viewport[4];
        glGetIntegerv(GL_VIEWPORT, viewport);
        std::vector<GLfloat> buffer(1 << 16);
        glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D_COLOR_TEXTURE, buffer.data());
        glRenderMode(GL_FEEDBACK);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-10, 10, -10, 10, -10, 10);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_CULL_FACE);
        object.Draw();
        const GLint used = glRenderMode(GL_RENDER);
        std::vector<DrawnTriangle> triangles;
        // GL_3D_COLOR_TEXTURE: x, y, z, then RGBA, then s, t, r, q per vertex.
        const int vertexSize = 3 + 4 + 4;
        for (GLint i = 0; i < used;) {
            const GLint token = static_cast<GLint>(buffer[i++]);
            if (token != GL_POLYGON_TOKEN) {
                ADD_FAILURE() << "unexpected feedback token " << token;
                break;
            }
            const int count = static_cast<int>(buffer[i++]);
            EXPECT_EQ(count, 3);
            DrawnTriangle tri{};
            for (int v = 0; v < count && v < 3; ++v) {
                const GLfloat* vert = &buffer[i + v * vertexSize];
                tri.x[v] = (vert[0] - viewport[0]) / viewport[2] * 20.0f - 10.0f;
                tri.y[v] = (vert[1] - viewport[1]) / viewport[3] * 20.0f - 10.0f;
                tri.s[v] = vert[7];
                tri.t[v] = vert[8];
            }
            i += count * vertexSize;
            triangles.push_back(tri);
        }
        return triangles;
    }

    static Lib3dsNode* Node(GameObj& object, const char* name)
    {
        return lib3ds_file_node_by_name(object.meshFile.get(), name, LIB3DS_OBJECT_NODE);
    }

    TempDir dir;
    std::filesystem::path previous;
    size_t headerSize = 0;
};

TestMesh Shifted(TestMesh mesh, float dx)
{
    for (auto& p : mesh.points)
        p[0] += dx;
    return mesh;
}

TEST_F(MeshTest, ChildrenAreDrawnBeforeTheirParentAndDummiesOnlyThroughTheirChildren)
{
    // Parent triangle at x 0..1, its child at 4..5 (points are stored where they sit in the world),
    // a dummy (with a mesh of its own name, which must not show) whose child sits at -6..-5.
    TestScene scene;
    scene.meshes = {TriangleMesh("Parent"), Shifted(TriangleMesh("Child"), 4.0f),
                    Shifted(TriangleMesh("$$$DUMMY"), 8.0f), Shifted(TriangleMesh("Under"), -6.0f)};
    scene.nodes = {{"Parent", 0, -1, {0, 0, 0}}, {"Child", 1, 0, {0, 0, 0}},
                   {"$$$DUMMY", 2, -1, {0, 0, 0}}, {"Under", 3, 2, {0, 0, 0}}};
    GameObj object;
    ASSERT_TRUE(object.LoadMesh(Write("tree.3ds", scene).c_str()));

    const auto drawn = DrawAndCapture(object);
    std::vector<float> order;
    for (const auto& tri : drawn)
        order.push_back(std::round(*std::min_element(tri.x, tri.x + 3)));
    // Top-level nodes come in lib3ds's list order (by name: "$$$DUMMY" before "Parent").
    EXPECT_EQ(order, (std::vector<float>{-6.0f, 4.0f, 0.0f}));
}

TEST_F(MeshTest, NodeMatrixAndPivotPlaceTheMesh)
{
    TestScene scene;
    scene.meshes = {TriangleMesh("Moved")};
    TestNode node{"Moved", 0, -1, {3, 2, 0}, {1, 0, 0}};   // moved by (3, 2), pivot pulls back 1 in x
    scene.nodes = {node};
    GameObj object;
    ASSERT_TRUE(object.LoadMesh(Write("moved.3ds", scene).c_str()));
    const auto drawn = DrawAndCapture(object);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_NEAR(*std::min_element(drawn[0].x, drawn[0].x + 3), 2.0f, 1e-3);
    EXPECT_NEAR(*std::min_element(drawn[0].y, drawn[0].y + 3), 2.0f, 1e-3);
}

TEST_F(MeshTest, NodeWithoutItsMeshIsSkippedAndLookedUpAgain)
{
    TestScene scene;
    scene.meshes = {TriangleMesh("Present")};
    scene.nodes = {{"Ghost", 0, -1, {0, 0, 0}}};
    GameObj object;
    ASSERT_TRUE(object.LoadMesh(Write("ghost.3ds", scene).c_str()));
    EXPECT_TRUE(DrawAndCapture(object).empty());
    EXPECT_EQ(Node(object, "Ghost")->user.d, 0u);

    // The mesh turns up later: the next draw finds it and builds the node's list.
    Lib3dsMesh* late = lib3ds_mesh_new("Ghost");
    lib3ds_mesh_new_point_list(late, 3);
    late->pointL[1].pos[0] = 1.0f;
    late->pointL[2].pos[1] = 1.0f;
    lib3ds_mesh_new_face_list(late, 1);
    late->faceL[0].points[0] = 0;
    late->faceL[0].points[1] = 1;
    late->faceL[0].points[2] = 2;
    lib3ds_file_insert_mesh(object.meshFile.get(), late);
    EXPECT_EQ(DrawAndCapture(object).size(), 1u);
    EXPECT_NE(Node(object, "Ghost")->user.d, 0u);
}

// What a face's material leaves in GL's front material after the draw.
struct MaterialCase {
    const char* label;
    bool hasMaterial;
    float shininess;
    float transparency;
    float wantShininess;   // -1: left as it was
    float wantAmbient;
    float wantDiffuseRgb;
    float wantAlpha;
};

TEST_F(MeshTest, FaceMaterialsAsCompiled)
{
    const MaterialCase cases[] = {
        {"shininess 0.5", true, 0.5f, 0.0f, 32.0f, 0.0f, 0.25f, 1.0f},
        {"shininess 0.8 caps at 128", true, 0.8f, 0.0f, 128.0f, 0.0f, 0.25f, 1.0f},
        {"transparency 0.25", true, 0.0f, 0.25f, 1.0f, 0.0f, 0.25f, 0.75f},
        {"no material", false, 0.0f, 0.0f, -1.0f, 0.2f, 0.8f, 1.0f},
    };
    int n = 0;
    for (const MaterialCase& c : cases) {
        SCOPED_TRACE(c.label);
        TestScene scene;
        TestMesh mesh = TriangleMesh("Tri");
        if (c.hasMaterial) {
            TestMaterial material;
            material.name = "Paint";
            material.diffuse = {0.25f, 0.25f, 0.25f};
            material.shininess = c.shininess;
            material.transparency = c.transparency;
            scene.materials = {material};
            mesh.faceMaterials = {"Paint"};
        }
        scene.meshes = {mesh};
        scene.nodes = {{"Tri", 0, -1, {0, 0, 0}}};
        GameObj object;
        ASSERT_TRUE(object.LoadMesh(Write("m" + std::to_string(n++) + ".3ds", scene).c_str()));

        const GLfloat marker = 7.0f;
        glMaterialf(GL_FRONT, GL_SHININESS, marker);
        ASSERT_EQ(DrawAndCapture(object).size(), 1u);
        GLfloat shininess = 0, ambient[4] = {}, diffuse[4] = {};
        glGetMaterialfv(GL_FRONT, GL_SHININESS, &shininess);
        glGetMaterialfv(GL_FRONT, GL_AMBIENT, ambient);
        glGetMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
        EXPECT_NEAR(shininess, c.wantShininess < 0 ? marker : c.wantShininess, 1e-3);
        EXPECT_NEAR(ambient[0], c.wantAmbient, 1e-4);
        EXPECT_NEAR(ambient[3], 1.0f, 1e-4);
        EXPECT_NEAR(diffuse[0], c.wantDiffuseRgb, 1e-3);
        EXPECT_NEAR(diffuse[3], c.wantAlpha, 1e-4);
    }
}

TEST_F(MeshTest, TextureCoordinatesOnlyWhenTheMeshHasThem)
{
    for (bool withTexels : {true, false}) {
        SCOPED_TRACE(withTexels ? "with texels" : "without texels");
        TestScene scene;
        TestMesh mesh = TriangleMesh("Tri", withTexels);
        if (withTexels)
            mesh.texels = {{0.25f, 0.5f}, {0.75f, 0.5f}, {0.25f, 1.0f}};
        scene.meshes = {mesh};
        scene.nodes = {{"Tri", 0, -1, {0, 0, 0}}};
        GameObj object;
        ASSERT_TRUE(object.LoadMesh(Write(withTexels ? "uv.3ds" : "plain.3ds", scene).c_str()));
        glTexCoord2f(0.125f, 0.125f);   // what a mesh without coordinates leaves alone
        const auto drawn = DrawAndCapture(object);
        ASSERT_EQ(drawn.size(), 1u);
        const float s = *std::max_element(drawn[0].s, drawn[0].s + 3);
        EXPECT_NEAR(s, withTexels ? 0.75f : 0.125f, 1e-4);
    }
}

// Material maps go into the game's registry at load time; each face binds its material's map, a
// map that never loaded binds texture 0, and a face without a material keeps the caller's texture.
TEST_F(MeshTest, MaterialMapsAreRegisteredAndBoundPerFace)
{
    std::filesystem::create_directories(dir.File("textures"));
    TgaImage hull;
    hull.width = hull.height = 4;
    for (int i = 0; i < 16; ++i)
        hull.pixels.insert(hull.pixels.end(), {200, 40, 90});
    ASSERT_TRUE(WriteTga(dir.File("textures/hull.tga"), hull, false));
    ASSERT_TRUE(WriteTga(dir.File("textures/mask.tga"), hull, false));

    TestScene scene;
    TestMaterial painted, bare;
    painted.name = "Hull";
    painted.textureMap = "hull.tga";
    painted.opacityMap = "mask.tga";
    bare.name = "Bare";
    bare.textureMap = "absent.tga";
    scene.materials = {painted, bare};
    TestMesh mesh;
    mesh.name = "Strip";
    for (float dx : {0.0f, 2.0f, 4.0f}) {
        const uint16_t base = static_cast<uint16_t>(mesh.points.size());
        mesh.points.insert(mesh.points.end(), {{dx, 0, 0}, {dx + 1, 0, 0}, {dx, 1, 0}});
        mesh.texels.insert(mesh.texels.end(), {{0, 0}, {1, 0}, {0, 1}});
        mesh.faces.push_back({base, static_cast<uint16_t>(base + 1), static_cast<uint16_t>(base + 2)});
    }
    mesh.faceMaterials = {"", "Hull", "Bare"};
    scene.meshes = {mesh};
    scene.nodes = {{"Strip", 0, -1, {0, 0, 0}}};
    GameObj object;
    ASSERT_TRUE(object.LoadMesh(Write("maps.3ds", scene).c_str()));
    EXPECT_NE(App.textures.Get("HULL.TGA"), 0u);
    EXPECT_NE(App.textures.Get("mask.tga"), 0u);   // registered, never bound
    EXPECT_EQ(App.textures.Get("absent.tga"), 0u);

    // The caller's texture: plain red.
    const GLuint red = MakeSolidTexture(255, 0, 0);

    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    glDisable(GL_LIGHTING);
    glDisable(GL_BLEND);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_DEPTH_TEST);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-10, 10, -10, 10, -10, 10);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    object.Draw();
    struct Seen {
        float dx;
        unsigned char rgb[3];
    };
    const Seen expected[] = {{0, {255, 0, 0}}, {2, {200, 40, 90}}, {4, {255, 255, 255}}};
    for (const Seen& e : expected) {
        SCOPED_TRACE(e.dx);
        unsigned char got[3] = {};
        const int x = viewport[0] + static_cast<int>((e.dx + 0.25f + 10) / 20 * viewport[2]);
        const int y = viewport[1] + static_cast<int>((0.25f + 10) / 20 * viewport[3]);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(x, y, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, got);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(got[k], e.rgb[k], 8) << k;
    }
    glDeleteTextures(1, &red);
}

TEST_F(MeshTest, SecondLoadIsRefusedAndTheFirstMeshKept)
{
    TestScene one;
    one.meshes = {TriangleMesh("First")};
    TestScene two;
    two.meshes = {TriangleMesh("Second")};
    GameObj object;
    ASSERT_TRUE(object.LoadMesh(Write("one.3ds", one).c_str()));
    Lib3dsFile* first = object.meshFile.get();
    EXPECT_FALSE(object.LoadMesh(Write("two.3ds", two).c_str()));
    EXPECT_EQ(object.meshFile.get(), first);
    EXPECT_NE(lib3ds_file_mesh_by_name(first, "First"), nullptr);
    EXPECT_NE(Notices().find("a mesh is already loaded"), std::string::npos);
}

TEST_F(MeshTest, TwoObjectsFromOneFileKeepTheirOwnCopiesAndLists)
{
    TestScene scene;
    scene.meshes = {TriangleMesh("Tri")};
    scene.nodes = {{"Tri", 0, -1, {0, 0, 0}}};
    const std::string path = Write("shared.3ds", scene);
    GameObj a, b;
    ASSERT_TRUE(a.LoadMesh(path.c_str()));
    ASSERT_TRUE(b.LoadMesh(path.c_str()));
    EXPECT_NE(a.meshFile.get(), b.meshFile.get());
    EXPECT_EQ(DrawAndCapture(a).size(), 1u);
    EXPECT_EQ(DrawAndCapture(b).size(), 1u);
    const GLuint listA = Node(a, "Tri")->user.d, listB = Node(b, "Tri")->user.d;
    EXPECT_NE(listA, 0u);
    EXPECT_NE(listB, 0u);
    EXPECT_NE(listA, listB);
    EXPECT_TRUE(glIsList(listA));
    EXPECT_TRUE(glIsList(listB));
}

TEST_F(MeshTest, InvisibleOrUnloadedObjectsDrawNothing)
{
    TestScene scene;
    scene.meshes = {TriangleMesh("Tri")};
    scene.nodes = {{"Tri", 0, -1, {0, 0, 0}}};
    GameObj hidden;
    ASSERT_TRUE(hidden.LoadMesh(Write("h.3ds", scene).c_str()));
    hidden.SetVisible(false);
    EXPECT_TRUE(DrawAndCapture(hidden).empty());
    GameObj failed;
    EXPECT_FALSE(failed.LoadMesh(dir.File("missing.3ds").c_str()));
    EXPECT_TRUE(DrawAndCapture(failed).empty());
    EXPECT_NE(Notices().find("missing.3ds: cannot be opened"), std::string::npos);
}

// Little-endian helpers for patching a written file.
void PutWord(std::string& bytes, size_t at, uint16_t value)
{
    bytes[at] = static_cast<char>(value & 0xFF);
    bytes[at + 1] = static_cast<char>(value >> 8);
}
void PutDword(std::string& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}
uint32_t GetDword(const std::string& bytes, size_t at)
{
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + i])) << (8 * i);
    return v;
}

TEST_F(MeshTest, BrokenFilesAreRefusedWithTheirOffset)
{
    // A good file to break: a material, a mesh whose one face uses it, and a node.
    TestScene scene;
    TestMaterial material;
    material.name = "Paint";
    scene.materials = {material};
    TestMesh mesh = TriangleMesh("Tri");
    mesh.faceMaterials = {"Paint"};
    scene.meshes = {mesh};
    scene.nodes = {{"Tri", 0, -1, {0, 0, 0}}};
    const std::string good = ReadFile(Write("good.3ds", scene));
    ASSERT_FALSE(good.empty());
    {
        GameObj object;
        ASSERT_TRUE(object.LoadMesh(dir.File("good.3ds").c_str()));
    }
    const long faces = FindChunk3ds(good, chunk3ds::kFaceArray);
    const long group = FindChunk3ds(good, chunk3ds::kMaterialGroup);
    const long points = FindChunk3ds(good, chunk3ds::kPointArray);
    const long object = FindChunk3ds(good, chunk3ds::kNamedObject);
    const long track = FindChunk3ds(good, 0xB020);
    ASSERT_GT(faces, 0);
    ASSERT_GT(group, 0);
    ASSERT_GT(points, 0);
    ASSERT_GT(track, 0);

    struct Broken {
        const char* label;
        std::string bytes;
        const char* message;
        long offset;
    };
    std::vector<Broken> table;
    table.push_back({"truncated in the first header", good.substr(0, 3),
                     "3 bytes left where a 6-byte chunk header belongs", 0});
    for (size_t cut : {size_t(20), good.size() / 2, good.size() - 1})
        table.push_back({"truncated", good.substr(0, cut), "runs past its file", 0});
    {
        std::string b = good;   // the face's second corner names point 3 of 3
        PutWord(b, faces + 6 + 2 + 2, 3);
        table.push_back({"face index past the points", b, "face 0 names point 3 of 3", faces + 10});
    }
    {
        std::string b = good;   // the group's one face index (after "Paint\0" and the count) is 1 of 1
        PutWord(b, group + 6 + 6 + 2, 1);
        table.push_back({"material group past the faces", b, "material group names face 1 of 1",
                         group + 14});
    }
    {
        std::string b = good;   // the point list claims to reach past the named object
        PutDword(b, points + 2, GetDword(b, object + 2) + 100);
        table.push_back({"chunk longer than its parent", b, "runs past its parent", points});
    }
    {
        std::string b = good;   // 65535 points in a chunk that holds three
        PutWord(b, points + 6, 0xFFFF);
        table.push_back({"huge point count", b, "65535 records of 12 bytes do not fit", points});
    }
    {
        std::string b = good;   // a position track claiming two billion keys
        PutDword(b, track + 6 + 10, 0x7FFFFFFF);
        table.push_back({"huge key count", b, "keys do not fit", track});
    }
    {
        std::string b = good;   // a zero-length chunk would stall lib3ds's walk for ever
        PutDword(b, points + 2, 0);
        table.push_back({"zero-length chunk", b, "shorter than its header", points});
    }
    {
        // lib3ds stops reading the node at a chunk of id 0, before its header: the node keeps
        // the id 0 and the parent id 0 it was made with, and its insertion recurses for ever.
        std::string b = good;
        const long nodeId = FindChunk3ds(good, chunk3ds::kNodeId);
        const long node = FindChunk3ds(good, chunk3ds::kObjectNode);
        ASSERT_GT(nodeId, 0);
        ASSERT_GT(node, 0);
        PutWord(b, nodeId, 0);
        table.push_back({"end marker inside a node", b, "node 0 is its own ancestor", node});
    }
    {
        std::string b = good;   // the material's name loses its terminator
        const long name = FindChunk3ds(good, chunk3ds::kMaterialName);
        ASSERT_GT(name, 0);
        b[name + 6 + 5] = 'x';
        table.push_back({"unterminated name", b, "chunk 0xA000: name not terminated", name + 6});
    }

    {
        // The position and scale tracks relabelled as morph tracks: two in one node, one key each
        // (their first value byte ends an empty object name).
        std::string b = good;
        const long scale = FindChunk3ds(good, 0xB022);
        ASSERT_GT(scale, 0);
        PutWord(b, track, 0xB026);
        PutWord(b, scale, 0xB026);
        table.push_back({"two morph tracks in one node", b, "a second morph track with keys",
                         std::min(track, scale) == track ? scale : track});
    }
    {
        std::string b = good;   // not a 3DS file's first chunk: lib3ds would refuse it after the check
        PutWord(b, 0, 0x1234);
        table.push_back({"foreign first chunk", b, "first chunk 0x1234 is not a 3DS file's", 0});
    }
    {
        // A repeating position track with two keys on frame 0: lib3ds's wrap-around of the time
        // finds no span between them and follows a null key.
        Lib3dsFile* file = lib3ds_file_load(dir.File("good.3ds").c_str());
        ASSERT_NE(file, nullptr);
        Lib3dsNode* node = lib3ds_file_node_by_name(file, "Tri", LIB3DS_OBJECT_NODE);
        ASSERT_NE(node, nullptr);
        node->data.object.pos_track.flags |= LIB3DS_REPEAT;
        lib3ds_lin3_track_insert(&node->data.object.pos_track, lib3ds_lin3_key_new());
        const std::string path = dir.File("repeat.3ds");
        ASSERT_TRUE(lib3ds_file_save(file, path.c_str()));
        lib3ds_file_free(file);
        table.push_back({"repeating track with keys on one frame", ReadFile(path),
                         "repeating track 0xB020 with keys on one frame", -1});
    }

    int n = 0;
    for (const Broken& c : table) {
        SCOPED_TRACE(c.label);
        const size_t before = Notices().size();
        GameObj object3ds;
        const std::string path = WriteBytes("broken" + std::to_string(n++) + ".3ds", c.bytes);
        EXPECT_FALSE(object3ds.LoadMesh(path.c_str()));
        EXPECT_EQ(object3ds.meshFile, nullptr);
        const std::string message = Notices().substr(before);
        EXPECT_NE(message.find("LoadMesh: " + path + ": refused at offset "), std::string::npos)
            << message;
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
        if (c.offset >= 0) {
            EXPECT_NE(message.find("offset " + std::to_string(c.offset) + ":"), std::string::npos)
                << message;
        }
        EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
    }
}

// Many faces around one point: lib3ds's normal computation keeps, per corner, the distinct normals
// of the faces there that share a smoothing group with the corner's face, in an array of 128. Only
// a mesh that would need more is refused; every other loads, and lib3ds's normals come out whole.
TEST_F(MeshTest, ManyFacesAtOnePointLoadUnlessOneSmoothingGroupHasMoreNormalsThanLib3dsHolds)
{
    // Turns a flat disc out of the z = 0 plane: its normals then differ in their last bits.
    const auto tilted = [](TestMesh mesh) {
        for (auto& p : mesh.points)
            p = {p[0] * 0.8f + p[1] * 0.36f, p[1] * 0.6f - p[0] * 0.48f, p[1] * 0.71f + p[0] * 0.2f};
        return mesh;
    };
    // Every face's three corners on one line: lib3ds gives each the same axis for its normal.
    const auto degenerate = [](TestMesh mesh) {
        for (size_t i = 1; i < mesh.points.size(); ++i)
            mesh.points[i] = {static_cast<float>(i), 0, 0};
        return mesh;
    };
    const auto groups = [](TestMesh mesh, const std::vector<uint32_t>& cycle) {
        for (size_t i = 0; i < mesh.faces.size(); ++i)
            mesh.smoothing.push_back(cycle[i % cycle.size()]);
        return mesh;
    };
    // Faces at the origin, each with the normal it is given: corners (0, 0, 0), u, v with u x v
    // along the normal, each face with corners of its own besides the origin.
    const auto facing = [](const std::vector<std::array<float, 3>>& normals) {
        TestMesh mesh;
        mesh.name = "Fan";
        mesh.points.push_back({0, 0, 0});
        for (const auto& n : normals) {
            // u: any unit vector across n; v = n x u.
            const std::array<float, 3> axis = std::fabs(n[0]) < 0.9f ? std::array<float, 3>{1, 0, 0}
                                                                     : std::array<float, 3>{0, 1, 0};
            std::array<float, 3> u{n[1] * axis[2] - n[2] * axis[1], n[2] * axis[0] - n[0] * axis[2],
                                   n[0] * axis[1] - n[1] * axis[0]};
            const float length = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
            for (float& c : u)
                c /= length;
            const std::array<float, 3> v{n[1] * u[2] - n[2] * u[1], n[2] * u[0] - n[0] * u[2],
                                         n[0] * u[1] - n[1] * u[0]};
            const uint16_t at = static_cast<uint16_t>(mesh.points.size());
            mesh.points.push_back(u);
            mesh.points.push_back(v);
            mesh.faces.push_back({0, at, static_cast<uint16_t>(at + 1)});
        }
        return mesh;
    };
    // lib3ds keeps a normal only when it matches none kept before, in the reverse of file order:
    // A, C, B with B within 0.2 degrees of A and of C but A and C 0.4 apart, then 127 far apart.
    // Backwards lib3ds keeps the 127 and B (128, the array full); forwards A and C would both stay.
    const auto chain = [&facing]() {
        const float degree = 3.14159265f / 180.0f;
        std::vector<std::array<float, 3>> normals;
        for (float tilt : {0.0f, 0.4f, 0.2f})
            normals.push_back({0, std::sin(tilt * degree), std::cos(tilt * degree)});
        for (int i = 0; i < 127; ++i) {
            const float around = static_cast<float>(i) * 360.0f / 127.0f * degree;
            normals.push_back({std::sin(60 * degree) * std::cos(around), std::sin(60 * degree) * std::sin(around),
                               std::cos(60 * degree)});
        }
        return facing(normals);
    };
    struct Case {
        const char* label;
        TestMesh mesh;
        bool loads;
    };
    const Case cases[] = {
        {"flat disc of 200, one group", groups(FanMesh("Fan", 200), {1}), true},
        {"flat disc of 200, no group", FanMesh("Fan", 200), true},
        {"tilted flat disc of 200, one group", groups(tilted(FanMesh("Fan", 200)), {1}), true},
        {"200 degenerate faces, one group", groups(degenerate(FanMesh("Fan", 200)), {1}), true},
        {"cone of 200, no group", FanMesh("Fan", 200, 1.0f), true},
        {"cone of 128, one group: the array just full", groups(FanMesh("Fan", 128, 1.0f), {1}), true},
        {"cone of 129, one group", groups(FanMesh("Fan", 129, 1.0f), {1}), false},
        {"cone of 200, groups 1 and 2 alternating", groups(FanMesh("Fan", 200, 1.0f), {1, 2}), true},
        {"cone of 200, groups 1 and 3: 3 shares with every face", groups(FanMesh("Fan", 200, 1.0f), {1, 3}),
         false},
        {"cone of 256, 128 in group 1 and 128 without", groups(FanMesh("Fan", 256, 1.0f), {1, 0}), true},
        {"130 normals of which lib3ds keeps 128 in its order", groups(chain(), {1}), true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TestScene scene;
        scene.meshes = {c.mesh};
        scene.nodes = {{"Fan", 0, -1, {0, 0, 0}}};
        const size_t before = Notices().size();
        GameObj object;
        const bool loaded = object.LoadMesh(Write("fan" + std::to_string(n++) + ".3ds", scene).c_str());
        const std::string message = Notices().substr(before);
        EXPECT_EQ(loaded, c.loads) << message;
        if (!loaded) {
            EXPECT_NE(message.find("point 0: more than 128 distinct normals of one smoothing group meet there"),
                      std::string::npos)
                << message;
            continue;
        }
        EXPECT_EQ(message, "");
        // Drawn whole, and lib3ds's vertex normals are unit vectors.
        const auto drawn = DrawAndCapture(object);
        if (c.label != std::string("200 degenerate faces, one group")) {
            EXPECT_EQ(drawn.size(), c.mesh.faces.size());
        }
        Lib3dsMesh* mesh = lib3ds_file_mesh_by_name(object.meshFile.get(), "Fan");
        ASSERT_NE(mesh, nullptr);
        std::vector<Lib3dsVector> normals(mesh->faces * 3);
        lib3ds_mesh_calculate_normals(mesh, normals.data());
        for (const Lib3dsVector& normal : normals)
            ASSERT_NEAR(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2], 1.0f, 1e-4);
    }
}

// Files that lib3ds reads whole and right, with what its reading ignores: each loads and draws.
TEST_F(MeshTest, WhatLib3dsIgnoresIsNotRefused)
{
    TestScene scene;
    scene.meshes = {TriangleMesh("Tri")};
    scene.nodes = {{"Tri", 0, -1, {0, 0, 0}}};
    const std::string good = ReadFile(Write("good.3ds", scene));
    ASSERT_FALSE(good.empty());
    const long editor = FindChunk3ds(good, chunk3ds::kEditor);
    const long object = FindChunk3ds(good, chunk3ds::kNamedObject);
    const long mesh = FindChunk3ds(good, chunk3ds::kTriObject);
    const long faces = FindChunk3ds(good, chunk3ds::kFaceArray);
    ASSERT_GT(editor, 0);
    ASSERT_GT(object, 0);
    ASSERT_GT(mesh, 0);
    ASSERT_GT(faces, 0);
    // `extra` bytes put at the end of the chunk at `inside`, every enclosing chunk grown to match.
    const auto padded = [&good](const std::vector<long>& enclosing, long inside, const std::string& extra) {
        std::string b = good;
        const size_t at = inside + GetDword(good, inside + 2);
        b.insert(at, extra);
        for (long chunk : enclosing)
            PutDword(b, chunk + 2, GetDword(good, chunk + 2) + static_cast<uint32_t>(extra.size()));
        return b;
    };
    struct Ignored {
        const char* label;
        std::string bytes;
    };
    const Ignored cases[] = {
        // lib3ds takes a chunk id of 0 for the end of its container, whatever length follows.
        {"zero padding at the end of a mesh", padded({0, editor, object, mesh}, mesh, std::string(6, '\0'))},
        {"a zero id with a length of 3 after the faces",
         padded({0, editor, object, mesh, faces}, faces, std::string("\0\0\3\0\0\0", 6))},
        {"two zero bytes at the end of the editor chunk", padded({0, editor}, editor, std::string(2, '\0'))},
        // lib3ds reads the first top-level chunk only.
        {"bytes after the file's chunk", good + "junk after the chunk"},
        {"a second top-level chunk too long for the file", good + std::string("\x4D\x4D\xFF\xFF\0\0", 6)},
    };
    int n = 0;
    for (const Ignored& c : cases) {
        SCOPED_TRACE(c.label);
        const size_t before = Notices().size();
        GameObj loaded;
        EXPECT_TRUE(loaded.LoadMesh(WriteBytes("ignored" + std::to_string(n++) + ".3ds", c.bytes).c_str()));
        EXPECT_EQ(Notices().substr(before), "");
        EXPECT_EQ(DrawAndCapture(loaded).size(), 1u);
    }
}

// Node parent links that loop would send lib3ds's node insertion into endless recursion.
TEST_F(MeshTest, NodeThatIsItsOwnAncestorIsRefused)
{
    TestScene scene;
    scene.meshes = {TriangleMesh("A")};
    scene.nodes = {{"A", 1, -1, {0, 0, 0}}, {"B", 2, 1, {0, 0, 0}}};
    std::string bytes = ReadFile(Write("loop.3ds", scene));
    // Point A's parent at B: find A's node header (name "A\0", flags, flags, parent).
    const std::string header = std::string("A\0", 2);
    long at = FindChunk3ds(bytes, chunk3ds::kNodeHeader);
    ASSERT_GT(at, 0);
    const size_t name = bytes.find(header, at + 6);
    ASSERT_NE(name, std::string::npos);
    PutWord(bytes, name + 2 + 4, 2);
    GameObj object;
    EXPECT_FALSE(object.LoadMesh(WriteBytes("looped.3ds", bytes).c_str()));
    EXPECT_NE(Notices().find("is its own ancestor"), std::string::npos);
}

} // namespace
