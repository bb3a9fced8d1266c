// Death shapes and whole-tower looks: a shape knocked off a landed stack flies off as a pooled
// body outward from its platform and upward with a one-frame placeholder where it was, the
// script's loose shape (and its refusal of a kind without a shape), blowing up every stack, the
// colour-swap attack's look played once per change, and frozen stacks shattering.
#include "engine/ground/math/matrix.h"
#include "engine/media/effects/flarion.h"
#include "engine/physics/body.h"
#include "engine/script/kelvo.h"
#include "engine/script/kelvo_native.h"
#include "game/core/asset_names.h"
#include "game/core/asset_sets.h"
#include "game/tower/velbin_shape_phys.h"
#include "game/tower/velbin_tower.h"
#include "tests/game/tower/loose_shapes_fixture.h"
#include "tests/support/flarion_fixture.h"
#include "tests/support/report_capture.h"
#include "tests/support/sound_cue_fixture.h"
#include "tests/support/temp_disc.h"
#include "tools/content/effect_writer.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// Pi over 180. The checks divide by it to turn a spin in radians back into degrees.
constexpr float kDeathTestDegToRad = 0.017453292f;

// Each test gets a fresh four-platform tower. The death effects are not part of that setup, so a
// test that counts effects must call startDeathEffects before it takes its baseline.
class StackDeathShapesTest : public CLooseShapesFixture {
  protected:
    // Platform 0 is the chute and 3 the terminal, so the tests land their stacks on the standard
    // platforms 1 and 2. The base fixture has to be up before the tower is loaded into it.
    void SetUp() override {
        CLooseShapesFixture::SetUp();
        loosePlay({eTowerPlatChute, eTowerPlatStandard, eTowerPlatStandard, eTowerPlatTerminal});
    }
    // The velocity a body shape was launched with, read back from the impulse it received.
    static CVector launchVelocity(const VelbinShapePhys* shape) {
        // Undoes the launch arithmetic: a speed of 12 straight up is stored as 12 * 0.007 + 0.035
        // = 0.119, and (0.119 - 0.035) / 0.007 gives 12 again. It holds only while pendingForce
        // carries nothing but the launch, so read it right after the spawn.
        return (shape->pendingForce - CVector(0.0f, 0.035f, 0.0f)) / 0.007f;
    }
    // Accepts a turn of 30 to 60 degrees either way, with 0.01 of slack for rounding: -0.7854
    // radians is 45 degrees and passes, while an axis left at 0 fails.
    static bool spinAngleOk(float angle) {
        const float degrees = std::fabs(angle) / kDeathTestDegToRad;
        return degrees > 29.99f && degrees < 60.01f;
    }
    // The effects of the death looks on the disc and the effects system running.
    void startDeathEffects() {
        for (TowerGameTypeAsset::Effect::EName effect :
             {TowerGameTypeAsset::Effect::ShapeDeathWrong, TowerGameTypeAsset::Effect::ShapeDeathFrozenShatter}) {
            // The name is cut at its first dot before effectFilePath builds the disc path, while
            // cacheEffect further down is given the uncut name.
            std::string name = TowerGameTypeAsset::Effect::GetFileName(effect);
            name = name.substr(0, name.find('.'));
            mLevel->disc().add(effectFilePath(name), writeEffectFile(SEffectFileDesc{}));
        }
        // The files are added before the disc is mounted, and the effects run is created before
        // anything is cached through gFlarion.
        mLevel->disc().mount();
        mEffects = std::make_unique<CFlarionRun>();
        for (TowerGameTypeAsset::Effect::EName effect :
             {TowerGameTypeAsset::Effect::ShapeDeathWrong, TowerGameTypeAsset::Effect::ShapeDeathFrozenShatter}) {
            String error;
            CStrList warnings;
            ASSERT_TRUE(gFlarion->cacheEffect(TowerGameTypeAsset::Effect::GetFileName(effect), error, warnings))
                << static_cast<const char*>(error);
        }
    }
    void TearDown() override {
        // Effects go first, while the level of the base fixture still stands. In a test that never
        // started them the pointer is null and the reset does nothing.
        mEffects.reset();
        CLooseShapesFixture::TearDown();
    }

    std::unique_ptr<CFlarionRun> mEffects;
};

