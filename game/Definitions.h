// The records read from the three definition files (actors, projectiles, turrets) and the line
// scanner their readers share. Filled by GameObjMgr's readers; read by Actor and Turret.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include <LinearMath/btVector3.h>

// Longest token a definition file may hold (block types, keywords, names, paths), in characters.
constexpr std::size_t kDefTokenMax = 63;
// Size of a zero-terminated name field in ActorDesc and ProjectileDesc, in bytes.
constexpr std::size_t kDefNameSize = kDefTokenMax + 1;

// One PLAYER or ENEMY block. Starts all zero; a block writes only the fields it names.
// Vectors keep their fourth component at 0.
struct ActorDesc {
    int32_t hp = 0;
    int32_t primaryAmmo = 0;       // copied into the actor; nothing in play reads it
    int32_t secondaryAmmo = 0;     // likewise
    float maxAcceleration = 0.0f;  // factor of the craft's forward thrust
    float mass = 0.0f;             // mass of each of the actor's rigid bodies
    btVector3 cameraPosition{0, 0, 0};   // relative to the actor; nothing in play reads it
    btVector3 gunPosition{0, 0, 0};      // the gun's muzzle in the actor's own frame
    bool kinematic = false;        // the actor's bodies are kinematic
    char meshPath[kDefNameSize] = {};
    char texturePath[kDefNameSize] = {};
    char mainBodyName[kDefNameSize] = {};
    int32_t kind = 0;              // 0 PLAYER, 1 ENEMY: the index of the last block that reached its end
};

// The BULLET block. Read and kept; shots in play use fixed settings instead.
struct ProjectileDesc {
    int32_t hp = 0;
    int32_t damage = 0;
    float mass = 0.0f;
    std::string mainBodyName;
    char meshPath[kDefNameSize] = {};
};

// One TURRENT block; built afresh for each block and dropped once its turret is made.
struct TurretDesc {
    std::string meshPath;
    int32_t hp = 0;
    std::string mainBodyName;
    std::string secBodyName;
    btVector3 gazeAxis{0, 0, 0};       // local forward axis
    btVector3 startPosition{0, 0, 0};  // where the main body starts
    btVector3 upAxis{0, 0, 0};         // local up axis
    btVector3 sideAxis{0, 0, 0};       // local side axis
    float gazeRot = 0.0f;              // degrees, passed to the turret unchanged
    float sideRot = 0.0f;
    float upRot = 0.0f;
};

// Reading one definition line. Every scan is bounded: a token is never copied past
// kDefTokenMax characters, and a token longer than that is reported as such, not truncated.
namespace defs {

// Bytes handed to fgets for one line: pieces of at most 253 characters outside a block and 254
// inside one; a longer line is read (and counted) as several.
constexpr int kOutsideBlockRead = 254;
constexpr int kInsideBlockRead = 255;

// A token of a line: where it starts and how long it is; length 0 when there is none.
struct Token {
    const char* start = nullptr;
    std::size_t length = 0;
    bool Is(const char* word) const;   // exactly `word`, case-sensitive
};

// The first white-space separated token at or after `text`; `rest` is set just past it.
Token NextToken(const char* text, const char** rest);

// The type of a BEGIN line ("BEGIN %s": BEGIN in the first column, then any white space, none
// included, then the type). False when `line` is no BEGIN line. A type longer than kDefTokenMax
// is returned as an empty string, which matches no block type.
bool BeginLineType(const char* line, std::string& type);

// Value scanners for the text after a keyword: each reads its values in order, ignores whatever
// follows them, and returns false (leaving `out` alone) when a value is missing, malformed, out of
// range or, for names, longer than kDefTokenMax.
bool ScanInt(const char* text, int32_t& out);       // decimal, as "%d" reads it
bool ScanFloat(const char* text, float& out);       // as "%f" reads it
bool ScanVector(const char* text, btVector3& out);  // three reals; the fourth component is 0
bool ScanName(const char* text, std::string& out);
bool ScanName(const char* text, char (&out)[kDefNameSize]);   // zero-terminated, zero-padded

// The bounds of the numbers that reach the physics world (the readers refuse a value outside them
// with the reason). Every real must be a finite number. Single precision gives out far beyond them
// (a strafe's impulse, mass squared / 8, overflows above a mass of 5e19; the turn of the smallest
// hull divides by a mass times its size squared, and overflows below about 1e-33); within them, a
// minute of every flight key held at once keeps the craft's body finite and in the simulation. At
// the upper bounds one frame of strafe or thrust adds 1250 or 650 units/s, ten times what the
// craft gains in a whole second as generated. A vector component within kMaxCoordinate is resolved
// to 1/16 unit, the order of Bullet's 0.04-unit collision margin. A satellite's MASS may also be 0:
// a static body.
constexpr float kMinMass = 0.001f;
constexpr float kMaxMass = 10000.0f;
constexpr float kMaxAcceleration = 10000.0f;   // either sign: a negative one thrusts backwards
constexpr float kMaxCoordinate = 1000000.0f;   // each of x, y, z

// Skips a UTF-8 byte-order mark (EF BB BF), which some editors write, at the start of a just-opened
// `file`; true when there was one. The first line is then read from the byte after it.
bool SkipByteOrderMark(FILE* file);
// What the readers log (after the file's path) when they skip one.
extern const char* const kByteOrderMarkNote;

} // namespace defs
