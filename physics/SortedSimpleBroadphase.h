// SortedSimpleBroadphase: the simple broadphase (every pair tested each pass) over a sorted pair
// cache. Built by PhysicsMgr::Init, and by the frame benchmark's bare world.
#pragma once

#include <BulletCollision/BroadphaseCollision/btSimpleBroadphase.h>

// The world's collision detection runs twice a game step (inside the sub-step and once more for
// the positions after it), and each pass tests every pair of bodies. Over the default hashed cache
// a pass also looks every pair that does not overlap up in the cache, to drop it if present; the
// sorted cache defers that: the pass tests boxes only and then drops the stale pairs from its own
// short list. The pairs found and the bodies' order within each pair are the same.
class SortedSimpleBroadphase : public btSimpleBroadphase {
public:
    // Room for `maxProxies` bodies. Owns its pair cache, which the base releases.
    explicit SortedSimpleBroadphase(int maxProxies);
};
