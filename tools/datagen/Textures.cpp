// Painting of the game's textures: procedural noise, shapes and glows, all from fixed seeds.
#include "tools/datagen/Textures.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "tools/datagen/Noise.h"
#include "tools/datagen/Rng.h"

// Painters here fill an image texel by texel from a formula over its coordinates, or start from a
// flat colour, and then draw lines, discs and rectangles on top, so later shapes cover earlier
// ones. The sky works from directions instead of texel positions: the background and one shared
// star list are both looked up through the corners of a face. The Earth and its haze share one
// angular mapping, which keeps them aligned. The order of these names has to match the face
// indices of kFaceCorners.
const char* const kSkyFaceNames[kSkyFaces] = {"sky_spaceft.tga", "sky_spacebk.tga", "sky_spacelf.tga",
                                               "sky_spacert.tga", "sky_spaceup.tga", "sky_spacedn.tga"};

namespace {

constexpr float kPi = 3.14159265358979f;

// Eases from 0 at e0 to 1 at e1, level at both ends. The edges must differ, or the division has a
// zero divisor, but e0 may be the larger one: edges 0.52 and 0.40 with x = 0.46 give t = 0.5 on a
// ramp that rises as x falls.
float Smoothstep(float e0, float e1, float x)
{
    const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// Alpha is left alone and nothing is clamped, so factors above 1 can push a colour past full
// brightness.
Rgba Scale(const Rgba& c, float s)
{
    return {c.r * s, c.g * s, c.b * s, c.a};
}

// The alpha of a is kept and that of b is dropped, so layers of light add up without changing
// opacity.
Rgba Add(const Rgba& a, const Rgba& b)
{
    return {a.r + b.r, a.g + b.g, a.b + b.b, a.a};
}

// Corner positions of each sky face at texture coordinates (0, 0), (1, 0) and (0, 1), as the game
// draws the box; the faces are flat, so the rest follows linearly.
const Vec3 kFaceCorners[kSkyFaces][3] = {
    {{1, -1, 1}, {1, 1, 1}, {-1, -1, 1}},       // front, z = 1
    {{1, -1, -1}, {1, 1, -1}, {-1, -1, -1}},    // back, z = -1
    {{1, 1, -1}, {1, -1, -1}, {1, 1, 1}},       // left, x = 1
    {{-1, 1, -1}, {-1, -1, -1}, {-1, 1, 1}},    // right, x = -1
    {{1, 1, -1}, {-1, 1, -1}, {1, 1, 1}},       // up, y = 1
    {{1, -1, -1}, {-1, -1, -1}, {1, -1, 1}},    // down, y = -1
};

// The stars of the sky box: fixed directions, brightness and tint.
struct Star {
    Vec3 dir;
    float brightness;
    Rgba tint;
};

// Unit length matters: the dot product of a unit direction with it is then the sine of the angle
// above the galactic plane, which both the stars and the background rely on.
const Vec3 kGalacticPole = Normalised({0.35f, 0.8f, -0.45f});

std::vector<Star> MakeStars()
{
    std::vector<Star> stars;
    // The whole sky hangs on the order of draws from this generator: direction, then brightness,
    // then tint for each star. An extra or moved draw changes the stars that follow.
    Rng rng(0x5EED57A125ull);
    // Cuts one uniform draw into ranges: 15% blue, 15% yellow, 6% red and the remaining 64% white.
    // The tests run in rising order, so each needs only its upper bound.
    auto tintFor = [&](double r) -> Rgba {
        if (r < 0.15)
            return {0.75f, 0.85f, 1.0f, 1};   // hot blue
        if (r < 0.30)
            return {1.0f, 0.92f, 0.75f, 1};   // yellow
        if (r < 0.36)
            return {1.0f, 0.7f, 0.55f, 1};    // red giant
        return {1, 1, 1, 1};
    };
    for (int i = 0; i < 9000; ++i) {
        // Three independent normal draws favour no direction once normalised, whereas uniform ones
        // would crowd towards the corners of a cube.
        Vec3 d{float(rng.Normal()), float(rng.Normal()), float(rng.Normal())};
        d = Normalised(d);
        // A third of the stars crowd the galactic band.
        if (i % 3 == 0) {
            // Takes away 85% of the star's distance from the galactic plane: 0.5 becomes 0.075
            // before the vector is brought back to unit length.
            const float off = Dot(d, kGalacticPole);
            d = Normalised(d - kGalacticPole * (off * 0.85f));
        }
        // The fifth power makes bright stars rare. A draw of 0.5 gives only about 0.08, and the
        // result stays between 0.05 and 1.
        const float b = float(std::pow(rng.Uniform(), 5.0) * 0.95 + 0.05);
        stars.push_back({d, b, tintFor(rng.Uniform())});
    }
    return stars;
}

// Shared by the faces, which are painted side by side: made once, then only read.
const std::vector<Star>& SkyStars()
{
    // The language makes the first call build the list while any other thread arriving meanwhile
    // waits, so no lock is needed.
    static const std::vector<Star> stars = MakeStars();
    return stars;
}

// Colour of the empty sky in unit direction d. It depends on the direction alone, not on a face or
// texel, which is why adjoining faces agree along their common edge.
Rgba SkyBackground(Vec3 d)
{
    static const Noise cloudA(101), cloudB(202), dust(303);
    // Bell curve across the galactic plane: 1 on the plane and down to about 0.37 where the sine
    // reaches 0.134, roughly 8 degrees away.
    const float band = std::exp(-std::pow(Dot(d, kGalacticPole), 2.0f) / 0.018f);
    const Vec3 p = d * 2.3f;
    const float a = cloudA.Fractal(p.x + 11, p.y + 3, p.z + 7, 5);
    const float b = cloudB.Fractal(p.x * 1.4f + 5, p.y * 1.4f + 9, p.z * 1.4f + 1, 5);
    const float lanes = dust.Fractal(p.x * 3 + 2, p.y * 3 + 4, p.z * 3 + 8, 4);
    // The nebulae gather ahead of the craft's start (+z) and in the band.
    const float ahead = 0.45f + 0.55f * Smoothstep(-0.3f, 0.9f, d.z);
    // Only noise above the lower threshold shows, which leaves dark sky between separate clouds
    // instead of an even fog.
    const float nebA = Smoothstep(0.52f, 0.82f, a) * ahead;
    const float nebB = Smoothstep(0.55f, 0.85f, b) * (0.5f + 0.5f * band);
    // The dust dims by at most 60%, and scaling by band confines it to the galactic plane.
    const float darkLanes = 1.0f - 0.6f * Smoothstep(0.5f, 0.7f, lanes) * band;
    Rgba c{0.004f, 0.005f, 0.012f, 1};
    c = Add(c, Scale({0.36f, 0.12f, 0.42f, 1}, nebA * 0.6f));
    c = Add(c, Scale({0.08f, 0.30f, 0.40f, 1}, nebB * 0.42f));
    c = Add(c, Scale({0.20f, 0.18f, 0.22f, 1}, band * 0.16f * (0.6f + 0.4f * lanes) * darkLanes));
    return c;
}

// Noise helper: tileable fractal noise over a `period`-cell lattice sampled across an image.
float Tile(const Noise& n, float u, float v, int period, int octaves, float z = 0)
{
    // Coordinates run over exactly `period` cells across the image and the noise wraps at the same
    // count, so opposite edges match. Choosing another z takes a different slice, which gives one
    // Noise object several unrelated patterns.
    return n.Fractal(u * float(period), v * float(period), z, octaves, 0.5f, period);
}

// A soft radial falloff: 1 at the centre, 0 at radius 1.
float Radial(float dx, float dy)
{
    const float r = std::sqrt(dx * dx + dy * dy);
    return std::clamp(1.0f - r, 0.0f, 1.0f);
}

} // namespace

// Walks from the corner at (0, 0) along the two edges of the face, then normalises. On face 0, s =
// t = 0.5 gives (1, -1, 1) + (0, 1, 0) + (-1, 0, 0) = (0, 0, 1), straight ahead. The face index is
// not checked and must be below kSkyFaces.
Vec3 SkyDirection(int face, float s, float t)
{
    const Vec3* c = kFaceCorners[face];
    return Normalised(c[0] + (c[1] - c[0]) * s + (c[2] - c[0]) * t);
}

Image PaintSkyFace(int face, int size)
{
    Image image(size, size);
    // The background goes down before the stars because this loop overwrites texels, while the
    // glows add to them. The half-texel shift samples texel centres.
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            image.At(x, y) = SkyBackground(SkyDirection(face, (float(x) + 0.5f) / float(size),
                                                        (float(y) + 0.5f) / float(size)));
    // Stars land on every face they touch, so those near an edge show on both sides of it.
    const Vec3* c = kFaceCorners[face];
    const Vec3 es = c[1] - c[0], et = c[2] - c[0];
    // Corners 1 and 2 lie diagonally opposite, so their midpoint is the centre of the face: for
    // the front, (1, 1, 1) and (-1, -1, 1) give (0, 0, 1).
    const Vec3 normal = Normalised((c[1] + c[2]) * 0.5f);   // the face's outward axis
    for (const Star& star : SkyStars()) {
        // A cube corner lies at 0.577 along this axis, so the 0.3 limit drops no star that falls
        // on the face. It also rejects stars behind the viewer, which would project mirrored, and
        // keeps the division below away from zero.
        const float along = Dot(star.dir, normal);
        if (along <= 0.3f)
            continue;
        // Stretches the direction until it meets the plane of the face, then measures along its
        // edges. On the front face (0.6, 0, 0.8) becomes (0.75, 0, 1), which gives s = 0.5 and t =
        // 0.125.
        const Vec3 q = star.dir * (1.0f / along);
        const float s = Dot(q - c[0], es) / Dot(es, es);
        const float t = Dot(q - c[0], et) / Dot(et, et);
        // Four texels of slack keep stars whose centre lies just outside but whose glow reaches
        // in; at size 1024 the widest radius used below is 3.
        const float margin = 4.0f / float(size);
        if (s < -margin || s > 1 + margin || t < -margin || t > 1 + margin)
            continue;
        // Sizes in texels of a 1024 face, about 1.5 screen pixels each in the game's view.
        const float texel = float(size) / 1024.0f;
        const float radius = (0.38f + 0.62f * star.brightness) * texel;
        image.AddGlow(s * float(size), t * float(size), radius, Scale(star.tint, 0.3f + 1.3f * star.brightness));
        if (star.brightness > 0.85f)   // a faint halo round the brightest
            image.AddGlow(s * float(size), t * float(size), radius * 3, Scale(star.tint, 0.04f));
    }
    // Makes the face opaque whatever the glows left in the alpha channel, so it has to stay after
    // them.
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            image.At(x, y).a = 1;
    return image;
}

Image PaintSun(int size)
{
    Image image(size, size);
    const float half = float(size) * 0.5f;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float dx = (float(x) + 0.5f - half) / half, dy = (float(y) + 0.5f - half) / half;
            const float r = std::sqrt(dx * dx + dy * dy);
            const float angle = std::atan2(dy, dx);
            // The disc is solid out to 0.085 of the half width and gone at 0.1; the narrow ramp
            // smooths its rim.
            const float disc = 1.0f - Smoothstep(0.085f, 0.1f, r);
            const float corona = std::exp(-r * 9.0f);
            // The cosine of six times the angle peaks 12 times a turn once its sign is dropped,
            // and the high power narrows each peak to a ray. The second set is turned by about 5
            // degrees, thinner and shorter, which breaks the regularity.
            const float rays = std::pow(std::fabs(std::cos(angle * 6.0f)), 24.0f) * std::exp(-r * 5.0f) * 0.5f +
                               std::pow(std::fabs(std::cos(angle * 6.0f + 0.5f)), 40.0f) * std::exp(-r * 7.0f) * 0.3f;
            // The fade between 0.8 and 1 brings alpha to zero by the edge of the square, so the
            // sprite shows no box outline.
            const float glow = std::min(1.0f, corona * 1.3f + rays) * (1.0f - Smoothstep(0.8f, 1.0f, r));
            const float a = std::clamp(disc + glow, 0.0f, 1.0f);
            const Rgba hot{1.0f, 0.98f, 0.9f, 1}, warm{1.0f, 0.75f, 0.4f, 1};
            Rgba c = MixRgba(warm, hot, std::clamp(disc + corona, 0.0f, 1.0f));
            c.a = a;
            image.At(x, y) = c;
        }
    return image;
}

