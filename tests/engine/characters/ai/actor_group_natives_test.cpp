// The actor-group natives as scripts reach them: a group declared as a script variable, its
// order after removals, bad indexes answered with null and a debug line, and null receivers.
#include "engine/actors/actor.h"
#include "engine/characters/ai/actor_group.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/script/kelvo.h"
#include "engine/script/kelvo_globals.h"
#include "engine/script/kelvo_native.h"
#include "tests/support/report_capture.h"
#include "tools/content/kelvo_asm.h"

#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// Runs a small script against a group the script itself declares, and checks from C++ what the
// script saw. Set-up registers the engine's natives and two test natives, then loads the program;
// one test native hands out actors by index, the other appends raw 32-bit words to a shared list.
// The actors belong to the fixture while the two lists are file-wide, so set-up renews both before
// each test and tear-down shuts the virtual machine down.
class CMember : public CActor {};

// Plain pointers to the fixture's actors in the order a, b, c, which is the index the script
// passes to member.
std::vector<CActor*> theMembers;
std::vector<uint32_t> theSeen;

// The block starts with the result word, so the int argument sits at offset 4. The script matches
// this: it calls with block 20, after putting the index at frame offset 24, and reads the pointer
// back from 20.
void member_proxy(void* block) {
    kelvoSetPointer(block, 0, static_cast<const void*>(theMembers[size_t(kelvoArgInt(block, 4))]));
}
// With no result to return, the argument is the first word of the block. It is kept as a bare
// word, so the script can pass the int from add as well as the pointers from get.
void seeW_proxy(void* block) {
    uint32_t w;
    std::memcpy(&w, block, 4);
    theSeen.push_back(w);
}

// The group variable g: three members added (a twice), index 0 removed, then get(0), get(1),
// get(-1), get(n()) and the two add results of a.
const char* const kProgram = R"K(
    .extern N ctor "void CActorGroup::constructor{@CActorGroup}()"
    .extern N add "int CActorGroup::add{@CActorGroup}(@CActor)"
    .extern N rmi "void CActorGroup::removeByIndex{@CActorGroup}(int)"
    .extern N get "@CActor CActorGroup::get{@CActorGroup}(int)"
    .extern N n "int CActorGroup::n{@CActorGroup}()"
    .extern N member "@CActor member(int)"
    .extern N seeW "void seeW(@CActor)"
    .global g 1068

    .func main "void main()"
        lea [16], @g
        call #ctor, zero, #16
        mov [100], zero
    adding:
        mov [24], [100]
        call #member, zero, #20
        mov [32], [16]
        mov [36], [20]
        call #add, zero, #28
        addi [100], [100], one
        jlti adding, [100], #3
        mov [24], zero
        call #member, zero, #20
        mov [32], [16]
        mov [36], [20]
        call #add, zero, #28
        call #seeW, zero, #28
        mov [44], [16]
        mov [48], zero
        call #rmi, zero, #44
        mov [56], [16]
        mov [60], zero
        call #get, zero, #52
        call #seeW, zero, #52
        mov [56], [16]
        mov [60], one
        call #get, zero, #52
        call #seeW, zero, #52
        mov [56], [16]
        mov [60], #-1
        call #get, zero, #52
        call #seeW, zero, #52
        mov [72], [16]
        call #n, zero, #68
        mov [56], [16]
        mov [60], [68]
        call #get, zero, #52
        call #seeW, zero, #52
        ret

    .func nobody "void nobody()"
        mov [20], zero
        mov [24], zero
        call #get, zero, #16
        ret

    .func nobodyRemoves "void nobodyRemoves()"
        mov [16], zero
        mov [20], zero
        call #rmi, zero, #16
        ret
)K";

class ActorGroupNativesTest : public ::testing::Test {
  protected:
    // The machine and the natives come before the program, whose .extern lines name those natives
    // by signature. If loading gives null, the loader's message is printed.
    void SetUp() override {
        KelvoVirtualMachine::init();
        KelvoGlobals::initClass();
        CActorGroup::initClass();
        KelvoVirtualMachine::exportNativeFunction(nullptr, "@CActor member(int i)", member_proxy);
        KelvoVirtualMachine::exportNativeFunction(nullptr, "void seeW(@CActor a)", seeW_proxy);
        for (const char* name : {"a", "b", "c"}) {
            mActors.emplace_back(new CMember);
            std::strcpy(mActors.back()->name, name);
        }
        theMembers = {mActors[0].get(), mActors[1].get(), mActors[2].get()};
        theSeen.clear();
        std::string err;
        mProgram = kelvoLoadSource("groups", nullptr, kProgram, err);
        ASSERT_NE(mProgram, nullptr) << err;
    }
    void TearDown() override { KelvoVirtualMachine::kill(); }

    KelvoProgram* mProgram = nullptr;
    std::vector<std::unique_ptr<CMember>> mActors;
};

// Adding a, b, c and then a again answers 0 for the last. Removing index 0 leaves b and c, so
// get(0) is b, get(1) is c, and both -1 and n(), which is 2, lie outside. That makes five words,
// in call order.
TEST_F(ActorGroupNativesTest, ScriptGroupKeepsOrderAndRefusesBadIndexes) {
    CReportCapture log;
    String error;
    const int slot = KelvoVirtualMachine::createThread("void main()", 0, mProgram, error);
    ASSERT_GE(slot, 0) << error;
    ASSERT_EQ(KelvoVirtualMachine::processThreadSynchronously(slot, error), eKelvoFinished) << error;
    debugPrintf("\n"); // the lines have no end of their own: end the last one so it is captured
    ASSERT_EQ(theSeen.size(), 5u);
    EXPECT_EQ(theSeen[0], 0u); // a again: its first index
    EXPECT_EQ(theSeen[1], addressToWord(mActors[1].get()));
    EXPECT_EQ(theSeen[2], addressToWord(mActors[2].get()));
    EXPECT_EQ(theSeen[3], 0u);
    EXPECT_EQ(theSeen[4], 0u);
    EXPECT_NE(log.text().find("CActorGroup::get - invalid index -1 used on actor group '', which contains 2 actors"),
              std::string::npos)
        << log.text();
    EXPECT_NE(log.text().find("CActorGroup::get - invalid index 2 used on actor group '', which contains 2 actors"),
              std::string::npos);
}

// Both functions put zero where the receiver belongs: offset 20 for get, behind its result word at
// 16, and offset 16 for removeByIndex, which has no result. Each case runs in a thread of its own.
TEST_F(ActorGroupNativesTest, NullGroupRaisesTheNativeException) {
    const struct {
        const char* function;
        const char* message;
    } cases[] = {
        {"void nobody()", "CActorGroup::kelvo_get - called on NULL object"},
        {"void nobodyRemoves()", "CActorGroup::kelvo_removeByIndex - called on NULL object"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.function);
        String error;
        const int slot = KelvoVirtualMachine::createThread(c.function, 0, mProgram, error);
        ASSERT_GE(slot, 0) << error;
        EXPECT_EQ(KelvoVirtualMachine::processThreadSynchronously(slot, error), eKelvoNativeException);
        EXPECT_NE(std::string(error).find(c.message), std::string::npos) << error;
    }
}

} // namespace