// Knocks the top shape off a stack in each of platform 1's four slots, so the outward direction is
// tried on every side of the tower.
TEST_F(StackDeathShapesTest, AKnockedOffShapeFliesOutwardAndUpFromItsPlatformWithAPlaceholderForOneFrame) {
    for (int slot = 0; slot < 4; ++slot) {
        const int s = landedStack(1, slot, Velbin::eShapeStar, 3);
        CVector pos(0.0f, 0.0f, 0.0f);
        CQuat rot(1.0f, 0.0f, 0.0f, 0.0f);
        // The pose is read before the spawn and serves as the reference for both the body and the
        // placeholder. Index 2 is the top shape of three, counted from 0 at the bottom.
        stacks().getShapePosandOrient(s, 2, pos, rot);
        stacks().spawnDeathShape(s, 2);
        EXPECT_EQ(stack(s).mCount, 3) << "the caller lowers the count";

        // Bodies of earlier passes stay in the pool and the new one is at the back, so slot 2
        // expects three bodies and looks at the last.
        const std::vector<VelbinPhysObject*> loose = pooled();
        ASSERT_EQ(loose.size(), size_t(slot + 1));
        auto* shape = static_cast<VelbinShapePhys*>(loose.back());
        EXPECT_EQ(shape->mShape, Velbin::eShapeStar);
        EXPECT_NEAR((shape->pos - pos).length(), 0.0f, 1.0e-3f) << "where the shape was";
        // 12 ft/s along (outward + up) normalised, give or take 1.6 in any direction.
        CVector outward = pos - platform(1)->pos;
        // Made unit length so that outward and up weigh the same in the sum. For a purely level
        // outward, d has 0.707 along each, which makes the aimed speed about 8.49 outward and 8.49
        // up.
        outward = outward / outward.length();
        CVector d = outward + CVector(0.0f, 1.0f, 0.0f);
        d = d / d.length();
        const CVector v = launchVelocity(shape);
        EXPECT_LE((v - d * 12.0f).length(), 1.6f + 1.0e-3f) << "slot " << slot;
        // The product of two vectors is their dot product, here the speed along outward. A scatter
        // of at most 1.6 can take no more than 1.6 from it, so in the level case at least about
        // 6.89 remains.
        EXPECT_GT(v * outward, 12.0f * (d * outward) - 1.6f - 1.0e-3f);
        EXPECT_GT(v.y, 12.0f * d.y - 1.6f - 1.0e-3f);
        // The spin goes to the body as an angular impulse of 0.33.
        const CVector twist(shape->body->tacc[0], shape->body->tacc[1], shape->body->tacc[2]);
        // Only the strength of the twist is compared, not its axis.
        EXPECT_NEAR(twist.length(), 0.33f * gBodyImpulseScale, 1.0e-3f);

        // The placeholder of the previous pass was released at the end of that pass, so the first
        // one found belongs to this shape.
        const int k = stacks().getFirstBouncingStack();
        ASSERT_TRUE(stacks().isLive(k));
        const VelbinStack& placeholder = stack(k);
        EXPECT_EQ(placeholder.mState, VelbinStack::eStackDeathShape);
        EXPECT_EQ(placeholder.mCount, 1);
        EXPECT_EQ(placeholder.mPlatform, -1);
        EXPECT_EQ(placeholder.mShape, Velbin::eShapeStar);
        // Compared exactly, unlike the body's position above, which is allowed a small tolerance.
        EXPECT_EQ(placeholder.mLastBasePos, pos);
        EXPECT_TRUE(spinAngleOk(placeholder.mFlightSpin.x) && spinAngleOk(placeholder.mFlightSpin.y) &&
                    spinAngleOk(placeholder.mFlightSpin.z));
        // Besides proving the one-frame life, this clears the record so that the next slot's
        // search finds its own placeholder.
        stacks().update(1.0f / 30.0f);
        EXPECT_FALSE(stacks().isLive(k)) << "released by the next update";
        EXPECT_TRUE(stacks().isLive(s));
    }
}

