// The players' nets: where a net sits on the pointer ray, which pool records it catches and
// what each catch counts, the dump zone, what their effects carry, and the glow released while
// the cursor is off screen.
#include "engine/ground/math/matrix.h"
#include "engine/media/effects/effect_instance.h"
#include "engine/media/effects/flarion.h"
#include "engine/render/mini3d.h"
#include "engine/scene/display_list.h"
#include "game/core/asset_names.h"
#include "game/core/nettable_pool.h"
#include "game/core/velbin_events.h"
#include "game/core/velbin_input.h"
#include "game/core/velbin_stats.h"
#include "game/tower/velbin_input_models.h"
#include "tests/game/tower/tower_effects.h"
#include "tests/game/tower/tower_play_fixture.h"
#include "tests/support/flarion_fixture.h"
#include "tests/support/mini3d_camera_guard.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

// The net and the records meant to be caught share this depth. With the camera at the origin
// looking down +z it is also their world z.
constexpr float kNetDepth = 20.0f;

// A camera at the origin looking down +z over a 640 x 480 window, a net of player 1 in the
// middle of the screen at depth 20, the pointer ray from the camera, and an empty pool.
class InputModelsTest : public ::testing::Test {
  protected:
    // The statistics, the pool, the camera and the input are globals, so each test starts from
    // known values. The cursor at 320, 240 and the ray along +z describe the same point, the
    // middle of the window.
    void SetUp() override {
        mSavedStats = gVelbinStats;
        gVelbinStats.clearAllStats();
        gNettableObjectPool.clear();
        CMini3D::setWindow(0.0f, 0.0f, 640.0f, 480.0f);
        CMini3D::setZoom(1.0f, eZoomAuto);
        CMini3D::setNearFarClippingPlane(1.0f, 5000.0f);
        CMini3D::setViewPosition(CVector(0.0f, 0.0f, 0.0f));
        CMini3D::setViewOrientation(kMatrixIdentity);
        CMini3D::setOrigin(CVector(0.0f, 0.0f, 0.0f));
        VelbinInput& in = *gVelbinInput;
        mSavedCursor[0] = in.mCursorX[kPlayer];
        mSavedCursor[1] = in.mCursorY[kPlayer];
        mSavedRay[0] = in.mRayOrigin[kPlayer];
        mSavedRay[1] = in.mRayDir[kPlayer];
        in.mCursorX[kPlayer] = 320.0f;
        in.mCursorY[kPlayer] = 240.0f;
        in.mRayOrigin[kPlayer] = CVector(0.0f, 0.0f, 0.0f);
        in.mRayDir[kPlayer] = CVector(0.0f, 0.0f, 1.0f);
        mNet = std::make_unique<VelbinInputModels>();
        mNet->mPlayer = kPlayer;
        mNet->mModelKind = VelbinInputModels::kModelNet;
        mNet->pos = CVector(0.0f, 0.0f, kNetDepth);
    }
    // Puts back the saved input and statistics. The pool has no saved copy and is simply emptied.
    void TearDown() override {
        mNet.reset();
        gNettableObjectPool.clear();
        VelbinInput& in = *gVelbinInput;
        in.mCursorX[kPlayer] = mSavedCursor[0];
        in.mCursorY[kPlayer] = mSavedCursor[1];
        in.mRayOrigin[kPlayer] = mSavedRay[0];
        in.mRayDir[kPlayer] = mSavedRay[1];
        gVelbinStats = mSavedStats;
    }
    // Returns the pool's index for the record, the number that a catch event carries in p0. An age
    // of -1 marks a record without an age, and bit n of the mask admits player n. Effects are off
    // by default here, so the counting tests need no effect system.
    int add(const CVector& at, ENettableObjectTypes type, float age = -1.0f, uint32_t mask = 0xFFFF,
            Velbin::EShape shape = Velbin::eShapeSquare) {
        VelbinNettableObjectsPool::Options options;
        options.mAge = age;
        options.mPlayerMask = mask;
        options.mShape = shape;
        options.mPlayEffect = false;
        return gNettableObjectPool.Add(at, 0.5f, type, options);
    }
    // The world point under a screen position at the net's depth.
    static CVector underScreen(float x, float y) {
        const float screen[3] = {x, y, kNetDepth};
        float world[3] = {};
        CMini3D::screenToWorld(screen, world);
        return CVector(world[0], world[1], world[2]);
    }

