// Where a screen-aligned sprite can change a pixel: the window rectangles outside which every texel
// its quad samples is fully transparent. The HUD draws its crosshair only inside them.
#pragma once

#include <cstdint>
#include <vector>

#include <GL/gl.h>

// A window rectangle in whole pixels from the lower-left corner, as glScissor takes it.
struct PixelBox {
    int x = 0, y = 0;
    int width = 0, height = 0;

    bool operator==(const PixelBox& o) const
    {
        return x == o.x && y == o.y && width == o.width && height == o.height;
    }
};

// The alpha of one texture, every mip level, and the rectangles of a quad it textures.
//
// A sprite drawn additively with the alpha test (as the HUD draws it) leaves a pixel as it was
// wherever every texel it samples has alpha 0, at the levels the quad's scale selects, under linear
// filtering with repeat wrapping; a software renderer still pays for each of those pixels. Drawing
// the quad once per rectangle with the scissor test limited to it gives the same pixels for less.
// Main thread; Take needs the GL context current, Rectangles touches no GL state.
class SpriteCover {
public:
    // Reads back every level's alpha of `texture` (binding it to GL_TEXTURE_2D; the caller's binding
    // is not restored). Texture 0, a level that cannot be read, a chain of levels that does not run
    // down to 1 x 1, or a base level without a texel of alpha 0 leaves the cover whole: Rectangles
    // then gives the whole quad. Replaces what an earlier Take read.
    void Take(GLuint texture);

    // Disjoint rectangles, in the order drawn (bottom rows first), that hold every pixel of `quad`
    // where the texture, mapped onto it with (s, t) = (0, 0) at its lower-left and (1, 1) at its
    // upper-right corner, can give alpha above 0; pixels are grouped in squares of kCell. The whole
    // quad when the cover is whole; nothing for an empty quad. Computed once per quad and kept.
    const std::vector<PixelBox>& Rectangles(const PixelBox& quad);

    // True once Take has read alpha that lets Rectangles leave parts out.
    bool Partial() const { return !levels.empty(); }

    static constexpr int kCell = 8;   // pixels; smaller cells cut closer but need more draws

private:
    struct Level {
        int width = 0, height = 0;
        std::vector<uint8_t> alpha;   // rows bottom first, as GL keeps them
    };
    void Compute(const PixelBox& quad);

    std::vector<Level> levels;        // empty: the cover is whole
    PixelBox computedFor;
    bool computed = false;
    std::vector<PixelBox> rectangles;
};
