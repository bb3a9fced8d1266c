// Shapes a creature steals: the flight to the creature's tag at 28 ft/s, the held shapes a foot
// apart along their pick-up orientation, putting them back on their stacks when the creature is
// knocked off (and dropping one whose stack became another meanwhile), and throwing them.
#include "game/core/asset_names.h"
#include "game/tower/velbin_floating_shape.h"
#include "game/tower/velbin_pibbet.h"
#include "game/tower/velbin_pibbet_spawn.h"
#include "game/tower/velbin_platform.h"
#include "game/tower/velbin_shape_phys.h"
#include "game/tower/velbin_tower.h"
#include "tests/game/tower/creatures_fixture.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace {

// One process call of a thirtieth of a second moves a flying shape 28 / 30, about 0.93 ft.
constexpr float kFloatDt = 1.0f / 30.0f;

// Fixture for one raiding creature. Tests call standingCreature first, since it starts the level,
// then landedStack to build a stack, then steal to lift its top shape into the creature's chain.
// That chain begins with the record mCarried embedded in the creature and goes on through mNext;
// an inactive record ends it.
class FloatingShapesTest : public CCreaturesFixture {
  protected:
    // A creature standing at a spawn point far above platform 1, which it raids.
    VelbinPibbet* standingCreature(const char* at = "60, 30, 0") {
        const std::vector<STowerActorDesc> actors = {
            {"Spawn", "VelbinPibbetSpawn", {{"pos", at}, {"mCurrentPlatform", "VelbinPlatform1"}}}};
        if (!creaturePlay(creatureLevel({eTowerPlatChute, eTowerPlatStandard, eTowerPlatTerminal}, actors))) {
            return nullptr;
        }
        // The cast is unchecked and relies on the name and class given in the actor row above.
        mSpawn = static_cast<VelbinPibbetSpawn*>(mGame->findActorByName("Spawn"));
        VelbinPibbet* creature = mSpawn->spawnPibbet(1.0f, kTowerLoopAnimation, 0.0f);
        EXPECT_NE(creature, nullptr);
        if (creature) {
            EXPECT_TRUE(creature->mWalkModel.isModelLoaded());
            creature->process(kFloatDt);
        }
        return creature;
    }
    // The owner's tag, where held shapes start.
    static CVector tagOf(const VelbinPibbet* creature) {
        // The height is added along world y, so turning the creature leaves the tag where it is.
        return creature->pos + CVector(0.0f, kTowerPibbetShapesTagHeight, 0.0f);
    }
    // Takes the top shape of the stack on the slot as the scripts do, and carries it.
    bool steal(VelbinPibbet* creature, int slot) {
        // A negative result means nothing was popped, and the && then skips carryShape. On success
        // the stack is already one shorter before the creature takes the shape.
        const int shape = platform(1)->popShapeFromLandedStack(slot);
        return shape >= 0 && creature->carryShape(shape, platform(1), slot);
    }
    // Runs the creature until no carried shape is flying, for at most 300 frames, or 10 seconds.
    // The check comes before each process call, so a shape that has just arrived still lies where
    // its flight ended; a caller that needs it in its held place must process one more frame.
    void holdAll(VelbinPibbet* creature) {
        for (int i = 0; i < 300; ++i) {
            bool flying = false;
            for (VelbinFloatingShape* s = &creature->mCarried; s && s->mActive; s = s->mNext) {
                flying = flying || s->mFloatState == VelbinFloatingShape::eFlyingToOwner;
            }
            if (!flying) {
                return;
            }
            creature->process(kFloatDt);
        }
        // ADD_FAILURE marks the test failed but does not stop it, so the caller's later lines
        // still run.
        ADD_FAILURE() << "the shapes never arrived";
    }

    VelbinPibbetSpawn* mSpawn = nullptr;
};

