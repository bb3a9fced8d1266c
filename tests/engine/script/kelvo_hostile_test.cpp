// Damaged and hostile programs: each is refused at load with its reason, or its thread ends
// with a script exception when the fault can only show at run time. Nothing here may crash,
// also under the sanitizers; beside each hostile case stands the legitimate use it must not
// break.
#include "engine/ground/memory/address_word.h"
#include "engine/ground/memory/heap.h"
#include "engine/script/kelvo_access.h"
#include "engine/script/kelvo_globals.h"
#include "engine/script/kelvo_string.h"
#include "tests/engine/script/kelvo_fixture.h"

#include <cstring>
#include <memory>
#include <string>

namespace {

// ---------------------------------------------------------------------------------------------
// Refused at load

struct SLoadCase {
    const char* name;
    // Assembled by the same path as legitimate programs, so the refusal comes from the loader's
    // checks and not from broken text.
    const char* source;
    const char* reason; // what the load error must say
};

// A branch destination is the branch's own address plus its constant. From 0000, #100 gives 0064
// in hexadecimal; a branch at 0001 with #-5 gives FFFFFFFC; the try at 0004 with #-3 gives 0001,
// inside the mov. In the vector case r is the only data and has 4 bytes, while a vector needs 12.
const SLoadCase kLoadCases[] = {
    {"branch into the middle of an instruction", ".func main \"void main()\"\n jeqi #1, zero, zero\n ret",
     "Branch at 0000 to 0001 does not land on an instruction of the program"},
    {"branch past the end of the code", ".func main \"void main()\"\n jeqi #100, zero, zero\n ret",
     "Branch at 0000 to 0064 does not land"},
    {"branch before the start of the code", ".func main \"void main()\"\n ret\n jeqi #-5, zero, zero",
     "Branch at 0001 to FFFFFFFC does not land"},
    {"branch through a memory operand", ".func main \"void main()\"\n jeqi [8], zero, zero\n ret",
     "Branch at 0000 has no constant destination"},
    {"try handler inside an instruction", ".func main \"void main()\"\n mov [8], #L:5\n try #-3\n ret",
     "Branch at 0004 to 0001 does not land"},
    {"call of a constant that is no native", ".func main \"void main()\"\n call #L:0x00401003\n ret",
     "Call at 0000 of 00401003, which is no function"},
    {"call into the middle of an instruction", ".func main \"void main()\"\n call #L:2\n ret",
     "Call at 0000 of 00000002, which is no function"},
    {"absolute address outside all data", ".func main \"void main()\"\n mov @0x00500000, one\n ret",
     "Data address 00500000 at 0000 lies outside the program's data"},
    {"absolute vector running past the program's data", ".global r 4\n.func main \"void main()\"\n movv [8], @r\n ret",
     "lies outside the program's data"},
    {"function export inside an instruction",
     ".export C 1 \"void mid()\"\n.func main \"void main()\"\n mov [8], one\n ret",
     "Function export 0001 does not start an instruction of the program"},
};

// A refused program keeps its place in the machine, as the lookup of program 1 below shows, so
// each case starts from a machine killed and set up again.
TEST_F(KelvoTest, HostileProgramsAreRefusedAtLoad) {
    for (const SLoadCase& c : kLoadCases) {
        SCOPED_TRACE(c.name);
        KelvoVirtualMachine::kill();
        KelvoVirtualMachine::init();
        std::string err;
        EXPECT_EQ(kelvoLoadSource("t", nullptr, c.source, err), nullptr);
        EXPECT_NE(err.find(c.reason), std::string::npos) << err;
        // rfind with position 0 tests for a prefix: the message must open with the file's name,
        // and the reason may follow anywhere after it.
        EXPECT_EQ(err.rfind("Can't load t.kelvo.  ", 0), 0u) << err;
        // Nothing of it can be run.
        String message;
        // Creating the thread still succeeds, since the refused program and its symbol can be
        // found. The first step is what fails: none of its code counts as an instruction, so the
        // fetch stops before anything runs.
        const int slot = KelvoVirtualMachine::createThread("void main()", 0, KelvoVirtualMachine::program(1), message);
        ASSERT_GE(slot, 0) << message;
        EXPECT_EQ(KelvoVirtualMachine::processThreadSynchronously(slot, message), eKelvoInvalidOpcode);
        EXPECT_EQ(std::string(message).rfind("Invalid code address", 0), 0u) << message;
    }
}

TEST_F(KelvoTest, ConstantAddressOfEngineMemoryNeverHandedIsRefused) {
    // Valid memory for the process, but neither exported nor returned by a native, and that alone
    // decides whether a program may name it.
    static int theUnhanded = 0;
    char address[16];
    // The address becomes a hexadecimal literal in the source, so the loader meets it as a
    // constant operand and can refuse it before any thread starts.
    std::snprintf(address, sizeof(address), "0x%08X", addressToWord(&theUnhanded));
    std::string err;
    EXPECT_EQ(
        kelvoLoadSource("t", nullptr, std::string(".func main \"void main()\"\n mov @") + address + ", one\n ret", err),
        nullptr);
    EXPECT_NE(err.find("lies outside the program's data"), std::string::npos) << err;
}

// A native's result of any size is handed whole, also one larger than the machine's own storage
// or a thread's stack (a size past either once made every address look like the machine's own,
// so such an object was never recorded and natives refused it).
TEST_F(KelvoTest, AResultOfAnySizeIsHandedWhole) {
    // The sizes are whole words, as the object is an array of them. KELVO_DATA_BYTES + 4 is one
    // word more than the machine's own data.
    for (int size : {48, KELVO_STACK_SIZE, KELVO_DATA_BYTES, KELVO_DATA_BYTES + 4, 25000}) {
        std::unique_ptr<uint32_t[]> object(new uint32_t[size / 4]);
        const uint32_t word = addressToWord(object.get());
        // Before the native's result is handed over, the address must mean nothing to the machine,
        // so the later match can only come from kelvoHandResult.
        EXPECT_EQ(kelvoHandedObject(word, size), nullptr) << size;
        kelvoHandResult(object.get(), size);
        EXPECT_EQ(kelvoHandedObject(word, size), object.get()) << size;
        // The last word of the object is within reach and the word just before its start is not,
        // which pins the region to the object at both ends.
        EXPECT_TRUE(kelvoInHandedRegion(word + uint32_t(size) - 4, 4)) << size;
        EXPECT_FALSE(kelvoInHandedRegion(word - 4, 4)) << size;
    }
}

// What a native hands is measured against the engine heaps: from a block's start the whole
// block, from inside it what was asked but never past the block's end; a freed block and a
// block's header are refused; memory the heaps do not span is handed as asked.
TEST_F(KelvoTest, HandedRegionsAreMeasuredAgainstTheEngineBlocks) {
    // Two blocks, so that one can be freed while the other stays in use for the remaining cases.
    char* block = static_cast<char*>(ourMalloc(100));
    char* freed = static_cast<char*>(ourMalloc(100));
    ASSERT_NE(block, nullptr);
    ASSERT_NE(freed, nullptr);
    ourFree(freed);
    // Before anything else allocates and could take the freed block again.
    for (const char* refused : {freed, freed + 40, block - 4}) {
        // Clearing the record first makes the count below speak for this one call.
        kelvoResetAccess();
        kelvoHandRegion(refused, 4, -1);
        EXPECT_EQ(kelvoHandedRegionCount(), 0) << "offset " << (refused - block);
    }
    const void* start = nullptr;
    int usable = 0;
    // The allocator may give more than the 100 bytes asked for, so the expected end comes from the
    // size it reports and not from the request.
    ASSERT_TRUE(ourFindUsedBlock(block + 50, &start, &usable));
    ASSERT_EQ(start, block);
    ASSERT_GE(usable, 100);
    const char* end = block + usable;
    // Static storage lies outside the engine heaps, so no block can limit it and the requested
    // size stands.
    static char theOutside[64];
    struct SCase {
        const char* name;
        const char* handed;
        int size;
        const char* last; // the region's last byte
    };
    // Asking for 4 bytes at a block's start yields all of it. Asking for 8 at offset 16 yields
    // bytes 16 to 23, and asking for 100000 at offset 80 is cut at the block's end.
    const SCase cases[] = {
        {"a block's start: the whole block", block, 4, end - 1},
        {"inside a block: what was asked", block + 16, 8, block + 23},
        {"inside a block: up to its end", block + 80, 100000, end - 1},
        {"outside the heaps: what was asked", theOutside + 8, 40, theOutside + 47},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        kelvoResetAccess();
        kelvoHandRegion(c.handed, c.size, -1);
        EXPECT_EQ(kelvoHandedRegionCount(), 1);
        // Counts both ends: for the second case 23 - 16 + 1 = 8 bytes.
        const int bytes = int(c.last - c.handed) + 1;
        // Exactly this many bytes pass, one more fails, and so does the byte before. For the two
        // cases inside a block that byte belongs to the same block, yet was not handed.
        EXPECT_TRUE(kelvoInHandedRegion(addressToWord(c.handed), bytes));
        EXPECT_FALSE(kelvoInHandedRegion(addressToWord(c.handed), bytes + 1));
        EXPECT_FALSE(kelvoInHandedRegion(addressToWord(c.handed) - 1, 1));
    }
    ourFree(block);
}

TEST_F(KelvoTest, FixupThatWidensAnInstructionPastTheCodeIsRefused) {
    // The fixup turns the return into one with a 32-bit destination whose words are missing.
    const std::string text = "1\n0\n1\n"
                             "BEGIN EXPORTS\n"
                             "C 0 \"void __t_init()\"\n"
                             "I 200 \"EHostile eWide\"\n"
                             "END EXPORTS\n"
                             "BEGIN CODE\n"
                             "0000: 0000\n"
                             "END CODE\n"
                             "BEGIN FIXUPS\n"
                             "I \"EHostile eWide\"\n"
                             "@0.16\n"
                             "END FIXUPS\n"
                             "END PROGRAM\n";
    // Loaded as raw text, since the damage lies in how the fixup meets the code. Word 0000 alone
    // is a complete return and would pass; the refusal shows that instruction lengths are checked
    // on the code as it stands after fixups.
    String err;
    EXPECT_FALSE(loadText("t", text, err));
    EXPECT_STREQ(err, "Can't load t.kelvo.  Instruction at 0000 runs past the end of the code\n\n");
}

// ---------------------------------------------------------------------------------------------
// Refused at run time

int theHandedInt = 0;            // exported to scripts as "int gHanded"
// Target of a forbidden write; it must still be 0 after each case.
int theUnhandedStatic = 0;       // never handed
// Allocated by the fixture's SetUp and compared after each case, to show that a refused free or
// write did not touch it.
int* theLooseBlock = nullptr;    // a live engine block never handed
void notExported_proxy(void*) {} // a function no script may call

struct SRunCase {
    const char* name;
    // Placed after the header of main in kRunProgram, with a ret added behind it.
    const char* body; // "void main()"; w (offset 4) holds the case's word, r (offset 8) the result
    // A function and not a value, because most of these addresses exist only once the machine is
    // set up and the program loaded. Null when the case makes its own pointer.
    uint32_t (*word)(KelvoProgram*);
    // 1 when the thread runs to its end, negative when a script exception stops it.
    int result;
    const char* message; // the start of the thread's message; for results of 1, r's expected int
    int value;
};

// A live block with real contents, so that only the missing permission can make the access fail.
uint32_t looseBlock(KelvoProgram*) {
    return addressToWord(theLooseBlock);
}
// The static String s sits at the start of the program's data; one more than its word points into
// it but is no String of its own.
uint32_t insideAString(KelvoProgram* p) {
    return kelvoStringWord(KelvoVirtualMachine::dataMemory() + p->mDataBase) + 1;
}
uint32_t codeMemory(KelvoProgram*) {
    return addressToWord(KelvoVirtualMachine::codeMemory());
}
// Slot 5 is not the one the case runs in, so a write that got through would change what another
// thread later destroys.
uint32_t threadBookkeeping(KelvoProgram*) {
    return addressToWord(&KelvoVirtualMachine::thread(5)->destructorStack[0]);
}
uint32_t unhandedStatic(KelvoProgram*) {
    return addressToWord(&theUnhandedStatic);
}
uint32_t unexportedFunction(KelvoProgram*) {
    return kelvoNativeAddress(notExported_proxy);
}
// One past the start of main falls inside its first instruction in the cases that use it, so the
// address belongs to the program but is no place to begin.
uint32_t insideMain(KelvoProgram*) {
    return uint32_t(KelvoVirtualMachine::findExport("void main()")->value + 1);
}
// Within the range a code address may have, which ends at 0xFFFF, but past the small program
// loaded here.
uint32_t noProgramsCode(KelvoProgram*) {
    return 0xFFF0;
}

// The results are thread errors: -2 for a bad pointer, String or call target, -5 for an argument
// block that does not fit, -7 for a bad code address and -8 for a refused new thread. A vector at
// 4088 would end at 4100. The pitch native's result and parameters take 12 + 12 + 12 + 4 + 4 = 44
// bytes, so from 4079 they would end at 4123. The stack vector (3, 0, 4) has length 5 and relies
// on [24] being zero.
const SRunCase kRunCases[] = {
    // Frees and reads of words that are no Strings.
    {"releasing an engine block as a String", "mov [8], @w\n destroys [8]", looseBlock, -2,
     "Invalid String in dest operand", 0},
    {"assigning over a word inside a String", "mov [8], @w\n movs [8], @s", insideAString, -2,
     "Invalid String in dest operand", 0},
    {"concatenating a data address", "lea [8], @r\n cat [12], [8], @s", nullptr, -2, "Invalid String in src1 operand",
     0},
    {"comparing a wild word", "mov [8], @w\n ceqs @r, @s, [8]", looseBlock, -2, "Invalid String in src2 operand", 0},
    {"String argument of a native that is no String", "mov [8], @w\n call #debugPrint, zero, #8", looseBlock, -2,
     "Invalid String ", 0},
    {"assigning a String over a String", "cstr [8]\n movs [8], @s\n ceqs @r, [8], @s", nullptr, 1, nullptr, 1},

    // Reads and writes through pointers the script made.
    {"reading an engine block never handed", "mov [8], @w\n mov @r, [[8]+0]", looseBlock, -2,
     "Invalid pointer in src1 operand", 0},
    {"writing into code memory", "mov [8], @w\n mov [[8]+0], one", codeMemory, -2, "Invalid pointer in dest operand",
     0},
    {"writing a thread's destructor stack", "mov [8], @w\n mov [[8]+0], one", threadBookkeeping, -2,
     "Invalid pointer in dest operand", 0},
    {"writing a static never handed", "mov [8], @w\n mov [[8]+0], one", unhandedStatic, -2,
     "Invalid pointer in dest operand", 0},
    {"vector read across the end of the stack", "lea [8], [4088]\n movv [20], [[8]+0]", nullptr, -2,
     "Invalid pointer in src1 operand", 0},
    {"through the thread's own stack", "lea [8], [20]\n mov [[8]+0], #7\n mov @r, [20]", nullptr, 1, nullptr, 7},
    {"through program data", "lea [8], @r\n mov [[8]+0], #6", nullptr, 1, nullptr, 6},
    {"through a handed global", "lea [8], @handed\n mov @r, [[8]+0]", nullptr, 1, nullptr, 5},

    // Calls, returns and new threads through wild words.
    {"call of a function never exported", "mov [8], @w\n call [8]", unexportedFunction, -2, "Call of invalid function ",
     0},
    {"call into the middle of an instruction", "mov [8], @w\n call [8]", insideMain, -2, "Call of invalid function ",
     0},
    {"call of code no program holds", "mov [8], @w\n call [8]", noProgramsCode, -2, "Call of invalid function ", 0},
    {"return to a smashed address", "call #smash, #16\n ret", insideMain, -7, "Invalid code address ", 0},
    {"thread started inside an instruction", "mov [8], @w\n spawn @r, [8], zero", insideMain, -8,
     "ALLOCTHREAD failed.  Invalid code address ", 0},
    {"destructor that is no function", "mov [8], @w\n dtor [12], zero, [8]", unexportedFunction, -2,
     "Invalid destructor ", 0},
    {"cast of an engine block never handed", "mov [8], @w\n cast @r, [8], #5", looseBlock, -2,
     "Invalid pointer in src1 operand", 0},

    // Natives given too little of an argument block.
    {"native block running past the stack", "call #pitch, zero, #4079", nullptr, -5,
     "Stack overflow calling native function", 0},
    {"native with parameters given no block", "call #length, zero, #-1", nullptr, -5,
     "Missing argument block calling native function", 0},
    {"Vector member of a wild object", "mov [12], @w\n call #length, zero, #8", looseBlock, -2, "Invalid pointer ", 0},
    {"Vector member of a stack vector",
     "mov [20], #f:3\n mov [28], #f:4\n lea [12], [20]\n call #length, zero, #8\n ftoi @r, [8]", nullptr, 1, nullptr,
     5},
};

// The String s takes offset 0, which puts w at 4 and r at 8, the offsets the test writes and reads
// directly. The header of main must stay last, because each case's body is appended to it.
const char* const kRunProgram = R"K(
    .extern N length "float Vector::length{@Vector}()"
    .extern N debugPrint "void debugPrint(String)"
    .extern N pitch "vector calcLaunchVelocityPitch(vector,vector,float,float)"
    .extern D handed "int gHanded"
    .string s "text"
    .global w 4
    .global r 12
    .func smash "void smash()"
        mov [0], @w          ; the caller's return address
        ret
    .func main "void main()"
)K";

