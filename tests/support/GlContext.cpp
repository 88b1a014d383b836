// The in-process GL context of tests.
#include "tests/support/GlContext.h"

#include <SDL/SDL.h>

#include "tests/support/XServer.h"

bool EnsureGlContext(int width, int height)
{
    static bool ready = false;
    if (ready)
        return true;
    if (!EnsureDisplay())
        return false;
    if (SDL_Init(SDL_INIT_VIDEO) < 0)
        return false;
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 5);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 5);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 5);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    ready = SDL_SetVideoMode(width, height, 0, SDL_OPENGL) != nullptr;
    return ready;
}
