// The 3DS chunk printer's labels, the mesh collector's objects, and the chunk reader that drives them
// over real files written with lib3ds (whole, truncated and corrupted).
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include <lib3ds/camera.h>
#include <lib3ds/file.h>
#include <lib3ds/light.h>
#include <lib3ds/material.h>
#include <lib3ds/mesh.h>
#include <lib3ds/node.h>
#include <lib3ds/tracks.h>
#include <lib3ds/viewport.h>

#include <dirent.h>

#include <algorithm>
#include <cmath>
#include <strings.h>
#include <cstring>
#include <vector>

#include "app/Log.h"
#include "debug/ChunkPrinter.h"
#include "debug/ChunkReader.h"
#include "game/GameObj.h"
#include "tests/support/Process.h"
#include "tests/support/TempDir.h"

namespace {

// Runs `call` on a printer writing into memory and returns what it printed.
std::string Printed(const std::function<void(ChunkPrinter&)>& call)
{
    // open_memstream sets these two; their values can be relied on after a flush or a close of the
    // stream, not while text may still sit in its buffer.
    char* buffer = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&buffer, &size);
    {
        // The inner block ends the printer's life before the stream it holds is closed.
        ChunkPrinter printer(out);
        call(printer);
    }
    // Closing writes out the remaining text and brings `buffer` and `size` up to date, so it has
    // to come before the string is built from them.
    std::fclose(out);
    std::string text(buffer, size);
    // open_memstream allocates the buffer with malloc and leaves it to the caller; closing the
    // stream does not free it.
    std::free(buffer);
    return text;
}

}  // namespace

// Runs one call per row through Printed and compares the whole text, so spacing counts too: "Z:3"
// without a space and "Z: <3" are part of the expected format.
TEST(ChunkPrinter, PrintsEverySlotWithItsLabels)
{
    // The last element is 9.5 so that slot 5 shows a fraction next to whole numbers, which print
    // as "1" and not "1.0".
    const btMatrix3x3 m(1, 2, 3, 4, 5, 6, 7, 8, 9.5f);
    const int layout[7] = {1, 2, 3, 4, 5, 6, 7};
    struct Case {
        int slot;
        std::function<void(ChunkPrinter&)> call;
        const char* expected;
    };
    // Rows 5 and 19 capture `m` and `layout` by reference, which is sound because both outlive the
    // table. Row 17 expects an empty text: opening an object prints nothing by itself.
    const Case cases[] = {
        {0, [](ChunkPrinter& p) { p.Vertex(1.5f, -2, 3); }, "X: 1.5 Y: -2 Z:3\n"},
        {1, [](ChunkPrinter& p) { p.Face(0, 1, 2, 7); }, "A: 0 B: 1 C:2 Flags: 7\n"},
        {2, [](ChunkPrinter& p) { p.Camera(btVector3(1, 2, 3), btVector3(4, 5, 6), 7, 35); },
         "Position: X:1Y: 2Z: 3\nTarget: X:4Y: 5Z: 6\nBank: 7\nLens: 35\n"},
        {3, [](ChunkPrinter& p) { p.MaterialGroup("hull", 12); }, "Name: hull\nFace Number: 12\n"},
        {4, [](ChunkPrinter& p) { p.TexCoord(0.25f, 1); }, "U: 0.25 V: 1\n"},
        {5, [&](ChunkPrinter& p) { p.MeshMatrix(m, btVector3(10, 20, 30)); },
         "Transformation Matrix:\n1 2 3 \n4 5 6 \n7 8 9.5 \nTranslation Matrix:\n10 20 30 \n"},
        {6, [](ChunkPrinter& p) { p.Light(1, 2, 3); }, "X: 1 Y: 2 Z: 3\n"},
        {7, [](ChunkPrinter& p) { p.Spotlight(1, 2, 3, 20, 45); }, "X: 1 Y: 2 Z: <3\nHotSpot: 20\nFallOff: 45\n"},
        {8, [](ChunkPrinter& p) { p.MaterialName("steel"); }, "Material Name: steel\n"},
        {9, [](ChunkPrinter& p) { p.TextureFileName("hull.tga"); }, "Texture FileName: hull.tga\n"},
        {10, [](ChunkPrinter& p) { p.FrameRange(0, 100); }, "Start: 0 End: 100\n"},
        {11, [](ChunkPrinter& p) { p.TrackObjectName("turret", 1, 2, 65535); },
         "Track Object Name: turret\nFirst Key: 1\nSecond Key: 2\nThird Key: 65535\n"},
        {12, [](ChunkPrinter& p) { p.PositionKey(3, 4, 1, 2, 3); },
         "Frame Number: 3\nFlags: 4\nPosition - X: 1 Y: 2 Z: 3\n"},
        {13, [](ChunkPrinter& p) { p.RotationKey(3, 4, 0, 0, 1); },
         "Frame Number: 3\nFlags: 4\nRotation - X: 0 Y: 0 Z: 1\n"},
        {14, [](ChunkPrinter& p) { p.ScalingKey(0, 0, 1, 1, 1); },
         "Frame Number: 0\nFlags: 0\nScaling - X: 1 Y: 1 Z: 1\n"},
        {15, [](ChunkPrinter& p) { p.NodeId(5); }, "Object Number: 5\n"},
        {16, [](ChunkPrinter& p) { p.ObjectName("Base"); }, "Object Name: Base\n"},
        {17, [](ChunkPrinter& p) { p.ObjectBegin(); }, ""},
        {18, [](ChunkPrinter& p) { p.MasterScale(1); }, "One Unit is: 1\n"},
        {19, [&](ChunkPrinter& p) { p.ViewportLayout(layout); },
         "Style: 1\nActive: 2\nUnknow1: 3\nSwap: 4\nUnknow2: 5\nSwap Prior: 6\nSwap View: 7\n"},
        {20, [](ChunkPrinter& p) { p.ViewportSize(0, 0, 640, 480); },
         "Position X: 0\nPosition Y: 0\nWidth: 640\nHeight: 480\n"},
        {21,
         [](ChunkPrinter& p) { p.ViewData(1, 2, 3, 4, 5, 6, 7, 0.5f, btVector3(8, 9, 10), 11, 12, "Camera01"); },
         "Flags: 1\nAxis Lockout: 2\nWindow Position - X: 3 Y: 4\nWindow Size - Width: 5 Height: 6\n"
         "Window View: 7\nZoom factor: 0.5\nWorld Origin - X: 8 Y: 9 Z: 10\nHorizontal Angle: 11\n"
         "Vertical Angle: 12\nCamera Name: Camera01\n"},
        {22, [](ChunkPrinter& p) { p.ViewPoint(btVector3(1, 2, 3), 4, 5, 6, 7); },
         "Point - X: 1 Y: 2 Z: 3\nWidth: 4\nHorizontal view Angle from OXY Plane: 5\n"
         "Vertical view Angle from OYZ Plane: 6\nBankAngle of View Rotation: 7\n"},
        {23, [](ChunkPrinter& p) { p.DefaultCameraName("Camera01"); }, "Default Camera Name: Camera01\n"},
        {24, [](ChunkPrinter& p) { p.EndOfFile(); }, "EndOfFile\n"},
    };
    for (const Case& c : cases) {
        // Names the slot in a failure message, since the comparison sits in one place for the
        // whole table.
        SCOPED_TRACE(testing::Message() << "slot " << c.slot);
        EXPECT_EQ(Printed(c.call), c.expected);
    }
}

