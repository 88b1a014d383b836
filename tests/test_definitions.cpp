// The three definition-file readers: block structure, line numbers in their errors, the records
// they fill, piece lengths and over-long tokens. Real files in a scratch folder, the real log.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "app/Log.h"
#include "game/GameObjMgr.h"
#include "tests/support/TempDir.h"
#include "tests/support/TurretRecorder.h"

namespace {

// Feeds small definition texts to the three readers and checks each result from outside: the
// return value, the exact log text and, where it matters, the records the reader filled. A test
// goes through Read(), which writes the text to a scratch file and runs the chosen reader on it,
// then compares Messages() with the expected lines. The log and the recorder live for one whole
// test, so after several reads the messages are those of all of them together, and a record keeps
// what an earlier read put there. The parameterized suites build the file around one case, so an
// expected line number is counted from the lines placed before it.
const char* const kLogHeader = "T V1 \n\n-- Log Init...\n\n";

// Picks which of the three read functions Read() calls; the tests also derive the word in the
// error message from it.
enum class Reader { Actors, Projectiles, Turrets };

// A scratch folder with the log open in it; Messages() is what the readers logged.
class Definitions : public testing::Test {
protected:
    // The log has to be open before the first read, because the messages are part of what is
    // checked. The arguments "T" and "1" are the ones that appear in kLogHeader, so a change to
    // either must be made in both places.
    void SetUp() override
    {
        LogInit(dir.File("log.txt").c_str(), "T", "1");
    }
    // Runs before the fixture's members are destroyed, so the log file is closed while `dir` still
    // exists.
    void TearDown() override
    {
        LogClose();
    }

    // Reads the file back while the log is still open, so it relies on each message having reached
    // the file by the time the reader returns. It returns everything since SetUp, not just the
    // last read's messages.
    std::string Messages() const
    {
        const std::string log = ReadFile(dir.File("log.txt"));
        // rfind with position 0 can match at the very start only, which makes it a "starts with"
        // test. If the header is not there, the marker put in front makes the comparison fail even
        // in a test that expects no messages.
        return log.rfind(kLogHeader, 0) == 0 ? log.substr(std::string(kLogHeader).size()) : "<no header>" + log;
    }

    // Runs one reader over `text` and passes on its result. Each call overwrites the same defs.txt
    // but keeps `mgr`, so a second read in one test meets the records left by the first. The write
    // is checked with EXPECT because ASSERT can't be used in a function that returns a value.
    bool Read(Reader reader, const std::string& text)
    {
        const std::string path = dir.File("defs.txt");
        EXPECT_TRUE(WriteFile(path, text));
        switch (reader) {
        case Reader::Actors:
            return mgr.ReadActors(path.c_str());
        case Reader::Projectiles:
            return mgr.ReadProjectiles(path.c_str());
        case Reader::Turrets:
            return mgr.ReadTurrets(path.c_str());
        }
        // Each of the three enumerators returns inside the switch; this is for a value outside
        // them, and keeps a return on every path.
        return false;
    }

