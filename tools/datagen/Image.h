// A picture being painted by the data generator: floating-point RGBA, row 0 at the bottom (the row
// that a TGA file stores first and the game shows at texture coordinate t = 0). Used by every
// texture and picture routine, the TGA and PNG writers, the text painter and the contact sheet.
#pragma once

#include <cstddef>
#include <vector>

struct Rgba {
    float r = 0, g = 0, b = 0, a = 0;
};

Rgba MixRgba(const Rgba& from, const Rgba& to, float t);

class Image {
public:
    Image() = default;
    // `width` x `height` pixels, all `fill`; both sizes must be positive.
    Image(int width, int height, Rgba fill = {});

    int Width() const { return width; }
    int Height() const { return height; }
    bool Empty() const { return pixels.empty(); }

    // Pixel (x, y), y counted from the bottom row; the caller keeps both inside the image.
    Rgba& At(int x, int y) { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    const Rgba& At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }

    // Paints `colour` over pixel (x, y) with coverage `cover` (0 to 1) times the colour's alpha,
    // the usual "over" rule; pixels outside are ignored.
    void Blend(int x, int y, const Rgba& colour, float cover = 1.0f);
    // Adds `colour` times `cover` to pixel (x, y), alpha included, clamping alpha at 1.
    void Add(int x, int y, const Rgba& colour, float cover = 1.0f);

    // Filled, antialiased shapes in pixel units (pixel centres at +0.5).
    void FillRect(float x0, float y0, float x1, float y1, const Rgba& colour);
    // A disc whose edge fades over `softness` pixels (1: an antialiased edge).
    void FillDisc(float cx, float cy, float radius, const Rgba& colour, float softness = 1.0f);
    void FillRing(float cx, float cy, float inner, float outer, const Rgba& colour);
    void DrawLine(float x0, float y0, float x1, float y1, float thickness, const Rgba& colour);
    // A glowing dot: a Gaussian of radius `radius` added onto the picture.
    void AddGlow(float cx, float cy, float radius, const Rgba& colour);

    // Bilinear sample at pixel coordinates (u, v), clamped at the edges.
    Rgba Sample(float u, float v) const;
    // A box-filtered copy of `width` x `height` pixels.
    Image Scaled(int newWidth, int newHeight) const;
    // Paints `other` over this picture with its lower-left corner at (x, y).
    void Paste(const Image& other, int x, int y);
    // A separable Gaussian blur of radius `radius` pixels (all four channels).
    void Blur(float radius);

private:
    int width = 0;
    int height = 0;
    std::vector<Rgba> pixels;
};