Image PaintSmoke(int size)
{
    static const Noise n(404);
    Image image(size, size);
    const float half = float(size) * 0.5f;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float dx = (float(x) + 0.5f - half) / half, dy = (float(y) + 0.5f - half) / half;
            // Noise cells are 24 texels wide whatever the size, so a larger image gets more lumps,
            // not larger ones.
            const float f = n.Fractal(float(x) / 24.0f, float(y) / 24.0f, 0.5f, 5);
            // The factor 1.05 makes the falloff reach zero at about 0.95 of the half width, which
            // leaves the border clear.
            const float shape = Smoothstep(0.0f, 0.8f, Radial(dx * 1.05f, dy * 1.05f)) * (0.45f + 0.9f * f);
            const float shade = 0.72f + 0.28f * f + 0.1f * dy;
            image.At(x, y) = {shade, shade, shade * 1.02f, std::clamp(shape * 0.9f, 0.0f, 0.85f)};
        }
    return image;
}

Image PaintFire(int size)
{
    static const Noise n(505);
    Image image(size, size);
    const float half = float(size) * 0.5f;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float dx = (float(x) + 0.5f - half) / half, dy = (float(y) + 0.5f - half) / half;
            const float f = n.Fractal(float(x) / 20.0f, float(y) / 20.0f, 1.5f, 5);
            // Noise stretches or shrinks the distance from the centre, so lines of equal heat turn
            // ragged instead of circular.
            const float r = std::sqrt(dx * dx + dy * dy) * (0.85f + 0.4f * f);
            const float heat = std::clamp(1.0f - r, 0.0f, 1.0f);
            const Rgba core{1.0f, 0.95f, 0.7f, 1}, flame{1.0f, 0.55f, 0.1f, 1}, edge{0.7f, 0.12f, 0.02f, 1};
            // Two ramps meet at the flame colour where heat is 0.5: 0.75 lies halfway from flame
            // to core, and 0.25 halfway from edge to flame.
            Rgba c = heat > 0.5f ? MixRgba(flame, core, (heat - 0.5f) * 2) : MixRgba(edge, flame, heat * 2);
            c.a = std::clamp(Smoothstep(0.0f, 0.45f, heat) * (0.7f + 0.5f * f), 0.0f, 1.0f);
            image.At(x, y) = c;
        }
    return image;
}