TEST(ChunkPrinter, PrintsOnStandardOutputByDefault)
{
    // The printer is made before the capture starts. That works because gtest redirects the
    // descriptor beneath stdout, while the FILE pointer stays the same.
    ChunkPrinter printer;
    testing::internal::CaptureStdout();
    printer.Vertex(1, 2, 3);
    printer.EndOfFile();
    // Pushes text still held in stdio's buffer down to the redirected descriptor before the
    // capture is read back.
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "X: 1 Y: 2 Z:3\nEndOfFile\n");
}

// The game holds one global collector and one in every object, and drives none of them.
TEST(ChunkPrinter, TheGameHoldsIdleCollectors)
{
    // An index of -1 stands for "no object yet"; the first ObjectBegin moves it to 0.
    EXPECT_EQ(chunkCollector.CurrentIndex(), -1);
    EXPECT_TRUE(chunkCollector.Objects().empty());
    EXPECT_EQ(chunkCollector.Output(), stdout);
    GameObj a, b;
    // Different addresses show that the collector is a member of the object and not a shared one.
    EXPECT_NE(&a.chunkCollector, &b.chunkCollector);
    EXPECT_EQ(a.chunkCollector.CurrentIndex(), -1);
    EXPECT_TRUE(a.chunkCollector.Objects().empty());
}

// Collector fixture: prints into memory, so a test sees what it printed and what it kept.
class Collector : public testing::Test {
protected:
    void SetUp() override { out = open_memstream(&buffer, &size); }
    void TearDown() override
    {
        // Order matters: the collector holds `out`, so it goes first; fclose may still write into
        // the buffer, so the buffer is freed last.
        collector.reset();
        std::fclose(out);
        std::free(buffer);
    }
    std::string PrintedSoFar()
    {
        // The flush makes `buffer` and `size` current while the stream stays open. The text is
        // returned as a copy because later output can move the buffer.
        std::fflush(out);
        return std::string(buffer, size);
    }
    ChunkMeshCollector& C()
    {
        // Built on first use, because `out` is null until SetUp has opened the stream. Later calls
        // return the same collector, so state builds up over a test.
        if (!collector)
            collector = std::make_unique<ChunkMeshCollector>(out);
        return *collector;
    }

    char* buffer = nullptr;
    size_t size = 0;
    FILE* out = nullptr;
    std::unique_ptr<ChunkMeshCollector> collector;
};

