// TurretRecorder: records the turret descriptions instead of building turrets.
#include "tests/support/TurretRecorder.h"

bool TurretRecorder::MakeTurret(const TurretDesc& desc)
{
    if (static_cast<int>(made.size()) + 1 == refuse)
        return false;
    made.push_back(desc);
    return true;
}
