// The platform: its property rows and the camera-rotation key read and written
// as nothing, the self-turning kinds, its neighbours, starting creatures, slot
// conversions through its notch, landed-shape queries on slots outside the
// ring, and its script natives.
#include "engine/actors/actor.h"
#include "engine/game/game.h"
#include "engine/ground/os/revision.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/script/kelvo.h"
#include "engine/script/kelvo_native.h"
#include "game/core/core_classes.h"
#include "game/core/velbin_events.h"
#include "game/tower/velbin_platform.h"
#include "game/tower/velbin_tower.h"
#include "tests/support/entity_text.h"
#include "tools/content/level_file_writer.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Keeps every event, whatever its type, and blocks none. It is created just before the call under
// test, so that the number of events recorded is exact.
class CEventRecorder : public VelbinEventListener {
  public:
    void doEvent(const VelbinEvent& ev) override { mEvents.push_back(ev); }
    bool allowEvent(const VelbinEvent&) override { return true; }
    std::vector<VelbinEvent> mEvents;
};

class PlatformTest : public ::testing::Test {
  protected:
    // Swaps the global class registry for one that holds only the classes these tests need,
    // registered from the root class down. The old entries are copied out first because clear()
    // empties the table. The exception code is zeroed so that an earlier native call cannot be
    // mistaken for one made here.
    void SetUp() override {
        mSavedClasses.assign(gActorClassRegistry.table, gActorClassRegistry.table + gActorClassRegistry.count);
        gActorClassRegistry.clear();
        CEntity::initClass(&gActorClassRegistry);
        CActorBase::initClass(&gActorClassRegistry);
        CActor::initClass(&gActorClassRegistry);
        VelbinActor::initClass(&gActorClassRegistry);
        VelbinGameType::initClass(&gActorClassRegistry);
        VelbinTower::initClass(&gActorClassRegistry);
        VelbinPlatform::initClass(&gActorClassRegistry);
        mSavedGameBase = gGameBase;
        gGameBase = gGame;
        mSavedStats = gVelbinStats;
        KelvoVirtualMachine::nativeFunctionExceptionCode = 0;
    }
    // The actors go first, while gGameBase still points at the game that lists them and their
    // classes are still registered. The loop ends because deleteActor takes each one off that
    // list.
    void TearDown() override {
        while (CActor* a = gGameBase->getFirstActor()) {
            deleteActor(a);
        }
        // The debug flag can only be toggled here, so it is tested first; toggling it blindly
        // would switch endless play on for later tests.
        if (gGame->isDebugFlagSet(eDebugFlagUseInfiniplay)) {
            gGame->toggleDebugFlag(eDebugFlagUseInfiniplay);
        }
        gVelbinStats = mSavedStats;
        KelvoVirtualMachine::nativeFunctionExceptionCode = 0;
        gActorClassRegistry.clear();
        // Registering the saved classes in their saved order rebuilds the table as it was.
        for (CEntityClassType* type : mSavedClasses) {
            gActorClassRegistry.registerEntityClassType(type);
        }
        gGameBase = mSavedGameBase;
    }
    // Creates an actor through the registry, as a level would by class name, and adds it to the
    // game's list, from which TearDown deletes it. A test therefore must not delete what it
    // places.
    static CActor* place(const char* className, const char* name) {
        String error;
        auto* actor = static_cast<CActor*>(gActorClassRegistry.createByClassName(className, error));
        EXPECT_NE(actor, nullptr) << static_cast<const char*>(error);
        if (actor) {
            std::snprintf(actor->name, sizeof(actor->name), "%s", name);
            gGameBase->addActorToList(actor);
        }
        return actor;
    }
    // A tower of `count` platforms of the given kinds (standard past the list),
    // each finalised top-down with the tower's slot count.
    VelbinTower* tower(int count, int slots, const std::vector<int>& kinds = {},
                       const std::vector<bool>& incorrect = {}, const std::vector<bool>& invisible = {}) {
        auto* t = static_cast<VelbinTower*>(place("VelbinTower", "VelbinTower0"));
        // The slot count has to be set before the platforms are finalised, as it becomes the
        // number of notches on each platform.
        t->mStage.mNumSlots = slots;
        for (int i = 0; i < count; ++i) {
            char name[32];
            std::snprintf(name, sizeof(name), "VelbinPlatform%d", i);
            auto* p = static_cast<VelbinPlatform*>(place("VelbinPlatform", name));
            p->mType = i < int(kinds.size()) ? kinds[size_t(i)] : 0;
            p->mSolveIncorrectly = i < int(incorrect.size()) && incorrect[size_t(i)];
            p->mIsInvisible = i < int(invisible.size()) && invisible[size_t(i)];
            t->mPlatforms[i] = p;
        }
        // The count and all the pointers are in place before the first finalizeInit, which reads
        // the tower; whether a platform is the last one, for example, depends on the count. That
        // is why the platforms are filled and finalised in two separate loops.
        t->mNumPlatforms = count;
        for (int i = 0; i < count; ++i) {
            t->mPlatforms[i]->finalizeInit(t, i);
        }
        return t;
    }

