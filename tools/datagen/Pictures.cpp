// Title and end pictures: a space scene, the Earth's rim, and readable text.
#include "tools/datagen/Pictures.h"

#include <algorithm>
#include <cmath>

#include "tools/datagen/Noise.h"
#include "tools/datagen/Rng.h"

namespace {

// Paints the full-screen pictures, the icon and the contact sheet in code, with y running upwards
// from the bottom row. SpaceScene lays down the backdrop, the painters add their own elements, and
// Title sets glowing headlines on top. Light is added to colours and may push them past 1, so the
// full-screen painters finish with Clamp, while PaintIcon limits its colours itself to keep its
// rounded alpha. Drawing order matters, since later layers cover or brighten earlier ones.
constexpr int kWidth = 1024, kHeight = 768;

float Smoothstep(float e0, float e1, float x)
{
    const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// Deep space with a nebula tinted `tint`, stars, and the Earth's bright rim along the bottom.
Image SpaceScene(uint64_t seed, Rgba tint, bool earth)
{
    Image image(kWidth, kHeight, {0, 0, 0, 1});
    const Noise n(seed), m(seed + 1);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const float u = float(x) / 300.0f, v = float(y) / 300.0f;
            // The lower edge of 0.5 leaves the weaker part of the noise as black sky, and the
            // nebula appears just where the noise rises above it.
            const float a = Smoothstep(0.5f, 0.85f, n.Fractal(u, v, 0.5f, 6));
            const float b = Smoothstep(0.55f, 0.9f, m.Fractal(u * 1.7f, v * 1.7f, 2.5f, 5));
            Rgba& p = image.At(x, y);
            p.r = 0.01f + tint.r * a * 0.35f + 0.05f * b;
            p.g = 0.01f + tint.g * a * 0.35f + 0.10f * b;
            p.b = 0.02f + tint.b * a * 0.35f + 0.16f * b;
        }
    Rng rng(seed * 7 + 3);
    for (int i = 0; i < 1400; ++i) {
        // The fourth power makes bright stars rare: a draw of 0.5 gives 0.06, a draw of 0.9 gives
        // 0.66. The same number sets the star's size and its colour.
        const float bright = float(std::pow(rng.Uniform(), 4.0));
        image.AddGlow(float(rng.Range(0, kWidth)), float(rng.Range(0, kHeight)), 0.5f + 1.2f * bright,
                      {0.5f + bright, 0.5f + bright, 0.55f + bright, 0});
    }
    if (earth) {
        // A huge circle whose centre lies far below the picture: its top is at y = 200 in the
        // middle column and drops to about 147 at the left edge, which gives the rim a gentle
        // curve.
        const float cx = 512, cy = -2300, r = 2500;
        const Noise land(seed + 9);
        // Row 260 is 60 pixels above the highest point of the rim, where the outer glow has faded
        // to about 0.07, so the rows above are left alone.
        for (int y = 0; y < 260; ++y)
            for (int x = 0; x < kWidth; ++x) {
                // Signed distance to the rim: negative on the ground, positive in the sky.
                const float d = std::hypot(float(x) - cx, float(y) - cy) - r;
                Rgba& p = image.At(x, y);
                if (d < 0) {
                    const float f = land.Fractal(float(x) / 90.0f, float(y) / 40.0f, 0.3f, 5);
                    const float cloud = Smoothstep(0.55f, 0.75f, land.Fractal(float(x) / 60.0f, float(y) / 25.0f, 4.0f, 5));
                    Rgba ground = f > 0.53f ? Rgba{0.22f, 0.35f, 0.16f, 1} : Rgba{0.03f, 0.12f, 0.32f, 1};
                    ground = MixRgba(ground, {0.9f, 0.92f, 0.95f, 1}, cloud * 0.85f);
                    // The ground darkens away from the rim. At the bottom of the middle column d
                    // is -200, which gives a light of about 0.44 against 1 at the rim.
                    const float light = 0.35f + 0.65f * Smoothstep(-260, 0, d);
                    // Assigned, not added, so the ground hides the nebula and stars painted before
                    // it. The glow has to come after this line or it would be lost on the ground
                    // side.
                    p = {ground.r * light, ground.g * light, ground.b * light, 1};
                }
                // The glow fades over 6 pixels into the ground but over 22 into the sky, like a
                // thin layer of air seen edge on.
                const float glow = std::exp(-std::fabs(d) / (d < 0 ? 6.0f : 22.0f));
                p.r += 0.25f * glow;
                p.g += 0.55f * glow;
                p.b += 1.0f * glow;
            }
    }
    return image;
}

// Text with a soft dark shadow and a glow behind it. The glow is blurred in a strip round the
// line only, which keeps the generator quick.
void Title(TextPainter& text, Image& image, float y, int size, const std::string& words, Rgba colour, Rgba glow,
           float bold)
{
    const float radius = float(size) * 0.12f;
    // Room for the blur to spread, with an extra 0.35 of the size beneath the text's y for letters
    // that hang down. Size 120 gives a radius of 14.4, 85 rows below and a strip 248 rows high.
    const int below = int(radius * 3 + float(size) * 0.35f), height = below + size + int(radius * 3);
    // Empty pixels already hold the glow's colour at zero alpha, so the strip differs in alpha
    // alone and the blurred edge does not darken.
    Image halo(kWidth, height, {glow.r, glow.g, glow.b, 0});
    text.DrawCentred(halo, 512, float(below), size, words, glow, bold + float(size) * 0.05f);
    halo.Blur(radius);
    const int y0 = int(y) - below;
    for (int j = 0; j < height; ++j)
        for (int i = 0; i < kWidth; ++i) {
            // A line near the top or bottom edge can have a strip that reaches outside the
            // picture.
            if (!image.Inside(i, y0 + j))
                continue;
            const Rgba& h = halo.At(i, j);
            Rgba& p = image.At(i, y0 + j);
            p.r += h.r * h.a;
            p.g += h.g * h.a;
            p.b += h.b * h.a;
        }
    // The shadow sits 2 pixels right and 3 down. It is drawn after the halo, so the glow does not
    // wash it out, and before the text, which covers most of it.
    text.DrawCentred(image, 514, y - 3, size, words, {0, 0, 0, 0.7f}, bold);
    text.DrawCentred(image, 512, y, size, words, colour, bold);
}

// Cuts the overshoot left by added light and makes the picture opaque. Negative colours are not
// raised, so callers must not produce them.
void Clamp(Image& image)
{
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x) {
            Rgba& p = image.At(x, y);
            p = {std::min(p.r, 1.0f), std::min(p.g, 1.0f), std::min(p.b, 1.0f), 1};
        }
}

} // namespace

