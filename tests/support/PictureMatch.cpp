// Compares a grabbed window with one of the game's full-window pictures.
#include "tests/support/PictureMatch.h"

#include <cstdlib>

// Averages the absolute colour difference over a 64 x 48 grid of points: 0 for a perfect match,
// 255 also when the two cannot be compared.
double DistanceFromPicture(const Image& window, const Texture& picture)
{
    if (window.width < 1024 || window.height < 768 || !picture.pixels)
        return 255;
    const int channels = picture.bitsPerPixel / 8;
    double total = 0;
    int samples = 0;
    for (int gy = 0; gy < 48; ++gy)
        for (int gx = 0; gx < 64; ++gx) {
            const int x = 8 + gx * 16, yUp = 8 + gy * 16;   // from the lower-left corner
            // Maps the pixel's centre into the picture: at x = 8 a 512-wide picture gives 8.5 *
            // 512 / 1024 = 4.25, column 4.
            const int s = static_cast<int>((x + 0.5) * picture.width / 1024);
            const int t = static_cast<int>((yUp + 0.5) * picture.height / 768);   // row 0 at the bottom
            const unsigned char* want = picture.pixels + (static_cast<size_t>(t) * picture.width + s) * channels;
            // Grab rows count from the top, hence the flip.
            const unsigned char* got = window.At(x, window.height - 1 - yUp);
            for (int c = 0; c < 3; ++c)
                total += std::abs(static_cast<int>(got[c]) - static_cast<int>(want[c]));
            samples += 3;
        }
    return total / samples;
}
