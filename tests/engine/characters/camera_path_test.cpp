// Camera paths: world evaluation with the focal length, followers joining and leaving (their
// priorities, the limit of 32), the frame step with its events for every loop type, pausing,
// moving the path, and the follower natives with their refusals and null receivers.
#include "engine/game/game_base.h"
#include "engine/ground/math/xform.h"
#include "engine/ground/memory/address_word.h"
#include "engine/ground/strings/strlist.h"
#include "engine/objects/paths/camera_path_actor.h"
#include "engine/script/kelvo.h"
#include "engine/script/kelvo_access.h"
#include "engine/script/kelvo_native.h"
#include "tests/support/degrees.h"
#include "tests/support/report_capture.h"
#include "tests/support/spline_path_fixture.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// An actor that only stands where it is put.
class CRider : public CActor {
  public:
    CEntityClassType* getClassType() const override { return &registryEntry; }
    static CEntity* create() { return new CRider; }
    static CEntityClassType registryEntry;
};
// Names the factory and the parent entry, so that rider() can create the class by name through the
// registry.
CEntityClassType CRider::registryEntry("CRider", CRider::create, nullptr, 1, &CActor::registryEntry, sizeof(CRider));

// The events' calls, in order: 'S' or 'E' and the follower's word.
std::vector<std::pair<char, uint32_t>> theCalls;
// Stands in for a script function: the block holds the arguments as 32-bit words, the path first
// and the follower second. Copying them out with memcpy makes no demand on the block's alignment
// or type.
void recordStart(void* block) {
    uint32_t words[2];
    std::memcpy(words, block, sizeof(words));
    theCalls.emplace_back('S', words[1]);
}
// Reads the same block as recordStart and differs only in the letter it records.
void recordEnd(void* block) {
    uint32_t words[2];
    std::memcpy(words, block, sizeof(words));
    theCalls.emplace_back('E', words[1]);
}

// Adds riders, event recording and pose checks to the path fixture. The events arrive in plain
// functions without a fixture pointer, which is why their log is a global.
class CameraPathTest : public PathActorTest {
  protected:
    void SetUp() override {
        PathActorTest::SetUp();
        registerDerivedEntityClass(&gActorClassRegistry, &CRider::registryEntry);
        // The log outlives the fixture, so it is emptied here and in TearDown to keep one test's
        // events out of the next.
        theCalls.clear();
    }
    void TearDown() override {
        PathActorTest::TearDown();
        theCalls.clear();
    }
    // Creates a rider through the registry, names it and hands it to the game's actor list; the
    // tests never delete it. The priority is written last, over whatever creation left there, so a
    // test can tell whether leaving a path brings back exactly this value.
    CRider* rider(int priority = 100) {
        String error;
        auto* a = static_cast<CRider*>(gActorClassRegistry.createByClassName("CRider", error));
        gGameBase->giveActorUniqueName(a);
        gGameBase->addActorToList(a);
        a->processPriority = priority;
        return a;
    }
    // A path whose events record their calls.
    CCameraPathActor* recordingPath(const std::vector<SPathKeySpec>& keys, int loopType) {
        // Can be null, which is passed on to the caller; the tests assert on it before using the
        // path.
        CCameraPathActor* path = placeCameraPath(keys, loopType);
        if (path) {
            // The event takes a function as an address word, so the native recorder is converted
            // to one and called in place of a script function.
            path->onReachedStart.setFunctionAddress(addressToWord(reinterpret_cast<const void*>(recordStart)));
            path->onReachedEnd.setFunctionAddress(addressToWord(reinterpret_cast<const void*>(recordEnd)));
        }
        return path;
    }
    // Gives only the letters in the order of the calls, such as "SE" for a start followed by an
    // end. A test that needs the follower reads theCalls itself.
    static std::string calls() {
        std::string s;
        for (const auto& c : theCalls) {
            s += c.first;
        }
        return s;
    }
    // Compares the follower with the path's own evaluation at t, so it checks the placing and not
    // the curve. The heading difference is wrapped, because equal directions may be a full turn
    // apart.
    static void expectAt(const CCameraPathActor& path, const CActor& follower, float t, const char* what) {
        CameraPathSKey key;
        path.wEval(t, &key);
        EXPECT_NEAR((follower.pos - key.position).length(), 0.0f, 1e-4f) << what;
        EXPECT_NEAR(wrapAngle(follower.orient.heading - key.orient.heading), 0.0f, 1e-4f) << what;
    }
    // remainder brings the angle into the range from -pi to pi: a difference of 6.2 becomes about
    // -0.083, where fmod would leave it at 6.2.
    static float wrapAngle(float a) { return std::remainder(a, 2.0f * 3.14159265f); }
};