    std::vector<CEntityClassType*> mSavedClasses;
    CGameBase* mSavedGameBase = nullptr;
    VelbinStats mSavedStats;
};

// Reads four keys and writes the actor back. One key is in capitals and must still find its
// member, so keys match without regard to case.
TEST_F(PlatformTest, TheCameraRotationKeyIsReadAsNothingAndNeverWritten) {
    auto* p = static_cast<VelbinPlatform*>(place("VelbinPlatform", "VelbinPlatform0"));
    ASSERT_NE(p, nullptr);
    CLevelFileWriter writer;
    writer.block(
        "actor",
        {{"mShouldCamerasRotateWithPlatform", "1"}, {"mTDS", "6"}, {"mType", "8"}, {"MNUMPIBBETONHEART", "2"}});
    ASSERT_TRUE(writer.ok()) << writer.error();
    // The reader returns its error text, and an empty one means success.
    ASSERT_EQ(readEntityText(*p, writer.text()), "");
    // The text gave 1, yet the member stays false: the key is accepted and its value dropped.
    EXPECT_FALSE(p->mShouldCamerasRotateWithPlatform);
    EXPECT_EQ(p->mTDS, 6);
    EXPECT_TRUE(p->isTwirlingPlatform());
    EXPECT_EQ(p->mNumPibbetOnHeart, 2);
    const std::string text = writeEntityText(*p);
    // The key's line holds no value.
    EXPECT_NE(text.find("mShouldCamerasRotateWithPlatform = \"\"\n"), std::string::npos) << text;
    // The rest in the table's order with their defaults (the early build's table has no orbit
    // camera rows).
    std::vector<const char*> rows = {"mCamPathTension = 4", "mDefaultCamAng = 45"};
    // The orbit rows are inserted here and not at the end, because the list must follow the order
    // of the table.
    if (!isEarlyRevision()) {
        rows.insert(rows.end(), {"mOrbitCamPitch = -45", "mOrbitCamLengthToPlat = 58"});
    }
    rows.insert(rows.end(), {"mButterflyCamPathTension = 2", "mType = 8", "mTDS = 6", "mShooterAmmoSize = 1",
                             "mShouldSpringBoardRotate = 1", "mIsSpringBoardRotDur = 1", "mLandedEvent", "mLockTD",
                             "mRetToChute", "mShapePathTriggerEvent", "mFallMult = 1", "mFallBoostMult = 1"});
    // Each search starts just after the previous hit, so the loop checks the order of the rows and
    // not only that they exist. Rows listed without a value are checked by name alone.
    size_t at = 0;
    for (const char* row : rows) {
        const size_t found = text.find(row, at);
        ASSERT_NE(found, std::string::npos) << row << "\n" << text;
        at = found + 1;
    }
}

