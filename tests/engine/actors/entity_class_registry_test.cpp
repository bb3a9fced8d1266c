// The entity class registry: name lookup, creation by name, class-type expressions, property
// tables and their inheritance.
#include "engine/actors/actor.h"
#include "engine/actors/entity_class_registry.h"
#include "engine/actors/trigger.h"
#include "engine/ground/memory/address_word.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/string_utils.h"
#include "engine/objects/physobj/prop.h"
#include "engine/script/kelvo.h"
#include "engine/script/kelvo_native.h"
#include "tests/engine/actors/entity_test_classes.h"
#include "tests/support/report_capture.h"
#include "tools/content/kelvo_asm.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

// Registration runs again before each test, on the same global registry. Classes that a test adds
// there stay for the tests that follow in the process.
class RegistryTest : public ::testing::Test {
  protected:
    void SetUp() override { registerTestClasses(); }
};

TEST_F(RegistryTest, NamesMatchIgnoringCaseAndPunctuation) {
    // Hyphens, underscores and case don't enter the hash, so the four spellings give the same one.
    // One more letter, as in CActorBased, is a different name.
    for (const char* name : {"cactorbase", "CActorBase", "C-Actor-Base", "c_actor_BASE"}) {
        EXPECT_EQ(gActorClassRegistry.findByClassName(name), &CActorBase::registryEntry) << name;
    }
    EXPECT_EQ(gActorClassRegistry.findByClassName("CActorBased"), nullptr);
    EXPECT_EQ(CEntityClassTypeRegistry::computeHash("C_Actor"), CEntityClassTypeRegistry::computeHash("cactor"));
}

TEST_F(RegistryTest, NamesLongerThan32CharactersAreNotLookedUp) {
    // Static because the registry keeps the pointer: the lookup returns this very object, which
    // has to outlive the test.
    static CEntityClassType longName("CAbcdefghijklmnopqrstuvwxyz01234", nullptr, nullptr, 1, &CActor::registryEntry,
                                     0);
    gActorClassRegistry.registerEntityClassType(&longName);
    ASSERT_EQ(std::string(longName.className).size(), 32u);
    EXPECT_EQ(gActorClassRegistry.findByClassName("CAbcdefghijklmnopqrstuvwxyz01234"), &longName);
    // Same hash (the hyphen is skipped), but 33 characters.
    EXPECT_EQ(gActorClassRegistry.findByClassName("CAbcdefghijklmnopqrstuvwxyz-01234"), nullptr);
    // The length limit belongs to the lookup by name and counts the characters as written, hyphen
    // included. Looking up the hash of the same text skips that check and finds the class.
    EXPECT_EQ(
        gActorClassRegistry.findByHash(CEntityClassTypeRegistry::computeHash("CAbcdefghijklmnopqrstuvwxyz-01234")),
        &longName);
}

TEST_F(RegistryTest, CreateByClassNameReportsWhyItCannot) {
    struct Case {
        const char* name;
        const char* error;
    } cases[] = {
        {"CActor", "Can't create instance of abstract type CActor"},
        {"cactorbase", "Can't create instance of abstract type CActorBase"},
        {"CNoSuchThing", "Can't create entity of unknown class type: CNoSuchThing"},
        {"CAbcdefghijklmnopqrstuvwxyz-01234",
         "Can't create entity of unknown class type: CAbcdefghijklmnopqrstuvwxyz-01234"},
        {"CTestNoMemory", "Not enough memory to create an instance of CTestNoMemory"},
    };
    for (const Case& c : cases) {
        // A new string for each case, so no message can be left over from the one before.
        String error;
        EXPECT_EQ(gActorClassRegistry.createByClassName(c.name, error), nullptr) << c.name;
        EXPECT_STREQ(error, c.error);
    }
}

TEST_F(RegistryTest, CreateByClassNameOnlyConstructs) {
    String error;
    // The caller owns the new entity. The class is found in lower case, but the entity reports the
    // name as registered.
    std::unique_ptr<CEntity> entity(gActorClassRegistry.createByClassName("ctestprop", error));
    ASSERT_NE(entity, nullptr);
    EXPECT_STREQ(entity->getClassName(), "CTestProp");
    // Still 0: creation runs the constructor and leaves setting the actor up to the caller.
    EXPECT_EQ(static_cast<CActor*>(entity.get())->setupState, 0);
    EXPECT_EQ(entity->getMemorySizeInBytes(), int(sizeof(CTestProp)));
}

