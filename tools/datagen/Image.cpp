// Painting primitives of the generator's floating-point pictures.
#include "tools/datagen/Image.h"

#include <algorithm>
#include <cmath>

// Paints shapes into floating-point pixels whose colour is stored unmultiplied by alpha. The
// filled shapes and lines cut their bounding box to the picture, turn each pixel's overlap or
// distance into a coverage from 0 to 1 and hand it to Blend, which composites; glows go through
// Add, which sums light instead. Sample and Scaled read the picture without changing it, while
// Blur rewrites it through a second buffer. This mix is linear in each channel and does not clamp
// `t`, so callers keep it between 0 and 1 to stay between the two colours.
Rgba MixRgba(const Rgba& from, const Rgba& to, float t)
{
    return {from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t, from.b + (to.b - from.b) * t,
            from.a + (to.a - from.a) * t};
}

// Both sizes are widened before the multiplication, so the pixel count is not computed in int,
// where a large picture could overflow.
Image::Image(int w, int h, Rgba fill) : width(w), height(h), pixels(size_t(w) * size_t(h), fill) {}

void Image::Blend(int x, int y, const Rgba& c, float cover)
{
    if (!Inside(x, y))
        return;
    const float a = std::clamp(c.a * cover, 0.0f, 1.0f);
    if (a <= 0)
        return;
    Rgba& d = At(x, y);
    const float outA = a + d.a * (1 - a);
    if (outA <= 0) {
        d = {};
        return;
    }
    // Both colours are weighted by their alpha and the sum is divided by the new alpha, since
    // pixels hold unmultiplied colour. Over an empty pixel (d.a = 0) the result is exactly `c`,
    // without a dark fringe; over an opaque one with a = 0.25 it is a quarter `c` and three
    // quarters the old colour.
    d.r = (c.r * a + d.r * d.a * (1 - a)) / outA;
    d.g = (c.g * a + d.g * d.a * (1 - a)) / outA;
    d.b = (c.b * a + d.b * d.a * (1 - a)) / outA;
    d.a = outA;
}

// The colour's alpha does not scale the light added; it goes into the pixel's alpha alone. Red,
// green and blue have no upper limit here, so overlapping glows may pass 1.
void Image::Add(int x, int y, const Rgba& c, float cover)
{
    if (!Inside(x, y))
        return;
    Rgba& d = At(x, y);
    d.r += c.r * cover;
    d.g += c.g * cover;
    d.b += c.b * cover;
    d.a = std::min(1.0f, d.a + c.a * cover);
}

void Image::FillRect(float x0, float y0, float x1, float y1, const Rgba& c)
{
    const int ix0 = std::max(0, int(std::floor(x0))), ix1 = std::min(width - 1, int(std::ceil(x1)));
    const int iy0 = std::max(0, int(std::floor(y0))), iy1 = std::min(height - 1, int(std::ceil(y1)));
    for (int y = iy0; y <= iy1; ++y)
        for (int x = ix0; x <= ix1; ++x) {
            // Coverage is the overlap of the pixel's span with the rectangle. From 2.25 to 4.5,
            // column 2 gets 0.75, column 3 gets 1 and column 4 gets 0.5; column 5, which the
            // rounded-up bound still visits, comes out negative and is clamped to 0.
            const float cx = std::clamp(std::min(float(x + 1), x1) - std::max(float(x), x0), 0.0f, 1.0f);
            const float cy = std::clamp(std::min(float(y + 1), y1) - std::max(float(y), y0), 0.0f, 1.0f);
            Blend(x, y, c, cx * cy);
        }
}

