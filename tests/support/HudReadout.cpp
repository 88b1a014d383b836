// Reading the HUD's numbers by the game's own glyphs.
#include "tests/support/HudReadout.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>

#include "render/Font.h"
#include "tests/support/GlContext.h"

namespace {

const char kCodes[] = "0123456789.";
const int kBelow = 4;       // rows under the baseline that a glyph may reach
const int kAbove = 15;      // rows over it (the line above has its baseline 20 higher)
const int kLineWidth = 260; // columns after the pen's start that a read-out may take

// A text pixel: mostly covered by the green glyph, whatever lies behind.
bool Green(const unsigned char* p)
{
    return p[1] >= 128 && 2 * p[0] < p[1] && 2 * p[2] < p[1];
}

} // namespace

bool HudReadout::Init(const std::string& fontPath, int size)
{
    if (!EnsureGlContext(1024, 768))
        return false;
    CFont font;
    if (!font.Init(fontPath.c_str(), size))
        return false;
    font.SetColor(0.0f, 1.0f, 0.0f);

    const int penX = 100, baseline = 100, width = 300, height = 200;
    glViewport(0, 0, 1024, 768);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glClearColor(0, 0, 0, 1);
    std::vector<unsigned char> rgb(static_cast<size_t>(width) * height * 3);
    shapes.clear();
    for (const char* code = kCodes; *code; ++code) {
        glClear(GL_COLOR_BUFFER_BIT);
        PrintText(font, penX, baseline, "%c", *code);
        glFinish();
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
        Shape shape;
        shape.code = *code;
        int left = width;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (Green(&rgb[(static_cast<size_t>(y) * width + x) * 3])) {
                    shape.pixels.emplace_back(x, y - baseline);
                    left = std::min(left, x);
                }
        if (shape.pixels.empty())
            return false;
        for (auto& pixel : shape.pixels)
            pixel.first -= left;
        shapes.push_back(shape);
    }
    return true;
}

double HudReadout::Number(const Image& window, int x, int baseline) const
{
    // Row of the grab for a row counted up from the baseline.
    const auto row = [&](int up) { return window.height - 1 - baseline - up; };
    const auto columnLit = [&](int column) {
        for (int up = -kBelow; up <= kAbove; ++up)
            if (row(up) >= 0 && row(up) < window.height && Green(window.At(column, row(up))))
                return true;
        return false;
    };

    std::string text;
    const int end = std::min(window.width, x + kLineWidth);
    for (int column = x; column < end;) {
        if (!columnLit(column)) {
            ++column;
            continue;
        }
        // One glyph: the run of columns with lit pixels.
        const int left = column;
        while (column < end && columnLit(column))
            ++column;
        std::set<std::pair<int, int>> seen;
        for (int c = left; c < column; ++c)
            for (int up = -kBelow; up <= kAbove; ++up)
                if (row(up) >= 0 && row(up) < window.height && Green(window.At(c, row(up))))
                    seen.emplace(c - left, up);

        // The kept shape closest to it, a pixel of slack either way: the share of pixels that
        // only one of the two has.
        char best = 0;
        double bestScore = 1;
        for (const Shape& shape : shapes)
            for (int dx = -1; dx <= 1; ++dx)
                for (int dy = -1; dy <= 1; ++dy) {
                    int common = 0;
                    for (const auto& [c, up] : shape.pixels)
                        common += static_cast<int>(seen.count({c + dx, up + dy}));
                    const double total = static_cast<double>(shape.pixels.size() + seen.size());
                    const double score = (total - 2 * common) / total;
                    if (score < bestScore) {
                        bestScore = score;
                        best = shape.code;
                    }
                }
        if (bestScore > 0.35)
            break;   // the unit after the number
        text += best;
    }
    if (text.empty())
        return std::nan("");
    char* stop = nullptr;
    const double value = std::strtod(text.c_str(), &stop);
    return *stop == '\0' ? value : std::nan("");
}
