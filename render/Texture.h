// TGA images as OpenGL textures, and the registry that finds a texture by its file name in any case.
// Used by the screens, the backdrop, mesh materials, actors, effects and the HUD.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>

#include <GL/gl.h>

// What one load fills in. The caller owns the record; `pixels` is malloc'd by LoadTGA and lives only
// until LoadTexture has built the texture (a caller of LoadTGA alone frees it with free()).
struct Texture {
    unsigned char* pixels = nullptr;  // width x height pixels, rows in file order, R,G,B(,A) bytes
    uint32_t bitsPerPixel = 0;        // 24 or 32, from the file
    uint32_t width = 0;               // pixels per row, from the file
    uint32_t height = 0;              // rows, from the file
    uint32_t textureId = 0;           // GL texture name made by LoadTexture; 0 when none
    uint32_t format = 0;              // GL_RGB for 24-bit images, GL_RGBA for 32-bit ones
};

// Reads a 24- or 32-bit true-colour TGA (type 2 uncompressed or type 10 run-length) from `path`
// into `texture.pixels` and fills the size, depth and format. On any failure shows one error notice
// (ShowMessageBox) with the path, leaves `pixels` null and returns false. The file is always closed.
// Main thread; needs no GL context.
bool LoadTGA(Texture& texture, const char* path);

// What a failed read shows: the notice's text and caption (static strings; null after a read).
struct TgaNotice {
    const char* text = nullptr;
    const char* caption = nullptr;
};

// LoadTGA without the notice: a failure's text and caption are handed back in `notice`, for the
// caller to show with ShowMessageBox and the path on the main thread. Needs no GL context; any
// thread (the reader keeps no state between calls).
bool ReadTGAFile(Texture& texture, const char* path, TgaNotice& notice);

// The reader behind LoadTGA, for an already open stream positioned at the file's start (a test or
// the fuzzer hands it an in-memory stream). `path` only labels the notices. Does not close `file`.
// A header claiming more pixels than the rest of the stream could hold is refused with the message
// a short file gets, before anything is allocated.
bool ReadTGA(Texture& texture, std::FILE* file, const char* path);

// LoadTGA, then one mipmapped GL texture from the pixels (rows in file order: the first file row is
// t = 0), its name in `texture.textureId`; the pixels are released. Logs "<path> is 32 bit" for RGBA
// images. False only when LoadTGA fails (textureId is then 0). Needs the game's GL context current.
// A path the start-up preload (StartUpTextures) has read for a record no load has touched yet is
// taken from there: the same record, notice, log line and texture, sooner.
bool LoadTexture(std::string path, Texture& texture);

// The file a TextureMgr name is read from: "textures/" + `name`, exactly as given.
std::string TextureFile(const std::string& name);

// Texture names by upper-cased file name. Entries and textures live until the program ends; an insert
// never replaces an entry. Main thread, with the GL context current for Load.
class TextureMgr {
public:
    // Loads TextureFile(`name`) with LoadTexture and registers the new texture under the upper-cased
    // name unless that key is taken. Returns the new texture, 0 when the file cannot be loaded
    // (nothing is registered then). A second load of a name makes a second texture.
    GLuint Load(std::string name);

    // The texture registered under the upper-cased `name`, or 0; adds nothing. Cheap enough per frame.
    GLuint Get(std::string name) const;

    // How many names are registered.
    size_t Count() const { return textures.size(); }

private:
    std::map<std::string, GLuint> textures;
};