// Set up, a platform is a game actor the engine never processes (flags 9) and on which nothing
// rests, as the other game actors clear that flag after their set-up.
TEST_F(PlatformTest, SetUpGivesTheEngineFlagsOfAnUnprocessedGameActor) {
    auto* p = static_cast<VelbinPlatform*>(place("VelbinPlatform", "VelbinPlatform0"));
    ASSERT_NE(p, nullptr);
    // Established first, so that the false after setup() is known to be its work.
    ASSERT_TRUE(p->restOnActorValid) << "as every actor starts";
    String error;
    CStrList warnings;
    ASSERT_TRUE(p->setup(error, warnings)) << static_cast<const char*>(error);
    EXPECT_EQ(p->actorFlags, 9u);
    EXPECT_FALSE(p->restOnActorValid);
}

// The release's platform has 58 rows of its own, the early build's 53: no orbit camera, party-play
// icon offset or draw switch. A level that sets none of those reads the same at both.
TEST_F(PlatformTest, TheEarlyBuildsPlatformLacksFiveRows) {
    // The registry's count includes the inherited rows, so the parent's count is subtracted to
    // leave those the platform adds itself.
    const int own = VelbinPlatform::registryEntry.numProperties - VelbinActor::registryEntry.numProperties;
    EXPECT_EQ(own, isEarlyRevision() ? 53 : 58);
    for (const char* key : {"mOrbitCamPitch", "mOrbitCamHeading", "mOrbitCamLengthToPlat",
                            "mPartyPlayCurrentPlayerOffset", "mPlatformDoesNotDraw"}) {
        // Both sides are booleans: the lookup must fail at the early revision and succeed at the
        // other.
        EXPECT_EQ(VelbinPlatform::registryEntry.findProperty(key) == nullptr, isEarlyRevision()) << key;
    }
    // These rows are expected at both revisions, which shows that the lookup itself works.
    for (const char* key : {"mDefaultCamAng", "mButterflyCamPos", "mFallBoostMult", "mIsInvisible"}) {
        EXPECT_NE(VelbinPlatform::registryEntry.findProperty(key), nullptr) << key;
    }
    auto* p = static_cast<VelbinPlatform*>(place("VelbinPlatform", "VelbinPlatform0"));
    ASSERT_NE(p, nullptr);
    CLevelFileWriter writer;
    writer.block("actor", {{"mTDS", "3"}, {"mDefaultCamAng", "30"}, {"mIsInvisible", "1"}, {"mFallMult", "0.5"}});
    ASSERT_TRUE(writer.ok()) << writer.error();
    ASSERT_EQ(readEntityText(*p, writer.text()), "");
    EXPECT_EQ(p->mTDS, 3);
    EXPECT_EQ(p->mDefaultCamAng, 30.0f);
    EXPECT_TRUE(p->mIsInvisible);
    EXPECT_EQ(p->mFallMult, 0.5f);
    // The release-only members keep their defaults either way.
    EXPECT_EQ(p->mOrbitCamPitch, -45.0f);
    EXPECT_EQ(p->mOrbitCamLengthToPlat, 58.0f);
    EXPECT_FALSE(p->mPlatformDoesNotDraw);
    EXPECT_EQ(p->mPartyPlayCurrentPlayerOffset.x, 0.0f);
}

