// Tweak variables: registration rules, groups and their slots, removal, the tweak file's
// format and value conversions, the file read from a scratch disc, and the script natives.
#include "engine/files/stream/stream_memory.h"
#include "engine/files/text/tweak_vars.h"
#include "engine/script/kelvo.h"
#include "engine/script/kelvo_native.h"
#include "engine/script/kelvo_string.h"
#include "engine/script/tweak_var_natives.h"
#include "tests/support/report_capture.h"
#include "tests/support/temp_disc.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Drives the tweak-variable table behind gGVars from three sides: direct registration calls, tweak
// text, and the natives scripts call. A test registers local or static variables, changes them
// through text or a native, then checks both the variable and the record's own mCurrent copy,
// since the two are stored apart. The table is shared by the whole program, so the fixture empties
// it before a test and validates it before tearing it down. Text normally arrives through apply(),
// which needs no disc; one test goes through the real file path instead.
class TweakVarsTest : public ::testing::Test {
  protected:
    // Passing true drops persistent records as well. Tests that count groups or expect a name in
    // slot 0 rely on starting from an empty table.
    void SetUp() override { gGVars->removeAll(true); }
    // validate() has to run before kill(), while the table is still as the test left it. This
    // gives every test a consistency check on top of its own expectations.
    void TearDown() override {
        const char* problem = nullptr;
        EXPECT_TRUE(gGVars->validate(&problem)) << problem;
        gGVars->kill();
    }
    static void apply(const std::string& text) {
        CInStreamMemory stream(text.data(), int(text.size()));
        gGVars->loadIni(stream);
    }
    // A free slot has an empty name. The scan covers the whole table because free slots can lie
    // between used ones: once "One" leaves slot 0 with "Two" and "Three" still in place, the
    // result is 2.
    static int usedGroups() {
        int used = 0;
        for (int i = 0; i < kGlobalVarGroups; ++i) {
            used += gGVars->getGroup(i)[0] ? 1 : 0;
        }
        return used;
    }
};

TEST_F(TweakVarsTest, RegistrationRecordsTheVariable) {
    int lives = 7;
    CGlobalVariable* v = gGVars->insertInt("Player", "Lives", &lives, 0, 10, 1);
    ASSERT_NE(v, nullptr);
    EXPECT_STREQ(v->mGroup, "Player");
    EXPECT_STREQ(v->mName, "Lives");
    EXPECT_EQ(v->mType, eGlobalVarInt);
    EXPECT_EQ(v->mValue, &lives);
    EXPECT_EQ(v->mCurrent, 7.0f);
    EXPECT_EQ(v->mMin, 0.0f);
    EXPECT_EQ(v->mMax, 10.0f);
    EXPECT_EQ(v->mStep, 1.0f);
    // insertInt makes a record that is not persistent, so tweak text passes it by and
    // removeAll(false) drops it.
    EXPECT_EQ(v->mPersistent, 0);

    bool on = true;
    CGlobalVariable* b = gGVars->insertBool("Debug", "Show", &on);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->mType, eGlobalVarBool);
    EXPECT_EQ(b->mCurrent, 1.0f);
    EXPECT_EQ(b->mMin, 0.0f);
    EXPECT_EQ(b->mMax, 1.0f);
    EXPECT_EQ(b->mStep, 1.0f);
    // Step forced to 1 for a bool whatever the caller gave.
    bool off = false;
    CGlobalVariable* b2 = gGVars->insert("Debug", "Other", &off, eGlobalVarBool, 0, 1, 0.25f, false);
    EXPECT_EQ(b2->mStep, 1.0f);
    EXPECT_EQ(b2->mCurrent, 0.0f);

    // Same group and name in other case: the same record, the new pointer, the first range.
    int lives2 = 3;
    EXPECT_EQ(gGVars->insertInt("PLAYER", "lives", &lives2, -5, 5, 2), v);
    EXPECT_EQ(v->mValue, &lives2);
    EXPECT_EQ(v->mMax, 10.0f);
    EXPECT_EQ(v->mStep, 1.0f);
    // Registering again with the same type does not refresh the copy: lives2 is 3, yet mCurrent
    // keeps the 7 read from the first variable.
    EXPECT_EQ(v->mCurrent, 7.0f);
    // "Player" and "PLAYER" share one slot, so with "Debug" the count is 2 and not 3.
    EXPECT_EQ(usedGroups(), 2);

    EXPECT_EQ(gGVars->findMember("player", "LIVES"), v);
    EXPECT_EQ(gGVars->findMember("player", "speed"), nullptr);
    EXPECT_EQ(gGVars->findMember("nobody", "lives"), nullptr);
    // A null variable would read as a free record: refused.
    EXPECT_EQ(gGVars->insertFloat("Player", "Ghost", nullptr, 0, 1, 1), nullptr);
    EXPECT_EQ(gGVars->insertInt(nullptr, "x", &lives, 0, 1, 1), nullptr);
}

