// The definition-file readers (GameObjMgr::ReadActors, ReadProjectiles, ReadTurrets), their block
// parsers and the bounded line scanner. Called by GameObjMgr::Init at start-up.
#include "game/Definitions.h"

#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "app/Log.h"
#include "game/GameObjMgr.h"

namespace defs {

namespace {

// White space as scanf sees it in the C locale, whatever locale the process runs in.
bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

} // namespace

bool Token::Is(const char* word) const
{
    return length == std::strlen(word) && std::strncmp(start, word, length) == 0;
}

Token NextToken(const char* text, const char** rest)
{
    while (*text && IsSpace(*text))
        ++text;
    Token token;
    token.start = text;
    while (*text && !IsSpace(*text))
        ++text;
    token.length = static_cast<std::size_t>(text - token.start);
    if (rest)
        *rest = text;
    return token;
}

bool BeginLineType(const char* line, std::string& type)
{
    if (std::strncmp(line, "BEGIN", 5) != 0)
        return false;
    const Token token = NextToken(line + 5, nullptr);
    if (token.length == 0)
        return false;
    // An over-long type is kept out of the comparison rather than cut down to a known one.
    type = token.length > kDefTokenMax ? std::string() : std::string(token.start, token.length);
    return true;
}

bool ScanInt(const char* text, int32_t& out)
{
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (end == text || errno == ERANGE || value < INT32_MIN || value > INT32_MAX)
        return false;
    out = static_cast<int32_t>(value);
    return true;
}

namespace {

// One real from `text`; `rest` is set past it.
bool ScanReal(const char* text, float& out, const char** rest)
{
    char* end = nullptr;
    const float value = std::strtof(text, &end);
    if (end == text)
        return false;
    out = value;
    *rest = end;
    return true;
}

} // namespace

bool ScanFloat(const char* text, float& out)
{
    const char* rest = nullptr;
    return ScanReal(text, out, &rest);
}

bool ScanVector(const char* text, btVector3& out)
{
    float xyz[3];
    for (float& value : xyz)
        if (!ScanReal(text, value, &text))
            return false;
    out = btVector3(xyz[0], xyz[1], xyz[2]);   // the fourth component is 0
    return true;
}

bool ScanName(const char* text, std::string& out)
{
    const Token token = NextToken(text, nullptr);
    if (token.length == 0 || token.length > kDefTokenMax)
        return false;
    out.assign(token.start, token.length);
    return true;
}

bool ScanName(const char* text, char (&out)[kDefNameSize])
{
    const Token token = NextToken(text, nullptr);
    if (token.length == 0 || token.length > kDefTokenMax)
        return false;
    std::memset(out, 0, sizeof out);
    std::memcpy(out, token.start, token.length);
    return true;
}

const char* const kByteOrderMarkNote = "starts with a UTF-8 byte-order mark; skipped";

bool SkipByteOrderMark(FILE* file)
{
    static const unsigned char kMark[3] = {0xef, 0xbb, 0xbf};
    unsigned char start[3];
    const std::size_t got = std::fread(start, 1, sizeof start, file);
    if (got == sizeof start && std::memcmp(start, kMark, sizeof kMark) == 0)
        return true;
    // Back to the first byte; a read that failed (a folder) fails again where the readers look.
    std::clearerr(file);
    std::rewind(file);
    return false;
}

} // namespace defs

namespace {

// A bound of a real, both ends included; `zeroToo` lets 0 through as well (a static body).
struct RealBound {
    float lo = -FLT_MAX;
    float hi = FLT_MAX;
    bool zeroToo = false;
};

const RealBound kAnyFinite{};
const RealBound kMoverMass{defs::kMinMass, defs::kMaxMass, false};
const RealBound kSatelliteMass{defs::kMinMass, defs::kMaxMass, true};
const RealBound kAcceleration{-defs::kMaxAcceleration, defs::kMaxAcceleration, false};
const RealBound kComponent{-defs::kMaxCoordinate, defs::kMaxCoordinate, false};

// A bound's number as a modder writes it: 0.001, 10000, -1000000.
std::string NumberText(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, value == std::floor(value) ? "%.0f" : "%g", static_cast<double>(value));
    return text;
}

bool Within(float value, const RealBound& bound)
{
    return std::isfinite(value) && ((value >= bound.lo && value <= bound.hi) || (bound.zeroToo && value == 0.0f));
}

// "MASS must be a finite number from 0.001 to 10000"; `what` is "a finite number" or "three finite numbers".
std::string BoundText(const char* keyword, const RealBound& bound, const char* what)
{
    std::string text = std::string(keyword) + " must be ";
    if (bound.zeroToo)
        text += "0 (a static body) or ";
    text += what;
    if (bound.lo != -FLT_MAX || bound.hi != FLT_MAX)
        text += " from " + NumberText(bound.lo) + " to " + NumberText(bound.hi);
    return text;
}

