// The interpreter: opcodes and operand modes as one table of small programs, then calls,
// natives, destructor stacks, try blocks and exceptions.
#include "engine/script/kelvo_string.h"
#include "tests/engine/script/kelvo_fixture.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Selects what is checked after a run: r read as an int, r read as a float, the text of s, or the
// error message of a run that failed.
enum EExpect { eInt, eFloat, eString, eNothing };

struct SOpcodeCase {
    const char* name;
    const char* body; // runs in "void main()"; r is an int/float global at offset 0, s a String
    EExpect expect;
    int result;       // the thread's result
    // In an eNothing row a nonzero value here is still compared with r, while 0 means that r is
    // not checked.
    int intValue;     // r as int
    float floatValue; // r as float
    const char* text; // s, or the error message when result < 0
};

// Operands such as [8] that a body reads without writing first count on a zeroed stack: the null
// pointer, null String and vector rows need it. The stack holds 4096 bytes, so a 4-byte operand
// fits at 4092 but not at 4093, and a 12-byte vector fits at 4084 (4084 + 12 = 4096) but not at
// 4088. In the last row the add runs as instructions 1, 3, 5 up to 10,001, which is 5001 times, so
// r ends at 5001. The mod rows expect a non-negative remainder: -7 mod 3 is 2, as -7 = -3 * 3 + 2.
const SOpcodeCase kOpcodeCases[] = {
    {"int add", "addi @r, #40, #2", eInt, 1, 42, 0, nullptr},
    {"int add wraps", "addi @r, #L:2147483647, one", eInt, 1, INT_MIN, 0, nullptr},
    {"int subtract", "subi @r, #3, #10", eInt, 1, -7, 0, nullptr},
    {"int multiply", "muli @r, #-6, #7", eInt, 1, -42, 0, nullptr},
    {"int divide truncates", "divi @r, #-7, #2", eInt, 1, -3, 0, nullptr},
    {"int divide of the minimum by -1", "divi @r, #L:-2147483648, #-1", eInt, 1, INT_MIN, 0, nullptr},
    {"int divide by zero", "divi @r, #1, zero", eNothing, -4, 0, 0, "Divide by zero"},
    {"-7 mod 3", "modi @r, #-7, #3", eInt, 1, 2, 0, nullptr},
    {"7 mod -3", "modi @r, #7, #-3", eInt, 1, 1, 0, nullptr},
    {"-6 mod 3", "modi @r, #-6, #3", eInt, 1, 0, 0, nullptr},
    {"x mod 0", "modi @r, #5, zero", eNothing, -4, 0, 0, "Divide by zero"},
    {"float add", "addf @r, #f:1.5, #f:2.25", eFloat, 1, 0, 3.75f, nullptr},
    {"float divide", "divf @r, #f:1, #f:4", eFloat, 1, 0, 0.25f, nullptr},
    {"float divide by zero", "divf @r, #f:1, zero", eNothing, -4, 0, 0, "Divide by zero"},
    {"float mod", "modf @r, #f:5.5, #f:2", eFloat, 1, 0, 1.5f, nullptr},
    {"float mod of a negative", "modf @r, #f:-1, #f:3", eFloat, 1, 0, 2.0f, nullptr},
    {"float mod by zero", "modf @r, #f:1, zero", eNothing, -4, 0, 0, "Divide by zero"},
    {"float to int of -1.5", "ftoi @r, #f:-1.5", eInt, 1, -2, 0, nullptr},
    {"float to int of 2.5", "ftoi @r, #f:2.5", eInt, 1, 2, 0, nullptr},
    {"float to int of NaN saturates", "ftoi @r, #L:0x7FC00000", eInt, 1, INT_MIN, 0, nullptr},
    {"int to float", "itof @r, #-3", eFloat, 1, 0, -3.0f, nullptr},
    {"int to String", "itos @s, #-12", eString, 1, 0, 0, "-12"},
    {"float to String", "ftos @s, #f:1.5", eString, 1, 0, 0, "1.5"},
    {"bool to String reads the low byte", "btos @s, #0x100", eString, 1, 0, 0, "false"},
    {"bool to String true", "btos @s, one", eString, 1, 0, 0, "true"},
    {"vector to String", "mov [8], #f:1\n mov [12], #f:2\n mov [16], #f:-3\n vtos @s, [8]", eString, 1, 0, 0,
     "{1, 2, -3}"},
    {"String concatenation", "cat @s, @hello, @world", eString, 1, 0, 0, "Hello, world"},
    {"String move shares", "movs @s, @hello", eString, 1, 0, 0, "Hello, "},
    {"String equality ignores case", "ceqs @r, @abc, @ABC", eInt, 1, 1, 0, nullptr},
    {"String inequality", "cnes @r, @abc, @hello", eInt, 1, 1, 0, nullptr},
    {"two null Strings are equal", "ceqs @r, [8], [12]", eInt, 1, 1, 0, nullptr},
    {"bool equality of two falses", "ceqb @r, #0x100, zero", eInt, 1, 1, 0, nullptr},
    {"bool inequality", "cneb @r, one, zero", eInt, 1, 1, 0, nullptr},
    {"int less", "clti @r, #-1, zero", eInt, 1, 1, 0, nullptr},
    {"int less or equal", "clei @r, #3, #3", eInt, 1, 1, 0, nullptr},
    {"float less with NaN", "cltf @r, #L:0x7FC00000, #f:1", eInt, 1, 0, 0, nullptr},
    {"float unequal NaN", "cnef @r, #L:0x7FC00000, #L:0x7FC00000", eInt, 1, 1, 0, nullptr},
    {"float equal", "ceqf @r, #f:0.5, #f:0.5", eInt, 1, 1, 0, nullptr},
    {"vector equal", "mov [8], #f:1\n mov [20], #f:1\n ceqv @r, [8], [20]", eInt, 1, 1, 0, nullptr},
    {"vector unequal", "mov [8], #f:1\n cnev @r, [8], [20]", eInt, 1, 1, 0, nullptr},
    {"vector add and dot", "mov [8], #f:1\n mov [12], #f:2\n mov [16], #f:3\n addv [20], [8], [8]\n dot @r, [20], [8]",
     eFloat, 1, 0, 28.0f, nullptr},
    {"vector subtract", "mov [8], #f:5\n subv [20], [8], [8]\n mov @r, [20]", eFloat, 1, 0, 0.0f, nullptr},
    {"vector times float", "mov [12], #f:2\n mulvf [20], [8], #f:3\n mov @r, [24]", eFloat, 1, 0, 6.0f, nullptr},
    {"vector divided by float", "mov [12], #f:3\n divvf [20], [8], #f:2\n mov @r, [24]", eFloat, 1, 0, 1.5f, nullptr},
    {"vector divided by zero", "divvf [20], [8], zero", eNothing, -4, 0, 0, "Divide by zero"},
    {"vector move", "mov [16], #f:7\n movv [20], [8]\n mov @r, [28]", eFloat, 1, 0, 7.0f, nullptr},
    {"the one mode is the integer 1", "mov @r, one", eInt, 1, 1, 0, nullptr},
    {"a write through the zero mode keeps the constant", "mov zero, #5\n addi @r, zero, zero", eInt, 1, 0, 0, nullptr},
    {"a write through the one mode keeps the constant", "mov one, #5\n addi @r, one, zero", eInt, 1, 1, 0, nullptr},
    {"32-bit stack displacement", "mov [L:16], #7\n mov @r, [16]", eInt, 1, 7, 0, nullptr},
    {"indirect through a pointer", "lea [8], @r\n mov [[8]+0], #9", eInt, 1, 9, 0, nullptr},
    {"indirect with a displacement", "lea [8], @r\n mov [[8]+4], #9\n mov @r, @r+4", eInt, 1, 9, 0, nullptr},
    {"indirect null pointer as first source", "mov @r, [[8]+0]", eNothing, -2, 0, 0, "Invalid pointer in src1 operand"},
    {"indirect small pointer as destination", "mov [[8]+16], one", eNothing, -2, 0, 0,
     "Invalid pointer in dest operand"},
    {"absolute low address as second source", "addi @r, one, @0x100", eNothing, -2, 0, 0,
     "Invalid pointer in src2 operand"},
    {"4-byte operand in the last 4 bytes", "mov [4092], #3\n mov @r, [4092]", eInt, 1, 3, 0, nullptr},
    {"4-byte operand at 4093", "mov [4093], one", eNothing, -5, 0, 0, "Stack overflow in dest operand"},
    {"4-byte operand at 4095", "mov @r, [4095]", eNothing, -5, 0, 0, "Stack overflow in src1 operand"},
    {"vector in the last 8 bytes", "movv [4088], zero", eNothing, -5, 0, 0, "Stack overflow in dest operand"},
    {"vector in the last 12 bytes", "movv @r, [4084]", eInt, 1, 0, 0, nullptr},
    {"stack below the bottom", "addi @r, one, [-4]", eNothing, -5, 0, 0, "Stack underflow in src2 operand"},
    {"indirect slot past the stack", "mov @r, [[4094]+0]", eNothing, -5, 0, 0, "Stack overflow in src1 operand"},
    {"stack check passes", "enter #4000\n mov @r, one", eInt, 1, 1, 0, nullptr},
    {"stack check fails", "enter #4080", eNothing, -5, 0, 0, "Stack overflow"},
    {"opcode 2 is undefined", "op 2", eNothing, -7, 0, 0, "Invalid opcode 2"},
    {"opcode 66 is undefined", "op 66", eNothing, -7, 0, 0, "Invalid opcode 66"},
    {"opcode 127 is undefined", "op 127", eNothing, -7, 0, 0, "Invalid opcode 127"},
    {"call of a null function", "call zero", eNothing, -2, 0, 0, "Call of NULL function"},
    {"conditional jump taken", "jlti skip, #1, #2\n mov @r, #5\nskip:\n addi @r, @r, one", eInt, 1, 1, 0, nullptr},
    {"conditional jump not taken", "jlti skip, #2, #1\n mov @r, #5\nskip:\n addi @r, @r, one", eInt, 1, 6, 0, nullptr},
    {"loop without idle stops after 10,001 instructions", "loop:\n addi @r, @r, one\n jeqi loop, zero, zero", eNothing,
     -3, 5001, 0, "Infinite loop.  (Missing idle() call?)"},
};

