// Entities in the text of level files: reading an entity block through the property table,
// writing the savable rows back, every property data type's round trip, skipped rows, nested
// blocks and the errors that stop a read or a write; actor handles read by name.
#include "engine/actors/actor.h"
#include "engine/actors/entity.h"
#include "engine/actors/eventobj.h"
#include "engine/files/stream/stream_memory.h"
#include "engine/files/text/reader.h"
#include "engine/files/text/text_depot.h"
#include "engine/files/text/writer.h"
#include "engine/game/game.h"
#include "engine/game/game_base.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/math/vector.h"
#include "engine/ground/strings/kstring.h"
#include "engine/media/anim/deformable_model_instance.h"
#include "engine/media/effects/keyframed_curves.h"
#include "engine/render/model_instance.h"
#include "engine/render/texture_struct.h"
#include "tests/engine/actors/entity_test_classes.h"
#include "tests/support/report_capture.h"
#include "tests/support/stream_memory_text.h"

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
    // Text reading and writing work from the rows of this record, so the class returns its own
    // one, the same that addRows fills.
    CEntityClassType* getClassType() const override { return &registryEntry; }
    static CEntityClassType registryEntry;
    // Fills the rows of CTestRawHolder too, so one call prepares both classes.
    static void addRows();

    int i = 0;
    unsigned u = 0;
    float f = 0.0f;
    bool b = false;
    // Holds 15 characters and the terminator; the row passes the full 16, and a value of 16
    // characters is refused rather than cut.
    char chars[16] = {};
    CEntityHandle<CActor> actor;
    String string;
    CVector vector = CVector(0.0f, 0.0f, 0.0f);
    CEulerAngles angles = CEulerAngles(0.0f, 0.0f, 0.0f);
    CEventCommand command = CEventCommand("void <actor>_hit()", 0);
    CEventCondition condition = CEventCondition("bool <actor>_ok()", 4);
    textureStruct texture;
    CTextDepotTag tag;
    CModelInstance model;
    CDeformableModelInstance figure;
    CKeyFramedARGB glow;
    int noSave = 0;
    // It stays all zero unless a row without a text form is stored by mistake, which the failure
    // test checks through spare[0].
    int spare[12] = {}; // storage named by the remote-call and network-object rows
};

// A class with a savable row that has no value form.
class CTestRawHolder : public CEntity {
  public:
    CEntityClassType* getClassType() const override { return &registryEntry; }
    static CEntityClassType registryEntry;
    // Its row comes before the raw one, so its line is already in the output when the raw row
    // makes the write fail.
    int before = 0;
    int raw[8] = {};
};

// Neither record gets a factory, and SetUp doesn't register them: the tests make these entities
// with new, and only their property tables matter.
CEntityClassType CTestAllTypes::registryEntry("CTestAllTypes", nullptr, nullptr, 1, &CEntity::registryEntry,
                                              int(sizeof(CTestAllTypes)));
CEntityClassType CTestRawHolder::registryEntry("CTestRawHolder", nullptr, nullptr, 1, &CEntity::registryEntry,
                                               int(sizeof(CTestRawHolder)));

// An actor that shows a model, a skinned figure and a glowing colour curve, as level props do.
class CTestModelActor : public CActor {
  public:
    CEntityClassType* getClassType() const override { return &registryEntry; }
    static CEntity* CreateFunc() { return new CTestModelActor; }
    static void initClass(CEntityClassTypeRegistry* registry);
    static CEntityClassType registryEntry;

    CModelInstance model;
    CDeformableModelInstance figure;
    CKeyFramedARGB glow;
};

