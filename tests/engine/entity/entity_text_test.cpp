// Entities in the text of level files: reading an entity block through the property table,
// writing the savable rows back, every property data type's round trip, skipped rows, nested
// blocks and the errors that stop a read or a write.
#include "engine/entity/actor.h"
#include "engine/entity/entity.h"
#include "engine/entity/eventobj.h"
#include "engine/files/stream/stream_memory.h"
#include "engine/files/strings/kstring.h"
#include "engine/files/text/reader.h"
#include "engine/files/text/text_depot.h"
#include "engine/files/text/writer.h"
#include "engine/math/vector.h"
#include "engine/render/texture_struct.h"
#include "engine/runtime/diagnostics/debug_print.h"
#include "engine/runtime/game.h"
#include "engine/runtime/game_base.h"
#include "tests/engine/entity/entity_test_classes.h"
#include "tests/support/report_capture.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

// One member of every data type that has a text form, and rows of the kinds that writeText
// leaves out.
class CTestAllTypes : public CEntity {
  public:
    CEntityClassType* getClassType() const override { return &registryEntry; }
    static CEntityClassType registryEntry;
    static void addRows();

    int i = 0;
    unsigned u = 0;
    float f = 0.0f;
    bool b = false;
    // Sixteen bytes hold at most 15 characters and the terminating zero. The tests use both sides
    // of that limit: "fifteen chars!!" fits exactly, "sixteen chars!!!" is refused.
    char chars[16] = {};
    CEntityHandle<CActor> actor;
    String string;
    CVector vector = CVector(0.0f, 0.0f, 0.0f);
    CEulerAngles angles = CEulerAngles(0.0f, 0.0f, 0.0f);
    CEventCommand command = CEventCommand("void <actor>_hit()", 0);
    CEventCondition condition = CEventCondition("bool <actor>_ok()", 4);
    textureStruct texture;
    CTextDepotTag tag;
    int noSave = 0;
    int spare[12] = {}; // storage named by the remote-call and network-object rows
};

// A class with a row whose value form does not exist in this program.
class CTestModelHolder : public CEntity {
  public:
    CEntityClassType* getClassType() const override { return &registryEntry; }
    static CEntityClassType registryEntry;
    int before = 0;
    int model[8] = {};
};

// Both classes pass null where CTestPhysicsObject, in the object factory tests, passes its create
// function. The tests here build their objects with new instead. The parent entry is CEntity's.
CEntityClassType CTestAllTypes::registryEntry("CTestAllTypes", nullptr, nullptr, 1, &CEntity::registryEntry,
                                              int(sizeof(CTestAllTypes)));
