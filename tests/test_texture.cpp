// The TGA reader on real files, the GL textures it builds, and the case-insensitive registry.
#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <GL/gl.h>
#include <SDL/SDL.h>

#include "app/Log.h"
#include "render/Texture.h"
#include "tests/support/GlContext.h"
#include "tests/support/TempDir.h"
#include "tests/support/TgaFile.h"

namespace {

// Counts the entries of /proc/self/fd. The total also includes ".", ".." and the descriptor
// opendir itself holds, so only the difference between two calls means anything. If the folder
// cannot be opened the count is 0.
int OpenFileCount()
{
    int count = 0;
    if (DIR* dir = opendir("/proc/self/fd")) {
        while (readdir(dir))
            ++count;
        closedir(dir);
    }
    return count;
}

// A scratch folder that is also the working directory and holds the log, so a test can read what
// the reader reported. The log's header is skipped by Notices().
class TextureTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A failed assertion here leaves SetUp at once and skips the test body, but TearDown still
        // runs. That is why changedDir is set only after the working directory has really moved.
        ASSERT_FALSE(dir.Path().empty());
        previous = std::filesystem::current_path();
        std::filesystem::current_path(dir.Path());
        changedDir = true;
        // TextureMgr opens its files under "textures/" relative to the working directory, so the
        // folder has to exist inside the scratch folder.
        std::filesystem::create_directory("textures");
        LogInit(dir.File("log.txt").c_str(), "T", "1");
        // Measured straight after LogInit, before a test can log anything, so that Notices() can
        // cut off exactly the header.
        headerSize = ReadFile(dir.File("log.txt")).size();
    }
    void TearDown() override
    {
        LogClose();
        // Going back before the fixture is destroyed means the scratch folder is no longer the
        // working directory when `dir` goes away. Without changedDir, a SetUp that stopped early
        // would pass an empty path here.
        if (changedDir)
            std::filesystem::current_path(previous);
    }
    // Everything logged since SetUp, not since the last call. A test that loops over several files
    // remembers the size beforehand and compares only the tail.
    std::string Notices() const { return ReadFile(dir.File("log.txt")).substr(headerSize); }
    // Uses EXPECT rather than ASSERT because gtest's fatal assertions need a function returning
    // void. After a failed write the path is still returned, and the test goes on to fail at the
    // load.
    std::string Write(const std::string& name, const std::string& bytes)
    {
        const std::string path = dir.File(name);
        EXPECT_TRUE(WriteFile(path, bytes));
        return path;
    }
    // The level-0 image of `texture` as RGB or RGBA bytes, row t = 0 first.
    static std::vector<unsigned char> TextureImage(GLuint texture, GLenum format, int& width, int& height)
    {
        // The texture stays bound after the return, and callers may query more of its state
        // through GL_TEXTURE_2D without binding it again.
        glBindTexture(GL_TEXTURE_2D, texture);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
        std::vector<unsigned char> image(static_cast<size_t>(width) * height * (format == GL_RGBA ? 4 : 3));
        // The default pack alignment of 4 pads each row. An RGB row 2 pixels wide has 6 bytes but
        // would take 8, so glGetTexImage would write past the tightly sized vector and the bytes
        // would not match the expected pixels.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, format, GL_UNSIGNED_BYTE, image.data());
        return image;
    }

    TempDir dir;
    std::filesystem::path previous;
    size_t headerSize = 0;
    bool changedDir = false;
};

std::vector<unsigned char> Bytes(std::initializer_list<int> values)
{
    std::vector<unsigned char> bytes;
    for (int v : values)
        bytes.push_back(static_cast<unsigned char>(v));
    return bytes;
}

struct ValidCase {
    const char* name;
    std::string file;
    int width, height, depth;
    std::vector<unsigned char> pixels;   // expected R,G,B(,A), rows in file order
};