Image PaintHitMark(int size)
{
    Image image(size, size, {1, 0.8f, 0.4f, 0});
    const float c = float(size) * 0.5f;
    Rng rng(606);
    for (int i = 0; i < 10; ++i) {
        // Spokes stand 36 degrees apart and shift by at most 0.2 radians, about 11 degrees, so two
        // neighbours can't swap places or coincide.
        const float a = float(i) / 10.0f * 2 * kPi + float(rng.Range(-0.2, 0.2));
        const float len = float(size) * float(rng.Range(0.28, 0.46));
        image.DrawLine(c, c, c + std::cos(a) * len, c + std::sin(a) * len, float(size) / 40.0f,
                       {1.0f, 0.75f, 0.35f, 0.9f});
    }
    // Painted after the spokes to hide where they meet; the smaller white disc then goes over this
    // one.
    image.FillDisc(c, c, float(size) * 0.16f, {1.0f, 0.9f, 0.7f, 0.95f}, float(size) * 0.06f);
    image.FillDisc(c, c, float(size) * 0.07f, {1, 1, 1, 1}, 2.0f);
    return image;
}

Image PaintCrosshair(int size)
{
    // Drawn additively over the view: only what is painted shows.
    Image image(size, size, {0.3f, 1.0f, 0.5f, 0});
    // Measurements below are for a 512-pixel picture and u scales them, so a size of 256 halves
    // every length and line width.
    const float c = float(size) * 0.5f, u = float(size) / 512.0f;
    const Rgba green{0.35f, 1.0f, 0.55f, 0.9f}, dim{0.35f, 1.0f, 0.55f, 0.45f};
    image.FillRing(c, c, 30 * u, 32.5f * u, green);
    image.FillDisc(c, c, 2.5f * u, green);
    for (int k = 0; k < 4; ++k) {
        // k picks the directions +x, -x, +y and -y in turn.
        const float dx = k == 0 ? 1.0f : k == 1 ? -1.0f : 0.0f, dy = k == 2 ? 1.0f : k == 3 ? -1.0f : 0.0f;
        image.DrawLine(c + dx * 40 * u, c + dy * 40 * u, c + dx * 78 * u, c + dy * 78 * u, 2.5f * u, green);
    }
    // Outer brackets and a range ladder along the bottom.
    const float b = 150 * u, l = 34 * u;
    // The sign pairs mirror one bracket into four corners at 150 units, with arms running 34 units
    // inwards.
    for (int sx = -1; sx <= 1; sx += 2)
        for (int sy = -1; sy <= 1; sy += 2) {
            image.DrawLine(c + sx * b, c + sy * b, c + sx * (b - l), c + sy * b, 2 * u, dim);
            image.DrawLine(c + sx * b, c + sy * b, c + sx * b, c + sy * (b - l), 2 * u, dim);
        }
    // Seven ticks 22 units apart, from -66 to 66, with the middle one longer to mark the centre
    // line.
    for (int i = -3; i <= 3; ++i) {
        const float x = c + float(i) * 22 * u, len = (i == 0 ? 14.0f : 8.0f) * u;
        image.DrawLine(x, c - 112 * u, x, c - 112 * u - len, 1.6f * u, dim);
    }
    return image;
}

