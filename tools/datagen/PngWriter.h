// The generator's PNG writer, for the contact sheet that shows the whole data set at a glance.
#pragma once

#include <string>

#include "tools/datagen/Image.h"

// Writes `image` as an 8-bit RGBA PNG, top row first (so it looks the way the game shows it).
// False (with a message on stderr) when the file cannot be written.
bool WritePng(const std::string& path, const Image& image);
