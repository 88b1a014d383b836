// The game's own mipmap builder, texel for texel what gluBuild2DMipmaps builds.
#include "render/MipChain.h"

#include <sys/mman.h>

#include <cmath>
#include <vector>

#include <GL/glu.h>

namespace {

// One output pixel's extent along one side of the rescale, in input pixels: from `low` + `lowPart`
// to `high` + `highPart`, the parts being fractions of a pixel in [0, 1]. Kept as GLU keeps it, so
// that every weight is the same float.
struct Extent {
    int low = 0, high = 0;
    float lowPart = 0, highPart = 0;
};

// Walks the output pixels of one side: each extent starts where the last ended.
class ExtentWalk {
public:
    ExtentWalk(int in, int out)
        : step(static_cast<float>(in) / static_cast<float>(out)),
          whole(static_cast<int>(std::floor(step))),
          part(step - static_cast<float>(whole))
    {
        at.high = whole;
        at.highPart = part;
    }
    void Next()
    {
        at.low = at.high;
        at.lowPart = at.highPart;
        at.high += whole;
        at.highPart += part;
        if (at.highPart > 1) {
            at.highPart -= 1.0f;
            ++at.high;
        }
    }

    const float step;
    Extent at;

private:
    const int whole;
    const float part;
};

// The sums of one output pixel of the rescale, added term by term in GLU's order (float sums are
// not associative, and the rounding of the last bit decides a byte now and then). A term outside
// the image with a weight of 0 adds nothing; one with any other weight marks the pixel as one this
// code does not reproduce.
template <int components>
class Box {
public:
    Box(const unsigned char* image, int width, int height) : image(image), width(width), height(height) {}
    void Clear()
    {
        for (float& t : totals)
            t = 0;
    }
    void Add(int y, int x, float weight)
    {
        if (weight == 0)
            return;
        const unsigned char* p = Pixel(y, x);
        for (int k = 0; k < components; ++k)
            totals[k] += static_cast<float>(p[k]) * weight;
    }
    void AddWhole(int y, int x)
    {
        const unsigned char* p = Pixel(y, x);
        for (int k = 0; k < components; ++k)
            totals[k] += static_cast<float>(p[k]);
    }
    // Two pixels of one row, their weighted sum added as one term.
    void AddPair(int y, int x0, float w0, int x1, float w1)
    {
        const unsigned char* a = w0 == 0 ? nullptr : Pixel(y, x0);
        const unsigned char* b = w1 == 0 ? nullptr : Pixel(y, x1);
        for (int k = 0; k < components; ++k)
            totals[k] += static_cast<float>(a ? a[k] : 0) * w0 + static_cast<float>(b ? b[k] : 0) * w1;
    }
    // One RGBA texel; an RGB image's alpha is GL's, 255.
    void Store(unsigned char* to, float area) const
    {
        for (int k = 0; k < components; ++k)
            to[k] = static_cast<unsigned char>(static_cast<int>(totals[k] / area));
        if (components == 3)
            to[3] = 255;
    }
    bool outside = false;

private:
    const unsigned char* Pixel(int y, int x)
    {
        if (x < 0 || x >= width || y < 0 || y >= height) {
            outside = true;
            return kZero;
        }
        return image + (static_cast<size_t>(y) * width + x) * components;
    }
    static constexpr unsigned char kZero[4] = {0, 0, 0, 0};
    const unsigned char* image;
    const int width, height;
    float totals[4] = {0, 0, 0, 0};
};

// The area-weighted rescale of `in` (inWidth x inHeight, `components` bytes a pixel) to the RGBA
// texels of `out` (outWidth x outHeight), each side
// scaled by a factor between 2/3 and 3/2, so that a pixel's extent spans at most three input rows
// or columns. False when a pixel would need a texel outside the image.
template <int components>
bool RescaleAs(const unsigned char* in, int inWidth, int inHeight, unsigned char* out, int outWidth, int outHeight)
{
    Box<components> box(in, inWidth, inHeight);
    std::vector<Extent> columns(static_cast<size_t>(outWidth));   // the same for every row
    ExtentWalk columnWalk(inWidth, outWidth);
    for (Extent& column : columns) {
        column = columnWalk.at;
        columnWalk.Next();
    }
    ExtentWalk rows(inHeight, outHeight);
    const float area = columnWalk.step * rows.step;
    for (int i = 0; i < outHeight; ++i, rows.Next()) {
        Extent y = rows.at;
        if (y.high >= inHeight)
            y.high = inHeight - 1;
        for (int j = 0; j < outWidth; ++j) {
            const Extent& x = columns[static_cast<size_t>(j)];
            box.Clear();
            if (y.high > y.low && x.high > x.low) {
                float rowWeight = 1 - y.lowPart;   // the first row
                box.Add(y.low, x.low, rowWeight * (1 - x.lowPart));
                for (int l = x.low + 1; l < x.high; ++l)
                    box.Add(y.low, l, rowWeight);
                box.Add(y.low, x.high, rowWeight * x.highPart);
                rowWeight = y.highPart;   // the last row
                box.Add(y.high, x.low, rowWeight * (1 - x.lowPart));
                for (int l = x.low + 1; l < x.high; ++l)
                    box.Add(y.high, l, rowWeight);
                box.Add(y.high, x.high, rowWeight * x.highPart);
                for (int m = y.low + 1; m < y.high; ++m)   // the first and last columns between
                    box.AddPair(m, x.low, 1 - x.lowPart, x.high, x.highPart);
            } else if (y.high > y.low) {
                const float columnWeight = x.highPart - x.lowPart;
                box.Add(y.low, x.low, (1 - y.lowPart) * columnWeight);
                for (int m = y.low + 1; m < y.high; ++m)
                    box.Add(m, x.low, columnWeight);
                box.Add(y.high, x.low, columnWeight * y.highPart);
            } else if (x.high > x.low) {
                const float rowWeight = y.highPart - y.lowPart;
                box.Add(y.low, x.low, (1 - x.lowPart) * rowWeight);
                for (int l = x.low + 1; l < x.high; ++l)
                    box.Add(y.low, l, rowWeight);
                box.Add(y.low, x.high, rowWeight * x.highPart);
            } else {
                box.Add(y.low, x.low, (y.highPart - y.lowPart) * (x.highPart - x.lowPart));
            }
            for (int m = y.low + 1; m < y.high; ++m)   // the pixels inside
                for (int l = x.low + 1; l < x.high; ++l)
                    box.AddWhole(m, l);
            box.Store(out + (static_cast<size_t>(i) * outWidth + j) * 4, area);
        }
    }
    return !box.outside;
}

bool Rescale(const unsigned char* in, int inWidth, int inHeight, unsigned char* out, int outWidth, int outHeight,
             int components)
{
    return components == 4 ? RescaleAs<4>(in, inWidth, inHeight, out, outWidth, outHeight)
                           : RescaleAs<3>(in, inWidth, inHeight, out, outWidth, outHeight);
}

// The RGBA texels of the next level of a `width` x `height` level, both sides above 1: each the
// rounded mean of a 2x2 block. An alpha of 255 everywhere stays 255.
void HalveBoth(const unsigned char* in, int width, int height, unsigned char* out)
{
    const int components = 4;
    const size_t row = static_cast<size_t>(width) * components;
    for (int y = 0; y < height / 2; ++y) {
        const unsigned char* top = in + 2 * y * row;
        const unsigned char* bottom = top + row;
        for (int x = 0; x < width / 2; ++x) {
            for (int k = 0; k < components; ++k) {
                *out++ = static_cast<unsigned char>((top[k] + top[components + k] + bottom[k] + bottom[components + k] + 2) / 4);
            }
            top += 2 * components;
            bottom += 2 * components;
        }
    }
}

// The RGBA texels of the next level of a level one pixel wide or high, `count` texels long (above
// 1): each the mean of two neighbours, rounded down.
void HalveLine(const unsigned char* in, int count, unsigned char* out)
{
    const int components = 4;
    for (int i = 0; i < count / 2; ++i) {
        for (int k = 0; k < components; ++k)
            *out++ = static_cast<unsigned char>((in[k] + in[components + k]) / 2);
        in += 2 * components;
    }
}

GLint Integer(GLenum name)
{
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

} // namespace

void MipChain::Unmap::operator()(unsigned char* pages) const
{
    munmap(pages, bytes);
}

bool MipChain::MapPages(size_t bytes)
{
    storage.reset();
    if (bytes == 0)
        return true;
    void* pages = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED)
        return false;
    storage = std::unique_ptr<unsigned char, Unmap>(static_cast<unsigned char*>(pages), Unmap{bytes});
    return true;
}