Image PaintMarker(int width, int height)
{
    Image image(width, height, {1, 0.4f, 0.1f, 0});
    const float w = float(width), h = float(height);
    const Rgba bar{1.0f, 0.45f, 0.12f, 0.85f}, tip{1.0f, 0.9f, 0.4f, 1.0f};
    image.FillRect(w * 0.04f, h * 0.3f, w * 0.96f, h * 0.62f, bar);
    // A chevron in the middle pointing away from the screen centre (+t).
    image.DrawLine(w * 0.5f - h * 1.2f, h * 0.25f, w * 0.5f, h * 0.92f, h * 0.22f, tip);
    // Mirror image of the stroke before it, sharing its tip. The reach is measured in heights, so
    // the slope stays the same for any width; the arms fit only if the width exceeds 2.4 heights.
    image.DrawLine(w * 0.5f + h * 1.2f, h * 0.25f, w * 0.5f, h * 0.92f, h * 0.22f, tip);
    return image;
}

Image PaintFighterHull(int size)
{
    static const Noise n(707);
    Image image(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float u = float(x) / float(size), v = float(y) / float(size);
            const float grime = Tile(n, u, v, 8, 5);
            // The narrow ramp round 0.5 turns smooth noise into two tones with slightly soft
            // borders. Period 3 makes the patches large, and z = 9 keeps them unrelated to the
            // grime.
            const float camo = Smoothstep(0.47f, 0.53f, Tile(n, u, v, 3, 3, 9.0f));
            const Rgba light{0.62f, 0.66f, 0.72f, 1}, dark{0.40f, 0.45f, 0.52f, 1};
            Rgba c = MixRgba(light, dark, camo);
            c = Scale(c, 0.85f + 0.25f * grime);
            image.At(x, y) = c;
        }
    // Panel lines and rivets on a 4 x 4 grid of plates, offset per row like real skin panels.
    const float cell = float(size) / 4.0f;
    const Rgba seam{0.18f, 0.2f, 0.24f, 0.8f}, rivet{0.8f, 0.82f, 0.86f, 0.7f};
    for (int row = 0; row < 4; ++row) {
        const float y = float(row) * cell;
        image.DrawLine(0, y + 0.5f, float(size), y + 0.5f, 1.5f, seam);
        for (int col = 0; col < 4; ++col) {
            // Odd rows move by half a plate. At size 512 the plates are 128 wide, so row 1 has
            // seams at 64, 192, 320 and 448, still evenly spaced when the texture repeats.
            const float x = float(col) * cell + (row % 2 ? cell * 0.5f : 0.0f);
            image.DrawLine(x, y, x, y + cell, 1.5f, seam);
            // Starts at 1 and stops at 7 to keep rivets off the horizontal seams at both ends of
            // the plate.
            for (int k = 1; k < 8; ++k)
                image.FillDisc(x + 4, y + float(k) * cell / 8.0f, 1.1f, rivet);
        }
    }
    // A squadron stripe across the middle band.
    image.FillRect(0, float(size) * 0.44f, float(size), float(size) * 0.47f, {0.85f, 0.55f, 0.1f, 0.85f});
    image.FillRect(0, float(size) * 0.475f, float(size), float(size) * 0.485f, {0.1f, 0.1f, 0.1f, 0.8f});
    return image;
}

