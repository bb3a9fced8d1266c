// The actor natives as scripts reach them: point conversions and their garbage checks, null
// receivers, the process radius, rooms of actors outside the BSP, and run-time creation.
#include "engine/actors/actor.h"
#include "engine/actors/actor_base.h"
#include "engine/game/game.h"
#include "engine/game/game_base.h"
#include "engine/scene/scene_classes.h"
#include "engine/script/kelvo.h"
#include "engine/script/kelvo_globals.h"
#include "engine/script/kelvo_native.h"
#include "tests/engine/actors/entity_test_classes.h"
#include "tests/support/report_capture.h"
#include "tests/support/xorshift.h"
#include "tools/content/kelvo_asm.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// What the test natives hand to scripts and what scripts hand back.
CActor* theSubject = nullptr;
// These lists live outside the fixture and so outlive each test; SetUp empties the three that
// record script output, while thePoints is filled by the tests whose scripts ask for points.
std::vector<CVector> theSeen;
std::vector<int32_t> theInts;
std::vector<uint32_t> theWords;
std::vector<CVector> thePoints;
size_t theNextPoint = 0;

// Scripts fetch the actor under test through this result slot at offset 0, so changing theSubject
// between runs redirects them without touching the program text.
void subject_proxy(void* block) {
    kelvoSetPointer(block, 0, static_cast<const void*>(theSubject));
}
void nextPoint_proxy(void* block) {
    // The index wraps, so a script may ask for more points than the list holds: with 20 points,
    // the 21st call returns the first again. The list must not be empty, because the remainder by
    // a size of 0 is undefined.
    const CVector& p = thePoints[theNextPoint++ % thePoints.size()];
    const float f[3] = {p.x, p.y, p.z};
    kelvoSetVector(block, 0, f);
}
void seeV_proxy(void* block) {
    float f[3];
    kelvoArgVector(block, 0, f);
    theSeen.push_back(CVector(f[0], f[1], f[2]));
}
void seeI_proxy(void* block) {
    theInts.push_back(kelvoArgInt(block, 0));
}
// Keeps the raw 4 bytes of the actor argument, because a script pointer is a 32-bit word. A null
// actor is recorded as 0, and wordToPointer turns any other word back into an engine pointer.
void seeW_proxy(void* block) {
    uint32_t w;
    std::memcpy(&w, block, 4);
    theWords.push_back(w);
}

// The last operand of a call is the frame offset where its block starts: the result comes first,
// then the receiver, then the arguments. For b2w at #48 the result fills 48 to 59, the actor sits
// at 60 and the point at 64 to 75. A void native has no result slot, so setProcessRadius at #20
// takes the actor at 20 and the radius at 24. Moving a call's base means moving every operand
// written for it.
const char* const kProgram = R"K(
    .extern N subject "@CActor subject()"
    .extern N next "Vector nextPoint()"
    .extern N seeV "void seeV(Vector)"
    .extern N seeI "void seeI(int)"
    .extern N seeW "void seeW(@CActor)"
    .extern N b2w "Vector CActorBase::b2w{@CActorBase}(Vector)"
    .extern N w2b "Vector CActorBase::w2b{@CActorBase}(Vector)"
    .extern N w2i "Vector CActorBase::w2i{@CActorBase}(Vector)"
    .extern N enabled "bool CActorBase::isEnabled{@CActorBase}()"
    .extern N radius "void CActorBase::setProcessRadius{@CActorBase}(float)"
    .extern N room "@CRoom CActorBase::kelvo_getRoom{@CActorBase}()"
    .extern N create "@CActor createActorOfType(string,vector)"
    .string prop "CTestProp"

    ; 20 points p: seeV(p) then seeV(w2b(b2w(p))).
    .func round "void round()"
        mov [128], zero
    loop:
        call #subject, zero, #16
        call #next, zero, #20
        movv [32], [20]
        call #seeV, zero, #32
        mov [60], [16]
        movv [64], [20]
        call #b2w, zero, #48
        mov [92], [16]
        movv [96], [48]
        call #w2b, zero, #80
        movv [112], [80]
        call #seeV, zero, #112
        addi [128], [128], one
        jlti loop, [128], #20
        ret

    .func garbage "void garbage()"
        call #subject, zero, #16
        call #next, zero, #20
        mov [60], [16]
        movv [64], [20]
        call #w2i, zero, #48
        movv [80], [48]
        call #seeV, zero, #80
        ret

    .func nobody "void nobody()"
        mov [20], zero
        call #enabled, zero, #16
        call #seeI, zero, #16
        ret

    .func radii "void radii()"
        call #subject, zero, #16
        mov [20], [16]
        mov [24], #f:-1
        call #radius, zero, #20
        call #subject, zero, #16
        mov [20], [16]
        mov [24], zero
        call #radius, zero, #20
        ret

    .func rooms "void rooms()"
        call #subject, zero, #16
        mov [24], [16]
        call #room, zero, #20
        call #seeW, zero, #20
        ret

    .func spawn "void spawn()"
        cstr [20]
        movs [20], @prop
        mov [24], #f:5
        mov [28], #f:6
        mov [32], #f:7
        call #create, zero, #16
        call #seeW, zero, #16
        ret
)K";