int MipChain::ScaledSide(int side)
{
    int power = 1;
    while (power <= side / 2)
        power *= 2;
    return 2 * side >= 3 * power ? 2 * power : power;   // the nearer one; halfway goes up
}

bool MipChain::Build(const unsigned char* pixels, int width, int height, int pixelBytes)
{
    levels.clear();
    storage.reset();
    components = pixelBytes;
    if (!pixels || width < 1 || height < 1 || (components != 3 && components != 4))
        return false;
    const int levelWidth = ScaledSide(width), levelHeight = ScaledSide(height);
    if (levelWidth > kLargestSide || levelHeight > kLargestSide)
        return false;
    const bool scaled = levelWidth != width || levelHeight != height;

    // Every level's size, then its place in one buffer, sized before any pointer into it is taken.
    for (int w = levelWidth, h = levelHeight;; w = w > 1 ? w / 2 : 1, h = h > 1 ? h / 2 : 1) {
        levels.push_back({w, h, nullptr});
        if (w == 1 && h == 1)
            break;
    }
    std::vector<size_t> offsets(levels.size(), 0);
    size_t bytes = 0;
    const bool ownLevelZero = scaled || components == 3;
    for (size_t i = 0; i < levels.size(); ++i) {
        offsets[i] = bytes;
        if (i > 0 || ownLevelZero)
            bytes += static_cast<size_t>(levels[i].width) * levels[i].height * 4;
    }
    if (!MapPages(bytes)) {
        levels.clear();
        return false;
    }

    if (scaled) {
        levels[0].texels = storage.get();
        if (!Rescale(pixels, width, height, storage.get(), levelWidth, levelHeight, components)) {
            levels.clear();
            storage.reset();
            return false;
        }
    } else if (components == 3) {
        unsigned char* to = storage.get();
        for (const unsigned char* from = pixels; from != pixels + static_cast<size_t>(width) * height * 3; from += 3) {
            *to++ = from[0];
            *to++ = from[1];
            *to++ = from[2];
            *to++ = 255;
        }
        levels[0].texels = storage.get();
    } else {
        levels[0].texels = pixels;
    }
    for (size_t i = 1; i < levels.size(); ++i) {
        const Level& above = levels[i - 1];
        unsigned char* texels = storage.get() + offsets[i];
        if (above.width > 1 && above.height > 1)
            HalveBoth(above.texels, above.width, above.height, texels);
        else
            HalveLine(above.texels, above.width * above.height, texels);
        levels[i].texels = texels;
    }
    return true;
}