Image PaintIntro(TextPainter& text)
{
    Image image = SpaceScene(2001, {0.5f, 0.2f, 0.7f, 1}, true);
    Title(text, image, 600, 120, "SKYVANE", {0.95f, 0.97f, 1.0f, 1}, {0.3f, 0.6f, 1.0f, 1}, 2.5f);
    // Drawn after the headline because the headline's halo strip starts at row 515 and would
    // otherwise brighten this line.
    text.DrawCentred(image, 512, 545, 26, "Destroy the satellite and its gun turrets", {0.75f, 0.85f, 1.0f, 1});

    // The controls, in a dark panel.
    image.FillRect(172, 150, 852, 500, {0.0f, 0.02f, 0.06f, 0.72f});
    // Two-pixel rules along the panel's top and bottom edges, laid over its dark fill.
    image.FillRect(172, 498, 852, 500, {0.35f, 0.6f, 1.0f, 0.8f});
    image.FillRect(172, 150, 852, 152, {0.35f, 0.6f, 1.0f, 0.8f});
    const char* keys[][2] = {
        {"Up / Down", "pitch"},          {"Left / Right", "yaw"},
        {", / .", "roll"},               {"Mouse", "pitch and yaw"},
        {"=", "thrust"},                 {"Backspace", "brake"},
        {"Keypad 4 6 8 2", "strafe"},    {"Space", "fire"},
        {"C", "outside camera"},         {"W A S D", "move the outside camera"},
        {"Esc", "quit"},
    };
    // Eleven rows at 28 pixels run from 465 down to 185, which stays above the panel's lower rule
    // at 150. A longer list needs a taller panel or a smaller step.
    float y = 465;
    for (const auto& k : keys) {
        text.Draw(image, 215, y, 22, k[0], {1.0f, 0.85f, 0.4f, 1});
        text.Draw(image, 470, y, 22, k[1], {0.9f, 0.93f, 1.0f, 1});
        y -= 28;
    }
    // The blink of a prompt is the game's business; the picture keeps it steady and bright.
    Title(text, image, 95, 34, "Press SPACE to start", {1.0f, 1.0f, 1.0f, 1}, {0.2f, 0.9f, 0.4f, 1}, 0.8f);
    Clamp(image);
    return image;
}

