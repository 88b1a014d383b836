// The frame benchmark's PNG plot: axes, ticks, lines and FreeType labels in a plain RGB picture.
#include "bench/frame/Plot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "tests/support/XServer.h"

namespace {

// Rasterises a line plot into an RGB byte buffer and passes it on to be saved as a PNG. WritePlot
// fills the canvas white, derives the axis scales from the data, then paints from back to front:
// grid, axes, target line, series, legend, captions. Later strokes cover earlier ones, so the
// order of the calls matters. Lines and glyphs both reach the buffer through Put, which drops
// pixels outside the picture, so callers may draw over the edge.
struct Canvas {
    Image image;
    void Put(int x, int y, const unsigned char* c, float alpha = 1.0f)
    {
        if (x < 0 || y < 0 || x >= image.width || y >= image.height)
            return;
        // Rows are stored top to bottom, three bytes a pixel; widening `y` first keeps the product
        // out of int arithmetic.
        unsigned char* p = &image.rgb[(static_cast<size_t>(y) * image.width + x) * 3];
        // Blends towards `c`: black at alpha 0.5 over white 255 gives 127.5, stored as 127.
        for (int i = 0; i < 3; ++i)
            p[i] = static_cast<unsigned char>(p[i] + (c[i] - p[i]) * alpha);
    }
    // A line `thick` pixels wide; dashed lines skip every other 6 pixels.
    void Line(double x0, double y0, double x1, double y1, const unsigned char* c, int thick, bool dashed)
    {
        const double length = std::hypot(x1 - x0, y1 - y0);
        // Two samples per pixel of length leave no gaps after rounding; the minimum of 1 avoids
        // dividing by zero when both ends coincide.
        const int steps = std::max(1, static_cast<int>(length * 2));
        for (int i = 0; i <= steps; ++i) {
            const double t = static_cast<double>(i) / steps;
            // The dash phase restarts with each call, so a dashed segment shorter than 6 pixels is
            // drawn solid.
            if (dashed && static_cast<int>(t * length / 6) % 2)
                continue;
            const int x = static_cast<int>(std::lround(x0 + (x1 - x0) * t));
            const int y = static_cast<int>(std::lround(y0 + (y1 - y0) * t));
            for (int dy = -(thick / 2); dy <= thick / 2; ++dy)
                for (int dx = -(thick / 2); dx <= thick / 2; ++dx)
                    Put(x + dx, y + dy, c);
        }
    }
};

// Text drawn with FreeType, baseline at `y`; `align` 0 left, 1 centre, 2 right. Nothing without a face.
class TextPen {
public:
    TextPen(const std::string& fontPath, int pixels)
    {
        if (FT_Init_FreeType(&library) != 0) {
            library = nullptr;
            return;
        }
        // A failed load leaves `face` null, which makes Width return 0 and Draw do nothing.
        if (FT_New_Face(library, fontPath.c_str(), 0, &face) != 0)
            face = nullptr;
        else
            FT_Set_Pixel_Sizes(face, 0, pixels);
    }
    ~TextPen()
    {
        // The face goes first because FT_Done_FreeType also frees the faces its library still
        // owns.
        if (face)
            FT_Done_Face(face);
        if (library)
            FT_Done_FreeType(library);
    }
    // A copy would release the same FreeType handles twice.
    TextPen(const TextPen&) = delete;
    TextPen& operator=(const TextPen&) = delete;

    int Width(const std::string& text)
    {
        int w = 0;
        for (unsigned char ch : text)
            if (face && FT_Load_Char(face, ch, FT_LOAD_DEFAULT) == 0)
                w += static_cast<int>(face->glyph->advance.x >> 6);
        return w;
    }
    void Draw(Canvas& canvas, int x, int y, const std::string& text, const unsigned char* c, int align = 0)
    {
        if (!face)
            return;
        // For a text 40 pixels wide the start moves left by 0, 20 or 40 pixels.
        x -= align * Width(text) / 2;
        for (unsigned char ch : text) {
            if (FT_Load_Char(face, ch, FT_LOAD_RENDER) != 0)
                continue;
            // The slot belongs to the face and is overwritten by the next FT_Load_Char, so the
            // glyph is copied out before then.
            const FT_GlyphSlot g = face->glyph;
            for (unsigned row = 0; row < g->bitmap.rows; ++row)
                for (unsigned col = 0; col < g->bitmap.width; ++col) {
                    const unsigned char a = g->bitmap.buffer[row * g->bitmap.pitch + col];
                    if (a)
                        canvas.Put(x + g->bitmap_left + static_cast<int>(col), y - g->bitmap_top + static_cast<int>(row),
                                   c, a / 255.0f);
                }
            x += static_cast<int>(g->advance.x >> 6);
        }
    }

private:
    FT_Library library = nullptr;
    FT_Face face = nullptr;
};

// A tick step of 1, 2 or 5 times a power of ten giving about five ticks up to `top`.
double TickStep(double top)
{
    // `top` must be positive for the logarithm. A top of 12 gives raw 2.4 and power 1, hence a
    // step of 5.
    const double raw = top / 5;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0})
        if (raw <= m * power)
            return m * power;
    // Reached when raw lies above 5 times the power: a top of 40 gives raw 8 and a step of 10.
    return 10 * power;
}

} // namespace