    TempDir dir;
    TurretRecorder mgr;
};

std::string Repeat(char c, std::size_t n)
{
    return std::string(n, c);
}

// The fourth component counts too, since a btVector3 carries a w that the readers are expected to
// leave at 0. A NaN in any component makes this false.
bool IsZero(const btVector3& v)
{
    return v.x() == 0 && v.y() == 0 && v.z() == 0 && v.w() == 0;
}

// Checks that no block has touched a record, apart from its kind. The kind is a parameter because
// callers state it separately from the slot: the second record is expected to hold 0, not 1, as
// long as no ENEMY block was read.
void ExpectAllZero(const ActorDesc& desc, int kind)
{
    EXPECT_EQ(desc.hp, 0);
    EXPECT_EQ(desc.primaryAmmo, 0);
    EXPECT_EQ(desc.secondaryAmmo, 0);
    EXPECT_EQ(desc.maxAcceleration, 0.0f);
    EXPECT_EQ(desc.mass, 0.0f);
    EXPECT_TRUE(IsZero(desc.cameraPosition));
    EXPECT_TRUE(IsZero(desc.gunPosition));
    EXPECT_FALSE(desc.kinematic);
    EXPECT_STREQ(desc.meshPath, "");
    EXPECT_STREQ(desc.texturePath, "");
    EXPECT_STREQ(desc.mainBodyName, "");
    EXPECT_EQ(desc.kind, kind);
}

// Compares exactly, without a tolerance. That works because the values passed in, such as 0.25 or
// -2, are exact in binary; a value like 0.1 would need its float form here.
void ExpectVector(const btVector3& v, float x, float y, float z)
{
    EXPECT_EQ(v.x(), x);
    EXPECT_EQ(v.y(), y);
    EXPECT_EQ(v.z(), z);
    EXPECT_EQ(v.w(), 0.0f);
}

// --- The file's structure: which files read, and the line each failure names.

struct StructureCase {
    const char* what;
    Reader reader;
    std::string text;
    bool ok;
    // Lines count from 1, which leaves 0 free to mean a silent read.
    int errorLine;   // 0: no message
};

// GoogleTest finds this by the argument's type, so it must stay in the same namespace as the
// struct. A failing case is then shown by its description instead of a dump of the struct's bytes.
void PrintTo(const StructureCase& c, std::ostream* os) { *os << c.what; }

class FileStructure : public Definitions, public testing::WithParamInterface<StructureCase> {};

// The whole log is compared, so a good file must be read without a word and a bad one must give
// exactly one message, naming the right line.
TEST_P(FileStructure, ReadsOrFailsAtTheNamedLine)
{
    const StructureCase& c = GetParam();
    EXPECT_EQ(Read(c.reader, c.text), c.ok);
    std::string expected;
    if (c.errorLine) {
        // The message uses a different word for each reader, and the turret reader's is spelled
        // like its block type in the files.
        const char* kind = c.reader == Reader::Actors ? "actor" : c.reader == Reader::Projectiles ? "projectile" : "turrent";
        expected = "Error parsing " + std::string(kind) + " data at line " + std::to_string(c.errorLine) + "\n";
    }
    EXPECT_EQ(Messages(), expected);
}

const std::string kPlayer = "BEGIN PLAYER\nHP 10\nEND\n";
const std::string kBullet = "BEGIN BULLET\nHP 1\nEND\n";
const std::string kTurret = "BEGIN TURRENT\nHP 3\nEND\n";

INSTANTIATE_TEST_SUITE_P(Cases, FileStructure, testing::Values(
    StructureCase{"only a PLAYER block", Reader::Actors, kPlayer, true, 0},
    StructureCase{"PLAYER and ENEMY", Reader::Actors, kPlayer + "BEGIN ENEMY\nHP 20\nEND\n", true, 0},
    StructureCase{"empty file", Reader::Actors, "", false, 1},
    StructureCase{"empty projectiles file", Reader::Projectiles, "", false, 1},
    StructureCase{"empty turret file", Reader::Turrets, "", false, 1},
    StructureCase{"first line blank", Reader::Actors, "\n" + kPlayer, false, 1},
    StructureCase{"first line a comment", Reader::Actors, "actors\n" + kPlayer, false, 1},
    StructureCase{"leading space before the first BEGIN", Reader::Actors, " BEGIN PLAYER\nHP 1\nEND\n", false, 1},
    StructureCase{"leading space before a later BEGIN: ignored with its lines", Reader::Actors,
                  kPlayer + " BEGIN PLAYER\nNOT_A_KEYWORD 1\nEND\n", true, 0},
    StructureCase{"BEGIN glued to its type", Reader::Actors, "BEGINPLAYER\nEND\n", true, 0},
    StructureCase{"several spaces and a tab before the type, words after it", Reader::Actors,
                  "BEGIN  \tPLAYER and more\nEND\n", true, 0},
    StructureCase{"BEGIN without a type", Reader::Actors, "BEGIN\nEND\n", false, 1},
    StructureCase{"types are case-sensitive", Reader::Actors, "BEGIN player\nEND\n", false, 1},
    StructureCase{"keywords are case-sensitive", Reader::Actors, "BEGIN PLAYER\nhp 1\nEND\n", false, 2},
    StructureCase{"a foreign type as the first block", Reader::Actors, kTurret, false, 1},
    StructureCase{"TURRENT ignored in the actors file after the first block", Reader::Actors,
                  kPlayer + "BEGIN TURRENT\nGAZE 1 0 0\nEND\n", true, 0},
    StructureCase{"PLAYER ignored in the turret file after the first block", Reader::Turrets,
                  kTurret + "BEGIN PLAYER\nMAX_ACCELER 2\nEND\n", true, 0},
    StructureCase{"a turret file with only a foreign block", Reader::Turrets, "BEGIN PLAYER\nEND\n", false, 1},
    StructureCase{"comments between blocks", Reader::Actors,
                  kPlayer + "\n# the satellite\nnot a keyword\n\nBEGIN ENEMY\nHP 2\nEND\ntrailing words\n", true, 0},
    StructureCase{"HP glued to its value", Reader::Actors, "BEGIN PLAYER\nMESH a.3ds\nHP5\nEND\n", false, 3},
    StructureCase{"HP glued to its value in a later block", Reader::Actors,
                  kPlayer + "comment\nBEGIN ENEMY\n\n  HP20\nEND\n", false, 7},
    StructureCase{"a keyword from another table", Reader::Projectiles, "BEGIN BULLET\nGAZE 1 0 0\nEND\n", false, 2},
    StructureCase{"a BEGIN line inside a block", Reader::Actors, "BEGIN PLAYER\nBEGIN ENEMY\nEND\n", false, 2},
    StructureCase{"END glued to more letters", Reader::Actors, "BEGIN PLAYER\nENDX\n", false, 2},
    StructureCase{"END with words after it", Reader::Actors, "BEGIN PLAYER\n  END of player\n", true, 0},
    StructureCase{"blank and white-space lines inside a block", Reader::Actors,
                  "BEGIN PLAYER\n\n   \n\t\nHP 1\nEND\n", true, 0},
    StructureCase{"CR LF line ends", Reader::Actors, "BEGIN PLAYER\r\nHP 1\r\nEND\r\n", true, 0},
    StructureCase{"unclosed block, final line feed: the line after the last", Reader::Actors,
                  "BEGIN PLAYER\nHP 5\n", false, 3},
    StructureCase{"unclosed block, no final line feed: the last line", Reader::Actors,
                  "BEGIN PLAYER\nHP 5", false, 2},
    StructureCase{"unclosed second block", Reader::Turrets, kTurret + "BEGIN TURRENT\n\n", false, 6},
    StructureCase{"unclosed BULLET block, no line feed at all", Reader::Projectiles, "BEGIN BULLET", false, 1},
    StructureCase{"a failing block after a good one", Reader::Projectiles, kBullet + "BEGIN BULLET\nSPEED 4\nEND\n", false, 5},
    StructureCase{"no final line feed after END", Reader::Turrets, "BEGIN TURRENT\nEND", true, 0}));

// A file that cannot be opened or read is named with the reason, after the reader's message when
// it has one; a byte-order mark is skipped, and said so.
TEST_F(Definitions, AFileThatCannotBeOpenedOrReadIsNamedWithTheReason)
{
    // The scratch folder has no "actors" folder in it, so opening fails with "No such file or
    // directory". In this case the reader's own "Error parsing" line is not expected, since no
    // line was reached.
    const std::string missing = dir.File("actors/actors.txt");
    EXPECT_FALSE(mgr.ReadActors(missing.c_str()));
    EXPECT_FALSE(mgr.ReadTurrets(missing.c_str()));
    EXPECT_EQ(Messages(), missing + ": cannot open: No such file or directory\n" + missing +
                              ": cannot open: No such file or directory\n");

    const std::string folder = dir.File("folder");
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    EXPECT_FALSE(mgr.ReadProjectiles(folder.c_str()));
    // The log still holds the two messages about the missing file, so the comparison starts at the
    // projectile reader's message. If that is absent, substr throws and the test fails.
    EXPECT_EQ(Messages().substr(Messages().find("Error parsing projectile")),
              "Error parsing projectile data at line 1\n" + folder + ": cannot read: Is a directory\n");
}

TEST_F(Definitions, AByteOrderMarkIsSkippedAndNamed)
{
    // The three bytes that encode U+FEFF in UTF-8.
    const std::string bom = "\xef\xbb\xbf";
    ASSERT_TRUE(Read(Reader::Actors, bom + "BEGIN PLAYER\nHP 7\nEND\n"));
    EXPECT_EQ(mgr.GetActorDesc(0).hp, 7);
    const std::string note = dir.File("defs.txt") + ": starts with a UTF-8 byte-order mark; skipped\n";
    EXPECT_EQ(Messages(), note);
    // Lines count as before: the mark is no line of its own.
    EXPECT_FALSE(Read(Reader::Turrets, bom + "BEGIN TURRENT\nHP5\nEND\n"));
    EXPECT_EQ(Messages(), note + note + "Error parsing turrent data at line 2\n");
    // Only at the very start, and only the whole mark.
    EXPECT_FALSE(Read(Reader::Projectiles, "\xef\xbb" "BEGIN BULLET\nEND\n"));
    // Two of the three bytes are not a mark, so they stay in front of BEGIN and the first line
    // fails, with no note added. The literal above is split in two because a hex escape takes in
    // all hex digits after it, and the B and E of BEGIN are hex digits.
    EXPECT_EQ(Messages(), note + note + "Error parsing turrent data at line 2\nError parsing projectile data at line 1\n");
}

// --- Values: a missing or malformed value fails its block at its line, so a typo is found at once.

struct ValueCase {
    Reader reader;
    // Placed as the third line of the file, inside an open block.
    const char* line;
};

void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.line; }

