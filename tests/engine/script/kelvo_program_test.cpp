// Program files: every section and its errors, linking with fixups, the initialisation
// function, the program list and unloading.
#include "engine/script/kelvo_string.h"
#include "tests/engine/script/kelvo_fixture.h"
#include "tests/support/report_capture.h"
#include "tests/support/temp_disc.h"

namespace {

struct SBadFile {
    const char* name;
    std::string text;
    const char* inner; // the message inside "Can't load bad.kelvo.  %s\n"
};

} // namespace

TEST_F(KelvoTest, ProgramFileErrors) {
    const SBadFile cases[] = {
        {"version 2", "2\n0\n0\nEND PROGRAM\n", "Incorrect version 2, current version is 1\n"},
        {"header not a number", "1\nabc\n0\n", "Corrupt near line 2\n"},
        {"negative size", "1\n-4\n0\n", "Corrupt near line 3\n"},
        {"unknown line outside a section", "1\n0\n0\nHELLO\n", "Corrupt near line 4\n"},
        {"unknown section", "1\n0\n0\nBEGIN STUFF\n", "Corrupt near line 4\n"},
        {"end of file outside a section", "1\n0\n0\n", "Corrupt near line 3\n"},
        {"string address out of order", "1\n8\n0\nBEGIN STRINGS\n0 \"a\"\n8 \"b\"\n",
         "Corrupt reading STRING near line 6.  Address was 8, expected 4\n"},
        {"invalid escape", "1\n4\n0\nBEGIN STRINGS\n0 \"a\\qb\"\n",
         "Corrupt reading STRING near line 5.  Invalid escape sequence \\q\n"},
        {"string without its closing quote", "1\n4\n0\nBEGIN STRINGS\n0 \"abc\n",
         "Corrupt reading STRING near line 5\n"},
        {"string slot past the data size", "1\n4\n0\nBEGIN STRINGS\n0 \"a\"\n4 \"b\"\n",
         "Corrupt reading STRING near line 6\n"},
        {"end of file inside STRINGS", "1\n4\n0\nBEGIN STRINGS\n", "Corrupt reading STRING near line 4\n"},
        {"assumption of a missing symbol", "1\n0\n0\nBEGIN ASSUMPTIONS\nN \"void nothing()\" 5\n",
         "Assumption void nothing()=5 at line 5 cannot be verified, symbol 'void nothing()' not found\n"},
        {"assumption of another kind", "1\n0\n0\nBEGIN ASSUMPTIONS\nI \"sizeof(Vector)\" 12\n",
         "Script is out of date and must be recompiled.  Assumption sizeof(Vector)=12 at line 5 failed\n"},
        {"assumption of another value", "1\n0\n0\nBEGIN ASSUMPTIONS\nS \"sizeof(Vector)\" 16\n",
         "Script is out of date and must be recompiled.  Assumption sizeof(Vector)=16 at line 5 failed\n"},
        {"corrupt assumption", "1\n0\n0\nBEGIN ASSUMPTIONS\nS sizeof 16\n", "Corrupt reading ASSUMPTION near line 5\n"},
        {"invalid export code", "1\n0\n0\nBEGIN EXPORTS\nX 0 \"foo\"\n", "Invalid EXPORT code 'X' near line 5\n"},
        {"export defined twice", "1\n0\n0\nBEGIN EXPORTS\nI 1 \"sizeof(Vector)\"\n",
         "EXPORT 'sizeof(Vector)' on line 5 was multiply defined\n"},
        {"corrupt export", "1\n0\n0\nBEGIN EXPORTS\nI \"x\"\n", "Corrupt reading EXPORT near line 5\n"},
        {"code address out of order", "1\n0\n2\nBEGIN CODE\n0001: 0000\n",
         "Expected CODE address 00000000 but read 00000001 near line 5\n"},
        {"code beyond the declared size", "1\n0\n1\nBEGIN CODE\n0000: 0000\n0001: 0000\n",
         "Expected END CODE near line 6\n"},
        {"premature END CODE", "1\n0\n2\nBEGIN CODE\n0000: 0000\nEND CODE\n", "Premature END CODE near line 6\n"},
        // An absolute destination and two 16-bit immediate sources: exactly four extension words.
        {"a fifth extension word", "1\n0\n6\nBEGIN CODE\n0000: 4A91 0001 0000 0002 0003 0009\n",
         "Corrupt reading CODE address 00000000 near line 5\n"},
        {"too few extension words", "1\n0\n5\nBEGIN CODE\n0000: 4A91 0001 0000 0002\n",
         "Corrupt reading CODE address 00000000 near line 5\n"},
        {"instruction past the declared code size", "1\n0\n3\nBEGIN CODE\n0000: 4A91 0001 0000 0002 0003\n",
         "Corrupt reading CODE address 00000000 near line 5\n"},
        {"end of file inside CODE", "1\n0\n1\nBEGIN CODE\n", "Corrupt reading CODE address 00000000 near line 4\n"},
        {"fixup address before a symbol", "1\n0\n0\nBEGIN FIXUPS\n@0\n", "Corrupt reading FIXUP near line 5\n"},
        {"fixup width 8",
         "1\n0\n2\nBEGIN CODE\n0000: 0000\n0001: 0000\nEND CODE\nBEGIN FIXUPS\nS \"sizeof(Vector)\"\n@0.8\n",
         "Corrupt reading FIXUP near line 10\n"},
        {"fixup of an undefined symbol", "1\n0\n0\nBEGIN FIXUPS\nC \"void nothing()\"\n",
         "'void nothing()' referenced but not defined at line 5\n"},
        {"fixup of another kind", "1\n0\n0\nBEGIN FIXUPS\nC \"float kHugeFloat\"\n",
         "'float kHugeFloat' referenced as type 'C', but not exported as 'D' line 5\n"},
        {"fixup outside the code",
         "1\n0\n1\nBEGIN CODE\n0000: 0000\nEND CODE\nBEGIN FIXUPS\nS \"sizeof(Vector)\"\n@0\n",
         "Fixup address 0 lies outside the program's code  (FIXUP error near line 9.)"},
    };
    for (const SBadFile& c : cases) {
        SCOPED_TRACE(c.name);
        KelvoVirtualMachine::kill();
        KelvoVirtualMachine::init();
        String err;
        EXPECT_FALSE(loadText("bad", c.text, err));
        EXPECT_EQ(std::string(err), std::string("Can't load bad.kelvo.  ") + c.inner + "\n");
    }
}

