// The cine camera: nothing before set-up, the four moves and what each processed frame makes of
// them (blends linear and eased, done events, the two-frame hand-back and its cancellation), the
// recording camera, the game view reading the camera's pose, and a camera going while a view or
// the recording pointer still names it.
#include "engine/actors/actor.h"
#include "engine/actors/eventobj.h"
#include "engine/game/game.h"
#include "engine/ground/math/quat.h"
#include "engine/ground/memory/address_word.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/scene/display_list.h"
#include "engine/scene/game_view.h"
#include "game/actors/cine_cam.h"
#include "game/core/core_classes.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// Steps a camera actor through frames by hand and checks the pose, mode and done events each step
// leaves. The fixture swaps the global class registry for a small one, so actors can be created by
// class name, and registers the old classes again after deleting the actors. A game type with a
// settable view pose supplies the gameplay end of a blend, and two free functions bound as done
// events append to one shared log. A camera must be set up before its frames count; after that a
// test asks for a move and feeds in time through process.
class CTestGameType : public VelbinGameType {
  public:
    CEntityClassType* getClassType() const override { return &registryEntry; }
    CVector getViewPos() const override { return mPos; }
    CEulerAngles getViewOrient() const override { return mOrient; }
    static CEntity* create() { return new CTestGameType; }
    static CEntityClassType registryEntry;
    // With a camera at the origin, x = 100 makes the blend fraction easy to read: halfway is x =
    // 50.
    CVector mPos = CVector(100.0f, 0.0f, 0.0f);
    // A heading of 1 radian against a level camera gives 0.5 at half a blend.
    CEulerAngles mOrient = CEulerAngles(0.0f, 1.0f, 0.0f);
};
// The entry names the parent's entry, which makes this class a child of VelbinGameType in the
// registry; the fixture registers it after that parent.
CEntityClassType CTestGameType::registryEntry("CTestGameType", CTestGameType::create, nullptr, 1,
                                              &VelbinGameType::registryEntry, sizeof(CTestGameType));

// The done events' calls, in order: 'F' (lerp from) or 'G' (to gameplay), and the camera's word.
std::vector<std::pair<char, uint32_t>> theCalls;
// An event passes its parameters as raw memory. The first four bytes hold the camera's address
// word, and memcpy reads them without relying on the block's alignment or type.
void recordLerpFromDone(void* block) {
    uint32_t word;
    std::memcpy(&word, block, 4);
    theCalls.emplace_back('F', word);
}
void recordToGameplayDone(void* block) {
    uint32_t word;
    std::memcpy(&word, block, 4);
    theCalls.emplace_back('G', word);
}

class CineCamTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The entries are copied out before clear, since afterwards the table could no longer tell
        // TearDown what to register again.
        mSavedClasses.assign(gActorClassRegistry.table, gActorClassRegistry.table + gActorClassRegistry.count);
        gActorClassRegistry.clear();
        // Classes are registered from the root of the hierarchy downwards, so that each parent is
        // present before a class derived from it.
        CEntity::initClass(&gActorClassRegistry);
        CActorBase::initClass(&gActorClassRegistry);
        CActor::initClass(&gActorClassRegistry);
        VelbinActor::initClass(&gActorClassRegistry);
        VelbinGameType::initClass(&gActorClassRegistry);
        VelbinCineCam::initClass(&gActorClassRegistry);
        registerDerivedEntityClass(&gActorClassRegistry, &CTestGameType::registryEntry);
        // The actor list used by the helpers and by TearDown is reached through gGameBase, so it
        // has to name the game before an actor is created.
        gGameBase = gGame;
        theCalls.clear();
    }
    void TearDown() override {
        // Each deletion changes the list, so the loop asks for the first actor again until none is
        // left. It runs before the registry is emptied, while the actors' classes are still
        // registered.
        while (CActor* a = gGameBase->getFirstActor()) {
            deleteActor(a);
        }
        gVelbinRecordingCamera = nullptr;
        // This is a static switch that one test turns off; left off, it would make later set-ups
        // fail on unbound events.
        CEventBase::allowLateBinding = true;
        theCalls.clear();
        gActorClassRegistry.clear();
        for (CEntityClassType* type : mSavedClasses) {
            gActorClassRegistry.registerEntityClassType(type);
        }
    }
    // A camera at the place, listed with the game and set up, its done events recorded.
    static VelbinCineCam* camera(const CVector& at = CVector(0, 0, 0), bool recording = false, bool setUp = true) {
        String error;
        auto* cam = static_cast<VelbinCineCam*>(gActorClassRegistry.createByClassName("VelbinCineCam", error));
        EXPECT_NE(cam, nullptr);
        gGameBase->addActorToList(cam);
        const CEulerAngles level(0.0f, 0.0f, 0.0f);
        cam->setPosEulerAngles(&at, &level);
        // Set-up reads this flag to decide who owns gVelbinRecordingCamera, so it must be stored
        // first. A later change counts only at the next set-up.
        cam->mIsRecordingCam = recording;
        if (setUp) {
            CStrList warnings;
            EXPECT_TRUE(cam->setupGracefully(error, warnings)) << static_cast<const char*>(error);
            // The events are given function addresses directly, as words, so no script has to
            // define them. With setUp false they stay unbound.
            cam->mLerpFromDoneEvent.setFunctionAddress(
                addressToWord(reinterpret_cast<const void*>(recordLerpFromDone)));
            cam->mLerpToGameplayDoneEvent.setFunctionAddress(
                addressToWord(reinterpret_cast<const void*>(recordToGameplayDone)));
        }
        return cam;
    }
    static CTestGameType* gameType() {
        String error;
        auto* type = static_cast<CTestGameType*>(gActorClassRegistry.createByClassName("CTestGameType", error));
        gGameBase->addActorToList(type);
        return type;
    }
    static std::string calls() {
        std::string s;
        for (const auto& c : theCalls) {
            s += c.first;
        }
        return s;
    }

    std::vector<CEntityClassType*> mSavedClasses;
};

TEST_F(CineCamTest, ProcessBeforeSetUpTouchesNothing) {
    VelbinCineCam* cam = camera(CVector(1, 2, 3), false, false);
    // This pose differs from both the placement (1, 2, 3) and the blend's start (0, 0, 0), so a
    // write from either source would show.
    cam->mCameraPos = CVector(9, 9, 9);
    // The request itself is accepted before set-up and changes the mode; it is process that
    // refuses to advance the time or the pose.
    cam->lerpFrom(CVector(0, 0, 0), CEulerAngles(0, 0, 0), 1.0f, false);
    cam->process(0.5f);
    EXPECT_EQ(cam->mLerpTime, 0.0f);
    EXPECT_EQ(cam->mCameraPos, CVector(9, 9, 9));
    EXPECT_EQ(cam->mMode, eCineCamLerpFrom);
    EXPECT_FALSE(cam->mIsReady);
}

TEST_F(CineCamTest, AtRestTheShotIsTheCamerasOwnPlacement) {
    VelbinCineCam* cam = camera(CVector(1, 2, 3));
    EXPECT_TRUE(cam->mIsReady);
    // With no move asked for, a processed frame copies the camera's own position into the shot.
    cam->process(0.1f);
    EXPECT_EQ(cam->mCameraPos, CVector(1, 2, 3));
    const CVector moved(4, 5, 6);
    const CEulerAngles turned(0.0f, 0.5f, 0.0f);
    cam->setPosEulerAngles(&moved, &turned);
    cam->jumpTo();
    // The shot follows the new placement only when a frame is processed. A jump has no duration,
    // so it raises no done event.
    cam->process(0.1f);
    EXPECT_EQ(cam->mMode, eCineCamJumpTo);
    EXPECT_EQ(cam->mCameraPos, moved);
    EXPECT_EQ(cam->mCameraOrient.heading, 0.5f);
    EXPECT_TRUE(theCalls.empty());
}

