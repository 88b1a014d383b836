// The TGA reader, texture building and the texture registry.
#include "render/Texture.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "app/Log.h"
#include "render/MessageBox.h"
#include "render/MipChain.h"
#include "render/TexturePreload.h"

namespace {

const unsigned char kUncompressedHeader[12] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
const unsigned char kRleHeader[12] = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0};

const char* const kError = "ERROR";


// Bytes left between the stream's position and its end, or -1 when the stream cannot tell.
long RemainingBytes(std::FILE* file)
{
    const long here = std::ftell(file);
    if (here < 0 || std::fseek(file, 0, SEEK_END) != 0)
        return -1;
    const long end = std::ftell(file);
    if (std::fseek(file, here, SEEK_SET) != 0 || end < here)
        return -1;
    return end - here;
}

// Copies one B,G,R(,A) file pixel to R,G,B(,A).
void StorePixel(unsigned char* to, const unsigned char* from, unsigned bytesPerPixel)
{
    to[0] = from[2];
    to[1] = from[1];
    to[2] = from[0];
    if (bytesPerPixel == 4)
        to[3] = from[3];
}

// The stream's bytes in blocks: a run-length image is a packet header and a pixel or a few at a
// time, and a read from the stream for each costs more than the decoding. Reads past what the image
// needs; nothing reads the stream after the image.
class BlockReader {
public:
    explicit BlockReader(std::FILE* file) : file(file) {}

    // The next `count` bytes (at most 4) into `to`; false when the stream ends first.
    bool Read(unsigned char* to, unsigned count)
    {
        for (unsigned i = 0; i < count; ++i) {
            if (next == end && !Refill())
                return false;
            to[i] = block[next++];
        }
        return true;
    }

private:
    bool Refill()
    {
        end = std::fread(block, 1, sizeof block, file);
        next = 0;
        return end > 0;
    }

    std::FILE* file;
    unsigned char block[16384];
    size_t next = 0, end = 0;
};

// Walks the packets of a run-length image of `pixelCount` pixels. With `pixels` null it only checks
// that the stream holds them (nothing is stored). Returns the failure's text, or null on success.
const char* ReadRlePackets(std::FILE* file, unsigned char* pixels, uint64_t pixelCount, unsigned bytesPerPixel)
{
    BlockReader stream(file);
    unsigned char value[4];
    uint64_t done = 0;
    while (done < pixelCount) {
        unsigned char header = 0;
        if (!stream.Read(&header, 1))
            return "Could not read RLE header";
        if (header < 128) {
            for (unsigned i = 0; i <= header; ++i) {
                if (!stream.Read(value, bytesPerPixel))
                    return "Could not read image data";
                if (done >= pixelCount)
                    return "Too many pixels read";
                if (pixels)
                    StorePixel(pixels + done * bytesPerPixel, value, bytesPerPixel);
                ++done;
            }
        } else {
            if (!stream.Read(value, bytesPerPixel))
                return "Could not read from file";
            for (unsigned i = 0; i < header - 127u; ++i) {
                if (done >= pixelCount)
                    return "Too many pixels read";
                if (pixels)
                    StorePixel(pixels + done * bytesPerPixel, value, bytesPerPixel);
                ++done;
            }
        }
    }
    return nullptr;
}

// The info header and the pixels after a matching type header. Fills `texture` and returns true,
// or sets `failure`; `texture.pixels` is null after a failure.
bool ReadImage(Texture& texture, std::FILE* file, bool runLength, TgaNotice& failure)
{
    unsigned char info[6];
    if (std::fread(info, 1, sizeof info, file) != sizeof info) {
        failure = {"Could not read info header", kError};
        return false;
    }
    texture.width = static_cast<uint32_t>(info[0] | info[1] << 8);
    texture.height = static_cast<uint32_t>(info[2] | info[3] << 8);
    texture.bitsPerPixel = info[4];
    if (texture.width == 0 || texture.height == 0 || (texture.bitsPerPixel != 24 && texture.bitsPerPixel != 32)) {
        failure = {"Invalid texture information", kError};
        return false;
    }
    texture.format = texture.bitsPerPixel == 24 ? GL_RGB : GL_RGBA;

    const unsigned bytesPerPixel = texture.bitsPerPixel / 8;
    const uint64_t pixelCount = static_cast<uint64_t>(texture.width) * texture.height;
    const uint64_t imageSize = pixelCount * bytesPerPixel;

    // A header may claim up to 17 GB; refuse what the rest of the file cannot hold before allocating.
    const long remaining = RemainingBytes(file);
    if (remaining >= 0) {
        const uint64_t left = static_cast<uint64_t>(remaining);
        if (!runLength && left < imageSize) {
            failure = {"Could not read image data", kError};
            return false;
        }
        // Every packet takes at least a header and one pixel value and yields at most 128 pixels.
        if (runLength && pixelCount > left / (1 + bytesPerPixel) * 128) {
            failure = {ReadRlePackets(file, nullptr, pixelCount, bytesPerPixel), kError};
            if (!failure.text)   // cannot happen: the bound is exact enough to fail the walk
                failure.text = "Could not read RLE header";
            return false;
        }
    }

    texture.pixels = imageSize <= SIZE_MAX ? static_cast<unsigned char*>(std::malloc(static_cast<size_t>(imageSize)))
                                           : nullptr;
    if (!texture.pixels) {
        failure = {"Could not allocate memory for image", kError};
        return false;
    }

    const char* error = nullptr;
    if (!runLength) {
        if (std::fread(texture.pixels, 1, static_cast<size_t>(imageSize), file) != imageSize) {
            error = "Could not read image data";
        } else {
            for (uint64_t i = 0; i < imageSize; i += bytesPerPixel) {
                unsigned char blue = texture.pixels[i];
                texture.pixels[i] = texture.pixels[i + 2];
                texture.pixels[i + 2] = blue;
            }
        }
    } else {
        error = ReadRlePackets(file, texture.pixels, pixelCount, bytesPerPixel);
    }
    if (error) {
        std::free(texture.pixels);
        texture.pixels = nullptr;
        failure = {error, kError};
        return false;
    }
    return true;
}