class MalformedValue : public Definitions, public testing::WithParamInterface<ValueCase> {};

TEST_P(MalformedValue, FailsTheBlockAtItsLine)
{
    const ValueCase& c = GetParam();
    const char* begin = c.reader == Reader::Actors ? "BEGIN ENEMY\n" : c.reader == Reader::Projectiles ? "BEGIN BULLET\n" : "BEGIN TURRENT\n";
    const char* kind = c.reader == Reader::Actors ? "actor" : c.reader == Reader::Projectiles ? "projectile" : "turrent";
    EXPECT_FALSE(Read(c.reader, std::string(begin) + "\n" + c.line + "\nEND\n"));
    EXPECT_EQ(Messages(), "Error parsing " + std::string(kind) + " data at line 3\n");
}

// The cases cover a missing value, text that isn't a number, a sign alone, too few components for
// a vector, and a name made of spaces. 99999999999 is a well-formed number but larger than a
// 32-bit int holds (2147483647), and has to fail instead of wrapping round.
INSTANTIATE_TEST_SUITE_P(Cases, MalformedValue, testing::Values(
    ValueCase{Reader::Actors, "HP"},
    ValueCase{Reader::Actors, "HP lots"},
    ValueCase{Reader::Actors, "HP 99999999999"},
    ValueCase{Reader::Actors, "PRIME_AMMO -"},
    ValueCase{Reader::Actors, "SEC_AMMO x1"},
    ValueCase{Reader::Actors, "KINEMATIC yes"},
    ValueCase{Reader::Actors, "MAX_ACCELER fast"},
    ValueCase{Reader::Actors, "MASS"},
    ValueCase{Reader::Actors, "CAMERAPOS 1 2"},
    ValueCase{Reader::Actors, "GUNPOS 1 two 3"},
    ValueCase{Reader::Actors, "MESH"},
    ValueCase{Reader::Actors, "TEXTURE   "},
    ValueCase{Reader::Projectiles, "DAMAGE much"},
    ValueCase{Reader::Projectiles, "MAIN_BODY"},
    ValueCase{Reader::Turrets, "POSITION"},
    ValueCase{Reader::Turrets, "UP 0 1"},
    ValueCase{Reader::Turrets, "GAZEROT left"},
    ValueCase{Reader::Turrets, "SEC_BODY"}));