// A chute, an invisible platform and one marked to solve incorrectly all turn themselves. Only the
// last avoids the match, and platform 0, which is a chute and also marked, shows that being a
// chute overrides the mark. Platforms that do not turn themselves still have mAutoSolveCorrectly
// set, so that flag means something only together with mAutoSolve.
TEST_F(PlatformTest, ChuteAndInvisiblePlatformsTurnThemselvesToMatchAndAutoSolveIncorrectlyAvoids) {
    using P = VelbinPlatform;
    // chute + incorrect, invisible, incorrect, standard, terminal
    VelbinTower* t = tower(5, 4, {P::eChute, P::eStandard, P::eStandard, P::eStandard, P::eTerminal},
                           {true, false, true, false, false}, {false, true, false, false, false});
    const struct {
        bool autoSolve;
        bool correctly;
    } expected[] = {{true, true}, {true, true}, {true, false}, {false, true}, {false, true}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(t->getPlatform(i)->mAutoSolve, expected[i].autoSolve) << i;
        EXPECT_EQ(t->getPlatform(i)->mAutoSolveCorrectly, expected[i].correctly) << i;
        EXPECT_TRUE(t->getPlatform(i)->mIsInitialised);
        EXPECT_EQ(t->getPlatform(i)->mNotchAspect.mNumNotches, 4);
    }
    // With endless play the last platform avoids.
    gGame->toggleDebugFlag(eDebugFlagUseInfiniplay);
    VelbinPlatform* last = t->getPlatform(4);
    // Finalising again works out both flags afresh. The same terminal platform had mAutoSolve
    // false a moment ago, so the change comes from the debug flag.
    last->finalizeInit(t, 4);
    EXPECT_TRUE(last->mAutoSolve);
    EXPECT_FALSE(last->mAutoSolveCorrectly);
}

// At either end the neighbour is the platform itself and not null. Callers need no null check, but
// a walk along the tower has to stop when the neighbour equals the current platform, or it would
// never end.
TEST_F(PlatformTest, TheEndPlatformsAreTheirOwnNeighbours) {
    VelbinTower* t = tower(3, 4);
    EXPECT_EQ(t->getPlatform(0)->getPrevPlat(), t->getPlatform(0));
    EXPECT_EQ(t->getPlatform(0)->getNextPlat(), t->getPlatform(1));
    EXPECT_EQ(t->getPlatform(1)->getPrevPlat(), t->getPlatform(0));
    EXPECT_EQ(t->getPlatform(2)->getNextPlat(), t->getPlatform(2));
    EXPECT_EQ(t->getPlatform(2)->getPrevPlat(), t->getPlatform(1));
}

// With the notch turned by 1 on a ring of 4, a platform slot is the radial position plus 1,
// wrapped: 0 gives 1, and 3 gives 4, which wraps to 0. The way back subtracts 1, so slot 0 gives
// -1, which wraps to 3.
TEST_F(PlatformTest, SlotsConvertThroughTheNotchAndTheTowersSlotCount) {
    VelbinTower* t = tower(2, 4);
    VelbinPlatform* p = t->getPlatform(1);
    p->mNotchAspect.rotate(1);
    EXPECT_EQ(ConvertToPS(RadialPos(0), p).val(), 1);
    EXPECT_EQ(ConvertToPS(RadialPos(3), p).val(), 0);
    EXPECT_EQ(ConvertToRP(PlatformSlot(1), p).val(), 0);
    EXPECT_EQ(ConvertToRP(PlatformSlot(0), p).val(), 3);
}

TEST_F(PlatformTest, StartingCreaturesStopAtTheRingAndAtBurstsOnTheFirstPlatform) {
    VelbinTower* t = tower(3, 3);
    for (int i = 1; i < 3; ++i) {
        VelbinPlatform* p = t->getPlatform(i);
        // The circle and the heart get creatures too, although a ring of three slots has no place
        // for them. The zeros expected for slots 3 and 4 therefore come from the slot limit and
        // not from empty counts.
        p->mNumPibbetOnStar = 1;
        p->mNumPibbetOnCircle = 2;
        p->mNumPibbetOnHeart = 3;
    }
    EXPECT_EQ(t->getPlatform(2)->getNumStartingPibbetOnSlot(PlatformSlot(0)), 1);
    EXPECT_EQ(t->getPlatform(2)->getNumStartingPibbetOnSlot(PlatformSlot(3)),
              0); // past 3 slots
    EXPECT_EQ(t->getPlatform(2)->getNumStartingPibbetOnSlot(PlatformSlot(4)), 0);
    EXPECT_EQ(t->getPlatform(1)->getNumStartingPibbetOnSlot(PlatformSlot(0)), 1);
    // Once the chute drops bursts, platform 1, the first below it, starts without creatures, while
    // platform 2 keeps its one.
    t->mChute.mStacksPerBurst = 2;
    EXPECT_EQ(t->getPlatform(1)->getNumStartingPibbetOnSlot(PlatformSlot(0)), 0);
    EXPECT_EQ(t->getPlatform(2)->getNumStartingPibbetOnSlot(PlatformSlot(0)), 1);
}

