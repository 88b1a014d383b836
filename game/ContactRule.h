// The contact rule: what a contact between two bodies does to the game (a shot struck, sparks,
// smoke, a hit point). The app gives it to App's world (PhysicsMgr::SetContactHandler); the world's
// contact walk calls it with the two bodies' records.
#pragma once

struct CollisionRecord;

// The contact handler, called by the walk for each contact point with the records of its first and
// second body, the one that entered the world earlier first; their scratch fields describe the
// point. A projectile second is removed (RemoveStruckProjectile); a projectile second against the
// craft or an enemy throws sparks from the first body's contact point along its normal (smoke too
// below 50 hit points, tied to the struck object) and costs the first object one hit point (which
// may kill it). Every other pair has no effect here. Spawns into App.gameObjMgr's effect list.
void HandleContact(CollisionRecord* first, CollisionRecord* second);

// Takes a projectile that struck something out of play; `projectile` is the record of its body,
// valid for this call only (it is destroyed with the shot). A shot of an emitter goes through
// Emitter::RemoveParticle, which destroys it; any other projectile only leaves the world, so it is
// not reported again.
void RemoveStruckProjectile(CollisionRecord* projectile);
