// Definition files: BEGIN ... END blocks first, then notes, which the game's readers skip.
#include "tools/datagen/DefinitionFiles.h"

#include <cstdio>
#include <string>

#include "tools/datagen/DataFile.h"
#include "tools/datagen/Design.h"

namespace {

// Composes three texts in memory, joining fixed wording with the constants of the design
// namespace, and saves them one after another. Floats pass through Num and positions through Vec,
// so they come out in one short decimal form, while integers go through std::to_string. The turret
// text is the one built in a loop, from the table of mounts. Writing starts after the last text is
// complete, and this helper hands the string's bytes over unchanged, without a terminating zero.
bool Write(const std::string& path, const std::string& text)
{
    return WriteDataFile(path, text.data(), text.size());
}

// Numbers as the files show them: no exponent, trailing zeros trimmed.
std::string Num(float v)
{
    char buffer[32];
    // Two decimals are kept and the rest is rounded away, so a design value that needs finer steps
    // would not survive the trip into the file.
    std::snprintf(buffer, sizeof buffer, "%.2f", double(v));
    std::string s = buffer;
    // The text still holds its decimal point here, so the trimming cannot reach the digits before
    // it: 5000 goes from "5000.00" to "5000." and then, by the next step, to "5000", while 158.58
    // stays as it is.
    while (!s.empty() && s.back() == '0')
        s.pop_back();
    if (!s.empty() && s.back() == '.')
        s.pop_back();
    // A tiny negative such as -0.001 prints as "-0.00" and is trimmed to "-0"; the sign is dropped
    // so that it reads as plain zero.
    return s == "-0" ? "0" : s;
}

// The three parts are separated by single spaces: kCraftGun becomes "72 -3 40".
std::string Vec(Vec3 v)
{
    return Num(v.x) + " " + Num(v.y) + " " + Num(v.z);
}

} // namespace

