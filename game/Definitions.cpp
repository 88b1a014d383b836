// The definition-file readers (GameObjMgr::ReadActors, ReadProjectiles, ReadTurrets), their block
// parsers and the bounded line scanner. Called by GameObjMgr::Init at start-up.
#include "game/Definitions.h"

#include <cerrno>
#include <climits>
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

} // namespace defs

namespace {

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

void LogParseError(DefFile which, int line)
{
    switch (which) {
    case DefFile::Actors:
        Log("Error parsing actor data at line %d\n", line);
        break;
    case DefFile::Projectiles:
        Log("Error parsing projectile data at line %d\n", line);
        break;
    case DefFile::Turrets:
        Log("Error parsing turrent data at line %d\n", line);
        break;
    }
}

// The loop the three readers share. `block` gets the type of every BEGIN line outside a block
// and updates `ok`: a known type runs its parser, any other leaves `ok` as it was. Since `ok`
// starts false, the first line must open a known block; after that, other lines are comments.
template <typename Block>
bool ReadBlocks(const char* path, DefFile which, Block block)
{
    FILE* file = std::fopen(path, "r");
    if (!file)
        return false;
    char buffer[defs::kOutsideBlockRead];
    int line = 0;
    bool ok = false;
    while (!std::feof(file)) {
        const char* read = std::fgets(buffer, sizeof buffer, file);
        ++line;
        if (!read)
            break;
        std::string type;
        if (defs::BeginLineType(buffer, type))
            block(type, file, line, ok);
        if (!ok) {
            LogParseError(which, line);
            std::fclose(file);
            return false;
        }
    }
    std::fclose(file);
    if (!ok) {   // not a line in the file (line is 1 here)
        LogParseError(which, line);
        return false;
    }
    return true;
}

} // namespace

bool GameObjMgr::ReadActors(const char* path)
{
    return ReadBlocks(path, DefFile::Actors, [this](const std::string& type, FILE* file, int& line, bool& ok) {
        if (type == "PLAYER")
            ok = ParseActorBlock(0, file, line);
        else if (type == "ENEMY")
            ok = ParseActorBlock(1, file, line);
    });
}

bool GameObjMgr::ReadProjectiles(const char* path)
{
    return ReadBlocks(path, DefFile::Projectiles, [this](const std::string& type, FILE* file, int& line, bool& ok) {
        if (type == "BULLET")
            ok = ParseProjectileBlock(0, file, line);
    });
}

bool GameObjMgr::ReadTurrets(const char* path)
{
    return ReadBlocks(path, DefFile::Turrets, [this](const std::string& type, FILE* file, int& line, bool& ok) {
        if (type == "TURRENT")
            ok = ParseTurretBlock(file, line);
    });
}

bool GameObjMgr::ParseActorBlock(int index, FILE* file, int& line)
{
    if (index < 0 || index > 1)
        return false;
    ActorDesc& desc = actorDescs[index];
    const BlockEnd end = ParseBlock(file, line, [&desc](const defs::Token& key, const char* values) {
        if (key.Is("MESH"))
            return defs::ScanName(values, desc.meshPath);
        if (key.Is("HP"))
            return defs::ScanInt(values, desc.hp);
        if (key.Is("PRIME_AMMO"))
            return defs::ScanInt(values, desc.primaryAmmo);
        if (key.Is("SEC_AMMO"))
            return defs::ScanInt(values, desc.secondaryAmmo);
        if (key.Is("MAX_ACCELER"))
            return defs::ScanFloat(values, desc.maxAcceleration);
        if (key.Is("MASS"))
            return defs::ScanFloat(values, desc.mass);
        if (key.Is("CAMERAPOS"))
            return defs::ScanVector(values, desc.cameraPosition);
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
            return defs::ScanVector(values, desc.gunPosition);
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
    return ParseBlock(file, line, [&desc](const defs::Token& key, const char* values) {
        if (key.Is("MESH"))
            return defs::ScanName(values, desc.meshPath);
        if (key.Is("HP"))
            return defs::ScanInt(values, desc.hp);
        if (key.Is("DAMAGE"))
            return defs::ScanInt(values, desc.damage);
        if (key.Is("MASS"))
            return defs::ScanFloat(values, desc.mass);
        if (key.Is("MAIN_BODY"))
            return defs::ScanName(values, desc.mainBodyName);
        return false;
    }) == BlockEnd::Closed;
}

bool GameObjMgr::ParseTurretBlock(FILE* file, int& line)
{
    TurretDesc desc;
    const BlockEnd end = ParseBlock(file, line, [&desc](const defs::Token& key, const char* values) {
        if (key.Is("MESH"))
            return defs::ScanName(values, desc.meshPath);
        if (key.Is("HP"))
            return defs::ScanInt(values, desc.hp);
        if (key.Is("MAIN_BODY"))
            return defs::ScanName(values, desc.mainBodyName);
        if (key.Is("SEC_BODY"))
            return defs::ScanName(values, desc.secBodyName);
        if (key.Is("POSITION"))
            return defs::ScanVector(values, desc.startPosition);
        if (key.Is("GAZE"))
            return defs::ScanVector(values, desc.gazeAxis);
        if (key.Is("SIDE"))
            return defs::ScanVector(values, desc.sideAxis);
        if (key.Is("UP"))
            return defs::ScanVector(values, desc.upAxis);
        if (key.Is("GAZEROT"))
            return defs::ScanFloat(values, desc.gazeRot);
        if (key.Is("SIDEROT"))
            return defs::ScanFloat(values, desc.sideRot);
        if (key.Is("UPROT"))
            return defs::ScanFloat(values, desc.upRot);
        return false;
    });
    return end == BlockEnd::Closed && MakeTurret(desc);
}