std::vector<ValidCase> ValidCases()
{
    std::vector<ValidCase> cases;
    const TgaImage raw24 = TgaImage::Pattern(3, 2, 24);
    cases.push_back({"uncompressed 24 bit", TgaUncompressed(raw24), 3, 2, 24, raw24.pixels});
    const TgaImage raw32 = TgaImage::Pattern(2, 3, 32);
    cases.push_back({"uncompressed 32 bit", TgaUncompressed(raw32), 2, 3, 32, raw32.pixels});
    // Trailing bytes (an extension area or footer) are never read.
    cases.push_back({"uncompressed with a footer", TgaUncompressed(raw24) + std::string(26, 'x'), 3, 2, 24,
                     raw24.pixels});

    // A 300-pixel picture of long runs, short runs and literals: packets of 128, runs of 2, raw stretches.
    TgaImage striped;
    // The size is only a way to reach 300 pixels (20 x 15). Runs are longer than a row of 20, so
    // packets that cross row ends are covered too.
    striped.width = 20;
    striped.height = 15;
    striped.depth = 32;
    for (int i = 0; i < 300; ++i) {
        // Pixels 0-129 share band 0, a run of 130 that does not fit one packet of 128. Pixels
        // 130-133 give bands 1, 1, 2, 2, two runs of 2. From 134 on the band is 10 + i (144, 145,
        // ...), so neighbours always differ by 7 modulo 256 and no run forms; these 166 pixels
        // also exceed one raw packet.
        const int band = i < 130 ? 0 : i < 134 ? 1 + (i - 130) / 2 : 10 + i;
        for (int c = 0; c < 4; ++c)
            striped.pixels.push_back(static_cast<unsigned char>(band * 7 + c * 50));
    }
    cases.push_back({"run-length 32 bit, mixed packets", TgaRunLength(striped), 20, 15, 32, striped.pixels});
    TgaImage striped24 = TgaImage::Pattern(20, 15, 24);
    // Pixels 40 to 199 all become copies of pixel 40, a run of 160 that again has to be split at
    // 128, with the pattern left untouched on both sides.
    for (int i = 40; i < 200; ++i)   // a long run in the middle
        std::copy(&striped24.pixels[40 * 3], &striped24.pixels[40 * 3] + 3, &striped24.pixels[i * 3]);
    cases.push_back({"run-length 24 bit, mixed packets", TgaRunLength(striped24), 20, 15, 24, striped24.pixels});

    // Headers 0 and 128: one pixel each.
    const auto a = Bytes({10, 20, 30}), b = Bytes({40, 50, 60});
    // A packet's header byte holds the count less one, with the top bit marking a run, so one
    // pixel is the smallest count of either kind. A reader that forgets the added one would fail
    // here.
    cases.push_back({"one-pixel raw packet then one-pixel run packet",
                     TgaHeader(10, 2, 1, 24) + TgaRawPacket(a.data(), 1, 24) + TgaRunPacket(b.data(), 1, 24), 2, 1,
                     24, Bytes({10, 20, 30, 40, 50, 60})});
    // The last packet fills the image exactly: a run of 3 after a raw pair, 32 bit.
    const auto pair = Bytes({1, 2, 3, 4, 5, 6, 7, 8}), c = Bytes({9, 10, 11, 12});
    cases.push_back({"last run packet fills the image exactly",
                     TgaHeader(10, 5, 1, 32) + TgaRawPacket(pair.data(), 2, 32) + TgaRunPacket(c.data(), 3, 32), 5,
                     1, 32, Bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 9, 10, 11, 12, 9, 10, 11, 12})});
    // Built as one row of 128 but declared as 64 x 2 in the header. The pixel sequence is the
    // same, so this single packet, the largest possible, runs across the row boundary.
    const TgaImage row = TgaImage::Pattern(128, 1, 24);
    cases.push_back({"one raw packet of 128 fills the image exactly",
                     TgaHeader(10, 64, 2, 24) + TgaRawPacket(row.pixels.data(), 128, 24), 64, 2, 24, row.pixels});
    return cases;
}