// Ends right after the .func line, so the body of a case becomes the code of main and the test
// only has to add the final ret. r takes 12 bytes so that a vector result fits without running
// into s.
const char* const kOpcodeProgram = R"K(
    .string hello "Hello, "
    .string world "world"
    .string abc "abc"
    .string ABC "ABC"
    .global r 12
    .global s 4
    .func main "void main()"
)K";

} // namespace

// Runs each row as a program of its own, and SCOPED_TRACE puts the row's name into the failure
// text because all rows share the same checks.
TEST_F(KelvoTest, OpcodesAndOperandModes) {
    for (const SOpcodeCase& c : kOpcodeCases) {
        SCOPED_TRACE(c.name);
        // Restarting the virtual machine for each row keeps globals, threads and the program name
        // "t" of one row from affecting the next.
        KelvoVirtualMachine::kill();
        KelvoVirtualMachine::init();
        KelvoProgram* p = load("t", std::string(kOpcodeProgram) + c.body + "\n ret\n");
        // An ASSERT rather than an EXPECT, because the lines below read through p.
        ASSERT_NE(p, nullptr);
        String err;
        EXPECT_EQ(run("void main()", err), c.result) << err;
        // Global data begins with one 4-byte slot for each string literal, and the globals follow
        // in order. With the four literals above, r is at 16 and s at 16 + 12 = 28.
        const int r = 4 * p->mStringCount;
        switch (c.expect) {
        case eInt:
            EXPECT_EQ(dataInt(p, r), c.intValue);
            break;
        case eFloat:
            EXPECT_FLOAT_EQ(dataFloat(p, r), c.floatValue);
            break;
        case eString:
            EXPECT_STREQ(dataString(p, r + 12), c.text);
            break;
        case eNothing:
            EXPECT_STREQ(err, c.text);
            // Used by the endless loop, where r shows how many rounds ran before the interpreter
            // gave up.
            if (c.intValue) {
                EXPECT_EQ(dataInt(p, r), c.intValue);
            }
            break;
        }
    }
}