// --- Bounds: a value the physics cannot work with fails its block at its line, with the reason;
// one at a bound is taken.

struct BoundCase {
    const char* block;   // the BEGIN line
    const char* line;
    const char* problem;   // nullptr: taken
};

void PrintTo(const BoundCase& c, std::ostream* os) { *os << c.block << " / " << c.line; }

class ValueBound : public Definitions, public testing::WithParamInterface<BoundCase> {};

TEST_P(ValueBound, IsTakenOrFailsTheBlockAtItsLineWithTheReason)
{
    const BoundCase& c = GetParam();
    const std::string block = c.block;
    // PLAYER and ENEMY blocks both belong to the actors file, so they share the last branch.
    const Reader reader = block == "BEGIN BULLET" ? Reader::Projectiles : block == "BEGIN TURRENT" ? Reader::Turrets : Reader::Actors;
    const char* kind = reader == Reader::Actors ? "actor" : reader == Reader::Projectiles ? "projectile" : "turrent";
    EXPECT_EQ(Read(reader, block + "\n\n" + c.line + "\nEND\n"), c.problem == nullptr);
    EXPECT_EQ(Messages(), c.problem ? "Error parsing " + std::string(kind) + " data at line 3: " + c.problem + "\n" : "");
}

// The reasons must match the readers' wording to the letter. The two mass texts differ because a
// PLAYER block may not have mass 0, whereas an ENEMY block may, which makes it a static body.
const char* const kMoverMass = "MASS must be a finite number from 0.001 to 10000";
const char* const kSatelliteMass = "MASS must be 0 (a static body) or a finite number from 0.001 to 10000";
const char* const kAcceleration = "MAX_ACCELER must be a finite number from -10000 to 10000";