// Turns the path by 90 degrees and samples it halfway through its only segment, then outside its
// time range, and last on a path with no keys.
TEST_F(CameraPathTest, WorldEvaluationTurnsTheKeyAndBlendsFocalLengthsByRatio) {
    CCameraPathActor* path =
        placeCameraPath({{CVector(0, 0, 0), 2.0f, 3, CEulerAngles(0.0f, 0.2f, 0.0f)}, {CVector(0, 0, 10), 1.0f, 3}}, 0,
                        CVector(4, 1, 2));
    ASSERT_NE(path, nullptr);
    // getKey is declared for the plain spline key, and the focal length exists only in the camera
    // key, hence the cast.
    static_cast<CameraPathSKey*>(path->getKey(0))->focalLength = 20.0f;
    static_cast<CameraPathSKey*>(path->getKey(1))->focalLength = 80.0f;
    path->warpToEulerAngles(path->pos, CEulerAngles(0.0f, 90.0f * kDeg, 0.0f));
    path->setupPath();
    CameraPathSKey key;
    // The first segment lasts 2 s, so time 1 is its middle.
    path->wEval(1.0f, &key);
    // The ratio blend gives sqrt(20 * 80) = 40; a linear blend would give 50.
    EXPECT_NEAR(key.focalLength, 40.0f, 1e-3f) << "halfway between 20 and 80 by ratio";
    // The local midpoint (0, 0, 5) turns to (5, 0, 0), and the path's position (4, 1, 2) is added
    // to it.
    EXPECT_NEAR((key.position - CVector(9, 1, 2)).length(), 0.0f, 1e-4f) << "local +z is world +x";
    // The tangent is turned like the position but not shifted: its length of 10 moves from local z
    // to world x.
    EXPECT_NEAR(key.tanOut.x, 10.0f, 1e-4f);
    EXPECT_NEAR(key.tanOut.z, 0.0f, 1e-4f);
    // Halfway from the first key's heading of 0.2 to the second's 0 is 0.1, on top of the path's
    // own quarter turn.
    EXPECT_NEAR(key.orient.heading, 90.0f * kDeg + 0.1f, 1e-4f);
    // Without looping, times before the start or past the end hold the first or last key's value:
    // -1 gives 20 and 5 gives 80.
    for (const auto& c : {std::make_pair(-1.0f, 20.0f), std::make_pair(0.0f, 20.0f), std::make_pair(5.0f, 80.0f)}) {
        path->wEval(c.first, &key);
        EXPECT_NEAR(key.focalLength, c.second, 1e-3f) << c.first;
    }
    // A path without keys is its own pose with the default focal length.
    CCameraPathActor* empty = placeCameraPath({}, 0, CVector(1, 2, 3));
    ASSERT_NE(empty, nullptr);
    empty->wEval(3.0f, &key);
    EXPECT_EQ(key.position, CVector(1, 2, 3));
    EXPECT_EQ(key.focalLength, 28.0f);
}