// With no object open, the mesh calls and the camera return false and must leave no trace, neither
// in the object list nor in the camera record.
TEST_F(Collector, StoresNothingBeforeAnObjectOpens)
{
    EXPECT_EQ(C().CurrentIndex(), -1);
    EXPECT_FALSE(C().ObjectOpen());
    EXPECT_FALSE(C().Vertex(1, 2, 3));
    EXPECT_FALSE(C().Face(0, 0, 0, 0));
    EXPECT_FALSE(C().TexCoord(0, 0));
    EXPECT_FALSE(C().MeshMatrix(btMatrix3x3::getIdentity(), btVector3(1, 2, 3)));
    EXPECT_FALSE(C().Camera(btVector3(1, 2, 3), btVector3(4, 5, 6), 7, 8));
    EXPECT_TRUE(C().Objects().empty());
    // The rejected call above passed a lens of 8; a 0 here shows that the record was not touched.
    EXPECT_EQ(C().CameraRecord().lens, 0);
    // The slots it does not store still print; the stored ones and the end of file do not.
    C().MaterialName("steel");
    C().EndOfFile();
    EXPECT_EQ(PrintedSoFar(), "Material Name: steel\n");
}

// Follows one object from ObjectBegin to EndOfFile. Edges (2, 0, 0) and (0, 3, 0) leave the first
// point, their cross product is (0, 0, 6), and closing the object scales that to the unit normal
// (0, 0, 1).
TEST_F(Collector, OneTriangleGetsUnitNormalsAndABoxFromTheOrigin)
{
    ASSERT_TRUE(C().ObjectBegin());
    EXPECT_EQ(C().CurrentIndex(), 0);
    EXPECT_TRUE(C().Vertex(5, 1, 2));
    EXPECT_TRUE(C().Vertex(7, 1, 2));
    EXPECT_TRUE(C().Vertex(5, 4, 2));
    EXPECT_TRUE(C().Vertex(9, 9, 9));  // on no face
    EXPECT_TRUE(C().Face(0, 1, 2, 7));
    EXPECT_TRUE(C().TexCoord(0.5f, 0.25f));
    // The rows differ from one another, so the check of row 1 against (-1, 0, 0) below would
    // notice swapped rows or a transposed matrix, whose row 1 would be (1, 0, 0).
    const btMatrix3x3 m(0, 1, 0, -1, 0, 0, 0, 0, 1);
    EXPECT_TRUE(C().MeshMatrix(m, btVector3(1, 2, 3)));
    EXPECT_TRUE(C().Camera(btVector3(1, 2, 3), btVector3(4, 5, 6), 7, 35));
    // Ends the collection: it closes the open object, which is when the normals get their unit
    // length.
    EXPECT_TRUE(C().EndOfFile());
    EXPECT_FALSE(C().ObjectOpen());
    // Nothing is printed because the calls so far were ones the collector stores or swallows.
    EXPECT_EQ(PrintedSoFar(), "");

    ASSERT_EQ(C().Objects().size(), 1u);
    const ChunkObject& o = C().Objects()[0];
    ASSERT_EQ(o.vertices.size(), 4u);
    ASSERT_EQ(o.normals.size(), 4u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(o.normals[i], btVector3(0, 0, 1)) << i;
    EXPECT_EQ(o.normals[3], btVector3(0, 0, 0));  // no face: no direction, and no NaN
    ASSERT_EQ(o.faces.size(), 1u);
    EXPECT_EQ(o.faces[0].b, 1);
    ASSERT_EQ(o.texCoords.size(), 1u);
    EXPECT_EQ(o.texCoords[0].v, 0.25f);
    EXPECT_EQ(o.matrix[1], btVector3(-1, 0, 0));
    EXPECT_EQ(o.translation, btVector3(1, 2, 3));
    EXPECT_EQ(o.boxMin, btVector3(0, 0, 0));  // the box starts at the origin
    // The point (9, 9, 9) lies on no face yet sets the upper corner, so the box covers points and
    // not just triangles. The smallest point coordinates are (5, 1, 2), which is why the lower
    // corner stays at the origin.
    EXPECT_EQ(o.boxMax, btVector3(9, 9, 9));
    EXPECT_EQ(C().CameraRecord().target, btVector3(4, 5, 6));
    EXPECT_EQ(C().CameraRecord().lens, 35);
}

// A face may name points already added to the open object. With three points the valid indices are
// 0 to 2, and a face with one index outside that range is refused whole.
TEST_F(Collector, RejectsFacesOutsideTheObjectsPoints)
{
    C().ObjectBegin();
    C().Vertex(0, 0, 0);
    C().Vertex(1, 0, 0);
    C().Vertex(0, 1, 0);
    // One past the end in the last and in the first place, a negative index, and 65535, the
    // largest value a 16-bit index can hold.
    const int bad[][3] = {{0, 1, 3}, {3, 0, 1}, {-1, 0, 1}, {0, 65535, 1}};
    for (const auto& f : bad)
        EXPECT_FALSE(C().Face(f[0], f[1], f[2], 0)) << f[0] << " " << f[1] << " " << f[2];
    EXPECT_TRUE(C().Face(0, 1, 2, 0));
    // A size of 1 shows that the four refused faces left nothing behind.
    EXPECT_EQ(C().Objects()[0].faces.size(), 1u);
}

// A second object closes the first (normalising its normals) and becomes the current one; its
// points index from zero again.
TEST_F(Collector, EachObjectBeginClosesThePreviousOne)
{
    C().ObjectBegin();
    C().Vertex(0, 0, 0);
    C().Vertex(0, 3, 0);
    C().Vertex(0, 0, 3);
    // Edges (0, 3, 0) and (0, 0, 3) give the cross product (9, 0, 0); after closing, the normal
    // must read (1, 0, 0).
    C().Face(0, 1, 2, 0);
    C().ObjectBegin();
    EXPECT_EQ(C().CurrentIndex(), 1);
    EXPECT_EQ(C().Objects()[0].normals[0], btVector3(1, 0, 0));
    C().Vertex(-2, -2, -2);
    // Refused although the first object has three points: indices are checked against the current
    // object, which holds one point here.
    EXPECT_FALSE(C().Face(0, 1, 2, 0));
    C().EndOfFile();
    ASSERT_EQ(C().Objects().size(), 2u);
    EXPECT_EQ(C().Objects()[1].vertices.size(), 1u);
    EXPECT_EQ(C().Objects()[1].boxMin, btVector3(-2, -2, -2));
    // The one point is at -2 on each axis, so the upper corner keeps the origin it started from.
    EXPECT_EQ(C().Objects()[1].boxMax, btVector3(0, 0, 0));
    EXPECT_EQ(C().Objects()[0].vertices.size(), 3u);
}

namespace {

// Fills one of lib3ds's fixed-size name arrays. strncpy adds no terminator when the source fills
// the space, so the last byte is set by hand and a longer name is cut. `size` must be at least 1.
void Name(char* to, size_t size, const char* from)
{
    std::strncpy(to, from, size - 1);
    to[size - 1] = 0;
}

// A file with a bit of everything the printer has a label for: a textured cube with a material,
// a camera, a spotlight, an animated node, the frame range, a viewport layout and a default view.
bool WriteRichFile(const std::string& path)
{
    Lib3dsFile* file = lib3ds_file_new();
    file->master_scale = 2;
    // The segment (5 to 90) differs from the 100 frames set below, so the printed "Start: 5 End:
    // 90" can come from the segment alone.
    file->segment_from = 5;
    file->segment_to = 90;
    file->frames = 100;

    Lib3dsMaterial* material = lib3ds_material_new();
    Name(material->name, sizeof material->name, "steel");
    Name(material->texture1_map.name, sizeof material->texture1_map.name, "hull.tga");
    // From here the file owns the material. The same holds for the mesh, camera, light and node
    // inserted below, so the single lib3ds_file_free releases them.
    lib3ds_file_insert_material(file, material);

    Lib3dsMesh* cube = lib3ds_mesh_new("Cube");
    lib3ds_mesh_new_point_list(cube, 8);
    lib3ds_mesh_new_texel_list(cube, 8);
    // The three low bits of i choose the corner: i = 5 (binary 101) gives the position (1, -1, 1)
    // and the texture coordinates (1, 0). Points 0 and 1 thus differ in X alone.
    for (int i = 0; i < 8; ++i) {
        cube->pointL[i].pos[0] = (i & 1) ? 1 : -1;
        cube->pointL[i].pos[1] = (i & 2) ? 1 : -1;
        cube->pointL[i].pos[2] = (i & 4) ? 1 : -1;
        cube->texelL[i][0] = (i & 1) ? 1.0f : 0.0f;
        cube->texelL[i][1] = (i & 2) ? 1.0f : 0.0f;
    }
    // Two triangles per side, wound counter-clockwise seen from outside.
    const uint16_t faces[12][3] = {{0, 2, 3}, {0, 3, 1}, {4, 5, 7}, {4, 7, 6}, {0, 1, 5}, {0, 5, 4},
                                   {2, 6, 7}, {2, 7, 3}, {0, 4, 6}, {0, 6, 2}, {1, 3, 7}, {1, 7, 5}};
    // The winding decides where the normals point. Triangle {0, 2, 3} has edges (0, 2, 0) and (2,
    // 2, 0), whose cross product is (0, 0, -4): away from the cube on its lower side.
    // CollectsTheCube depends on this.
    lib3ds_mesh_new_face_list(cube, 12);
    for (int f = 0; f < 12; ++f) {
        for (int k = 0; k < 3; ++k)
            cube->faceL[f].points[k] = faces[f][k];
        // The twelve faces share one material name, so the file holds a single group, printed as
        // "Name: steel" with "Face Number: 12".
        Name(cube->faceL[f].material, sizeof cube->faceL[f].material, "steel");
        cube->faceL[f].flags = 7;
    }
    cube->matrix[3][0] = 4;  // the mesh matrix's translation
    cube->matrix[3][1] = 5;
    cube->matrix[3][2] = 6;
    lib3ds_file_insert_mesh(file, cube);

    Lib3dsCamera* camera = lib3ds_camera_new("Camera01");
    camera->position[1] = -10;
    camera->position[2] = 5;
    camera->roll = 5;
    // The file stores a lens length and not this angle: lib3ds writes 2400 / fov, so 48 comes out
    // as "Lens: 50".
    camera->fov = 48;
    lib3ds_file_insert_camera(file, camera);

    Lib3dsLight* spot = lib3ds_light_new("Spot01");
    // Makes lib3ds write the spotlight part, with target, hot spot and falloff, in addition to the
    // plain light position.
    spot->spot_light = LIB3DS_TRUE;
    spot->position[0] = 1;
    spot->position[1] = 2;
    spot->position[2] = 3;
    spot->spot[2] = -4;
    spot->hot_spot = 20;
    spot->fall_off = 40;
    lib3ds_file_insert_light(file, spot);

    Lib3dsNode* node = lib3ds_node_new_object();
    Name(node->name, sizeof node->name, "Cube");
    node->node_id = 3;
    // 65535 is the 3DS value for a node without a parent; it shows up as "Third Key: 65535".
    node->parent_id = 65535;
    Lib3dsLin3Key* pos = lib3ds_lin3_key_new();
    pos->tcb.frame = 10;
    pos->value[0] = 1;
    pos->value[1] = 2;
    pos->value[2] = 3;
    lib3ds_lin3_track_insert(&node->data.object.pos_track, pos);
    Lib3dsQuatKey* rot = lib3ds_quat_key_new();
    rot->tcb.frame = 20;
    // The flag bit announces an optional tension value stored ahead of the rotation. A reader that
    // did not step over it would take 0.5 for part of the rotation, and the expected axis 0 0 1
    // would not appear.
    rot->tcb.flags = 1;  // with a tension value
    rot->tcb.tens = 0.5f;
    rot->axis[2] = 1;
    rot->angle = 0.5f;
    lib3ds_quat_track_insert(&node->data.object.rot_track, rot);
    // The frame number is left as lib3ds made it, and the expected text looks at the scaling line
    // alone.
    Lib3dsLin3Key* scale = lib3ds_lin3_key_new();
    scale->value[0] = scale->value[1] = scale->value[2] = 2;
    lib3ds_lin3_track_insert(&node->data.object.scl_track, scale);
    lib3ds_file_insert_node(file, node);

    Lib3dsViewport& viewport = file->viewport;
    viewport.layout.style = 3;
    viewport.layout.active = 1;
    viewport.layout.size[0] = 640;
    viewport.layout.size[1] = 480;
    // This allocates the view list, so it has to run before viewL[0] is filled in.
    lib3ds_viewport_set_views(&viewport, 1);
    viewport.layout.viewL[0].type = LIB3DS_VIEW_TYPE_USER;
    viewport.layout.viewL[0].size[0] = 320;
    viewport.layout.viewL[0].size[1] = 240;
    viewport.layout.viewL[0].zoom = 0.5f;
    Name(viewport.layout.viewL[0].camera, sizeof viewport.layout.viewL[0].camera, "Camera01");
    viewport.default_view.type = LIB3DS_VIEW_TYPE_USER;
    viewport.default_view.position[0] = 7;
    viewport.default_view.width = 30;
    viewport.default_view.horiz_angle = 15;

    // The result is kept so that the file is freed whether or not the save worked.
    const bool saved = lib3ds_file_save(file, path.c_str());
    lib3ds_file_free(file);
    return saved;
}

// Returns the file's bytes, or an empty string if it could not be written; callers check for that
// before using the image.
std::string RichFile(const TempDir& dir)
{
    const std::string path = dir.File("rich.3ds");
    return WriteRichFile(path) ? ReadFile(path) : std::string();
}

// The pointer aims into the string's own storage, so the string must outlive it and stay unchanged
// meanwhile.
const uint8_t* Bytes(const std::string& s)
{
    return reinterpret_cast<const uint8_t*>(s.data());
}

// Reads `image` into a printer writing into memory; returns the text printed.
std::string Dump(const std::string& image, bool& ok, Chunk3dsError& error, bool outline = false)
{
    char* buffer = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&buffer, &size);
    {
        ChunkPrinter printer(out);
        // The result and the error go out through the reference parameters, while the text is
        // returned even on failure, so a caller can see what was printed before the fault.
        ok = ReadChunks3ds(Bytes(image), image.size(), printer, error, outline ? out : nullptr);
    }
    std::fclose(out);
    std::string text(buffer, size);
    std::free(buffer);
    return text;
}

}  // namespace