// Calls LoadTGA directly, without GL. The pixels must come out in R, G, B(, A) order with rows as
// the file stores them, whichever packet layout carried them.
TEST_F(TextureTest, ReadsEveryValidKindInFileOrder)
{
    for (const ValidCase& item : ValidCases()) {
        SCOPED_TRACE(item.name);
        const std::string path = Write("image.tga", item.file);
        Texture texture;
        ASSERT_TRUE(LoadTGA(texture, path.c_str()));
        ASSERT_NE(texture.pixels, nullptr);
        EXPECT_EQ(texture.width, static_cast<uint32_t>(item.width));
        EXPECT_EQ(texture.height, static_cast<uint32_t>(item.height));
        EXPECT_EQ(texture.bitsPerPixel, static_cast<uint32_t>(item.depth));
        EXPECT_EQ(texture.format, static_cast<uint32_t>(item.depth == 24 ? GL_RGB : GL_RGBA));
        // Copied out before the free below. The length comes from the expected pixels, so the
        // comparison covers exactly the image's bytes.
        const std::vector<unsigned char> pixels(texture.pixels, texture.pixels + item.pixels.size());
        EXPECT_EQ(pixels, item.pixels);
        // LoadTGA hands the buffer over to its caller, who releases it with free; LoadTexture, in
        // contrast, releases it itself.
        std::free(texture.pixels);
    }
    // Checked once for all cases: LoadTGA logs nothing on success, not even for 32 bit. The "is 32
    // bit" line appears only when loading through LoadTexture.
    EXPECT_EQ(Notices(), "");
}

// One broken file and the notice it must cause, which is logged as "caption: text [path]".
struct ErrorCase {
    const char* name;
    std::string file;   // empty name below means: no file at all
    const char* text;
    const char* caption;
};

// Takes the file by value, so the shared valid samples stay intact and each case differs from a
// valid file in one byte. `at` must lie inside the file.
std::string WithByte(std::string file, size_t at, char value)
{
    file[at] = value;
    return file;
}