TEST_F(KelvoTest, ProgramFileSections) {
    KelvoVirtualMachine::exportEnumValue("ETest", "eBig", 0x10004);
    KelvoVirtualMachine::exportEnumValue("ETest", "eNear", 32760);
    const std::string text = "1\n"
                             "16\n"
                             "6\n"
                             "  // a comment line, and an empty line\n"
                             "\n"
                             "begin strings\n"
                             "0 \"a\\tb\\n\\\"c\\'\\\\\" and text after the quote is ignored\n"
                             "4 \"http://example\" // the comment starts after the string\n"
                             "END Strings\n"
                             "BEGIN ASSUMPTIONS\n"
                             "s \"sizeof(Vector)\" 12\n"
                             "END ASSUMPTIONS\n"
                             "BEGIN EXPORTS\n"
                             "c 0 \"void __ok_init()\"\n"
                             "D 8 \"int gValue\"\n"
                             "I 2A \"EOk eAnswer\"\n"
                             "END EXPORTS\n"
                             "BEGIN CODE\n"
                             "0000: 0000\n"
                             "0001: 0206 0001 FFFE\n" // a 32-bit immediate: the addend of the 32-bit fixup
                             "0004: 0106 0006\n"      // a 16-bit immediate: the addend of the 16-bit fixup
                             "END CODE\n"
                             "BEGIN FIXUPS\n"
                             "I \"ETest eBig\"\n"
                             "@2.32\n"
                             "I \"ETest eNear\"\n"
                             "@5.16\n"
                             "END FIXUPS\n"
                             "END PROGRAM\n";
    String err;
    ASSERT_TRUE(loadText("ok", text, err)) << err;
    KelvoProgram* p = KelvoVirtualMachine::program(1);
    EXPECT_STREQ(dataString(p, 0), "a\tb\n\"c'\\");
    EXPECT_STREQ(dataString(p, 4), "http://example");
    EXPECT_EQ(p->mStringCount, 2);

    KelvoExport* value = KelvoVirtualMachine::findExport("int gValue");
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->kind, 'D');
    EXPECT_EQ(uint32_t(value->value), addressToWord(KelvoVirtualMachine::dataMemory() + p->mDataBase + 8));
    EXPECT_EQ(KelvoVirtualMachine::findExport("void __ok_init()")->value, p->mCodeBase);
    EXPECT_EQ(KelvoVirtualMachine::findExport("EOk eAnswer")->value, 42);
    EXPECT_EQ(KelvoVirtualMachine::findExport("__ok_data")->value,
              int(addressToWord(KelvoVirtualMachine::dataMemory() + p->mDataBase)));

    // 0x10004 onto 0x0001, 0xFFFE: the carry reaches the high word.
    const uint16_t* code = KelvoVirtualMachine::codeMemory() + p->mCodeBase;
    EXPECT_EQ(code[2], 0x0003);
    EXPECT_EQ(code[3], 0x0002);
    EXPECT_EQ(int16_t(code[5]), 32760 + 6);
}

