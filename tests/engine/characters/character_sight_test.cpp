// What a character offers its surroundings: sight of actors (field of view, walls, the near
// rule) and of points, the aim direction, the walk record, following a camera path, talking and
// the button queries of a character without a player.
#include "engine/characters/character.h"
#include "engine/ground/memory/address_word.h"
#include "engine/level/portal_set.h"
#include "engine/objects/paths/camera_path_actor.h"
#include "engine/script/kelvo.h"
#include "tests/support/report_capture.h"
#include "tests/support/spline_path_fixture.h"
#include "tests/support/walker_fixture.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <string>

namespace {

// A wall 12 ft high across x 44..56 at z 80..82.
const CBoundingBox3D kSightWall(CVector(44, 0, 80), CVector(56, 12, 82));

// An actor that only has a box, filed in the level's rooms.
class CSightBox : public CActor {};

// Adds a wall to the walkers' level and lets a test file plain box actors in its rooms. Boxes
// stand in where a test needs an exact extent, such as a nearest point a set distance from the
// eye.
class CharacterSightTest : public WalkerTest {
  protected:
    void describeLevel(SLevelSetDesc& level) override {
        // Each triangle is taken by value, so the features are set on the copy that goes into the
        // first room.
        for (SSetTriangle t : boxTriangles(kSightWall, 0, false)) {
            t.features = 63;
            level.rooms[0].triangles.push_back(t);
        }
    }
    // The boxes are destroyed before the base fixture cleans up, while the level they were filed
    // in is still there.
    void TearDown() override {
        mBoxes.clear();
        WalkerTest::TearDown();
    }
    // Fills by hand the position, matrix and bounds that sight relies on, all before the box is
    // filed in the rooms. The orientation is zero, so the world centre is a plain sum: a box from
    // (-16, 0, -1) to (16, 8, 1) placed at (64, 0, 84) has its centre at (64, 4, 84). The fixture
    // owns the result; a test that drops it early takes it out of the rooms first.
    CSightBox* boxActor(const CVector& at, const CBoundingBox3D& box) {
        mBoxes.emplace_back(new CSightBox);
        CSightBox* a = mBoxes.back().get();
        a->pos = at;
        a->orient = CEulerAngles(0.0f, 0.0f, 0.0f);
        a->bodyMatrix.genMatrix(a->orient);
        a->boundingBox = box;
        a->boundingSphereRadius = box.computeBoundingSphereRadiusFromCenter();
        a->wBoundsCenter = at + box.center();
        a->setupState = 2;
        gPortalSet->putActorIntoBsp(a);
        return a;
    }
    std::vector<std::unique_ptr<CSightBox>> mBoxes;
};

TEST_F(CharacterSightTest, TheFieldOfViewReachesItsAngleToEitherSideAndAllRoundFrom360) {
    CWalker* viewer = make("viewer", CVector(50, 0, 60));
    ASSERT_NE(viewer, nullptr) << mError;
    struct {
        const char* where;
        CVector at;
        // The angle counts to each side, so 90 covers the whole front half, its edges included.
        // The point at 100 degrees lies 10 ft aside and 1.763 ft back, which is 10 degrees behind
        // square.
        int seenWith90;
    } cases[] = {
        {"ahead", CVector(50, 0, 70), 1},           {"90 degrees right", CVector(60, 0, 60), 1},
        {"90 degrees left", CVector(40, 0, 60), 1}, {"100 degrees right", CVector(60, 0, 58.2367f), 0},
        {"behind", CVector(50, 0, 50), 0},
    };
    for (const auto& c : cases) {
        CWalker* target = make("target", c.at);
        ASSERT_NE(target, nullptr) << mError;
        EXPECT_EQ(viewer->canSeeActor(target, 90.0f), c.seenWith90) << c.where;
        EXPECT_EQ(viewer->canSeeActor(target, 360.0f), 1) << c.where << ": 360 skips the angle test";
        EXPECT_EQ(viewer->canSeeActor(target, 400.0f), 1) << c.where;
        // Removed each round, so that targets of earlier rounds do not stand in the way of the
        // next.
        deleteActor(target);
    }
    EXPECT_EQ(viewer->canSeeActor(nullptr, 360.0f), 0);
}

TEST_F(CharacterSightTest, WallsHideActorsAndPointsExceptWithinAFootOfTheEye) {
    CWalker* viewer = make("viewer", CVector(50, 0, 75));
    ASSERT_NE(viewer, nullptr) << mError;
    CWalker* hidden = make("hidden", CVector(50, 0, 90));
    ASSERT_NE(hidden, nullptr) << mError;
    CWalker* open = make("open", CVector(30, 0, 75));
    ASSERT_NE(open, nullptr) << mError;
    EXPECT_EQ(viewer->canSeeActor(hidden, 360.0f), 0);
    EXPECT_EQ(viewer->canSeeActor(open, 360.0f), 1);
    EXPECT_FALSE(viewer->canSeePoint(CVector(50, 3, 90)));
    // Clear of the wall and of the walker at (30, 0, 75). The ray to a point stops at actors as
    // well, which the next check shows, whereas a sought actor does not hide itself.
    EXPECT_TRUE(viewer->canSeePoint(CVector(30, 3, 68)));
    EXPECT_FALSE(viewer->canSeePoint(CVector(30, 3, 75))) << "the actor standing there is in the way";

    // The eye at (50, 5.5, 79.5); a box reaching into the wall: its nearest point lies 0.8 ft
    // from the eye inside the wall (seen without a ray), or 1.5 ft away (the wall's face hides it).
    CWalker* close = make("close", CVector(50, 0, 79.5f));
    ASSERT_NE(close, nullptr) << mError;
    EXPECT_FLOAT_EQ(close->getEyeWPos().y, 5.5f) << "the figure has no head bone of the eye's name";
    struct {
        float nearZ;
        int seen;
    } cases[] = {{-9.7f, 1}, {-9.0f, 0}};
    // The box spans the eye's x and height, so only z separates them. Reaching 9.7 ft forward from
    // 90 puts its face at 80.3, 0.8 ft from the eye; reaching 9.0 ft puts it at 81, 1.5 ft away.
    for (const auto& c : cases) {
        CSightBox* box = boxActor(CVector(50, 0, 90), CBoundingBox3D(CVector(-1, 0, c.nearZ), CVector(1, 8, 0)));
        EXPECT_EQ(close->canSeeActor(box, 360.0f), c.seen) << "box reaching to z " << 90 + c.nearZ;
        // Taken out of the rooms before it is destroyed, or the level would keep a pointer to a
        // dead actor. It also keeps the first box out of the second case.
        gPortalSet->removeActorFromBsp(box);
        mBoxes.pop_back();
    }
}

// Sight aims at a higher actor's target position and at the nearest point of the box of one on
// the viewer's floor. The box behind the wall reaches out beyond its end: its nearest point lies
// straight behind the wall, its centre (the target position of a box) past the wall's end.
TEST_F(CharacterSightTest, AHigherActorIsSoughtAtItsTargetAndOneOnTheFloorAtItsNearestPoint) {
    CWalker* viewer = make("viewer", CVector(50, 0, 75));
    ASSERT_NE(viewer, nullptr) << mError;
    struct {
        const char* what;
        float height; // of the box actor's origin; the viewer stands at 0
        int seen;
    } cases[] = {
        {"on the viewer's floor: its nearest point, behind the wall", 0.0f, 0},
        {"higher: its centre, past the wall's end", 1.0f, 1},
    };
    for (const auto& c : cases) {
        CSightBox* box = boxActor(CVector(64, c.height, 84), CBoundingBox3D(CVector(-16, 0, -1), CVector(16, 8, 1)));
        // These two checks hold at both heights, so the differing result of canSeeActor can come
        // only from which point it aims at.
        EXPECT_FALSE(viewer->canSeePoint(CVector(50, 5.5f + c.height, 83))) << "the nearest point is hidden";
        // Seen from above, the line from (50, 75) to (64, 84) reaches x 57.8 at the wall's near
        // face, z 80. The wall ends at x 56, so the line passes it.
        EXPECT_TRUE(viewer->canSeePoint(box->getWTargetPos())) << "the centre is in sight";
        EXPECT_EQ(viewer->canSeeActor(box, 360.0f), c.seen) << c.what;
        gPortalSet->removeActorFromBsp(box);
        mBoxes.pop_back();
    }
}

TEST_F(CharacterSightTest, AimDirectionsThatAreNotUnitBecomeForward) {
    CWalker* w = make("aimer", CVector(50, 0, 50));
    ASSERT_NE(w, nullptr) << mError;
    // Already of unit length, as 0.36 + 0.64 = 1, so it is kept as given.
    w->setAimDir(CVector(0.6f, 0.0f, 0.8f), nullptr);
    EXPECT_FLOAT_EQ(w->getIAimDir().x, 0.6f);
    w->setAimDir(CVector(0.0f, 0.0f, 2.0f), nullptr);
    EXPECT_FLOAT_EQ(w->getIAimDir().z, 1.0f);

    CReportCapture report;
    // Written straight into the field, past the setter, so that the getter's own check is what
    // catches the bad value, reports it and returns forward.
    w->mAimDir = CVector(std::numeric_limits<float>::quiet_NaN(), 0.0f, 1.0f);
    const CVector d = w->getIAimDir();
    EXPECT_EQ(d.x, 0.0f);
    EXPECT_EQ(d.z, 1.0f);
    EXPECT_NE(report.text().find("+++++ CCharacter::getAimDir() - aimer - bad iAimDir: nan"), std::string::npos)
        << report.text();
}

TEST_F(CharacterSightTest, FollowingACameraPathClampsTheSpeedAndWarpsToItsStart) {
    registerSplinePathClasses();
    CCameraPathActor* path = placeCameraPath(straightKeys(3, 10.0f, 1.0f), 0, CVector(30, 0, 60));
    ASSERT_NE(path, nullptr);
    CWalker* w = make("follower", CVector(50, 0, 50));
    ASSERT_NE(w, nullptr) << mError;

    SScriptWalkInfo info;
    info.destActor = addressToWord(path);
    // For a path, atDestTol carries the speed, which is held between 0.5 and 5: 10 becomes 5, 0.1
    // becomes 0.5 and 2.5 stays. The flag selects mode 1 when true and mode 2 when false.
    struct {
        float atDestTol;
        bool walk;
        float speed;
        int mode;
    } cases[] = {{10.0f, true, 5.0f, 1}, {0.1f, false, 0.5f, 2}, {2.5f, true, 2.5f, 1}};
    for (const auto& c : cases) {
        info.atDestTol = c.atDestTol;
        EXPECT_TRUE(w->setFollowSplineInfo(info, c.walk));
        EXPECT_EQ(w->mFollowSpeed, c.speed) << c.atDestTol;
        EXPECT_EQ(w->mFollowMode, c.mode);
        EXPECT_EQ(w->mFollowSpline, path);
    }
    EXPECT_NEAR(w->pos.x, 30.0f, 1e-4f) << "at the path's start";
    EXPECT_NEAR(w->pos.z, 60.0f, 1e-4f);

    // Not a camera path: refused, nothing changes.
    CWalker* other = make("other", CVector(20, 0, 50));
    ASSERT_NE(other, nullptr) << mError;
    info.destActor = addressToWord(other);
    // A speed within the range and different from the 2.5 in force, so a refused call that still
    // stored it would show.
    info.atDestTol = 1.0f;
    CReportCapture report;
    EXPECT_FALSE(w->setFollowSplineInfo(info, true));
    EXPECT_NE(report.text().find("CCharacter::setFollowSplineInfo - not a CCameraPathActor\n"), std::string::npos);
    EXPECT_EQ(w->mFollowSpline, path);
    EXPECT_EQ(w->mFollowSpeed, 2.5f);

    // No actor: stop following.
    info.destActor = 0;
    // Clearing the path counts as success: the call returns true and leaves mode 4, whatever the
    // walk flag says.
    EXPECT_TRUE(w->setFollowSplineInfo(info, true));
    EXPECT_EQ(w->mFollowSpline, nullptr);
    EXPECT_EQ(w->mFollowMode, 4);
}

TEST_F(CharacterSightTest, ANewWalkRecordHasItsScriptDefaultsAndCharactersQueueNoWalks) {
    const SScriptWalkInfo info;
    // The same defaults that the script constructor writes, here from the C++ constructor; the two
    // have to be changed together.
    EXPECT_EQ(info.atDestTol, 3.0f);
    EXPECT_EQ(info.runDistTol, 1e30f);
    EXPECT_EQ(info.facingTolInRadians, 1e30f);
    EXPECT_EQ(info.destActor, 0u);
    EXPECT_EQ(info.eventFunction, 0u);
    EXPECT_EQ(info.cancelScriptControl, 0u);
    EXPECT_EQ(info.wDest.x, 0.0f);

    CWalker* w = make("walker", CVector(50, 0, 50));
    ASSERT_NE(w, nullptr) << mError;
    SScriptWalkInfo stop;
    EXPECT_FALSE(w->queueScriptWalkInfo(stop, true));
}

TEST_F(CharacterSightTest, TalkingNeedsADialogEntryAndButtonsNeedAPlayer) {
    CWalker* w = make("talker", CVector(50, 0, 50));
    ASSERT_NE(w, nullptr) << mError;
    CReportCapture report;
    // An unknown tag gives a length of 0 and a report, and the character does not count as talking
    // afterwards.
    EXPECT_EQ(w->startTalking("NO_SUCH_TAG"), 0.0f);
    EXPECT_NE(report.text().find("CCharacter::startTalking could not locate dialog database entry for tag "
                                 "'NO_SUCH_TAG'\n"),
              std::string::npos);
    EXPECT_FALSE(w->isTalking());

    struct {
        // A pointer to the method, so that one loop covers the four queries, which share a
        // signature.
        bool (CCharacter::*query)(int);
        const char* text;
    } queries[] = {
        {&CCharacter::debounce, "CCharacter::debounce - called on non-player character\n"},
        {&CCharacter::isPressed, "CCharacter::isPressed - called on non-player character\n"},
        {&CCharacter::justReleased, "CCharacter::justReleased - called on non-player character\n"},
        {&CCharacter::justPressed, "CCharacter::justPressed - called on non-player character\n"},
    };
    for (const auto& q : queries) {
        // Reset for each query, so that the code checked below was raised by this call. The false
        // result alone would not tell a fault from a button that is not pressed.
        KelvoVirtualMachine::nativeFunctionExceptionCode = 0;
        EXPECT_FALSE((w->*q.query)(0));
        EXPECT_EQ(KelvoVirtualMachine::nativeFunctionExceptionCode, int(eKelvoNativeException));
        EXPECT_STREQ(static_cast<const char*>(KelvoVirtualMachine::nativeFunctionExceptionMessage), q.text);
    }
    KelvoVirtualMachine::nativeFunctionExceptionCode = 0;
    // With a player index the same query still returns false but raises no exception, so the fault
    // depends on having a player and not on having a controller.
    w->setLocalPlayerIndex(0);
    EXPECT_FALSE(w->isPressed(0)) << "a player without a controller presses nothing";
    EXPECT_EQ(KelvoVirtualMachine::nativeFunctionExceptionCode, 0);
}

} // namespace
