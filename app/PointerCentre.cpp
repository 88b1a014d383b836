// PointerCentre: the game's own pointer recentring, in place of SDL's blocking one.
#include "app/PointerCentre.h"

#include <cstdlib>

bool PointerCentre::IsOwnWarp(const SDL_MouseMotionEvent& motion)
{
    if (!enabled || !pending || motion.x != targetX || motion.y != targetY)
        return false;
    // One warp excuses one event; a later motion ending on the same pixel counts as the player's.
    pending = false;
    return true;
}

void PointerCentre::Recentre()
{
    const SDL_Surface* surface = SDL_GetVideoSurface();
    if (!enabled || !surface)
        return;
    int x = 0, y = 0;
    SDL_GetMouseState(&x, &y);
    const int middleX = surface->w / 2, middleY = surface->h / 2;
    // In an 800 x 600 window nothing happens while x is 200 to 600 and y 150 to 450; leaving
    // either range warps to (400, 300).
    if (std::abs(x - middleX) <= surface->w / 4 && std::abs(y - middleY) <= surface->h / 4)
        return;
    targetX = middleX;
    targetY = middleY;
    pending = true;
    SDL_WarpMouse(static_cast<Uint16>(middleX), static_cast<Uint16>(middleY));
}