// The same name registered again for a variable of another type: the record takes the new
// variable whole, so the tweak text stores a value of the right width.
TEST_F(TweakVarsTest, ReRegistrationWithAnotherTypeDescribesTheNewVariable) {
    int count = 2;
    ASSERT_NE(gGVars->insert("Game", "Flag", &count, eGlobalVarInt, 0, 10, 1, true), nullptr);
    // The three marked bytes sit right behind the one-byte bool. A record still typed as int would
    // store 7 across four bytes and turn them into zeros.
    struct {
        bool flag = false;
        unsigned char after[3] = {0xA5, 0xA5, 0xA5};
    } storage;
    CGlobalVariable* v = gGVars->insert("GAME", "flag", &storage.flag, eGlobalVarBool, 0, 1, 1, true);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->mType, eGlobalVarBool);
    EXPECT_EQ(v->mValue, &storage.flag);
    // A change of type does reread the variable: 0 comes from the new bool, where the old int
    // would have given 2.
    EXPECT_EQ(v->mCurrent, 0.0f);
    apply("[Game]\nflag = 7\n");
    EXPECT_TRUE(storage.flag);
    EXPECT_EQ(storage.after[0], 0xA5);
    EXPECT_EQ(storage.after[1], 0xA5);
    EXPECT_EQ(storage.after[2], 0xA5);
    EXPECT_EQ(count, 2);

    float speed = 0.5f;
    // The range changes along with the type here, and the fraction 0.25 survives the text only if
    // the record is now a float.
    v = gGVars->insertPersistentFloat("Game", "Flag", &speed, -1, 1, 0.1f);
    EXPECT_EQ(v->mType, eGlobalVarFloat);
    apply("[Game]\nflag = 0.25\n");
    EXPECT_EQ(speed, 0.25f);
}

TEST_F(TweakVarsTest, RemoveAndGroupSlots) {
    int a = 1, b = 2, c = 3;
    float p = 1.5f;
    // Groups take slots in order of first use: "One" gets 0, "Two" 1 and "Three" 2. The slot
    // checks below depend on this order.
    gGVars->insertInt("One", "a", &a, 0, 9, 1);
    gGVars->insertInt("One", "b", &b, 0, 9, 1);
    gGVars->insertPersistentFloat("Two", "p", &p, 0, 9, 1);
    gGVars->insertInt("Three", "c", &c, 0, 9, 1);
    EXPECT_EQ(usedGroups(), 3);

    gGVars->remove("one", "A");
    EXPECT_EQ(gGVars->findMember("One", "a"), nullptr);
    EXPECT_EQ(usedGroups(), 3); // b still in "One"
    // Removing an unknown name changes nothing, even when its group exists.
    gGVars->remove("One", "nothing");
    EXPECT_EQ(usedGroups(), 3);
    // The slot is released with the last variable of its group, so "One" disappears only now.
    gGVars->remove("One", "b");
    EXPECT_EQ(usedGroups(), 2);
    EXPECT_STREQ(gGVars->getGroup(0), ""); // the freed slot goes to the next new group
    gGVars->insertInt("Four", "a", &a, 0, 9, 1);
    EXPECT_STREQ(gGVars->getGroup(0), "Four");

    // Passing false spares persistent records. "Two" holds the only one, so its group is the one
    // left.
    gGVars->removeAll(false);
    EXPECT_NE(gGVars->findMember("Two", "p"), nullptr);
    EXPECT_EQ(gGVars->findMember("Three", "c"), nullptr);
    EXPECT_EQ(gGVars->findMember("Four", "a"), nullptr);
    EXPECT_EQ(usedGroups(), 1);
    gGVars->removeAll(true);
    EXPECT_EQ(gGVars->findMember("Two", "p"), nullptr);
    EXPECT_EQ(usedGroups(), 0);
}

