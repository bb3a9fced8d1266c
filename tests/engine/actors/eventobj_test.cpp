// Event commands and conditions: constants, binding, argument blocks, script calls that finish,
// idle or fail, the call stack and the binary form.
#include "engine/actors/eventobj.h"
#include "engine/files/stream/stream_memory.h"
#include "engine/ground/memory/address_word.h"
#include "engine/script/kelvo.h"
#include "engine/script/kelvo_globals.h"
#include "tests/support/report_capture.h"
#include "tools/content/kelvo_asm.h"

#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

// Arguments lie below the frame, the last one at [-4]. twice adds its argument to itself in place,
// so 21 becomes 42. A condition's block is {answer, value}, so same copies the value at [-4] into
// the answer at [-8]. dawdle calls idle and so can't finish within one call, and crash divides one
// by zero to raise a script exception.
const char* const kHooks = R"K(
    .extern N idle "void idle()"
    .func twice "void twice(int)"
        addi [-4], [-4], [-4]
        ret
    .func same "bool same(int)"
        mov [-8], [-4]
        ret
    .func dawdle "void dawdle(int)"
        call #idle
        ret
    .func crash "void crash(int)"
        divi [-4], one, zero
        ret
)K";

int32_t theNativeArgument = 0;
// A native function gets just a pointer to the argument block, so the first four bytes go to a
// global where the test can see whether it ran and with what.
void recordNative(void* block) {
    std::memcpy(&theNativeArgument, block, 4);
}
void raiseNative(void*) {
    KelvoVirtualMachine::nativeFunctionException("native went wrong", eKelvoNativeException);
}

String theReportedException;
// The hook is a plain function without context, so the message is kept in a global, which SetUp
// empties for each test.
void recordException(String& message) {
    theReportedException = message;
}

class EventTest : public ::testing::Test {
  protected:
    // The machine and its globals must be up before the hooks are loaded, since loading adds the
    // functions the tests bind by name. The late-binding flag is static, so it is set here instead
    // of being taken over from an earlier test.
    void SetUp() override {
        KelvoVirtualMachine::init();
        KelvoGlobals::initClass();
        std::string err;
        ASSERT_NE(kelvoLoadSource("hooks", nullptr, kHooks, err), nullptr) << err;
        CEventBase::allowLateBinding = true;
        theReportedException = "";
        KelvoVirtualMachine::exceptionReportHook = recordException;
    }
    // The hook is taken out before the machine goes, and the flag is put back because
    // BindingFailures turns it off.
    void TearDown() override {
        KelvoVirtualMachine::exceptionReportHook = nullptr;
        CEventBase::allowLateBinding = true;
        KelvoVirtualMachine::kill();
    }

    // Calls a condition with the block {answer, value} and gives the answer, -1 on failure.
    static int ask(CEventCondition& condition, int32_t value, String* error = nullptr) {
        // The answer starts as -7, so a result of 0 can only come from a call that wrote the slot.
        // The block is 8 bytes, which must match the size given to the condition.
        int32_t block[2] = {-7, value};
        if (!condition.call(block, 8, error)) {
            return -1;
        }
        return block[0] != 0 ? 1 : 0;
    }
};

TEST_F(EventTest, ConditionConstantsNeedNoScript) {
    struct Case {
        const char* name;
        int answer;
        int kind;
    } cases[] = {
        {"", 0, CEventBase::eConstantFalse},      {"false", 0, CEventBase::eConstantFalse},
        {"FALSE", 0, CEventBase::eConstantFalse}, {"True", 1, CEventBase::eConstantTrue},
        {"true", 1, CEventBase::eConstantTrue},
    };
    // With the machine gone, setup and call can succeed only if constants are settled from the
    // name alone, whatever its case; an empty name counts as false.
    KelvoVirtualMachine::kill(); // no script machine at all
    for (const Case& c : cases) {
        CEventCondition condition("bool <actor>_isOn(@CActor actor)", 8);
        condition.setData(c.name);
        String error;
        ASSERT_TRUE(condition.setup(error)) << c.name;
        EXPECT_EQ(condition.getBindKind(), c.kind) << c.name;
        EXPECT_EQ(ask(condition, 5), c.answer) << c.name;
    }
    // Brought back up because TearDown shuts the machine down again.
    KelvoVirtualMachine::init();
}

