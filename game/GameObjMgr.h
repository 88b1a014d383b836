// GameObjMgr: owner of every game object and reader of the three definition files.
// One instance, App.gameObjMgr; InitializeApp starts it and the frame draws and updates through it.
#pragma once

#include <cstdio>

#include "game/Definitions.h"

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

protected:
    // Turns one closed TURRENT block into a turret; false fails the block. `desc` lives only for
    // the call. Until turrets can be built, the record is dropped here.
    virtual bool MakeTurret(const TurretDesc& desc);

private:
    // Fields in their fixed order; the object slots go before the records, the turret and
    // effect lists after them.
    ActorDesc actorDescs[2];        // index 0 from the PLAYER block, 1 from the ENEMY block
    ProjectileDesc projectileDesc;  // from the BULLET block
};