TEST_F(TweakVarsTest, FullTablesRefuseQuietly) {
    // One element more than the table has records, so that the insert past the end still passes a
    // valid address and is refused for lack of room, not for a null pointer.
    static int values[kGlobalVariables + 1];
    char group[16], name[16];
    for (int i = 0; i < kGlobalVarGroups; ++i) {
        std::snprintf(group, sizeof(group), "g%d", i);
        ASSERT_NE(gGVars->insertInt(group, "v", &values[i], 0, 1, 1), nullptr);
    }
    // The group slots run out first; the loop below still adds records to the existing group "g0".
    EXPECT_EQ(gGVars->insertInt("one too many", "v", &values[0], 0, 1, 1), nullptr);
    // Starts at kGlobalVarGroups because the first loop already used one record per group, which
    // brings the total to exactly kGlobalVariables.
    for (int i = kGlobalVarGroups; i < kGlobalVariables; ++i) {
        std::snprintf(name, sizeof(name), "v%d", i);
        ASSERT_NE(gGVars->insertInt("g0", name, &values[i], 0, 1, 1), nullptr) << i;
    }
    // "g1" already has its slot, so this refusal can only come from the full record table.
    EXPECT_EQ(gGVars->insertInt("g1", "last", &values[kGlobalVariables], 0, 1, 1), nullptr);
    // Re-registering an existing one still works when full.
    EXPECT_NE(gGVars->insertInt("g1", "v", &values[kGlobalVariables], 0, 1, 1), nullptr);
}

TEST_F(TweakVarsTest, TweakTextSetsPersistentVariables) {
    float speed = 1.0f, other = 1.0f, early = 1.0f, camera = 1.0f;
    int count = 0;
    bool flag = false;
    gGVars->insertPersistentFloat("player", "speed", &speed, 0, 10, 0.5f);
    gGVars->insert("player", "count", &count, eGlobalVarInt, 0, 10, 1, true);
    gGVars->insert("player", "flag", &flag, eGlobalVarBool, 0, 1, 1, true);
    gGVars->insertFloat("player", "other", &other, 0, 10, 1); // not persistent
    gGVars->insertPersistentFloat("early", "early", &early, 0, 10, 1);
    gGVars->insertPersistentFloat("Camera", "fov", &camera, 0, 100, 1);
    // The two count lines show what the broken header does: the first stores 2, and the second
    // reaches the same variable only because "[Camera" without its bracket leaves "Player"
    // current.
    apply("early=5\n"         // before any group: skipped
          "  [Player ]  \r\n" // trimmed, case-insensitive
          "Speed = 3.5\n"
          "count=2.9\n"
          "flag=0.5\n"
          "other=7\n"
          "// a comment without the sign\n"
          "\n"
          "=4\n"
          "unknown=3\n"
          "[Camera\n" // no ']': ignored, the group stays "Player"
          "count=-2.9\n"
          "[Camera]\n"
          "fov=55.0\n");
    EXPECT_EQ(speed, 3.5f);
    EXPECT_EQ(gGVars->findMember("player", "speed")->mCurrent, 3.5f);
    // -2.9 is cut toward zero. The result lies below the registered minimum of 0, so the range
    // does not limit values from the text.
    EXPECT_EQ(count, -2);
    EXPECT_EQ(gGVars->findMember("player", "count")->mCurrent, -2.0f);
    EXPECT_TRUE(flag);
    // The copy holds the converted value, 1, and not the 0.5 that was written in the text.
    EXPECT_EQ(gGVars->findMember("player", "flag")->mCurrent, 1.0f);
    EXPECT_EQ(other, 1.0f);
    EXPECT_EQ(early, 1.0f);
    EXPECT_EQ(camera, 55.0f);
}