// The directory `root`/actors must exist beforehand, because the files are opened with fopen,
// which creates no directories.
bool WriteDefinitionFiles(const std::string& root)
{
    using namespace design;
    // The std::string around a node name is needed because a literal and a char pointer cannot be
    // joined with +. The notes spell many figures as plain text, so they have to be edited along
    // with Design.h: 300 hits at 8.6 shots a second give the 35 seconds, and 0.125 x 16 adds 2 per
    // frame, which makes 120 after 60 frames.
    const std::string actors =
        "BEGIN PLAYER\n"
        "    MESH meshes/fighter.3ds\n"
        "    TEXTURE textures/fighter.tga\n"
        "    MAIN_BODY " + std::string(kCraftNode) + "\n"
        "    HP " + std::to_string(kCraftHitPoints) + "\n"
        "    PRIME_AMMO 1000\n"
        "    SEC_AMMO 0\n"
        "    MAX_ACCELER " + Num(kCraftMaxAcceleration) + "\n"
        "    MASS " + Num(kCraftMass) + "\n"
        "    CAMERAPOS 0 0.7 14\n"
        "    GUNPOS " + Vec(kCraftGun) + "\n"
        "    KINEMATIC 0\n"
        "END\n"
        "\n"
        "BEGIN ENEMY\n"
        "    MESH meshes/satellite.3ds\n"
        "    TEXTURE textures/satmetal.tga\n"
        "    MAIN_BODY " + std::string(kSatelliteMainNode) + "\n"
        "    HP " + std::to_string(kSatelliteHitPoints) + "\n"
        "    PRIME_AMMO 0\n"
        "    SEC_AMMO 0\n"
        "    MAX_ACCELER 0\n"
        "    MASS " + Num(kSatelliteMass) + "\n"
        "    CAMERAPOS 0 0 0\n"
        "    GUNPOS 0 0 0\n"
        "    KINEMATIC 1\n"
        "END\n"
        "\n"
        "Notes for modders (the game reads only the blocks above; these lines are skipped).\n"
        "PLAYER is the craft you fly; it starts at (0, 0, -2000) facing the satellite along +z.\n"
        "ENEMY is the satellite; it stands at the origin.\n"
        "MESH        the 3DS file. The craft has one object node; every other node would start at the\n"
        "            world origin instead of with the craft.\n"
        "TEXTURE     a TGA the actor loads for itself (the meshes' materials name their own textures).\n"
        "MAIN_BODY   the mesh node that carries the actor; its bounding box sets how hard it is to turn.\n"
        "HP          hits the actor takes before it explodes: " + std::to_string(kCraftHitPoints) + " for the craft, 300 for the satellite\n"
        "            (about 35 seconds of steady fire at the gun's 8.6 shots a second).\n"
        "PRIME_AMMO, SEC_AMMO  kept with the actor; the guns never run dry.\n"
        "MAX_ACCELER forward thrust: each frame of thrust adds 0.065 x this to the speed\n"
        "            (12: about 140 units a second after three seconds).\n"
        "MASS        mass of every body. Strafing adds 0.125 x mass to the speed per frame (16: 120\n"
        "            units a second after one second); turning slows with mass times size squared.\n"
        "CAMERAPOS   kept with the actor; the cockpit camera sits 14 ahead and 0.7 up.\n"
        "GUNPOS      the muzzle in the actor's frame (x right, y up, z forward). Keep it outside the\n"
        "            hull, or the craft shoots itself.\n"
        "KINEMATIC   1: the bodies never move (the satellite's parts stay together); 0: they fly.\n";

    // No design constant enters this text. The mass, damage and hit point appear both in the block
    // and in the prose, so a change to one belongs in the other too.
    const std::string projectiles =
        "BEGIN BULLET\n"
        "    MESH meshes/bullet.3ds\n"
        "    MAIN_BODY Slug\n"
        "    HP 1\n"
        "    DAMAGE 1\n"
        "    MASS 5\n"
        "END\n"
        "\n"
        "Notes for modders: the game reads this block and keeps it, but every shot in play is the\n"
        "same: a 0.2-unit box of mass 5 leaving at 1000 units a second, one hit point of damage,\n"
        "living about 2.5 seconds. The values above describe that shot.\n";

    std::string turrets;
    // One block per mount, in table order; the position and the three angles are what differs
    // between them. The third mount, for example, gives POSITION 0 200 -65, from 180 of core half
    // height plus 20 of mount height, and UPROT 180.
    for (const TurretMount& t : kTurretMounts) {
        turrets += "BEGIN TURRENT\n"
                   "    MESH meshes/turret.3ds\n"
                   "    HP " + std::to_string(kTurretHitPoints) + "\n"
                   "    MAIN_BODY " + std::string(kTurretBaseNode) + "\n"
                   "    SEC_BODY " + std::string(kTurretGunNode) + "\n"
                   "    POSITION " + Vec(t.position) + "\n"
                   "    GAZE 0 0 1\n"
                   "    SIDE 1 0 0\n"
                   "    UP 0 1 0\n"
                   "    GAZEROT " + Num(t.gazeRot) + "\n"
                   "    SIDEROT " + Num(t.sideRot) + "\n"
                   "    UPROT " + Num(t.upRot) + "\n"
                   "END\n";
    }
    turrets += "\nNotes for modders (the game skips these lines). The blocks above, in order:\n";
    // Counting from 1 over the same table keeps the numbers in step with the blocks, so note 3
    // describes the third block.
    int index = 1;
    for (const TurretMount& t : kTurretMounts)
        turrets += "  " + std::to_string(index++) + ". " + t.where + "\n";
    // The 100 hits and 20 units repeat kTurretHitPoints and kTurretMountHeight as plain text and
    // must be changed with them.
    turrets +=
        "MESH        the turret's 3DS file: MAIN_BODY is its round base, SEC_BODY its ball gun.\n"
        "HP          kept with the turret; every turret takes 100 hits.\n"
        "POSITION    where the base stands, 20 units out from the satellite's hull.\n"
        "GAZE, SIDE, UP  the mesh's forward, right and up axes (z, x, y).\n"
        "GAZEROT, SIDEROT, UPROT  degrees the turret is turned about those axes when mounted, so\n"
        "            that its up axis points out of the hull. A turret fires at the craft while it\n"
        "            is within 100 degrees of that axis and 3000 units.\n"
        "The gun's body sits 35 units ahead of the base; the turret aims from 35 units above the\n"
        "base and its shots start 40 units further along the barrel, clear of the gun itself.\n";

    // The && stops at the first failure: if actors.txt cannot be written the other two are not
    // tried, and a file already written stays on disk.
    return Write(root + "/actors/actors.txt", actors) && Write(root + "/actors/projectiles.txt", projectiles) &&
           Write(root + "/actors/turrent.txt", turrets);
}
