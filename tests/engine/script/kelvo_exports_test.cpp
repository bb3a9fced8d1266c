// The export table: symbols built from declarations, value checks, duplicates, the table's
// limit, persistent globals and the lookup of code addresses.
#include "tests/engine/script/kelvo_fixture.h"

#include <cstdio>

namespace {

// Exported under many symbols but not called by the tests here; only its address matters, as the
// value an export must hold.
void nothing_proxy(void*) {}

} // namespace

// Each declaration is exported, then looked up by the exact symbol it should have become.
// Parameter names, default values, spare spaces and a closing ";" drop out. A class name moves in
// front of the method and adds its object type, so "void open()" of CDoor is found as "void
// CDoor::open{@CDoor}()".
TEST_F(KelvoTest, NativeDeclarationsBecomeSymbols) {
    struct {
        const char* className;
        const char* declaration;
        const char* symbol;
    } cases[] = {
        {nullptr, "int iRand(int min, int max)", "int iRand(int,int)"},
        {nullptr, "float fRand(float min, float max)", "float fRand(float,float)"},
        {nullptr, "int beginThread((void()) threadProc, bool allowDuplicateFunction=false)",
         "int beginThread((void()),bool)"},
        {nullptr, "void noArguments()", "void noArguments()"},
        {nullptr, "void withSemicolon(int a);", "void withSemicolon(int)"},
        {nullptr, "  void spaced ( int  a , String b = \"x\" ) ;", "void spaced(int,String)"},
        {"CTrigger", "bool containsActor(@CActor actor)", "bool CTrigger::containsActor{@CTrigger}(@CActor)"},
        {"CDoor", "void open()", "void CDoor::open{@CDoor}()"},
    };
    // The rows share one machine, so their symbols must differ: a repeated one would be a fatal
    // duplicate.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.declaration);
        KelvoVirtualMachine::exportNativeFunction(c.className, c.declaration, nothing_proxy);
        KelvoExport* exp = KelvoVirtualMachine::findExport(c.symbol);
        ASSERT_NE(exp, nullptr);
        EXPECT_EQ(exp->kind, 'N');
        // Natives belong to program 0; the scripts these tests load come after it.
        EXPECT_EQ(exp->programIndex, 0);
        // The same signed field also holds enumerators such as -3, so an address has to be
        // compared as unsigned.
        EXPECT_EQ(uint32_t(exp->value), kelvoNativeAddress(nothing_proxy));
    }
    // The built-in members of the native program.
    EXPECT_NE(KelvoVirtualMachine::findExport("float Vector::length{@Vector}()"), nullptr);
    EXPECT_NE(KelvoVirtualMachine::findExport("String String::right{@String}(int)"), nullptr);
    // y lies one 4-byte float into the vector, and three such floats make the size of 12 checked
    // next.
    EXPECT_EQ(KelvoVirtualMachine::findExport("float Vector::y")->value, 4);
    EXPECT_EQ(KelvoVirtualMachine::findExport("sizeof(Vector)")->value, 12);
    EXPECT_EQ(KelvoVirtualMachine::findExport("SIZEOF(vector)")->kind, 'S'); // case-insensitive
    KelvoExport* huge = KelvoVirtualMachine::findExport("float kHugeFloat");
    ASSERT_NE(huge, nullptr);
    // The export holds the address of the float as a script word, not the float's bits, so the
    // value must become a pointer again before it is read.
    EXPECT_EQ(*wordToPointer<float>(uint32_t(huge->value)), 1e32f);
}

// EXPECT_EXIT runs its statement in a child process. The exit ends only that child, and nothing it
// exported reaches the machine of this test, so the cases cannot disturb each other.
TEST_F(KelvoTest, BadDeclarationsAreFatal) {
    const char* cases[] = {
        "int f(int a) extra",  // text after the ")"
        "int f(int a);;",      // a second ";"
        "int f(int)",          // a parameter without a name
        "int f(int a",         // no ")"
        "f()",                 // no return type
        "int f(int a; int b)", // neither "," nor ")"
    };
    for (const char* declaration : cases) {
        SCOPED_TRACE(declaration);
        EXPECT_EXIT(KelvoVirtualMachine::exportNativeFunction(nullptr, declaration, nothing_proxy),
                    ::testing::ExitedWithCode(1), "Invalid native function declaration");
    }
    // Without a space there is no way to tell the type from the member's name.
    EXPECT_EXIT(KelvoVirtualMachine::exportMemberVariable("CDoor", "floatx", 0), ::testing::ExitedWithCode(1),
                "Invalid member variable declaration 'floatx'");
}