// The offsets follow the header layout: bytes 0-11 are the type header, 12-17 the info header, and
// pixel data or packets start at 18. Hence substr(18) puts the same data behind another header,
// while cuts at 11, 12 and 17 end the file inside or between the headers.
std::vector<ErrorCase> ErrorCases()
{
    // The trailing space belongs to the expected text, so the full notice has two spaces before
    // the bracketed path. Trimming it breaks every case that uses it.
    const char* const typeError = "TGA file be type 2 or type 10 ";
    const TgaImage small = TgaImage::Pattern(2, 2, 24);
    const std::string raw = TgaUncompressed(small);
    const std::string rle = TgaRunLength(TgaImage::Pattern(2, 2, 32));
    const auto px = Bytes({1, 2, 3, 4});
    // Four pixels at 32 bit; a 24-bit packet of four uses only the first 12 bytes.
    const auto four = Bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    // The cuts count the packet's header byte. The raw packet of four 32-bit pixels is 1 + 16
    // bytes; 15 of them leave three pixels and half of the fourth. The run packet cut to 3 bytes
    // keeps two of its value's four. For the overruns, 2 + 3 pixels go into a 2 x 2 image, and 4
    // into a 3 x 1 one. In the last giant case 7 bytes are a header and two of four 24-bit pixels.
    std::vector<ErrorCase> cases = {
        {"empty file", "", "Could not read file header", "ERROR"},
        {"11 header bytes", raw.substr(0, 11), "Could not read file header", "ERROR"},
        {"ID length 1", WithByte(raw, 0, 1), typeError, "Invalid Image"},
        {"colour map present", WithByte(raw, 1, 1), typeError, "Invalid Image"},
        {"colour-map length", WithByte(raw, 5, 8), typeError, "Invalid Image"},
        {"X origin", WithByte(raw, 8, 1), typeError, "Invalid Image"},
        {"Y origin high byte", WithByte(rle, 11, 1), typeError, "Invalid Image"},
        {"type 1", WithByte(raw, 2, 1), typeError, "Invalid Image"},
        {"type 3", WithByte(raw, 2, 3), typeError, "Invalid Image"},
        {"type 9", WithByte(rle, 2, 9), typeError, "Invalid Image"},
        {"type 11", WithByte(rle, 2, 11), typeError, "Invalid Image"},
        {"type header only", raw.substr(0, 12), "Could not read info header", "ERROR"},
        {"info header cut", rle.substr(0, 17), "Could not read info header", "ERROR"},
        {"width 0", TgaHeader(2, 0, 2, 24) + raw.substr(18), "Invalid texture information", "ERROR"},
        {"height 0", TgaHeader(10, 2, 0, 32) + rle.substr(18), "Invalid texture information", "ERROR"},
        {"16 bit uncompressed", TgaHeader(2, 2, 2, 16) + raw.substr(18), "Invalid texture information", "ERROR"},
        {"16 bit run-length", TgaHeader(10, 2, 2, 16) + rle.substr(18), "Invalid texture information", "ERROR"},
        {"8 bit", TgaHeader(2, 2, 2, 8) + raw.substr(18), "Invalid texture information", "ERROR"},
        {"uncompressed one byte short", raw.substr(0, raw.size() - 1), "Could not read image data", "ERROR"},
        {"uncompressed no pixels", raw.substr(0, 18), "Could not read image data", "ERROR"},
        // 65535 x 65535 x 4 is 17 GB: refused as the short file it is, with nothing allocated.
        {"uncompressed giant header", TgaHeader(2, 65535, 65535, 32) + std::string(4096, '\x7f'),
         "Could not read image data", "ERROR"},
        {"run-length no packets", rle.substr(0, 18), "Could not read RLE header", "ERROR"},
        {"run-length ends after a packet", TgaHeader(10, 2, 2, 32) + TgaRunPacket(px.data(), 3, 32),
         "Could not read RLE header", "ERROR"},
        {"raw packet cut in a pixel", TgaHeader(10, 2, 2, 32) + TgaRawPacket(four.data(), 4, 32).substr(0, 15),
         "Could not read image data", "ERROR"},
        {"run packet value cut", TgaHeader(10, 2, 2, 32) + TgaRunPacket(px.data(), 4, 32).substr(0, 3),
         "Could not read from file", "ERROR"},
        {"last raw packet one too many", TgaHeader(10, 3, 1, 32) + TgaRawPacket(four.data(), 4, 32),
         "Too many pixels read", "ERROR"},
        {"last run packet one too many",
         TgaHeader(10, 2, 2, 24) + TgaRunPacket(px.data(), 2, 24) + TgaRunPacket(px.data(), 3, 24),
         "Too many pixels read", "ERROR"},
        {"run-length giant header ending between packets",
         TgaHeader(10, 65535, 65535, 32) + TgaRunPacket(px.data(), 128, 32) + TgaRunPacket(px.data(), 128, 32),
         "Could not read RLE header", "ERROR"},
        {"run-length giant header ending in a raw packet",
         TgaHeader(10, 65535, 65535, 24) + TgaRunPacket(px.data(), 128, 24) +
             TgaRawPacket(four.data(), 4, 24).substr(0, 7),
         "Could not read image data", "ERROR"},
    };
    return cases;
}

// Each case must fail with exactly one notice; comparing the whole new tail of the log also
// catches a second message or a wrong path.
TEST_F(TextureTest, EachFaultShowsItsNoticeClosesTheFileAndKeepsNoPixels)
{
    const int filesBefore = OpenFileCount();
    for (const ErrorCase& item : ErrorCases()) {
        SCOPED_TRACE(item.name);
        const std::string path = Write("broken.tga", item.file);
        const size_t before = Notices().size();
        Texture texture;
        EXPECT_FALSE(LoadTGA(texture, path.c_str()));
        EXPECT_EQ(texture.pixels, nullptr);
        EXPECT_EQ(Notices().substr(before), std::string(item.caption) + ": " + item.text + " [" + path + "]\n");
    }
    // Compared after the loop, so a descriptor left open by any case shows up here, though not
    // which case it was.
    EXPECT_EQ(OpenFileCount(), filesBefore);
}

// The textures folder exists but is empty, so only the file is missing. The notice repeats the
// relative path as it was passed.
TEST_F(TextureTest, MissingFileCannotBeOpened)
{
    Texture texture;
    EXPECT_FALSE(LoadTGA(texture, "textures/none.tga"));
    EXPECT_EQ(texture.pixels, nullptr);
    EXPECT_EQ(Notices(), "ERROR: Could not open texture file [textures/none.tga]\n");
}

