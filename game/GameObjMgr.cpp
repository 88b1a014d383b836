// GameObjMgr: construction and teardown of the object owner (the definition readers are in
// game/Definitions.cpp). Used through App.gameObjMgr.
#include "game/GameObjMgr.h"

// The records start all zero through their own initialisers.
GameObjMgr::GameObjMgr() = default;

GameObjMgr::~GameObjMgr() = default;

// Turrets are not built yet: a closed TURRENT block is read and its record dropped.
bool GameObjMgr::MakeTurret(const TurretDesc& /*desc*/)
{
    return true;
}