void Image::FillDisc(float cx, float cy, float radius, const Rgba& c, float softness)
{
    // A floor above zero, because the coverage below divides by it; a softness of 0 thus gives a
    // practically hard edge.
    softness = std::max(softness, 1e-3f);
    const float reach = radius + softness + 2;
    const int x0 = std::max(0, int(cx - reach)), x1 = std::min(width - 1, int(cx + reach));
    const int y0 = std::max(0, int(cy - reach)), y1 = std::min(height - 1, int(cy + reach));
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            const float d = std::hypot(float(x) + 0.5f - cx, float(y) + 0.5f - cy);
            // The fade is centred on the radius, where coverage is one half. With radius 10 and
            // softness 4 the disc is solid up to distance 8 and gone at 12.
            const float cover = std::clamp((radius - d) / softness + 0.5f, 0.0f, 1.0f);
            if (cover > 0)
                Blend(x, y, c, cover);
        }
}

void Image::FillRing(float cx, float cy, float inner, float outer, const Rgba& c)
{
    const int x0 = std::max(0, int(cx - outer - 2)), x1 = std::min(width - 1, int(cx + outer + 2));
    const int y0 = std::max(0, int(cy - outer - 2)), y1 = std::min(height - 1, int(cy + outer + 2));
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            const float d = std::hypot(float(x) + 0.5f - cx, float(y) + 0.5f - cy);
            // The outer edge's coverage times the inner edge's. A negative `inner` drops the hole
            // altogether; 0 would not, as a pixel centred on the middle would get only half
            // coverage.
            const float cover = std::clamp(outer - d + 0.5f, 0.0f, 1.0f) *
                                (inner < 0 ? 1.0f : std::clamp(d - inner + 0.5f, 0.0f, 1.0f));
            if (cover > 0)
                Blend(x, y, c, cover);
        }
}

void Image::DrawLine(float x0, float y0, float x1, float y1, float thickness, const Rgba& c)
{
    const float half = thickness * 0.5f;
    const int bx0 = std::max(0, int(std::min(x0, x1) - half - 2));
    const int bx1 = std::min(width - 1, int(std::max(x0, x1) + half + 2));
    const int by0 = std::max(0, int(std::min(y0, y1) - half - 2));
    const int by1 = std::min(height - 1, int(std::max(y0, y1) + half + 2));
    const float dx = x1 - x0, dy = y1 - y0;
    // The floor keeps a line of zero length from dividing by zero; t then stays 0 and a round dot
    // is drawn.
    const float len2 = std::max(dx * dx + dy * dy, 1e-6f);
    for (int y = by0; y <= by1; ++y)
        for (int x = bx0; x <= bx1; ++x) {
            const float px = float(x) + 0.5f - x0, py = float(y) + 0.5f - y0;
            // Position of the nearest point along the segment, 0 at the start and 1 at the end.
            // The clamp measures pixels beyond an end from that end point, which gives the line
            // round caps.
            const float t = std::clamp((px * dx + py * dy) / len2, 0.0f, 1.0f);
            const float d = std::hypot(px - t * dx, py - t * dy);
            const float cover = std::clamp(half - d + 0.5f, 0.0f, 1.0f);
            if (cover > 0)
                Blend(x, y, c, cover);
        }
}

void Image::AddGlow(float cx, float cy, float radius, const Rgba& c)
{
    // `radius` is the Gaussian's standard deviation and must be above zero. The light falls to
    // about 0.61 at one radius and 0.011 at three, so the cut-off there hardly shows.
    const float reach = radius * 3.0f;
    const int x0 = std::max(0, int(cx - reach)), x1 = std::min(width - 1, int(cx + reach));
    const int y0 = std::max(0, int(cy - reach)), y1 = std::min(height - 1, int(cy + reach));
    const float k = 1.0f / (2.0f * radius * radius);
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            const float dx = float(x) + 0.5f - cx, dy = float(y) + 0.5f - cy;
            Add(x, y, c, std::exp(-(dx * dx + dy * dy) * k));
        }
}