// Adds to the plain fixture the engine's natives, one exported global and a live block that
// scripts must not reach.
class KelvoHostileTest : public KelvoTest {
  protected:
    // The base class must set up the machine first, since prepareMachine exports into it.
    void SetUp() override {
        KelvoTest::SetUp();
        theLooseBlock = new int[4]();
        prepareMachine();
    }
    // The machine goes first, so the block outlives any thread that still holds its address.
    void TearDown() override {
        KelvoTest::TearDown();
        delete[] theLooseBlock;
    }
    // Needed after each init(), which starts with a fresh export table. It must not run twice on
    // one machine: gHanded would be a duplicate, and with a null buffer that is fatal.
    void prepareMachine() {
        KelvoGlobals::initClass();
        theHandedInt = 5;
        KelvoVirtualMachine::exportGlobalVariable("int gHanded", &theHandedInt, nullptr, nullptr);
    }
};

// Each case runs main with its word in w and ends either in the expected exception or with the
// expected int in r.
TEST_F(KelvoHostileTest, FaultsOnlyARunCanShowEndTheThread) {
    for (const SRunCase& c : kRunCases) {
        SCOPED_TRACE(c.name);
        // A fresh machine per case keeps the faulty words, threads and symbols of one from
        // reaching the next.
        KelvoVirtualMachine::kill();
        KelvoVirtualMachine::init();
        prepareMachine();
        KelvoProgram* p = load("t", std::string(kRunProgram) + c.body + "\n ret\n");
        ASSERT_NE(p, nullptr);
        uint8_t* data = KelvoVirtualMachine::dataMemory() + p->mDataBase;
        // The word goes in after loading, because it may depend on where the program landed, and
        // before main reads it. Cases without one leave w alone.
        if (c.word) {
            kelvoSetInt(data, 4, int32_t(c.word(p)));
        }
        const int looseBefore = theLooseBlock[0];
        String err;
        int slot = -1;
        EXPECT_EQ(run("void main()", err, &slot), c.result) << err;
        // An exception stops the thread but does not release its slot, so the test has to kill it.
        // A finished thread needs no such step.
        if (c.result < 0) {
            EXPECT_EQ(std::string(err).rfind(c.message, 0), 0u) << err;
            EXPECT_TRUE(KelvoVirtualMachine::thread(slot)->isLive()); // left for the game to kill
            KelvoVirtualMachine::killThread(slot);
        } else {
            EXPECT_EQ(kelvoArgInt(data, 8), c.value);
        }
        // The right message is not enough: the forbidden free or write must also have had no
        // effect.
        EXPECT_EQ(theLooseBlock[0], looseBefore);
        EXPECT_EQ(theUnhandedStatic, 0);
        EXPECT_EQ(KelvoVirtualMachine::thread(5)->destructorCount, 0);
    }
}