// A failing instruction returns its error code without freeing the thread, and leaves pc on the
// instruction that failed instead of moving past it or its operands.
TEST_F(KelvoTest, FailingInstructionKeepsThePcAndTheThread) {
    KelvoProgram* p = load("t", R"K(
        .func main "void main()"
            mov [8], one
            divi [8], one, zero
            ret
    )K");
    ASSERT_NE(p, nullptr);
    String err;
    int slot = -1;
    EXPECT_EQ(run("void main()", err, &slot), eKelvoDivideByZero);
    KelvoThread* t = KelvoVirtualMachine::thread(slot);
    EXPECT_TRUE(t->isLive());
    // main is the only function, so its first instruction is at mCodeBase, and pc is counted in
    // words from there.
    EXPECT_EQ(t->pc, p->mCodeBase + 2); // mov is 2 words; the failing divide starts after it
}

// ---------------------------------------------------------------------------------------------
// Calls and natives

namespace {

// Written by the native proxies below and read by the tests once run() has returned, since a proxy
// has no other way to report what it received.
std::vector<int> theNativeArgs;
// Holds the block address as a word, in which a null block reads as 0.
uint32_t theNativeBlock = 0;

// int testAdd(int a, int b): result, a, b.
void testAdd_proxy(void* block) {
    // Keeping the address lets the test show that a native works directly on the thread's stack
    // and not on a copy of its arguments.
    theNativeBlock = addressToWord(block);
    theNativeArgs = {kelvoArgInt(block, 4), kelvoArgInt(block, 8)};
    kelvoSetInt(block, 0, kelvoArgInt(block, 4) + kelvoArgInt(block, 8));
}

// Returns normally after reporting the exception. Stopping the script is left to the interpreter
// once the native is back, which the test using this proxy checks.
void testRaise_proxy(void*) {
    KelvoVirtualMachine::nativeFunctionException("CTest::raise - called on NULL object", eKelvoNativeException);
}

// Keeps its value from one test to the next, so a test that counts calls has to reset it first.
int theCalls = 0;
// Never reads through block, so it can be called with a null block or with one close to the end of
// the stack.
void testCount_proxy(void* block) {
    ++theCalls;
    theNativeBlock = addressToWord(block);
}

} // namespace