TEST(ChunkReader, PrintsARealFileWithThePrintersLabels)
{
    TempDir dir;
    const std::string image = RichFile(dir);
    ASSERT_FALSE(image.empty());
    bool ok = false;
    Chunk3dsError error;
    const std::string text = Dump(image, ok, error);
    ASSERT_TRUE(ok) << error.offset << ": " << error.reason;
    // Each piece is searched for anywhere in the text, so the order between pieces is not checked,
    // but lines within one piece must follow each other. "First Key: " ends without a number,
    // which leaves that value open.
    const char* const expected[] = {
        "One Unit is: 2\n",
        "Material Name: steel\n",
        "Texture FileName: hull.tga\n",
        "Object Name: Cube\n",
        "X: -1 Y: -1 Z:-1\nX: 1 Y: -1 Z:-1\n",
        "A: 0 B: 2 C:3 Flags: 7\n",
        "Name: steel\nFace Number: 12\n",
        "U: 1 V: 1\n",
        "Transformation Matrix:\n1 0 0 \n0 1 0 \n0 0 1 \nTranslation Matrix:\n4 5 6 \n",
        "Object Name: Camera01\nPosition: X:0Y: -10Z: 5\nTarget: X:0Y: 0Z: 0\nBank: 5\nLens: 50\n",
        "Object Name: Spot01\nX: 1 Y: 2 Z: 3\nX: 0 Y: 0 Z: <-4\nHotSpot: 20\nFallOff: 40\n",
        "Start: 5 End: 90\n",
        "Object Number: 3\n",
        "Track Object Name: Cube\nFirst Key: ",
        "Third Key: 65535\n",
        "Frame Number: 10\nFlags: 0\nPosition - X: 1 Y: 2 Z: 3\n",
        "Frame Number: 20\nFlags: 1\nRotation - X: 0 Y: 0 Z: 1\n",
        "Scaling - X: 2 Y: 2 Z: 2\n",
        "Style: 3\nActive: 1\n",
        "Position X: 0\nPosition Y: 0\nWidth: 640\nHeight: 480\n",
        "Window Size - Width: 320 Height: 240\nWindow View: 7\nZoom factor: 0.5\n",
        "Camera Name: Camera01\n",
        "Point - X: 7 Y: 0 Z: 0\nWidth: 30\nHorizontal view Angle from OXY Plane: 15\n",
    };
    for (const char* line : expected)
        EXPECT_NE(text.find(line), std::string::npos) << "missing:\n" << line << "\nin:\n" << text;
    const std::string end = "EndOfFile\n";
    ASSERT_GE(text.size(), end.size());
    EXPECT_EQ(text.substr(text.size() - end.size()), end);
    // The search runs from the front; finding the first match at the very end proves there is just
    // one.
    EXPECT_EQ(text.find(end), text.size() - end.size());  // once
}