// Follows two riders with different priorities through joining, a repeated join, leaving by
// request and leaving by being attached to something else.
TEST_F(CameraPathTest, FollowersJoinAtTheStartAndLeaveWithTheirPriority) {
    CCameraPathActor* path = placeCameraPath(straightKeys(3, 10.0f, 1.0f), 1);
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(path->processPriority, 40);
    EXPECT_EQ(path->getDefaultProcessPriority(), 40);
    // A path without followers is no candidate for processing. The first follower sets the flag
    // and the loss of the last one clears it.
    EXPECT_EQ(path->actorFlags & kActorFlag_ProcessCandidate, 0u);
    CRider* a = rider(77);
    CRider* b = rider(12);
    path->addFollower(a);
    path->addFollower(b);
    ASSERT_EQ(path->followerCount, 2);
    // Both get the path's priority plus one whatever they had before; the old values, 77 and 12,
    // are kept for when they leave.
    EXPECT_EQ(a->processPriority, 41);
    EXPECT_EQ(b->processPriority, 41);
    EXPECT_NE(path->actorFlags & kActorFlag_ProcessCandidate, 0u);
    EXPECT_EQ(path->getFollowerTime(a), 0.0f);
    EXPECT_EQ(path->getFollowerSpeed(a), 1.0f);
    EXPECT_FALSE(path->isFollowerPaused(a));
    EXPECT_TRUE(path->hasFollower(a));
    // Values unlike the defaults of 0 and 1, so that a reset or mixed-up entry would show in the
    // checks below.
    path->setFollowerTime(a, 1.5f);
    path->setFollowerSpeed(b, 3.0f);

    CReportCapture report;
    path->addFollower(a); // already following
    EXPECT_NE(
        report.text().find(std::string("Actor (") + a->name + ") is already following path (" + path->name + ")\n"),
        std::string::npos);
    EXPECT_EQ(path->getFollowerTime(a), 1.5f) << "the second add changes nothing";

    path->removeFollower(b);
    EXPECT_EQ(b->processPriority, 12);
    EXPECT_EQ(b->attachParent, nullptr);
    EXPECT_EQ(path->followerCount, 1);
    EXPECT_EQ(path->getFollowerTime(a), 1.5f) << "the others keep their entries";
    // A second removal only reports; it does not touch the priority or the count again.
    path->removeFollower(b);
    EXPECT_NE(report.text().find(std::string("Actor (") + b->name + ") is not following path (" + path->name + ")\n"),
              std::string::npos);

    // Any attachment elsewhere also ends following.
    CRider* other = rider();
    // Attaching the rider to another actor takes it off the path without a call to removeFollower,
    // and its saved priority is restored in the same way.
    other->attachActor(a);
    EXPECT_EQ(a->processPriority, 77);
    EXPECT_EQ(path->followerCount, 0);
    EXPECT_EQ(path->actorFlags & kActorFlag_ProcessCandidate, 0u);

    // Non-followers: nothing changes, the getters answer -1.
    path->setFollowerTime(b, 1.0f);
    path->pauseFollower(b);
    EXPECT_EQ(path->getFollowerTime(b), -1.0f);
    EXPECT_EQ(path->getFollowerSpeed(b), -1.0f);
    EXPECT_EQ(path->getFollowerKey(b), -1.0f);
    // An actor that is not on the path counts as paused, so only hasFollower tells it apart from a
    // follower that is standing still.
    EXPECT_TRUE(path->isFollowerPaused(b));
    EXPECT_FALSE(path->hasFollower(b));
    EXPECT_FALSE(path->hasFollower(nullptr));
    // A null actor is accepted by both calls and leaves the path as it was.
    path->addFollower(nullptr);
    path->removeFollower(nullptr);
}