    static constexpr int kPlayer = 1;
    // As a member, the guard exists before SetUp moves the camera and outlasts TearDown, so it
    // covers the whole of each test.
    CMini3DCameraGuard mCamera;
    VelbinStats mSavedStats;
    float mSavedCursor[2] = {};
    CVector mSavedRay[2];
    std::unique_ptr<VelbinInputModels> mNet;
};

// The smoothed distance is 30 while the reach from origin to anchor is 43 - 3 = 40. Keeping the
// two different shows which of them each term uses: the base distance is the smoothed one, the
// correction scales with the reach.
TEST_F(InputModelsTest, NetSitsAtTheSmoothedDistanceLessAFortiethOfTheReachInTheMiddle) {
    const CVector o(1.0f, 2.0f, 3.0f), d(0.0f, 0.0f, 1.0f), anchor(1.0f, 2.0f, 43.0f);
    const float w = 640.0f, mid = 0.5f * w;
    // Cursor in the middle and over the anchor: k = 0, m = -0.025.
    const CVector n = VelbinInputModels::netPosition(o, d, anchor, 30.0f, mid, mid, w);
    // In numbers, 3 + 30 - 1 = 32.
    EXPECT_NEAR(n.z, 3.0f + 30.0f - 0.025f * 40.0f, 1e-4f);
    EXPECT_EQ(n.x, 1.0f);
    // At the window's edge the squared offset adds the whole reach.
    const CVector edge = VelbinInputModels::netPosition(o, d, anchor, 30.0f, w, w, w);
    // The cursor is 320 pixels from the middle of a half-width of 320, so the squared offset is 1
    // and the sum is 3 + 30 + 40 - 1 = 72.
    EXPECT_NEAR(edge.z, 3.0f + 30.0f + 40.0f - 0.025f * 40.0f, 1e-4f);
}

// Five records differ in one respect each, so that every reason for slipping through is tried by
// itself. Of the shapes with an age, 0.1 is too young and 0.3 is old enough; the one without an
// age is caught too.
TEST_F(InputModelsTest, YoungShapesAndForeignMasksSlipThroughWhileOthersAreCaughtWithEvent75) {
    CTowerEventLog log;
    const CVector here(0.0f, 0.0f, kNetDepth);
    const int young = add(here, eNettableShape, 0.1f);
    // Every bit but that of player 1 is set, so the mask is 0xFFFD and this net's player is the
    // one left out.
    const int foreign = add(here, eNettableShape, -1.0f, 0xFFFFu & ~(1u << kPlayer));
    const int ageless = add(here, eNettableShape, -1.0f, 0xFFFF, Velbin::eShapeHeart);
    const int old = add(here, eNettableShape, 0.3f);
    const int far = add(CVector(4.0f, 0.0f, kNetDepth), eNettableShape, -1.0f); // beside the rim
    mNet->updateCollisionWithNet(1.0f / 30.0f);

    std::vector<int> caught;
    for (const VelbinEvent& ev : log.mEvents) {
        if (ev.type == eVelbinEventNetCaught) {
            EXPECT_EQ(ev.player, kPlayer);
            caught.push_back(ev.p0);
        }
    }
    // The order counts as well: records are caught in the order in which they were added, which
    // decides the last caught kind checked below.
    EXPECT_EQ(caught, (std::vector<int>{ageless, old}));
    (void)young;
    (void)foreign;
    (void)far;
    EXPECT_EQ(gVelbinStats.getStat(eStatShapesNetted, kPlayer), 2);
    EXPECT_EQ(gVelbinStats.getStat(eStatShapesInNet, kPlayer), 2);
    // The heart was caught first and the square after it, so the square remains. The kind is
    // stored plus one, which keeps a cleared 0 from naming a kind.
    EXPECT_EQ(gVelbinStats.getStat(eStatLastCaughtShapeKindThisFrame, kPlayer), int(Velbin::eShapeSquare) + 1);
    EXPECT_EQ(gVelbinStats.getStat(eStatShapesNetted, 0), 0) << "another player's count stays";

    // A record that stays in the net is caught again on the next check.
    mNet->updateCollisionWithNet(1.0f / 30.0f);
    // A catch does not take the record out of the pool. The same two records count again, and 2 +
    // 2 = 4.
    EXPECT_EQ(gVelbinStats.getStat(eStatShapesNetted, kPlayer), 4);
}

