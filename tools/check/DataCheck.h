// DataCheck: checks a game data folder the way the game loads it and collects every problem.
// Used by skyvane-check (tools/check/main.cpp); runs without a window or a GL context.
#pragma once

#include <cstdio>
#include <set>
#include <string>
#include <vector>

typedef struct Lib3dsFile Lib3dsFile;

// One problem found. `fatal` ones stop the game at start; the others it plays on without.
struct DataProblem {
    std::string file;   // relative to the data folder, as the game names it
    int line = 0;       // in a definition file, 1-based; 0 elsewhere
    bool fatal = false;
    std::string reason;
};

// Runs every check on the data folder that is the working directory (the game's paths are
// relative to it): the three definition files, every mesh they name with the nodes they name,
// the Earth, every texture the game or a mesh material names, the sounds, the music and the font.
// Uses the game's readers; needs SDL's audio only (the dummy driver serves). One use per object.
class DataCheck {
public:
    void Run();
    const std::vector<DataProblem>& Problems() const { return problems; }
    // True when no problem stops the game.
    bool GameCanStart() const;

private:
    struct MeshUse;
    void CheckDefinitions();
    FILE* OpenDefinitionFile(const char* path);
    void CheckMesh(const MeshUse& use);
    void CheckBodyPoints(const MeshUse& use, Lib3dsFile* file);
    void CheckTextures();
    void CheckSounds();
    void CheckFont();
    void Add(const std::string& file, int line, bool fatal, const std::string& reason);
    void AddTexture(const std::string& path);

    std::vector<DataProblem> problems;
    std::vector<std::string> textures;      // paths in the order first named
    std::set<std::string> texturesNamed;
};
