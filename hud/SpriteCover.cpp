// The sprite's cover (see hud/SpriteCover.h): its alpha read back once, its rectangles per quad.
#include "hud/SpriteCover.h"

#include <algorithm>
#include <cmath>

namespace {

// Texel coordinates are found again by the renderer in floating point: a pixel whose sample falls
// this close to a texel boundary counts both texels on either side of it.
const double kSlack = 1.0 / 16.0;

// How far past the scale's own levels the renderer may reach: a scale of 1 may come out a hair over
// it in floating point, where the next level down joins in.
const double kLevelSlack = 0.01;

int Wrap(int i, int n)
{
    const int r = i % n;
    return r < 0 ? r + n : r;
}

// The texels, along one axis, that linear filtering may read for the pixel `pixel` of a quad
// `pixels` long over `texels` texels: first to last, before wrapping.
void TexelSpan(int pixel, int pixels, int texels, int& first, int& last)
{
    const double u = (pixel + 0.5) / pixels * texels - 0.5;
    first = static_cast<int>(std::floor(u - kSlack));
    last = static_cast<int>(std::floor(u + kSlack)) + 1;
}

} // namespace

void SpriteCover::Take(GLuint texture)
{
    levels.clear();
    computed = false;
    if (texture == 0)
        return;
    glBindTexture(GL_TEXTURE_2D, texture);
    GLint alphaBits = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_ALPHA_SIZE, &alphaBits);
    if (alphaBits <= 0)
        return;

    GLint packAlignment = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    std::vector<Level> read;
    bool complete = false;
    for (GLint level = 0; level < 16; ++level) {
        Level l;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &l.width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &l.height);
        // The chain must run down to 1 x 1, each level half the last: with a level missing the
        // texture is incomplete and draws untextured, every pixel of the quad.
        if (l.width <= 0 || l.height <= 0)
            break;
        if (level > 0 && (l.width != std::max(1, read.back().width / 2) ||
                          l.height != std::max(1, read.back().height / 2)))
            break;
        l.alpha.resize(static_cast<size_t>(l.width) * static_cast<size_t>(l.height));
        glGetTexImage(GL_TEXTURE_2D, level, GL_ALPHA, GL_UNSIGNED_BYTE, l.alpha.data());
        read.push_back(std::move(l));
        if (read.back().width == 1 && read.back().height == 1) {
            complete = true;
            break;
        }
    }
    glPixelStorei(GL_PACK_ALIGNMENT, packAlignment);
    if (glGetError() != GL_NO_ERROR || !complete)
        return;
    // Without a clear texel (an image without alpha has none) nothing can be left out.
    const std::vector<uint8_t>& base = read[0].alpha;
    if (std::find(base.begin(), base.end(), 0) == base.end())
        return;
    levels = std::move(read);
}

const std::vector<PixelBox>& SpriteCover::Rectangles(const PixelBox& quad)
{
    if (!computed || !(computedFor == quad)) {
        Compute(quad);
        computedFor = quad;
        computed = true;
    }
    return rectangles;
}

void SpriteCover::Compute(const PixelBox& quad)
{
    rectangles.clear();
    if (quad.width <= 0 || quad.height <= 0)
        return;
    if (levels.empty()) {
        rectangles.push_back(quad);
        return;
    }

    // The levels the quad's scale selects: the base alone when the texture is magnified, else the
    // two around the scale's level.
    const double scale = std::max(double(levels[0].width) / quad.width, double(levels[0].height) / quad.height);
    const double lod = std::log2(scale);
    const int last = static_cast<int>(levels.size()) - 1;
    int lowest = 0, highest = 0;
    if (lod > -kLevelSlack) {
        lowest = std::max(0, static_cast<int>(std::floor(lod - kLevelSlack)));
        highest = std::max(0, static_cast<int>(std::floor(lod + kLevelSlack))) + 1;
    }
    lowest = std::min(lowest, last);
    highest = std::min(highest, last);

    const int cellsX = (quad.width + kCell - 1) / kCell;
    const int cellsY = (quad.height + kCell - 1) / kCell;
    std::vector<uint8_t> cellShows(static_cast<size_t>(cellsX) * cellsY, 0);
    std::vector<uint8_t> rowShows;
    for (int k = lowest; k <= highest; ++k) {
        const Level& level = levels[static_cast<size_t>(k)];
        // rowShows[r * width + px]: texel row r has alpha above 0 in a column that pixel column px reads.
        rowShows.assign(static_cast<size_t>(level.height) * quad.width, 0);
        for (int px = 0; px < quad.width; ++px) {
            int first = 0, lastTexel = 0;
            TexelSpan(px, quad.width, level.width, first, lastTexel);
            for (int r = 0; r < level.height; ++r) {
                const uint8_t* row = level.alpha.data() + static_cast<size_t>(r) * level.width;
                uint8_t shows = 0;
                for (int c = first; c <= lastTexel && !shows; ++c)
                    shows = row[Wrap(c, level.width)] > 0;
                rowShows[static_cast<size_t>(r) * quad.width + px] = shows;
            }
        }
        for (int py = 0; py < quad.height; ++py) {
            int first = 0, lastTexel = 0;
            TexelSpan(py, quad.height, level.height, first, lastTexel);
            uint8_t* cells = cellShows.data() + static_cast<size_t>(py / kCell) * cellsX;
            for (int px = 0; px < quad.width; ++px) {
                if (cells[px / kCell])
                    continue;
                for (int r = first; r <= lastTexel; ++r) {
                    if (rowShows[static_cast<size_t>(Wrap(r, level.height)) * quad.width + px]) {
                        cells[px / kCell] = 1;
                        break;
                    }
                }
            }
        }
    }

    // Runs of showing cells along each row; a run with the same ends as one in the row below grows
    // that rectangle upwards, so a vertical stroke is one rectangle.
    struct Open {
        int x0, x1, y0;   // cells; x1 past the end
    };
    std::vector<Open> open, still;
    auto close = [&](const Open& o, int y1) {
        PixelBox box;
        box.x = quad.x + o.x0 * kCell;
        box.y = quad.y + o.y0 * kCell;
        box.width = std::min(o.x1 * kCell, quad.width) - o.x0 * kCell;
        box.height = std::min(y1 * kCell, quad.height) - o.y0 * kCell;
        rectangles.push_back(box);
    };
    for (int cy = 0; cy <= cellsY; ++cy) {
        still.clear();
        size_t o = 0;
        for (int cx = 0; cy < cellsY && cx < cellsX;) {
            if (!cellShows[static_cast<size_t>(cy) * cellsX + cx]) {
                ++cx;
                continue;
            }
            int end = cx;
            while (end < cellsX && cellShows[static_cast<size_t>(cy) * cellsX + end])
                ++end;
            while (o < open.size() && open[o].x0 < cx)
                close(open[o++], cy);
            if (o < open.size() && open[o].x0 == cx && open[o].x1 == end)
                still.push_back(open[o++]);
            else
                still.push_back({cx, end, cy});
            cx = end;
        }
        while (o < open.size())
            close(open[o++], cy);
        open.swap(still);
    }
    std::sort(rectangles.begin(), rectangles.end(),
              [](const PixelBox& a, const PixelBox& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
}