// One penalty record stays in the pool for all the cases and is caught once per check. It takes
// three shapes or as many as there are: 7 becomes 4, while 2 becomes 0 and not -1.
TEST_F(InputModelsTest, PenaltyCatchesTakeUpToThreeNettedShapes) {
    struct Case {
        int before, after;
    };
    const Case cases[] = {{2, 0}, {7, 4}, {0, 0}, {3, 0}};
    add(CVector(0.0f, 0.0f, kNetDepth), eNettablePenalty);
    for (const Case& c : cases) {
        // The count is set afresh for each case, since the check before it has just lowered it.
        gVelbinStats.setStat(eStatShapesNetted, c.before, kPlayer);
        mNet->updateCollisionWithNet(1.0f / 30.0f);
        EXPECT_EQ(gVelbinStats.getStat(eStatShapesNetted, kPlayer), c.after) << c.before;
    }
}

// Half is an integer division, so 3 dumps 1, 8 dumps 4 and 1 dumps 0. The scales fit 0.4 for each
// shape with a ceiling of 2.0: 3 gives 1.2, whereas 8 would give 3.2 and is held at 2.0.
TEST_F(InputModelsTest, DumpingInTheZonePoursHalfTheShapesIntoStatistic29) {
    struct Case {
        int inNet, dumped;
        float scale;
    };
    const Case cases[] = {{3, 1, 1.2f}, {8, 4, 2.0f}, {1, 0, 0.4f}};
    // This point lies inside the dump zone. The later one at x = 90 has the same height, so only
    // the horizontal limit separates them.
    mNet->pos = underScreen(40.0f, 130.0f);
    for (const Case& c : cases) {
        gVelbinStats.clearAllStats();
        gVelbinStats.setStat(eStatShapesInNet, c.inNet, kPlayer);
        mNet->updateCollisionWithNet(1.0f / 30.0f);
        // The dumped count is read with player -1, while the count in the net belongs to the net's
        // player.
        EXPECT_EQ(gVelbinStats.getStat(eStatShapesDumpedFromNet, -1), c.dumped) << c.inNet;
        // The net is emptied completely, not by the half that was dumped, even when that half is
        // 0.
        EXPECT_EQ(gVelbinStats.getStat(eStatShapesInNet, kPlayer), 0) << c.inNet;
        EXPECT_NEAR(VelbinInputModels::pourScale(c.inNet), c.scale, 1e-6f);
    }

    // Outside the zone nothing is poured.
    gVelbinStats.clearAllStats();
    gVelbinStats.setStat(eStatShapesInNet, 3, kPlayer);
    mNet->pos = underScreen(90.0f, 130.0f);
    mNet->updateCollisionWithNet(1.0f / 30.0f);
    EXPECT_EQ(gVelbinStats.getStat(eStatShapesInNet, kPlayer), 3);
    EXPECT_EQ(gVelbinStats.getStat(eStatShapesDumpedFromNet, -1), 0);
}