Rgba Image::Sample(float u, float v) const
{
    // Subtracting 0.5 moves from pixel edges to pixel centres: u = 3.25 becomes 2.75, a quarter of
    // pixel 2 and three quarters of pixel 3. The picture must not be empty, or the clamp's upper
    // limit would lie below its lower one.
    u = std::clamp(u - 0.5f, 0.0f, float(width - 1));
    v = std::clamp(v - 0.5f, 0.0f, float(height - 1));
    const int x0 = int(u), y0 = int(v);
    const int x1 = std::min(x0 + 1, width - 1), y1 = std::min(y0 + 1, height - 1);
    const float tx = u - float(x0), ty = v - float(y0);
    return MixRgba(MixRgba(At(x0, y0), At(x1, y0), tx), MixRgba(At(x0, y1), At(x1, y1), tx), ty);
}

Image Image::Scaled(int newWidth, int newHeight) const
{
    Image out(newWidth, newHeight);
    const float sx = float(width) / float(newWidth), sy = float(height) / float(newHeight);
    for (int y = 0; y < newHeight; ++y)
        for (int x = 0; x < newWidth; ++x) {
            // Whole source pixels are averaged, without fractions: from 5 columns to 2, the first
            // takes columns 0 and 1, the second 2 to 4. When enlarging, the ax + 1 keeps at least
            // one source column in the box.
            const int ax = int(float(x) * sx), bx = std::max(ax + 1, int(float(x + 1) * sx));
            const int ay = int(float(y) * sy), by = std::max(ay + 1, int(float(y + 1) * sy));
            Rgba sum;
            int n = 0;
            for (int yy = ay; yy < std::min(by, height); ++yy)
                for (int xx = ax; xx < std::min(bx, width); ++xx) {
                    const Rgba& p = At(xx, yy);
                    // Weighting by alpha keeps the colour of transparent pixels out of the
                    // average. A box that is wholly transparent leaves the output pixel at its
                    // zero fill.
                    sum.r += p.r * p.a;
                    sum.g += p.g * p.a;
                    sum.b += p.b * p.a;
                    sum.a += p.a;
                    ++n;
                }
            if (n > 0 && sum.a > 0)
                out.At(x, y) = {sum.r / sum.a, sum.g / sum.a, sum.b / sum.a, sum.a / float(n)};
        }
    return out;
}

// Blend drops pixels outside the picture, so `x` and `y` may be negative or let `other` hang over
// an edge.
void Image::Paste(const Image& other, int x, int y)
{
    for (int j = 0; j < other.height; ++j)
        for (int i = 0; i < other.width; ++i)
            Blend(x + i, y + j, other.At(i, j));
}

void Image::Blur(float radius)
{
    if (radius <= 0)
        return;
    // The kernel is cut at 2.5 radii: a radius of 2 gives a reach of 5 and 11 weights.
    const int reach = int(std::ceil(radius * 2.5f));
    std::vector<float> kernel(size_t(2 * reach + 1));
    float total = 0;
    for (int i = -reach; i <= reach; ++i) {
        kernel[size_t(i + reach)] = std::exp(-float(i * i) / (2 * radius * radius));
        total += kernel[size_t(i + reach)];
    }
    // Scaling the weights to a sum of 1 keeps an evenly coloured area at its brightness despite
    // the cut tails.
    for (float& k : kernel)
        k /= total;
    std::vector<Rgba> tmp(pixels.size());
    // The first pass blurs along rows, the second along columns of that result, so 11 weights cost
    // 22 reads per pixel instead of 121. Positions past a border repeat the border pixel.
    for (int pass = 0; pass < 2; ++pass) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                Rgba s;
                for (int i = -reach; i <= reach; ++i) {
                    const int xx = pass == 0 ? std::clamp(x + i, 0, width - 1) : x;
                    const int yy = pass == 1 ? std::clamp(y + i, 0, height - 1) : y;
                    const Rgba& p = At(xx, yy);
                    const float k = kernel[size_t(i + reach)];
                    s.r += p.r * k;
                    s.g += p.g * k;
                    s.b += p.b * k;
                    s.a += p.a * k;
                }
                tmp[size_t(y) * size_t(width) + size_t(x)] = s;
            }
        // The swap makes this pass's result the next pass's input; `tmp` is then overwritten in
        // full, so its old contents do not matter.
        pixels.swap(tmp);
    }
}