// Bounds are tried on both sides: 0.001 and 10000 are taken, 0.0009 and 10001 are not. Positions
// and axes are limited to a million either way. Turret angles and the BULLET mass need only be
// finite, so 1e30, which fits in a float (up to about 3.4e38), passes there although it fails as
// an ENEMY mass.
INSTANTIATE_TEST_SUITE_P(Cases, ValueBound, testing::Values(
    BoundCase{"BEGIN PLAYER", "MASS 0.001", nullptr},
    BoundCase{"BEGIN PLAYER", "MASS 10000", nullptr},
    BoundCase{"BEGIN PLAYER", "MASS 0.0009", kMoverMass},
    BoundCase{"BEGIN PLAYER", "MASS 10001", kMoverMass},
    BoundCase{"BEGIN PLAYER", "MASS 0", kMoverMass},
    BoundCase{"BEGIN PLAYER", "MASS -16", kMoverMass},
    BoundCase{"BEGIN PLAYER", "MASS nan", kMoverMass},
    BoundCase{"BEGIN PLAYER", "MASS inf", kMoverMass},
    BoundCase{"BEGIN PLAYER", "MASS 1e39", kMoverMass},   // past float's range: read as infinity
    BoundCase{"BEGIN ENEMY", "MASS 0", nullptr},
    BoundCase{"BEGIN ENEMY", "MASS 10000", nullptr},
    BoundCase{"BEGIN ENEMY", "MASS -0.5", kSatelliteMass},
    BoundCase{"BEGIN ENEMY", "MASS 1e30", kSatelliteMass},
    BoundCase{"BEGIN PLAYER", "MAX_ACCELER -10000", nullptr},
    BoundCase{"BEGIN PLAYER", "MAX_ACCELER 0", nullptr},
    BoundCase{"BEGIN PLAYER", "MAX_ACCELER 10000.5", kAcceleration},
    BoundCase{"BEGIN ENEMY", "MAX_ACCELER -nan", kAcceleration},
    BoundCase{"BEGIN PLAYER", "GUNPOS 1000000 -1000000 0.5", nullptr},
    BoundCase{"BEGIN PLAYER", "GUNPOS 0 0 1000001", "GUNPOS must be three finite numbers from -1000000 to 1000000"},
    BoundCase{"BEGIN ENEMY", "CAMERAPOS 0 nan 0", "CAMERAPOS must be three finite numbers from -1000000 to 1000000"},
    BoundCase{"BEGIN TURRENT", "POSITION -1000000 0 1000000", nullptr},
    BoundCase{"BEGIN TURRENT", "POSITION 0 1e30 0", "POSITION must be three finite numbers from -1000000 to 1000000"},
    BoundCase{"BEGIN TURRENT", "GAZE 0 0 1000000", nullptr},
    BoundCase{"BEGIN TURRENT", "GAZE 0 0 0", nullptr},   // a zero axis turns nothing
    BoundCase{"BEGIN TURRENT", "SIDE inf 0 0", "SIDE must be three finite numbers from -1000000 to 1000000"},
    BoundCase{"BEGIN TURRENT", "UP 0 -1e7 0", "UP must be three finite numbers from -1000000 to 1000000"},
    BoundCase{"BEGIN TURRENT", "GAZEROT 1e30", nullptr},
    BoundCase{"BEGIN TURRENT", "SIDEROT nan", "SIDEROT must be a finite number"},
    BoundCase{"BEGIN TURRENT", "UPROT -inf", "UPROT must be a finite number"},
    BoundCase{"BEGIN BULLET", "MASS 1e30", nullptr},   // kept, never used
    BoundCase{"BEGIN BULLET", "MASS nan", "MASS must be a finite number"}));

TEST_F(Definitions, ATurretWithOneNodeForBothBodiesFailsAtItsEnd)
{
    EXPECT_FALSE(Read(Reader::Turrets, kTurret + "BEGIN TURRENT\nSEC_BODY base\nMAIN_BODY base\nEND\n"));
    EXPECT_EQ(mgr.made.size(), 1u);
    EXPECT_EQ(Messages(), "Error parsing turrent data at line 7: SEC_BODY base is also the MAIN_BODY; the gun needs a "
                          "node of its own\n");
    // Two names, or none (the turret then names the missing node itself), are the turret's to judge.
    EXPECT_TRUE(Read(Reader::Turrets, "BEGIN TURRENT\nSEC_BODY gun\nMAIN_BODY base\nEND\n" + kTurret));
}

// A number ends at the first character that can't belong to it: 12abc gives 12 and 2.5kg gives
// 2.5. GUNPOS takes three numbers and drops the 99, and a path ends at the first space. None of
// this is worth a message, so the log must stay empty.
TEST_F(Definitions, AValueIsReadAsScanfWouldAndWhatFollowsIsIgnored)
{
    ASSERT_TRUE(Read(Reader::Actors, "BEGIN PLAYER\n"
                                     "  HP   12abc trailing\n"
                                     "\tPRIME_AMMO +7\n"
                                     "SEC_AMMO -3 and so on\n"
                                     "MASS 2.5kg\n"
                                     "MAX_ACCELER 1e1\n"
                                     "GUNPOS 1.5 -2 .25 99\n"
                                     "MESH meshes/craft.3ds extra.3ds\n"
                                     "END\n"));
    const ActorDesc& desc = mgr.GetActorDesc(0);
    EXPECT_EQ(desc.hp, 12);
    EXPECT_EQ(desc.primaryAmmo, 7);
    EXPECT_EQ(desc.secondaryAmmo, -3);
    EXPECT_EQ(desc.mass, 2.5f);
    EXPECT_EQ(desc.maxAcceleration, 10.0f);
    ExpectVector(desc.gunPosition, 1.5f, -2.0f, 0.25f);
    EXPECT_STREQ(desc.meshPath, "meshes/craft.3ds");
    EXPECT_EQ(Messages(), "");
}

// --- The records.