// Reads a real for `keyword` into `field` when it keeps `bound`; else leaves `field` alone and says
// why in `problem`. False for a malformed value too (with `problem` left empty).
bool ScanBoundedFloat(const char* keyword, const char* values, const RealBound& bound, float& field,
                      std::string& problem)
{
    float value = 0.0f;
    if (!defs::ScanFloat(values, value))
        return false;
    if (!Within(value, bound)) {
        problem = BoundText(keyword, bound, "a finite number");
        return false;
    }
    field = value;
    return true;
}

// As ScanBoundedFloat, for the three components of a vector, each within kMaxCoordinate.
bool ScanBoundedVector(const char* keyword, const char* values, btVector3& field, std::string& problem)
{
    btVector3 value;
    if (!defs::ScanVector(values, value))
        return false;
    for (int i = 0; i < 3; ++i) {
        if (!Within(value[i], kComponent)) {
            problem = BoundText(keyword, kComponent, "three finite numbers");
            return false;
        }
    }
    field = value;
    return true;
}

enum class BlockEnd { Closed, Failed, EndOfFile };

// Reads a block's lines after its BEGIN line until END. `keyword` gets each line's first token and
// the text after it, and says whether the line was good.
template <typename Keyword>
BlockEnd ParseBlock(FILE* file, int& line, Keyword keyword)
{
    char buffer[defs::kInsideBlockRead];
    while (!std::feof(file)) {
        const char* read = std::fgets(buffer, sizeof buffer, file);
        ++line;   // a read that returns nothing counts too
        if (!read)
            break;
        const char* values = nullptr;
        const defs::Token first = defs::NextToken(buffer, &values);
        if (first.length == 0)
            continue;
        if (first.Is("END"))
            return BlockEnd::Closed;
        if (!keyword(first, values))
            return BlockEnd::Failed;
    }
    return BlockEnd::EndOfFile;
}

enum class DefFile { Actors, Projectiles, Turrets };

// The reader's message; `problem`, when there is one, says what is wrong after the line number.
// A file that could not be read is named on a line of its own after it.
void LogParseError(DefFile which, int line, const std::string& problem, const char* path, int readError)
{
    const char* kind = which == DefFile::Actors ? "actor" : which == DefFile::Projectiles ? "projectile" : "turrent";
    if (problem.empty())
        Log("Error parsing %s data at line %d\n", kind, line);
    else
        Log("Error parsing %s data at line %d: %s\n", kind, line, problem.c_str());
    if (readError != 0)
        Log("%s: cannot read: %s\n", path, std::strerror(readError));
}

// The loop the three readers share. `block` gets the type of every BEGIN line outside a block
// and updates `ok`: a known type runs its parser, any other leaves `ok` as it was. Since `ok`
// starts false, the first line must open a known block; after that, other lines are comments.
// `problem` is the parsers' reason for a failure, if they gave one.
template <typename Block>
bool ReadBlocks(const char* path, DefFile which, const std::string& problem, Block block)
{
    FILE* file = std::fopen(path, "r");
    if (!file) {
        Log("%s: cannot open: %s\n", path, std::strerror(errno));
        return false;
    }
    if (defs::SkipByteOrderMark(file))
        Log("%s: %s\n", path, defs::kByteOrderMarkNote);
    char buffer[defs::kOutsideBlockRead];
    int line = 0;
    bool ok = false;
    int readError = 0;
    while (!std::feof(file)) {
        errno = 0;
        const char* read = std::fgets(buffer, sizeof buffer, file);
        ++line;
        if (!read) {
            if (std::ferror(file))
                readError = errno ? errno : EIO;
            break;
        }
        std::string type;
        if (defs::BeginLineType(buffer, type))
            block(type, file, line, ok);
        if (!ok) {
            LogParseError(which, line, problem, path, std::ferror(file) ? EIO : 0);
            std::fclose(file);
            return false;
        }
    }
    std::fclose(file);
    if (!ok) {   // not a line in the file (line is 1 here), or the first read failed
        LogParseError(which, line, problem, path, readError);
        return false;
    }
    return true;
}

} // namespace

bool GameObjMgr::ReadActors(const char* path)
{
    parseProblem.clear();
    return ReadBlocks(path, DefFile::Actors, parseProblem, [this](const std::string& type, FILE* file, int& line, bool& ok) {
        if (type == "PLAYER")
            ok = ParseActorBlock(0, file, line);
        else if (type == "ENEMY")
            ok = ParseActorBlock(1, file, line);
    });
}

bool GameObjMgr::ReadProjectiles(const char* path)
{
    parseProblem.clear();
    return ReadBlocks(path, DefFile::Projectiles, parseProblem, [this](const std::string& type, FILE* file, int& line, bool& ok) {
        if (type == "BULLET")
            ok = ParseProjectileBlock(0, file, line);
    });
}

bool GameObjMgr::ReadTurrets(const char* path)
{
    parseProblem.clear();
    return ReadBlocks(path, DefFile::Turrets, parseProblem, [this](const std::string& type, FILE* file, int& line, bool& ok) {
        if (type == "TURRENT")
            ok = ParseTurretBlock(file, line);
    });
}