TEST_F(KelvoTest, SixteenBitFixupLimits) {
    struct {
        int value;
        const char* addend;
        bool ok;
    } cases[] = {{32760, "0006", true},   {32760, "0007", false}, {-32760, "FFFA", true},
                 {-32760, "FFF9", false}, {32767, "0000", false}, {-5, "0003", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        SCOPED_TRACE(c.addend);
        KelvoVirtualMachine::kill();
        KelvoVirtualMachine::init();
        KelvoVirtualMachine::exportEnumValue("ETest", "eValue", c.value);
        std::string text = std::string("1\n0\n3\nBEGIN EXPORTS\nC 0 \"void __f_init()\"\nEND EXPORTS\n"
                                       "BEGIN CODE\n0000: 0000\n0001: 0106 ") +
                           c.addend + "\nEND CODE\nBEGIN FIXUPS\nI \"ETest eValue\"\n@2.16\nEND FIXUPS\nEND PROGRAM\n";
        String err;
        EXPECT_EQ(loadText("f", text, err), c.ok) << err;
        if (!c.ok) {
            EXPECT_NE(std::string(err).find("(FIXUP error near line 13.)"), std::string::npos) << err;
        }
    }
}

TEST_F(KelvoTest, InitializationFunction) {
    // It runs when the program loads.
    KelvoProgram* p = load("t", R"K(
        .global r 4
        .func init "void __t_init()"
            mov @r, #7
            ret
    )K");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(dataInt(p, 0), 7);
    for (int i = 0; i < KELVO_MAX_THREADS; ++i) {
        EXPECT_FALSE(KelvoVirtualMachine::thread(i)->isLive());
    }

    struct {
        const char* source;
        const char* message;
    } cases[] = {
        {".extern N idle \"void idle()\"\n.func init \"void __u_init()\"\n call #idle\n ret\n",
         "Error calling initialization function.  Initialization function thread didn't finish immediately, and "
         "entered idle state??"},
        {".func init \"void __u_init()\"\n op 66\n",
         "Error calling initialization function.  Thread didn't complete successfully.  Invalid opcode 66"},
        {".export I 1 \"void __u_init()\"\n",
         "Error calling initialization function.  'void __u_init()' is not a VM function"},
    };
    KelvoVirtualMachine::exportNativeFunction(nullptr, "void idle()", [](void*) {
        KelvoVirtualMachine::thread(KelvoVirtualMachine::currentThreadIndex)->timeSlice = 0.0f;
    });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        std::string err;
        EXPECT_EQ(kelvoLoadSource("u", nullptr, c.source, err), nullptr);
        EXPECT_EQ(err, c.message);
        for (int i = 0; i < KELVO_MAX_THREADS; ++i) {
            EXPECT_FALSE(KelvoVirtualMachine::thread(i)->isLive());
        }
        EXPECT_TRUE(KelvoVirtualMachine::unloadProgramByName("u")); // a failed load stays listed
    }

    String err;
    EXPECT_FALSE(loadText("v", "1\n0\n0\nEND PROGRAM\n", err));
    EXPECT_STREQ(err, "Error calling initialization function.  'void __v_init()' not found");
}

TEST_F(KelvoTest, ProgramList) {
    String err;
    EXPECT_EQ(KelvoVirtualMachine::createProgram("", nullptr, err), nullptr);
    EXPECT_STREQ(err, "Program must have a name");
    EXPECT_EQ(KelvoVirtualMachine::createProgram("level", "global", err), nullptr);
    EXPECT_STREQ(err, "Parent program 'global' not loaded");

    KelvoProgram* global = KelvoVirtualMachine::createProgram("world\\global.kelvo", nullptr, err);
    ASSERT_NE(global, nullptr);
    EXPECT_STREQ(global->mName, "global");
    EXPECT_STREQ(global->mParentName, "_native");
    EXPECT_EQ(global->mIndex, 1);
    EXPECT_EQ(KelvoVirtualMachine::createProgram("GLOBAL", nullptr, err), nullptr);
    EXPECT_STREQ(err, "Program already loaded");
    ASSERT_NE(KelvoVirtualMachine::createProgram("level", "global", err), nullptr);
    ASSERT_NE(KelvoVirtualMachine::createProgram("other", nullptr, err), nullptr);
    ASSERT_NE(KelvoVirtualMachine::createProgram("sub", "level", err), nullptr);
    EXPECT_EQ(KelvoVirtualMachine::createProgram("sixth", nullptr, err), nullptr);
    EXPECT_STREQ(err, "Max number of programs (5) reached");
    EXPECT_EQ(KelvoVirtualMachine::findProgramByName("Level"), 2);

    // Unloading "global" takes its child "level" and that one's child "sub" with it.
    EXPECT_TRUE(KelvoVirtualMachine::unloadProgramByName("global"));
    EXPECT_EQ(KelvoVirtualMachine::programCount, 2);
    EXPECT_EQ(KelvoVirtualMachine::findProgramByName("other"), 1);
    EXPECT_EQ(KelvoVirtualMachine::program(1)->mIndex, 3); // keeps its index field
    EXPECT_FALSE(KelvoVirtualMachine::unloadProgramByName("global"));

    // A new program never shares the index (and so the exports) of a loaded one.
    KelvoProgram* fresh = KelvoVirtualMachine::createProgram("fresh", nullptr, err);
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh->mIndex, 3);
    KelvoVirtualMachine::unloadAllUserPrograms();
    EXPECT_EQ(KelvoVirtualMachine::programCount, 1);
    EXPECT_STREQ(KelvoVirtualMachine::program(0)->mName, "_native");
}