Image PaintIcon(TextPainter& text)
{
    constexpr int kSize = 256, kCorner = 40;
    // The lower middle of the title picture's scene, halved: the Earth's rim under the nebula.
    const Image scene = SpaceScene(2001, {0.5f, 0.2f, 0.7f, 1}, true);
    Image icon(kSize, kSize);
    // Steps of two scene pixels from column 256 and row 0 cover columns 256 to 767 and rows 0 to
    // 511, so the rim ends up about 100 pixels high in the icon.
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            icon.At(x, y) = scene.Sample(float(256 + 2 * x) + 1.0f, float(2 * y) + 1.0f);
    const Rgba colour = {0.95f, 0.97f, 1.0f, 1}, glow = {0.3f, 0.6f, 1.0f, 1};
    Image halo(kSize, kSize, {glow.r, glow.g, glow.b, 0});
    // Twice the boldness of the letter drawn later, so the glow shows outside its outline.
    text.DrawCentred(halo, 128, 70, 200, "S", glow, 16);
    halo.Blur(14);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const Rgba& h = halo.At(x, y);
            Rgba& p = icon.At(x, y);
            p.r += h.r * h.a;
            p.g += h.g * h.a;
            p.b += h.b * h.a;
        }
    text.DrawCentred(icon, 132, 66, 200, "S", {0, 0, 0, 0.7f}, 8);
    text.DrawCentred(icon, 128, 70, 200, "S", colour, 8);
    // Rounded corners: the alpha is the pixel's cover by a square with round corners of kCorner pixels.
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            // Clamping the pixel's centre to the inner square from 40 to 216 gives the nearest
            // point of that square, and d is the distance to it. Pixel (0, 128) has d = 39.5 and
            // alpha 1; pixel (0, 0) has d of about 55.9 and alpha 0. Between 39.5 and 40.5 the
            // alpha ramps down, which smooths the curve.
            const float cx = std::clamp(float(x) + 0.5f, float(kCorner), float(kSize - kCorner));
            const float cy = std::clamp(float(y) + 0.5f, float(kCorner), float(kSize - kCorner));
            const float d = std::hypot(float(x) + 0.5f - cx, float(y) + 0.5f - cy);
            Rgba& p = icon.At(x, y);
            // Clamp is not used here because it would set the alpha to 1 and fill the corners
            // again.
            p = {std::min(p.r, 1.0f), std::min(p.g, 1.0f), std::min(p.b, 1.0f),
                 std::clamp(float(kCorner) + 0.5f - d, 0.0f, 1.0f)};
        }
    return icon;
}

Image PaintVictory(TextPainter& text)
{
    Image image = SpaceScene(3003, {0.8f, 0.5f, 0.2f, 1}, true);
    // The satellite's fireball and its debris.
    Rng rng(3004);
    // The explosion is built on its own transparent layer, so that its light can be added to the
    // scene while its debris covers it.
    Image burst(kWidth, kHeight, {0, 0, 0, 0});
    burst.AddGlow(512, 430, 60, {1.0f, 0.8f, 0.4f, 0});
    burst.AddGlow(512, 430, 140, {0.6f, 0.25f, 0.05f, 0});
    for (int i = 0; i < 40; ++i) {
        const float a = float(rng.Range(0, 6.2831853)), d = float(rng.Range(60, 330));
        // The spread is flattened to 0.8 vertically. A streak starts halfway out and ends at its
        // fragment: angle 0 and distance 200 run from x = 612 to 712.
        const float x = 512 + std::cos(a) * d, yy = 430 + std::sin(a) * d * 0.8f;
        burst.DrawLine(512 + std::cos(a) * d * 0.5f, 430 + std::sin(a) * d * 0.4f, x, yy, 2.0f,
                       {1.0f, 0.75f, 0.3f, 0.5f});
        burst.FillDisc(x, yy, float(rng.Range(2, 6)), {0.6f, 0.5f, 0.45f, 0.9f});
    }
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const Rgba& b = burst.At(x, y);
            Rgba& p = image.At(x, y);
            p = {p.r + b.r, p.g + b.g, p.b + b.b, 1};
            // Where the layer has alpha, the pixel is also pulled towards the layer's own colour,
            // so fragments look solid instead of merely brightening the sky.
            if (b.a > 0)
                p = MixRgba(p, {b.r, b.g, b.b, 1}, b.a);
        }
    Title(text, image, 610, 110, "VICTORY", {1.0f, 0.95f, 0.75f, 1}, {1.0f, 0.6f, 0.1f, 1}, 2.5f);
    text.DrawCentred(image, 512, 200, 30, "The satellite is destroyed.", {1.0f, 0.93f, 0.8f, 1});
    text.DrawCentred(image, 512, 160, 24, "Its guns are silent. The sky is yours.", {0.85f, 0.85f, 0.9f, 1});
    Title(text, image, 80, 30, "Press SPACE to leave", {1, 1, 1, 1}, {1.0f, 0.7f, 0.2f, 1}, 0.6f);
    Clamp(image);
    return image;
}