TEST_F(FloatingShapesTest, AFarShapeFliesAtTwentyEightFeetASecondAndStopsShortOfTheTag) {
    VelbinPibbet* creature = standingCreature();
    ASSERT_NE(creature, nullptr);
    landedStack(1, 2, Velbin::eShapeCircle, 3);
    ASSERT_TRUE(steal(creature, 2));
    // This reference stays good for the whole test because the first record is a member of the
    // creature, not a separate allocation.
    VelbinFloatingShape& shape = creature->mCarried;
    const CVector tag = tagOf(creature);
    const CVector start = shape.mPos;
    const float distance = (tag - start).length();
    // Guards the setup: more than 20 ft means at least 21 full steps, so the loop really measures
    // steady flight.
    ASSERT_GT(distance, 20.0f);
    const float step = VelbinFloatingShape::kFlySpeed * kFloatDt;
    int frames = 0;
    // The cap of 200 frames ends the loop if the shape never arrives; the frame count checked
    // below then exposes it.
    while (shape.mFloatState == VelbinFloatingShape::eFlyingToOwner && frames < 200) {
        const CVector before = shape.mPos;
        creature->process(kFloatDt);
        ++frames;
        const float moved = (shape.mPos - before).length();
        if (shape.mFloatState == VelbinFloatingShape::eFlyingToOwner) {
            EXPECT_NEAR(moved, step, 1e-3f) << frames;
            // The product compares what is left of the path with the whole path. It would turn
            // negative as soon as the shape overshot the tag.
            EXPECT_GT((tag - shape.mPos).dotProduct(tag - start), 0.0f) << "never past the tag";
        } else {
            EXPECT_EQ(moved, 0.0f) << "it stays where it was on the frame it arrives";
            EXPECT_LE((tag - before).length(), step + 1e-3f);
        }
    }
    // The full steps that fit, plus the frame that changes the state without moving. For 25 ft, 25
    // / 0.933 is 26.8, so 26 steps and one arrival frame make 27.
    EXPECT_EQ(frames, int(std::floor(distance / step)) + 1);
    // Placing the shape on the tag happens in the frame after arrival.
    creature->process(kFloatDt);
    EXPECT_NEAR((shape.mPos - tag).length(), 0.0f, 1e-3f) << "held, the first shape sits on the tag";
}

TEST_F(FloatingShapesTest, HeldShapesStandAFootApartAlongTheirPickUpUpWhateverTheCreatureDoes) {
    VelbinPibbet* creature = standingCreature("20, -2, 0");
    ASSERT_NE(creature, nullptr);
    // Five shapes leave the stack standing with two after the three thefts.
    landedStack(1, 0, Velbin::eShapeStar, 5);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(steal(creature, 0));
    }
    EXPECT_EQ(creature->mCarried.countActive(), 3);
    holdAll(creature);
    // The last shape to arrive needs this extra frame to move from the end of its flight to its
    // held place.
    creature->process(kFloatDt);
    // The tag is read again on each call, so the offsets are relative to wherever the creature is
    // at that moment.
    const auto offsets = [creature] {
        std::vector<CVector> out;
        const CVector tag = tagOf(creature);
        for (VelbinFloatingShape* s = &creature->mCarried; s && s->mActive; s = s->mNext) {
            out.push_back(s->mPos - tag);
        }
        return out;
    };
    std::vector<CVector> held = offsets();
    ASSERT_EQ(held.size(), 3u);
    for (int k = 0; k < 3; ++k) {
        // Record k of the chain belongs k feet from the tag: 0, 1 and 2. With the length and the
        // height both equal to k, no room is left for a sideways part.
        EXPECT_NEAR(held[size_t(k)].length(), float(k), 1e-4f) << k;
        EXPECT_NEAR(std::fabs(held[size_t(k)].y), float(k), 1e-4f) << "straight up for an untilted platform";
    }
    const CEulerAngles turned(0.0f, 2.0f, 0.0f);
    // The turn is given to the spawn point, with its own position passed back unchanged, and the
    // creature then gets a frame to react.
    mSpawn->setPosEulerAngles(&mSpawn->pos, &turned);
    creature->process(kFloatDt);
    const std::vector<CVector> after = offsets();
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR((after[size_t(k)] - held[size_t(k)]).length(), 0.0f, 1e-4f) << "the creature's turn moves none";
    }
}

