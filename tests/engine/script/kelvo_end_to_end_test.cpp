// A level script end to end: assembled, loaded with its initialisation function, a main thread
// that idles across ticks and drives a C++ object through member natives, a try block aborted
// by an exception that unwinds destructors, and unloading.
#include "engine/script/kelvo_globals.h"
#include "engine/script/kelvo_string.h"
#include "tests/engine/script/kelvo_fixture.h"

namespace {

class CDoor {
  public:
    int mOpenCount = 0;
    float mAngle = 0.0f;
};

CDoor theDoor; // in the program image: its address fits a script word

void CDoor_open_proxy(void* block) {
    CDoor* door = kelvoArgPointer<CDoor>(block, 0);
    if (!door) {
        KelvoVirtualMachine::nativeFunctionException("CDoor::open - called on NULL object", eKelvoNativeException);
        return;
    }
    ++door->mOpenCount;
    door->mAngle += 0.5f;
}

void CDoor_getOpenCount_proxy(void* block) {
    CDoor* door = kelvoArgPointer<CDoor>(block, 4);
    if (!door) {
        KelvoVirtualMachine::nativeFunctionException("CDoor::getOpenCount - called on NULL object",
                                                     eKelvoNativeException);
        return;
    }
    kelvoSetInt(block, 0, door->mOpenCount);
}

const char* const kLevel = R"K(
    .extern N idle "void idle()"
    .extern N open "void CDoor::open{@CDoor}()"
    .extern N getCount "int CDoor::getOpenCount{@CDoor}()"
    .extern D door "CDoor theDoor"
    .assume S "sizeof(CDoor)" 8
    .string word "tick "
    .global ticks 4 "int gTicks"
    .global initDone 4
    .global log 4
    .global handlerRan 4
    .global count 4

    .func init "void __level_init()"
        mov @initDone, one
        cstr @log                ; a program variable: destroyed when the program unloads
        ret

    .func main "void main()"
        cstr [8]                 ; survives the exception
        movs [8], @word
        try handler
        cstr [12]                ; destroyed by the exception
        cat [12], [8], [8]
    loop:
        addi @ticks, @ticks, one
        lea [16], @door
        call #open, zero, #16
        cat @log, @log, [8]
        call #idle
        jeqi loop, zero, zero
    handler:
        mov @handlerRan, one
        lea [20], @door
        call #getCount, zero, #16
        mov @count, [16]
        call #idle
        ret

    .func nullDoor "void nullDoor()"
        mov [16], zero
        call #open, zero, #16    ; a null object
        ret
)K";

} // namespace

TEST_F(KelvoTest, LevelScriptEndToEnd) {
    theDoor = CDoor(); // a repeated run starts with the door as the level finds it
    KelvoGlobals::initClass();
    KelvoVirtualMachine::exportClass("CDoor", nullptr, int(sizeof(CDoor)));
    KelvoVirtualMachine::exportMemberVariable("CDoor", "int mOpenCount", 0);
    KelvoVirtualMachine::exportNativeFunction("CDoor", "void open()", CDoor_open_proxy);
    KelvoVirtualMachine::exportNativeFunction("CDoor", "int getOpenCount()", CDoor_getOpenCount_proxy);
    const int stringsBefore = kelvoStringBlockCount();

    // As the game loads a level script: create the program, export its globals, load it.
    std::string text;
    std::string asmErr;
    ASSERT_TRUE(kelvoAssemble("level", kLevel, text, asmErr)) << asmErr;
    String err;
    KelvoProgram* p = KelvoVirtualMachine::createProgram("level", nullptr, err);
    ASSERT_NE(p, nullptr);
    char message[600];
    ASSERT_NE(KelvoVirtualMachine::exportGlobalVariable("CDoor theDoor", &theDoor, p, message), nullptr) << message;
    ASSERT_TRUE(p->loadFromMemory("level.kelvo", text.data(), int(text.size()), err)) << err;
    const int ticks = 4, log = 12, handlerRan = 16, count = 20; // after the one string slot
    EXPECT_EQ(dataInt(p, 8), 1);                                // initDone

    // The level's main thread takes slot 0; the game runs the scheduler once per frame.
    KelvoVirtualMachine::killAllThreads();
    ASSERT_EQ(KelvoVirtualMachine::createThread("void main()", 0, p, err), 0);
    for (int frame = 0; frame < 3; ++frame) {
        KelvoVirtualMachine::beginTick(1.0f / 30);
        ASSERT_EQ(KelvoVirtualMachine::processTick(err), eKelvoIdle) << err;
    }
    EXPECT_EQ(dataInt(p, ticks), 3);
    EXPECT_EQ(theDoor.mOpenCount, 3);
    EXPECT_FLOAT_EQ(theDoor.mAngle, 1.5f);
    EXPECT_STREQ(dataString(p, log), "tick tick tick ");
    KelvoThread* main = KelvoVirtualMachine::thread(0);
    EXPECT_EQ(main->destructorCount, 4); // [8], the two try markers, [12]

    // Skipping the cinematic: an exception on slot 0 unwinds to the handler at once.
    KelvoVirtualMachine::selectThread(0);
    KelvoVirtualMachine::thread(0)->timeSlice = 1.0f / 30;
    EXPECT_EQ(KelvoVirtualMachine::handleExceptionOnCurrentThread(err), eKelvoIdle);
    EXPECT_EQ(dataInt(p, handlerRan), 1);
    EXPECT_EQ(dataInt(p, count), 3);
    EXPECT_EQ(main->destructorCount, 1);

    KelvoVirtualMachine::beginTick(1.0f / 30);
    EXPECT_EQ(KelvoVirtualMachine::processTick(err), eKelvoIdle);
    EXPECT_FALSE(main->isLive()); // returned from its first function

    // A member native called with a null object raises -10 and the program goes on.
    ASSERT_GE(KelvoVirtualMachine::createThread("void nullDoor()", 0, p, err), 0);
    KelvoVirtualMachine::beginTick(1.0f / 30);
    EXPECT_EQ(KelvoVirtualMachine::processTick(err), eKelvoNativeException);
    EXPECT_EQ(std::string(err).rfind("CDoor::open - called on NULL object\n", 0), 0u) << err;
    KelvoVirtualMachine::killThread(KelvoVirtualMachine::currentThreadIndex);

    EXPECT_TRUE(KelvoVirtualMachine::unloadProgramByName("level"));
    err.empty();
    EXPECT_EQ(kelvoStringBlockCount(), stringsBefore);
    EXPECT_EQ(KelvoVirtualMachine::findExport("CDoor theDoor"), nullptr);
}