TEST_F(EventTest, CommandConstantsAreRefused) {
    for (const char* name : {"true", "FALSE"}) {
        CEventCommand command("void hook()", 4);
        command.setData(name);
        String error;
        EXPECT_FALSE(command.setup(error));
        EXPECT_STREQ(error, "'true' or 'false' constants are only allowed for event conditions, not event commands.");
    }
    // An empty name is no error for a command: it becomes a call that succeeds and leaves its
    // block alone, so the 3 stays.
    CEventCommand empty("void hook()", 4);
    String error;
    EXPECT_TRUE(empty.setup(error));
    EXPECT_EQ(empty.getBindKind(), CEventBase::eNop);
    int32_t block = 3;
    EXPECT_TRUE(empty.call(&block, 4, nullptr));
    EXPECT_EQ(block, 3);
}

TEST_F(EventTest, SetupErrorIntoACallersBufferNeverOverruns) {
    CEventCommand command("void hook()", 4);
    command.setData("TRUE");
    char buffer[24];
    // The buffer is larger than the size passed to setup, so the filler from index 16 on shows any
    // write past the limit.
    std::memset(buffer, '#', sizeof(buffer));
    EXPECT_FALSE(command.setup(buffer, 16));
    EXPECT_STREQ(buffer, "'true' or 'fals"); // cut to 15 characters and terminated
    EXPECT_EQ(buffer[16], '#');
    // With no buffer at all the failure is still reported through the return value.
    EXPECT_FALSE(command.setup(nullptr, 0));
}

TEST_F(EventTest, ScriptFunctionsBindAndAnswer) {
    CEventCommand twice("void twice(int)", 4);
    twice.setData("void twice(int)");
    String error;
    ASSERT_TRUE(twice.setup(error)) << error;
    EXPECT_EQ(twice.getBindKind(), CEventBase::eScript);
    int32_t value = 21;
    EXPECT_TRUE(twice.call(&value, 4, &error)) << error;
    EXPECT_EQ(value, 42); // the block comes back

    CEventCondition same("bool same(int)", 8);
    same.setData("bool same(int)");
    // setup was never called here; the first call finds the function by its name, and the second
    // uses that binding.
    EXPECT_EQ(ask(same, 9), 1); // bound at the first call
    EXPECT_EQ(ask(same, 0), 0);
    // Each finished call has to take its entry off the stack again, so after three calls the
    // pointer is back at 0.
    EXPECT_EQ(eventCallStackPtr, 0);
}

TEST_F(EventTest, SizeMismatchNeverRunsTheFunction) {
    CEventCommand command("void hook(@CActor, @SDamageInfo)", 8);
    command.setFunctionAddress(addressToWord(reinterpret_cast<const void*>(recordNative)));
    EXPECT_EQ(command.getBindKind(), CEventBase::eNative);
    theNativeArgument = 0;
    int32_t block[2] = {5, 6};
    String error;
    // The size is checked before the function is entered, so the recorded argument stays 0. The
    // two spaces in the message surround the event's name, which is empty because only an address
    // was set.
    EXPECT_FALSE(command.call(block, 4, &error));
    EXPECT_STREQ(error, "Call of event  failed.STACK FRAME SIZE MISMATCH!!  Expected stack frame to be 8 bytes, "
                        "received 4 bytes");
    EXPECT_EQ(theNativeArgument, 0);
    EXPECT_TRUE(command.call(block, 8, &error));
    EXPECT_EQ(theNativeArgument, 5);
}

TEST_F(EventTest, IdleAndExceptionsFailTheCallAndFreeTheThread) {
    CEventCommand dawdle("void dawdle(int)", 4);
    dawdle.setData("void dawdle(int)");
    int32_t value = 1;
    String error;
    EXPECT_FALSE(dawdle.call(&value, 4, &error));
    EXPECT_STREQ(error, "Call of event void dawdle(int) failed.Event call became idle - the function did not "
                        "complete in one frame.");
    // Every slot is checked, since an abandoned call that kept its thread would use up one of the
    // limited number.
    for (int slot = 0; slot < KELVO_MAX_THREADS; ++slot) {
        EXPECT_FALSE(KelvoVirtualMachine::thread(slot)->isLive()) << slot;
    }

    // Without an error string the game hears of it and the debug output gets the warning.
    CEventCommand crash("void crash(int)", 4);
    crash.setData("void crash(int)");
    CReportCapture capture;
    // A null error string means that the caller won't report the failure, so the call does it
    // through the debug output and the exception hook.
    EXPECT_FALSE(crash.call(&value, 4, nullptr));
    EXPECT_NE(capture.text().find("WARNING: Call of event 'void crash(int)' failed.  "), std::string::npos);
    EXPECT_NE(std::string(theReportedException).find("Call of event void crash(int) failed.\n"), std::string::npos);
    EXPECT_EQ(eventCallStackPtr, 0);
}