TEST_F(FloatingShapesTest, KnockedOffTheCreatureGivesEveryShapeBackWithTwoPuffsEach) {
    VelbinPibbet* creature = standingCreature();
    ASSERT_NE(creature, nullptr);
    cacheTowerEffects({TowerGameTypeAsset::Effect::ShapePoofIn, TowerGameTypeAsset::Effect::ShapePoofOut});
    const int stacks[3] = {landedStack(1, 0, Velbin::eShapeStar, 3), landedStack(1, 1, Velbin::eShapeTriangle, 3),
                           landedStack(1, 2, Velbin::eShapeSquare, 3)};
    ASSERT_TRUE(steal(creature, 0));
    ASSERT_TRUE(steal(creature, 1));
    // The first two shapes are brought to rest before the third is stolen, and no frame runs after
    // that, so the return is tested for held and flying shapes together.
    holdAll(creature);
    ASSERT_TRUE(steal(creature, 2));
    ASSERT_EQ(creature->mCarried.mNext->mNext->mFloatState, VelbinFloatingShape::eFlyingToOwner)
        << "the third is still on its way";
    for (int s : stacks) {
        ASSERT_EQ(stack(s).mCount, 2);
        // A delay other than zero makes the later check for 0 meaningful: giving a shape back must
        // clear it and update the displayed count at once.
        stack(s).mCountSyncDelay = 1.0f;
    }
    // Counted right before the knock-off, so effects started earlier do not matter; three shapes
    // with two puffs each give the 6.
    const int before = CFlarionRun::liveInstances();
    creature->setAsKnockedOffPlatform();
    EXPECT_EQ(CFlarionRun::liveInstances(), before + 6) << "a puff at the shape and one at its stack's top, each";
    for (int s : stacks) {
        EXPECT_EQ(stack(s).mCount, 3) << s;
        EXPECT_EQ(stack(s).mDisplayedCount, 3) << s;
        EXPECT_EQ(stack(s).mCountSyncDelay, 0.0f) << s;
    }
    EXPECT_FALSE(creature->mCarried.mActive);
    EXPECT_EQ(creature->mCarried.countActive(), 0);
}

TEST_F(FloatingShapesTest, AShapeWhoseStackBecameAnotherIsDroppedNotWrittenIntoIt) {
    VelbinPibbet* creature = standingCreature();
    ASSERT_NE(creature, nullptr);
    cacheTowerEffects({TowerGameTypeAsset::Effect::ShapePoofIn, TowerGameTypeAsset::Effect::ShapePoofOut});
    const int s = landedStack(1, 3, Velbin::eShapeHeart, 3);
    ASSERT_TRUE(steal(creature, 3));
    // The stack is freed and its record taken by a stack of another kind on another platform.
    stack(s).mShape = Velbin::eShapeCircle;
    // Shape and platform now differ from what the creature took, while the count is still 2. A
    // heart wrongly put back would show as 3.
    stack(s).mPlatform = 2;
    const int before = CFlarionRun::liveInstances();
    creature->setAsKnockedOffPlatform();
    EXPECT_EQ(stack(s).mCount, 2) << "the other stack gets no heart";
    EXPECT_EQ(CFlarionRun::liveInstances(), before + 1) << "only the puff where the shape was";

    // A slot the script names that gives nothing to carry carries nothing.
    const struct {
        int slot;
        const char* why;
    } refused[] = {{-1, "no slot"}, {5, "past the ring"}, {2, "no landed stack"}};
    // The chain is empty after the knock-off, so an active first record here could come from
    // nothing but the refused call. Slot 2 is a valid index, but no stack was landed on it.
    for (const auto& r : refused) {
        EXPECT_FALSE(creature->carryShape(Velbin::eShapeStar, platform(1), r.slot)) << r.why;
        EXPECT_FALSE(creature->mCarried.mActive) << r.why;
    }
    EXPECT_FALSE(creature->carryShape(Velbin::eShapeStar, nullptr, 3)) << "no platform";
}

TEST_F(FloatingShapesTest, ThrowingTurnsEveryCarriedShapeIntoALooseShapeAndEmptiesTheChain) {
    VelbinPibbet* creature = standingCreature();
    ASSERT_NE(creature, nullptr);
    const size_t pooledBefore = pooled().size();
    EXPECT_FALSE(creature->throwShape(mSpawn)) << "nothing carried";
    EXPECT_EQ(pooled().size(), pooledBefore) << "and nothing spawned";
    landedStack(1, 0, Velbin::eShapeStar, 3);
    landedStack(1, 1, Velbin::eShapeTriangle, 3);
    // No frames are run after the thefts, so both shapes are thrown while still on their way to
    // the creature.
    ASSERT_TRUE(steal(creature, 0));
    ASSERT_TRUE(steal(creature, 1));
    EXPECT_TRUE(creature->throwShape(mSpawn));
    EXPECT_EQ(listedShapePhys().size(), 2u);
    EXPECT_EQ(pooled().size(), pooledBefore + 2);
    EXPECT_FALSE(creature->mCarried.mActive);
    // The first record is embedded and stays, merely inactive. Pointers to later records must not
    // be kept across a throw.
    EXPECT_EQ(creature->mCarried.mNext, nullptr) << "the records after the first are released";
    EXPECT_FALSE(creature->throwShape(mSpawn));
}

} // namespace