// Parameter names are not part of a symbol and case does not count, so "INT irand(int lo, int hi)"
// becomes "INT irand(int,int)" and collides with the first export.
TEST_F(KelvoTest, DuplicateNativeIsFatalEvenWithOtherNamesOrCase) {
    KelvoVirtualMachine::exportNativeFunction(nullptr, "int iRand(int min, int max)", nothing_proxy);
    // The expected text is a regular expression, hence the escaped parentheses. It quotes the
    // newcomer's spelling, not that of the entry already there.
    EXPECT_EXIT(KelvoVirtualMachine::exportNativeFunction(nullptr, "INT irand(int lo, int hi)", nothing_proxy),
                ::testing::ExitedWithCode(1),
                "KelvoVirtualMachine::addExport - Symbol INT irand\\(int,int\\) already exported");
}

// The permitted values depend on the kind: a code address (C) runs from 1 to 0xFFFF, and a member
// offset (M) may not be negative. The values 6 and 2 for D, M and S fall between 4-byte words.
TEST_F(KelvoTest, ExportValueChecksAreFatal) {
    struct {
        int kind;
        int value;
        const char* message;
    } cases[] = {
        {'C', 0, "Invalid VM code address 0x0 for symbol 'x'"},
        {'C', 0x10000, "Invalid VM code address 0x10000 for symbol 'x'"},
        {'D', 6, "Invalid data address 0x6 for symbol 'x'"},
        {'M', -4, "Invalid member variable offset -4 for symbol 'x'"},
        {'M', 2, "Invalid member variable offset 2 for symbol 'x'"},
        {'S', 6, "Invalid class size 6 for symbol 'x'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        // With a null message buffer a refusal ends the process; given a buffer, as in the calls
        // below, the same function returns null and leaves the reason there.
        EXPECT_EXIT(KelvoVirtualMachine::addExport(0, c.kind, "x", c.value, nullptr), ::testing::ExitedWithCode(1),
                    c.message);
    }
    // The edges that pass.
    char err[600];
    // Both ends of the code range are accepted: 1 here and 0xFFFF next.
    EXPECT_NE(KelvoVirtualMachine::addExport(0, 'C', "c1", 1, err, sizeof(err)), nullptr);
    EXPECT_NE(KelvoVirtualMachine::addExport(0, 'C', "c2", 0xFFFF, err, sizeof(err)), nullptr);
    EXPECT_NE(KelvoVirtualMachine::addExport(0, 'I', "i", -7, err, sizeof(err)), nullptr);
    // An enumerator may be negative, and a native's address need not be a multiple of four, unlike
    // the data address 6 refused above.
    EXPECT_NE(KelvoVirtualMachine::addExport(0, 'N', "n", 3, err, sizeof(err)), nullptr);
}

TEST_F(KelvoTest, ClassesEnumerationsAndMembers) {
    const int before = KelvoVirtualMachine::exportCount;
    // Sizes of -1 and 0 add no sizeof symbol, so the count must stand still until CDoor arrives
    // with 8 bytes.
    KelvoVirtualMachine::exportClass("CNothing", "CBase", -1);
    KelvoVirtualMachine::exportClass("CEmpty", "CBase", 0);
    EXPECT_EQ(KelvoVirtualMachine::exportCount, before);
    KelvoVirtualMachine::exportClass("CDoor", "CActor", 8);
    EXPECT_EQ(KelvoVirtualMachine::findExport("sizeof(CDoor)")->value, 8);
    KelvoVirtualMachine::exportEnumValue("EColor", "eRed", -3);
    EXPECT_EQ(KelvoVirtualMachine::findExport("EColor eRed")->kind, 'I');
    EXPECT_EQ(KelvoVirtualMachine::findExport("EColor eRed")->value, -3);
    KelvoVirtualMachine::exportMemberVariable("CDoor", "int mCount", 4);
    EXPECT_EQ(KelvoVirtualMachine::findExport("int CDoor::mCount")->kind, 'M');
}

TEST_F(KelvoTest, RefusalsAreCutToTheCallersBuffer) {
    // A symbol from program data can be long; the message must stay inside the buffer given.
    std::string longName(300, 'q');
    char first[8];
    ASSERT_NE(KelvoVirtualMachine::addExport(0, 'I', longName.c_str(), 1, first, sizeof(first)), nullptr);
    // The array has 24 bytes but the call is told 16, so the marks from index 16 on show whether
    // the message ran over.
    char small[24];
    std::memset(small, '#', sizeof(small));
    char guard[8];
    std::memset(guard, '#', sizeof(guard));
    static int32_t theTarget; // script words hold its address, so not on the stack
    EXPECT_EQ(KelvoVirtualMachine::addExport(0, 'I', longName.c_str(), 2, small, 16), nullptr);
    // "Symbol " takes 7 characters and 8 of the q's follow, which with the terminator fills the 16
    // bytes exactly.
    EXPECT_STREQ(small, "Symbol qqqqqqqq");
    EXPECT_EQ(small[16], '#');
    std::string declaration = "int " + longName;
    // This does not collide with the enumerator above, since "int " is part of the symbol.
    ASSERT_NE(KelvoVirtualMachine::exportGlobalVariable(declaration.c_str(), &theTarget, nullptr, first, sizeof(first)),
              nullptr);
    EXPECT_EQ(KelvoVirtualMachine::exportGlobalVariable(declaration.c_str(), &theTarget, nullptr, guard, sizeof(guard)),
              nullptr);
    // The buffer held no terminator beforehand, so a length of 7 proves that the cut message wrote
    // its own in the last byte.
    EXPECT_EQ(std::strlen(guard), sizeof(guard) - 1);
}

TEST_F(KelvoTest, DuplicatesAndAFullTableReportThroughTheBuffer) {
    char err[600];
    // The native program already has this symbol, and the same value of 12 does not excuse the
    // duplicate.
    EXPECT_EQ(KelvoVirtualMachine::addExport(0, 'S', "sizeof(Vector)", 12, err, sizeof(err)), nullptr);
    EXPECT_STREQ(err, "Symbol sizeof(Vector) already exported");
    // Filling starts at the current count because the built-in exports already take some of the
    // entries. The index in each name keeps the symbols distinct.
    for (int i = KelvoVirtualMachine::exportCount; i < KELVO_MAX_EXPORTS; ++i) {
        char symbol[32];
        std::snprintf(symbol, sizeof(symbol), "E e%d", i);
        ASSERT_NE(KelvoVirtualMachine::addExport(0, 'I', symbol, i, err, sizeof(err)), nullptr) << err;
    }
    EXPECT_EQ(KelvoVirtualMachine::addExport(0, 'I', "E one more", 1, err, sizeof(err)), nullptr);
    EXPECT_STREQ(err, "Export table full.  Need to increase KELVO_MAX_EXPORTS.");
    // The same refusal without a buffer is fatal, and the message gains the function's name in
    // front.
    EXPECT_EXIT(KelvoVirtualMachine::addExport(0, 'I', "E one more", 1, nullptr), ::testing::ExitedWithCode(1),
                "KelvoVirtualMachine::addExport - Export table full.  Need to increase KELVO_MAX_EXPORTS.");
    // Every entry is still found after the insertions moved them about.
    EXPECT_EQ(KelvoVirtualMachine::findExport("E e4000")->value, 4000);
    // The table stays sorted by hash. The strict comparison also rules out two neighbours with
    // equal hashes.
    for (int i = 1; i < KelvoVirtualMachine::exportCount; ++i) {
        ASSERT_LT(KelvoVirtualMachine::exportList[i - 1].hash, KelvoVirtualMachine::exportList[i].hash);
    }
}

TEST_F(KelvoTest, GlobalVariablesAndPersistentValues) {
    static int32_t theValues[4];
    char err[600];
    EXPECT_NE(
        KelvoVirtualMachine::exportGlobalVariable("persistent float gVolume", &theValues[0], nullptr, err, sizeof(err)),
        nullptr);
    ASSERT_EQ(KelvoVirtualMachine::specialVariableCount, 1);
    // The reference is kept for the rest of the test, to ask the same entry for its export after
    // the table has changed.
    const KelvoSpecialVariable& v = KelvoVirtualMachine::specialVariableList[0];
    EXPECT_STREQ(v.name, "gVolume");
    // The list keeps the bare name apart from its type, and 2 is the number it gives a float.
    EXPECT_EQ(v.type, 2);
    EXPECT_TRUE(v.flag);

    // A persistent vector is exported but reported, and not listed.
    EXPECT_EQ(
        KelvoVirtualMachine::exportGlobalVariable("Persistent vector gWhere", &theValues[1], nullptr, err, sizeof(err)),
        nullptr);
    EXPECT_STREQ(err, "Invalid data type 'vector' in Kelvo special variable declaration 'Persistent vector gWhere'");
    EXPECT_NE(KelvoVirtualMachine::findExport("Persistent vector gWhere"), nullptr);
    EXPECT_EQ(KelvoVirtualMachine::specialVariableCount, 1);

    // Here "persistent" stands where the name belongs instead of in front of a type, so the
    // declaration cannot be parsed.
    EXPECT_EQ(KelvoVirtualMachine::exportGlobalVariable("int persistent", &theValues[2], nullptr, err, sizeof(err)),
              nullptr);
    EXPECT_STREQ(err, "Error parsing persistent value declaration: 'int persistent'");

    // The special variable still finds its export after later exports moved the table.
    for (int i = 0; i < 50; ++i) {
        // Inserting in hash order shifts entries, so a remembered position in the table could now
        // belong to another symbol. The value checked below must still be the address of
        // theValues[0].
        char symbol[32];
        std::snprintf(symbol, sizeof(symbol), "E a%d", i);
        KelvoVirtualMachine::addExport(0, 'I', symbol, i, err, sizeof(err));
    }
    ASSERT_NE(v.getExport(), nullptr);
    EXPECT_EQ(v.getExport()->value, int(addressToWord(&theValues[0])));

    // A different target address does not make it a different variable: the symbol alone decides,
    // and the null buffer makes the refusal fatal.
    EXPECT_EXIT(KelvoVirtualMachine::exportGlobalVariable("persistent float gVolume", &theValues[3], nullptr, nullptr),
                ::testing::ExitedWithCode(1),
                "Error exporting global variable declaration 'persistent float gVolume'.  Symbol persistent float "
                "gVolume already exported");
}

// An address belongs to the last function that starts at or before it, as long as it lies within
// the program's code. The two loose returns take offsets 0 and 1, so first() starts at 2 and
// second() at 3.
TEST_F(KelvoTest, ExportForCodeAddress) {
    KelvoProgram* p = load("t", R"K(
            ret                  ; code before the first function
            ret
        .func first "void first()"
            ret
        .func second "void second()"
            mov [8], one
            ret
    )K");
    ASSERT_NE(p, nullptr);
    const int base = p->mCodeBase;
    // No function starts at or before this address, so there is nothing to name.
    EXPECT_EQ(KelvoVirtualMachine::getExportForCodeAddress(base), nullptr);
    EXPECT_EQ(KelvoVirtualMachine::getExportForCodeAddress(base + 2), KelvoVirtualMachine::findExport("void first()"));
    // Offset 4 is not the start of second() but lies inside its first instruction, and still
    // resolves to it.
    EXPECT_EQ(KelvoVirtualMachine::getExportForCodeAddress(base + 4), KelvoVirtualMachine::findExport("void second()"));
    // Past the end of the code the last function must not be given as the answer.
    EXPECT_EQ(KelvoVirtualMachine::getExportForCodeAddress(base + p->mCodeSize + 5), nullptr);
}