// The time is divided by the duration and held to 0 to 1, so 2 of 1 gives 1 and -1 of 1 gives 0.
// Easing is (1 - cos(pi * t)) / 2: at a quarter that is (1 - 0.7071068) / 2 = 0.1464466, while 0,
// a half and 1 stay where they are. A duration of zero gives 0, not 1, whatever the time.
TEST_F(CineCamTest, BlendFractionsLinearAndEased) {
    const struct {
        float time, duration;
        bool smooth;
        float t;
    } cases[] = {
        {0.5f, 1.0f, false, 0.5f},       {0.25f, 1.0f, false, 0.25f}, {0.5f, 1.0f, true, 0.5f},
        {0.25f, 1.0f, true, 0.1464466f}, {2.0f, 1.0f, false, 1.0f},   {-1.0f, 1.0f, false, 0.0f},
        {3.0f, 0.0f, false, 0.0f},       {3.0f, 0.0f, true, 0.0f},    {1.0f, 1.0f, true, 1.0f},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(VelbinCineCam::blendFraction(c.time, c.duration, c.smooth), c.t, 1e-6f)
            << c.time << " of " << c.duration << (c.smooth ? " smooth" : "");
    }
}

TEST_F(CineCamTest, ASmoothLerpFromIsHalfwayAtHalfItsTimeThenRestsAtTheCamera) {
    VelbinCineCam* cam = camera(CVector(10, 0, 0));
    cam->mIsRecordingRightNow = true; // kept, read by nothing
    const CEulerAngles from(0.0f, 1.0f, 0.0f);
    // The blend runs from the given pose to the camera's own placement, so x goes from 0 to 10
    // over 2 seconds.
    cam->lerpFrom(CVector(0, 0, 0), from, 2.0f, true);
    cam->process(0.5f); // a quarter
    // 0.5 of 2 seconds is a quarter, eased to 0.1464466, and a tenfold distance makes that
    // 1.464466.
    EXPECT_NEAR(cam->mCameraPos.x, 1.464466f, 1e-4f);
    cam->process(0.5f); // half
    EXPECT_NEAR(cam->mCameraPos.x, 5.0f, 1e-4f);
    EXPECT_NEAR(cam->mCameraOrient.heading, 0.5f, 1e-5f) << "halfway round by slerp";
    EXPECT_TRUE(theCalls.empty());
    cam->process(1.0f); // done
    EXPECT_NEAR(cam->mCameraPos.x, 10.0f, 1e-5f);
    EXPECT_EQ(calls(), "F");
    // The event's first word is the address of the camera that raised it, so one handler can serve
    // several cameras.
    EXPECT_EQ(theCalls[0].second, addressToWord(cam));
    // Finishing switches to the jump mode and clears the blend's fields, which is why the next
    // frame stays at the camera and raises nothing.
    EXPECT_EQ(cam->mMode, eCineCamJumpTo);
    EXPECT_EQ(cam->mLerpTime, 0.0f);
    EXPECT_EQ(cam->mLerpDuration, 0.0f);
    EXPECT_EQ(cam->mLerpFromPos, CVector(0, 0, 0));
    cam->process(0.1f);
    EXPECT_EQ(calls(), "F") << "once";

    // A blend of no time shows the start pose for its one frame.
    cam->lerpFrom(CVector(-3, 0, 0), from, 0.0f, false);
    // A duration of 0 gives fraction 0, so x is still -3, yet the time already counts as used up.
    // The same frame therefore ends the blend and raises the second event.
    cam->process(0.1f);
    EXPECT_EQ(cam->mCameraPos, CVector(-3, 0, 0));
    EXPECT_EQ(calls(), "FF");
    EXPECT_EQ(cam->mMode, eCineCamJumpTo);
}