// Fills all 32 places, checks that one more rider is turned away unchanged, and then frees a place
// from the middle.
TEST_F(CameraPathTest, TheThirtyThirdFollowerIsRefused) {
    CCameraPathActor* path = placeCameraPath(straightKeys(2, 10.0f, 1.0f), 1);
    ASSERT_NE(path, nullptr);
    std::vector<CRider*> riders;
    for (int i = 0; i < 32; ++i) {
        // Each rider gets its own priority and time, so every entry can be matched to its owner.
        // The highest time, 0.93, stays below the total of 1 and is not clamped.
        riders.push_back(rider(100 + i));
        path->addFollower(riders.back());
        path->setFollowerTime(riders.back(), 0.03f * float(i));
    }
    ASSERT_EQ(path->followerCount, 32);
    CReportCapture report;
    CRider* late = rider(5);
    path->addFollower(late);
    EXPECT_NE(
        report.text().find(std::string("*** CCameraPathActor::attachActor - Too many followers attached to spline '") +
                           path->name + "'. Max is 32\n"),
        std::string::npos)
        << report.text();
    // The refusal comes before anything is changed: the rider has no parent and still has its own
    // priority of 5.
    EXPECT_EQ(late->attachParent, nullptr);
    EXPECT_EQ(late->processPriority, 5);
    EXPECT_EQ(path->followerCount, 32);
    // Leaving from the middle keeps every other follower's own entry.
    path->removeFollower(riders[10]);
    // Rider 10 joined with 100 + 10, so 110 shows that its own entry was used and not a
    // neighbour's.
    EXPECT_EQ(riders[10]->processPriority, 110);
    for (int i = 0; i < 32; ++i) {
        if (i != 10) {
            EXPECT_FLOAT_EQ(path->getFollowerTime(riders[size_t(i)]), 0.03f * float(i)) << i;
        }
    }
    // The 31 entries left fill places 0 to 30. The last place is back at 100, where rider 31's
    // priority of 131 stood before.
    EXPECT_EQ(path->followers[31].savedProcessPriority, 100) << "the freed place";
    // The same rider that was refused gets in now that a place is free.
    path->addFollower(late);
    EXPECT_EQ(path->followerCount, 32);
}

// Runs one follower from start to end on a path that does not loop, then does the same with a
// paused one.
TEST_F(CameraPathTest, WithoutLoopingAFollowerStartsEndsAndLeaves) {
    CCameraPathActor* path = recordingPath(straightKeys(2, 10.0f, 1.0f), 0);
    ASSERT_NE(path, nullptr);
    CRider* a = rider(60);
    path->addFollower(a);
    // On a path of one second, steps of 0.4 take the follower from 0 to 0.4, 0.8 and 1.2, so the
    // end is passed in the third frame.
    const float dt = 0.4f;
    path->process(dt);
    EXPECT_EQ(calls(), "S") << "at time 0 on its first frame";
    ASSERT_EQ(theCalls.size(), 1u);
    // The event's second argument is the follower itself, which lets one handler serve several
    // riders.
    EXPECT_EQ(theCalls[0].second, addressToWord(a));
    expectAt(*path, *a, 0.0f, "placed at its time before advancing");
    path->process(dt);
    path->process(dt);
    EXPECT_EQ(calls(), "SE") << "passing T = 1";
    EXPECT_EQ(a->attachParent, nullptr) << "it leaves in the same frame";
    EXPECT_EQ(a->processPriority, 60);
    EXPECT_EQ(path->actorFlags & kActorFlag_ProcessCandidate, 0u);
    // With no follower left, a further step fires nothing.
    path->process(dt);
    EXPECT_EQ(calls(), "SE");

    // Paused: neither moved nor advanced, no events; at the end it still leaves.
    CRider* b = rider();
    path->addFollower(b);
    path->setFollowerTime(b, 0.5f);
    path->pauseFollower(b);
    const CVector before = b->pos;
    path->process(dt);
    EXPECT_EQ(b->pos, before);
    EXPECT_EQ(path->getFollowerTime(b), 0.5f);
    EXPECT_EQ(calls(), "SE");
    // The end is tested even for a follower that does not advance, but the event belongs to the
    // advance and stays silent.
    path->moveFollowerToEnd(b);
    path->process(dt);
    EXPECT_EQ(b->attachParent, nullptr);
    EXPECT_EQ(calls(), "SE");
}