// Drives the storing collector over the same file as the printer test, then checks both what it
// kept and which labels still reached the stream.
TEST(ChunkReader, CollectsTheCube)
{
    TempDir dir;
    const std::string image = RichFile(dir);
    ASSERT_FALSE(image.empty());
    char* buffer = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&buffer, &size);
    {
        ChunkMeshCollector collector(out);
        Chunk3dsError error;
        ASSERT_TRUE(ReadChunks3ds(Bytes(image), image.size(), collector, error));
        EXPECT_FALSE(collector.ObjectOpen());
        // Cube, camera and spotlight are three named objects.
        ASSERT_EQ(collector.Objects().size(), 3u);
        // The index stays on the last of the three objects even though that object has been
        // closed.
        EXPECT_EQ(collector.CurrentIndex(), 2);
        // The cube is picked by its having points, so the test does not depend on the order in
        // which the objects were written.
        const ChunkObject* cube = nullptr;
        for (const ChunkObject& o : collector.Objects())
            if (!o.vertices.empty())
                cube = &o;
        ASSERT_NE(cube, nullptr);
        ASSERT_EQ(cube->vertices.size(), 8u);
        ASSERT_EQ(cube->faces.size(), 12u);
        EXPECT_EQ(cube->texCoords.size(), 8u);
        EXPECT_EQ(cube->boxMin, btVector3(-1, -1, -1));
        EXPECT_EQ(cube->boxMax, btVector3(1, 1, 1));
        EXPECT_EQ(cube->translation, btVector3(4, 5, 6));
        for (size_t i = 0; i < 8; ++i) {
            SCOPED_TRACE(i);
            // Corner 0 at (-1, -1, -1) needs a normal negative on each axis, making the products
            // positive. Only the sign is compared, since the lean varies: corner 1 touches two
            // triangles on the +X side but one each on -Y and -Z.
            const btVector3& n = cube->normals[i];
            EXPECT_NEAR(n.length(), 1, 1e-5);
            // Outward wound faces: each corner's normal leans out of the corner on every axis.
            for (int axis = 0; axis < 3; ++axis)
                EXPECT_GT(n[axis] * cube->vertices[i][axis], 0);
        }
        EXPECT_EQ(collector.CameraRecord().position, btVector3(0, -10, 5));
        EXPECT_EQ(collector.CameraRecord().bank, 5);
    }
    std::fclose(out);
    const std::string text(buffer, size);
    std::free(buffer);
    // What it does not store still prints; what it stores does not.
    EXPECT_NE(text.find("Material Name: steel\n"), std::string::npos);
    // This is the printed form of point 0, which the plain printer does put out for this file.
    EXPECT_EQ(text.find("X: -1 Y: -1 Z:-1"), std::string::npos);
    EXPECT_EQ(text.find("EndOfFile"), std::string::npos);
}