// With no return behind it, the mov runs into the address just after the program's code. The
// thread must stop there and not take whatever lies beyond for instructions.
TEST_F(KelvoHostileTest, RunningOffTheEndOfTheCodeStopsAtItsGuard) {
    KelvoProgram* p = load("t", R"K(
        .func init "void __t_init()"
            ret
        .func fall "void fall()"
            mov [8], one         ; the last instruction, and no return after it
    )K");
    ASSERT_NE(p, nullptr);
    String err;
    EXPECT_EQ(run("void fall()", err), eKelvoInvalidOpcode);
    char expected[64];
    // The run-time message gives the address within the whole machine, so the program's base is
    // added; the load errors count from the program's own start.
    std::snprintf(expected, sizeof(expected), "Invalid code address %X", unsigned(p->mCodeBase + p->mCodeSize));
    EXPECT_STREQ(err, expected);

    // A thread the engine starts at an address that is no instruction fails the same way.
    const int slot = KelvoVirtualMachine::createThread(p->mCodeBase + 2, 0, p, err);
    ASSERT_GE(slot, 0);
    EXPECT_EQ(KelvoVirtualMachine::processThreadSynchronously(slot, err), eKelvoInvalidOpcode);
    std::snprintf(expected, sizeof(expected), "Invalid code address %X", unsigned(p->mCodeBase + 2));
    EXPECT_STREQ(err, expected);
}

