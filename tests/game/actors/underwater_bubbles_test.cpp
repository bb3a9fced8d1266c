// Underwater bubbles: the pool's slot choice, motion and fade; bubbles pushed out of ellipsoid
// volumes, the volumes' limit and radii; the emitters' periods, rate, script switch and
// following of a parent; and the systems found by name.
#include "engine/actors/actor.h"
#include "engine/ground/math/matrix.h"
#include "engine/ground/math/random.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "game/actors/underwater_bubbles.h"
#include "game/tower/velbin_tower.h"
#include "tests/game/actors/level_actor_scope.h"
#include "tests/support/entity_text.h"
#include "tests/support/report_capture.h"
#include "tools/content/level_file_writer.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>

namespace {

// Absolute slack for results that pass through a rotation, a push to a surface or a random range;
// values that a few exact steps produce are compared with EXPECT_FLOAT_EQ instead.
constexpr float kBubbleTolerance = 1e-4f;

// Walks the whole pool rather than stopping at the first dead slot, because dead and living slots
// can lie in any order.
int aliveBubbles(const VelbinUnderwaterBubbles& system) {
    int n = 0;
    for (const VelbinUnderwaterBubbles::Bubble& b : system.mBubbles) {
        n += b.isAlive() ? 1 : 0;
    }
    return n;
}

class BubblesTest : public ::testing::Test {
  protected:
    template <class T>
    T* actor(const char* className, const char* name, const CLevelFileWriter::Pairs& properties = {}) {
        // The cast is unchecked, so className has to name T or a class derived from it. The actor
        // comes back not yet set up, which lets a test position it before calling setUp.
        return static_cast<T*>(CLevelActorScope::placeWith(className, name, properties));
    }
    static bool setUp(CActor* a, String* error = nullptr) { return CLevelActorScope::setUp(a, error); }
    // A tower and its bubble system, set up and past its first frame.
    VelbinUnderwaterBubbles* system(const char* prefix = "") {
        // The same prefix goes on the tower and on the bubble system, so a second call with "MP"
        // makes a separate pair that the binding test can tell from the first.
        CLevelActorScope::place("VelbinTower", (std::string(prefix) + "VelbinTower0").c_str());
        auto* s = actor<VelbinUnderwaterBubbles>("VelbinUnderwaterBubbles",
                                                 (std::string(prefix) + "VelbinUnderwaterBubbles0").c_str());
        EXPECT_TRUE(setUp(s));
        // A step of zero length does the first frame's work, finding the tower included, without
        // ageing or moving a bubble.
        s->process(0.0f);
        EXPECT_NE(s->mTower, nullptr);
        return s;
    }