Image PaintCanopy(int size)
{
    Image image(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float u = float(x) / float(size), v = float(y) / float(size);
            // Negative sines are cut to zero first, since the even power would turn the troughs
            // into highlights too. One streak remains, centred where 0.7u + 0.3v is 0.25.
            const float sheen = std::pow(std::max(0.0f, std::sin((u * 0.7f + v * 0.3f) * kPi * 2.0f)), 8.0f);
            Rgba c = MixRgba({0.05f, 0.1f, 0.2f, 1}, {0.25f, 0.45f, 0.65f, 1}, v);
            c = Add(c, Scale({0.8f, 0.9f, 1.0f, 1}, sheen * 0.5f));
            image.At(x, y) = c;
        }
    // Frame bars.
    for (int k = 1; k < 4; ++k)
        image.FillRect(float(k) * float(size) / 4.0f - 1.5f, 0, float(k) * float(size) / 4.0f + 1.5f,
                       float(size), {0.3f, 0.32f, 0.35f, 1});
    return image;
}

Image PaintNozzle(int size)
{
    static const Noise n(808);
    Image image(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float u = float(x) / float(size), v = float(y) / float(size);
            // v runs along the nozzle; its rear end glows from the heat of the engine.
            const float heat = Smoothstep(0.6f, 1.0f, v);
            // Makes 24 ribs round the nozzle; the sine is zero at both u = 0 and u = 1, so the
            // ribs join where the texture wraps.
            const float ribs = 0.75f + 0.25f * std::fabs(std::sin(u * kPi * 24.0f));
            Rgba c = Scale({0.3f, 0.3f, 0.32f, 1}, ribs * (0.8f + 0.3f * Tile(n, u, v, 4, 4)));
            c = MixRgba(c, {0.55f, 0.35f, 0.55f, 1}, heat * 0.6f);
            image.At(x, y) = c;
        }
    // The end caps map the centre of the square: an engine glow.
    const float c = float(size) * 0.5f;
    // The wide orange disc comes first and the smaller yellow one over its middle; the reverse
    // order would bury the hot centre.
    image.FillDisc(c, c, float(size) * 0.42f, {1.0f, 0.55f, 0.15f, 1}, float(size) * 0.08f);
    image.FillDisc(c, c, float(size) * 0.25f, {1.0f, 0.9f, 0.6f, 1}, float(size) * 0.1f);
    return image;
}