TEST_F(CineCamTest, LerpToGameplayEndsInTwoFramesDoneEventFirst) {
    CTestGameType* type = gameType();
    CGameView view;
    view.reset(type);
    VelbinCineCam* cam = camera(CVector(0, 0, 0));
    // The view must name the camera first, or there would be nothing for the hand-back to release.
    view.switchToCineCam(cam);
    cam->lerpToGameplay(type, 1.0f, false);
    cam->process(0.5f);
    // Half of the one second has passed, so x is halfway from the camera's 0 to the game type's
    // 100.
    EXPECT_NEAR(cam->mCameraPos.x, 50.0f, 1e-4f);
    EXPECT_NEAR(cam->mCameraOrient.heading, 0.5f, 1e-5f);
    cam->process(0.5f); // the blend ends: the event, then the hand-back armed
    EXPECT_EQ(calls(), "G");
    EXPECT_EQ(cam->mMode, eCineCamJumpToGameplay);
    EXPECT_EQ(view.mCineCam, cam) << "not handed back yet";
    EXPECT_EQ(cam->mGameplayActor.get(), type);
    // The game type moves between the two frames. The hand-back must read its pose afresh and give
    // 200, not the 100 the blend ended on.
    type->mPos = CVector(200, 0, 0);
    cam->process(0.1f); // the hand-back
    EXPECT_EQ(view.mCineCam, nullptr);
    EXPECT_EQ(cam->mCameraPos, CVector(200, 0, 0));
    EXPECT_EQ(cam->mMode, eCineCamIdle);
    // The handle is dropped once the view is released, leaving the idle camera with no tie to the
    // game type.
    EXPECT_EQ(cam->mGameplayActor.get(), nullptr);
    EXPECT_EQ(calls(), "G");
}

TEST_F(CineCamTest, AJumpDuringTheHandBackCancelsItWithoutAnEvent) {
    CTestGameType* type = gameType();
    CGameView view;
    view.reset(type);
    VelbinCineCam* cam = camera(CVector(0, 0, 0));
    view.switchToCineCam(cam);
    cam->lerpToGameplay(type, 1.0f, true);
    cam->process(0.25f);
    // The jump replaces the mode and drops the game type's handle, so the blend's end is never
    // reached.
    cam->jumpTo();
    EXPECT_EQ(cam->mMode, eCineCamJumpTo);
    EXPECT_EQ(cam->mGameplayActor.get(), nullptr);
    EXPECT_TRUE(cam->mSmoothLerp) << "left as it was";
    // Ten frames of a quarter second make 2.5 seconds, well beyond the one-second blend, so an
    // event that was merely delayed would appear here.
    for (int i = 0; i < 10; ++i) {
        cam->process(0.25f);
    }
    EXPECT_TRUE(theCalls.empty());
    EXPECT_EQ(view.mCineCam, cam);
    EXPECT_EQ(cam->mCameraPos, cam->pos);
}

TEST_F(CineCamTest, AHandBackToNoGameTypeWaitsAndAGameTypeGoneIsNone) {
    VelbinCineCam* other = camera(CVector(5, 0, 0));
    VelbinCineCam* cam = camera(CVector(0, 0, 0));
    // The argument is an actor but not a game type, so there is no view pose to take. The camera
    // keeps its mode and its last shot instead of going idle.
    cam->jumpToGameplay(other); // not a game type
    cam->mCameraPos = CVector(7, 7, 7);
    cam->process(0.1f);
    cam->process(0.1f);
    EXPECT_EQ(cam->mMode, eCineCamJumpToGameplay);
    EXPECT_EQ(cam->mCameraPos, CVector(7, 7, 7));

    CTestGameType* type = gameType();
    cam->lerpToGameplay(type, 1.0f, false);
    // The game type goes after the move was accepted, so the camera has to cope with losing its
    // target in mid-blend.
    deleteActor(type); // the handle no longer resolves
    cam->process(0.5f);
    EXPECT_EQ(cam->mCameraPos, CVector(7, 7, 7)) << "no blend without the game type";
    // The two halves add up to the full second. Time is counted whether or not the target still
    // exists, so the done event comes and the hand-back is armed.
    cam->process(0.5f);
    EXPECT_EQ(calls(), "G") << "the blend's time still ends it";
    EXPECT_EQ(cam->mMode, eCineCamJumpToGameplay);
    // With no game type to hand back to, the armed mode simply stays from frame to frame.
    cam->process(0.1f);
    EXPECT_EQ(cam->mMode, eCineCamJumpToGameplay);
}