CEntityClassType CTestModelActor::registryEntry("CTestModelActor", CTestModelActor::CreateFunc, nullptr, 1,
                                                &CActor::registryEntry, int(sizeof(CTestModelActor)));

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
void CTestAllTypes::addRows() {
    CEntityClassType& c = registryEntry;
    // The records are static and outlive a test, while SetUp calls this before every one. Without
    // the return the rows would be added again each time. Checking one record is enough, because
    // both tables are filled in the same pass.
    if (c.numProperties) {
        return;
    }
    typedef CEntityProperty P;
    // The third string is the key used in the text, here "int = -7". The order of these calls is
    // the order of the table.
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
    c.add(P::eDataModelInstance, "Model", "model", offsetof(CTestAllTypes, model), true, int(sizeof(CModelInstance)));
    c.add(P::eDataDFMInstance, "Figure", "figure", offsetof(CTestAllTypes, figure), true,
          int(sizeof(CDeformableModelInstance)));
    c.add(P::eDataKeyFramedARGB, "Glow", "glow", offsetof(CTestAllTypes, glow), true, int(sizeof(CKeyFramedARGB)));
    // The flag only stops writing: "noSave = 5" in a text is still read into the member, but no
    // such line is written back.
    c.add(P::eDataInt, "Not saved", "noSave", offsetof(CTestAllTypes, noSave), true, 4)->setFlag(P::eFlagNoSave, true);
    // This row and the network-object row are left out of a write without an error, yet naming
    // either key in a text fails the read.
    c.add(P::eDataRPC, "None", "rpc", offsetof(CTestAllTypes, spare), true, 16);
    c.add(P::eDataNetObject, "None", "netObject", offsetof(CTestAllTypes, spare), true, 16);
    // Group and absolute rows describe no member, so their offset is 0. They behave like the
    // remote-call row: skipped in a write, refused in a read.
    c.add(P::eDataGroupStart, "Group", "groupStart", 0, false, 0);
    c.add(P::eDataGroupEnd, "Group", "groupEnd", 0, false, 0);
    c.add(P::eDataAbsolute, "Absolute", "absolute", 0, false, 4);
    // The no-save flag is what lets this class be written at all. The same data type without the
    // flag, as in CTestRawHolder below, makes writeText fail.
    c.add(P::eDataRawBytes, "Raw", "raw", offsetof(CTestAllTypes, spare), true, 8)->setFlag(P::eFlagNoSave, true);

    CEntityClassType& r = CTestRawHolder::registryEntry;
    r.add(P::eDataInt, "Before", "before", offsetof(CTestRawHolder, before), true, 4);
    // Covers all eight ints, 32 bytes. It is savable but has no text form, so it is the row at
    // which the write stops.
    r.add(P::eDataRawBytes, "Raw", "raw", offsetof(CTestRawHolder, raw), true, 32);
}

// Runs after registerTestClasses, since the base record, CActor's, has to be registered first. The
// rows are added in the order model, figure, glow, and the level test expects the written lines in
// that same order.
void CTestModelActor::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
    typedef CEntityProperty P;
    registryEntry.add(P::eDataModelInstance, "Model", "model", offsetof(CTestModelActor, model), true,
                      int(sizeof(CModelInstance)));
    registryEntry.add(P::eDataDFMInstance, "Figure", "figure", offsetof(CTestModelActor, figure), true,
                      int(sizeof(CDeformableModelInstance)));
    registryEntry.add(P::eDataKeyFramedARGB, "Glow", "glow", offsetof(CTestModelActor, glow), true,
                      int(sizeof(CKeyFramedARGB)));
}
#pragma GCC diagnostic pop

// Writes the entity inside a block "actor"; the file's text, or "error: <message>".
std::string writeEntity(CEntity& entity) {
    // The block is closed whether or not the entity could be written, so each use of this helper
    // also checks that a failed write leaves the writer in a state where its block can be ended.
    COutStreamMemory out;
    String error;
    bool ok = true;
    {
        // The inner scope ends the writer's life before the stream's text is taken, so the text is
        // complete when it is read.
        CWriter writer(out);
        EXPECT_TRUE(writer.beginBlock("actor", error));
        ok = entity.writeText(writer, error);
        // A separate string keeps the closing of the block from overwriting the reason that
        // writeText left in error.
        String closeError;
        EXPECT_TRUE(writer.endBlock(closeError)) << static_cast<const char*>(closeError);
    }
    // The prefix keeps a failure from passing for level text: a comparison with the expected block
    // then fails and prints the reason.
    return ok ? textOf(out) : std::string("error: ") + static_cast<const char*>(error);
}

// Reads the entity from the text of one block "actor"; "" on success, else the error.
std::string readEntity(CEntity& entity, const std::string& text) {
    // Returns on the first failure without closing the block, since the reader then stands
    // somewhere inside it. The entity keeps whatever was read before the failing line.
    CInStreamMemory in(text.data(), int(text.size()));
    CReader reader(in);
    String error;
    // No block name is asked for, so the entity is read from whichever block comes first in the
    // text.
    EXPECT_TRUE(reader.beginBlock(nullptr, error)) << static_cast<const char*>(error);
    if (!entity.readText(reader, error)) {
        return static_cast<const char*>(error);
    }
    // readText stops in front of the end tag and leaves it to its caller, so the block has to be
    // closed here.
    EXPECT_TRUE(reader.endBlock(error)) << static_cast<const char*>(error);
    return "";
}

