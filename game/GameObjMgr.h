// GameObjMgr: owner of every game object and reader of the three definition files.
// One instance, App.gameObjMgr; InitializeApp starts it and the frame draws and updates through it.
#pragma once

#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <LinearMath/btVector3.h>

#include "game/Definitions.h"
#include "game/Emitter.h"

class Actor;
class GameObj;

// Owns every game object: the craft in slot 0, the satellite in slot 1 (the other slots stay
// empty) and the satellite's turrets in their own list. Objects are made once by Init and live
// until the manager goes; a destroyed one stays in place, hidden. The definition readers live in
// game/Definitions.cpp. Built with App and destroyed at exit (the objects' bodies leave the world
// as they are released); every call comes from the main thread.
class GameObjMgr {
public:
    static constexpr int kSlotCount = 128;

    GameObjMgr();
    virtual ~GameObjMgr();
    GameObjMgr(const GameObjMgr&) = delete;
    GameObjMgr& operator=(const GameObjMgr&) = delete;

    // Reads the three definition files, makes the craft, the satellite and the turrets in that
    // order and puts their bodies into App.physicsMgr's world, which must exist. False at the first
    // step that fails (that step has logged why); the game cannot start then. Call once.
    bool Init();
    // The craft once its Init has succeeded, else null. Owned here.
    Actor* Player() const { return player; }
    // The object in slot 1, the satellite; null before Init has made it. Owned here.
    Actor* Satellite() const;
    // Every slot object's bodies into the world in slot order, then every turret's in list order.
    void AddToPhysics();
    // One frame of drawing: every visible object at its main body's transform followed by its gun,
    // the hidden craft's gun alone (its shots fly on), the visible turrets likewise, then every
    // effect emitter. Moves every shot and particle. Model-view matrix mode at identity, GL current.
    void Draw();
    // Every slot object's Update in slot order, dead or alive, then every turret's. After the step.
    void Update();

    // The object in `slot` (0 to kSlotCount - 1), or null. Owned here.
    GameObj* Slot(int slot) const;
    // The turrets in file order. Owned here.
    const std::vector<std::unique_ptr<GameObj>>& Turrets() const { return turrets; }

    // --- Definition files. Each reader opens `path` (relative to the working folder); when it
    // cannot it logs "<path>: cannot open: <reason>\n" and returns false. On a syntax error, or a
    // value outside its bounds (game/Definitions.h), it logs "Error parsing <kind> data at line N\n"
    // (with ": <what is wrong>" before the line feed for a value or a turret naming one node twice),
    // then "<path>: cannot read: <reason>\n" when the file could not be read, and returns false.
    // A UTF-8 byte-order mark at the start is skipped, with a log line. Call at start-up only.

    // Fills actorDescs[0] from PLAYER blocks and actorDescs[1] from ENEMY blocks.
    bool ReadActors(const char* path);
    // Fills projectileDesc from BULLET blocks.
    bool ReadProjectiles(const char* path);
    // Makes one turret per TURRENT block, in file order (MakeTurret). Call once the satellite exists.
    bool ReadTurrets(const char* path);

    // Block parsers: read from the line after BEGIN up to and including END, adding one to `line`
    // for every read attempted. False at a keyword not in the block's table, a missing or malformed
    // value, a value outside its bounds (then parseProblem says why), a TURRENT block whose SEC_BODY
    // is its MAIN_BODY (at END, likewise), or the end of the file before END. `index` 0 or 1
    // (actors), always 0 (projectiles).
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
    // whose lifetime reached 0. When there are effects, what was drawn before them is flushed to GL,
    // then every 16 effects. As a burst of effects burns out (each time the list has fallen to half
    // the most it held since the last time, and by 16 or more), the renderer is finished and the
    // heap's free pages go back to the system. Called by the draw step after the objects. GL
    // context current.
    void DrawEffects();
    Emitter* FirstEffect() const { return firstEffect.get(); }   // null when the list is empty
    Emitter* LastEffect() const { return lastEffect; }

protected:
    // Turns one closed TURRENT block into a turret; false fails the block. `desc` lives only for
    // the call.
    virtual bool MakeTurret(const TurretDesc& desc);
    // Appends a made turret to the list (MakeTurret's last step). The manager owns it from now on.
    void AddTurret(std::unique_ptr<GameObj> turret);
    // The gun the draw step advances for `obj` (an actor's or a turret's), or null when it has none.
    static Emitter* WeaponOf(GameObj* obj);

    // Why the last block parser failed, when a value broke its bounds or the turret's two nodes are
    // one ("MASS must be ..."); empty when it failed on the syntax alone or did not fail.
    std::string parseProblem;

private:
    // Draws `obj` at its main body's world transform, then advances and draws `weapon` (if any).
    static void DrawAt(GameObj* obj, Emitter* weapon);

    // Fields in their fixed order; the object slots go before the records, the turret and
    // effect lists after them.
    Actor* player = nullptr;        // slot 0 once its Init succeeded; not owned here (the slot owns it)
    std::array<std::unique_ptr<GameObj>, kSlotCount> objects;   // 0 craft, 1 satellite; owned
    ActorDesc actorDescs[2];        // index 0 from the PLAYER block, 1 from the ENEMY block
    ProjectileDesc projectileDesc;  // from the BULLET block
    std::vector<std::unique_ptr<GameObj>> turrets;   // in the turret file's order; owned
    std::unique_ptr<Emitter> firstEffect;   // head of the effect list; owns the chain of nodes
    Emitter* lastEffect = nullptr;          // tail of the effect list; not owned
    int mostEffects = 0;                    // most effects in the list since the heap last gave back
};