// Steps a follower over the end of a four-second loop and checks the events, the stored time and
// the place it gets in the next frame.
TEST_F(CameraPathTest, RepeatingPathsFireBothEventsAtTheWrap) {
    CCameraPathActor* path = recordingPath(straightKeys(5, 10.0f, 1.0f), 1);
    ASSERT_NE(path, nullptr);
    ASSERT_EQ(path->getTotalTime(), 4.0f);
    CRider* a = rider();
    path->addFollower(a);
    // 3.9 + 0.2 = 4.1 crosses the end at 4.0, so this one step both ends a lap and starts the
    // next. The start event is recorded first.
    path->setFollowerTime(a, 3.9f);
    path->process(0.2f);
    EXPECT_EQ(calls(), "SE");
    EXPECT_NEAR(path->getFollowerTime(a), 4.1f, 1e-5f) << "kept unwrapped";
    path->process(0.2f);
    EXPECT_EQ(calls(), "SE") << "no wrap this frame";
    EXPECT_NEAR((a->pos - path->getWPosForTime(0.1f)).length(), 0.0f, 1e-3f) << "placed at 0.1 the next frame";
    // The stored 4.1 is 0.1 into the second lap, and at 10 units a second that is x = 1.
    EXPECT_NEAR(a->pos.x, 1.0f, 1e-3f);
    EXPECT_EQ(a->attachParent, path) << "looping followers stay";
}

// Writes one character per frame: the event's letter, or a dot when there was none. After the
// first pass the events come in each frame and not only at the turning points.
TEST_F(CameraPathTest, PingPongPathsFireEveryFrameAfterTheFirstPass) {
    CCameraPathActor* path = recordingPath(straightKeys(2, 10.0f, 1.0f), 2);
    ASSERT_NE(path, nullptr);
    CRider* a = rider();
    path->addFollower(a);
    // Starts away from 0, so the first frame has no start event.
    path->setFollowerTime(a, 0.1f);
    std::string perFrame;
    for (int frame = 0; frame < 12; ++frame) {
        const size_t before = theCalls.size();
        path->process(0.25f);
        perFrame += theCalls.size() == before ? '.' : theCalls.back().first;
        // One event at most in a frame, so looking at the last call alone misses nothing.
        EXPECT_LE(theCalls.size(), before + 1);
    }
    // Times after each frame: 0.35 .. 3.1; past 1 the back pass (odd) ends, past 2 the start.
    EXPECT_EQ(perFrame, "...EEEESSSSE");
}

// The segments last one second each, so key numbers and times are the same here and the expected
// values can be read either way.
TEST_F(CameraPathTest, FollowerTimesMoveByKeysAndAreClamped) {
    CCameraPathActor* path = placeCameraPath(straightKeys(6, 10.0f, 1.0f), 0);
    ASSERT_NE(path, nullptr);
    CRider* a = rider();
    path->addFollower(a);
    // Each row sets a time, calls one move through a member pointer and gives the time expected
    // afterwards. From between two keys a move skips the nearest one: 2.5 goes on to 4 or back to
    // 1, while 2.0 goes to 3. Results stay within 0 and 5.
    const struct {
        float from;
        void (CCameraPathActor::*move)(CActor*);
        float to;
    } cases[] = {
        {2.0f, &CCameraPathActor::moveFollowerToNextKey, 3.0f}, {2.5f, &CCameraPathActor::moveFollowerToNextKey, 4.0f},
        {2.5f, &CCameraPathActor::moveFollowerToPrevKey, 1.0f}, {0.5f, &CCameraPathActor::moveFollowerToPrevKey, 0.0f},
        {4.5f, &CCameraPathActor::moveFollowerToNextKey, 5.0f}, {3.0f, &CCameraPathActor::moveFollowerToStart, 0.0f},
        {1.0f, &CCameraPathActor::moveFollowerToEnd, 5.0f},
    };
    for (const auto& c : cases) {
        path->setFollowerTime(a, c.from);
        (path->*c.move)(a);
        EXPECT_FLOAT_EQ(path->getFollowerTime(a), c.to) << c.from;
    }
    // A key may be fractional: 2.5 lies halfway between keys 2 and 3 and is not rounded.
    path->moveFollowerToKey(a, 2.5f);
    EXPECT_FLOAT_EQ(path->getFollowerTime(a), 2.5f);
    EXPECT_FLOAT_EQ(path->getFollowerKey(a), 2.5f);
    // Times are clamped when they are set, to 0 below and to the total time above.
    path->setFollowerTime(a, -3.0f);
    EXPECT_EQ(path->getFollowerTime(a), 0.0f);
    path->setFollowerTime(a, path->getTotalTime() + 10.0f);
    EXPECT_EQ(path->getFollowerTime(a), path->getTotalTime());
    path->resumeFollower(a);
    // A negative speed does not run the follower backwards; it counts as paused, and resuming then
    // sets the speed to 1.
    path->setFollowerSpeed(a, -2.0f);
    EXPECT_TRUE(path->isFollowerPaused(a));
    path->resumeFollower(a);
    EXPECT_EQ(path->getFollowerSpeed(a), 1.0f);
}