// Each line passed in must bring its own newline, the last one too; otherwise the end tag would
// land on the same line as a value.
std::string block(const std::string& lines) {
    return "<actor>\n" + lines + "</actor>\n";
}

class EntityTextTest : public ::testing::Test {
  protected:
    // registerTestClasses clears the registry, so CTestModelActor has to be registered after it or
    // createActorOfType would not find the class by name. The entities with the all-types table
    // are not created by name and only need their rows.
    void SetUp() override {
        registerTestClasses();
        CTestModelActor::initClass(&gActorClassRegistry);
        CTestAllTypes::addRows();
        gGameBase = gGame; // actor handles are read by actor name from the game's list
    }
};

// Each case's text serves as input and as expected output, so it has to be written in the exact
// form the writer produces, such as "1, -2.5, 3.25" with a space after each comma.
TEST_F(EntityTextTest, EveryDataTypeReadsWritesAndReadsBackTheSame) {
    // The actor must exist before the read, because the handle's text is a name that is looked up
    // while reading.
    CActor* door = createActorOfType("CTestProp", CVector(0.0f, 0.0f, 0.0f));
    ASSERT_NE(door, nullptr);
    // The actor is created without a given name, so the name it got is asked for and used as the
    // text of the "actor" case.
    const std::string doorName = door->getName();
    const float kPi = 3.14159265358979323846f;

    struct Case {
        const char* key;
        std::string text; // as read, and as written back
        // Checks the member itself, so an error that reading and writing share can't hide behind
        // matching text. The values are picked at limits or to be exact: 4000000000 is above the
        // signed maximum 2147483647, "fifteen chars!!" fills the array up to its terminator, and
        // 2.5 and 3.25 have exact binary forms, so == is enough.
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
             // The text holds degrees in the order heading, pitch, bank, and the members hold
             // radians: 90 becomes pi/2, -45 becomes -pi/4 and 30 becomes pi/6. The conversion
             // rounds, hence the tolerance.
             return std::fabs(e.angles.heading - kPi / 2) < 1e-6f && std::fabs(e.angles.pitch + kPi / 4) < 1e-6f &&
                    std::fabs(e.angles.bank - kPi / 6) < 1e-6f;
         }},
        {"command", "void doorOpened()",
         [](const CTestAllTypes& e) {
             // Reading only stores the name. Binding it to a function is a separate step, so the
             // command must still be unbound.
             return std::strcmp(e.command.getName(), "void doorOpened()") == 0 && !e.command.isBound();
         }},
        {"condition", "bool isOpen()",
         [](const CTestAllTypes& e) { return std::strcmp(e.condition.getName(), "bool isOpen()") == 0; }},
        {"texture", "door.tga", [](const CTestAllTypes& e) { return std::strcmp(e.texture.name, "door.tga") == 0; }},
        {"tag", "TXT_DOOR", [](const CTestAllTypes& e) { return std::strcmp(e.tag.getTag(), "TXT_DOOR") == 0; }},
        {"model", "door.smf",
         [](const CTestAllTypes& e) { return std::strcmp(e.model.getModelName(), "door.smf") == 0; }},
        {"figure", "guard.dfm",
         [](const CTestAllTypes& e) { return std::strcmp(e.figure.getModelName(), "guard.dfm") == 0; }},
    };

    // The glow row has no case here. Its default value is still written and read back, and the
    // comparison of the two whole texts at the end covers it.
    std::string level;
    for (const Case& c : cases) {
        level += std::string(c.key) + " = " + c.text + "\n";
    }
    level += "noSave = 5\n";

    std::unique_ptr<CTestAllTypes> first(new CTestAllTypes);
    ASSERT_EQ(readEntity(*first, block(level)), "");
    for (const Case& c : cases) {
        EXPECT_TRUE(c.holds(*first)) << "read " << c.key;
    }
    EXPECT_EQ(first->noSave, 5);

    const std::string written = writeEntity(*first);
    for (const Case& c : cases) {
        EXPECT_NE(written.find(std::string(c.key) + " = " + c.text + "\n"), std::string::npos) << c.key << "\n"
                                                                                               << written;
    }
    // Rows without a text form and rows flagged not to be saved are left out.
    for (const char* skipped : {"noSave", "rpc", "netObject", "group", "absolute", "raw"}) {
        // The search goes through the whole text, values included, so no case above may contain
        // one of these words. "group" covers both groupStart and groupEnd.
        EXPECT_EQ(written.find(skipped), std::string::npos) << skipped;
    }

    // A fresh entity starts from defaults, so every value that holds below must have come from the
    // written text.
    std::unique_ptr<CTestAllTypes> second(new CTestAllTypes);
    ASSERT_EQ(readEntity(*second, written), "");
    for (const Case& c : cases) {
        EXPECT_TRUE(c.holds(*second)) << "read back " << c.key;
    }
    // The written text had no noSave line, so the default stays although the first entity held 5.
    EXPECT_EQ(second->noSave, 0);
    // The second write must equal the first byte for byte: saving a loaded level again changes
    // nothing.
    EXPECT_EQ(writeEntity(*second), written);
    // Deleted only after the last write, because a handle to a deleted actor is written as empty
    // and the texts would differ.
    deleteActor(door);
}

