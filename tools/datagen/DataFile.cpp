// One generated file written whole (see DataFile.h).
#include "tools/datagen/DataFile.h"

#include <cstdio>

// Opens in binary mode so that no byte is translated, and closes the file even after a short
// write; success needs both the full count and a close that returns 0.
bool WriteDataFile(const std::string& path, const void* data, size_t size)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        std::fprintf(stderr, "skyvane-datagen: cannot write %s\n", path.c_str());
        return false;
    }
    const bool ok = std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && ok;
}