// Calls the script entry point directly with a hand-built argument block, once with a real shape
// and three times with kinds that must be refused without leaving a body or a placeholder.
TEST_F(StackDeathShapesTest, TheScriptsLooseShapeFliesFromItsPositionAndAKindWithoutAShapeSpawnsNothing) {
    const struct {
        int kind;
        bool spawns;
    } cases[] = {{Velbin::eShapeTriangle, true}, {Velbin::eShapeNone, false}, {7, false}, {-1, false}};
    for (const auto& c : cases) {
        // Arguments sit at fixed byte offsets: tower at 0, kind at 4, position at 8 and velocity
        // at 20. Each vector takes 12 bytes, so the second one ends exactly at 32, the size of the
        // block.
        alignas(4) unsigned char block[32] = {};
        kelvoSetPointer(block, 0, mTower);
        kelvoSetInt(block, 4, c.kind);
        const float at[3] = {2.0f, -4.0f, 6.0f};
        const float vel[3] = {0.0f, 5.0f, -3.0f};
        kelvoSetVector(block, 8, at);
        kelvoSetVector(block, 20, vel);
        // The pool carries over from case to case, so only the bodies behind this count belong to
        // the call under test.
        const size_t pooledBefore = pooled().size();
        CReportCapture report;
        VelbinTower_spawnPhysicsShape_proxy(block);
        const std::vector<VelbinPhysObject*> all = pooled();
        const std::vector<VelbinPhysObject*> loose(all.begin() + long(pooledBefore), all.end());
        EXPECT_EQ(report.text().find("phys2b"), std::string::npos) << c.kind << ": no definition asked for";
        if (!c.spawns) {
            EXPECT_TRUE(loose.empty()) << c.kind;
            EXPECT_EQ(stacks().getFirstBouncingStack(), -1) << c.kind << ": no placeholder";
            continue;
        }
        ASSERT_EQ(loose.size(), 1u);
        auto* shape = static_cast<VelbinShapePhys*>(loose[0]);
        EXPECT_EQ(shape->mShape, c.kind);
        EXPECT_NEAR((shape->pos - CVector(2.0f, -4.0f, 6.0f)).length(), 0.0f, 1.0e-3f);
        // The script's velocity is used at its own length, about 5.83 here, and is not brought to
        // the 12 of a knocked-off shape. The scatter of up to 1.6 still applies.
        EXPECT_LE((launchVelocity(shape) - CVector(0.0f, 5.0f, -3.0f)).length(), 1.6f + 1.0e-3f);
        const int k = stacks().getFirstBouncingStack();
        ASSERT_TRUE(stacks().isLive(k));
        EXPECT_EQ(stack(k).mLastBasePos, CVector(2.0f, -4.0f, 6.0f));
        EXPECT_EQ(stack(k).mShape, c.kind);
        // Releases the placeholder, or the next case, which expects to find none, would see this
        // one.
        stacks().update(1.0f / 30.0f);
    }
}

// Eight landed stacks and two falling ones hold three shapes each, which makes the thirty bodies
// and thirty placeholders counted below.
TEST_F(StackDeathShapesTest, BlowingUpTenStacksOfThreeStartsThirtyShapesAndEmptiesTheTower) {
    std::vector<int> live;
    for (int p = 1; p <= 2; ++p) {
        for (int slot = 0; slot < 4; ++slot) {
            // The slot number doubles as the shape kind, so each platform carries four different
            // kinds.
            live.push_back(landedStack(p, slot, slot, 3));
        }
    }
    live.push_back(fallingStack(1, 0, Velbin::eShapeHeart, 3, 6.0f));
    live.push_back(fallingStack(2, 1, Velbin::eShapeCircle, 3, 4.0f));
    stacks().blowUpAllAliveStacks();
    EXPECT_EQ(pooled().size(), 30u);
    EXPECT_EQ(listedShapePhys().size(), 30u);
    for (int s : live) {
        // Blowing up does bring the counts to 0, whereas spawnDeathShape on its own leaves that to
        // its caller.
        EXPECT_EQ(stack(s).mCount, 0) << s;
    }
    for (int p = 0; p < mTower->numPlatforms(); ++p) {
        for (int slot = 0; slot < VelbinTower::kNumSlotRecords; ++slot) {
            // -1 marks an empty slot. Every slot record is checked, including those of platforms
            // that held no stack.
            EXPECT_EQ(platform(p)->mLandedStacks[slot], -1) << p << " " << slot;
        }
    }
    int placeholders = 0;
    for (int i = 0; i < VelbinStackMgr::kMaxStacks; ++i) {
        placeholders += stacks().isLive(i) && stack(i).mState == VelbinStack::eStackDeathShape;
        // Fails only for a live placeholder whose count is 0. Emptying the stacks must not empty
        // the placeholders made in the same call.
        EXPECT_TRUE(!stacks().isLive(i) || stack(i).mCount > 0 || stack(i).mState != VelbinStack::eStackDeathShape)
            << i << ": a placeholder keeps its shape for its frame";
    }
    EXPECT_EQ(placeholders, 30);
    // A single frame has to free both the thirty placeholders and the ten emptied stacks, since no
    // record may be live afterwards.
    frame();
    for (int i = 0; i < VelbinStackMgr::kMaxStacks; ++i) {
        EXPECT_FALSE(stacks().isLive(i)) << i;
    }
    EXPECT_TRUE(stacks().validate());
}

