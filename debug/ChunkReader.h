// ChunkReader: drives a ChunkPrinter (or ChunkMeshCollector) from the chunks of a 3DS file, on the
// bounds-checked chunk walker. Used by the skyvane-3ds-dump tool and its fuzz target.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "render/Chunks3ds.h"

class ChunkPrinter;

// Walks the 3DS image `bytes` (`size` bytes, only read during the call) and calls `printer`'s
// callback for every chunk it has one for, in file order, then EndOfFile once the whole image was
// walked. When `outline` is not null, each chunk's id, offset and length are written to it first,
// indented by depth. False at the first malformed chunk, with `error` holding the file offset and the
// reason; the callbacks made up to there stand. Logs nothing.
bool ReadChunks3ds(const uint8_t* bytes, size_t size, ChunkPrinter& printer, Chunk3dsError& error,
                   FILE* outline = nullptr);

// The same for the file at `path`: false, after one Log message naming the file, the offset and the
// reason, when it cannot be read or is malformed.
bool ReadChunkFile3ds(const char* path, ChunkPrinter& printer, FILE* outline = nullptr);

// The deepest chunk nesting the reader follows below the containers the walker opens itself.
constexpr int kMaxChunkNesting = 32;
