// The 3DS chunk printer's labels, the mesh collector's objects, and the chunk reader that drives them
// over real files written with lib3ds (whole, truncated and corrupted).
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "debug/ChunkPrinter.h"

namespace {

// Runs `call` on a printer writing into memory and returns what it printed.
std::string Printed(const std::function<void(ChunkPrinter&)>& call)
{
    char* buffer = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&buffer, &size);
    {
        ChunkPrinter printer(out);
        call(printer);
    }
    std::fclose(out);
    std::string text(buffer, size);
    std::free(buffer);
    return text;
}

}  // namespace

TEST(ChunkPrinter, PrintsEverySlotWithItsLabels)
{
    const btMatrix3x3 m(1, 2, 3, 4, 5, 6, 7, 8, 9.5f);
    const int layout[7] = {1, 2, 3, 4, 5, 6, 7};
    struct Case {
        int slot;
        std::function<void(ChunkPrinter&)> call;
        const char* expected;
    };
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
        SCOPED_TRACE(testing::Message() << "slot " << c.slot);
        EXPECT_EQ(Printed(c.call), c.expected);
    }
}

TEST(ChunkPrinter, PrintsOnStandardOutputByDefault)
{
    ChunkPrinter printer;
    testing::internal::CaptureStdout();
    printer.Vertex(1, 2, 3);
    printer.EndOfFile();
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "X: 1 Y: 2 Z:3\nEndOfFile\n");
}

// Collector fixture: prints into memory, so a test sees what it printed and what it kept.
class Collector : public testing::Test {
protected:
    void SetUp() override { out = open_memstream(&buffer, &size); }
    void TearDown() override
    {
        collector.reset();
        std::fclose(out);
        std::free(buffer);
    }
    std::string PrintedSoFar()
    {
        std::fflush(out);
        return std::string(buffer, size);
    }
    ChunkMeshCollector& C()
    {
        if (!collector)
            collector = std::make_unique<ChunkMeshCollector>(out);
        return *collector;
    }

    char* buffer = nullptr;
    size_t size = 0;
    FILE* out = nullptr;
    std::unique_ptr<ChunkMeshCollector> collector;
};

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
    EXPECT_EQ(C().CameraRecord().lens, 0);
    // The slots it does not store still print; the stored ones and the end of file do not.
    C().MaterialName("steel");
    C().EndOfFile();
    EXPECT_EQ(PrintedSoFar(), "Material Name: steel\n");
}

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
    const btMatrix3x3 m(0, 1, 0, -1, 0, 0, 0, 0, 1);
    EXPECT_TRUE(C().MeshMatrix(m, btVector3(1, 2, 3)));
    EXPECT_TRUE(C().Camera(btVector3(1, 2, 3), btVector3(4, 5, 6), 7, 35));
    EXPECT_TRUE(C().EndOfFile());
    EXPECT_FALSE(C().ObjectOpen());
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
    EXPECT_EQ(o.boxMax, btVector3(9, 9, 9));
    EXPECT_EQ(C().CameraRecord().target, btVector3(4, 5, 6));
    EXPECT_EQ(C().CameraRecord().lens, 35);
}

TEST_F(Collector, RejectsFacesOutsideTheObjectsPoints)
{
    C().ObjectBegin();
    C().Vertex(0, 0, 0);
    C().Vertex(1, 0, 0);
    C().Vertex(0, 1, 0);
    const int bad[][3] = {{0, 1, 3}, {3, 0, 1}, {-1, 0, 1}, {0, 65535, 1}};
    for (const auto& f : bad)
        EXPECT_FALSE(C().Face(f[0], f[1], f[2], 0)) << f[0] << " " << f[1] << " " << f[2];
    EXPECT_TRUE(C().Face(0, 1, 2, 0));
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
    C().Face(0, 1, 2, 0);
    C().ObjectBegin();
    EXPECT_EQ(C().CurrentIndex(), 1);
    EXPECT_EQ(C().Objects()[0].normals[0], btVector3(1, 0, 0));
    C().Vertex(-2, -2, -2);
    EXPECT_FALSE(C().Face(0, 1, 2, 0));
    C().EndOfFile();
    ASSERT_EQ(C().Objects().size(), 2u);
    EXPECT_EQ(C().Objects()[1].vertices.size(), 1u);
    EXPECT_EQ(C().Objects()[1].boxMin, btVector3(-2, -2, -2));
    EXPECT_EQ(C().Objects()[1].boxMax, btVector3(0, 0, 0));
    EXPECT_EQ(C().Objects()[0].vertices.size(), 3u);
}