TEST_F(KelvoTest, CallsScriptFunctionsAndNatives) {
    // Exported before load(), whose .extern line refers to it. The two signatures differ in the
    // parameter names, which play no part in the match.
    KelvoVirtualMachine::exportNativeFunction(nullptr, "int testAdd(int a, int b)", testAdd_proxy);
    EXPECT_GT(kelvoNativeAddress(testAdd_proxy), 0x10000u);
    // A script call moves the frame, so with a new frame at 12 the callee's [-4] is the caller's
    // [8], as 12 - 4 = 8. double adds the 5 there to itself and main finds 10 in [8]. The native
    // call leaves the frame alone and passes the address of [16]: the proxy reads 20 and 22 at
    // offsets 4 and 8 of its block and stores 42 at offset 0, which main reads back as [16].
    KelvoProgram* p = load("t", R"K(
        .extern N testAdd "int testAdd(int,int)"
        .global r 8
        .func main "void main()"
            mov [8], #5          ; argument of double below the callee's frame
            call #double, #12    ; new frame at 12
            mov @r, [8]
            mov [20], #20        ; native block at 16: result, a, b
            mov [24], #22
            call #testAdd, zero, #16
            mov @r+4, [16]
            ret
        .func double "void double(int)"
            addi [-4], [-4], [-4]
            ret
    )K");
    ASSERT_NE(p, nullptr);
    String err;
    int slot = -1;
    EXPECT_EQ(run("void main()", err, &slot), eKelvoFinished) << err;
    EXPECT_EQ(dataInt(p, 0), 10);
    EXPECT_EQ(dataInt(p, 4), 42);
    EXPECT_EQ(theNativeArgs, (std::vector<int>{20, 22}));
    // main's frame starts at offset 0 of the stack, so [16] in the script is stack + 16 here.
    EXPECT_EQ(theNativeBlock, addressToWord(KelvoVirtualMachine::thread(slot)->stack + 16));
    EXPECT_FALSE(KelvoVirtualMachine::thread(slot)->isLive());
}