TEST_F(KelvoHostileTest, UnloadFreesOnlyStaticStringsThatStillAreStrings) {
    // Each program overwrites its static String's word with something that is no String; the
    // unload must leave that word alone instead of freeing it.
    const char* const words[] = {"#305419896", "one", "@gHanded"};
    // A large number, a small one and the value 5 read from gHanded: mov copies what the global
    // holds, not its address.
    for (const char* word : words) {
        std::string source = ".string hello \"hello\"\n"
                             ".extern D gHanded \"int gHanded\"\n"
                             ".func smash \"void smash()\"\n"
                             " mov @hello, ";
        source += word;
        source += "\n ret\n";
        KelvoProgram* p = load("smash", source.c_str());
        ASSERT_NE(p, nullptr) << word;
        String err;
        // run() starts its thread in program 1, so each round counts on the unload below to free
        // that place for the next program.
        EXPECT_EQ(run("void smash()", err), eKelvoFinished) << word << ": " << err;
        EXPECT_TRUE(KelvoVirtualMachine::unloadProgramByName("smash")) << word;
    }
    // The global only lent its value, so unloading must not have changed it.
    EXPECT_EQ(theHandedInt, 5);
}

// The address of f is built into the code of user when that is loaded, and unloading lib does not
// take it out again. The call must therefore be checked each time it runs.
TEST_F(KelvoHostileTest, CodeOfAnUnloadedProgramCannotBeCalled) {
    // lib comes first, so that f is exported by the time user refers to it.
    ASSERT_NE(load("lib", ".func f \"void f()\"\n ret\n"), nullptr);
    KelvoProgram* user = load("user", ".extern C f \"void f()\"\n.func main \"void main()\"\n call #f, #8\n ret\n");
    ASSERT_NE(user, nullptr);
    String err;
    // Started directly and not through run(), which uses program 1, while main belongs to the
    // second program. This first call must succeed, or the failure below would prove nothing.
    int slot = KelvoVirtualMachine::createThread("void main()", 0, user, err);
    EXPECT_EQ(KelvoVirtualMachine::processThreadSynchronously(slot, err), eKelvoFinished) << err;

    ASSERT_TRUE(KelvoVirtualMachine::unloadProgramByName("lib"));
    // A new thread of the same, unchanged program: only the absence of lib makes the difference.
    slot = KelvoVirtualMachine::createThread("void main()", 0, user, err);
    EXPECT_EQ(KelvoVirtualMachine::processThreadSynchronously(slot, err), eKelvoInvalidPointer);
    EXPECT_EQ(std::string(err).rfind("Call of invalid function ", 0), 0u) << err;
}