bool MipChain::Upload() const
{
    if (levels.empty())
        return false;
    // GLU reads the caller's rows by the unpack state, and uploads its own levels under the row
    // alignment it finds (a level of 2 x 2 RGB texels read 4-aligned is not its packed rows); the
    // chain is packed rows throughout.
    if (Integer(GL_UNPACK_ALIGNMENT) != 1 || Integer(GL_UNPACK_ROW_LENGTH) != 0 || Integer(GL_UNPACK_SKIP_ROWS) != 0 ||
        Integer(GL_UNPACK_SKIP_PIXELS) != 0 || Integer(GL_UNPACK_SWAP_BYTES) != 0 || Integer(GL_UNPACK_LSB_FIRST) != 0)
        return false;
    // GLU shrinks an image the GL cannot hold; the chain does not.
    const GLint largest = Integer(GL_MAX_TEXTURE_SIZE);
    if (levels[0].width > largest || levels[0].height > largest)
        return false;
    const int levelOneWidth = levels.size() > 1 ? levels[1].width : 1;
    const int levelOneHeight = levels.size() > 1 ? levels[1].height : 1;
    glTexImage2D(GL_PROXY_TEXTURE_2D, 1, 4, levelOneWidth, levelOneHeight, 0, components == 4 ? GL_RGBA : GL_RGB,
                 GL_UNSIGNED_BYTE, nullptr);
    GLint proxyWidth = 0;
    glGetTexLevelParameteriv(GL_PROXY_TEXTURE_2D, 1, GL_TEXTURE_WIDTH, &proxyWidth);
    if (proxyWidth == 0)
        return false;

    // RGBA texels whatever the image: GL stores an RGB image with an alpha of 255 all the same, and
    // takes RGBA in as it stores it, where RGB costs it a conversion of every texel.
    for (size_t i = 0; i < levels.size(); ++i)
        glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(i), 4, levels[i].width, levels[i].height, 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, levels[i].texels);
    return true;
}

void BuildMipmaps(const unsigned char* pixels, int width, int height, GLenum format)
{
    if (format == GL_RGB || format == GL_RGBA) {
        MipChain chain;
        if (chain.Build(pixels, width, height, format == GL_RGBA ? 4 : 3) && chain.Upload())
            return;
    }
    gluBuild2DMipmaps(GL_TEXTURE_2D, 4, width, height, format, GL_UNSIGNED_BYTE, pixels);
}