// With a GL context: the texture, its mipmaps, its filters and the row order.
class GlTextureTest : public TextureTest {
protected:
    void SetUp() override
    {
        // The context comes first because the tests make GL calls directly. If it fails, the base
        // SetUp is never reached and changedDir stays false, so TearDown leaves the working
        // directory alone.
        ASSERT_TRUE(EnsureGlContext()) << SDL_GetError();
        TextureTest::SetUp();
    }
};

TEST_F(GlTextureTest, BuildsAMipmappedTextureInFileRowOrderAndReleasesThePixels)
{
    for (int depth : {24, 32}) {
        SCOPED_TRACE(depth);
        const TgaImage image = TgaImage::Pattern(4, 2, depth);
        const std::string path = Write("pattern.tga", TgaRunLength(image));
        const size_t before = Notices().size();
        Texture texture;
        ASSERT_TRUE(LoadTexture(path, texture));
        // After the upload GL has its own copy, so LoadTexture must have released the pixels and
        // cleared the pointer.
        EXPECT_EQ(texture.pixels, nullptr);
        ASSERT_NE(texture.textureId, 0u);
        EXPECT_TRUE(glIsTexture(texture.textureId));

        const GLenum format = depth == 24 ? GL_RGB : GL_RGBA;
        int width = 0, height = 0;
        // This call also fills width and height for the checks below and leaves the texture bound,
        // which the level and filter queries rely on.
        EXPECT_EQ(TextureImage(texture.textureId, format, width, height), image.pixels);
        EXPECT_EQ(width, 4);
        EXPECT_EQ(height, 2);
        GLint levelWidth = 0, minFilter = 0, magFilter = 0;
        // A 4 x 2 image halves to 2 x 1 and then 1 x 1, so level 2 is the last one. A missing
        // level would report width 0.
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 2, GL_TEXTURE_WIDTH, &levelWidth);
        EXPECT_EQ(levelWidth, 1);   // all levels down to 1 x 1
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magFilter);
        EXPECT_EQ(minFilter, GL_LINEAR_MIPMAP_LINEAR);
        EXPECT_EQ(magFilter, GL_LINEAR);
        // Only the 32-bit load writes a line; the 24-bit load must log nothing.
        EXPECT_EQ(Notices().substr(before), depth == 32 ? path + " is 32 bit\n" : "");
    }
    // GL keeps an error until it is asked for, so one check at the end covers the calls of both
    // passes.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The loader does not act on the origin bit: rows are uploaded in file order either way, so a
// top-left file ends up vertically mirrored. Code that starts honouring the bit would fail the
// last check.
TEST_F(GlTextureTest, TopLeftOriginFileUploadsUpsideDown)
{
    // The same picture stored bottom row first (the usual origin) and top row first (descriptor bit 5).
    const TgaImage picture = TgaImage::Pattern(2, 4, 24);   // rows listed bottom to top
    TgaImage flipped = picture;
    const size_t rowBytes = 2 * 3;
    // Row y takes source row 3 - y, so row 0 gets row 3 and row 3 gets row 0.
    for (int y = 0; y < 4; ++y)
        std::copy(&picture.pixels[(3 - y) * rowBytes], &picture.pixels[(3 - y) * rowBytes] + rowBytes,
                  &flipped.pixels[y * rowBytes]);
    Texture bottomLeft, topLeft;
    ASSERT_TRUE(LoadTexture(Write("bl.tga", TgaUncompressed(picture, 0x00)), bottomLeft));
    ASSERT_TRUE(LoadTexture(Write("tl.tga", TgaUncompressed(flipped, 0x20)), topLeft));
    int w = 0, h = 0;
    EXPECT_EQ(TextureImage(bottomLeft.textureId, GL_RGB, w, h), picture.pixels);
    EXPECT_EQ(TextureImage(topLeft.textureId, GL_RGB, w, h), flipped.pixels);
}