CEntityClassType CTestModelHolder::registryEntry("CTestModelHolder", nullptr, nullptr, 1, &CEntity::registryEntry,
                                                 int(sizeof(CTestModelHolder)));

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// Fills the property tables of both test classes. The offsets are tied to the members above, so a
// member that changes its type or size needs its row changed too.
void CTestAllTypes::addRows() {
    CEntityClassType& c = registryEntry;
    // The tables are static and outlive a test, while SetUp calls this before each one. A second
    // pass would add the rows again. This one check on CTestAllTypes also guards the
    // CTestModelHolder rows at the end.
    if (c.numProperties) {
        return;
    }
    typedef CEntityProperty P;
    // The third argument is the key that stands before the equals sign in the level text, and the
    // fourth is where in the object the value is stored.
    c.add(P::eDataInt, "Int", "int", offsetof(CTestAllTypes, i), true, 4);
    c.add(P::eDataUnsigned, "Unsigned", "unsigned", offsetof(CTestAllTypes, u), true, 4);
    c.add(P::eDataFloat, "Float", "float", offsetof(CTestAllTypes, f), true, 4);
    c.add(P::eDataBool, "Bool", "bool", offsetof(CTestAllTypes, b), true, 1);
    c.add(P::eDataCharArray, "Chars", "chars", offsetof(CTestAllTypes, chars), true, 16);
    c.add(P::eDataActorHandle, "Actor", "actor", offsetof(CTestAllTypes, actor), true, 4);
    c.add(P::eDataString, "String", "string", offsetof(CTestAllTypes, string), true, int(sizeof(String)));
    c.add(P::eDataVector, "Vector", "vector", offsetof(CTestAllTypes, vector), true, 12);
    c.add(P::eDataEulerAngles, "Angles", "angles", offsetof(CTestAllTypes, angles), true, 12);
    c.add(P::eDataEventCommand, "Command", "command", offsetof(CTestAllTypes, command), true, 20);
    c.add(P::eDataEventCondition, "Condition", "condition", offsetof(CTestAllTypes, condition), true, 20);
    c.add(P::eDataTexture, "Texture", "texture", offsetof(CTestAllTypes, texture), true, int(sizeof(textureStruct)));
    c.add(P::eDataTextDepotTag, "Tag", "tag", offsetof(CTestAllTypes, tag), true, int(sizeof(CTextDepotTag)));
    // The flag affects writing only. A "noSave = 5" line is still read into the member, but
    // writeText gives no such line back.
    c.add(P::eDataInt, "Not saved", "noSave", offsetof(CTestAllTypes, noSave), true, 4)->setFlag(P::eFlagNoSave, true);
    // This row and the next carry no no-save flag, so it is their data type alone that keeps them
    // out of the written text. Reading either key is an error.
    c.add(P::eDataRPC, "None", "rpc", offsetof(CTestAllTypes, spare), true, 16);
    c.add(P::eDataNetObject, "None", "netObject", offsetof(CTestAllTypes, spare), true, 16);
    c.add(P::eDataGroupStart, "Group", "groupStart", 0, false, 0);
    c.add(P::eDataGroupEnd, "Group", "groupEnd", 0, false, 0);
    c.add(P::eDataAbsolute, "Absolute", "absolute", 0, false, 4);
    c.add(P::eDataRawBytes, "Raw", "raw", offsetof(CTestAllTypes, spare), true, 8)->setFlag(P::eFlagNoSave, true);
    // These rows need the no-save flag: a model row without it makes writeText fail, as
    // CTestModelHolder shows, and then no CTestAllTypes object could be written.
    for (P::EDataType type : {P::eDataModelInstance, P::eDataDFMInstance, P::eDataKeyFramedARGB}) {
        c.add(type, "No text form",
              type == P::eDataModelInstance ? "model"
              : type == P::eDataDFMInstance ? "dfm"
                                            : "colour",
              offsetof(CTestAllTypes, spare), true, 8)
            ->setFlag(P::eFlagNoSave, true);
    }

    CEntityClassType& m = CTestModelHolder::registryEntry;
    m.add(P::eDataInt, "Before", "before", offsetof(CTestModelHolder, before), true, 4);
    // The row comes after "before" on purpose for the failed-write test: one line is already in
    // the stream when writeText reaches the type it can't write. The size is 8 ints of 4 bytes, 32
    // in all.
    m.add(P::eDataModelInstance, "Model", "model", offsetof(CTestModelHolder, model), true, 32);
}
#pragma GCC diagnostic pop

// The length is passed explicitly, so the result doesn't depend on a terminating zero in the
// stream's buffer.
std::string textOf(const COutStreamMemory& out) {
    return std::string(reinterpret_cast<const char*>(out.getBuffer()), size_t(out.getLength()));
}

// Writes the entity inside a block "actor"; the file's text, or "error: <message>".
std::string writeEntity(CEntity& entity) {
    // The stream is declared outside the inner scope because it must outlive the writer: the
    // writer is destroyed first, and only then is the buffer turned into text.
    COutStreamMemory out;
    String error;
    bool ok = true;
    {
        CWriter writer(out);
        EXPECT_TRUE(writer.beginBlock("actor", error));
        ok = entity.writeText(writer, error);
        // The block is closed even after a failed write. Closing gets a string of its own so that
        // it can't disturb the message from writeText, which is what the caller gets back.
        String closeError;
        EXPECT_TRUE(writer.endBlock(closeError)) << static_cast<const char*>(closeError);
    }
    return ok ? textOf(out) : std::string("error: ") + static_cast<const char*>(error);
}