// Every cut of a real file and a set of corruptions: a clean failure with an offset inside the file,
// or a clean success, never a read outside the bytes (the sanitizer build checks that).
TEST(ChunkReader, TruncatedAndCorruptedFilesFailWithAnOffset)
{
    TempDir dir;
    const std::string image = RichFile(dir);
    ASSERT_GT(image.size(), 100u);
    // Starts at 0, the empty image, and stops one byte short of the whole file, so no cut may
    // succeed.
    for (size_t cut = 0; cut < image.size(); ++cut) {
        const std::string part = image.substr(0, cut);
        // Set to the opposite of the expected result, so a reader that never reported back would
        // fail the test.
        bool ok = true;
        Chunk3dsError error;
        Dump(part, ok, error);
        ASSERT_FALSE(ok) << "cut at " << cut;
        EXPECT_FALSE(error.reason.empty()) << "cut at " << cut;
        // Equality is allowed: data that runs out is reported at the end of the bytes.
        EXPECT_LE(error.offset, cut) << error.reason;
    }
    // Each byte in turn set to 0xFF and to 0x00: lengths, counts and names all get hit.
    int failures = 0;
    // Success is accepted here, because a changed letter or coordinate, or a byte that already had
    // the value, leaves the structure whole. When a read does fail, it must give a reason and an
    // offset within the image.
    for (size_t at = 0; at < image.size(); ++at)
        for (char value : {'\xff', '\0'}) {
            std::string bad = image;
            bad[at] = value;
            bool ok = true;
            Chunk3dsError error;
            Dump(bad, ok, error);
            if (!ok) {
                ++failures;
                EXPECT_LE(error.offset, bad.size()) << "byte " << at << ": " << error.reason;
                EXPECT_FALSE(error.reason.empty());
            }
        }
    // Guards against the loop passing without one corruption having been noticed.
    EXPECT_GT(failures, 0);
}