TEST_F(EntityTextTest, EmptyValuesReadAsNothing) {
    CActor* door = createActorOfType("CTestProp", CVector(0.0f, 0.0f, 0.0f));
    ASSERT_NE(door, nullptr);
    std::unique_ptr<CTestAllTypes> entity(new CTestAllTypes);
    // The members get real values first, so the checks show that an empty text clears a value
    // instead of being passed over.
    entity->actor = CEntityHandle<CActor>(door);
    std::strcpy(entity->chars, "x");
    entity->command.setData("void f()");
    ASSERT_EQ(readEntity(*entity, block("actor = \"\"\nchars = \"\"\ncommand = \"\"\nstring = \"\"\n")), "");
    // Slot 0 is the handle that names no actor. Checking the slot as well as the lookup tells it
    // from a handle whose actor is merely gone.
    EXPECT_EQ(entity->actor.slot, 0);
    EXPECT_STREQ(entity->chars, "");
    EXPECT_STREQ(entity->command.getName(), "");
    const std::string written = writeEntity(*entity);
    // An empty handle is still written, as a pair of quotes, so that reading the line back gives
    // an empty value and not a broken line.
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
    // The entity keeps its handle, which now refers to an actor that no longer exists. Writing
    // must not fail on it or write the old name, since that name could not be found on the next
    // load.
    deleteActor(door);
    const std::string written = writeEntity(*entity);
    std::unique_ptr<CTestAllTypes> again(new CTestAllTypes);
    ASSERT_EQ(readEntity(*again, written), "");
    EXPECT_EQ(again->actor.get(), nullptr);
    // What comes back is the empty handle itself and not the old slot number.
    EXPECT_EQ(again->actor.slot, 0);
}

TEST_F(EntityTextTest, KeysMatchIgnoringCaseAndUnknownKeysAreDropped) {
    std::unique_ptr<CTestProp> prop(new CTestProp);
    // The keys differ from the rows' own spelling only in case. A heading of 270 degrees becomes
    // 270 - 360 = -90, which the member holds as -pi/2.
    ASSERT_EQ(readEntity(*prop, block("POS = 1, 2, 3\nName = Door\nOrient = 270, 0, 0\n")), "");
    EXPECT_EQ(prop->pos, CVector(1.0f, 2.0f, 3.0f));
    EXPECT_STREQ(prop->getName(), "Door");
    // Property angles are wrapped into -pi..pi as they are read.
    EXPECT_NEAR(prop->orient.heading, -3.14159265f / 2, 1e-6f);

    // The entity's whole text is taken as a baseline, so the next read is shown to leave every
    // savable row alone and not just a few picked members.
    const std::string before = writeEntity(*prop);
    // One unknown key has a plain value and the other a multi-line one. The second must be dropped
    // up to its closing ">", or the lines "1" and "2" would be taken for data of the block and
    // stop the read.
    ASSERT_EQ(readEntity(*prop, block("colour = red\nwobble = <\n\t1\n\t2\n>\n")), "");
    EXPECT_EQ(writeEntity(*prop), before);

    // Reading goes on after an unknown key.
    ASSERT_EQ(readEntity(*prop, block("colour = red\nprocessRadius = 12\n")), "");
    EXPECT_EQ(prop->processRadius, 12.0f);
}

