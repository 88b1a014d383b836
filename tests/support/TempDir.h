// A scratch folder for one test, removed with everything in it when the test ends.
#pragma once

#include <string>

class TempDir {
public:
    TempDir();                       // makes a fresh folder under $TMPDIR (or /tmp)
    ~TempDir();                      // removes it recursively
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return path; }
    std::string File(const std::string& name) const { return path + "/" + name; }

private:
    std::string path;
};

// Whole-file helpers for tests: false / empty on failure.
bool WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);
// Copies a folder tree (the generated data set, say) into `to`, which is made if needed.
bool CopyTree(const std::string& from, const std::string& to);
// Copies the six folders of a data set (actors, meshes, textures, fonts, sounds, music) from the
// folder `from` into `to`; false, with the folder named on stderr, when one cannot be copied.
bool CopyDataSet(const std::string& from, const std::string& to);