// Slots 0 and 3 lie inside the ring of four but hold nothing, so they must give the same answers
// as those outside: -1 from a pop and 0 from a count.
TEST_F(PlatformTest, SlotQueriesOutsideTheRingAnswerWithoutIndexing) {
    VelbinTower* t = tower(2, 4);
    VelbinPlatform* p = t->getPlatform(1);
    alignas(4) unsigned char block[16] = {};
    for (int slot : {-1, 4, 5, 1000000, -1000000, 0, 3}) {
        // For a native that returns a value, the result takes the first word of the block, the
        // platform pointer the second at offset 4, and the arguments follow from offset 8.
        kelvoSetPointer(block, 4, p);
        kelvoSetInt(block, 8, slot);
        VelbinPlatform_popShapeFromLandedStack_proxy(block);
        EXPECT_EQ(kelvoArgInt(block, 0), -1) << slot;
        // The pointer is written again before each call, so no call depends on what the one before
        // left in the block.
        kelvoSetPointer(block, 4, p);
        VelbinPlatform_numShapesOnSlot_proxy(block);
        EXPECT_EQ(kelvoArgInt(block, 0), 0) << slot;
        kelvoSetPointer(block, 4, p);
        VelbinPlatform_numShapesOnSlotByRadialPos_proxy(block);
        EXPECT_EQ(kelvoArgInt(block, 0), 0) << slot;
    }
    // A slot outside the ring is an ordinary question with an answer; it raises no script
    // exception.
    EXPECT_EQ(KelvoVirtualMachine::nativeFunctionExceptionCode, 0);
}

TEST_F(PlatformTest, NativesSetTheirFlagsAndATurnRequestGoesToTheBus) {
    VelbinTower* t = tower(3, 4);
    VelbinPlatform* p = t->getPlatform(2);
    alignas(4) unsigned char block[16] = {};
    // This native returns nothing, so the platform pointer comes first at offset 0 and its
    // argument follows at 4.
    kelvoSetPointer(block, 0, p);
    kelvoSetInt(block, 4, 1);
    VelbinPlatform_setIsInvisible_proxy(block);
    EXPECT_TRUE(p->isInvisible());
    kelvoSetPointer(block, 4, p);
    VelbinPlatform_isInvisibleToShapes_proxy(block);
    // Being invisible and being invisible to shapes are separate flags, and setting the first
    // leaves the second clear.
    EXPECT_EQ(kelvoArgInt(block, 0), 0);

    p->mUseTotalTDSLock = true;
    kelvoSetPointer(block, 0, p);
    VelbinPlatform_unlockTotalTDSLock_proxy(block);
    EXPECT_FALSE(p->mUseTotalTDSLock);

    CEventRecorder recorder;
    // The three arguments are 1, 0 and 3. The first arrives as the event's player and the third as
    // p2, while the 0 between them comes out as -1 in p1. The platform supplies its own index, 2,
    // as p0.
    kelvoSetPointer(block, 0, p);
    kelvoSetInt(block, 4, 1);
    kelvoSetInt(block, 8, 0);
    kelvoSetInt(block, 12, 3);
    VelbinPlatform_rotatePlatform_proxy(block);
    // This has to be an ASSERT, since the next statement takes the first element.
    ASSERT_EQ(recorder.mEvents.size(), 1u);
    const VelbinEvent& ev = recorder.mEvents[0];
    EXPECT_EQ(ev.type, int(eVelbinEventScriptTurnNotches));
    EXPECT_EQ(ev.player, 1);
    EXPECT_EQ(ev.p0, 2);
    EXPECT_EQ(ev.p1, -1);
    EXPECT_EQ(ev.p2, 3);
    // The four fields are the player and p0 to p2.
    EXPECT_EQ(ev.fieldCount, 4);
}