TEST_F(EntityTextTest, AnActorIsWrittenWithItsSavableRows) {
    std::unique_ptr<CTestProp> prop(new CTestProp);
    // createStatus 0 is kCreateStatusDisabled. levelSection is read here but missing from the
    // expected text below, so it is a row that can be loaded and is not saved.
    ASSERT_EQ(readEntity(*prop, block("name = Door\nlevelSection = 3\ncreateStatus = 0\npos = 1, 2, 3\n"
                                      "orient = 0, 90, 0\ndamageFilterEvent = void hurt(@CActor a, int d)\n")),
              "");
    EXPECT_EQ(prop->levelSection, 3);
    EXPECT_EQ(prop->createStatus, kCreateStatusDisabled);
    const std::string written = writeEntity(*prop);
    // The full comparison fixes the order of the rows as well as their form. processRadius 250 and
    // restOnActorValid 1 were not in the input: defaults are written too, so a changed default or
    // a new savable row in CActor changes this text.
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
    // The capture has to exist before the read, since the debug line is sent while the block is
    // being skipped.
    CReportCapture capture;
    // The inner "int = 2" must not reach the entity, and the end tag of "deeper" must not be taken
    // for the end of "extra". Finding float = 3 afterwards shows that the skip ended at the right
    // tag.
    ASSERT_EQ(readEntity(*entity, block("int = 1\n<extra>\n\tint = 2\n\t<deeper>\n\t</deeper>\n</extra>\nfloat = 3\n")),
              "");
    EXPECT_EQ(entity->i, 1);
    EXPECT_EQ(entity->f, 3.0f);
    debugPrint("\n"); // the line has no end of its own; the log sends whole lines
    EXPECT_NE(capture.text().find("Ignoring block named (extra)\n"), std::string::npos) << capture.text();
}

TEST_F(EntityTextTest, ReadingStopsAtTheEndOfTheEntityBlock) {
    // The same key stands inside and after the block, so a read that ran past the end tag would
    // leave 2 in the entity instead of 1.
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
    // Once the block is closed the reader stands right behind it, and the caller can go on with
    // the next line of the level.
    EXPECT_TRUE(reader.read_int("int", &next, error));
    EXPECT_EQ(next, 2);
}

TEST_F(EntityTextTest, TheFirstFailureStopsTheRead) {
    // This is the answer for a key whose row exists but whose data type has no text form. A key
    // without any row is no error and is dropped.
    const std::string forgot = "Some one forgot to handle one of the new types. Please report!";
    struct Case {
        // The lengths sit one past each limit: "sixteen chars!!!" is 16 characters where 15 fit,
        // the model name is 64 against 63, and the figure name is 80 against 79.
        std::string lines;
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
        // Names the instances cannot hold are refused, not cut.
        {"model = " + std::string(64, 'm') + "\n", "Input value is too long. 63 characters allowed"},
        {"figure = " + std::string(80, 'f') + "\n", "Input value is too long. 79 characters allowed"},
        {"glow = 1\n", "Corrupt CKeyFramedARGB"},
        {"glow = <\n// CKeyFramedARGB version\n2\n>\n", "Invalid CKeyFramedARGB version number 2"},
    };
    for (const Case& c : cases) {
        // A new entity for each case keeps values from an earlier case out of the checks below.
        std::unique_ptr<CTestAllTypes> entity(new CTestAllTypes);
        // "int = 9" follows the failing line in every case, so it is reached only if the read goes
        // on after the failure.
        EXPECT_EQ(readEntity(*entity, block(c.lines + "int = 9\n")), c.error) << c.lines;
        EXPECT_NE(entity->i, 9) << c.lines;
        // The rpc, netObject and raw rows all point at this storage, so a 1 here would mean that a
        // refused value had been stored.
        EXPECT_EQ(entity->spare[0], 0) << c.lines;
    }
}

TEST_F(EntityTextTest, AFailedWriteLeavesTheWriterClosable) {
    std::unique_ptr<CTestRawHolder> holder(new CTestRawHolder);
    // A value other than the default makes the line written before the failure recognisable in the
    // partial output.
    holder->before = 4;
    // writeEntity would return only the error, and this test needs the partial text as well, so
    // the writer is driven by hand.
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
    // rfind with start position 0 matches only at the very beginning, so this is a prefix test.
    // What follows the first two lines is left open.
    EXPECT_EQ(textOf(out).rfind("<actor>\n\tbefore = 4\n", 0), 0u) << textOf(out);
}