// The reader, its failure's notice handed back instead of shown.
bool ReadStream(Texture& texture, std::FILE* file, TgaNotice& failure)
{
    texture.pixels = nullptr;
    failure = {nullptr, nullptr};
    unsigned char header[12];
    if (std::fread(header, 1, sizeof header, file) != sizeof header) {
        failure = {"Could not read file header", kError};
    } else if (std::memcmp(header, kUncompressedHeader, sizeof header) == 0) {
        ReadImage(texture, file, false, failure);
    } else if (std::memcmp(header, kRleHeader, sizeof header) == 0) {
        ReadImage(texture, file, true, failure);
    } else {
        failure = {"TGA file be type 2 or type 10 ", "Invalid Image"};
    }
    return failure.text == nullptr;
}

} // namespace

bool ReadTGA(Texture& texture, std::FILE* file, const char* path)
{
    TgaNotice failure;
    if (ReadStream(texture, file, failure))
        return true;
    ShowMessageBox(failure.text, failure.caption, path);
    return false;
}

bool ReadTGAFile(Texture& texture, const char* path, TgaNotice& notice)
{
    texture.pixels = nullptr;
    notice = {nullptr, nullptr};
    std::FILE* file = path ? std::fopen(path, "rb") : nullptr;
    if (!file) {
        notice = {"Could not open texture file", kError};
        return false;
    }
    const bool loaded = ReadStream(texture, file, notice);
    std::fclose(file);
    return loaded;
}

bool LoadTGA(Texture& texture, const char* path)
{
    TgaNotice notice;
    if (ReadTGAFile(texture, path, notice))
        return true;
    ShowMessageBox(notice.text, notice.caption, path);
    return false;
}

namespace {

// A record no load has touched: a preloaded image fills it exactly as a load here would.
bool Untouched(const Texture& t)
{
    return !t.pixels && t.bitsPerPixel == 0 && t.width == 0 && t.height == 0 && t.textureId == 0 && t.format == 0;
}

} // namespace

bool LoadTexture(std::string path, Texture& texture)
{
    // A start-up texture may have been read and built already on a worker; its notice, if the read
    // failed, is shown here as LoadTGA would show it.
    std::unique_ptr<PreparedTexture> prepared = Untouched(texture) ? StartUpTextures().Take(path) : nullptr;
    bool read = false;
    if (prepared) {
        texture = prepared->image;
        prepared->image.pixels = nullptr;   // the record's now
        read = prepared->read;
        if (!read)
            ShowMessageBox(prepared->notice.text, prepared->notice.caption, path.c_str());
    } else {
        read = LoadTGA(texture, path.c_str());
    }
    if (!read) {
        texture.textureId = 0;
        return false;
    }
    GLuint name = 0;
    glGenTextures(1, &name);
    texture.textureId = name;
    glBindTexture(GL_TEXTURE_2D, name);
    if (texture.format == GL_RGBA)
        Log("%s is 32 bit\n", path.c_str());
    // Rows are packed without padding; GL's default 4-byte row alignment would read past the end of
    // a 24-bit image whose row is not a multiple of four bytes.
    GLint alignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (!prepared || !prepared->built || !prepared->chain.Upload())
        BuildMipmaps(texture.pixels, static_cast<int>(texture.width), static_cast<int>(texture.height), texture.format);
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    std::free(texture.pixels);
    texture.pixels = nullptr;
    return true;
}

namespace {
std::string UpperCase(std::string name)
{
    for (char& c : name)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
}
} // namespace

std::string TextureFile(const std::string& name)
{
    return "textures/" + name;
}

GLuint TextureMgr::Load(std::string name)
{
    Texture texture;
    if (!LoadTexture(TextureFile(name), texture))
        return 0;
    textures.insert({UpperCase(name), texture.textureId});   // keeps an earlier entry under the key
    return texture.textureId;
}

GLuint TextureMgr::Get(std::string name) const
{
    auto found = textures.find(UpperCase(std::move(name)));
    return found == textures.end() ? 0 : found->second;
}