// Reads the entity from the text of one block "actor"; "" on success, else the error.
std::string readEntity(CEntity& entity, const std::string& text) {
    CInStreamMemory in(text.data(), int(text.size()));
    CReader reader(in);
    String error;
    EXPECT_TRUE(reader.beginBlock(nullptr, error)) << static_cast<const char*>(error);
    // A failed read returns at once with the block still open, and the reader is simply dropped.
    // After a good read, the endBlock below also checks that readText left the reader at the
    // closing line.
    if (!entity.readText(reader, error)) {
        return static_cast<const char*>(error);
    }
    EXPECT_TRUE(reader.endBlock(error)) << static_cast<const char*>(error);
    return "";
}

// The closing tag is appended directly, so lines must end with a newline of its own or the last
// property would run into the tag.
std::string block(const std::string& lines) {
    return "<actor>\n" + lines + "</actor>\n";
}

class EntityTextTest : public ::testing::Test {
  protected:
    // The classes are registered before their rows are added, and gGameBase must be set before any
    // text with an actor name is read.
    void SetUp() override {
        registerTestClasses();
        CTestAllTypes::addRows();
        gGameBase = gGame; // actor handles are read by actor name from the game's list
    }
};

// Takes one table of values through read, write, read and write again. Each text serves both as
// input and as expected output, so it has to be spelled just as the writer spells it: "1" for a
// bool, ", " between vector components.
TEST_F(EntityTextTest, EveryDataTypeReadsWritesAndReadsBackTheSame) {
    // The actor has to exist before the read, because the "actor" line holds its name and an
    // unknown name fails the whole read.
    CActor* door = createActorOfType("CTestProp", CVector(0.0f, 0.0f, 0.0f));
    ASSERT_NE(door, nullptr);
    const std::string doorName = door->getName();
    const float kPi = 3.14159265358979323846f;

    // The values are chosen for their edges. 4000000000 is above the largest signed 32-bit int,
    // 2147483647, so it needs a real unsigned path, and 2.5, -2.5 and 3.25 are exact in binary, so
    // they can be compared with ==.
    struct Case {
        const char* key;
        std::string text; // as read, and as written back
        std::function<bool(const CTestAllTypes&)> holds;
    } cases[] = {
        {"int", "-7", [](const CTestAllTypes& e) { return e.i == -7; }},
        {"unsigned", "4000000000", [](const CTestAllTypes& e) { return e.u == 4000000000u; }},
        {"float", "2.5", [](const CTestAllTypes& e) { return e.f == 2.5f; }},
        {"bool", "1", [](const CTestAllTypes& e) { return e.b; }},
        {"chars", "fifteen chars!!",
         [](const CTestAllTypes& e) { return std::strcmp(e.chars, "fifteen chars!!") == 0; }},
        {"actor", doorName, [door](const CTestAllTypes& e) { return e.actor.get() == door; }},
        {"string", "some text", [](const CTestAllTypes& e) { return std::strcmp(e.string, "some text") == 0; }},
        {"vector", "1, -2.5, 3.25", [](const CTestAllTypes& e) { return e.vector == CVector(1.0f, -2.5f, 3.25f); }},
        {"angles", "90, -45, 30",
         [kPi](const CTestAllTypes& e) {
             // The text is in degrees and the members are in radians, in the order heading, pitch,
             // bank: 90 becomes pi/2, -45 becomes -pi/4 and 30 becomes pi/6. The conversion
             // rounds, hence the tolerance.
             return std::fabs(e.angles.heading - kPi / 2) < 1e-6f && std::fabs(e.angles.pitch + kPi / 4) < 1e-6f &&
                    std::fabs(e.angles.bank - kPi / 6) < 1e-6f;
         }},
        {"command", "void doorOpened()",
         [](const CTestAllTypes& e) {
             // Reading sets the command's name but doesn't bind it to anything.
             return std::strcmp(e.command.getName(), "void doorOpened()") == 0 && !e.command.isBound();
         }},
        {"condition", "bool isOpen()",
         [](const CTestAllTypes& e) { return std::strcmp(e.condition.getName(), "bool isOpen()") == 0; }},
        {"texture", "door.tga", [](const CTestAllTypes& e) { return std::strcmp(e.texture.name, "door.tga") == 0; }},
        {"tag", "TXT_DOOR", [](const CTestAllTypes& e) { return std::strcmp(e.tag.getTag(), "TXT_DOOR") == 0; }},
    };

    std::string level;
    for (const Case& c : cases) {
        level += std::string(c.key) + " = " + c.text + "\n";
    }
    // Kept out of the table because the loops below expect each table entry to come back in the
    // written text, and this one must not.
    level += "noSave = 5\n";

    std::unique_ptr<CTestAllTypes> first(new CTestAllTypes);
    ASSERT_EQ(readEntity(*first, block(level)), "");
    for (const Case& c : cases) {
        EXPECT_TRUE(c.holds(*first)) << "read " << c.key;
    }
    EXPECT_EQ(first->noSave, 5);

    const std::string written = writeEntity(*first);
    for (const Case& c : cases) {
        // The newline is part of the searched text, so a value with extra characters after it,
        // such as "2.50" for "2.5", doesn't pass.
        EXPECT_NE(written.find(std::string(c.key) + " = " + c.text + "\n"), std::string::npos) << c.key << "\n"
                                                                                               << written;
    }
    // Rows without a text form and rows flagged not to be saved are left out.
    for (const char* skipped : {"noSave", "rpc", "netObject", "group", "absolute", "raw", "model", "dfm", "colour"}) {
        // The search covers the whole text, values included, so no value in the table may contain
        // one of these words. "group" stands for both groupStart and groupEnd.
        EXPECT_EQ(written.find(skipped), std::string::npos) << skipped;
    }

    std::unique_ptr<CTestAllTypes> second(new CTestAllTypes);
    // writeEntity already returns a complete actor block, so the text isn't wrapped in block()
    // again.
    ASSERT_EQ(readEntity(*second, written), "");
    for (const Case& c : cases) {
        EXPECT_TRUE(c.holds(*second)) << "read back " << c.key;
    }
    // The second object never saw a noSave line and keeps its initial 0, although the first one
    // held 5.
    EXPECT_EQ(second->noSave, 0);
    EXPECT_EQ(writeEntity(*second), written);
    deleteActor(door);
}