// What the effects of a catch and of a pour carry: the sort bias their display-list nodes take
// (1000 for a catch, 99999 for the pour) and the pour's scale, which it keeps as its duration.
TEST_F(InputModelsTest, CatchAndPourEffectsCarryTheirSortBiasesAndThePourItsScale) {
    CFlarionRun effects;
    CTempDisc disc;
    const char* netted = TowerGameTypeAsset::Effect::GetFileName(TowerGameTypeAsset::Effect::ShapeNetted);
    const char* pour = TowerGameTypeAsset::Effect::GetFileName(TowerGameTypeAsset::Effect::UINetPour);
    String error;
    // Both effects have to be cached before the first catch, so that the checks below have
    // instances to find.
    ASSERT_TRUE(towerCacheTestEffect(disc, netted, error)) << static_cast<const char*>(error);
    ASSERT_TRUE(towerCacheTestEffect(disc, pour, error)) << static_cast<const char*>(error);
    // What the effect's node takes from the instance's chain callback.
    const auto biasOf = [](const CEffectInstance* effect) {
        CDisplayListNode node{};
        auto list = std::make_unique<CDisplayList>();
        if (effect && effect->mChainCallback) {
            effect->mChainCallback(*list, &node, effect->mChainData);
        }
        return node.sortBias;
    };

    VelbinNettableObjectsPool::Options shown;
    shown.mPlayEffect = true;
    const struct {
        const char* what;
        ENettableObjectTypes type;
    } catches[] = {{"a shape", eNettableShape}, {"another object", eNettableOther}};
    for (const auto& c : catches) {
        // Each pass keeps only its own record, so the newest effect belongs to the kind under
        // test.
        gNettableObjectPool.clear();
        gNettableObjectPool.Add(CVector(0.0f, 0.0f, kNetDepth), 0.5f, c.type, shown);
        mNet->mNetTimer = 1.0f; // past the gap between effects of other objects
        mNet->updateCollisionWithNet(1.0f / 30.0f);
        const CEffectInstance* effect = towerNewestEffect(netted);
        ASSERT_NE(effect, nullptr) << c.what;
        EXPECT_EQ(biasOf(effect), 1000.0f) << c.what;
    }

    // With no record left, a pour depends only on the count that each case sets.
    gNettableObjectPool.clear();
    mNet->pos = underScreen(40.0f, 130.0f);
    const struct {
        int inNet;
        float scale;
    } pours[] = {{3, 1.2f}, {8, 2.0f}, {1, 0.4f}};
    for (const auto& c : pours) {
        // The statistics need no clearing between cases, as each pour has already emptied the net.
        gVelbinStats.setStat(eStatShapesInNet, c.inNet, kPlayer);
        mNet->updateCollisionWithNet(1.0f / 30.0f);
        const CEffectInstance* effect = towerNewestEffect(pour);
        ASSERT_NE(effect, nullptr) << c.inNet;
        // A single shape still pours, with a scale of 0.4, although half of one rounds down to no
        // dumped shape.
        EXPECT_NEAR(effect->mDuration, c.scale, 1e-6f) << c.inNet;
        EXPECT_EQ(biasOf(effect), 99999.0f) << c.inNet;
    }
}

// Drawing is also where the glow is dropped: addToDisplayList zeroes the handle when the cursor is
// off screen or the model is not a net, and must cope with a handle that finds no effect.
TEST_F(InputModelsTest, OffScreenTheGlowIsReleased) {
    VelbinInput& in = *gVelbinInput;
    CDisplayList list;
    mNet->mEffect = 12345; // a handle the effects system does not know
    mNet->addToDisplayList(list);
    EXPECT_EQ(mNet->mEffect, 12345) << "on screen the glow stays";
    // A cursor at -128 lies to the left of the window.
    in.mCursorX[kPlayer] = -128.0f;
    mNet->addToDisplayList(list);
    EXPECT_EQ(mNet->mEffect, 0);

    // The cursor returns to the screen and the handle is set again, so only the change to the
    // hammer can release it this time.
    in.mCursorX[kPlayer] = 320.0f;
    mNet->mEffect = 12345;
    mNet->mModelKind = VelbinInputModels::kModelHammer;
    mNet->addToDisplayList(list);
    EXPECT_EQ(mNet->mEffect, 0) << "no net, no glow";
}

