// Writes the tests' backdrop data set (see SceneData.h).
#include "tests/support/SceneData.h"

#include <cmath>
#include <filesystem>

#include "tests/support/TgaFile.h"

// Writes a small set of textures and one mesh whose plain colours a test can recognise.
// WriteSceneData makes the folders, paints the images in memory with Solid and Disc, and then
// saves a one-node scene around the sphere from SphereMesh. The material name links the two
// halves: the sphere's faces are assigned "Land", and the scene must define a material of that
// name for the earth texture to apply. Writing stops at the first file that fails.
TestMesh SphereMesh(const std::string& name, float radius, int slices, int stacks)
{
    const float pi = 3.14159265f;
    TestMesh mesh;
    mesh.name = name;
    for (int i = 0; i <= stacks; ++i) {
        const float polar = pi * static_cast<float>(i) / static_cast<float>(stacks);
        // The last column repeats the first one's position, so the seam has texel coordinate 1 on
        // one side and 0 on the other, and the texture does not run backwards across the last
        // slice.
        for (int j = 0; j <= slices; ++j) {
            const float around = 2 * pi * static_cast<float>(j) / static_cast<float>(slices);
            // Height runs from 0 at the first pole to -2 * radius at the other: 0 to -40000 for a
            // radius of 20000.
            mesh.points.push_back({radius * std::sin(polar) * std::cos(around),
                                   radius * std::cos(polar) - radius,
                                   radius * std::sin(polar) * std::sin(around)});
            mesh.texels.push_back({static_cast<float>(j) / slices, static_cast<float>(i) / stacks});
        }
    }
    const int row = slices + 1;
    for (int i = 0; i < stacks; ++i) {
        for (int j = 0; j < slices; ++j) {
            // Corners of one grid cell, a and b on this ring, c and d on the next. With 48 slices
            // a row has 49 points, so i = 1, j = 0 gives 49, 50, 98, 99. Indices are 16-bit, so
            // the sphere may have at most 65536 points; 48 by 24 makes 1225.
            const uint16_t a = static_cast<uint16_t>(i * row + j), b = static_cast<uint16_t>(a + 1);
            const uint16_t c = static_cast<uint16_t>(a + row), d = static_cast<uint16_t>(c + 1);
            // On the first ring a and b are the same pole point, and on the last c and d are, so
            // each cell there gets one triangle instead of two. 48 by 24 gives 2208 faces.
            if (i > 0)
                mesh.faces.push_back({a, c, b});
            if (i < stacks - 1)
                mesh.faces.push_back({b, c, d});
        }
    }
    mesh.faceMaterials.assign(mesh.faces.size(), "Land");
    return mesh;
}

namespace {

TgaImage Solid(int size, const std::array<unsigned char, 3>& rgb)
{
    TgaImage image;
    image.width = image.height = size;
    image.depth = 24;
    for (int i = 0; i < size * size; ++i)
        image.pixels.insert(image.pixels.end(), rgb.begin(), rgb.end());
    return image;
}

// An opaque disc filling a clear square: alpha 255 inside the inscribed circle, 0 outside.
TgaImage Disc(int size, const std::array<unsigned char, 3>& rgb)
{
    TgaImage image;
    image.width = image.height = size;
    image.depth = 32;
    const float half = size / 2.0f;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // Measured from the pixel's centre. For size 64 the limit is 32 * 32 = 1024: pixel (0,
            // 31) gives 992.5 and is inside, corner (0, 0) gives 1984.5 and is outside.
            const float dx = x + 0.5f - half, dy = y + 0.5f - half;
            const bool inside = dx * dx + dy * dy <= half * half;
            // Clear pixels carry the colour too, so only alpha changes across the disc's edge.
            image.pixels.insert(image.pixels.end(), rgb.begin(), rgb.end());
            image.pixels.push_back(inside ? 255 : 0);
        }
    }
    return image;
}

} // namespace

bool WriteSceneData(const std::string& folder, const SceneColours& colours, float earthRadius)
{
    std::error_code error;
    std::filesystem::create_directories(folder + "/textures", error);
    std::filesystem::create_directories(folder + "/meshes", error);
    // The order must match SceneColours::sky, which is indexed with the same i.
    const char* const faces[6] = {"ft", "bk", "lf", "rt", "up", "dn"};
    for (int i = 0; i < 6; ++i) {
        const std::string path = folder + "/textures/sky_space" + faces[i] + ".tga";
        if (!WriteTga(path, Solid(16, colours.sky[i]), false))
            return false;
    }
    if (!WriteTga(folder + "/textures/sun.tga", Disc(64, colours.sun), false) ||
        !WriteTga(folder + "/textures/earth.tga", Solid(16, colours.earth), false))
        return false;

    TestScene scene;
    TestMaterial land;
    land.name = "Land";
    land.diffuse = {1, 1, 1};
    land.specular = {0, 0, 0};
    land.textureMap = "earth.tga";
    scene.materials = {land};
    scene.meshes = {SphereMesh("Earth", earthRadius, 48, 24)};
    scene.nodes = {{"Earth", 0, -1, {0, 0, 0}}};
    return WriteMesh3ds(folder + "/meshes/earth.3ds", scene);
}