TEST_F(Definitions, EveryActorKeywordFillsItsField)
{
    // Each numeric field gets a value of its own, so a reader that stored one in the wrong field
    // would be noticed.
    ASSERT_TRUE(Read(Reader::Actors, "BEGIN ENEMY\n"
                                     "MESH meshes/satellite.3ds\n"
                                     "HP 500\n"
                                     "PRIME_AMMO 40\n"
                                     "SEC_AMMO 4\n"
                                     "MAX_ACCELER 0.75\n"
                                     "MASS 1200\n"
                                     "CAMERAPOS 0 2 -10\n"
                                     "TEXTURE textures/sat.tga\n"
                                     "KINEMATIC 1\n"
                                     "MAIN_BODY hull\n"
                                     "GUNPOS 0.5 0 4\n"
                                     "END\n"));
    const ActorDesc& enemy = mgr.GetActorDesc(1);
    EXPECT_EQ(enemy.hp, 500);
    EXPECT_EQ(enemy.primaryAmmo, 40);
    EXPECT_EQ(enemy.secondaryAmmo, 4);
    EXPECT_EQ(enemy.maxAcceleration, 0.75f);
    EXPECT_EQ(enemy.mass, 1200.0f);
    ExpectVector(enemy.cameraPosition, 0, 2, -10);
    EXPECT_STREQ(enemy.texturePath, "textures/sat.tga");
    EXPECT_TRUE(enemy.kinematic);
    EXPECT_STREQ(enemy.mainBodyName, "hull");
    ExpectVector(enemy.gunPosition, 0.5f, 0, 4);
    EXPECT_STREQ(enemy.meshPath, "meshes/satellite.3ds");
    EXPECT_EQ(enemy.kind, 1);
    // With no PLAYER block in the file, the first record must be untouched: an ENEMY block writes
    // to the second one alone.
    ExpectAllZero(mgr.GetActorDesc(0), 0);
}

// The kind is set by the block that is read, not by the record's place. The second record thus
// keeps kind 0 until an ENEMY block is read, so its kind can't be taken from its index.
TEST_F(Definitions, OnlyAPlayerBlockLeavesTheSatelliteAllZeroOfKindZero)
{
    ASSERT_TRUE(Read(Reader::Actors, "BEGIN PLAYER\nMESH meshes/craft.3ds\nHP 100\nEND\n"));
    EXPECT_STREQ(mgr.GetActorDesc(0).meshPath, "meshes/craft.3ds");
    EXPECT_EQ(mgr.GetActorDesc(0).kind, 0);
    ExpectAllZero(mgr.GetActorDesc(1), 0);
}

TEST_F(Definitions, KinematicIsTrueForAnyValueButZero)
{
    const struct {
        const char* value;
        bool kinematic;
    } cases[] = {{"2", true}, {"-1", true}, {"1", true}, {"0", false}, {"-0", false}};
    for (const auto& c : cases) {
        // A new recorder for each case, so that a true left by an earlier one can't hide a 0 that
        // was not stored.
        TurretRecorder fresh;
        const std::string path = dir.File("k.txt");
        ASSERT_TRUE(WriteFile(path, std::string("BEGIN PLAYER\nKINEMATIC ") + c.value + "\nEND\n"));
        ASSERT_TRUE(fresh.ReadActors(path.c_str())) << c.value;
        EXPECT_EQ(fresh.GetActorDesc(0).kinematic, c.kinematic) << c.value;
    }
    // The last one wins, in both directions.
    ASSERT_TRUE(Read(Reader::Actors, "BEGIN PLAYER\nKINEMATIC 2\nKINEMATIC 0\nEND\nBEGIN ENEMY\nKINEMATIC 0\nKINEMATIC -1\nEND\n"));
    EXPECT_FALSE(mgr.GetActorDesc(0).kinematic);
    EXPECT_TRUE(mgr.GetActorDesc(1).kinematic);
}

// Both blocks write straight into the same record. HP goes from 10 to 11 to 12 and the mesh path
// is replaced, while MASS, which the second block doesn't name, stays 3.
TEST_F(Definitions, ALaterBlockOverwritesOnlyTheFieldsItNames)
{
    ASSERT_TRUE(Read(Reader::Actors, "BEGIN PLAYER\nHP 10\nHP 11\nMESH a.3ds\nMASS 3\nEND\n"
                                     "BEGIN PLAYER\nHP 12\nMESH bb.3ds\nEND\n"));
    const ActorDesc& player = mgr.GetActorDesc(0);
    EXPECT_EQ(player.hp, 12);
    EXPECT_STREQ(player.meshPath, "bb.3ds");
    EXPECT_EQ(player.mass, 3.0f);
    ExpectAllZero(mgr.GetActorDesc(1), 0);
}

// Unlike turrets, projectiles have a single record: DAMAGE and MAIN_BODY come from the second
// block, and the mesh path, HP and mass remain from the first.
TEST_F(Definitions, TwoBulletBlocksShareTheOneRecord)
{
    ASSERT_TRUE(Read(Reader::Projectiles, "BEGIN BULLET\nMESH meshes/shot.3ds\nHP 1\nDAMAGE 5\nMASS 0.5\nMAIN_BODY shot\nEND\n"
                                          "\nBEGIN BULLET\nDAMAGE 9\nMAIN_BODY tracer\nEND\n"));
    const ProjectileDesc& shot = mgr.GetProjectileDesc();
    EXPECT_STREQ(shot.meshPath, "meshes/shot.3ds");
    EXPECT_EQ(shot.hp, 1);
    EXPECT_EQ(shot.damage, 9);
    EXPECT_EQ(shot.mass, 0.5f);
    EXPECT_EQ(shot.mainBodyName, "tracer");
}