TEST_F(GlTextureTest, FailedLoadMakesNoTexture)
{
    Texture texture;
    // A leftover id that must be overwritten with 0, so that a caller cannot mistake a failed load
    // for a usable texture.
    texture.textureId = 77;
    // The text is 20 bytes, longer than the 18 header bytes, so it is refused for its content and
    // not for being short.
    EXPECT_FALSE(LoadTexture(Write("bad.tga", "not a picture at all"), texture));
    EXPECT_EQ(texture.textureId, 0u);
    EXPECT_EQ(texture.pixels, nullptr);
}

TEST_F(GlTextureTest, RegistryFindsNamesInAnyCaseAndKeepsTheFirstTexture)
{
    ASSERT_TRUE(WriteTga(dir.File("textures/Sun.tga"), TgaImage::Pattern(2, 2, 32), false));
    TextureMgr textures;
    EXPECT_EQ(textures.Get("sun.tga"), 0u);
    // A lookup that misses must not create an entry, as indexing a std::map would.
    EXPECT_EQ(textures.Count(), 0u);

    const GLuint first = textures.Load("Sun.tga");
    ASSERT_NE(first, 0u);
    EXPECT_EQ(Notices(), "textures/Sun.tga is 32 bit\n");
    for (const char* name : {"Sun.tga", "sun.tga", "SUN.TGA", "sUn.TgA"})
        EXPECT_EQ(textures.Get(name), first) << name;
    EXPECT_EQ(textures.Count(), 1u);

    // The file is opened with the name exactly as given: another case is another (missing) file.
    EXPECT_EQ(textures.Load("SUN.tga"), 0u);
    // Searched for rather than compared whole, because the log already holds the line from the
    // first load.
    EXPECT_NE(Notices().find("ERROR: Could not open texture file [textures/SUN.tga]\n"), std::string::npos);
    // "SUN.tga" folds to the same key as the stored name, so this shows that a failed load does
    // not overwrite or remove the existing entry.
    EXPECT_EQ(textures.Get("sun.tga"), first);

    // Loading again reads the file again: a second texture, while the registry keeps the first.
    ASSERT_TRUE(WriteTga(dir.File("textures/Sun.tga"), TgaImage::Pattern(4, 4, 24), true));
    const GLuint second = textures.Load("Sun.tga");
    ASSERT_NE(second, 0u);
    // The first texture has not been deleted, so GL cannot hand out its id again.
    EXPECT_NE(second, first);
    EXPECT_EQ(textures.Get("SUN.TGA"), first);
    EXPECT_EQ(textures.Count(), 1u);
    int w = 0, h = 0;
    // The first file was 2 x 2 and the rewritten one is 4 x 4, so a width of 4 proves that the
    // file was read again.
    TextureImage(second, GL_RGB, w, h);
    EXPECT_EQ(w, 4);

    // Unknown names give 0 and add nothing; a broken file registers nothing.
    EXPECT_EQ(textures.Get("moon.tga"), 0u);
    // Only the 18 header bytes: the header is valid, but the pixel data is missing.
    ASSERT_TRUE(WriteFile(dir.File("textures/bad.tga"), TgaHeader(2, 2, 2, 24)));
    EXPECT_EQ(textures.Load("bad.tga"), 0u);
    EXPECT_EQ(textures.Get("bad.tga"), 0u);
    EXPECT_EQ(textures.Count(), 1u);
}

TEST_F(GlTextureTest, NamesAreUpperCasedByteForByte)
{
    // Bytes toupper leaves alone (digits, punctuation, bytes above 127) stay in the key.
    ASSERT_TRUE(WriteTga(dir.File("textures/a-1_\xe9.tga"), TgaImage::Pattern(1, 1, 24), false));
    TextureMgr textures;
    const GLuint id = textures.Load("a-1_\xe9.tga");
    ASSERT_NE(id, 0u);
    EXPECT_EQ(textures.Get("A-1_\xe9.TGA"), id);
    // 0xC9 is the capital of 0xE9 in Latin-1. The lookup must still miss, because bytes above 127
    // are not folded; a locale-aware upper-casing would make the two names equal.
    EXPECT_EQ(textures.Get("A-1_\xc9.TGA"), 0u);
}

} // namespace