bool GameObjMgr::ParseActorBlock(int index, FILE* file, int& line)
{
    if (index < 0 || index > 1)
        return false;
    ActorDesc& desc = actorDescs[index];
    std::string& problem = parseProblem;
    problem.clear();
    // The craft always flies; only the satellite may stand still as a static body.
    const RealBound& massBound = index == 0 ? kMoverMass : kSatelliteMass;
    const BlockEnd end = ParseBlock(file, line, [&](const defs::Token& key, const char* values) {
        if (key.Is("MESH"))
            return defs::ScanName(values, desc.meshPath);
        if (key.Is("HP"))
            return defs::ScanInt(values, desc.hp);
        if (key.Is("PRIME_AMMO"))
            return defs::ScanInt(values, desc.primaryAmmo);
        if (key.Is("SEC_AMMO"))
            return defs::ScanInt(values, desc.secondaryAmmo);
        if (key.Is("MAX_ACCELER"))
            return ScanBoundedFloat("MAX_ACCELER", values, kAcceleration, desc.maxAcceleration, problem);
        if (key.Is("MASS"))
            return ScanBoundedFloat("MASS", values, massBound, desc.mass, problem);
        if (key.Is("CAMERAPOS"))
            return ScanBoundedVector("CAMERAPOS", values, desc.cameraPosition, problem);
        if (key.Is("TEXTURE"))
            return defs::ScanName(values, desc.texturePath);
        if (key.Is("KINEMATIC")) {
            int32_t value = 0;
            if (!defs::ScanInt(values, value))
                return false;
            desc.kinematic = value != 0;
            return true;
        }
        if (key.Is("MAIN_BODY"))
            return defs::ScanName(values, desc.mainBodyName);
        if (key.Is("GUNPOS"))
            return ScanBoundedVector("GUNPOS", values, desc.gunPosition, problem);
        return false;
    });
    // The kind is written whenever the block ran to its end, closed or not.
    if (end != BlockEnd::Failed)
        desc.kind = index;
    return end == BlockEnd::Closed;
}

bool GameObjMgr::ParseProjectileBlock(int index, FILE* file, int& line)
{
    if (index != 0)
        return false;
    ProjectileDesc& desc = projectileDesc;
    std::string& problem = parseProblem;
    problem.clear();
    return ParseBlock(file, line, [&](const defs::Token& key, const char* values) {
        if (key.Is("MESH"))
            return defs::ScanName(values, desc.meshPath);
        if (key.Is("HP"))
            return defs::ScanInt(values, desc.hp);
        if (key.Is("DAMAGE"))
            return defs::ScanInt(values, desc.damage);
        if (key.Is("MASS"))   // kept, never used: shots have a fixed mass
            return ScanBoundedFloat("MASS", values, kAnyFinite, desc.mass, problem);
        if (key.Is("MAIN_BODY"))
            return defs::ScanName(values, desc.mainBodyName);
        return false;
    }) == BlockEnd::Closed;
}

bool GameObjMgr::ParseTurretBlock(FILE* file, int& line)
{
    TurretDesc desc;
    std::string& problem = parseProblem;
    problem.clear();
    const BlockEnd end = ParseBlock(file, line, [&](const defs::Token& key, const char* values) {
        if (key.Is("MESH"))
            return defs::ScanName(values, desc.meshPath);
        if (key.Is("HP"))
            return defs::ScanInt(values, desc.hp);
        if (key.Is("MAIN_BODY"))
            return defs::ScanName(values, desc.mainBodyName);
        if (key.Is("SEC_BODY"))
            return defs::ScanName(values, desc.secBodyName);
        if (key.Is("POSITION"))
            return ScanBoundedVector("POSITION", values, desc.startPosition, problem);
        if (key.Is("GAZE"))
            return ScanBoundedVector("GAZE", values, desc.gazeAxis, problem);
        if (key.Is("SIDE"))
            return ScanBoundedVector("SIDE", values, desc.sideAxis, problem);
        if (key.Is("UP"))
            return ScanBoundedVector("UP", values, desc.upAxis, problem);
        if (key.Is("GAZEROT"))
            return ScanBoundedFloat("GAZEROT", values, kAnyFinite, desc.gazeRot, problem);
        if (key.Is("SIDEROT"))
            return ScanBoundedFloat("SIDEROT", values, kAnyFinite, desc.sideRot, problem);
        if (key.Is("UPROT"))
            return ScanBoundedFloat("UPROT", values, kAnyFinite, desc.upRot, problem);
        return false;
    });
    if (end != BlockEnd::Closed)
        return false;
    // The barrel is a body of its own: with the base's node for both, the turret never aims.
    if (!desc.secBodyName.empty() && desc.secBodyName == desc.mainBodyName) {
        problem = "SEC_BODY " + desc.secBodyName + " is also the MAIN_BODY; the gun needs a node of its own";
        return false;
    }
    return MakeTurret(desc);
}
