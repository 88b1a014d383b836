// Definition file edits: one keyword's value set inside the blocks of one type.
#include "tests/support/DefinitionEdit.h"

#include <sstream>

#include "tests/support/TempDir.h"

// Rewrites a keyword's value in definition text, line by line. SetInBlock tracks whether the
// current line lies in a chosen block and replaces matching lines there; SetInBlockOfFile wraps it
// in a read and a write, and RaiseCraftShield is one fixed use of that.
bool SetInBlock(std::string& text, const std::string& block, const std::string& keyword, const std::string& value,
                int which)
{
    std::istringstream in(text);
    std::ostringstream out;
    std::string line;
    bool inside = false, changed = false;
    int seen = 0;   // blocks of the type so far
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string first, second;
        words >> first >> second;
        if (first == "BEGIN") {
            // Compared before seen goes up, so which = 1 picks the second block of the type.
            inside = second == block && (which < 0 || seen == which);
            seen += second == block;
        } else if (first == "END")
            inside = false;
        else if (inside && first == keyword) {
            // The whole line is replaced, including anything after the old value.
            line = "    " + keyword + " " + value;
            changed = true;
        }
        out << line << "\n";
    }
    text = out.str();
    return changed;
}

bool SetInBlockOfFile(const std::string& path, const std::string& block, const std::string& keyword,
                      const std::string& value, int which)
{
    std::string text = ReadFile(path);
    if (text.empty())
        return false;
    // When no line matched, the file is not written.
    return SetInBlock(text, block, keyword, value, which) && WriteFile(path, text);
}

bool RaiseCraftShield(const std::string& folder)
{
    return SetInBlockOfFile(folder + "/actors/actors.txt", "PLAYER", "HP", "100000");
}