Image PaintSatelliteFoil(int size)
{
    static const Noise n(909);
    Image image(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float u = float(x) / float(size), v = float(y) / float(size);
            // Crinkled gold insulation blanket: sharp creases from folded noise at two scales.
            const float f = Tile(n, u, v, 12, 5);
            const float g = Tile(n, u, v, 24, 3, 5.0f);
            // A fold lies where noise crosses 0.5, because the absolute value there drops to zero
            // and crease peaks. With f = 0.7 and g = 0.5 the result is 1 - 0.28 = 0.72.
            const float crease = 1.0f - std::fabs(f * 2.0f - 1.0f) * 0.7f - std::fabs(g * 2.0f - 1.0f) * 0.3f;
            // The sixth power keeps the highlight to the sharpest folds: a crease of 0.72 leaves
            // only about 0.14.
            const float shine = std::pow(std::clamp(crease, 0.0f, 1.0f), 6.0f);
            Rgba c = MixRgba({0.42f, 0.28f, 0.07f, 1}, {0.92f, 0.72f, 0.3f, 1}, std::clamp(crease, 0.0f, 1.0f));
            c = Add(c, Scale({1, 0.95f, 0.8f, 1}, shine * 0.35f));
            image.At(x, y) = c;
        }
    // Taped seams of the blanket.
    for (int k = 0; k < 2; ++k) {
        const float p = float(k) * float(size) * 0.5f + 2.0f;
        image.FillRect(p - 3, 0, p + 3, float(size), {0.75f, 0.6f, 0.3f, 0.9f});
        image.FillRect(0, p - 3, float(size), p + 3, {0.75f, 0.6f, 0.3f, 0.9f});
    }
    return image;
}

Image PaintSatelliteMetal(int size)
{
    static const Noise n(1010);
    Image image(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float u = float(x) / float(size), v = float(y) / float(size);
            const float g = 0.78f + 0.12f * Tile(n, u, v, 8, 4);
            image.At(x, y) = {g, g, g * 1.02f, 1};
        }
    const float cell = float(size) / 2.0f;
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) {
            // Each plate draws seams only on its low x and low y sides; the neighbour, or the
            // repeated texture, supplies the other two.
            const float x0 = float(i) * cell, y0 = float(j) * cell;
            image.FillRect(x0 + 1, y0 + 1, x0 + cell - 1, y0 + 3, {0.35f, 0.35f, 0.38f, 0.9f});
            image.FillRect(x0 + 1, y0 + 1, x0 + 3, y0 + cell - 1, {0.35f, 0.35f, 0.38f, 0.9f});
            // k % 2 picks the column and k / 2 the row, which puts a bolt 10 pixels in from each
            // corner: at size 256, at 10 and 118 within the plate.
            for (int k = 0; k < 4; ++k)
                image.FillDisc(x0 + 10 + float(k % 2) * (cell - 20), y0 + 10 + float(k / 2) * (cell - 20), 2.5f,
                               {0.5f, 0.5f, 0.55f, 1});
        }
    // A warning label and a blue agency stripe.
    image.FillRect(float(size) * 0.6f, float(size) * 0.15f, float(size) * 0.9f, float(size) * 0.22f,
                   {0.9f, 0.7f, 0.1f, 1});
    image.FillRect(0, float(size) * 0.72f, float(size), float(size) * 0.78f, {0.15f, 0.3f, 0.7f, 1});
    return image;
}

