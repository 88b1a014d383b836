// Broken copies of the generated game data, one row per fault: a definition file missing, empty,
// with an unknown keyword, an unclosed block or an over-long token; a mesh truncated, corrupted or
// without a node its definition names; a texture truncated, of the wrong type or depth or claiming
// 65535 x 65535 pixels; a sound or the music truncated, not audio, a folder, unreadable or with a
// header the mixer cannot survive; the font missing, or a bitmap font in its place; definition
// values that are not finite or out of their bounds, a turret naming one node for both bodies, a
// mesh point at 1e30; a definition file unreadable, a folder, or starting with a byte-order mark.
// Some rows hold valid files instead (music the decoder finds after zeros or tags, legal values at
// their bounds, a flat disc of 200 faces), which the game must play with and the checker pass.
// Shared by the bad-data end-to-end test of the game and the data checker's test.
#pragma once

#include <string>
#include <vector>

struct BadDataRow {
    std::string name;                   // a label for test output: letters, digits and '_'
    std::string file;                   // the broken file, relative to the run folder
    bool remove = false;                // the file is deleted ...
    bool directory = false;  // the file is replaced by an empty folder
    bool unreadable = false;  // the file is kept but cannot be read by the game
    std::string bytes;                  // ... or replaced by these bytes
    bool fatal = false;                 // the game must refuse to start (exit code 1)
    std::vector<std::string> messages;  // exact texts the game's log must hold, in this order
    std::string checkReason;            // what skyvane-check must say on the line naming `file`;
                                        // empty: it must find nothing wrong with `file`
    int checkLine = 0;                  // ... and the line it names there (definition files), or 0
    std::vector<std::string> absent;    // texts the game's log must not hold

    // Breaks the copy of the data in `runDir`. False when the file cannot be written or removed.
    // An `unreadable` file has mode 000: run the game or the checker with keepFileModes
    // (ProcessOptions), since root reads it anyway.
    bool Apply(const std::string& runDir) const;
};

// The rows for the generated data in `dataDir` (the build's run folder): line numbers, offsets and
// texts come from the files there, so the rows follow the generator. Empty when the data is absent.
std::vector<BadDataRow> BadDataRows(const std::string& dataDir);
