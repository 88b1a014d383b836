// The fuzz targets' seed writing (FuzzSeeds.h), linked into every target.
#include "fuzz/FuzzSeeds.h"

#include <cstdio>
#include <cstdlib>

void WriteSeed(const std::string& dir, const std::string& name, const std::string& bytes)
{
    if (std::FILE* file = std::fopen((dir + "/" + name).c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
}

void MakeSeedsWhenAsked(void (*makeSeeds)(const std::string& dir))
{
    if (const char* dir = std::getenv("SKYVANE_FUZZ_MAKE_SEEDS"))
        makeSeeds(dir);
}