Image PaintSolarPanel(int size)
{
    static const Noise n(1111);
    // The starting colour is the frame: the gaps left between cells are never painted over and
    // show as a silver grid.
    Image image(size, size, {0.75f, 0.76f, 0.8f, 1});
    const int cells = 8;
    const float cell = float(size) / float(cells);
    for (int i = 0; i < cells; ++i)
        for (int j = 0; j < cells; ++j) {
            const float x0 = float(i) * cell + 1.5f, y0 = float(j) * cell + 1.5f;
            // Sampled once per cell and not per texel, so a cell has one even tone that differs a
            // little from its neighbours.
            const float tone = 0.85f + 0.15f * n.At(float(i) * 0.7f, float(j) * 0.7f, 0.3f);
            for (int y = int(y0); y < int(y0 + cell - 3); ++y)
                for (int x = int(x0); x < int(x0 + cell - 3); ++x) {
                    const float gy = float(y) / float(size), gx = float(x) / float(size);
                    // Uses the position in the whole picture, so the reflection runs on unbroken
                    // from cell to cell.
                    const float sheen = 0.08f * std::sin((gx + gy) * kPi * 3.0f);
                    image.At(x, y) = {(0.06f + sheen) * tone, (0.12f + sheen) * tone, (0.38f + sheen) * tone, 1};
                }
            // Silver collector lines across each cell.
            for (int k = 1; k < 4; ++k)
                image.FillRect(x0, y0 + float(k) * (cell - 3) / 4.0f - 0.4f, x0 + cell - 3,
                               y0 + float(k) * (cell - 3) / 4.0f + 0.4f, {0.6f, 0.65f, 0.75f, 0.6f});
        }
    return image;
}

Image PaintDish(int size)
{
    Image image(size, size);
    const float c = float(size) * 0.5f;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float dx = float(x) + 0.5f - c, dy = float(y) + 0.5f - c;
            const float r = std::sqrt(dx * dx + dy * dy) / c;
            const float a = std::atan2(dy, dx);
            // The sine of eight times the angle crosses zero 16 times a turn, which gives 16
            // darker spokes. The limit is on an angle, so they widen towards the rim.
            const float spoke = std::fabs(std::sin(a * 8.0f)) < 0.03f ? 0.8f : 1.0f;
            // Darker rings fall where r is a multiple of 0.2, with the last one at the rim.
            const float ring = std::fabs(std::sin(r * kPi * 5.0f)) < 0.05f ? 0.85f : 1.0f;
            const float g = (0.86f - 0.1f * r) * spoke * ring;
            image.At(x, y) = {g, g, g * 1.03f, 1};
        }
    return image;
}

Image PaintTurret(int size)
{
    static const Noise n(1212);
    Image image(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float u = float(x) / float(size), v = float(y) / float(size);
            const float g = 0.26f + 0.1f * Tile(n, u, v, 8, 4);
            image.At(x, y) = {g, g * 1.02f, g * 1.08f, 1};
            // Hazard stripes along a band of the texture.
            if (v > 0.4f && v < 0.6f) {
                // The pattern repeats every 1/12 along u, half yellow and half black. Twelve whole
                // repeats fit across the texture, so the slanted stripes join up at its sides.
                const bool yellow = std::fmod((u + v) * 12.0f, 1.0f) < 0.5f;
                image.At(x, y) = yellow ? Rgba{0.9f, 0.7f, 0.08f, 1} : Rgba{0.06f, 0.06f, 0.06f, 1};
            }
        }
    // Six bolts from 0.1 to 0.9 of the width, at a height below the striped band.
    for (int k = 0; k < 6; ++k)
        image.FillDisc(float(size) * (0.1f + 0.16f * float(k)), float(size) * 0.2f, 3.0f, {0.6f, 0.6f, 0.6f, 1});
    return image;
}

Image PaintShot(int size)
{
    // Opaque all over: the orange round the bright disc is part of the look and not a clear
    // border.
    Image image(size, size, {1, 0.6f, 0.1f, 1});
    image.FillDisc(float(size) * 0.5f, float(size) * 0.5f, float(size) * 0.3f, {1, 0.95f, 0.7f, 1}, 2.0f);
    return image;
}