// Warping the path re-places its followers at once, without a process call. This includes the
// paused one, which a normal frame would leave where it stands.
TEST_F(CameraPathTest, MovingThePathReplacesEveryFollowerAtItsTime) {
    CCameraPathActor* path = recordingPath(straightKeys(3, 10.0f, 1.0f), 0);
    ASSERT_NE(path, nullptr);
    CRider* moving = rider();
    CRider* paused = rider();
    path->addFollower(moving);
    path->addFollower(paused);
    path->setFollowerTime(moving, 0.5f);
    path->setFollowerTime(paused, 1.5f);
    path->pauseFollower(paused);
    path->warpToEulerAngles(CVector(0, 5, 0), CEulerAngles(0.0f, 90.0f * kDeg, 0.0f));
    expectAt(*path, *moving, 0.5f, "moving follower");
    expectAt(*path, *paused, 1.5f, "paused follower");
    // Time 1.5 is 15 units along local +x, and the quarter turn takes local +x to world -z.
    EXPECT_NEAR(paused->pos.z, -15.0f, 1e-4f);
    EXPECT_EQ(path->getFollowerTime(moving), 0.5f) << "no time passes";
    EXPECT_TRUE(theCalls.empty()) << "and no event fires";
}

// Calls the natives on hand-built argument blocks, as the script machine would, and checks the
// effects on the path itself.
TEST_F(CameraPathTest, FollowerNativesActOnTheirActor) {
    CCameraPathActor* path = placeCameraPath(straightKeys(4, 10.0f, 1.0f), 0);
    ASSERT_NE(path, nullptr);
    CRider* a = rider();
    // Layout for natives without a result: path at 0, actor at 4 and, where one is needed, a float
    // at 8. The block is reused, so only the float changes between calls.
    alignas(4) unsigned char block[32] = {};
    kelvoSetPointer(block, 0, path);
    kelvoSetPointer(block, 4, a);
    CCameraPathActor_addFollower_proxy(block);
    EXPECT_EQ(a->attachParent, path);
    kelvoSetFloat(block, 8, 2.5f);
    CCameraPathActor_setFollowerTime_proxy(block);
    kelvoSetFloat(block, 8, 0.5f);
    CCameraPathActor_setFollowerSpeed_proxy(block);
    CCameraPathActor_moveFollowerToNextKey_proxy(block);
    // From 2.5 the move would reach 4, but the four keys end at time 3.
    EXPECT_FLOAT_EQ(path->getFollowerTime(a), 3.0f) << "at most the last key";
    CCameraPathActor_pauseFollower_proxy(block);

    // Natives with a result write it at offset 0, which moves path and actor on to 4 and 8. Each
    // call overwrites the previous result, so it is read before the next call.
    alignas(4) unsigned char query[32] = {};
    kelvoSetPointer(query, 4, path);
    kelvoSetPointer(query, 8, a);
    CCameraPathActor_getFollowerTime_proxy(query);
    EXPECT_EQ(kelvoArgFloat(query, 0), 3.0f);
    CCameraPathActor_getFollowerSpeed_proxy(query);
    // Pausing shows as speed 0; the 0.5 set earlier is gone.
    EXPECT_EQ(kelvoArgFloat(query, 0), 0.0f);
    CCameraPathActor_isFollowerPaused_proxy(query);
    EXPECT_TRUE(kelvoArgBool(query, 0));
    CCameraPathActor_hasFollower_proxy(query);
    EXPECT_TRUE(kelvoArgBool(query, 0));
    CCameraPathActor_getFollowerKey_proxy(query);
    EXPECT_FLOAT_EQ(kelvoArgFloat(query, 0), 3.0f);

    CCameraPathActor_resumeFollower_proxy(block);
    // Resuming gives 1 and not the 0.5 from before the pause.
    EXPECT_EQ(path->getFollowerSpeed(a), 1.0f);
    CCameraPathActor_moveFollowerToPrevKey_proxy(block);
    EXPECT_FLOAT_EQ(path->getFollowerTime(a), 2.0f);
    CCameraPathActor_moveFollowerToStart_proxy(block);
    EXPECT_EQ(path->getFollowerTime(a), 0.0f);
    CCameraPathActor_moveFollowerToEnd_proxy(block);
    EXPECT_EQ(path->getFollowerTime(a), 3.0f);
    kelvoSetFloat(block, 8, 1.25f);
    CCameraPathActor_moveFollowerToKey_proxy(block);
    EXPECT_FLOAT_EQ(path->getFollowerTime(a), 1.25f);
    CCameraPathActor_removeFollower_proxy(block);
    EXPECT_EQ(a->attachParent, nullptr);
    CCameraPathActor_getFollowerTime_proxy(query);
    // The native passes on the -1 for an actor that no longer follows.
    EXPECT_EQ(kelvoArgFloat(query, 0), -1.0f);
    // Read once at the end: no call above left an exception code behind.
    EXPECT_EQ(KelvoVirtualMachine::nativeFunctionExceptionCode, 0);
}