TEST_F(TweakVarsTest, ValueConversions) {
    struct SCase {
        const char* line;
        int type;
        float expected; // the variable's value and its current copy, as float
    };
    // Ints drop the fraction, stop at the int limits and turn nan into 0; a bool is true for
    // anything but zero, negatives included. float(INT_MAX) rounds up to 2147483648, so the
    // comparison below is made on floats on both sides.
    const SCase cases[] = {
        {"v=2.9", eGlobalVarInt, 2.0f},
        {"v=-2.9", eGlobalVarInt, -2.0f},
        {"v=1e20", eGlobalVarInt, float(INT_MAX)},
        {"v=-1e20", eGlobalVarInt, float(INT_MIN)},
        {"v=nan", eGlobalVarInt, 0.0f},
        {"v=0.0", eGlobalVarBool, 0.0f},
        {"v=0.5", eGlobalVarBool, 1.0f},
        {"v=-1", eGlobalVarBool, 1.0f},
        {"v=0.25", eGlobalVarFloat, 0.25f},
        {"v= -4.5 trailing", eGlobalVarFloat, -4.5f},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.line);
        // No case expects 99, so a line that was silently skipped would show up as a failure.
        int i = 99;
        float f = 99.0f;
        bool b = true;
        void* value = c.type == eGlobalVarInt     ? static_cast<void*>(&i)
                      : c.type == eGlobalVarFloat ? static_cast<void*>(&f)
                                                  : static_cast<void*>(&b);
        // The bool must start opposite to the expected result, or an ignored line would pass
        // unnoticed.
        if (c.type == eGlobalVarBool && c.expected != 0.0f) {
            b = false;
        }
        CGlobalVariable* v = gGVars->insert("G", "v", value, c.type, 0, 1, 1, true);
        apply(std::string("[G]\n") + c.line + "\n");
        float got = c.type == eGlobalVarInt ? float(i) : c.type == eGlobalVarFloat ? f : (b ? 1.0f : 0.0f);
        EXPECT_EQ(got, c.expected);
        EXPECT_EQ(v->mCurrent, c.expected);
        // The record points at locals that end with this iteration. Removing it also makes the
        // next case a fresh registration, with its own type and address.
        gGVars->remove("G", "v");
    }
}

TEST_F(TweakVarsTest, OverlongNamesAreSkippedSafely) {
    float x = 1.0f;
    std::string longName(100, 'n');
    gGVars->insertPersistentFloat("G", longName.c_str(), &x, 0, 1, 1);
    gGVars->insertPersistentFloat(longName.c_str(), "x", &x, 0, 1, 1);
    // Tries both places for a long name: as a variable, where a match would store 5, and as a
    // group, where it would store 6. x must keep its 1 either way.
    apply("[G]\n" + longName + "=5\n[" + longName + "]\nx=6\n");
    EXPECT_EQ(x, 1.0f);
}

TEST_F(TweakVarsTest, TweakFileFromTheDisc) {
    CTempDisc disc;
    float fov = 40.0f;
    gGVars->insertPersistentFloat("Camera", "fov", &fov, 0, 100, 1);
    {
        // Each capture has its own block, so the messages of one load cannot mix with those of the
        // next.
        CReportCapture capture;
        gGVars->loadIni();
        EXPECT_FALSE(gTweakFileInUse);
        // A missing file is reported twice, first by the disc layer and then by the tweak loader,
        // and leaves the variables alone.
        EXPECT_EQ(capture.text(),
                  "DVD: no file data\\tweak.txt on the disc\nCould not load tweak file data\\tweak.txt\n");
    }
    disc.add("data/tweak.txt", "");
    disc.mount();
    {
        CReportCapture capture;
        gGVars->loadIni();
        // An empty file gets its own message, distinct from the one for a missing file.
        EXPECT_EQ(capture.text(), "Tweak file data\\tweak.txt is empty\n");
    }
    // Adding the same path again replaces the empty file. The disc is mounted again before the
    // load, as after the first add.
    disc.add("data/tweak.txt", "[Camera]\r\nfov=55.0\r\n");
    disc.mount();
    gGVars->loadIni();
    EXPECT_TRUE(gTweakFileInUse);
    EXPECT_EQ(fov, 55.0f);
}

