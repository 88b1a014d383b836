// Edits of definition files for tests and tools that run the game on changed data (the end-to-end
// tests, the screenshots, the soak).
#pragma once

#include <string>

// Inside every block of `text` that opens with "BEGIN `block`" (or only the `which`th of them,
// counted from 0, when `which` is not negative), the line of `keyword` becomes
// "    `keyword` `value`". False when no such line was found.
bool SetInBlock(std::string& text, const std::string& block, const std::string& keyword, const std::string& value,
                int which = -1);

// The same on the file at `path`, rewritten in place. False when it cannot be read or written, or
// when no such line was found.
bool SetInBlockOfFile(const std::string& path, const std::string& block, const std::string& keyword,
                      const std::string& value, int which = -1);

// Gives the craft of the data in `folder` a shield that no test's stay can wear down (HP 100000),
// for runs whose subject is the view, not the fight: the default shield ends a craft left to the
// turrets within seconds. False when actors/actors.txt there cannot be edited.
bool RaiseCraftShield(const std::string& folder);