class ActorNativesTest : public ::testing::Test {
  protected:
    // The machine is initialised before the classes and test natives are registered, and the
    // program that names them is loaded last. The declarations exported here may carry parameter
    // names, as in "seeV(Vector v)", while the program's externs list types alone; both must lead
    // to the same native.
    void SetUp() override {
        registerTestClasses();
        gGameBase = gGame;
        KelvoVirtualMachine::init();
        KelvoGlobals::initClass();
        CActorBase::initClass_IMPL();
        ActorBaseGlobals::initClass();
        KelvoVirtualMachine::exportNativeFunction(nullptr, "@CActor subject()", subject_proxy);
        KelvoVirtualMachine::exportNativeFunction(nullptr, "Vector nextPoint()", nextPoint_proxy);
        KelvoVirtualMachine::exportNativeFunction(nullptr, "void seeV(Vector v)", seeV_proxy);
        KelvoVirtualMachine::exportNativeFunction(nullptr, "void seeI(int i)", seeI_proxy);
        KelvoVirtualMachine::exportNativeFunction(nullptr, "void seeW(@CActor a)", seeW_proxy);
        std::string err;
        mProgram = kelvoLoadSource("actors", nullptr, kProgram, err);
        ASSERT_NE(mProgram, nullptr) << err;
        theSeen.clear();
        theInts.clear();
        theWords.clear();
        // Restarting the index makes the first point a script receives the first one in the list,
        // whatever an earlier test consumed.
        theNextPoint = 0;
        mActor = new CTestProp;
        std::strcpy(mActor->name, "subject");
        theSubject = mActor;
    }
    // The global is cleared before the actor it points to is deleted, and the machine is shut down
    // last.
    void TearDown() override {
        theSubject = nullptr;
        delete mActor;
        KelvoVirtualMachine::kill();
    }
    // Starts a thread of mProgram at the given symbol and runs it to its end before returning, so
    // the recorded values can be read straight away. If no thread can be created, the EXPECT_GE
    // marks the test failed; the return value is then eKelvoFinished and does not itself tell the
    // caller about it.
    EProcessTickResult run(const char* symbol, String& error) {
        const int slot = KelvoVirtualMachine::createThread(symbol, 0, mProgram, error);
        EXPECT_GE(slot, 0) << error;
        return slot < 0 ? eKelvoFinished : KelvoVirtualMachine::processThreadSynchronously(slot, error);
    }
    KelvoProgram* mProgram = nullptr;
    CTestProp* mActor = nullptr;
};

TEST_F(ActorNativesTest, WorldToBodyUndoesBodyToWorld) {
    // Three non-zero angles and an offset position make the round trip depend on both rotation and
    // translation.
    CEulerAngles turned(0.3f, -1.2f, 0.7f);
    const CVector at(12.0f, -3.0f, 40.0f);
    mActor->setPosEulerAngles(&at, &turned);
    // The fixed seed makes a failing point come up again on the next run.
    SXorShift32 rng{43};
    // A draw of 0 becomes -100.0 and a draw of 20000 becomes 100.0, in steps of 0.01.
    auto coordinate = [&rng] { return float(rng.below(20001) - 10000) / 100.0f; };
    thePoints.clear();
    for (int i = 0; i < 20; ++i) {
        thePoints.push_back(CVector(coordinate(), coordinate(), coordinate()));
    }
    String error;
    ASSERT_EQ(run("void round()", error), eKelvoFinished) << error;
    // The script reports each of its 20 points twice, so even entries hold the original and the
    // odd entry after each holds the converted copy. The loop count in the script, the number of
    // points made above and this 40 have to change together.
    ASSERT_EQ(theSeen.size(), 40u);
    for (size_t i = 0; i < 40; i += 2) {
        // Two rotations and two translations in float do not give back exact bits, hence a
        // tolerance instead of equality.
        EXPECT_NEAR(theSeen[i + 1].x, theSeen[i].x, 1e-3f);
        EXPECT_NEAR(theSeen[i + 1].y, theSeen[i].y, 1e-3f);
        EXPECT_NEAR(theSeen[i + 1].z, theSeen[i].z, 1e-3f);
    }
    // And b2w is not the identity: the pose was applied on the way.
    EXPECT_NE(mActor->pos + mActor->bodyMatrix.xformB2I(theSeen[0]), theSeen[0]);
}

