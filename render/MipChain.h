// The mipmap levels of one texture image, built by the game's own code with exactly the texels that
// gluBuild2DMipmaps makes for it, in less time. Used by LoadTexture and the start-up preload.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include <GL/gl.h>

// All levels of one image, as gluBuild2DMipmaps(GL_TEXTURE_2D, 4, width, height, format,
// GL_UNSIGNED_BYTE, pixels) builds them: a side that is not a power of two is first rescaled to the
// nearer power of two, the larger one when halfway (an area-weighted box filter); then each level
// halves the one above it (a 2x2 box filter; a 2-tap one once a side is 1), no side below 1, down
// to 1 x 1. The levels are held as RGBA texels (an RGB image's alpha 255, as GL stores it); level 0
// of an RGBA image already a power of two in both sides is the image itself.
class MipChain {
public:
    MipChain() = default;
    MipChain(const MipChain&) = delete;   // its levels point into its own storage
    MipChain& operator=(const MipChain&) = delete;

    // The largest side (after the rescale) the builder takes on; larger images are left to GLU.
    static const int kLargestSide = 2048;

    // Builds every level of a `width` x `height` image of `components` (3: R,G,B or 4: R,G,B,A)
    // bytes per pixel, rows tightly packed. Needs no GL context; any thread, one chain per thread.
    // `pixels` stays the caller's and must stay valid and unchanged until Upload has run (level 0
    // may be uploaded from it). False, with nothing built, for an image the builder does not
    // reproduce (a side outside 1..kLargestSide after the rescale, other components).
    bool Build(const unsigned char* pixels, int width, int height, int components);

    // Uploads every built level into the texture bound to GL_TEXTURE_2D with glTexImage2D, internal
    // format 4, as gluBuild2DMipmaps does. False, with nothing uploaded, when the GL's state is one
    // the chain does not reproduce GLU under (any pixel unpack state but packed rows with
    // GL_UNPACK_ALIGNMENT 1, as LoadTexture sets it; a size the GL cannot hold): the caller then
    // builds with GLU. Main thread, context current.
    bool Upload() const;

    // The side GLU rescales a side of `side` pixels to: the nearer power of two, the larger one when
    // `side` is halfway (768 becomes 1024, 767 becomes 512).
    static int ScaledSide(int side);

private:
    bool MapPages(size_t bytes);   // `storage` of `bytes` (none for 0); false when none can be had

    struct Level {
        int width, height;
        const unsigned char* texels;
    };
    std::vector<Level> levels;
    // Pages of the chain's own, given back whole when it goes: a heap block of this size, freed,
    // stays with the allocator between the GL's textures for good.
    struct Unmap {
        size_t bytes;   // 0 in the empty pointer's deleter
        void operator()(unsigned char* pages) const;
    };
    std::unique_ptr<unsigned char, Unmap> storage;   // every level but a level 0 that is the caller's image
    int components = 0;
};

// The bound GL_TEXTURE_2D given all mipmap levels of `pixels` exactly as gluBuild2DMipmaps(
// GL_TEXTURE_2D, 4, width, height, format, GL_UNSIGNED_BYTE, pixels) gives them under the current
// unpack state: by MipChain where it reproduces GLU, by GLU otherwise. `format` is GL_RGB or GL_RGBA.
// Main thread, context current.
void BuildMipmaps(const unsigned char* pixels, int width, int height, GLenum format);