// Calls are refused before the 4096-byte stack is really full: a native block at 4079 is accepted,
// one at 4080 is not. A negative offset means different things to the two kinds of call. For a
// script function it would put the frame below the stack and is refused with the overflow message,
// while for a native it is valid.
TEST_F(KelvoTest, CallStackLimits) {
    struct {
        const char* body;
        int result;
        const char* message;
    } cases[] = {
        {"call #testCount, zero, #4079", 1, ""},
        {"call #testCount, zero, #4080", -5, "Stack overflow calling native function"},
        {"call #leaf, #4080", -5, "Stack overflow calling VM function"},
        {"call #leaf, #-8", -5, "Stack overflow calling VM function"},
        {"call #testCount, zero, #-1", 1, ""}, // a negative offset passes a null block
        {"call #leaf, #4072", 1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        KelvoVirtualMachine::kill();
        KelvoVirtualMachine::init();
        // Has to come after init() and before load(), so it is repeated for each case.
        KelvoVirtualMachine::exportNativeFunction(nullptr, "void testCount()", testCount_proxy);
        ASSERT_NE(load("t", std::string(R"K(
            .extern N testCount "void testCount()"
            .func main "void main()"
            )K") + c.body + "\n ret\n .func leaf \"void leaf()\"\n ret\n"),
                  nullptr);
        // 1 is neither null nor the address of a block, so finding 0 later proves that the native
        // ran and was given a null block.
        theNativeBlock = 1;
        String err;
        EXPECT_EQ(run("void main()", err), c.result);
        if (c.result < 0) {
            EXPECT_STREQ(err, c.message);
        }
        // Matches only the case with offset -1, as the other negative offset is written #-8.
        if (std::strstr(c.body, "#-1")) {
            EXPECT_EQ(theNativeBlock, 0u);
        }
    }
}

// An exception raised by a native stops the script at that call, so the mov behind it never runs
// and r stays 0. The stored code must be cleared when it is reported, or the next run would fail
// although its own native raised nothing.
TEST_F(KelvoTest, NativeExceptionEndsTheStepAndIsConsumed) {
    KelvoVirtualMachine::exportNativeFunction(nullptr, "void testRaise()", testRaise_proxy);
    KelvoVirtualMachine::exportNativeFunction(nullptr, "void testCount()", testCount_proxy);
    KelvoProgram* p = load("t", R"K(
        .extern N testRaise "void testRaise()"
        .extern N testCount "void testCount()"
        .global r 4
        .func raise "void raise()"
            call #testRaise
            mov @r, one
            ret
        .func count "void count()"
            call #testCount
            ret
    )K");
    ASSERT_NE(p, nullptr);
    String err;
    int slot = -1;
    EXPECT_EQ(run("void raise()", err, &slot), eKelvoNativeException);
    EXPECT_STREQ(err, "CTest::raise - called on NULL object");
    EXPECT_EQ(dataInt(p, 0), 0);
    // As with a failing instruction, the error by itself does not free the thread.
    EXPECT_TRUE(KelvoVirtualMachine::thread(slot)->isLive());
    EXPECT_EQ(KelvoVirtualMachine::nativeFunctionExceptionCode, 0);
    // Reset because earlier tests also call the counting native.
    theCalls = 0;
    EXPECT_EQ(run("void count()", err), eKelvoFinished) << err;
    EXPECT_EQ(theCalls, 1);
}

TEST_F(KelvoTest, TypeTestUsesTheEntityHook) {
    // Accepts one hash only, so the same entity pointer passes the first cast and fails the
    // second.
    KelvoVirtualMachine::typeTestHook = [](void* entity, int hash) { return entity != nullptr && hash == 77; };
    KelvoProgram* p = load("t", R"K(
        .global r 12
        .func main "void main()"
            lea [8], @r
            cast @r+4, [8], #77
            cast @r+8, [8], #78
            ret
    )K");
    ASSERT_NE(p, nullptr);
    String err;
    EXPECT_EQ(run("void main()", err), eKelvoFinished) << err;
    // A successful cast stores the pointer unchanged. The program has no string literals, so r is
    // at offset 0 and its address is that of the program's data.
    EXPECT_EQ(uint32_t(dataInt(p, 4)), addressToWord(KelvoVirtualMachine::dataMemory() + p->mDataBase));
    EXPECT_EQ(dataInt(p, 8), 0);
    // The hook belongs to the virtual machine class and not to this program, so it is taken out
    // again for the tests that follow.
    KelvoVirtualMachine::typeTestHook = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Destructor stacks, try blocks, exceptions

TEST_F(KelvoTest, ReturningFromTheFirstFunctionReleasesStringVariables) {
    // cstr registers a String variable on the thread's destructor stack, and the script destroys
    // neither of its two. The return from the thread's first function has to run both entries.
    KelvoProgram* p = load("t", R"K(
        .string a "first"
        .string b "second"
        .func main "void main()"
            cstr [8]
            movs [8], @a
            cstr [12]
            cat [12], @a, @b
            ret
    )K");
    ASSERT_NE(p, nullptr);
    // Counted after load() so that the blocks of the literals are already included and only what
    // the script allocates can change the number.
    const int before = kelvoStringBlockCount();
    String err;
    int slot = -1;
    EXPECT_EQ(run("void main()", err, &slot), eKelvoFinished) << err;
    EXPECT_EQ(kelvoStringBlockCount(), before); // the concatenation was released, "first" shared
    EXPECT_FALSE(KelvoVirtualMachine::thread(slot)->isLive());
    EXPECT_EQ(KelvoVirtualMachine::thread(slot)->destructorCount, 0);
}

// Entries are removed last in, first out: [8] is registered before [12], so [12] must be destroyed
// first. release finds the address of its object in [-4] and copies it to r + 4. The data holds
// the literal at 0, g at 4 and r at 8, hence the checks at 8 and 12.
TEST_F(KelvoTest, DestroyInstructionsPopAndRunTheirEntries) {
    KelvoProgram* p = load("t", R"K(
        .string a "text"
        .global g 4
        .global r 8
        .func main "void main()"
            cstr [8]
            cat [8], @a, @a
            dtor [12], zero, #release
            destroy [12]          ; runs the script destructor with the address of [12]
            destroys [8]
            cstr @g              ; a program variable: the program's destructor stack
            ret
        .func release "void release(int)"
            mov @r, #1
            mov @r+4, [-4]
            ret
    )K");
    ASSERT_NE(p, nullptr);
    const int before = kelvoStringBlockCount();
    String err;
    int slot = -1;
    EXPECT_EQ(run("void main()", err, &slot), eKelvoFinished) << err;
    EXPECT_EQ(kelvoStringBlockCount(), before);
    EXPECT_EQ(dataInt(p, 8), 1);
    EXPECT_EQ(uint32_t(dataInt(p, 12)), addressToWord(KelvoVirtualMachine::thread(slot)->stack + 12));
    // The entry for g is on the program's stack, so main's return, which empties the thread's
    // stack, leaves it in place.
    EXPECT_EQ(p->mDestructorCount, 1);
}

// Destroying must name the newest entry. The cases try an empty stack, an address that is not on
// top ([12] while [8] is), and an endtry whose handler differs from that of its try.
TEST_F(KelvoTest, DestructorStackMismatchesAreFatal) {
    struct {
        const char* body;
        const char* message;
    } cases[] = {
        {"destroy [8]", "Thread destructor stack mismatch"}, // empty stack
        {"cstr [8]\n destroys [12]", "Thread destructor stack mismatch"},
        {"try over\nover:\n endtry #1", "Thread destructor stack mismatch on ENDTRY"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        // The mismatch ends the process with exit code 1, so the statement runs in a child process
        // and the test program carries on. The message is a pattern searched for in the child's
        // error output, and may match just a part of it.
        EXPECT_EXIT(
            {
                load("t", std::string(".func main \"void main()\"\n") + c.body + "\n ret\n");
                String err;
                run("void main()", err);
            },
            ::testing::ExitedWithCode(1), c.message);
    }
}

// The address of a program variable is looked up on the program's destructor stack, which is empty
// here. The t in the message is the name given to load().
TEST_F(KelvoTest, ProgramDestructorStackMismatchIsFatal) {
    EXPECT_EXIT(
        {
            load("t", ".global g 4\n.func main \"void main()\"\n destroy @g\n ret\n");
            String err;
            run("void main()", err);
        },
        ::testing::ExitedWithCode(1), "Program t destructor stack mismatch");
}

TEST_F(KelvoTest, TryBlockPushesAndEndTryPopsItsMarkers) {
    KelvoProgram* p = load("t", R"K(
        .global r 8
        .func main "void main()"
            try handler
            mov @r, one
            endtry handler       ; the same handler address as the try
            mov @r+4, one
            ret
        handler:
            ret
    )K");
    ASSERT_NE(p, nullptr);
    String err;
    EXPECT_EQ(run("void main()", err), eKelvoFinished) << err;
    // r + 4 is written after endtry, so a 1 there shows that the markers matched and that
    // execution went on past the block.
    EXPECT_EQ(dataInt(p, 4), 1);
}

// The exception is raised from outside while the script waits inside its try block. The first run
// stops at the idle in the loop, then handleExceptionOnCurrentThread() unwinds to the handler and
// goes on running the script from there until the handler's own idle. That is why it returns
// eKelvoIdle and not an error.
TEST_F(KelvoTest, ExceptionUnwindsToTheTryHandlerInTheSameCall) {
    // Clearing the time slice of the calling thread is what makes the interpreter stop and return
    // eKelvoIdle, and it keeps the loop from reaching the instruction limit.
    KelvoVirtualMachine::exportNativeFunction(nullptr, "void idle()", [](void*) {
        KelvoVirtualMachine::thread(KelvoVirtualMachine::currentThreadIndex)->timeSlice = 0.0f;
    });
    KelvoProgram* p = load("t", R"K(
        .extern N idle "void idle()"
        .string a "x"
        .global r 8
        .func main "void main()"
            cstr [8]             ; registered before the try: survives
            cat [8], @a, @a
            try handler
            cstr [12]             ; registered inside: destroyed by the exception
            cat [12], @a, @a
        body:
            call #idle
            jeqi body, zero, zero
        handler:
            mov @r, one
            movs @r+4, [8]
            call #idle
            ret
    )K");
    ASSERT_NE(p, nullptr);
    String err;
    int slot = -1;
    EXPECT_EQ(run("void main()", err, &slot), eKelvoIdle);
    const int before = kelvoStringBlockCount(); // two "xx" and the message
    // The exception is delivered to the selected thread, so the waiting one is selected first.
    KelvoVirtualMachine::selectThread(slot);
    // The idle call left the slice at 0, so the thread gets time again for its handler.
    KelvoVirtualMachine::thread(slot)->timeSlice = 1.0f / 30;
    EXPECT_EQ(KelvoVirtualMachine::handleExceptionOnCurrentThread(err), eKelvoIdle);
    EXPECT_EQ(dataInt(p, 4), 1);
    EXPECT_STREQ(dataString(p, 8), "xx");
    // The one block released is the "xx" of [12], registered inside the try. The "xx" of [8] is
    // kept and is shared by r + 4.
    EXPECT_EQ(kelvoStringBlockCount(), before - 1);
    // Just the entry of [8] is left: that of [12] and the markers of the try are gone.
    EXPECT_EQ(KelvoVirtualMachine::thread(slot)->destructorCount, 1);
}

TEST_F(KelvoTest, ExceptionWithoutTryBlock) {
    KelvoProgram* p = load("t", R"K(
        .func main "void main()"
            cstr [8]
            try bad              ; a handler marker whose frame marker is removed below
            ret
        bad:
            ret
    )K");
    ASSERT_NE(p, nullptr);
    String err;
    // The thread is created but not run, so the destructor stack can be filled by hand to set up
    // each situation.
    int slot = KelvoVirtualMachine::createThread("void main()", 0, p, err);
    KelvoVirtualMachine::selectThread(slot);

    // An unhandled exception frees the thread.
    KelvoVirtualMachine::thread(slot)->destructorCount = 0;
    // eKelvoFinished here means that the thread is gone, not that the script succeeded. The reason
    // is in err.
    EXPECT_EQ(KelvoVirtualMachine::handleExceptionOnCurrentThread(err), eKelvoFinished);
    EXPECT_STREQ(err, "Unhandled exception");
    EXPECT_FALSE(KelvoVirtualMachine::thread(slot)->isLive());

    // A handler marker on its own is a corrupt unwind stack: the rest is destroyed.
    slot = KelvoVirtualMachine::createThread("void main()", 0, p, err);
    KelvoVirtualMachine::selectThread(slot);
    KelvoThread* t = KelvoVirtualMachine::thread(slot);
    // Gives the ordinary entry below a real String to destroy, at the very start of the stack.
    kelvoStringConstruct(t->stack);
    t->destructorStack[0] = {int(addressToWord(t->stack)),
                             int(kelvoNativeAddress(KelvoVirtualMachine::stringDestructor))};
    // The -1 in the address field is what makes this a handler marker. It is on top, and beneath
    // it lies the String entry where a try would have left a frame marker.
    t->destructorStack[1] = {-1, 5};
    t->destructorCount = 2;
    EXPECT_EQ(KelvoVirtualMachine::handleExceptionOnCurrentThread(err), eKelvoFinished);
    EXPECT_STREQ(err, "Corrupt exception unwind stack");
    EXPECT_FALSE(t->isLive());
    // A count of 0 shows that unwinding went on through the String entry after it met the bad
    // marker. t can still be read, as freeing a thread does not release its slot.
    EXPECT_EQ(t->destructorCount, 0);

    // No current thread: nothing ran and nothing was freed.
    KelvoVirtualMachine::selectThread(-1);
    // eKelvoIdle tells the caller that no thread has ended, in contrast to the two cases above.
    EXPECT_EQ(KelvoVirtualMachine::handleExceptionOnCurrentThread(err), eKelvoIdle);
    EXPECT_STREQ(err, "No thread selected");
}

// spawn stores the handle of the new thread in r and the address of its stack in r + 4, where the
// starting script can place the arguments. The byte count becomes the first frame offset, so with
// 8 bytes the worker's parameters are at [-8] and [-4]. Counts that are negative, no multiple of 4
// (6) or too close to the end of the stack (4092) are refused, while 4088 is accepted.
TEST_F(KelvoTest, StartThreadInstruction) {
    struct {
        int argumentBytes;
        bool ok;
    } cases[] = {{8, true}, {0, true}, {4088, true}, {6, false}, {-4, false}, {4092, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argumentBytes);
        KelvoVirtualMachine::kill();
        KelvoVirtualMachine::init();
        KelvoProgram* p = load("t", std::string(R"K(
            .global r 8
            .func main "void main()"
                spawn @r, #worker, #)K") +
                                        std::to_string(c.argumentBytes) + R"K(
                ret
            .func worker "void worker(int,int)"
                ret
        )K");
        ASSERT_NE(p, nullptr);
        String err;
        EXPECT_EQ(run("void main()", err), c.ok ? eKelvoFinished : eKelvoThreadError);
        if (c.ok) {
            // The script gets a handle and not a slot number, so the slot has to be looked up.
            int slot = KelvoVirtualMachine::findThreadByHandle(dataInt(p, 0));
            ASSERT_GE(slot, 0);
            KelvoThread* t = KelvoVirtualMachine::thread(slot);
            EXPECT_EQ(uint32_t(dataInt(p, 4)), addressToWord(t->stack));
            EXPECT_EQ(t->frame, c.argumentBytes);
            EXPECT_EQ(t->program, p);
            // Starting a thread does not run it: it has no time slice yet.
            EXPECT_EQ(t->timeSlice, 0.0f);
        } else {
            // rfind() with position 0 matches only at the start of the text, so the fixed prefix
            // is checked and the reason behind it is left open.
            EXPECT_EQ(std::string(err).rfind("ALLOCTHREAD failed.  ", 0), 0u) << err;
        }
    }
}

// The second operand of cstr is the handle of the thread whose destructor stack takes the entry,
// so the variable can live in one thread's stack and be registered with another. A handle that no
// thread has, such as 999, ends the run with an error that names it.
TEST_F(KelvoTest, RegisteringOnAnotherThreadByHandle) {
    KelvoProgram* p = load("t", R"K(
        .global r 8
        .func main "void main()"
            spawn @r, #worker, #4
            cstr [8], @r         ; [8] of this thread, destroyed with the new thread
            ret
        .func other "void other()"
            cstr [8], #999
            ret
        .func worker "void worker(int)"
            ret
    )K");
    ASSERT_NE(p, nullptr);
    String err;
    int slot = -1;
    EXPECT_EQ(run("void main()", err, &slot), eKelvoFinished) << err;
    int worker = KelvoVirtualMachine::findThreadByHandle(dataInt(p, 0));
    ASSERT_GE(worker, 0);
    // main has already finished at this point. Its return ran its own entries and did not touch
    // the one held by the worker.
    EXPECT_EQ(KelvoVirtualMachine::thread(worker)->destructorCount, 1);
    // The entry keeps the address as a signed int, so it is converted before it is compared with
    // the unsigned word.
    EXPECT_EQ(uint32_t(KelvoVirtualMachine::thread(worker)->destructorStack[0].address),
              addressToWord(KelvoVirtualMachine::thread(slot)->stack + 8));
    EXPECT_EQ(run("void other()", err), eKelvoThreadError);
    EXPECT_STREQ(err, "Invalid thread handle 999 for CTR");
}