// ---------------------------------------------------------------------------------------------
// Engine memory that goes away while a script still holds its address

struct SThing {
    // Laid out like a script vector, so Vector::length can work on the object directly.
    float v[3];
};
SThing* theThing = nullptr;

// @CThing makeThing()
void makeThing_proxy(void* block) {
    // The result of a native without parameters sits at the start of its block. Being returned
    // here is what brings the object within the script's reach.
    kelvoSetPointer(block, 0, theThing);
}

// One object is returned by a native and one int is exported as a global. A script uses both while
// they live, idles while the test frees them, and then fails on each way back in: a pointer still
// on its stack, a native's argument and an absolute address.
TEST_F(KelvoHostileTest, FreedEngineMemoryIsOutOfReach) {
    KelvoVirtualMachine::exportNativeFunction(nullptr, "@CThing makeThing()", makeThing_proxy);
    // (3, 0, 4) has length 5, the value expected in r.
    theThing = new SThing{{3.0f, 0.0f, 4.0f}};
    std::unique_ptr<int> doomed(new int(11));
    // The export must exist before the program loads, as its source names gDoomed.
    KelvoVirtualMachine::exportGlobalVariable("int gDoomed", doomed.get(), nullptr, nullptr);
    KelvoProgram* p = load("t", R"K(
        .extern N make "@CThing makeThing()"
        .extern N length "float Vector::length{@Vector}()"
        .extern N idle "void idle()"
        .extern D doomed "int gDoomed"
        .global r 12
        .func main "void main()"
            call #make, zero, #16    ; [16] = the thing, kept in r+4 too
            mov @r+4, [16]
            movv [32], [[16]+0]      ; its vector
            mov [24], [16]
            call #length, zero, #20  ; result [20], object [24]
            mov @r, [20]
            mov @r+8, @doomed
            call #idle
            movv [32], [[16]+0]      ; the same read once it is freed
            ret
        .func viaNative "void viaNative()"
            mov [12], @r+4
            call #length, zero, #8
            ret
        .func viaGlobal "void viaGlobal()"
            mov @r+8, @doomed
            ret
    )K");
    ASSERT_NE(p, nullptr);
    String err;
    int slot = -1;
    // main stops at idle with the address still in [16], which leaves the thread ready to continue
    // after the objects are gone.
    ASSERT_EQ(run("void main()", err, &slot), eKelvoIdle) << err;
    // With no Strings in this program r starts at offset 0: the length at 0, the object's address
    // at 4 and the global's value at 8.
    EXPECT_FLOAT_EQ(dataFloat(p, 0), 5.0f);
    EXPECT_EQ(dataInt(p, 8), 11);

    // Both are freed between two steps of the same thread; the addresses it stored stay as they
    // were.
    delete theThing;
    theThing = nullptr;
    doomed.reset();
    // The thread resumes behind idle and repeats the vector read that worked before. Permission
    // given once must not outlast the memory.
    EXPECT_EQ(KelvoVirtualMachine::processThreadSynchronously(slot, err), eKelvoInvalidPointer);
    EXPECT_STREQ(err, "Invalid pointer in src1 operand");
    KelvoVirtualMachine::killThread(slot);

    char expected[80];
    EXPECT_EQ(run("void viaNative()", err, &slot), eKelvoInvalidPointer);
    // The address is taken from r+4, where main stored it, as the message names the very pointer
    // that was refused.
    std::snprintf(expected, sizeof(expected), "Invalid pointer %08X passed to a native function",
                  unsigned(dataInt(p, 4)));
    EXPECT_STREQ(err, expected);
    KelvoVirtualMachine::killThread(slot);
    // This operand passed the check at load, when the int was alive, so it is the check during the
    // run that must stop it.
    EXPECT_EQ(run("void viaGlobal()", err, &slot), eKelvoInvalidPointer);
    EXPECT_STREQ(err, "Invalid pointer in src1 operand");
    KelvoVirtualMachine::killThread(slot);
}

} // namespace
