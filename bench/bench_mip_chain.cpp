// Mipmap building benchmarks: the game's own builder (render/MipChain.h) against gluBuild2DMipmaps,
// which it reproduces texel for texel, on the sizes of the start-up textures: a 1024 x 1024 sky
// face and a 1024 x 768 picture (rescaled to 1024 x 1024 first). Run by `make bench` under Xvfb.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include <GL/gl.h>
#include <GL/glu.h>

#include "render/MipChain.h"
#include "tests/support/GlContext.h"

namespace {

std::vector<unsigned char> RandomImage(int width, int height)
{
    std::vector<unsigned char> bytes(static_cast<size_t>(width) * height * 3);
    std::mt19937 random(7);
    for (unsigned char& b : bytes)
        b = static_cast<unsigned char>(random());
    return bytes;
}

// The levels alone, on the CPU: what a start-up worker does.
void BM_MipChainBuild(benchmark::State& state)
{
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    const std::vector<unsigned char> image = RandomImage(width, height);
    for (auto _ : state) {
        MipChain chain;
        benchmark::DoNotOptimize(chain.Build(image.data(), width, height, 3));
    }
}
BENCHMARK(BM_MipChainBuild)->Args({1024, 1024})->Args({1024, 768})->Unit(benchmark::kMillisecond);

// A whole texture, levels built and uploaded, by the game's builder or by GLU (range 2: 1 for GLU).
void BM_MipmappedTexture(benchmark::State& state)
{
    if (!EnsureGlContext()) {
        state.SkipWithError("no GL context");
        return;
    }
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    const bool glu = state.range(2) != 0;
    const std::vector<unsigned char> image = RandomImage(width, height);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (auto _ : state) {
        GLuint texture = 0;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        if (glu)
            gluBuild2DMipmaps(GL_TEXTURE_2D, 4, width, height, GL_RGB, GL_UNSIGNED_BYTE, image.data());
        else
            BuildMipmaps(image.data(), width, height, GL_RGB);
        glFinish();
        glDeleteTextures(1, &texture);
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
}
BENCHMARK(BM_MipmappedTexture)
    ->ArgNames({"w", "h", "glu"})
    ->Args({1024, 1024, 0})
    ->Args({1024, 1024, 1})
    ->Args({1024, 768, 0})
    ->Args({1024, 768, 1})
    ->Unit(benchmark::kMillisecond);

} // namespace