TEST_F(ActorNativesTest, GarbagePointsGiveZeroAndALine) {
    const CVector at(1.0f, 2.0f, 3.0f);
    mActor->setPos(&at, nullptr);
    const float inf = INFINITY;
    // One point has an infinite x and the other a NaN y, so both kinds of non-finite value are
    // tried, and on different axes.
    for (const CVector& p : {CVector(inf, 0.0f, 0.0f), CVector(0.0f, NAN, 0.0f)}) {
        thePoints = {p};
        theNextPoint = 0;
        theSeen.clear();
        // Constructed inside the loop, so each bad point is checked against a capture of its own.
        CReportCapture log;
        String error;
        // A garbage point is no script error: the thread still finishes, and the script gets a
        // zero vector it can go on using.
        ASSERT_EQ(run("void garbage()", error), eKelvoFinished) << error;
        ASSERT_EQ(theSeen.size(), 1u);
        EXPECT_EQ(theSeen[0], CVector(0.0f, 0.0f, 0.0f));
        // The report says CActor although the script calls the native through CActorBase, so a
        // search for the script's symbol would not find it.
        EXPECT_NE(log.text().find("CActor::w2i() - supplied 'point' vector is garbage\n"), std::string::npos);
    }
    // A valid point goes through.
    thePoints = {CVector(4.0f, 4.0f, 4.0f)};
    theNextPoint = 0;
    theSeen.clear();
    String error;
    ASSERT_EQ(run("void garbage()", error), eKelvoFinished) << error;
    // With the actor at (1, 2, 3) and no angles given, the expected result is 4-1, 4-2 and 4-3.
    EXPECT_EQ(theSeen[0], CVector(3.0f, 2.0f, 1.0f));
}

TEST_F(ActorNativesTest, NullReceiverRaisesTheNativeException) {
    String error;
    // The script stores zero in the receiver slot at [20]. The native turns that into a result of
    // the thread, with the reason left in the error string.
    EXPECT_EQ(run("void nobody()", error), eKelvoNativeException);
    EXPECT_NE(std::string(error).find("CActorBase::isEnabled - called on NULL object"), std::string::npos) << error;
    EXPECT_TRUE(theInts.empty()); // the thread ended at the native
}

TEST_F(ActorNativesTest, NegativeProcessRadiusIsIgnored) {
    mActor->processRadius = 77.0f;
    String error;
    ASSERT_EQ(run("void radii()", error), eKelvoFinished) << error;
    EXPECT_EQ(mActor->processRadius, 0.0f); // -1 kept 77, then 0 was stored
    mActor->processRadius = 77.0f;
    // Here no later call overwrites the value, so the 77 left behind shows the effect of -1 alone.
    // Zero is a legal radius; only negative values are refused.
    mActor->setProcessRadius(-1.0f);
    EXPECT_EQ(mActor->processRadius, 77.0f);
}

TEST_F(ActorNativesTest, ActorOutsideTheBspHasNoRoom) {
    mActor->createStatus = kCreateStatusDisabled;
    mActor->removeFromBsp();
    CReportCapture log;
    String error;
    // Having no room is not a script exception either: the thread finishes, the script receives a
    // null room and the reason goes to the log.
    ASSERT_EQ(run("void rooms()", error), eKelvoFinished) << error;
    ASSERT_EQ(theWords.size(), 1u);
    EXPECT_EQ(theWords[0], 0u);
    EXPECT_NE(log.text().find("CActor::getRoom() - 'subject' is not in the BSP (actor probably is not enabled)\n"),
              std::string::npos);
}