// Every follower native has to check its path before use and raise an exception carrying its own
// name.
TEST_F(CameraPathTest, FollowerNativesOnNoPathRaiseTheirMessages) {
    const struct {
        void (*proxy)(void*);
        const char* method;
    } cases[] = {
        {CCameraPathActor_hasFollower_proxy, "hasFollower"},
        {CCameraPathActor_addFollower_proxy, "addFollower"},
        {CCameraPathActor_removeFollower_proxy, "removeFollower"},
        {CCameraPathActor_pauseFollower_proxy, "pauseFollower"},
        {CCameraPathActor_resumeFollower_proxy, "resumeFollower"},
        {CCameraPathActor_isFollowerPaused_proxy, "isFollowerPaused"},
        {CCameraPathActor_setFollowerTime_proxy, "setFollowerTime"},
        {CCameraPathActor_getFollowerTime_proxy, "getFollowerTime"},
        {CCameraPathActor_setFollowerSpeed_proxy, "setFollowerSpeed"},
        {CCameraPathActor_getFollowerSpeed_proxy, "getFollowerSpeed"},
        {CCameraPathActor_moveFollowerToStart_proxy, "moveFollowerToStart"},
        {CCameraPathActor_moveFollowerToEnd_proxy, "moveFollowerToEnd"},
        {CCameraPathActor_moveFollowerToKey_proxy, "moveFollowerToKey"},
        {CCameraPathActor_moveFollowerToPrevKey_proxy, "moveFollowerToPrevKey"},
        {CCameraPathActor_moveFollowerToNextKey_proxy, "moveFollowerToNextKey"},
        {CCameraPathActor_getFollowerKey_proxy, "getFollowerKey"},
    };
    for (const auto& c : cases) {
        // All zero, so the path is null whether the native reads it at offset 0 or, behind a
        // result, at offset 4.
        alignas(4) unsigned char block[32] = {};
        // Cleared for each row, so a code left by the previous native cannot pass for this one's.
        KelvoVirtualMachine::nativeFunctionExceptionCode = 0;
        c.proxy(block);
        EXPECT_EQ(KelvoVirtualMachine::nativeFunctionExceptionCode, int(eKelvoNativeException)) << c.method;
        EXPECT_EQ(std::string(KelvoVirtualMachine::nativeFunctionExceptionMessage),
                  std::string("CCameraPathActor::") + c.method + " - called on NULL object");
    }
}

} // namespace