// Script words hold 32-bit addresses: the block and the variables live in static storage.
alignas(4) uint8_t theBlock[64];
int theScriptInt = 4;
float theScriptFloat = 2.0f;
bool theScriptBool = true;

TEST_F(TweakVarsTest, ScriptNativesUseTheKelvoGroup) {
    // The machine is initialised before the natives are exported, since the lookups below go
    // through its export table.
    KelvoVirtualMachine::init();
    exportTweakVarNatives();
    // An export is found by its full signature, not by the bare name. The @ parameters are the
    // ones passed as pointers below.
    for (const char* symbol : {"void insertTweakVarInt(string,@int,int,int,int)",
                               "void insertTweakVarFloat(string,@float,float,float,float)",
                               "void insertTweakVarBool(string,@bool)", "void removeTweakVar(string)"}) {
        KelvoExport* exp = KelvoVirtualMachine::findExport(symbol);
        ASSERT_NE(exp, nullptr) << symbol;
        EXPECT_EQ(exp->kind, 'N');
    }

    // Arguments lie in 4-byte words: the string at 0, the variable's address at 4, then minimum,
    // maximum and step at 8, 12 and 16. The string is constructed once and only given new text for
    // the later calls.
    kelvoStringConstruct(theBlock);
    kelvoStringSetText(theBlock, "Lives");
    kelvoSetPointer(theBlock, 4, &theScriptInt);
    kelvoSetInt(theBlock, 8, 0);
    kelvoSetInt(theBlock, 12, 9);
    kelvoSetInt(theBlock, 16, 1);
    GameBaseGlobals_insertTweakVarInt_proxy(theBlock);
    // The script passes no group; the native files the variable under "Kelvo", and lookup ignores
    // case here too.
    CGlobalVariable* lives = gGVars->findMember("kelvo", "LIVES");
    ASSERT_NE(lives, nullptr);
    EXPECT_EQ(lives->mValue, &theScriptInt);
    EXPECT_EQ(lives->mMax, 9.0f);
    EXPECT_EQ(lives->mCurrent, 4.0f);

    kelvoStringSetText(theBlock, "Speed");
    kelvoSetPointer(theBlock, 4, &theScriptFloat);
    kelvoSetFloat(theBlock, 8, 0.5f);
    kelvoSetFloat(theBlock, 12, 5.0f);
    kelvoSetFloat(theBlock, 16, 0.25f);
    GameBaseGlobals_insertTweakVarFloat_proxy(theBlock);
    CGlobalVariable* speed = gGVars->findMember("Kelvo", "Speed");
    ASSERT_NE(speed, nullptr);
    EXPECT_EQ(speed->mType, eGlobalVarFloat);
    EXPECT_EQ(speed->mMin, 0.5f);
    EXPECT_EQ(speed->mStep, 0.25f);

    // The bool form takes just the name and the address, so the float range left at 8 to 16 plays
    // no part.
    kelvoStringSetText(theBlock, "God");
    kelvoSetPointer(theBlock, 4, &theScriptBool);
    GameBaseGlobals_insertTweakVarBool_proxy(theBlock);
    EXPECT_EQ(gGVars->findMember("Kelvo", "God")->mType, eGlobalVarBool);

    // Removal needs only the name at offset 0. "lives" matches "Lives", and "Speed" must survive.
    kelvoStringSetText(theBlock, "lives");
    GameBaseGlobals_removeTweakVar_proxy(theBlock);
    EXPECT_EQ(gGVars->findMember("Kelvo", "Lives"), nullptr);
    EXPECT_NE(gGVars->findMember("Kelvo", "Speed"), nullptr);
    // Pairs with the construct call above and comes before the machine is shut down.
    kelvoStringRelease(theBlock);
    KelvoVirtualMachine::kill();
}

} // namespace