TEST_F(CineCamTest, TheLastRecordingCameraSetUpWinsAndOneGoingClearsThePointer) {
    VelbinCineCam* a = camera(CVector(0, 0, 0), true);
    EXPECT_EQ(gVelbinRecordingCamera, a);
    VelbinCineCam* b = camera(CVector(0, 0, 0), true);
    EXPECT_EQ(gVelbinRecordingCamera, b);
    camera(CVector(0, 0, 0), false); // another camera leaves it alone
    EXPECT_EQ(gVelbinRecordingCamera, b);
    // Clearing the flag alone does not touch the pointer; the set-up below finds that the pointer
    // names this camera and clears it. The unflagged camera above was not the one named, so its
    // set-up left the pointer as it was.
    b->mIsRecordingCam = false;
    String error;
    CStrList warnings;
    ASSERT_TRUE(b->setupGracefully(error, warnings));
    EXPECT_EQ(gVelbinRecordingCamera, nullptr) << "set up again without the flag";
    ASSERT_TRUE(a->setupGracefully(error, warnings));
    EXPECT_EQ(gVelbinRecordingCamera, a);
    // Deleting the recording camera must clear the global, which would otherwise point at freed
    // memory.
    deleteActor(a);
    EXPECT_EQ(gVelbinRecordingCamera, nullptr);
}

TEST_F(CineCamTest, ADoneEventTheScriptLacksFailsTheSetUp) {
    // With late binding off, an event name that cannot be resolved is an error at set-up rather
    // than something left for the first call.
    CEventBase::allowLateBinding = false;
    for (int which = 0; which < 2; ++which) {
        // A fresh camera is made for each event and left without set-up, so the other event is
        // still unnamed and only the one under test can cause the failure.
        VelbinCineCam* cam = camera(CVector(0, 0, 0), false, false);
        (which == 0 ? cam->mLerpFromDoneEvent : cam->mLerpToGameplayDoneEvent).setData("noSuchFunction");
        String error;
        CStrList warnings;
        EXPECT_FALSE(cam->setupGracefully(error, warnings)) << which;
        EXPECT_NE(std::string(static_cast<const char*>(error)).find("noSuchFunction"), std::string::npos);
        EXPECT_FALSE(cam->mIsReady);
    }
}

TEST_F(CineCamTest, TheGameViewCopiesTheCamerasPoseUntilHandedBack) {
    CTestGameType* type = gameType();
    type->mLocalPlayerIndex = 0;
    CGameView view;
    view.reset(type);
    VelbinCineCam* cam = camera(CVector(3, 4, 5));
    view.switchToCineCam(cam);
    // The camera is processed before the view, because the view copies the shot that the camera's
    // own frame has just written.
    cam->process(0.1f);
    view.process(0.1f);
    EXPECT_EQ(view.mPos, CVector(3, 4, 5));
    view.switchToGameplayCam();
    view.process(0.1f);
    EXPECT_EQ(view.mPos, CVector(100, 0, 0));
    // A camera that goes while one of the game's views still shows it leaves that view to
    // gameplay.
    CGameView* const saved = gGameViewList[1];
    // A camera being removed finds the views that show it through this list, so the local view has
    // to be in it for the deletion to reach it.
    gGameViewList[1] = &view;
    view.switchToCineCam(cam);
    deleteActor(cam);
    EXPECT_EQ(view.mCineCam, nullptr);
    // The old entry goes back before the local view leaves scope; otherwise the list would keep a
    // dangling pointer.
    gGameViewList[1] = saved;
}

TEST_F(CineCamTest, ItAddsOneNodeThatIsNeverCulledAndKeepsItsOwnBox) {
    VelbinCineCam* cam = camera(CVector(0, 0, -500));
    const CBoundingBox3D own(CVector(-1, -1, -1), CVector(1, 1, 1));
    // The small box is compared again after the node is added, so whatever keeps the camera from
    // being culled must not stay behind in its bounding box.
    cam->setBoundingBox(own);
    CDisplayList list;
    cam->addToDisplayList(list);
    EXPECT_EQ(list.numNodes, 1);
    EXPECT_EQ(cam->getBoundingBox().max, own.max);
    EXPECT_EQ(cam->getBoundingBox().min, own.min);
}

} // namespace