TEST_F(RegistryTest, FullRegistryDropsFurtherClassesSilently) {
    // A registry of its own with room for two, so the global one isn't filled. The third class is
    // neither counted nor found, and index 2 gives null.
    CEntityClassTypeRegistry small(2);
    small.registerEntityClassType(&CEntity::registryEntry);
    small.registerEntityClassType(&CActorBase::registryEntry);
    small.registerEntityClassType(&CActor::registryEntry);
    EXPECT_EQ(small.getCount(), 2);
    EXPECT_EQ(small.findByClassName("CActor"), nullptr);
    EXPECT_EQ(small.getClassType(2), nullptr);
}

TEST_F(RegistryTest, TypeExpressions) {
    // The last two columns are the expected results for the record of each class. Evaluation
    // starts from false and applies each operator as it comes, without precedence. For a trigger,
    // CTrigger | CProp & CBoxActor gives 1, then 1 | 0 = 1, then 1 & 0 = 0; with the usual
    // precedence it would be 1.
    struct Case {
        const char* expression;
        int prop;    // CProp
        int trigger; // CTrigger
    } cases[] = {
        {"", 0, 0},
        {"*", 1, 1},
        {"!*", 0, 0},
        {"&CActor", 0, 0}, // AND with the initial false
        {"CActor", 1, 1},
        {"CEntity", 1, 1},
        {"CActor & !CTrigger", 1, 0},
        {"CActor&&~CTrigger", 1, 0},
        {"CProp | CTrigger", 1, 1},
        {"CProp CBoxActor", 1, 0}, // juxtaposition is OR
        {"  ( cprop || CBoxActor ) && CActor  ", 1, 0},
        {"!(CProp)", 0, 1},
        {"CNoSuchClass", 0, 0},
        {"CTrigger | CProp & CBoxActor", 0, 0}, // strictly left to right
    };
    for (const Case& c : cases) {
        const char* cursor = c.expression;
        EXPECT_EQ(CEntityClassTypeRegistry::isOfTypeExp(&CProp::registryEntry, cursor), c.prop) << c.expression;
        // Set back so that the second evaluation also begins at the start of the expression.
        cursor = c.expression;
        EXPECT_EQ(CEntityClassTypeRegistry::isOfTypeExp(&CTrigger::registryEntry, cursor), c.trigger) << c.expression;
    }
}

TEST_F(RegistryTest, MalformedExpressionsAreFalseAndReported) {
    std::unique_ptr<CTestProp> prop(new CTestProp);
    // The last case shows that an error makes the whole expression false: the failed part inside
    // is not turned into true by the negation.
    for (const char* expression : {"(CActor", "CActor & ", "CActor + CProp", "!(CActor"}) {
        // One capture for each expression, so the report found below belongs to this expression
        // and not to an earlier one.
        CReportCapture capture;
        EXPECT_FALSE(prop->isOfType(expression)) << expression;
        EXPECT_FALSE(CEntityClassTypeRegistry::isValidClassTypeExp(expression)) << expression;
        EXPECT_NE(capture.text().find("isOfTypeUnary has just encountered an undefined expression '"),
                  std::string::npos)
            << expression;
    }
    CReportCapture capture;
    EXPECT_FALSE(prop->isOfType("(CActor"));
    // The message quotes what is left at the point of the error. Here the text ends where the
    // closing bracket should be, so nothing stands between the quotes.
    EXPECT_EQ(capture.text(), "isOfTypeUnary has just encountered an undefined expression ''\n");
    EXPECT_FALSE(prop->isOfType(nullptr));
    EXPECT_FALSE(CEntityClassTypeRegistry::isValidClassTypeExp(nullptr));
    // An empty expression is not valid, although evaluating one simply gives false.
    EXPECT_FALSE(CEntityClassTypeRegistry::isValidClassTypeExp(""));
    // Validity is about the form only: a name that no class has is accepted here, and is false
    // when evaluated.
    EXPECT_TRUE(CEntityClassTypeRegistry::isValidClassTypeExp("CNoSuchClass"));
    EXPECT_TRUE(CEntityClassTypeRegistry::isValidClassTypeExp("!(CProp | CBoxActor)"));
}

TEST_F(RegistryTest, IsOfTypeAndCastFollowTheBaseChain) {
    std::unique_ptr<CTestProp> prop(new CTestProp);
    EXPECT_TRUE(prop->isOfType("CActor & !CTrigger"));
    EXPECT_TRUE(prop->isOfTypeHash(CActorBase::registryEntry.nameHash));
    EXPECT_FALSE(prop->isOfTypeHash(CTrigger::registryEntry.nameHash));
    // The cast walks from the entity's class up through its bases and returns the same pointer on
    // a match, null otherwise.
    EXPECT_EQ(CEntity::cast(prop.get(), CActor::registryEntry.nameHash), prop.get());
    EXPECT_EQ(CEntity::cast(prop.get(), CTrigger::registryEntry.nameHash), nullptr);
    // The null pointers are cast to a type to choose between the const and the non-const overload;
    // both must accept null.
    EXPECT_EQ(CEntity::cast(static_cast<CEntity*>(nullptr), CActor::registryEntry.nameHash), nullptr);
    EXPECT_EQ(CEntity::cast(static_cast<const CEntity*>(nullptr), CActor::registryEntry.nameHash), nullptr);
}