TEST_F(EntityTextTest, EmptyValuesReadAsNothing) {
    CActor* door = createActorOfType("CTestProp", CVector(0.0f, 0.0f, 0.0f));
    ASSERT_NE(door, nullptr);
    std::unique_ptr<CTestAllTypes> entity(new CTestAllTypes);
    // The handle, the characters and the command get values first, so that the checks show the
    // empty text clearing them rather than finding them empty from the start.
    entity->actor = CEntityHandle<CActor>(door);
    std::strcpy(entity->chars, "x");
    entity->command.setData("void f()");
    ASSERT_EQ(readEntity(*entity, block("actor = \"\"\nchars = \"\"\ncommand = \"\"\nstring = \"\"\n")), "");
    EXPECT_EQ(entity->actor.slot, 0);
    EXPECT_STREQ(entity->chars, "");
    EXPECT_STREQ(entity->command.getName(), "");
    const std::string written = writeEntity(*entity);
    // An empty handle is written as a quoted empty value, not left out. The tab is the writer's
    // indentation inside the block.
    EXPECT_NE(written.find("\tactor = \"\"\n"), std::string::npos) << written;
    std::unique_ptr<CTestAllTypes> again(new CTestAllTypes);
    ASSERT_EQ(readEntity(*again, written), "") << written;
    EXPECT_EQ(writeEntity(*again), written);
    deleteActor(door);
}

TEST_F(EntityTextTest, AHandleToADeletedActorIsWrittenEmpty) {
    CActor* door = createActorOfType("CTestProp", CVector(0.0f, 0.0f, 0.0f));
    ASSERT_NE(door, nullptr);
    std::unique_ptr<CTestAllTypes> entity(new CTestAllTypes);
    entity->actor = CEntityHandle<CActor>(door);
    deleteActor(door);
    const std::string written = writeEntity(*entity);
    std::unique_ptr<CTestAllTypes> again(new CTestAllTypes);
    // This is the real check that no name was written: the door is gone, so a leftover name would
    // make this read fail with "Failed to find actor".
    ASSERT_EQ(readEntity(*again, written), "");
    EXPECT_EQ(again->actor.get(), nullptr);
    EXPECT_EQ(again->actor.slot, 0);
}