TEST_F(EventTest, BindingFailures) {
    CEventCommand missing("void later()", 4);
    missing.setData("void later()");
    String error;
    // With late binding allowed, a missing function is not yet an error at setup, because it may
    // be loaded before the first call.
    EXPECT_TRUE(missing.setup(error)); // late binding: bound at the first call
    EXPECT_FALSE(missing.isBound());
    int32_t value = 0;
    EXPECT_FALSE(missing.call(&value, 4, &error));
    EXPECT_STREQ(error, "Call of event void later() failed.");

    // With the flag off the same name fails already at setup, and this time the message says what
    // is missing.
    CEventBase::allowLateBinding = false;
    error = "";
    EXPECT_FALSE(missing.setup(error));
    EXPECT_STREQ(error, "Function 'void later()' not found");

    // The name now exists in the machine but as an integer, which separates "found but not
    // callable" from "not found".
    KelvoVirtualMachine::addExport(0, KelvoExport::eInteger, "int notAFunction", 3, nullptr);
    CEventCommand constant("void hook()", 4);
    constant.setData("int notAFunction");
    EXPECT_FALSE(constant.setup(error));
    EXPECT_STREQ(error, "'int notAFunction' is not a function.  (It is a symbol of kind #73.)");
}

TEST_F(EventTest, NativeExceptionsBecomeTheReason) {
    CEventCommand command("void hook()", 4);
    command.setFunctionAddress(addressToWord(reinterpret_cast<const void*>(raiseNative)));
    String error;
    // The steps of a call are driven one by one here. beginCall puts an entry on the call stack,
    // and it is taken off by hand at the end because call isn't there to do it.
    ASSERT_NE(command.beginCall(error), nullptr);
    EXPECT_FALSE(command.processCall(error));
    EXPECT_STREQ(error, "native went wrong");
    // The code must be cleared once it has been turned into the error text, or the next native
    // call would appear to have failed too.
    EXPECT_EQ(KelvoVirtualMachine::nativeFunctionExceptionCode, 0);
    --eventCallStackPtr;
}

TEST_F(EventTest, SetFunctionAddressChoosesTheKind) {
    CEventCommand command("void hook()", 4);
    CEventCondition condition("bool hook()", 4);
    command.setData("named");
    // Address 0 also wipes the name set just before. It gives a command that does nothing, while
    // for a condition it gives the constant false.
    command.setFunctionAddress(0);
    EXPECT_EQ(command.getBindKind(), CEventBase::eNop);
    EXPECT_STREQ(command.getName(), "");
    condition.setFunctionAddress(0);
    EXPECT_EQ(condition.getBindKind(), CEventBase::eConstantFalse);
    // The number alone decides the kind: 0x1234 fits in 16 bits and is a script address, while
    // 0x10000 no longer fits and is native. Neither is called.
    command.setFunctionAddress(0x1234);
    EXPECT_EQ(command.getBindKind(), CEventBase::eScript);
    command.setFunctionAddress(0x10000);
    EXPECT_EQ(command.getBindKind(), CEventBase::eNative);
}

TEST_F(EventTest, LoadBinaryReadsTheName) {
    // A four-byte version number 1, lowest byte first, is followed by the name with its
    // terminating zero.
    const unsigned char data[] = {1, 0, 0, 0, 'v', 'o', 'i', 'd', ' ', 'f', '(', ')', 0};
    CInStreamMemory in(data, int(sizeof(data)));
    CEventCommand command("void f()", 0);
    command.setFunctionAddress(0);
    command.loadBinary(in);
    EXPECT_STREQ(command.getName(), "void f()");
    EXPECT_FALSE(command.isBound());
}

using EventDeathTest = EventTest;

TEST_F(EventDeathTest, FatalStops) {
    static const unsigned char badVersion[] = {2, 0, 0, 0, 0};
    // The statement runs in a child process, which must exit with code 1 and print the message;
    // the test process itself goes on.
    EXPECT_EXIT(
        {
            CInStreamMemory in(badVersion, int(sizeof(badVersion)));
            CEventCommand command("void f()", 0);
            command.loadBinary(in);
        },
        ::testing::ExitedWithCode(1), "CEventBase::loadBinary - Bad version 2 must be 1");
    EXPECT_EXIT(
        {
            CEventCommand command("void f()", 4);
            command.setData("");
            String error;
            for (int i = 0; i < 9; ++i) {
                // Nothing is taken off between the calls, so the entries pile up until the stack's
                // limit is passed within the nine rounds. The command's name is empty, hence the
                // empty quotes in the message.
                command.beginCall(error);
            }
        },
        ::testing::ExitedWithCode(1), "CEventBase::beginCall - call stack overflow calling ''");
}

} // namespace