TEST_F(RegistryTest, ScriptCastsTestTheEntityClassChain) {
    KelvoVirtualMachine::init();
    registerTestClasses(); // installs the entity class test as the machine's cast hook
    std::unique_ptr<CTestProp> prop(new CTestProp);
    // r holds the entity; r+4, r+8 and r+12 receive its casts to CActor, CTrigger and CEntity.
    std::string source = ".global r 16\n.func main \"void main()\"\n";
    // The global is 16 bytes, four words: the first is the input and the loop fills the other
    // three, at 4, 8 and 12.
    int offset = 4;
    for (const CEntityClassType* type : {&CActor::registryEntry, &CTrigger::registryEntry, &CEntity::registryEntry}) {
        // The script names the class by its hash, written into the source as a number, so the
        // program always uses the hash of the current record.
        source += "    cast @r+" + std::to_string(offset) + ", @r, #L:" + std::to_string(type->nameHash) + "\n";
        offset += 4;
    }
    source += "    ret\n";
    std::string asmError;
    KelvoProgram* p = kelvoLoadSource("casts", nullptr, source, asmError);
    ASSERT_NE(p, nullptr) << asmError;
    void* r = KelvoVirtualMachine::dataMemory() + p->mDataBase;
    // A script word has 32 bits, so the pointer is stored in the form addressToWord gives, and the
    // results are compared in that same form.
    kelvoSetInt(r, 0, int32_t(addressToWord(prop.get())));
    // Scripts reach only entities handed to them: exported as the game exports level actors.
    char message[600];
    ASSERT_NE(KelvoVirtualMachine::exportGlobalVariable("CTestProp prop", prop.get(), p, message), nullptr) << message;
    String err;
    const int slot = KelvoVirtualMachine::createThread("void main()", 0, p, err);
    ASSERT_GE(slot, 0) << err;
    // Runs the thread to its end here, so the three results are written before they are read.
    ASSERT_EQ(KelvoVirtualMachine::processThreadSynchronously(slot, err), eKelvoFinished) << err;
    EXPECT_EQ(uint32_t(kelvoArgInt(r, 4)), addressToWord(prop.get()));
    // The prop is no trigger, so this cast leaves 0, the script's null.
    EXPECT_EQ(kelvoArgInt(r, 8), 0);
    EXPECT_EQ(uint32_t(kelvoArgInt(r, 12)), addressToWord(prop.get()));
    // Ends the machine that init started in this test.
    KelvoVirtualMachine::kill();
}

TEST_F(RegistryTest, DerivedClassesCopyTheBaseRows) {
    const CEntityClassType& base = CActorBase::registryEntry;
    // The base rows in table order. Each derived class must hold them at the same indexes, with
    // its own rows after them.
    const char* keys[] = {
        "name",          "levelSection",      "createStatus",    "pos", "orient", "CActorBase_CRPC_warpTo",
        "processRadius", "damageFilterEvent", "restOnActorValid"};
    ASSERT_EQ(base.numProperties, 9);
    // The prop appends its own rows (the sort-bias switch only in builds that have it).
    const int propRows = VELBIN_PROP_SORT_BIAS ? 4 : 3;
    const struct {
        const CEntityClassType* type;
        int rows;
    } classes[] = {{&CActorBase::registryEntry, 9}, {&CActor::registryEntry, 9}, {&CProp::registryEntry, 9 + propRows}};
    for (const auto& entry : classes) {
        const CEntityClassType* c = entry.type;
        // Fatal, since the loop below reads nine rows without a further check.
        ASSERT_EQ(c->numProperties, entry.rows) << c->className;
        for (int i = 0; i < 9; ++i) {
            EXPECT_STREQ(c->properties[i].key, keys[i]);
            EXPECT_EQ(c->properties[i].index, i);
            EXPECT_EQ(c->properties[i].flags, base.properties[i].flags);
            // Equal offsets matter because a copied row reads the same member in an object of the
            // derived class.
            EXPECT_EQ(c->properties[i].offset, base.properties[i].offset);
        }
    }
    EXPECT_TRUE(base.properties[1].hasFlag(CEntityProperty::eFlagNoSave));
    EXPECT_TRUE(base.properties[3].hasFlag(CEntityProperty::eFlagNetworked));
    EXPECT_EQ(base.properties[5].type, CEntityProperty::eDataRPC);
    // A position of 12 bytes and a matrix of 36, the arguments of warpTo.
    EXPECT_EQ(base.properties[5].size, 48);
    // Property packets carry these indexes. A row put in before pos or orient would shift them and
    // change what is sent.
    EXPECT_EQ(CActorBase::posPropertyIndex, 3);
    EXPECT_EQ(CActorBase::orientPropertyIndex, 4);
}

