// skyvane-3ds-dump: prints a 3DS file's chunk tree and every value the chunk printer has a label for,
// so a modder can see what a mesh holds. Usage: skyvane-3ds-dump FILE
#include <cstdio>
#include <vector>

#include "debug/ChunkPrinter.h"
#include "debug/ChunkReader.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: skyvane-3ds-dump FILE\n");
        return 2;
    }
    std::vector<uint8_t> bytes;
    Chunk3dsError error;
    if (!ReadFile3ds(argv[1], bytes, error)) {
        std::fflush(stdout);
        std::fprintf(stderr, "skyvane-3ds-dump: %s: %s\n", argv[1], error.reason.c_str());
        return 1;
    }
    ChunkPrinter printer(stdout);
    if (!ReadChunks3ds(bytes.data(), bytes.size(), printer, error, stdout)) {
        std::fflush(stdout);
        std::fprintf(stderr, "skyvane-3ds-dump: %s: broken at offset %zu: %s\n", argv[1], error.offset,
                     error.reason.c_str());
        return 1;
    }
    return 0;
}