Image PaintEarth(int size)
{
    static const Noise continents(1313), detail(1414), clouds(1515), swirl(1616);
    Image image(size, size);
    const float half = float(size) * 0.5f;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float dx = (float(x) + 0.5f - half) / half, dy = (float(y) + 0.5f - half) / half;
            // Texels outside the inscribed circle are held at radius 1, so the corners repeat the
            // colours of the rim.
            const float rho = std::min(1.0f, std::sqrt(dx * dx + dy * dy));
            // Radius becomes an angle from the top of the sphere: half way out is 8 degrees, the
            // edge 16.
            const float theta = rho * kEarthMapDegrees * kPi / 180.0f;
            const float phi = std::atan2(dy, dx);
            // The point of the unit sphere that this texel shows.
            const Vec3 p{std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi)};
            // Noise is sampled on the sphere itself, so nothing pinches at the centre or breaks
            // where the angle wraps. The cap reaches about 1.9 noise units from its middle, as 7
            // times the sine of 16 degrees.
            const Vec3 q = p * 7.0f;
            // The small slope along x tips the balance, giving more land towards +x and more sea
            // towards -x.
            const float land = continents.Fractal(q.x + 3, q.y, q.z + 5, 6) + 0.08f * (p.x - 0.1f);
            const float fine = detail.Fractal(q.x * 4, q.y * 4, q.z * 4, 4);
            const float coast = 0.52f;
            Rgba c;
            if (land < coast) {
                // The edges are reversed so that depth grows as land falls: 0.52 is shore, 0.46
                // half deep and 0.40 or less fully deep.
                const float depth = Smoothstep(coast, coast - 0.12f, land);
                c = MixRgba({0.1f, 0.42f, 0.55f, 1}, {0.02f, 0.1f, 0.3f, 1}, depth);
            } else {
                const float height = Smoothstep(coast, coast + 0.2f, land);
                const float dry = Smoothstep(0.45f, 0.65f, fine + 0.3f * (p.z + 0.2f));
                Rgba green = MixRgba({0.16f, 0.36f, 0.12f, 1}, {0.3f, 0.42f, 0.18f, 1}, fine);
                Rgba desert = MixRgba({0.62f, 0.52f, 0.32f, 1}, {0.75f, 0.62f, 0.4f, 1}, fine);
                c = MixRgba(green, desert, dry);
                // Rock goes over the vegetation before snow goes over the rock, so the highest
                // ground ends up white.
                c = MixRgba(c, {0.45f, 0.4f, 0.35f, 1}, Smoothstep(0.5f, 0.9f, height));
                // Fine noise makes the snow line uneven: at height 0.75, a fine value of 0.7 gives
                // partial snow and 0.3 gives none.
                c = MixRgba(c, {0.92f, 0.93f, 0.95f, 1}, Smoothstep(0.82f, 0.95f, height + 0.2f * fine));
                // Relief lit from the sun's side.
                c = Scale(c, 0.85f + 0.3f * (fine - 0.5f));
            }
            // Clouds: banded swirls over everything.
            const float warp = swirl.Fractal(q.x * 0.8f, q.y * 0.8f, q.z * 0.8f, 3) * 4.0f;
            // The same warp shifts x and z, bending the pattern into swirls, and the larger factor
            // on z squeezes it that way so the clouds draw out along x.
            const float cl = clouds.Fractal(q.x * 1.6f + warp, q.y * 1.6f, q.z * 2.6f + warp, 6);
            const float cover = Smoothstep(0.5f, 0.72f, cl);
            // Cover stops at 92%, so a trace of the ground shows through even the thickest cloud.
            c = MixRgba(c, {0.96f, 0.97f, 1.0f, 1}, cover * 0.92f);
            c.a = 1;
            image.At(x, y) = c;
        }
    return image;
}

Image PaintHaze(int size)
{
    Image image(size, size);
    const float half = float(size) * 0.5f;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float dx = (float(x) + 0.5f - half) / half, dy = (float(y) + 0.5f - half) / half;
            const float degrees = std::min(1.0f, std::sqrt(dx * dx + dy * dy)) * kEarthMapDegrees;
            // Seen from 1000 units, the haze shell (radius 978) shows the ground through its top
            // 6.7 degrees, the band just above the horizon from there to its own rim at 12.0,
            // and must be clear beyond, on its far side: a thin glow, brightest at the horizon.
            float a = Smoothstep(3.0f, 6.7f, degrees) * 0.35f + Smoothstep(6.2f, 7.0f, degrees) * 0.3f;
            // Multiplying fades both terms at once: alpha is 0.65 from 7.0 to 7.2 degrees, half
            // that at 9.6, and zero from 12 out to the corners.
            a *= 1.0f - Smoothstep(7.2f, 12.0f, degrees);
            // The colour runs from pale to deep blue over the same stretch in which alpha falls,
            // so the outer haze gets bluer as it thins.
            const Rgba c = MixRgba({0.6f, 0.82f, 1.0f, 1}, {0.15f, 0.3f, 0.9f, 1}, Smoothstep(6.8f, 11.0f, degrees));
            image.At(x, y) = {c.r, c.g, c.b, a};
        }
    return image;
}