TEST_F(RegistryTest, DeprecatedBitIsInherited) {
    static CEntityClassType oldBase("COldBase", nullptr, nullptr, 1, &CActor::registryEntry, 0);
    static CEntityClassType oldDerived("COldDerived", nullptr, nullptr, 1, &oldBase, 0);
    // The second bit is there to show that only the deprecated one is passed on. The flags are set
    // before the derived class is registered, because that is when it takes them over.
    oldBase.flags = CEntityClassType::kFlagDeprecated | 0x2;
    registerDerivedEntityClass(&gActorClassRegistry, &oldDerived);
    EXPECT_EQ(oldDerived.flags, CEntityClassType::kFlagDeprecated);
}

TEST_F(RegistryTest, AddFillsTheRow) {
    static CEntityClassType table("CTable", nullptr, nullptr, 1, nullptr, 0);
    // The table is static, so it is emptied for the case that the test runs more than once in a
    // process.
    table.numProperties = 0;
    table.add(CEntityProperty::eDataFloat, "Label", "speed", 16, true, 4);
    // A group row is a heading and has no data: the size of 4 passed here is stored as -1, and
    // without the member argument no flag is set.
    table.add(CEntityProperty::eDataGroupStart, "Group", "group", 0, false, 4);
    // The table may move as it grows: rows are taken by index afterwards.
    const CEntityProperty* row = table.getPropertyByIndex(0);
    const CEntityProperty* group = table.getPropertyByIndex(1);
    EXPECT_EQ(row->index, 0);
    EXPECT_EQ(row->flags, unsigned(CEntityProperty::eFlagMember));
    // The key's hash ignores case, which is why SPEED finds this row below.
    EXPECT_EQ(row->keyHash, int(computeStringHashIgnoreCase("speed", 0)));
    EXPECT_EQ(row->interpFunction, nullptr);
    EXPECT_EQ(group->size, -1);
    EXPECT_EQ(group->flags, 0u);
    EXPECT_EQ(table.findProperty("SPEED"), table.getPropertyByIndex(0));
    EXPECT_EQ(table.findProperty("nothing"), nullptr);
}

TEST_F(RegistryTest, GoOriginalFileVersionsResetsEveryClass) {
    // Any value but 1 will do; the reset must bring both back to 1. The latest version is kept
    // apart in the record and stays at 8.
    CActorBase::fileVersion = 7;
    CActor::fileVersion = 3;
    gActorClassRegistry.goOriginalFileVersions();
    EXPECT_EQ(CActorBase::fileVersion, 1);
    EXPECT_EQ(CActor::fileVersion, 1);
    EXPECT_EQ(CActorBase::registryEntry.latestVersion, 8);
}

using RegistryDeathTest = RegistryTest;

// The exits happen in child processes, so the class registered inside the first statement never
// reaches this process's registry.
TEST_F(RegistryDeathTest, TableOverflowAndBadIndexAreFatal) {
    EXPECT_EXIT(
        {
            static CEntityClassType full("CFull", nullptr, nullptr, 1, &CActor::registryEntry, 0);
            registerDerivedEntityClass(&gActorClassRegistry, &full); // 9 rows inherited
            for (int i = 0; i < 200; ++i) {
                full.add(CEntityProperty::eDataInt, "x", "x", 0, true, 4);
            }
        },
        ::testing::ExitedWithCode(1), "CEntityClassType::addMember - Too many entity properties!");
    // CActor has nine rows, so 8 is the last valid index and 9 the first one past it.
    EXPECT_EXIT(CActor::registryEntry.getPropertyByIndex(9), ::testing::ExitedWithCode(1),
                "CActor Property Index 9 Out of Bounds");
    EXPECT_EXIT(CActor::registryEntry.getPropertyByIndex(-1), ::testing::ExitedWithCode(1),
                "CActor Property Index -1 Out of Bounds");
}

TEST_F(RegistryTest, ExactlyOneHundredTwentyEightRowsFit) {
    static CEntityClassType wide("CWide", nullptr, nullptr, 1, &CActor::registryEntry, 0);
    registerDerivedEntityClass(&gActorClassRegistry, &wide);
    // Counts up from the inherited rows, so the test still fills the table exactly if the base
    // gains some. The last row has index 127.
    while (wide.numProperties < CEntityClassType::kMaxProperties) {
        wide.add(CEntityProperty::eDataInt, "x", "x", 0, true, 4);
    }
    EXPECT_EQ(wide.getPropertyByIndex(127)->index, 127);
}

} // namespace
