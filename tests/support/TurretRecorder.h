// A GameObjMgr that keeps the turret records it is handed instead of building turrets; used by the
// definition, data generator and soak tests to see what the turret file holds.
#pragma once

#include <vector>

#include "game/GameObjMgr.h"

class TurretRecorder : public GameObjMgr {
public:
    std::vector<TurretDesc> made;   // the records, in the turret file's order
    int refuse = 0;                 // the n-th turret (from 1) fails to be made; 0: none fails

protected:
    bool MakeTurret(const TurretDesc& desc) override;
};