TEST_F(EntityTextTest, KeysMatchIgnoringCaseAndUnknownKeysAreDropped) {
    std::unique_ptr<CTestProp> prop(new CTestProp);
    // The heading of 270 degrees is 3pi/2 in radians, and wrapping takes off 2pi, which leaves the
    // -pi/2 checked below.
    ASSERT_EQ(readEntity(*prop, block("POS = 1, 2, 3\nName = Door\nOrient = 270, 0, 0\n")), "");
    EXPECT_EQ(prop->pos, CVector(1.0f, 2.0f, 3.0f));
    EXPECT_STREQ(prop->getName(), "Door");
    // Property angles are wrapped into -pi..pi as they are read.
    EXPECT_NEAR(prop->orient.heading, -3.14159265f / 2, 1e-6f);

    const std::string before = writeEntity(*prop);
    // The second unknown key has a value spread over several lines between angle brackets. All of
    // it must be consumed, or the lines "1" and "2" would be taken for entity data and stop the
    // read.
    ASSERT_EQ(readEntity(*prop, block("colour = red\nwobble = <\n\t1\n\t2\n>\n")), "");
    // Comparing the full text before and after shows that no savable property was changed by the
    // dropped keys.
    EXPECT_EQ(writeEntity(*prop), before);

    // Reading goes on after an unknown key.
    ASSERT_EQ(readEntity(*prop, block("colour = red\nprocessRadius = 12\n")), "");
    EXPECT_EQ(prop->processRadius, 12.0f);
}

TEST_F(EntityTextTest, AnActorIsWrittenWithItsSavableRows) {
    std::unique_ptr<CTestProp> prop(new CTestProp);
    ASSERT_EQ(readEntity(*prop, block("name = Door\nlevelSection = 3\ncreateStatus = 0\npos = 1, 2, 3\n"
                                      "orient = 0, 90, 0\ndamageFilterEvent = void hurt(@CActor a, int d)\n")),
              "");
    EXPECT_EQ(prop->levelSection, 3);
    EXPECT_EQ(prop->createStatus, kCreateStatusDisabled);
    const std::string written = writeEntity(*prop);
    // The exact text pins both the set of rows and their order. levelSection was read but isn't
    // written, while processRadius and restOnActorValid appear with their defaults though the
    // input never named them. A new savable actor row has to be added here.
    EXPECT_EQ(written, "<actor>\n"
                       "\tname = Door\n"
                       "\tcreateStatus = 0\n"
                       "\tpos = 1, 2, 3\n"
                       "\torient = 0, 90, 0\n"
                       "\tprocessRadius = 250\n"
                       "\tdamageFilterEvent = void hurt(@CActor a, int d)\n"
                       "\trestOnActorValid = 1\n"
                       "</actor>\n");
}

TEST_F(EntityTextTest, NestedBlocksAreSkippedWithADebugLine) {
    std::unique_ptr<CTestAllTypes> entity(new CTestAllTypes);
    CReportCapture capture;
    // The inner "int = 2" uses a key the entity knows, so it would overwrite the 1 if the skipped
    // block's contents leaked out. The deeper block checks that skipping follows the nesting, and
    // "float = 3" that reading resumes after it.
    ASSERT_EQ(readEntity(*entity, block("int = 1\n<extra>\n\tint = 2\n\t<deeper>\n\t</deeper>\n</extra>\nfloat = 3\n")),
              "");
    EXPECT_EQ(entity->i, 1);
    EXPECT_EQ(entity->f, 3.0f);
    debugPrint("\n"); // the line has no end of its own; the log sends whole lines
    EXPECT_NE(capture.text().find("Ignoring block named (extra)\n"), std::string::npos) << capture.text();
}