    // As a fixture member it is built before each test body and destroyed after it, so actors
    // placed in the body live inside its lifetime.
    CLevelActorScope mScope;
};

TEST_F(BubblesTest, ANewBubbleTakesTheFirstDeadSlotOrTheOldestLowerIndexFirst) {
    VelbinUnderwaterBubbles* s = system();
    const CVector zero(0, 0, 0);
    // Fills every slot with a lifespan of 100, so that no slot is free and the ages set below all
    // still count as living.
    for (int i = 0; i < VelbinUnderwaterBubbles::kMaxBubbles; ++i) {
        s->emit(zero, zero, zero, 100.0f, 1.0f);
    }
    // Ages repeat 0 to 6 across the pool, leaving many ties but nothing near the 60 given to the
    // two candidates.
    for (int i = 0; i < VelbinUnderwaterBubbles::kMaxBubbles; ++i) {
        s->mBubbles[i].mAge = float(i % 7);
    }
    // Slots 900 and 300 tie as the oldest. The next bubble has to land in 300, the lower index,
    // although 900 was aged first.
    s->mBubbles[900].mAge = 60.0f;
    s->mBubbles[300].mAge = 60.0f;
    s->emit(CVector(1, 2, 3), zero, zero, 5.0f, 2.0f);
    EXPECT_EQ(s->mBubbles[300].mAge, 0.0f);
    EXPECT_FLOAT_EQ(s->mBubbles[300].mPos.y, 2.0f);
    EXPECT_EQ(s->mBubbles[900].mAge, 60.0f);
    // An age equal to the lifespan of 100 already counts as dead, so this slot is taken while slot
    // 900, still living at 60, stays as it is.
    s->mBubbles[1500].mAge = 100.0f; // dead
    s->emit(CVector(4, 5, 6), zero, zero, 5.0f, 2.0f);
    EXPECT_EQ(s->mBubbles[1500].mAge, 0.0f);
    EXPECT_FLOAT_EQ(s->mBubbles[1500].mPos.x, 4.0f);
}

TEST_F(BubblesTest, BubblesRiseUnderTheirAccelerationUntilTheyDie) {
    VelbinUnderwaterBubbles* s = system();
    s->emit(CVector(0, 0, 0), CVector(1, 0, 0), CVector(0, 2, 0), 1.0f, 1.0f);
    // Velocity goes first: 0 + 2 * 0.5 = 1, then height 0 + 1 * 0.5 = 0.5. Moving with the old
    // velocity would have left the height at 0.
    s->process(0.5f);
    const VelbinUnderwaterBubbles::Bubble& b = s->mBubbles[0];
    EXPECT_FLOAT_EQ(b.mVel.y, 1.0f);
    EXPECT_FLOAT_EQ(b.mPos.y, 0.5f); // moved with the new velocity
    EXPECT_FLOAT_EQ(b.mPos.x, 0.5f);
    s->process(0.5f);
    // The two steps bring the age to 0.5 + 0.5 = 1.0, which equals the lifespan, and that is
    // enough to die.
    EXPECT_FALSE(b.isAlive());
    // A copy is needed here: b refers to the slot itself and would follow any later movement.
    const CVector stopped = b.mPos;
    s->process(0.5f);
    EXPECT_FLOAT_EQ(b.mPos.y, stopped.y); // the dead do not move
}

TEST_F(BubblesTest, ABubbleFadesOverTheLastTenthOfItsLife) {
    // With a lifespan of 10 the fade runs from age 9 to 10 and changes only the top byte. At 9.5
    // half of 255 is 127.5, cut to 0x7F; at 9.75 a quarter is 63.75, cut to 0x3F.
    struct Case {
        float age;
        unsigned colour;
    };
    const Case cases[] = {{0.0f, 0xFFFFFFFFu}, {8.9f, 0xFFFFFFFFu},  {9.0f, 0xFFFFFFFFu},
                          {9.5f, 0x7FFFFFFFu}, {9.75f, 0x3FFFFFFFu}, {10.0f, 0x00FFFFFFu}};
    for (const Case& c : cases) {
        VelbinUnderwaterBubbles::Bubble b = {};
        b.mLifespan = 10.0f;
        b.mAge = c.age;
        EXPECT_EQ(VelbinUnderwaterBubbles::bubbleColour(b), c.colour) << c.age;
    }
}

TEST_F(BubblesTest, ABubbleInsideAVolumeIsOnItsSurfaceAfterTheNextUpdate) {
    VelbinUnderwaterBubbles* s = system();
    // The radii differ, 2 along the volume's own x and 1 along the others, so a push that ignored
    // the volume's turn would end at the wrong distance.
    auto* volume = actor<VelbinUnderwaterBubbleBV>("VelbinUnderwaterBubbleBV", "Volume0", {{"mRadius", "2, 1, 1"}});
    const CVector centre(10, 0, 0);
    const CEulerAngles turned(0.0f, 1.5707964f, 0.0f);
    volume->setPosEulerAngles(&centre, &turned);
    ASSERT_TRUE(setUp(volume));
    ASSERT_TRUE(volume->mRegistered);
    // The box is in the volume's own frame: its maximum x is the radius 2, although the volume
    // stands at x = 10 and is turned.
    EXPECT_FLOAT_EQ(volume->getBoundingBox().max.x, 2.0f);
    const CVector still(0, 0, 0);
    // Half a radius out along the volume's own long axis, which its turn carries off world x.
    const CVector inside = centre + GenMatrix(turned).xformB2I(CVector(0.5f, 0, 0));
    s->emit(inside, still, still, 10.0f, 1.0f);
    s->emit(CVector(0, 0, 0), still, still, 10.0f, 1.0f); // outside: untouched
    // Both bubbles are still and the step is zero, so any change of place comes from the push
    // alone.
    s->process(0.0f);
    // The push keeps the direction from the centre: 0.5 along the long axis becomes 2.0 along the
    // same axis.
    const CVector expected = centre + GenMatrix(turned).xformB2I(CVector(2.0f, 0, 0));
    EXPECT_NEAR(s->mBubbles[0].mPos.x, expected.x, kBubbleTolerance);
    EXPECT_NEAR(s->mBubbles[0].mPos.y, expected.y, kBubbleTolerance);
    EXPECT_NEAR(s->mBubbles[0].mPos.z, expected.z, kBubbleTolerance);
    EXPECT_FLOAT_EQ(s->mBubbles[1].mPos.x, 0.0f);
}

TEST_F(BubblesTest, TheThirtyThirdVolumeIsLeftOutAndRadiiMustBePositive) {
    VelbinUnderwaterBubbles* s = system();
    // Each volume is set up twice. If the second call registered it again, the 32 places would be
    // used up after 16 volumes.
    for (int i = 0; i < 32; ++i) {
        auto* v = actor<VelbinUnderwaterBubbleBV>("VelbinUnderwaterBubbleBV", ("Volume" + std::to_string(i)).c_str());
        ASSERT_TRUE(setUp(v));
        setUp(v); // a second set-up registers nothing more
    }
    EXPECT_EQ(s->mNumBlockers, 32);
    auto* extra = actor<VelbinUnderwaterBubbleBV>("VelbinUnderwaterBubbleBV", "Volume32");
    CReportCapture report;
    // Running out of places is not a set-up error: the call still succeeds, and the volume is
    // merely left unregistered with a line in the report.
    EXPECT_TRUE(setUp(extra));
    EXPECT_FALSE(extra->mRegistered);
    EXPECT_EQ(s->mNumBlockers, 32);
    EXPECT_NE(report.text().find("bubble volume"), std::string::npos);

    // Each case spoils a different axis, with zero as well as a negative value, so a check that
    // skipped an axis or let zero through would show.
    for (const char* radius : {"0, 1, 1", "1, -1, 1", "1, 1, 0"}) {
        auto* flat = actor<VelbinUnderwaterBubbleBV>("VelbinUnderwaterBubbleBV", "Flat", {{"mRadius", radius}});
        String error;
        EXPECT_FALSE(setUp(flat, &error)) << radius;
        EXPECT_NE(std::string(static_cast<const char*>(error)), "") << radius;
        deleteActor(flat);
    }
}

// A volume removed while its system lives leaves the system's list, the later volumes keeping
// their order; a system removed first leaves its volumes nothing to reach.
TEST_F(BubblesTest, AVolumeRemovedBeforeItsSystemLeavesItsListAndASystemRemovedFirstIsForgotten) {
    VelbinUnderwaterBubbles* s = system();
    VelbinUnderwaterBubbleBV* volumes[3];
    for (int i = 0; i < 3; ++i) {
        volumes[i] = actor<VelbinUnderwaterBubbleBV>("VelbinUnderwaterBubbleBV", ("Volume" + std::to_string(i)).c_str(),
                                                     {{"mRadius", "1, 1, 1"}});
        // Centres at 0, 10 and 20 with radii of 1 keep the volumes apart, so a bubble can be
        // pushed by one of them at most.
        const CVector centre(10.0f * float(i), 0, 0);
        volumes[i]->setPosEulerAngles(&centre, nullptr);
        ASSERT_TRUE(setUp(volumes[i]));
    }
    ASSERT_EQ(s->mNumBlockers, 3);
    deleteActor(volumes[0]);
    const CVector still(0, 0, 0);
    s->emit(CVector(0.5f, 0, 0), still, still, 10.0f, 1.0f);  // where the removed volume was
    s->emit(CVector(20.5f, 0, 0), still, still, 10.0f, 1.0f); // inside the last one
    s->process(0.0f); // under the sanitizer, a removed volume asked here is caught
    ASSERT_EQ(s->mNumBlockers, 2);
    // After the first volume goes, the other two move down one place and the freed last entry is
    // null. The casts compare the pointers as the base type that the list holds.
    EXPECT_EQ(s->mBlockers[0], static_cast<UnderwaterBubbleBlockerBase*>(volumes[1]));
    EXPECT_EQ(s->mBlockers[1], static_cast<UnderwaterBubbleBlockerBase*>(volumes[2]));
    EXPECT_EQ(s->mBlockers[2], nullptr);
    EXPECT_FLOAT_EQ(s->mBubbles[0].mPos.x, 0.5f) << "nothing pushes it any more";
    // The bubble starts 0.5 from the centre at 20 and is pushed to the radius: 20 + 1 = 21.
    EXPECT_NEAR(s->mBubbles[1].mPos.x, 21.0f, kBubbleTolerance);

    // Deleting the system has to clear each remaining volume's pointer and registered flag,
    // because the volume's own removal afterwards relies on them.
    deleteActor(s);
    EXPECT_EQ(volumes[1]->mBubbles, nullptr);
    EXPECT_FALSE(volumes[2]->mRegistered);
    deleteActor(volumes[1]); // under the sanitizer, a removed system reached here is caught
}

TEST_F(BubblesTest, VolumesBindByTheMPRuleAndEmittersAlwaysToTheFirstSystem) {
    VelbinUnderwaterBubbles* first = system();
    VelbinUnderwaterBubbles* second = system("MP");
    auto* v = actor<VelbinUnderwaterBubbleBV>("VelbinUnderwaterBubbleBV", "MPVolume");
    ASSERT_TRUE(setUp(v));
    // The "MP" at the start of the name sends the volume to the second system, while the emitter
    // below goes to the first system despite the same prefix.
    EXPECT_EQ(v->mBubbles, second);
    EXPECT_EQ(first->mNumBlockers, 0);
    auto* e = actor<VelbinUnderwaterBubbleEmitter>("VelbinUnderwaterBubbleEmitter", "MPEmitter");
    ASSERT_TRUE(setUp(e));
    EXPECT_EQ(e->mBubbles, first);
}

TEST_F(BubblesTest, AnEmitterWithoutABubbleSystemFailsItsSetUp) {
    auto* e = actor<VelbinUnderwaterBubbleEmitter>("VelbinUnderwaterBubbleEmitter", "Emitter0");
    CReportCapture report;
    String error;
    EXPECT_FALSE(setUp(e, &error));
    EXPECT_NE(report.text().find("Could Not Find VelbinUnderwaterBubbles0! \n"), std::string::npos);
}

TEST_F(BubblesTest, WithoutATowerTheBubblesStillRiseAndArePushedOutOfVolumes) {
    // Placed by hand because the system() helper also places a tower and expects it to be found.
    auto* s = actor<VelbinUnderwaterBubbles>("VelbinUnderwaterBubbles", "VelbinUnderwaterBubbles0");
    ASSERT_TRUE(setUp(s));
    auto* volume = actor<VelbinUnderwaterBubbleBV>("VelbinUnderwaterBubbleBV", "Volume0", {{"mRadius", "1, 1, 1"}});
    const CVector centre(10, 0, 0);
    volume->setPosEulerAngles(&centre, nullptr);
    ASSERT_TRUE(setUp(volume));
    ASSERT_TRUE(volume->mRegistered);
    s->emit(CVector(0, 0, 0), CVector(0, 1, 0), CVector(0, 0, 0), 10.0f, 1.0f);
    s->emit(centre + CVector(0.5f, 0, 0), CVector(0, 0, 0), CVector(0, 0, 0), 10.0f, 1.0f);
    // One step covers both bubbles: the first rises 1 * 1.0 = 1, and the second goes from 10.5 to
    // the surface at 10 + 1 = 11.
    s->process(1.0f);
    EXPECT_EQ(s->mTower, nullptr);
    EXPECT_TRUE(s->mInitialized);
    EXPECT_FLOAT_EQ(s->mBubbles[0].mPos.y, 1.0f);
    EXPECT_FLOAT_EQ(s->mBubbles[0].mAge, 1.0f);
    EXPECT_NEAR(s->mBubbles[1].mPos.x, 11.0f, kBubbleTolerance) << "on the volume's surface";
    // Drawn without a tower there is no eye to face: nothing is drawn, and nothing breaks.
    s->basicDisplayListCallback(nullptr, nullptr);
}

TEST_F(BubblesTest, AnEmitterIdlesThenBubblesAtItsRateWithGapsAroundTheMean) {
    VelbinUnderwaterBubbles* s = system();
    auto* e = actor<VelbinUnderwaterBubbleEmitter>("VelbinUnderwaterBubbleEmitter", "Emitter0");
    ASSERT_TRUE(setUp(e));
    const float dt = 0.01f;
    int frame = 0;
    for (; frame < 100; ++frame) { // the first idle second
        e->process(dt);
    }
    EXPECT_EQ(aliveBubbles(*s), 0);
    e->process(dt); // past the idle time: bubbling from here
    EXPECT_EQ(e->mBubbling, 1);
    // A negative value means no bubble has been seen yet, so the first one sets the time without a
    // gap being checked.
    float last = -1.0f;
    int emitted = 0;
    for (int i = 0; i < 190; ++i) {
        // A rise in the count marks an emission. Only the emitter is stepped in this loop, not the
        // system, so no bubble ages or dies to hide one.
        const int before = aliveBubbles(*s);
        e->process(dt);
        if (aliveBubbles(*s) > before) {
            const float now = float(i) * dt;
            if (last >= 0.0f) {
                // Gaps vary by 40 percent around 0.1, from 0.06 to 0.14. The extra 0.011 allows
                // for one step of 0.01, since emissions are seen only at step ends, plus a little
                // rounding.
                EXPECT_GE(now - last, 0.06f - 0.011f) << i;
                EXPECT_LE(now - last, 0.14f + 0.011f) << i;
            }
            last = now;
            ++emitted;
        }
    }
    // The loop covers 1.9 seconds: 1.9 / 0.14 gives about 13 bubbles at the slowest and 1.9 / 0.06
    // about 31 at the fastest.
    EXPECT_GE(emitted, 13);
    EXPECT_LE(emitted, 33);
    const VelbinUnderwaterBubbles::Bubble& b = s->mBubbles[0];
    // The ranges are 20 percent either side of a size of 0.2 and a lifespan of 10. The slot still
    // holds its starting velocity, because the system has not been stepped since.
    EXPECT_GE(b.mSize, 0.16f - kBubbleTolerance);
    EXPECT_LE(b.mSize, 0.24f + kBubbleTolerance);
    EXPECT_GE(b.mLifespan, 8.0f - kBubbleTolerance);
    EXPECT_LE(b.mLifespan, 12.0f + kBubbleTolerance);
    EXPECT_FLOAT_EQ(b.mAcc.y, 5.0f);
    EXPECT_LE(b.mVel.length(), 2.0f + kBubbleTolerance);
    // Bubbling has lasted about 1.9 seconds, so 30 more steps pass the 2 second mark but stop well
    // before another idle second is over.
    for (int i = 0; i < 30; ++i) { // the bubbling period ends after 2 s
        e->process(dt);
    }
    EXPECT_EQ(e->mBubbling, 0);
}

TEST_F(BubblesTest, AScriptSwitchedEmitterBubblesOnlyWhenTold) {
    VelbinUnderwaterBubbles* s = system();
    auto* e = actor<VelbinUnderwaterBubbleEmitter>("VelbinUnderwaterBubbleEmitter", "Emitter0",
                                                   {{"mActivateFromScript", "1"}});
    ASSERT_TRUE(setUp(e));
    // 500 steps of 0.05 make 25 seconds, enough for several idle and bubbling periods, so an
    // emitter that ran on its own timer would have bubbled by now.
    for (int i = 0; i < 500; ++i) {
        e->process(0.05f);
    }
    EXPECT_EQ(aliveBubbles(*s), 0);
    e->activate();
    // Ten seconds, five times the bubbling period of a timed emitter.
    for (int i = 0; i < 200; ++i) {
        e->process(0.05f);
    }
    EXPECT_EQ(e->mBubbling, 1); // no period ends it
    EXPECT_GT(aliveBubbles(*s), 0);
    e->deactivate();
    EXPECT_EQ(e->mBubbling, 0);
    EXPECT_FLOAT_EQ(e->mTimer, 0.0f);
    // Without the flag the script calls do nothing.
    auto* timed = actor<VelbinUnderwaterBubbleEmitter>("VelbinUnderwaterBubbleEmitter", "Emitter1");
    ASSERT_TRUE(setUp(timed));
    timed->activate();
    EXPECT_EQ(timed->mBubbling, 0);
}

TEST_F(BubblesTest, AnEmitterKeepsItsPlaceBesideATurningParent) {
    // An emitter's set-up fails without a bubble system, so one is needed even though no bubble is
    // looked at.
    system();
    // The parent is looked up by its name, and any actor will do for this test; it is only placed,
    // not set up.
    CActor* parent = CLevelActorScope::place("VelbinUnderwaterBubbles", "Rock");
    const CVector at(1, 2, 3);
    const CEulerAngles level(0, 0, 0);
    parent->setPosEulerAngles(&at, &level);
    auto* e = actor<VelbinUnderwaterBubbleEmitter>("VelbinUnderwaterBubbleEmitter", "Emitter0", {{"hParent", "Rock"}});
    const CVector beside(1, 2, 8);
    e->setPosEulerAngles(&beside, &level);
    // Both actors stand in their starting places by now, so the offset the emitter keeps is (0, 0,
    // 5) in the frame of the unturned parent.
    ASSERT_TRUE(setUp(e));
    const CVector moved(5, 0, 0);
    const CEulerAngles turned(0.0f, 1.5707964f, 0.0f);
    parent->setPosEulerAngles(&moved, &turned);
    e->process(0.01f);
    // The kept offset turns with the parent, so the emitter swings round it instead of staying 5
    // away along world z.
    const CVector expected = moved + GenMatrix(turned).xformB2I(CVector(0, 0, 5));
    EXPECT_NEAR(e->pos.x, expected.x, 1e-3f);
    EXPECT_NEAR(e->pos.y, expected.y, 1e-3f);
    EXPECT_NEAR(e->pos.z, expected.z, 1e-3f);
}

} // namespace
