// GameObjMgr: owner of every game object and reader of the three definition files.
// One instance, App.gameObjMgr; InitializeApp starts it and the frame draws and updates through it.
#pragma once

#include <cstdio>
#include <memory>

#include <LinearMath/btVector3.h>

#include "game/Definitions.h"
#include "game/Emitter.h"

class GameObj;

// Holds the definition records read at start-up (the readers live in game/Definitions.cpp).
// Built with App and destroyed at exit; every call comes from the main thread.
class GameObjMgr {
public:
    GameObjMgr();
    virtual ~GameObjMgr();
    GameObjMgr(const GameObjMgr&) = delete;
    GameObjMgr& operator=(const GameObjMgr&) = delete;

    // --- Definition files. Each reader opens `path` (relative to the working folder) and returns
    // false without a message of its own when it cannot; on a syntax error it logs
    // "Error parsing <kind> data at line N\n" and returns false. Call at start-up only.

    // Fills actorDescs[0] from PLAYER blocks and actorDescs[1] from ENEMY blocks.
    bool ReadActors(const char* path);
    // Fills projectileDesc from BULLET blocks.
    bool ReadProjectiles(const char* path);
    // Makes one turret per TURRENT block, in file order (MakeTurret). Call once the satellite exists.
    bool ReadTurrets(const char* path);

    // Block parsers: read from the line after BEGIN up to and including END, adding one to `line`
    // for every read attempted. False at a keyword not in the block's table, a missing or malformed
    // value, or the end of the file before END. `index` 0 or 1 (actors), always 0 (projectiles).
    bool ParseActorBlock(int index, FILE* file, int& line);
    bool ParseProjectileBlock(int index, FILE* file, int& line);
    bool ParseTurretBlock(FILE* file, int& line);

    // The records the readers filled; valid for the manager's life.
    const ActorDesc& GetActorDesc(int index) const { return actorDescs[index]; }   // 0 PLAYER, 1 ENEMY
    const ProjectileDesc& GetProjectileDesc() const { return projectileDesc; }

    // --- Effects (game/Effects.cpp): free-standing emitters in a list the manager owns, each
    // discarded with its particles when its lifetime runs out. Main thread only, between draws.

    // A new emitter with the default settings, appended at the end of the list; owned by the list.
    Emitter* NewEffectEmitter();
    // Unlinks and discards `e` with its particles; returns the node that followed it, or null.
    // A null `e` returns null. `e` must be in this list.
    Emitter* RemoveEffectEmitter(Emitter* e);
    // Ten yellow streaks at `point` (world units) along `dir`, which is normalised in place; the
    // emitter lives 30 frames.
    Emitter* SpawnSparks(const btVector3& point, btVector3& dir);
    // White puffs from `point` along `dir` (normalised in place), one every second frame for 300
    // frames while `owner` (not owned; it must outlive the emitter) is visible.
    Emitter* SpawnSmoke(const btVector3& point, btVector3& dir, GameObj* owner);
    // A fire ball and a spray of sparks of size `size` (2 craft and turret, 5 satellite) at
    // `point`; lives 50 * size frames. Returns the second (sparks) emitter.
    Emitter* SpawnExplosion(const btVector3& point, int size);
    // One frame of every effect, first to last: Trigger, StepAndDraw, and removal of each emitter
    // whose lifetime reached 0. Called by the draw step after the objects. GL context current.
    void DrawEffects();
    Emitter* FirstEffect() const { return firstEffect.get(); }   // null when the list is empty
    Emitter* LastEffect() const { return lastEffect; }

protected:
    // Turns one closed TURRENT block into a turret; false fails the block. `desc` lives only for
    // the call. Until turrets can be built, the record is dropped here.
    virtual bool MakeTurret(const TurretDesc& desc);

private:
    // Fields in their fixed order; the object slots go before the records, the turret and
    // effect lists after them.
    ActorDesc actorDescs[2];        // index 0 from the PLAYER block, 1 from the ENEMY block
    ProjectileDesc projectileDesc;  // from the BULLET block
    std::unique_ptr<Emitter> firstEffect;   // head of the effect list; owns the chain of nodes
    Emitter* lastEffect = nullptr;          // tail of the effect list; not owned
};