// Going down the tower, the stop at index 2 comes before the start at index 4. The path covers 2,
// 3 and 4, and the platforms on either side of it stay out.
TEST_F(PlatformTest, TheButterflyPathRunsFromAStopDownToTheNextStartBothIncluded) {
    using P = VelbinPlatform;
    VelbinTower* t =
        tower(6, 4, {P::eChute, P::eStandard, P::eTrampolineStop, P::eStandard, P::eTrampolineStart, P::eTerminal});
    t->markButterflyPathsAndTDSLocks();
    const bool expected[] = {false, false, true, true, true, false};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(t->mInButterflyPath[i], expected[i]) << i;
    }
    EXPECT_TRUE(t->hasButterflies());
    EXPECT_FALSE(t->mAnyTotalTDSLock);
    t->getPlatform(3)->mUseTotalTDSLock = true;
    // The marks are not kept up to date by themselves: a lock set on a platform shows in the tower
    // only after this call is repeated.
    t->markButterflyPathsAndTDSLocks();
    EXPECT_TRUE(t->mAnyTotalTDSLock);

    // A tower with neither a stop nor a start must end up with no path at all.
    VelbinTower* plain = tower(3, 4, {P::eChute, P::eStandard, P::eTerminal});
    plain->markButterflyPathsAndTDSLocks();
    EXPECT_FALSE(plain->hasButterflies());
}

TEST_F(PlatformTest, NativesWithoutAPlatformRaiseTheirMessages) {
    const struct {
        void (*proxy)(void*);
        const char* method;
    } cases[] = {
        {VelbinPlatform_isInvisible_proxy, "isInvisible"},
        {VelbinPlatform_setIsInvisible_proxy, "setIsInvisible"},
        {VelbinPlatform_isInvisibleToShapes_proxy, "isInvisibleToShapes"},
        {VelbinPlatform_setIsInvisibleToShapes_proxy, "setIsInvisibleToShapes"},
        {VelbinPlatform_resetDrillableBlockers_proxy, "resetDrillableBlockers"},
        {VelbinPlatform_killDrillableBlockers_proxy, "killDrillableBlockers"},
        {VelbinPlatform_popShapeFromLandedStack_proxy, "popShapeFromLandedStack"},
        {VelbinPlatform_numShapesOnSlot_proxy, "numShapesOnSlot"},
        {VelbinPlatform_numShapesOnSlotByRadialPos_proxy, "numShapesOnSlotByRadialPos"},
        {VelbinPlatform_numShapesOnPlatform_proxy, "numShapesOnPlatform"},
        {VelbinPlatform_rotatePlatform_proxy, "rotatePlatform"},
        {VelbinPlatform_unlockTotalTDSLock_proxy, "unlockTotalTDSLock"},
        {VelbinPlatform_stackOverTriggerPositionOnSlot_proxy, "stackOverTriggerPositionOnSlot"},
    };
    for (const auto& c : cases) {
        // A zeroed block holds a null platform whether the native expects the pointer at offset 0
        // or at 4, so one block serves both layouts.
        alignas(4) unsigned char block[24] = {};
        // Cleared for each case, so that the code checked below was raised by this proxy and not
        // by the one before.
        KelvoVirtualMachine::nativeFunctionExceptionCode = 0;
        c.proxy(block);
        EXPECT_EQ(KelvoVirtualMachine::nativeFunctionExceptionCode, int(eKelvoNativeException)) << c.method;
        // The whole text is compared, so each native must name itself, as in
        // "VelbinPlatform::isInvisible - called on NULL object". Renaming a method means changing
        // its message and this table together.
        EXPECT_EQ(std::string(KelvoVirtualMachine::nativeFunctionExceptionMessage),
                  std::string("VelbinPlatform::") + c.method + " - called on NULL object");
    }
}

} // namespace
