// The generator's TGA writer: true-colour images in the four forms the game's reader takes
// (24 or 32 bit, uncompressed or run-length encoded). Used by every texture and picture routine.
#pragma once

#include <string>

#include "tools/datagen/Image.h"

enum class TgaForm { Raw24, Raw32, Rle24, Rle32 };

// Writes `image` to `path` with a bottom-left origin: the image's row 0 is the file's first row,
// the one the game shows at texture coordinate t = 0. Channels are rounded from [0, 1]; a 24-bit
// form drops alpha. False (with a message on stderr) when the file cannot be written.
bool WriteTga(const std::string& path, const Image& image, TgaForm form);