TEST_F(EntityTextTest, WritingAKeyNoRowHasFails) {
    std::unique_ptr<CTestAllTypes> entity(new CTestAllTypes);
    COutStreamMemory out;
    String error;
    // The key is looked up before anything is written, so a failure leaves the stream at length 0.
    EXPECT_FALSE(entity->writePropertyText("nothing", out, error));
    EXPECT_STREQ(error, "No property named (nothing)");
    EXPECT_EQ(out.getLength(), 0);
    // The lookup ignores case here as it does in a read. Only the bare value "0" is written; key,
    // tab and newline are not part of it.
    EXPECT_TRUE(entity->writePropertyText("INT", out, error));
    EXPECT_EQ(textOf(out), "0");
}

// A colour curve travels as its own lines inside a multi-line value.
const char* const kGlowCurve = "// CKeyFramedARGB version\n1\nType\n2\nCount\n2\nData {\n"
                               "0, 1, 0.5, 0.25, 0\n2.5, 0, 1, 1, 0.125\n} Data\n";

// Expects the two keys of kGlowCurve. Each data line holds the time first and then the fields A,
// R, G and B, so "2.5, 0, 1, 1, 0.125" is a key at time 2.5 with mA 0 and mB 0.125.
void expectGlowKeys(const CKeyFramedARGB& glow) {
    EXPECT_EQ(glow.mType, 2);
    // A wrong count leaves this helper at once, so the loop never indexes keys that aren't there.
    // The calling test still goes on.
    ASSERT_EQ(glow.mKeys.mCount, 2);
    // All these numbers have exact binary forms, so they can be compared without a tolerance.
    const float expected[2][5] = {{0.0f, 1.0f, 0.5f, 0.25f, 0.0f}, {2.5f, 0.0f, 1.0f, 1.0f, 0.125f}};
    for (int i = 0; i < 2; ++i) {
        const CKeyFramedARGB::SKeyFrame& k = glow.mKeys[i];
        const float got[5] = {k.mTime, k.mA, k.mR, k.mG, k.mB};
        for (int j = 0; j < 5; ++j) {
            EXPECT_EQ(got[j], expected[i][j]) << "key " << i << " field " << j;
        }
    }
}

// A level's actor block with a model, a skinned figure and a colour curve: the actor is made by
// its class name as the level reader makes it, reads every one of them, and writes them back
// in the form it read.
TEST_F(EntityTextTest, ALevelActorWithModelsAndAColourCurveLoads) {
    // Leading tabs are not part of the curve's lines. The closing "" stands for an empty last
    // line, the form in which the writer ends the value; the next test reads the same curve
    // without it.
    const std::string level = block("name = Lantern\n"
                                    "model = lantern.smf\n"
                                    "figure = keeper.dfm\n"
                                    "glow = <\n"
                                    "\t// CKeyFramedARGB version\n"
                                    "\t1\n"
                                    "\tType\n"
                                    "\t2\n"
                                    "\tCount\n"
                                    "\t2\n"
                                    "\tData {\n"
                                    "\t0, 1, 0.5, 0.25, 0\n"
                                    "\t2.5, 0, 1, 1, 0.125\n"
                                    "\t} Data\n"
                                    "\t\"\"\n"
                                    ">\n");
    char errorText[256] = {};
    CActor* made = createActorOfType("CTestModelActor", errorText, int(sizeof(errorText)));
    ASSERT_NE(made, nullptr) << errorText;
    // The cast holds because this class name's factory makes exactly a CTestModelActor.
    CTestModelActor* lantern = static_cast<CTestModelActor*>(made);
    ASSERT_EQ(readEntity(*lantern, level), "");
    EXPECT_STREQ(lantern->getName(), "Lantern");
    EXPECT_STREQ(lantern->model.getModelName(), "lantern.smf");
    EXPECT_STREQ(lantern->figure.getModelName(), "keeper.dfm");
    expectGlowKeys(lantern->glow);

    const std::string written = writeEntity(*lantern);
    // Lines of the curve carry one tab more than their key. Only this part is searched for,
    // because CActor's own rows are written as well.
    EXPECT_NE(written.find("\tmodel = lantern.smf\n\tfigure = keeper.dfm\n\tglow = <\n"
                           "\t\t// CKeyFramedARGB version\n\t\t1\n\t\tType\n\t\t2\n\t\tCount\n\t\t2\n"
                           "\t\tData {\n\t\t0, 1, 0.5, 0.25, 0\n\t\t2.5, 0, 1, 1, 0.125\n\t\t} Data\n"
                           "\t\t\"\"\n\t>\n"),
              std::string::npos)
        << written;

    std::unique_ptr<CTestModelActor> again(new CTestModelActor);
    ASSERT_EQ(readEntity(*again, written), "") << written;
    EXPECT_STREQ(again->model.getModelName(), "lantern.smf");
    EXPECT_STREQ(again->figure.getModelName(), "keeper.dfm");
    expectGlowKeys(again->glow);
    EXPECT_EQ(writeEntity(*again), written);
    // The actor made through the registry is ended with its own deleteThis, while the one made
    // with new belongs to its unique_ptr.
    lantern->deleteThis();
}

