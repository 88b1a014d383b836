// Writing one generated file: the byte and text writers of the generator (sounds, music, textures,
// definitions) all end here, so a file that cannot be written is named the same way.
#pragma once

#include <cstddef>
#include <string>

// Writes `size` bytes at `data` to `path`, replacing it. False, with the path named on stderr, when
// the file cannot be opened; false as well when a write or the close fails.
bool WriteDataFile(const std::string& path, const void* data, size_t size);
