// Dialog databases in the script machine: a program's database is exported entry by entry as
// globals, findDBEntry finds entries across the loaded programs, and unloading a program takes
// its entries away.
#include "engine/files/text/dialog_database.h"
#include "engine/files/text/language.h"
#include "engine/ground/memory/address_word.h"
#include "engine/script/kelvo.h"
#include "engine/script/kelvo_globals.h"
#include "tests/engine/script/kelvo_fixture.h"
#include "tests/support/temp_disc.h"
#include "tools/content/kelvo_asm.h"

#include <string>

namespace {

// Dialog text files are written to a temporary disc, loaded into programs and then looked up from
// both sides: by tag from C++, and by global or findDBEntry from script code. A test calls
// database() first, because the program reads its file when loadDialogDatabase runs. Each entry
// loaded becomes an export named after its type and tag, in a table that the programs share. That
// sharing is why a repeated tag in a second program fails, and why unloading has to remove the
// exports as well as the entries.
class KelvoDialogTest : public KelvoTest {
  protected:
    void SetUp() override {
        KelvoTest::SetUp();
        KelvoGlobals::initClass();
    }

    // The path takes the current language's code, so the file lies where that language's lookup
    // expects it. May be called once per program, as each call mounts the disc again with the
    // files added so far.
    void database(const std::string& program, const std::string& text) {
        disc.add(std::string("world/") + getLanguageCode(getCurrentLanguage()) + "/" + program + ".txt", text);
        disc.mount();
    }

    // The game's order: create the program, export its dialog database, then load its code.
    KelvoProgram* loadWithDialog(const char* name, const std::string& source, std::string& error) {
        std::string file;
        if (!kelvoAssemble(name, source, file, error)) {
            return nullptr;
        }
        String err;
        KelvoProgram* program = KelvoVirtualMachine::createProgram(name, nullptr, err);
        // The order of the conditions matters: the database makes the exports that an .extern in
        // the code names, so it comes before loadFromMemory. The first step to fail stops the rest
        // and leaves its message in err.
        if (!program || !program->loadDialogDatabase(err) ||
            !program->loadFromMemory((std::string(name) + ".kelvo").c_str(), file.data(), int(file.size()), err)) {
            error = static_cast<const char*>(err);
            return nullptr;
        }
        return program;
    }

    CTempDisc disc;
};

TEST_F(KelvoDialogTest, ScriptsReachEntriesByGlobalAndByTag) {
    // The tag of the first entry is "hello", without the ".wav" of its name; the second has no
    // extension and its tag is "bye".
    database("level1", "hello.wav, Hi there\nbye, Bye now\n");
    std::string error;
    // In the script, [20] holds the tag passed to findDBEntry and [16] receives the result. Slot
    // 16 is set to one before the second call, so the zero stored at r+8 must come from the call
    // and not from an untouched slot.
    KelvoProgram* p = loadWithDialog("level1", R"K(
        .extern N find "@CDialogDatabaseEntry findDBEntry(String)"
        .extern D hello "CDialogDatabaseEntry hello"
        .string byeTag "BYE"
        .string noTag "nobody"
        .global r 12
        .func main "void main()"
            cstr [20]
            movs [20], @byeTag
            call #find, zero, #16
            mov @r, [16]
            lea @r+4, @hello
            movs [20], @noTag
            mov [16], one
            call #find, zero, #16
            mov @r+8, [16]
            ret
    )K",
                                     error);
    ASSERT_NE(p, nullptr) << error;
    // The tags differ in case from the file for "HELLO" here and for "BYE" in the script: lookups
    // ignore case.
    const CDialogDatabaseEntry* bye = KelvoVirtualMachine::findDialogEntryByTag("bye");
    const CDialogDatabaseEntry* hello = KelvoVirtualMachine::findDialogEntryByTag("HELLO");
    ASSERT_NE(bye, nullptr);
    ASSERT_NE(hello, nullptr);
    EXPECT_STREQ(hello->text, "Hi there");

    String err;
    ASSERT_EQ(run("void main()", err), eKelvoFinished) << err;
    // The two strings take the first 8 bytes of the program's data, so r starts at 8. Its three
    // words are the entry found by tag, the address of the global, and the null for an unknown
    // tag.
    EXPECT_EQ(uint32_t(dataInt(p, 8)), addressToWord(bye));
    EXPECT_EQ(uint32_t(dataInt(p, 12)), addressToWord(hello));
    EXPECT_EQ(dataInt(p, 16), 0);

    // Unloading the program takes its entries out of the lookups and the exports.
    ASSERT_TRUE(KelvoVirtualMachine::unloadProgramByName("level1"));
    EXPECT_EQ(KelvoVirtualMachine::findDialogEntryByTag("bye"), nullptr);
    EXPECT_EQ(KelvoVirtualMachine::findExport("CDialogDatabaseEntry hello"), nullptr);
}

TEST_F(KelvoDialogTest, EarlierProgramsAnswerFirstAndTagsAreGlobal) {
    database("global", "shared, From global\n");
    // The order of lines matters: "own" comes before the repeated "shared", so it is already in
    // place when the load fails, and the last check still finds it.
    database("level2", "own, Level line\nshared, From the level\n");
    String err;
    KelvoProgram* global = KelvoVirtualMachine::createProgram("global", nullptr, err);
    ASSERT_NE(global, nullptr);
    ASSERT_TRUE(global->loadDialogDatabase(err)) << err;
    KelvoProgram* level = KelvoVirtualMachine::createProgram("level2", "global", err);
    ASSERT_NE(level, nullptr);
    // Entry globals share the machine's one export table: the repeated tag is refused.
    EXPECT_FALSE(level->loadDialogDatabase(err));
    EXPECT_STREQ(err, "Symbol CDialogDatabaseEntry shared already exported");
    // Both files have this tag, and the text shows which program answered.
    EXPECT_STREQ(KelvoVirtualMachine::findDialogEntryByTag("shared")->text, "From global");
    EXPECT_STREQ(KelvoVirtualMachine::findDialogEntryByTag("own")->text, "Level line");
}

TEST_F(KelvoDialogTest, AProgramWithoutADatabaseHasNoEntries) {
    String err;
    KelvoProgram* p = KelvoVirtualMachine::createProgram("quiet", nullptr, err);
    ASSERT_NE(p, nullptr);
    // No file was written for this program. That counts as success and leaves an empty database,
    // not a null one.
    EXPECT_TRUE(p->loadDialogDatabase(err)) << err;
    EXPECT_EQ(p->mDialogDatabase->getCount(), 0);
    EXPECT_EQ(KelvoVirtualMachine::findDialogEntryByTag("anything"), nullptr);
}

TEST_F(KelvoDialogTest, TheEntryTypeExportsWithTheGlobals) {
    // No program is loaded here, so these exports come from the set-up alone. The strings must
    // match the exported signatures.
    EXPECT_NE(KelvoVirtualMachine::findExport("sizeof(CDialogDatabaseEntry)"), nullptr);
    EXPECT_NE(KelvoVirtualMachine::findExport("string CDialogDatabaseEntry::text"), nullptr);
}

} // namespace