// Reading a curve replaces the keys the property held, and an empty curve reads back empty.
TEST_F(EntityTextTest, AColourCurveReadReplacesTheOldKeys) {
    std::unique_ptr<CTestModelActor> actor(new CTestModelActor);
    // Five old keys are more than the two that are read. Appending would give 7 keys and
    // overwriting in place would leave 5, so a count of 2 proves replacement.
    for (int i = 0; i < 5; ++i) {
        actor->glow.mKeys.add(CKeyFramedARGB::SKeyFrame{float(i), 1.0f, 1.0f, 1.0f, 1.0f});
    }
    std::string lines = "glow = <\n";
    // Puts a tab in front of each line of the curve and steps past its newline. kGlowCurve must
    // end in a newline, or strchr would return null for the last line.
    for (const char* p = kGlowCurve; *p;) {
        const char* end = std::strchr(p, '\n');
        lines += "\t" + std::string(p, end) + "\n";
        p = end + 1;
    }
    lines += ">\n";
    ASSERT_EQ(readEntity(*actor, block(lines)), "");
    expectGlowKeys(actor->glow);

    std::unique_ptr<CTestModelActor> empty(new CTestModelActor);
    const std::string written = writeEntity(*empty);
    // The target still holds type 2 and two keys from the first read, so zeros afterwards can only
    // come from reading the empty curve.
    ASSERT_EQ(readEntity(*actor, written), "") << written;
    EXPECT_EQ(actor->glow.mType, 0);
    EXPECT_EQ(actor->glow.mKeys.mCount, 0);
}

// The reader's typed read of an actor handle: by name, empty for none, and its failures.
TEST_F(EntityTextTest, ReaderReadsActorHandlesByName) {
    CActor* door = createActorOfType("CTestProp", CVector(0.0f, 0.0f, 0.0f));
    ASSERT_NE(door, nullptr);
    // A typed read takes the next line and insists on its tag, so the order of these lines must
    // match the order of the calls below.
    const std::string text = std::string("target = ") + door->getName() + "\nnone = \"\"\nghost = Nobody\nother = x\n";
    CInStreamMemory in(text.data(), int(text.size()));
    CReader reader(in);
    String error;
    CEntityHandle<CActor> handle;
    ASSERT_TRUE(reader.read_HActor("TARGET", &handle, error)) << static_cast<const char*>(error);
    EXPECT_EQ(handle.get(), door);
    // The handle still refers to the door from the read before, so this shows that an empty value
    // clears it.
    ASSERT_TRUE(reader.read_HActor("none", &handle, error)) << static_cast<const char*>(error);
    EXPECT_EQ(handle.get(), nullptr);
    EXPECT_EQ(handle.slot, 0);

    // Set again so that the two failing reads can be seen to leave the caller's handle as it was.
    handle = CEntityHandle<CActor>(door);
    // The line is used up even though the name isn't found, and so the next read meets "other".
    EXPECT_FALSE(reader.read_HActor("ghost", &handle, error));
    EXPECT_STREQ(error, "Failed to find actor (Nobody)");
    EXPECT_EQ(handle.get(), door);
    // Emptied so that the next message can't be a leftover of this failure.
    error = "";
    EXPECT_FALSE(reader.read_HActor("target", &handle, error));
    EXPECT_STREQ(error, "Tag mis-match, found (\"other\"), expecting (\"target\")");
    EXPECT_EQ(handle.get(), door);
    deleteActor(door);
}

} // namespace