TEST_F(KelvoTest, UnloadingFreesEverythingTheProgramHeld) {
    const int exportsBefore = KelvoVirtualMachine::exportCount;
    const int stringsBefore = kelvoStringBlockCount();
    const char* source = R"K(
        .string a "one"
        .string b "two"
        .global g 4
        .global s 4
        .func init "void __t_init()"
            cstr @s
            cat @s, @a, @b
            ret
        .func main "void main()"
            ret
    )K";
    KelvoProgram* p = load("t", source);
    ASSERT_NE(p, nullptr);
    char message[600];
    ASSERT_NE(KelvoVirtualMachine::exportGlobalVariable(
                  "persistent int gSaved", KelvoVirtualMachine::dataMemory() + p->mDataBase + 8, p, message),
              nullptr);
    const int codeBase = p->mCodeBase;
    const int dataBase = p->mDataBase;
    EXPECT_EQ(kelvoStringBlockCount(), stringsBefore + 3);
    EXPECT_EQ(KelvoVirtualMachine::specialVariableCount, 1);
    EXPECT_EQ(p->mDestructorCount, 1);
    String err;
    int slot = KelvoVirtualMachine::createThread("void main()", 0, p, err);
    ASSERT_GE(slot, 0);

    EXPECT_TRUE(KelvoVirtualMachine::unloadProgramByName("t"));
    EXPECT_FALSE(KelvoVirtualMachine::thread(slot)->isLive());
    EXPECT_EQ(kelvoStringBlockCount(), stringsBefore);
    EXPECT_EQ(KelvoVirtualMachine::exportCount, exportsBefore);
    EXPECT_EQ(KelvoVirtualMachine::findExport("void main()"), nullptr);
    EXPECT_EQ(KelvoVirtualMachine::specialVariableCount, 0);

    // The memory goes back to the heaps: the same program loads at the same place.
    p = load("t", source);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->mCodeBase, codeBase);
    EXPECT_EQ(p->mDataBase, dataBase);
}

TEST_F(KelvoTest, LoadingLogsAndIndents) {
    CReportCapture capture;
    ASSERT_NE(load("t", ".func main \"void main()\"\n ret\n"), nullptr);
    EXPECT_NE(capture.text().find("Kelvo: Loading program t.kelvo\n"), std::string::npos);
}

TEST_F(KelvoTest, ProgramMemoryLimits) {
    String err;
    EXPECT_FALSE(loadText("big", "1\n0\n65536\n", err));
    EXPECT_STREQ(err, "Can't load big.kelvo.  Can't allocate 65536 instructions from VM code heap\n\n");
    KelvoVirtualMachine::unloadAllUserPrograms();
    EXPECT_FALSE(loadText("big", "1\n16384\n0\n", err));
    EXPECT_STREQ(err, "Can't load big.kelvo.  Can't allocate 16384 bytes from VM data heap\n\n");
}

TEST_F(KelvoTest, LoadsProgramFilesFromTheWorldDirectory) {
    std::string text;
    std::string asmErr;
    ASSERT_TRUE(kelvoAssemble("level1", R"K(
        .global r 4
        .func init "void __level1_init()"
            mov @r, #11
            ret
    )K",
                              text, asmErr))
        << asmErr;
    CTempDisc disc;
    // Carriage returns read as line ends in the text file.
    std::string crlf;
    for (char c : text) {
        if (c == '\n') {
            crlf += '\r';
        }
        crlf += c;
    }
    disc.add("world/level1.kelvo", crlf);
    disc.mount();

    String err;
    KelvoProgram* p = KelvoVirtualMachine::createProgram("level1", nullptr, err);
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(p->load(err)) << err;
    EXPECT_EQ(dataInt(p, 0), 11);

    KelvoProgram* missing = KelvoVirtualMachine::createProgram("level2", nullptr, err);
    ASSERT_NE(missing, nullptr);
    EXPECT_FALSE(missing->load(err));
    EXPECT_STREQ(err, "Can't open 'level2.kelvo'");
}
