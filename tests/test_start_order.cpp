// The order of StartUp's last steps: the frame counter's font is built, then the random generator is
// seeded. The real StartUp (log, SDL, the question answered "n", a real window) in this process,
// with FreeType's face loader and the C library's srand wrapped to note each call.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include "app/App.h"
#include "tests/support/TempDir.h"
#include "tests/support/XServer.h"

namespace {

bool noting = false;
std::vector<std::string> calls;

} // namespace

// Both wrap the real function, found after this executable in the lookup order.
extern "C" FT_Error FT_New_Face(FT_Library library, const char* path, FT_Long index, FT_Face* face)
{
    using Real = FT_Error (*)(FT_Library, const char*, FT_Long, FT_Face*);
    static Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "FT_New_Face"));
    if (noting)
        calls.push_back(std::string("font ") + path);
    return real(library, path, index, face);
}

extern "C" void srand(unsigned int seed) noexcept
{
    using Real = void (*)(unsigned int);
    static Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "srand"));
    if (noting)
        calls.push_back("srand");
    real(seed);
}

namespace {

TEST(StartUp, BuildsTheFrameCountersFontThenSeedsTheRandomGenerator)
{
    XServer x;
    if (!std::getenv("DISPLAY")) {
        ASSERT_TRUE(x.Start()) << "no X server for the window";
        setenv("DISPLAY", x.DisplayName().c_str(), 1);
    }
    TempDir dir;   // log.txt goes here; without a font file the font's load fails, and is still tried
    ASSERT_EQ(chdir(dir.Path().c_str()), 0);
    std::ungetc('n', stdin);

    noting = true;
    StartUp();
    noting = false;

    const std::vector<std::string> expected = {"font fonts/VeraMono.ttf", "srand"};
    EXPECT_EQ(calls, expected);
}

} // namespace