// Every turret block makes a turret of its own, recorded in the order read. The first block sets
// every field to a non-zero value, so anything leaking into the next two would show.
TEST_F(Definitions, ThreeTurretBlocksMakeThreeTurretsInFileOrder)
{
    ASSERT_TRUE(Read(Reader::Turrets, "BEGIN TURRENT\n"
                                      "MESH meshes/turret.3ds\nHP 30\nMAIN_BODY base\nSEC_BODY barrel\n"
                                      "POSITION 10 20 30\nGAZE 0 0 1\nSIDE 1 0 0\nUP 0 1 0\n"
                                      "GAZEROT 90\nSIDEROT -45\nUPROT 180\nEND\n"
                                      "BEGIN TURRENT\nHP 31\nPOSITION -10 0 0\nEND\n"
                                      "BEGIN TURRENT\nHP 32\nEND\n"));
    ASSERT_EQ(mgr.made.size(), 3u);
    const TurretDesc& first = mgr.made[0];
    EXPECT_EQ(first.meshPath, "meshes/turret.3ds");
    EXPECT_EQ(first.hp, 30);
    EXPECT_EQ(first.mainBodyName, "base");
    EXPECT_EQ(first.secBodyName, "barrel");
    ExpectVector(first.startPosition, 10, 20, 30);
    ExpectVector(first.gazeAxis, 0, 0, 1);
    ExpectVector(first.sideAxis, 1, 0, 0);
    ExpectVector(first.upAxis, 0, 1, 0);
    EXPECT_EQ(first.gazeRot, 90.0f);
    EXPECT_EQ(first.sideRot, -45.0f);
    EXPECT_EQ(first.upRot, 180.0f);
    // Each block starts from zero: nothing carries over from the one before.
    EXPECT_EQ(mgr.made[1].hp, 31);
    ExpectVector(mgr.made[1].startPosition, -10, 0, 0);
    EXPECT_EQ(mgr.made[1].meshPath, "");
    EXPECT_EQ(mgr.made[1].gazeRot, 0.0f);
    EXPECT_EQ(mgr.made[2].hp, 32);
    EXPECT_TRUE(IsZero(mgr.made[2].startPosition));
}

TEST_F(Definitions, ATurretThatCannotBeMadeFailsAtItsEndLine)
{
    mgr.refuse = 2;
    EXPECT_FALSE(Read(Reader::Turrets, kTurret + kTurret + kTurret));
    EXPECT_EQ(mgr.made.size(), 1u);
    EXPECT_EQ(Messages(), "Error parsing turrent data at line 6\n");
}

// A failed read is not undone: the values already parsed remain in the record, with its kind.
// Callers have to go by the return value, not by whether a record looks filled.
TEST_F(Definitions, AnUnclosedActorBlockStillRecordsItsKind)
{
    EXPECT_FALSE(Read(Reader::Actors, kPlayer + "BEGIN ENEMY\nHP 4\n"));
    EXPECT_EQ(mgr.GetActorDesc(1).kind, 1);
    EXPECT_EQ(mgr.GetActorDesc(1).hp, 4);
}

// --- Line pieces and token lengths: nothing is written past a 64-character field.

TEST_F(Definitions, LongLinesAreReadAndCountedInPieces)
{
    // Outside a block a line is read 253 characters at a time, so 253 characters and their line
    // feed make two lines, 252 make one; the HP5 after them names the line it is counted as.
    const std::string comment253 = "#" + Repeat('c', 252) + "\n";
    const std::string comment252 = "#" + Repeat('c', 251) + "\n";
    EXPECT_FALSE(Read(Reader::Actors, kPlayer + comment253 + comment252 + "BEGIN ENEMY\nHP5\n"));
    EXPECT_EQ(Messages(), "Error parsing actor data at line 8\n");
}

TEST_F(Definitions, LongLinesInsideABlockArePiecesOf254)
{
    // Inside a block a line is read 254 characters at a time: the "x" in the 254th column still
    // trails the HP value (ignored), one column further it starts a piece of its own, no keyword.
    const std::string fits = "HP 1" + Repeat(' ', 249) + "x";
    // Guards the sum the test rests on: 4 characters of "HP 1", 249 spaces and the "x".
    ASSERT_EQ(fits.size(), 254u);
    EXPECT_TRUE(Read(Reader::Actors, "BEGIN PLAYER\n" + fits + "\nEND\n"));
    EXPECT_EQ(mgr.GetActorDesc(0).hp, 1);
    EXPECT_EQ(Messages(), "");

    EXPECT_FALSE(Read(Reader::Actors, "BEGIN PLAYER\nHP 1" + Repeat(' ', 250) + "x\nEND\n"));
    EXPECT_EQ(Messages(), "Error parsing actor data at line 3\n");
}

