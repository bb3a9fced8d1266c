// The tower's drawing and selection rings on written levels: the stack size the trapdoors are
// likely to see, the slot rings over the active columns, the shooter prompt's blink, the hammers
// in flight, and the display-list nodes of the rings and paths holding small snapshots of what
// they draw.
#include "engine/ground/math/matrix.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/scene/display_list.h"
#include "game/core/asset_sets.h"
#include "game/tower/tower_vectors.h"
#include "game/tower/velbin_platform.h"
#include "game/tower/velbin_tower.h"
#include "tests/game/tower/tower_play_fixture.h"
#include "tests/support/temp_disc.h"
#include "tests/support/tower_level_writer.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>

namespace {

class TowerDrawTest : public CTowerPlayFixture {
  protected:
    // Dropping with platform 1 in view: the rings show the columns falling onto it.
    VelbinPlatform* drawDropping() {
        mTower->mState = VelbinTower::eDropping;
        mTower->mCurPlatformIdx = 1;
        mTower->mVisiblePlatformIdx = 1;
        return platform(1);
    }
    void drawActiveColumns(VelbinPlatform* columnsOf, std::initializer_list<int> columns) {
        for (bool& active : columnsOf->mActiveSlots) {
            active = false;
        }
        for (int r : columns) {
            columnsOf->mActiveSlots[r] = true;
        }
    }
    void drawSettle() {
        for (int i = 0; i < 200; ++i) {
            mTower->updateSlotSelectionRings(1.0f / 30.0f);
        }
    }
};

TEST_F(TowerDrawTest, LikelyStackSizesGrowToBreakEachTrapdoor) {
    playTypes({eTowerPlatChute, eTowerPlatStandard, eTowerPlatStandard, eTowerPlatStandard, eTowerPlatTerminal});
    const struct {
        int initial;
        int tds[4]; // platforms 0 to 3
        int likely[4];
    } cases[] = {
        {2, {0, 1, 3, 4}, {2, 2, 4, 4}},
        {1, {0, 2, 3, 5}, {1, 1, 3, 6}},
        {3, {0, 0, 0, 7}, {3, 3, 3, 9}}, // a zero strength leaves the size
    };
    for (const auto& c : cases) {
        mTower->mChute.mInitalStackSize = c.initial;
        for (int p = 0; p < 4; ++p) {
            platform(p)->mTDS = c.tds[p];
        }
        for (int p = 0; p < 4; ++p) {
            EXPECT_EQ(mTower->getStackSizeLikelyToLandOnPlatformBasedOnTDS(p), c.likely[p])
                << "initial " << c.initial << ", platform " << p;
        }
    }
    // A boss's lock of the trapdoor is not what the stacks must break.
    platform(2)->mTDSLocked = true;
    ASSERT_EQ(platform(2)->TDS(), 9001);
    EXPECT_EQ(mTower->getStackSizeLikelyToLandOnPlatformBasedOnTDS(3), 9);
}

TEST_F(TowerDrawTest, ThreeActiveColumnsShowThreeRingsAndParkTheOthersInTheVoid) {
    playTypes({eTowerPlatChute, eTowerPlatStandard, eTowerPlatTerminal}, {{"mStage.mNumSlots", "5"}});
    VelbinPlatform* inView = drawDropping();
    drawActiveColumns(inView, {1, 3, 4});
    // The columns over the platforms on either side are not the ones shown.
    drawActiveColumns(platform(0), {0, 2});
    drawActiveColumns(platform(2), {2});
    drawSettle();
    const int radial[3] = {1, 3, 4};
    for (int n = 0; n < 3; ++n) {
        EXPECT_TRUE(mTower->mSlotRecords[n].mActive) << n;
        EXPECT_EQ(mTower->mSlotRecords[n].mRadialPos, radial[n]) << n;
        const CVector& drawn = mTower->mSSRs[n].drawValues().mPos;
        EXPECT_EQ(drawn, mTower->mSlotRecords[n].mPos) << n;
        // Over its column's slot at the ring's radius, 0.5 above the empty slot.
        const CVector slot = platform(1)->getCurPlatformSlotPos(ConvertToPS(RadialPos(radial[n]), platform(1)));
        EXPECT_NEAR((drawn - (slot + platform(1)->mCurUp * 0.5f)).length(), 0.0f, 1.0e-3f) << n;
    }
    for (int n = 3; n < 5; ++n) {
        EXPECT_FALSE(mTower->mSlotRecords[n].mActive) << n;
        EXPECT_EQ(mTower->mSSRs[n].drawValues().mPos, mTower->theVoid()) << n;
    }
    EXPECT_EQ(mTower->mSelectedRadialPos, 1) << "the first active ring's position";

    // A landed stack lifts its ring by its height, each creature by 7.3 more (none here).
    const int s = landedStack(1, ConvertToPS(RadialPos(3), platform(1)).val(), 0, 2);
    stack(s).mStateTime = 1.0f;
    drawSettle();
    const CVector slot = platform(1)->getCurPlatformSlotPos(ConvertToPS(RadialPos(3), platform(1)));
    EXPECT_NEAR((mTower->mSlotRecords[1].mPos - (slot + platform(1)->mCurUp * (2.0f * 1.04f + 0.5f))).length(), 0.0f,
                1.0e-3f);

    // While rising the rings mark the columns the butterflies lift from the platform below, under P.
    mTower->mState = VelbinTower::eRising;
    drawSettle();
    EXPECT_TRUE(mTower->mSlotRecords[0].mActive);
    EXPECT_EQ(mTower->mSlotRecords[0].mRadialPos, 2);
    EXPECT_FALSE(mTower->mSlotRecords[1].mActive);
    const CVector lifted = platform(1)->getCurPlatformSlotPos(ConvertToPS(RadialPos(2), platform(1)));
    EXPECT_NEAR((mTower->mSlotRecords[0].mPos - (lifted - platform(1)->mCurUp * 1.6f)).length(), 0.0f, 1.0e-3f);

    // No column in play: ring 0 marks the selected position; while returning to the chute too.
    drawActiveColumns(inView, {});
    mTower->mSelectedRadialPos = 2;
    mTower->mState = VelbinTower::eReturningToChute;
    drawSettle();
    EXPECT_TRUE(mTower->mSlotRecords[0].mActive);
    EXPECT_EQ(mTower->mSlotRecords[0].mRadialPos, 2);
    for (int n = 1; n < 5; ++n) {
        EXPECT_FALSE(mTower->mSlotRecords[n].mActive) << n;
    }
    // After a loss nothing shows.
    mTower->mState = VelbinTower::ePostGameLostIdle;
    drawActiveColumns(inView, {0});
    drawSettle();
    for (int n = 0; n < 5; ++n) {
        EXPECT_FALSE(mTower->mSlotRecords[n].mActive) << n;
    }
}

TEST_F(TowerDrawTest, ARingWithinATenthOfAFootSnapsOntoItsPlace) {
    playTypes({eTowerPlatChute, eTowerPlatStandard, eTowerPlatTerminal});
    VelbinPlatform* inView = drawDropping();
    drawActiveColumns(inView, {0});
    drawSettle();
    const CVector place = mTower->mSlotRecords[0].mPos;
    const float dt = 1.0f / 30.0f;
    const struct {
        CVector away;
        float left; // of the distance after one frame
    } cases[] = {
        {CVector(0.05f, 0.0f, 0.0f), 0.0f},
        {CVector(0.0f, 0.0f, -0.099f), 0.0f},
        {CVector(1.0f, 0.0f, 0.0f), 1.0f - 6.0f * dt},
        {CVector(0.0f, -3.0f, 0.0f), 3.0f * (1.0f - 6.0f * dt)},
    };
    for (const auto& c : cases) {
        mTower->mSlotRecords[0].mPos = place + c.away;
        mTower->updateSlotSelectionRings(dt);
        EXPECT_NEAR((mTower->mSlotRecords[0].mPos - place).length(), c.left, 1.0e-4f) << c.away.length();
    }
    mTower->mSlotRecords[0].mPos = place + CVector(0.05f, 0.0f, 0.0f);
    mTower->updateSlotSelectionRings(dt);
    EXPECT_EQ(mTower->mSlotRecords[0].mPos, place) << "exactly";
}

TEST_F(TowerDrawTest, TheEasingHelpersLandOnTheirTargets) {
    using VelbinTowerMath::LerpTo;
    EXPECT_FLOAT_EQ(LerpTo(1.995f, 2.0f, 0.1f, 6.0f), 2.0f);
    EXPECT_FLOAT_EQ(LerpTo(1.0f, 2.0f, 0.1f, 6.0f), 1.0f * 0.4f + 2.0f * 0.6f);
    EXPECT_FLOAT_EQ(LerpTo(2.02f, 2.0f, 0.1f, 5.0f), 2.02f * 0.5f + 2.0f * 0.5f) << "further than 0.01 eases";
    EXPECT_NEAR(VelbinTowerMath::AngleBetween(CVector(1, 0, 0), CVector(0, 3, 0)), 1.5707964f, 1.0e-6f);
    EXPECT_NEAR(VelbinTowerMath::AngleBetween(CVector(1, 0, 0), CVector(-2, 0, 0)), 3.1415927f, 1.0e-6f);
    const CVector half = VelbinTowerMath::HalfVector(CVector(2, 0, 0), CVector(0, 0, 5));
    EXPECT_NEAR(half.x, 0.70710677f, 1.0e-6f);
    EXPECT_NEAR(half.z, 0.70710677f, 1.0e-6f);
    EXPECT_EQ(VelbinTowerMath::HalfVector(CVector(1, 0, 0), CVector(-1, 0, 0)), CVector(0, 0, 0));
    EXPECT_EQ(VelbinTowerMath::HalfVector(CVector(0, 0, 0), CVector(0, 0, 0)), CVector(0, 0, 0));
}

TEST_F(TowerDrawTest, TheShooterPromptBlinksWithTheTowersToggle) {
    playTypes({eTowerPlatChute, eTowerPlatStandard, eTowerPlatStandard, eTowerPlatTerminal});
    platform(1)->mIsShooter = true;
    mTower->mCurPlatformIdx = 2;
    platform(2)->mShooterState = 2;
    mTower->mBlinkOn = 1;
    EXPECT_EQ(mTower->shooterPromptImage(), TowerGameTypeAsset::Image::UiWiimoteControlPad);
    mTower->mBlinkOn = 0;
    EXPECT_EQ(mTower->shooterPromptImage(), TowerGameTypeAsset::Image::UiWiimoteControlPadDownPressed);
    // The tower's own toggle flips it every half second of play.
    const int before = mTower->shooterPromptImage();
    bool flipped = false;
    for (int i = 0; i < 40 && !flipped; ++i) {
        mTower->update(1.0f / 30.0f);
        mTower->mCurPlatformIdx = 2;
        flipped = mTower->shooterPromptImage() != before;
    }
    EXPECT_TRUE(flipped);
    mTower->mBlinkOn = 1;
    platform(2)->mShooterState = 1;
    EXPECT_EQ(mTower->shooterPromptImage(), -1) << "the shooter is not waiting";
    platform(2)->mShooterState = 2;
    platform(1)->mIsShooter = false;
    EXPECT_EQ(mTower->shooterPromptImage(), -1) << "no shooter above";
    platform(0)->mIsShooter = true;
    mTower->mCurPlatformIdx = 1;
    platform(1)->mShooterState = 2;
    EXPECT_EQ(mTower->shooterPromptImage(), -1) << "the chute above never prompts";
}

// Every hammer in flight is the environment's hammer model at its place, turned by its spin about
// its own X axis and then by its orientation, sorted with a bias of 1000.
TEST_F(TowerDrawTest, HammersInFlightAreOnTheDisplayListSpinningAboutTheirOwnAxis) {
    playTypes({eTowerPlatChute, eTowerPlatStandard, eTowerPlatTerminal});
    constexpr float kHalf = 0.35f;
    constexpr float kHeight = 1.7f;
    addFeatureModel(mLevel->disc(), "DrawTestHammer", kHalf, kHeight);
    mLevel->disc().mount();
    CModelInstance& slot = gEnvironmentAssets.mModels[EnvironmentAsset::Model::HammerG];
    ASSERT_TRUE(slot.setModelName("DrawTestHammer.smf"));
    String error;
    CStrList warnings;
    ASSERT_TRUE(slot.cache(error, warnings, false)) << static_cast<const char*>(error);

    const CVector places[2] = {CVector(1.0f, 2.0f, 3.0f), CVector(-4.0f, 5.0f, -6.0f)};
    const CQuat orientation = quatRotAxis(0.6f, kUnitVectorY);
    const CQuat spin = quatRotAxis(1.1f, CVector(1.0f, 0.0f, 0.0f));
    for (const CVector& at : places) {
        VelbinTower::ThrowingHammer& h = mTower->mThrownHammers.add();
        h = VelbinTower::ThrowingHammer();
        h.mPos = at;
        h.mOrientation = orientation;
        h.mSpin = spin;
    }
    auto list = displayListSeeing(CVector(-1000.0f, -1000.0f, -1000.0f), CVector(1000.0f, 1000.0f, 1000.0f));
    mTower->addToDisplayList(*list);
    EXPECT_EQ(list->instanceDepth, 0);

    CMatrix turn;
    turn.fromQuatL2P(orientation);
    CMatrix roll;
    roll.fromQuatL2P(spin);
    // The hammer's own axes: X only turned, Y rolled about X first.
    const CVector wantX = turn.xformB2I(CVector(1.0f, 0.0f, 0.0f));
    const CVector wantY = turn.xformB2I(roll.xformB2I(kUnitVectorY));
    int found = 0;
    for (int i = 0; i < list->numNodes; ++i) {
        const CDisplayListNode& n = list->nodes[i];
        if (std::fabs(n.halfExtents.x - kHalf) > 1.0e-4f || std::fabs(n.halfExtents.y - 0.5f * kHeight) > 1.0e-4f) {
            continue;
        }
        ASSERT_LT(found, 2);
        EXPECT_EQ(n.position, places[found]) << "in the order thrown";
        EXPECT_NEAR((n.orientation.xformB2I(CVector(1.0f, 0.0f, 0.0f)) - wantX).length(), 0.0f, 1.0e-5f);
        EXPECT_NEAR((n.orientation.xformB2I(kUnitVectorY) - wantY).length(), 0.0f, 1.0e-5f);
        EXPECT_EQ(n.sortBias, 1000.0f);
        ++found;
    }
    EXPECT_EQ(found, 2);
}

// The button prompt shows for a frame each time the middle-of-game update marks an SA shown.
TEST_F(TowerDrawTest, TheButtonPromptTakesTheSAMarkForOneFrame) {
    playTypes({eTowerPlatChute, eTowerPlatStandard, eTowerPlatTerminal});
    mTower->mSAShowing = true;
    mTower->renderLast();
    EXPECT_FALSE(mTower->mSAShowing);
    mTower->renderLast();
    EXPECT_FALSE(mTower->mSAShowing);
}

// The ring and path nodes draw what the tower was when the list was built, from small copies of
// those values: never a copy of the tower or of a widget.
TEST_F(TowerDrawTest, RingAndPathNodesHoldSmallSnapshotsOfWhatTheyDraw) {
    playTypes({eTowerPlatChute, eTowerPlatStandard, eTowerPlatTerminal});
    VelbinPlatform* inView = drawDropping();
    drawActiveColumns(inView, {0, 2});
    drawSettle();
    mTower->mShapePathMarkerPos = CVector(1.0f, 2.0f, 3.0f);
    mTower->mShapePathMarkerUp = CVector(0.0f, 1.0f, 0.0f);
    const VelbinTower::SPlatSelRingSnapshot ring = mTower->platSelRingSnapshot();
    const VelbinTower::SShapePathsSnapshot paths = mTower->shapePathsSnapshot();
    VelbinSSR::SDrawValues widgets[5];
    for (int n = 0; n < 5; ++n) {
        widgets[n] = mTower->mSSRs[n].drawValues();
    }

    auto list = std::make_unique<CDisplayList>();
    mTower->addToDisplayList(*list);
    EXPECT_EQ(list->instanceDepth, 0);
    EXPECT_LT(list->userDataUsed, 4096) << "no tower-sized copies";

    // What was built stays: the tower moves on after the list was built.
    mTower->mShapePathMarkerPos = CVector(-7.0f, -7.0f, -7.0f);
    mTower->mSlotRecords[0].mPos = CVector(-7.0f, -7.0f, -7.0f);
    mTower->mSSRs[0].setPos(CVector(-7.0f, -7.0f, -7.0f));
    int ringNodes = 0;
    int markerNodes = 0;
    int pathNodes = 0;
    for (int i = 0; i < list->numNodes; ++i) {
        const CDisplayListNode& node = list->nodes[i];
        if (node.callback == list->nodes[0].callback || !node.userData) {
            continue; // the tower's own node
        }
        // Told apart by what they hold: each kind's values at list-building time.
        const auto* p = static_cast<const VelbinTower::SShapePathsSnapshot*>(node.userData);
        const auto* m = static_cast<const VelbinTower::SPlatSelRingSnapshot*>(node.userData);
        const auto* w = static_cast<const VelbinSSR::SDrawValues*>(node.userData);
        if (p->mMarkerPos == paths.mMarkerPos && p->mRings[0].mPos == paths.mRings[0].mPos &&
            p->mRings[1].mRadialPos == paths.mRings[1].mRadialPos && p->mNumPlatforms == paths.mNumPlatforms) {
            ++pathNodes;
        } else if (m->mMarkerPos == ring.mMarkerPos && m->mMarkerUp == ring.mMarkerUp) {
            ++markerNodes;
        } else {
            for (const VelbinSSR::SDrawValues& want : widgets) {
                if (w->mActive == want.mActive && w->mPos == want.mPos && w->mAxis == want.mAxis &&
                    w->mEye == want.mEye && w->mRadius == want.mRadius) {
                    ++ringNodes;
                    break;
                }
            }
        }
    }
    EXPECT_EQ(ringNodes, 5);
    EXPECT_EQ(markerNodes, 1);
    EXPECT_EQ(pathNodes, 1);

    // Suppressed for one pass: no ring nodes, and the next pass has them again.
    mTower->mSuppressSlotRings = true;
    auto suppressed = std::make_unique<CDisplayList>();
    mTower->addToDisplayList(*suppressed);
    EXPECT_EQ(suppressed->numNodes, list->numNodes - 5);
    EXPECT_FALSE(mTower->mSuppressSlotRings);
    // An attack character whose model did not load is not drawn, and nothing stops.
    mTower->mAttackCharacter.mModel.setModelName("");
    ASSERT_FALSE(mTower->mAttackCharacter.mModel.isModelLoaded());
    mTower->mAttackCharacter.mTimer = 4.0f;
    auto attack = std::make_unique<CDisplayList>();
    mTower->addToDisplayList(*attack);
    EXPECT_EQ(attack->numNodes, list->numNodes);
    mTower->mAttackCharacter.mTimer = VelbinTower::PrinceAttackCharacter::kNeverShown;

    // After a loss the marker's ring and the paths are not drawn.
    mTower->mState = VelbinTower::ePostGameLostIdle;
    auto lost = std::make_unique<CDisplayList>();
    mTower->addToDisplayList(*lost);
    EXPECT_EQ(lost->numNodes, list->numNodes - 2);
}

} // namespace