Image PaintDeath(TextPainter& text)
{
    Image image = SpaceScene(4004, {0.7f, 0.05f, 0.05f, 1}, true);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            Rgba& p = image.At(x, y);
            // Squaring the distance makes the darkening slow in the middle and fast outside. At a
            // corner the factor falls to about 0.19, so it stays positive and no colour turns
            // negative.
            const float vignette = 1.0f - 0.6f * std::pow(std::hypot((float(x) - 512) / 620, (float(y) - 384) / 470), 2.0f);
            // Red is lifted slightly while green and blue are cut, which tints even the black sky.
            // This runs before the wreckage and text are drawn, so they keep their full
            // brightness.
            p = {(p.r + 0.04f) * vignette, p.g * 0.6f * vignette, p.b * 0.5f * vignette, 1};
        }
    // Tumbling wreckage of the craft.
    Rng rng(4005);
    for (int i = 0; i < 26; ++i) {
        const float x = 512 + float(rng.Range(-300, 300)), y = 420 + float(rng.Range(-150, 150));
        const float a = float(rng.Range(0, 6.2831853)), l = float(rng.Range(6, 26));
        image.DrawLine(x, y, x + std::cos(a) * l, y + std::sin(a) * l, float(rng.Range(2, 5)),
                       {0.45f, 0.42f, 0.4f, 1});
        image.AddGlow(x, y, 3, {0.9f, 0.3f, 0.05f, 0});
    }
    Title(text, image, 560, 84, "SHOT DOWN", {1.0f, 0.85f, 0.8f, 1}, {0.9f, 0.1f, 0.05f, 1}, 2.5f);
    text.DrawCentred(image, 512, 200, 30, "Your craft was destroyed.", {1.0f, 0.85f, 0.8f, 1});
    text.DrawCentred(image, 512, 160, 24, "The satellite's guns keep their watch.", {0.85f, 0.8f, 0.8f, 1});
    Title(text, image, 80, 30, "Press SPACE to leave", {1, 1, 1, 1}, {0.9f, 0.2f, 0.1f, 1}, 0.6f);
    Clamp(image);
    return image;
}

Image PaintContactSheet(TextPainter& text, const std::vector<SheetEntry>& entries)
{
    const int cell = 200, caption = 22, columns = 6;
    // Rounds up, so 13 entries take three rows.
    const int rows = int((entries.size() + columns - 1) / columns);
    Image sheet(columns * cell, rows * (cell + caption), {0.12f, 0.12f, 0.14f, 1});
    for (size_t i = 0; i < entries.size(); ++i) {
        // Rows count upwards from the bottom, so the index is turned round to put the first entry
        // at the top left.
        const int col = int(i % columns), row = rows - 1 - int(i / columns);
        const int x0 = col * cell, y0 = row * (cell + caption) + caption;
        const Image& img = entries[i].image;
        // The smaller ratio fits the whole image in 188 pixels and keeps its shape; small images
        // are enlarged. A 1024 x 768 picture becomes 188 x 141.
        const float scale = std::min(float(cell - 12) / float(img.Width()), float(cell - 12) / float(img.Height()));
        // A very long, thin image could round down to zero pixels, hence the minimum of 1.
        const int w = std::max(1, int(float(img.Width()) * scale)), h = std::max(1, int(float(img.Height()) * scale));
        const Image small = img.Scaled(w, h);
        const int ox = x0 + (cell - w) / 2, oy = y0 + (cell - h) / 2;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const bool light = ((x / 8) + (y / 8)) % 2 == 0;
                sheet.At(ox + x, oy + y) = light ? Rgba{0.45f, 0.45f, 0.48f, 1} : Rgba{0.3f, 0.3f, 0.33f, 1};
            }
        // Pasted after the checkerboard, which has to be there first to show through.
        sheet.Paste(small, ox, oy);
        text.DrawCentred(sheet, float(x0 + cell / 2), float(y0 - caption + 6), 13, entries[i].name,
                         {0.9f, 0.9f, 0.9f, 1});
    }
    return sheet;
}
