// Scratch folders and whole-file helpers for tests.
#include "tests/support/TempDir.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

// Makes a uniquely named scratch folder and removes it again in the destructor, alongside helpers
// that read, write and copy whole files. If the folder cannot be made, path stays empty, and the
// destructor then touches nothing. CopyDataSet runs CopyTree once for each folder and stops at the
// first failure, leaving the folders already copied in place.
TempDir::TempDir()
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/skyvane-test-XXXXXX";
    if (char* made = mkdtemp(pattern.data()))
        path = made;
}

TempDir::~TempDir()
{
    if (path.empty())
        return;
    std::error_code ignored;
    // Tests may leave read-only folders behind; make them writable so they can be removed.
    for (auto& entry : std::filesystem::recursive_directory_iterator(path, ignored))
        std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
    // The loop above visits only what is inside the folder, so the folder itself needs its own
    // call.
    std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path, ignored);
}

bool WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failed open also ends here as false, because the stream stays in its failed state and the
    // write does nothing.
    return static_cast<bool>(out);
}

std::string ReadFile(const std::string& path)
{
    // A file that cannot be opened gives an empty string, the same as an empty file.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

bool CopyTree(const std::string& from, const std::string& to)
{
    std::error_code error;
    std::filesystem::create_directories(to, error);
    std::filesystem::copy(from, to,
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing,
                          error);
    // copy resets `error`, so the result is that of the copy; a target folder that could not be
    // made shows up there.
    return !error;
}

bool CopyDataSet(const std::string& from, const std::string& to)
{
    for (const char* folder : {"actors", "meshes", "textures", "fonts", "sounds", "music"}) {
        if (!CopyTree(from + "/" + folder, to + "/" + folder)) {
            std::fprintf(stderr, "cannot copy %s/%s into %s\n", from.c_str(), folder, to.c_str());
            return false;
        }
    }
    return true;
}