TEST_F(Definitions, TokensUpToSixtyThreeCharactersFitAndLongerOnesFail)
{
    // 63 characters and the terminating zero fill a 64-character field exactly.
    const std::string fits = Repeat('m', 63);
    ASSERT_TRUE(Read(Reader::Actors, "BEGIN PLAYER\nMESH " + fits + "\nTEXTURE " + fits + "\nMAIN_BODY " + fits + "\nEND\n"));
    EXPECT_EQ(std::string(mgr.GetActorDesc(0).meshPath), fits);
    EXPECT_EQ(std::string(mgr.GetActorDesc(0).texturePath), fits);
    EXPECT_EQ(std::string(mgr.GetActorDesc(0).mainBodyName), fits);

    // One character more is not cut down to a different path: the block fails and the field keeps
    // what it had.
    EXPECT_FALSE(Read(Reader::Actors, "BEGIN PLAYER\nMESH " + Repeat('x', 64) + "\nEND\n"));
    // The recorder still holds the names from the first read, so this also shows that the failed
    // line wrote nothing over the old path.
    EXPECT_EQ(std::string(mgr.GetActorDesc(0).meshPath), fits);
    EXPECT_EQ(Messages(), "Error parsing actor data at line 2\n");
}

struct LongTokenCase {
    const char* what;
    Reader reader;
    std::string text;
    int errorLine;
};

void PrintTo(const LongTokenCase& c, std::ostream* os) { *os << c.what; }

class LongToken : public Definitions, public testing::WithParamInterface<LongTokenCase> {};

// A token of this length is longer than both a field and one piece of a line. The error must still
// name the line where it starts, not a later piece of it.
TEST_P(LongToken, OfThreeHundredCharactersFailsAtItsLine)
{
    const LongTokenCase& c = GetParam();
    EXPECT_FALSE(Read(c.reader, c.text));
    const char* kind = c.reader == Reader::Actors ? "actor" : c.reader == Reader::Projectiles ? "projectile" : "turrent";
    EXPECT_EQ(Messages(), "Error parsing " + std::string(kind) + " data at line " + std::to_string(c.errorLine) + "\n");
    // Both actor records are checked whichever reader ran. A name that had run on past its field
    // without a terminating zero would come out longer than the field.
    for (int i = 0; i < 2; ++i) {
        EXPECT_LT(std::string(mgr.GetActorDesc(i).meshPath).size(), kDefNameSize);
        EXPECT_LT(std::string(mgr.GetActorDesc(i).mainBodyName).size(), kDefNameSize);
    }
}

const std::string k300 = Repeat('z', 300);

// The last two cases concern the first line's block type: it must neither be too long nor merely
// begin with a known type, so PLAYER followed by more letters is refused.
INSTANTIATE_TEST_SUITE_P(Cases, LongToken, testing::Values(
    LongTokenCase{"actor mesh path", Reader::Actors, "BEGIN PLAYER\nMESH " + k300 + "\nEND\n", 2},
    LongTokenCase{"actor body name", Reader::Actors, "BEGIN PLAYER\nHP 1\nMAIN_BODY " + k300 + "\nEND\n", 3},
    LongTokenCase{"projectile mesh path", Reader::Projectiles, "BEGIN BULLET\nMESH " + k300 + "\nEND\n", 2},
    LongTokenCase{"projectile body name", Reader::Projectiles, "BEGIN BULLET\nMAIN_BODY " + k300 + "\nEND\n", 2},
    LongTokenCase{"turret second body", Reader::Turrets, "BEGIN TURRENT\nSEC_BODY " + k300 + "\nEND\n", 2},
    LongTokenCase{"keyword", Reader::Actors, "BEGIN PLAYER\n" + k300 + "\nEND\n", 2},
    LongTokenCase{"block type of the first line", Reader::Actors, "BEGIN " + k300 + "\nEND\n", 1},
    LongTokenCase{"type starting with PLAYER", Reader::Actors, "BEGIN PLAYER" + k300 + "\nEND\n", 1}));

// After a good first block, an over-long type is just another unknown one and is skipped with its
// HP and END lines, as is the long line after them. The PLAYER block that follows must still be
// read.
TEST_F(Definitions, ALongCommentBetweenBlocksIsIgnored)
{
    EXPECT_TRUE(Read(Reader::Actors, kPlayer + "BEGIN " + k300 + "\nHP 3\nEND\n" + k300 + "\n" + kPlayer));
    EXPECT_EQ(Messages(), "");
}

} // namespace
