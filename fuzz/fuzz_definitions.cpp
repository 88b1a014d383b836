// libFuzzer target for the three definition-file readers: each input is read as an actors,
// a projectiles and a turret file by a fresh GameObjMgr. Run by fuzz/run-all.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/FuzzSeeds.h"
#include "game/GameObjMgr.h"

namespace {

// The input lives in an in-memory file that the readers open by name like any other.
int memoryFile = -1;
std::string memoryPath;

const char* const kSeeds[] = {
    "BEGIN PLAYER\nMESH meshes/craft.3ds\nHP 100\nPRIME_AMMO 500\nSEC_AMMO 10\nMAX_ACCELER 1.5\nMASS 10\n"
    "CAMERAPOS 0 1 -5\nTEXTURE craft.tga\nKINEMATIC 0\nMAIN_BODY hull\nGUNPOS 0 0 3\nEND\n"
    "BEGIN ENEMY\nMESH meshes/satellite.3ds\nHP 300\nMASS 1000\nKINEMATIC 1\nMAIN_BODY core\nEND\n",
    "BEGIN BULLET\nMESH meshes/shot.3ds\nHP 1\nDAMAGE 1\nMASS 0.1\nMAIN_BODY shot\nEND\n",
    "BEGIN TURRENT\nMESH meshes/turret.3ds\nHP 20\nMAIN_BODY base\nSEC_BODY barrel\nPOSITION 0 10 0\n"
    "GAZE 0 0 1\nSIDE 1 0 0\nUP 0 1 0\nGAZEROT 0\nSIDEROT 90\nUPROT 0\nEND\n"
    "comment\nBEGIN TURRENT\n  HP 5\n\nEND\n",
    "BEGIN PLAYER\nHP5\nEND\n",
    "BEGINPLAYER\r\n\tMESH a\r\nEND trailing\r\nBEGIN PLAYER\nHP 1",
};

void MakeSeeds(const std::string& dir)
{
    int n = 0;
    for (const char* seed : kSeeds)
        WriteSeed(dir, "seed" + std::to_string(n++), seed);
}

// A field that lost its terminator would have been written past its end.
void CheckTerminated(const char* field, std::size_t size)
{
    if (strnlen(field, size) >= size)
        std::abort();
}

// The readers alone: a closed turret block is checked and dropped here instead of becoming a
// turret, which would load whatever mesh the input names.
class ReadersOnly : public GameObjMgr {
protected:
    bool MakeTurret(const TurretDesc& desc) override
    {
        for (const std::string* name : {&desc.meshPath, &desc.mainBodyName, &desc.secBodyName})
            if (name->size() > kDefTokenMax)
                std::abort();
        return true;
    }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    MakeSeedsWhenAsked(MakeSeeds);
    memoryFile = memfd_create("definitions", 0);
    if (memoryFile < 0) {
        std::perror("memfd_create");
        std::abort();
    }
    memoryPath = "/proc/self/fd/" + std::to_string(memoryFile);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (ftruncate(memoryFile, 0) != 0 || pwrite(memoryFile, data, size, 0) != static_cast<ssize_t>(size))
        std::abort();
    ReadersOnly mgr;
    mgr.ReadActors(memoryPath.c_str());
    mgr.ReadProjectiles(memoryPath.c_str());
    mgr.ReadTurrets(memoryPath.c_str());
    for (int i = 0; i < 2; ++i) {
        const ActorDesc& desc = mgr.GetActorDesc(i);
        CheckTerminated(desc.meshPath, sizeof desc.meshPath);
        CheckTerminated(desc.texturePath, sizeof desc.texturePath);
        CheckTerminated(desc.mainBodyName, sizeof desc.mainBodyName);
        if (desc.kind != 0 && desc.kind != 1)
            std::abort();
    }
    CheckTerminated(mgr.GetProjectileDesc().meshPath, sizeof mgr.GetProjectileDesc().meshPath);
    if (mgr.GetProjectileDesc().mainBodyName.size() > kDefTokenMax)
        std::abort();
    return 0;
}