// Works on the reader directly instead of through readEntity, because it has to go on reading from
// the same reader after the block is closed.
TEST_F(EntityTextTest, ReadingStopsAtTheEndOfTheEntityBlock) {
    const std::string text = "<actor>\nint = 1\n</actor>\nint = 2\n";
    CInStreamMemory in(text.data(), int(text.size()));
    CReader reader(in);
    String error;
    ASSERT_TRUE(reader.beginBlock(nullptr, error));
    std::unique_ptr<CTestAllTypes> entity(new CTestAllTypes);
    ASSERT_TRUE(entity->readText(reader, error));
    EXPECT_EQ(entity->i, 1);
    EXPECT_TRUE(reader.endBlock(error));
    int next = 0;
    // The line after the block is still unread, so readText took neither the closing tag nor
    // anything behind it.
    EXPECT_TRUE(reader.read_int("int", &next, error));
    EXPECT_EQ(next, 2);
}

TEST_F(EntityTextTest, TheFirstFailureStopsTheRead) {
    const std::string forgot = "Some one forgot to handle one of the new types. Please report!";
    // The character limit in the second message is the array size less the terminator, 16 - 1 =
    // 15. Types without a text form are left out silently when writing, yet naming their key in
    // the input is an error.
    struct Case {
        const char* lines;
        std::string error;
    } cases[] = {
        {"vector = 1, 2\n", "Failed to read from input stream"},
        {"chars = sixteen chars!!!\n", "Input value is too long. 15 characters allowed"},
        {"chars = a=b\n", "Failed to read property with tag (chars)."},
        {"int = 1\n???\n", "Unknown data in middle of actor definition"},
        {"actor = Nobody\n", "Failed to find actor (Nobody)"},
        {"rpc = 1\n", forgot},
        {"netObject = 1\n", forgot},
        {"groupStart = 1\n", forgot},
        {"absolute = 1\n", forgot},
        {"raw = 1\n", forgot},
        {"model = door.smb\n", forgot},
        {"dfm = guard.dfm\n", forgot},
        {"colour = 1\n", forgot},
    };
    for (const Case& c : cases) {
        std::unique_ptr<CTestAllTypes> entity(new CTestAllTypes);
        EXPECT_EQ(readEntity(*entity, block(std::string(c.lines) + "int = 9\n")), c.error) << c.lines;
        // "int = 9" follows the faulty line and must not be reached. The check is against 9 rather
        // than for 0 because one case sets int to 1 before its error.
        EXPECT_NE(entity->i, 9) << c.lines;
        // Several of the unsupported rows point at spare, so a stray store through them would show
        // up here.
        EXPECT_EQ(entity->spare[0], 0) << c.lines;
    }
}

TEST_F(EntityTextTest, AFailedWriteLeavesTheWriterClosable) {
    std::unique_ptr<CTestModelHolder> holder(new CTestModelHolder);
    holder->before = 4;
    COutStreamMemory out;
    String error;
    {
        CWriter writer(out);
        ASSERT_TRUE(writer.beginBlock("actor", error));
        EXPECT_FALSE(holder->writeText(writer, error));
        EXPECT_STREQ(error, "Some one forgot to handle one of the new types. Please report!");
        // The caller can still close its block and drop the writer.
        String closeError;
        EXPECT_TRUE(writer.endBlock(closeError)) << static_cast<const char*>(closeError);
    }
    // Searching backwards from position 0 can match only at the start, so this is a "starts with"
    // test: the line written before the failure is kept, and what follows it is left open.
    EXPECT_EQ(textOf(out).rfind("<actor>\n\tbefore = 4\n", 0), 0u) << textOf(out);
}

TEST_F(EntityTextTest, WritingAKeyNoRowHasFails) {
    std::unique_ptr<CTestAllTypes> entity(new CTestAllTypes);
    COutStreamMemory out;
    String error;
    // Writes one value by its key straight to a stream, with no writer or block around it. The
    // failed call must leave the stream empty, since the next call writes to the same one.
    EXPECT_FALSE(entity->writePropertyText("nothing", out, error));
    EXPECT_STREQ(error, "No property named (nothing)");
    EXPECT_EQ(out.getLength(), 0);
    EXPECT_TRUE(entity->writePropertyText("INT", out, error));
    // Just the value is written, without key, equals sign or newline. "INT" found the "int" row,
    // so this lookup ignores case too.
    EXPECT_EQ(textOf(out), "0");
}

} // namespace