TEST(ChunkReader, ReportsAShortChunkAtItsData)
{
    // A main chunk holding one point array that claims two points but has room for one.
    std::string image;
    // The helpers append values low byte first, as 3DS files store them: 0x4110 becomes the bytes
    // 10 41. A dword is its low word and then its high word, and a float is written through its
    // bit pattern.
    auto word = [&](uint16_t v) { image += char(v & 0xff), image += char(v >> 8); };
    auto dword = [&](uint32_t v) { word(v & 0xffff), word(v >> 16); };
    auto real = [&](float f) { uint32_t v; std::memcpy(&v, &f, 4), dword(v); };
    // Chunk lengths include their own 6-byte header. The inner chunk takes 6 + 2 + 12 = 20 bytes
    // and the main one 26, the size of the image, so both lengths are honest and the point count
    // is the one false value.
    word(0x4D4D), dword(6 + 6 + 2 + 12);
    word(0x4110), dword(6 + 2 + 12);
    word(2);
    real(1), real(2), real(3);
    bool ok = true;
    Chunk3dsError error;
    const std::string text = Dump(image, ok, error);
    EXPECT_FALSE(ok);
    // The point count sits at offset 12 and the first point fills 14 to 25, so the second point is
    // missed at offset 26, the end of the image.
    EXPECT_EQ(error.offset, image.size());
    EXPECT_EQ(error.reason, "0x4110 chunk ends inside its data");
    EXPECT_EQ(text, "X: 1 Y: 2 Z:3\n");  // what came before the fault stands
}

TEST(ChunkReader, FileReaderLogsOneMessageWithTheOffset)
{
    TempDir dir;
    const std::string image = RichFile(dir);
    const std::string cut = dir.File("cut.3ds");
    // The main chunk's header still claims the full length, so the fault is found at offset 0,
    // before any inner chunk is looked at.
    ASSERT_TRUE(WriteFile(cut, image.substr(0, image.size() / 2)));
    const std::string logPath = dir.File("log.txt");
    // Standard output is captured while the log is in use, and the text is dropped further down,
    // so it does not mix with the test's own output.
    testing::internal::CaptureStdout();
    LogInit(logPath.c_str(), "T", "1");
    {
        // A temporary file takes the labels, as this test looks at the log alone. No other
        // variable holds the stream, hence the close through printer.Output() once both reads are
        // done.
        ChunkPrinter printer(std::tmpfile());
        EXPECT_FALSE(ReadChunkFile3ds(cut.c_str(), printer));
        EXPECT_FALSE(ReadChunkFile3ds(dir.File("missing.3ds").c_str(), printer));
        std::fclose(printer.Output());
    }
    // The log is closed before its file is read, so the text and the closing lines are in it.
    LogClose();
    testing::internal::GetCapturedStdout();
    const std::string log = ReadFile(logPath);
    const std::string head = "T V1 \n\n-- Log Init...\n\n";
    ASSERT_EQ(log.compare(0, head.size(), head), 0);
    const std::string body = log.substr(head.size());
    // A match at position 0 means that the first message follows the log's opening text directly.
    EXPECT_EQ(body.find("ReadChunkFile3ds: " + cut + ": offset 0: chunk 0x4D4D"), 0u) << body;
    EXPECT_NE(body.find("ReadChunkFile3ds: " + dir.File("missing.3ds") + ": offset 0: "), std::string::npos);
    size_t lines = 0;
    for (char c : body)
        lines += c == '\n';
    EXPECT_EQ(lines, 2u + 2u) << body;  // two messages, then the closing line's two
}

