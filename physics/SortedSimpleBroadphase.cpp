// SortedSimpleBroadphase (see physics/SortedSimpleBroadphase.h): the simple broadphase that owns a
// sorted pair cache.
#include "physics/SortedSimpleBroadphase.h"

#include <new>

#include <BulletCollision/BroadphaseCollision/btOverlappingPairCache.h>
#include <LinearMath/btAlignedAllocator.h>

namespace {

// Allocated the way the base frees a cache it owns.
btOverlappingPairCache* NewSortedPairCache()
{
    void* memory = btAlignedAlloc(sizeof(btSortedOverlappingPairCache), 16);
    return new (memory) btSortedOverlappingPairCache();
}

} // namespace

SortedSimpleBroadphase::SortedSimpleBroadphase(int maxProxies) : btSimpleBroadphase(maxProxies, NewSortedPairCache())
{
    // Owning it is also what makes the base drop the pairs that stopped overlapping after each pass.
    m_ownsPairCache = true;
}