bool WritePlot(const std::string& path, const std::string& fontPath, const std::string& title,
               const std::string& xLabel, const std::string& yLabel, double targetY,
               const std::vector<PlotSeries>& series, int width, int height)
{
    Canvas canvas;
    canvas.image.width = width;
    canvas.image.height = height;
    canvas.image.rgb.assign(static_cast<size_t>(width) * height * 3, 255);

    // Starting at 1 keeps the divisions and TickStep valid for empty or all-zero series.
    double maxX = 1, maxY = std::max(targetY, 1.0);
    for (const PlotSeries& s : series) {
        for (double v : s.x)
            maxX = std::max(maxX, v);
        for (double v : s.y)
            maxY = std::max(maxY, v);
    }
    const double stepY = TickStep(maxY);
    // Adds 5% headroom, then rounds up to a whole tick: 16 with step 5 becomes 16.8, then 20.
    maxY = std::ceil(maxY * 1.05 / stepY) * stepY;
    const double stepX = TickStep(maxX);

    const int left = 60, right = 170, top = 36, bottom = 50;
    const int plotW = width - left - right, plotH = height - top - bottom;
    auto px = [&](double x) { return left + x / maxX * plotW; };
    // Picture rows grow downwards, so y is inverted: 0 lands on the bottom axis, maxY on the top
    // edge.
    auto py = [&](double y) { return top + plotH - y / maxY * plotH; };

    const unsigned char black[3] = {0, 0, 0}, grey[3] = {215, 215, 215}, red[3] = {200, 40, 40};
    TextPen pen(fontPath, 12);
    // The small tolerance keeps the last tick when repeated addition overshoots maxY slightly.
    for (double y = 0; y <= maxY + 1e-9; y += stepY) {
        canvas.Line(left, py(y), left + plotW, py(y), grey, 1, false);
        char text[32];
        std::snprintf(text, sizeof text, "%g", y);
        pen.Draw(canvas, left - 6, static_cast<int>(py(y)) + 4, text, black, 2);
    }
    for (double x = 0; x <= maxX + 1e-9; x += stepX) {
        canvas.Line(px(x), top, px(x), top + plotH, grey, 1, false);
        char text[32];
        std::snprintf(text, sizeof text, "%g", x);
        pen.Draw(canvas, static_cast<int>(px(x)), top + plotH + 16, text, black, 1);
    }
    canvas.Line(left, top, left, top + plotH, black, 1, false);
    canvas.Line(left, top + plotH, left + plotW, top + plotH, black, 1, false);
    if (targetY > 0) {
        canvas.Line(left, py(targetY), left + plotW, py(targetY), red, 1, true);
        char text[48];
        std::snprintf(text, sizeof text, "target %g", targetY);
        pen.Draw(canvas, left + plotW + 8, static_cast<int>(py(targetY)) + 4, text, red);
    }

    int legendY = top + 14;
    for (const PlotSeries& s : series) {
        // Stops at the shorter of the two lists, so surplus x or y values are ignored.
        for (size_t i = 1; i < s.x.size() && i < s.y.size(); ++i)
            canvas.Line(px(s.x[i - 1]), py(s.y[i - 1]), px(s.x[i]), py(s.y[i]), s.rgb, 2, s.dashed);
        // Point markers keep a series with a single point visible, as it has no segment to draw.
        for (size_t i = 0; i < s.x.size() && i < s.y.size(); ++i)
            canvas.Line(px(s.x[i]) - 2, py(s.y[i]), px(s.x[i]) + 2, py(s.y[i]), s.rgb, 5, false);
        canvas.Line(left + plotW + 8, legendY - 4, left + plotW + 28, legendY - 4, s.rgb, 2, s.dashed);
        pen.Draw(canvas, left + plotW + 34, legendY, s.label, black);
        legendY += 18;
    }
    pen.Draw(canvas, left + plotW / 2, 22, title, black, 1);
    pen.Draw(canvas, left + plotW / 2, height - 12, xLabel, black, 1);
    pen.Draw(canvas, 6, top - 10, yLabel, black);
    // Only saving decides the result; a missing font does not make it false.
    return canvas.image.SavePng(path);
}
