// The three definition files the game reads at start-up (actors, projectiles, turrets), written
// from the design values, with a modder's note on every value after the first block.
#pragma once

#include <string>

// Writes actors/actors.txt, actors/projectiles.txt and actors/turrent.txt under `root`.
// False (with a message on stderr) when a file cannot be written.
bool WriteDefinitionFiles(const std::string& root);