// Tests the predicate alone; the tower test below shows that process() obeys it. An origin
// coordinate may reach 32767 but not 32768. The direction must have unit length: 0.6 and 0.8 give
// 0.36 + 0.64 = 1, while 1.01 and a zero vector are refused.
TEST_F(InputModelsTest, OnlyUsableRaysMoveTheNet) {
    struct Case {
        CVector origin, dir;
        bool usable;
    };
    const Case cases[] = {
        {CVector(0.0f, 0.0f, 0.0f), CVector(0.0f, 0.0f, 1.0f), true},
        {CVector(32767.0f, -32767.0f, 0.0f), CVector(0.6f, 0.8f, 0.0f), true},
        {CVector(32768.0f, 0.0f, 0.0f), CVector(0.0f, 0.0f, 1.0f), false},
        {CVector(0.0f, 0.0f, 0.0f), CVector(0.0f, 0.0f, 1.01f), false},
        {CVector(0.0f, 0.0f, 0.0f), CVector(0.0f, 0.0f, 0.0f), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isNetRayUsable(c.origin, c.dir), c.usable) << c.origin.x << " " << c.dir.z;
    }
}

} // namespace

// ---- On a tower in play ----

class InputModelsTowerTest : public CTowerPlayFixture {
  protected:
    // A test's nets are locals and are already gone by now, so the tower's pointers to them are
    // cleared before the base class takes the tower down. The tower is null if a test ended before
    // it built one.
    void TearDown() override {
        if (mTower) {
            for (VelbinInputModels*& models : mTower->mInputModels) {
                models = nullptr;
            }
        }
        VelbinInput& in = *gVelbinInput;
        in.mCursorX[0] = mSavedCursor[0];
        in.mCursorY[0] = mSavedCursor[1];
        in.mRayOrigin[0] = mSavedRay[0];
        in.mRayDir[0] = mSavedRay[1];
        CTowerPlayFixture::TearDown();
    }
    // Each test calls this before it changes any input, because TearDown writes the saved values
    // back without checking that they were taken.
    void saveInput() {
        const VelbinInput& in = *gVelbinInput;
        mSavedCursor[0] = in.mCursorX[0];
        mSavedCursor[1] = in.mCursorY[0];
        mSavedRay[0] = in.mRayOrigin[0];
        mSavedRay[1] = in.mRayDir[0];
    }

    float mSavedCursor[2] = {};
    CVector mSavedRay[2];
};

TEST_F(InputModelsTowerTest, TheTowerGivesItsPlatformDepthAndSetsOnlyTheModelsItHas) {
    saveInput();
    playTypes({eTowerPlatChute, eTowerPlatStandard, eTowerPlatTerminal});
    ASSERT_NE(mTower->curPlatform(), nullptr);
    CVector depth;
    ASSERT_TRUE(mTower->getCursorDepthPoint(depth));
    // The depth point takes its height from the current platform.
    EXPECT_EQ(depth.y, mTower->curPlatform()->pos.y);

    auto owned = std::make_unique<VelbinInputModels>(); // actors live at 32-bit addresses
    VelbinInputModels& net = *owned;
    // The net is linked by hand in player 2's place, so the calls that follow have exactly one
    // model they could reach.
    mTower->mInputModels[2] = &net;
    mTower->setInputModelKind(2, VelbinInputModels::kModelNet);
    EXPECT_EQ(net.getState(), VelbinInputModels::kModelNet);
    mTower->setInputModelKind(1, VelbinInputModels::kModelHammer); // player 1 has no actor
    // Neither 4 nor -1 names a player's place; both must be ignored rather than used as an index.
    mTower->setInputModelKind(4, VelbinInputModels::kModelHammer);
    mTower->setInputModelKind(-1, VelbinInputModels::kModelHammer);
    // None of the three hammer requests reached player 2's net.
    EXPECT_EQ(net.getState(), VelbinInputModels::kModelNet);
    // The pointer is cleared before the local owner destroys the net.
    mTower->mInputModels[2] = nullptr;
}

