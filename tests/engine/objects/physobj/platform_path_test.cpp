// The moving platform on a camera path with keys: driving to the end, the loop wrap, the one-shot
// arrival, the key moves, the velocity along the path, the attach search, and the body driven
// towards the path's pose.
#include "engine/files/stream/stream_memory.h"
#include "engine/game/game_base.h"
#include "engine/ground/strings/strlist.h"
#include "engine/objects/paths/camera_path_actor.h"
#include "engine/objects/physobj/platform.h"
#include "tests/support/physical_actor_fixture.h"
#include "tests/support/spline_path_fixture.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>

namespace {

// The path here is straight, with three keys at 0, 10 and 20 ft along +x reached at 0, 1 and 2 s,
// so a parameter times 10 gives the expected x. platform() builds a platform, binds it to that
// path by name and sets it up with the options given. The tests then step it with process(), or
// set its parameter and call a single move directly. Options go in before set-up, and a condition
// whose text changes later has to be set up again.
class PlatformPathTest : public PhysicalActorTest {
  protected:
    void SetUp() override {
        PhysicalActorTest::SetUp();
        registerSplinePathClasses();
        // 0 to 20 ft along +x in two seconds.
        mPath = placeCameraPath(
            {{CVector(0, 0, 0), 1.0f, 3}, {CVector(10, 0, 0), 1.0f, 3}, {CVector(20, 0, 0), 1.0f, 3}}, 0);
        // A fatal failure in SetUp makes gtest skip the test body, so the tests use mPath without
        // checking it.
        ASSERT_NE(mPath, nullptr);
    }
    // A platform on the path; modelType 2 has no body, so it stands exactly at the path's pose.
    CPlatform* platform(int modelType, bool toEnd, int loop = 0, int oneShot = 0) {
        String error;
        auto* p = static_cast<CPlatform*>(gActorClassRegistry.createByClassName("CPlatform", error));
        EXPECT_NE(p, nullptr);
        gGameBase->giveActorUniqueName(p);
        gGameBase->addActorToList(p);
        // The path is bound through its name as property text, and the pointer check below shows
        // that the name led to this actor. The stream gets the length, without the terminating
        // zero.
        const std::string name = mPath->getName();
        CInStreamMemory in(name.data(), int(name.size()));
        EXPECT_TRUE(p->readPropertyText("hPathActor", in, error)) << static_cast<const char*>(error);
        EXPECT_EQ(p->pathActor, mPath);
        p->modelType = modelType;
        p->loop = loop;
        p->oneShot = oneShot;
        p->toEndCondition.setData(toEnd ? "true" : "false");
        CStrList warnings;
        // EXPECT rather than ASSERT, because gtest's ASSERT macros return no value and this method
        // returns a pointer.
        EXPECT_TRUE(p->setupGracefully(error, warnings)) << static_cast<const char*>(error);
        return p;
    }
    static void expectNear(const CVector& a, const CVector& b, float tolerance, const std::string& what) {
        EXPECT_NEAR((a - b).length(), 0.0f, tolerance) << what << ": " << a.x << " " << a.y << " " << a.z;
    }
    CCameraPathActor* mPath = nullptr;
};

TEST_F(PlatformPathTest, ItDrivesAlongThePathAndStopsAtTheEnd) {
    CPlatform* p = platform(2, true);
    EXPECT_EQ(p->getKeyCount(), 3);
    EXPECT_EQ(p->getPathTotalTime(), 2.0f);
    expectNear(p->pos, CVector(0, 0, 0), 1e-5f, "set up at the start");
    p->process(0.25f); // at the start, the condition sends it on its way
    EXPECT_EQ(p->state, kPlatformForward);
    for (int frame = 1; frame <= 7; ++frame) {
        // A quarter second is exact in binary, so the parameter adds up without rounding: frame 4
        // gives 1.0 and x = 10.
        p->process(0.25f);
        EXPECT_FLOAT_EQ(p->param, 0.25f * float(frame));
        expectNear(p->pos, mPath->getWPosForTime(p->param), 1e-4f, "on the path at frame " + std::to_string(frame));
        EXPECT_NEAR(p->pos.x, 2.5f * float(frame), 1e-3f);
        EXPECT_EQ(p->state, kPlatformForward);
    }
    p->process(0.25f); // reaches the goal exactly: still under way
    EXPECT_EQ(p->state, kPlatformForward);
    p->process(0.25f);
    EXPECT_EQ(p->param, 2.0f);
    EXPECT_EQ(p->state, kPlatformAtEnd);
    expectNear(p->pos, CVector(20, 0, 0), 1e-4f, "at the end");
    EXPECT_EQ(p->getInertialVelocity(), CVector(0, 0, 0)) << "standing";
}

TEST_F(PlatformPathTest, ALoopingPlatformWrapsAndAOneShotStopsForGood) {
    CPlatform* looping = platform(2, true, 1);
    looping->process(0.25f);
    looping->setParameter(1.9f);
    looping->startMoving(2.0f, 1.0f);
    // The step takes the parameter to 1.9 + 0.25 = 2.15, and taking off the path's 2 s leaves
    // 0.15.
    looping->process(0.25f);
    EXPECT_NEAR(looping->param, 0.15f, 1e-5f) << "past the end it comes round";
    EXPECT_EQ(looping->state, kPlatformForward);
    expectNear(looping->pos, mPath->getWPosForTime(0.15f), 1e-4f, "wrapped");

    CPlatform* once = platform(2, true, 0, 1);
    // One frame starts it, eight bring it to 2.0 and the tenth settles the arrival, which leaves
    // two to spare.
    for (int frame = 0; frame < 12; ++frame) {
        once->process(0.25f);
    }
    EXPECT_EQ(once->state, kPlatformAtEnd);
    EXPECT_EQ(once->oneShot, 2);
    once->toStartCondition.setData("true");
    String error;
    // The text changed after the platform's own set-up, so the condition is set up again; the
    // platform must stay because it has arrived, not because the condition was never readied.
    ASSERT_TRUE(once->toStartCondition.setup(error));
    once->process(0.25f);
    EXPECT_EQ(once->state, kPlatformAtEnd) << "a one-shot platform that arrived stays";
    expectNear(once->pos, CVector(20, 0, 0), 1e-4f, "still at the end");
}

TEST_F(PlatformPathTest, KeyMovesHeadForTheNeighbouringKeys) {
    CPlatform* p = platform(2, false);
    const struct {
        float param;
        bool next;
        float goal;
        int state;
    } cases[] = {
        {0.5f, true, 1.0f, kPlatformForward},   {1.0f, true, 2.0f, kPlatformForward},
        {1.5f, false, 0.0f, kPlatformBackward}, {1.0f, false, 0.0f, kPlatformBackward},
        {0.0f, true, 1.0f, kPlatformForward},   {2.0f, true, 2.0f, kPlatformStopped},
    };
    for (const auto& c : cases) {
        p->setParameter(c.param);
        // Reset each round so that the last case can show that no move began: at 2.0 there is no
        // further key, and the goal equals the parameter.
        p->state = kPlatformStopped;
        if (c.next) {
            p->moveToNextKey(2.0f);
        } else {
            p->moveToPrevKey(2.0f);
        }
        EXPECT_EQ(p->goalParam, c.goal) << c.param << (c.next ? " next" : " previous");
        EXPECT_EQ(p->state, c.state) << c.param << (c.next ? " next" : " previous");
    }
    p->setParameter(0.5f);
    p->moveToKey(2, 4.0f);
    EXPECT_EQ(p->goalParam, 2.0f);
    EXPECT_EQ(p->movementRate, 4.0f);
}

TEST_F(PlatformPathTest, ItsVelocityIsThePathsTimesItsRate) {
    CPlatform* p = platform(2, false);
    p->setParameter(0.5f);
    p->startMoving(2.0f, 2.0f);
    // No process() call has run, so the velocity comes from the path and the rate, not from
    // distance covered: 10 ft/s times 2 is 20. Below, a goal behind 0.5 supplies the minus sign
    // for 10 times 3.
    const CVector forward = p->getInertialVelocity();
    EXPECT_NEAR(forward.x, 20.0f, 0.05f);
    EXPECT_NEAR(forward.y, 0.0f, 1e-4f);
    p->startMoving(0.0f, 3.0f);
    EXPECT_NEAR(p->getInertialVelocity().x, -30.0f, 0.05f);
}

TEST_F(PlatformPathTest, TheAttachSearchFindsTheParameterFacingItsPartner) {
    CPlatform* p = platform(2, false);
    // Partners the first one-second steps do not overshoot to the end (where the path's forward
    // velocity is zero and the search stops).
    for (float x : {3.0f, 7.5f, 9.0f}) {
        // Every search starts from the beginning of the path, not from the previous answer; a
        // partner at x = 7.5 is faced at 0.75.
        p->setParameter(0.0f);
        p->computeAttachPositionAlongPath(CVector(x, 0, 0), CVector(0, 0, 0));
        EXPECT_NEAR(p->param, x / 10.0f, 1e-3f) << x;
        EXPECT_NEAR(p->pos.x, x, 1e-2f) << x;
    }
    // Beyond the path it stops at the end.
    p->computeAttachPositionAlongPath(CVector(50, 0, 0), CVector(0, 0, 0));
    EXPECT_EQ(p->param, 2.0f);
}

TEST_F(PlatformPathTest, ABodyIsDrivenTowardsThePathsPose) {
    CPlatform* p = platform(0, false);
    ASSERT_NE(p->body, nullptr);
    p->setParameter(1.0f);
    // With a body, the path's pose is recorded as the target to drive towards, so the test reads
    // lastTarget and not pos.
    expectNear(p->lastTarget, CVector(10, 0, 0), 1e-4f, "the path's pose is the target");
}

} // namespace