namespace {

const std::string kDumpTool = std::string(SKYVANE_BUILD_DIR) + "/tools/dump3ds/skyvane-3ds-dump";

struct DumpRun {
    int code = -1;
    std::string out, err;
};

// Runs the dump tool with `args` and gathers its exit code and both output streams. It uses EXPECT
// and not ASSERT because gtest's ASSERT macros return without a value, which this function cannot
// do.
DumpRun RunDump(const std::vector<std::string>& args)
{
    DumpRun run;
    Process p;
    std::vector<std::string> argv = {kDumpTool};
    argv.insert(argv.end(), args.begin(), args.end());
    EXPECT_TRUE(p.Start(argv));
    EXPECT_TRUE(p.Wait(60, run.code));
    run.out = p.Output();
    run.err = p.Errors();
    return run;
}

}  // namespace

TEST(DumpTool, PrintsTheChunkTreeAndTheLabels)
{
    TempDir dir;
    ASSERT_TRUE(WriteRichFile(dir.File("rich.3ds")));
    const DumpRun run = RunDump({dir.File("rich.3ds")});
    EXPECT_EQ(run.code, 0) << run.err << run.out;
    EXPECT_EQ(run.err, "");
    // The main chunk's line comes first, ahead of any label.
    EXPECT_EQ(run.out.find("[4D4D] at 0, "), 0u) << run.out;
    EXPECT_NE(run.out.find("\n  [3D3D] at "), std::string::npos);
    // Two spaces per level: the point array lies four levels below the main chunk, which makes
    // eight.
    EXPECT_NE(run.out.find("\n        [4110] at "), std::string::npos);  // main, editor, object, mesh
    EXPECT_NE(run.out.find("Material Name: steel\n"), std::string::npos);
    EXPECT_NE(run.out.find("A: 0 B: 2 C:3 Flags: 7\n"), std::string::npos);
    EXPECT_EQ(run.out.substr(run.out.size() - 10), "EndOfFile\n");
}

TEST(DumpTool, BrokenFilesGiveOneClearMessage)
{
    TempDir dir;
    ASSERT_TRUE(WriteRichFile(dir.File("rich.3ds")));
    const std::string image = ReadFile(dir.File("rich.3ds"));
    std::string lying = image;
    // The editor chunk starts at offset 16: two bytes of id, then four of length at 18 to 21. Byte
    // 21 is the highest of the length, so 0x7f there claims more than two billion bytes.
    lying[16 + 5] = '\x7f';  // the editor chunk's length runs far past the file
    // Forty bytes keep the main header but not what it promises, so the fault lies at offset 0.
    ASSERT_TRUE(WriteFile(dir.File("cut.3ds"), image.substr(0, 40)));
    ASSERT_TRUE(WriteFile(dir.File("lying.3ds"), lying));
    ASSERT_TRUE(WriteFile(dir.File("empty.3ds"), ""));
    struct Case {
        std::string file, message;
    };
    // The messages are compared as beginnings, so the sizes after "of " are not checked. For the
    // missing file just the tool's name and the path are required.
    const Case cases[] = {
        {"cut.3ds", ": broken at offset 0: chunk 0x4D4D of "},
        {"lying.3ds", ": broken at offset 16: chunk 0x3D3D of "},
        {"empty.3ds", ""},
        {"missing.3ds", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const DumpRun run = RunDump({dir.File(c.file)});
        if (c.file == "empty.3ds") {  // nothing to walk is a walk of nothing
            EXPECT_TRUE(run.code == 0 || run.code == 1) << run.err;
            continue;
        }
        EXPECT_EQ(run.code, 1);
        const std::string prefix = "skyvane-3ds-dump: " + dir.File(c.file);
        EXPECT_EQ(run.err.find(prefix + c.message), 0u) << run.err;
        // One newline means one message, with no follow-up errors from the chunks around the
        // fault.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
    // A call without a file has its own exit code, 2, apart from the 1 for a file that cannot be
    // dumped.
    EXPECT_EQ(RunDump({}).code, 2);
}

// The game's own data set, when it has been generated into the run folder: every mesh dumps cleanly.
TEST(DumpTool, DumpsEveryGeneratedMesh)
{
    const std::string folder = std::string(SKYVANE_DATA_DIR) + "/meshes";
    DIR* d = opendir(folder.c_str());
    std::vector<std::string> meshes;
    // A folder that cannot be opened leaves the list empty, and the assertion below then fails and
    // names the folder.
    if (d) {
        while (dirent* e = readdir(d)) {
            // Copied into a string, because the next readdir may overwrite the entry.
            const std::string name = e->d_name;
            // The length check keeps size() - 4 from wrapping below zero and leaves out a file
            // named just ".3ds". The comparison ignores case, so "A.3DS" counts.
            if (name.size() > 4 && strcasecmp(name.c_str() + name.size() - 4, ".3ds") == 0)
                meshes.push_back(folder + "/" + name);
        }
        closedir(d);
    }
    ASSERT_FALSE(meshes.empty()) << "no generated meshes in " << folder;
    for (const std::string& mesh : meshes) {
        SCOPED_TRACE(mesh);
        // Each mesh gets a process of its own, so a crash on one shows as that mesh's failure and
        // the loop goes on.
        const DumpRun run = RunDump({mesh});
        EXPECT_EQ(run.code, 0) << run.err;
        EXPECT_NE(run.out.find("Object Name: "), std::string::npos);
        EXPECT_NE(run.out.find("EndOfFile\n"), std::string::npos);
    }
}
