// The in-process GL context of tests.
#include "tests/support/GlContext.h"

#include <GL/gl.h>
#include <SDL/SDL.h>

#include <cstdio>
#include <cstdlib>

#include "tests/support/XServer.h"

bool EnsureGlContext(int width, int height)
{
    static bool ready = false;
    if (ready)
        return true;
    if (!EnsureDisplay())
        return false;
    // A shared server busy with many test processes at once may refuse a connection for a moment.
    // SDL would then fall back to a text-mode driver without OpenGL, so it is held to X.
    setenv("SDL_VIDEODRIVER", "x11", 0);
    int tries = 0;
    while (SDL_Init(SDL_INIT_VIDEO) < 0) {
        if (++tries == 100) {
            std::fprintf(stderr, "EnsureGlContext: SDL_Init: %s\n", SDL_GetError());
            return false;
        }
        SDL_Delay(50);
    }
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 5);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 5);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 5);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // xvfb-run's server resets when its last client leaves and refuses connections meanwhile, which
    // the mode set can meet too.
    for (tries = 0; !ready && tries < 20; ++tries) {
        ready = SDL_SetVideoMode(width, height, 0, SDL_OPENGL) != nullptr;
        if (!ready)
            SDL_Delay(100);
    }
    if (!ready)
        std::fprintf(stderr, "EnsureGlContext: SDL_SetVideoMode: %s\n", SDL_GetError());
    return ready;
}

unsigned int MakeSolidTexture(unsigned char r, unsigned char g, unsigned char b)
{
    GLuint texture = 0;
    const unsigned char pixel[3] = {r, g, b};
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 1, 1, 0, GL_RGB, GL_UNSIGNED_BYTE, pixel);
    return texture;
}