TEST_F(StackDeathShapesTest, TheWrongLookPlaysOncePerStackAndOnceMoreOnTheWayBack) {
    startDeathEffects();
    landedStack(1, 0, Velbin::eShapeStar, 2);
    landedStack(1, 1, Velbin::eShapeTriangle, 1);
    const int frozen = landedStack(2, 0, Velbin::eShapeSquare, 2);
    stack(frozen).mDeathType = Velbin::eShapeDeathFrozen;
    // The baseline is taken after a frame, so anything the hand-set frozen look starts is already
    // in it.
    frame();
    const int before = CFlarionRun::liveInstances();
    // Called twice before the frame to show that a repeat adds nothing. The effect goes by stack
    // and not by shape: three stacks holding five shapes add three.
    stacks().setAllStacksToWrongColor();
    stacks().setAllStacksToWrongColor();
    frame();
    EXPECT_EQ(CFlarionRun::liveInstances(), before + 3);
    stacks().setAllStacksToWrongColor();
    frame();
    EXPECT_EQ(CFlarionRun::liveInstances(), before + 3) << "already wrong: no change";
    // The three effects of the way back come on top of the first three, which are still live,
    // hence before + 6.
    stacks().setAllWrongColorStacksBackToNormal();
    stacks().setAllWrongColorStacksBackToNormal();
    frame();
    EXPECT_EQ(CFlarionRun::liveInstances(), before + 6);
    // The frozen look from before the swap is not brought back; the stack returns as a normal one.
    EXPECT_EQ(stack(frozen).mDeathType, Velbin::eShapeDeathNormal);
}

// Three stacks of equal height differ in death type: normal, frozen and burnt. The two that must
// not react are tried first, so whatever is counted later comes from the frozen one.
TEST_F(StackDeathShapesTest, OnlyAFrozenStackShattersOneShardAndOneSoundPerShape) {
    startDeathEffects();
    const char* cue = TowerGameTypeAsset::Sound::GetFileName(TowerGameTypeAsset::Sound::StackIceShatter);
    CSoundCueSetup cues({cue});
    // The loaded type is global and outlives the test, so it is saved here and put back at the
    // end.
    const Velbin::EGameType savedType = gGameTypeAssets.mLoadedType;
    gGameTypeAssets.mLoadedType = Velbin::eGameTypeTower;
    String error;
    CStrList warnings;
    ASSERT_TRUE(gGameTypeAssets.mSounds[TowerGameTypeAsset::Sound::StackIceShatter].cache(cue, error, warnings, false));
    const auto sounds = [] {
        return CSoundCueSetup::liveInstancesOf(
            VelbinGameTypeAssets::getSound(TowerGameTypeAsset::Sound::StackIceShatter));
    };

    const int plain = landedStack(1, 0, Velbin::eShapeStar, 3);
    const int frozen = landedStack(1, 1, Velbin::eShapeTriangle, 3);
    stack(frozen).mDeathType = Velbin::eShapeDeathFrozen;
    const int burnt = landedStack(1, 2, Velbin::eShapeCircle, 3);
    stack(burnt).mDeathType = Velbin::eShapeDeathBurnt;
    const int before = CFlarionRun::liveInstances();
    stacks().spawnIceShardsFromStack(plain);
    stacks().spawnIceShardsFromStack(burnt);
    EXPECT_EQ(CFlarionRun::liveInstances(), before);
    EXPECT_EQ(sounds(), 0);
    EXPECT_EQ(stack(burnt).mDeathType, Velbin::eShapeDeathBurnt);
    stacks().spawnIceShardsFromStack(frozen);
    EXPECT_EQ(CFlarionRun::liveInstances(), before + 3);
    // Shards and sounds both go by shape, so a stack of three gives three of each.
    EXPECT_EQ(sounds(), 3);
    EXPECT_EQ(stack(frozen).mDeathType, Velbin::eShapeDeathNormal);
    // The flag must be clear as well as the type. The frame that follows confirms that the return
    // to normal is not played as a change of look.
    EXPECT_FALSE(stack(frozen).mDeathTypeChanged);
    frame();
    EXPECT_EQ(CFlarionRun::liveInstances(), before + 3) << "looking normal again plays nothing";
    EXPECT_EQ(stack(frozen).mCount, 3) << "the shapes stay";

    // The sound table is global too, so its entry is set back to -1 before the cue goes away.
    gGameTypeAssets.mSounds[TowerGameTypeAsset::Sound::StackIceShatter] = -1;
    gGameTypeAssets.mLoadedType = savedType;
}

} // namespace