// A net that may act keeps its glow, sorted with a bias of 1000; one that may not has none.
TEST_F(InputModelsTowerTest, TheGlowOfANetThatMayActSortsWithItsBias) {
    CFlarionRun effects;
    saveInput();
    playTypes({eTowerPlatChute, eTowerPlatStandard, eTowerPlatTerminal});
    const char* glow = TowerGameTypeAsset::Effect::GetFileName(TowerGameTypeAsset::Effect::UINet);
    String error;
    ASSERT_TRUE(towerCacheTestEffect(mLevel->disc(), glow, error)) << static_cast<const char*>(error);
    auto owned = std::make_unique<VelbinInputModels>();
    VelbinInputModels& net = *owned;
    net.mPlayer = 0;
    net.mTower = mTower;
    // The glow depends on this flag: process() starts it while the flag is set, and once it is
    // cleared the next call releases it and zeroes the handle.
    net.mActive = true;
    net.process(0.1f);
    ASSERT_NE(net.mEffect, 0);
    // The net holds a handle and not a pointer, so the instance has to be looked up before its
    // callback can be run.
    const CEffectInstance* effect = gFlarion->getEffectInstanceFromHandle(net.mEffect);
    ASSERT_NE(effect, nullptr);
    ASSERT_NE(effect->mChainCallback, nullptr);
    CDisplayListNode node{};
    auto list = std::make_unique<CDisplayList>();
    effect->mChainCallback(*list, &node, effect->mChainData);
    EXPECT_EQ(node.sortBias, 1000.0f);
    net.mActive = false;
    net.process(0.1f);
    EXPECT_EQ(net.mEffect, 0);
}

TEST_F(InputModelsTowerTest, TheNetFollowsTheRayToTheCurrentPlatformLessAFortiethInTheMiddle) {
    saveInput();
    playTypes({eTowerPlatChute, eTowerPlatStandard, eTowerPlatTerminal});
    const CVector anchor = mTower->curPlatform()->pos;
    // The eye stands 40 units before the platform along z, which makes the reach 40 and the
    // expected correction 0.025 * 40 = 1. The net should settle at eye.z + 39.
    const CVector eye = anchor - CVector(0.0f, 0.0f, 40.0f);
    CMini3DCameraGuard camera;
    CMini3D::setWindow(0.0f, 0.0f, 640.0f, 480.0f);
    CMini3D::setZoom(1.0f, eZoomAuto);
    CMini3D::setNearFarClippingPlane(1.0f, 5000.0f);
    CMini3D::setViewPosition(eye);
    CMini3D::setViewOrientation(kMatrixIdentity);
    CMini3D::setOrigin(CVector(0.0f, 0.0f, 0.0f));
    VelbinInput& in = *gVelbinInput;
    in.mCursorX[0] = 320.0f;
    in.mCursorY[0] = 240.0f;
    in.mRayOrigin[0] = eye;
    in.mRayDir[0] = CVector(0.0f, 0.0f, 1.0f);

    auto owned = std::make_unique<VelbinInputModels>();
    VelbinInputModels& net = *owned;
    net.mPlayer = 0;
    net.mTower = mTower;
    net.mModelKind = VelbinInputModels::kModelNet;
    // At 1/10 s the smoothing takes the whole distance at once.
    net.process(0.1f);
    EXPECT_NEAR(net.mDist, 40.0f, 1e-4f);
    EXPECT_NEAR(net.pos.z, eye.z + 40.0f - 0.025f * 40.0f, 1e-3f);
    EXPECT_NEAR(net.pos.x, eye.x, 1e-4f);
    EXPECT_EQ(net.mEffect, 0) << "an inactive net has no glow";

    // A ray that is not of unit length leaves the net where it was.
    const CVector before = net.pos;
    // Had this direction been used, its double length would have carried the net well past its old
    // z, so an unchanged z shows that the ray was refused.
    in.mRayDir[0] = CVector(0.0f, 0.0f, 2.0f);
    net.process(0.1f);
    EXPECT_EQ(net.pos.z, before.z);

    // The hammer kind places nothing.
    in.mRayDir[0] = CVector(0.0f, 0.0f, 1.0f);
    // This ray is usable and starts 5 units to the side. A net would follow it in x, so only the
    // hammer kind explains the unchanged position.
    in.mRayOrigin[0] = eye + CVector(5.0f, 0.0f, 0.0f);
    net.mModelKind = VelbinInputModels::kModelHammer;
    net.process(0.1f);
    EXPECT_EQ(net.pos.x, before.x);
}