TEST_F(ActorNativesTest, CreateActorOfTypePlacesTheNewActor) {
    String error;
    ASSERT_EQ(run("void spawn()", error), eKelvoFinished) << error;
    ASSERT_EQ(theWords.size(), 1u);
    CActor* made = wordToPointer<CActor>(theWords[0]);
    ASSERT_NE(made, nullptr);
    // Comparing the registry entry by address demands exactly CTestProp, the type the script named
    // by string.
    EXPECT_EQ(made->getClassType(), &CTestProp::registryEntry);
    EXPECT_EQ(made->pos, CVector(5.0f, 6.0f, 7.0f));
    // The lookup by name shows that the new actor is known to the game and not merely allocated.
    EXPECT_EQ(gGame->findActorByName(made->name), made);
    // TearDown deletes only mActor, so an actor made by a script has to be removed by the test
    // itself.
    deleteActor(made);
}

// A damage record the script made itself (its constructor, then its strength) reaches the actor's
// getHurt: the record lies in the script's own memory, not in memory the engine handed out.
class CHurtRecorder : public CTestProp {
  public:
    // Notes the strength and stops there: the base class is not called, so nothing but the arrival
    // of the record is tested.
    bool getHurt(SDamageInfo& d) override {
        mStrengths.push_back(d.strength);
        return true;
    }
    std::vector<float> mStrengths;
};

TEST_F(ActorNativesTest, TheScriptsOwnDamageRecordHurtsTheActor) {
    // The fixture does not set up this class, and the program loaded next names its constructor as
    // a native.
    SDamageInfo::initClass();
    std::string err;
    // The 512 bytes of info must hold a whole SDamageInfo, since the constructor runs on them in
    // place. The actor returned by subject at [16] serves directly as the receiver of getHurt,
    // because that void call has no result slot in front.
    KelvoProgram* program = kelvoLoadSource("hurting", nullptr, R"K(
        .extern N subject "@CActor subject()"
        .extern N ctor "void SDamageInfo::constructor{@SDamageInfo}()"
        .extern N hurt "void CActorBase::getHurt{@CActorBase}(@SDamageInfo)"
        .global info 512
        .func main "void hurtIt()"
            lea [16], @info
            call #ctor, zero, #16
            mov @info+8, #f:7.5
            call #subject, zero, #16
            lea [20], @info
            call #hurt, zero, #16
            ret
    )K",
                                            err);
    ASSERT_NE(program, nullptr) << err;
    SDamageInfo layout;
    // If strength moved within the record, the script would write 7.5 into another field; this
    // stops the test before that happens.
    ASSERT_EQ(reinterpret_cast<char*>(&layout.strength) - reinterpret_cast<char*>(&layout), 8); // the script's +8
    auto* victim = new CHurtRecorder; // engine memory: scripts hold 32-bit addresses
    std::strcpy(victim->name, "victim");
    theSubject = victim;
    String error;
    // The run helper starts threads from mProgram, so this second program needs its thread created
    // by hand.
    const int slot = KelvoVirtualMachine::createThread("void hurtIt()", 0, program, error);
    ASSERT_GE(slot, 0) << error;
    EXPECT_EQ(KelvoVirtualMachine::processThreadSynchronously(slot, error), eKelvoFinished) << error;
    // Comparing the whole list also proves that getHurt was called exactly once.
    EXPECT_EQ(victim->mStrengths, std::vector<float>{7.5f});
    // The global goes back to the fixture's actor before the victim is deleted, so it does not
    // point at freed memory.
    theSubject = mActor;
    delete victim;
}

TEST_F(ActorNativesTest, EveryMemberNativeIsExportedUnderTheScriptClass) {
    const char* symbols[] = {
        "int CActorBase::startTrackedEffect{@CActorBase}(string)",
        "void CActorBase::setDamageFilterEvent{@CActorBase}((void(@CActor,@SDamageInfo)))",
        "void CActorBase::attachToActorTag{@CActorBase}(@CActor,string,bool)",
        "vector CActorBase::getBodyVelocity{@CActorBase}()",
        "void CActorBase::setProcessRadius{@CActorBase}(float)",
    };
    // Only the presence of each export is checked; none of these natives is called. The receiver's
    // class stands in braces after the method name, and an event parameter is written as a nested
    // signature in parentheses.
    for (const char* s : symbols) {
        EXPECT_NE(KelvoVirtualMachine::findExport(s), nullptr) << s;
    }
}

} // namespace
