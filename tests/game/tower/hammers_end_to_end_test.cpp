// Thrown hammers on a written level at table row 20, played from an input file on the virtual
// clock: each A press of the file throws a hammer along the scripted pointer, which is aimed by
// projecting the target's world point through the tower's camera. The first hammer knocks the
// creature on a slot off, the second breaks on the hammer blocker in front of its aim, two more
// destroy the shooter (two hammer lives), and one thrown at the wreck flies on through it.
#include "engine/media/anim/skeletal_system.h"
#include "engine/render/mini3d.h"
#include "game/actors/velbin_blocking_volume.h"
#include "game/core/velbin_input.h"
#include "game/core/velbin_stats.h"
#include "game/screens/screen_mgr.h"
#include "game/tower/tower_vectors.h"
#include "game/tower/velbin_blocking_volume_shooter.h"
#include "game/tower/velbin_hammer_blocker.h"
#include "game/tower/velbin_pibbet.h"
#include "game/tower/velbin_tower.h"
#include "tests/game/tower/creatures_fixture.h"
#include "tests/game/tower/tower_test_screens.h"
#include "tests/support/controls_fixture.h"
#include "tests/support/crowd_model_writer.h"
#include "tests/support/mini3d_camera_guard.h"
#include "tests/support/temp_disc.h"
#include "tools/content/input_script_writer.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr float kHeDt = 1.0f / 60.0f; // one retrace a frame
constexpr int kHeTableIndex = 20;     // the first level with hammers
constexpr int kHeShooterLives = 2;
constexpr float kHeHammerRadius = 0.5f;
constexpr float kHeBlockerHalfAxis = 1.0f;
constexpr float kHeBlockerRadius = 2.0f;
// The shooter and the blocker stand off the tower, in front of the camera of platform 1 (which
// is at (0, -10, -20) looking down +z), away from every shape path and from each other's lines.
const CVector kHeShooterPos(9.0f, -3.0f, 12.0f);
const CVector kHeBlockerPos(-8.0f, -6.0f, 8.0f);
// The throws' frames (the polls that see the presses) and the pointer moved this many frames
// before each, when the hammer before it is long gone.
constexpr int kHeFirstThrow = 30;
constexpr int kHeThrowEvery = 60;
constexpr int kHeAimAhead = 20;
constexpr int kHeThrows = 5;

std::string heAt(const CVector& v) {
    char text[96];
    std::snprintf(text, sizeof(text), "%g, %g, %g", double(v.x), double(v.y), double(v.z));
    return text;
}

CVector heUnit(const CVector& v) {
    const float length = v.length();
    return length > 0.0f ? v * (1.0f / length) : CVector(0.0f, 0.0f, 0.0f);
}

// What one hammer did between its throw and the next throw: hammer 0 is the only one in flight.
struct SHeFlight {
    bool thrown = false;
    bool destroyed = false;
    CVector destroyedAt;
    float farthest = 0.0f;  // from the camera, over every frame it was seen
    int creatureState = -1; // the creature's state in the frame the hammer broke
    int shooterLives = 0;   // the shooter's hammer lives in that frame
};

class HammersEndToEndTest : public CCreaturesFixture {
  protected:
    void SetUp() override {
        CCreaturesFixture::SetUp();
        VelbinBlockingVolume::initClass(&gActorClassRegistry);
        VelbinBlockingVolumeShooter::initClass(&gActorClassRegistry);
        VelbinHammerBlocker::initClass(&gActorClassRegistry);
        mSavedInput = *gVelbinInput;
        mSavedLevel = gGame->getCurrentLevelIndex();
        mCamera = std::make_unique<CMini3DCameraGuard>();
        mControls.setUp();
        mScratch = makeScratchDirectory("hammers_e2e_");
        // The shooter's default model, which its set-up caches.
        SCrowdModelDesc plant;
        plant.bones = 3;
        plant.parts = 2;
        plant.animations = 1;
        plant.modelName = "props/plant_ficus";
        plant.prefix = "ficus";
        mLevelFiles = writeCrowdModelFiles(plant);
    }
    void TearDown() override {
        mControls.tearDown();
        if (mTower) {
            mTower->mThrownHammers.n(0);
        }
        if (mGame->getFirstActor()) {
            mGame->unloadLevel();
        }
        CDeformableModelCache::removeUnused(false);
        CSkeletonCache::removeUnused(false);
        CSkeletalAnimationFileCache::removeUnused(false);
        *gVelbinInput = mSavedInput;
        gGame->setCurrentLevelIndex(mSavedLevel);
        mCamera.reset();
        std::filesystem::remove_all(mScratch);
        CCreaturesFixture::TearDown();
    }

    // Chute, standard and terminal, with a shooter holding its volume and a hammer blocker, at
    // row 20 of the level table.
    static STowerLevelDesc hammerLevel() {
        const std::vector<STowerActorDesc> actors = {
            {"ShotBox", "VelbinBlockingVolume", {{"pos", heAt(kHeShooterPos)}, {"mSize", "2, 2, 2"}}},
            {"Shooter",
             "VelbinBlockingVolumeShooter",
             {{"pos", heAt(kHeShooterPos)},
              {"mBlockerHandle", "ShotBox"},
              {"mHammerableLifeCounter", std::to_string(kHeShooterLives)}}},
            {"Capsule",
             "VelbinHammerBlocker",
             {{"pos", heAt(kHeBlockerPos)},
              {"mMedialAxisRadius", std::to_string(kHeBlockerHalfAxis)},
              {"mRadius", std::to_string(kHeBlockerRadius)}}},
        };
        STowerLevelDesc desc = creatureLevel({eTowerPlatChute, eTowerPlatStandard, eTowerPlatTerminal}, actors);
        desc.tableIndex = kHeTableIndex;
        return desc;
    }
    // Player 0 alone signed in, on controller 0 (the fixture puts the players back).
    static void signInOnePlayer() {
        for (int i = 0; i < 4; ++i) {
            gGame->getCurrentPlayerInfo(i).clear();
            gGame->getCurrentPlayerInfo(i).mController = i == 0 ? 0 : -1;
            gGame->getCurrentPlayerInfo(i).mProfile = i == 0 ? 0 : -1;
            gGame->getCurrentPlayerInfo(i).mIcon = i == 0 ? 1 : 0;
        }
        gGame->resetFirstPlayerController(-1);
    }
    template <class T> T* actor(const char* name) const {
        return static_cast<T*>(CEntity::cast(mGame->findActorByName(name), T::registryEntry.nameHash));
    }

    // The renderer's camera where the tower's game view puts it, as a drawn frame leaves it.
    void lookThroughTowerCamera() const {
        CMini3D::setWindow(0.0f, 0.0f, 640.0f, 480.0f);
        CMini3D::setViewPosition(mTower->getViewPos());
        CMini3D::setViewOrientation(mTower->getViewOrient());
        CMini3D::setOrigin(mTower->getViewPos());
    }
    // The input file's pointer line that puts the pointer over the world point (whose screen
    // point it gives too).
    std::string pointerOver(const CVector& p, CVector2D& screen) const {
        lookThroughTowerCamera();
        EXPECT_TRUE(VelbinTowerMath::WorldToScreen(p, screen, false)) << heAt(p) << " is off screen";
        char line[64];
        std::snprintf(line, sizeof(line), "pointer %.5f %.5f", double(screen.x / 320.0f - 1.0f),
                      double(screen.y / 240.0f - 1.0f));
        return line;
    }
    // Player 0's cursor on that screen point and its ray through the world point.
    static void expectAimedAt(const CVector& p, const CVector2D& screen) {
        EXPECT_NEAR(gVelbinInput->getX2D(0), screen.x, 0.01f);
        EXPECT_NEAR(gVelbinInput->getY2D(0), screen.y, 0.01f);
        CVector origin, dir;
        gVelbinInput->getPointerRay(origin, dir, 0);
        const CVector to = p - origin;
        EXPECT_LT((to - dir * to.dotProduct(dir)).length(), 0.01f) << "the ray passes " << heAt(p);
    }

    // One frame of the game as the game screen runs it: the controls read the file, the input
    // polls them (an A press raises the throw), the level's actors run, and the drawn frame
    // leaves the pointer rays through the camera. Hammer 0 is watched.
    void step(SHeFlight& flight) {
        mControls.frame();
        gVelbinInput->pollInput(kHeDt);
        worldFrame(kHeDt);
        lookThroughTowerCamera();
        gVelbinInput->setPointerRay();
        ++mFrame;
        if (mTower->mThrownHammers.mCount == 0) {
            return;
        }
        const VelbinTower::ThrowingHammer& h = mTower->mThrownHammers[0];
        flight.thrown = true;
        flight.farthest = std::max(flight.farthest, (h.mPos - mTower->getViewPos()).length());
        if (h.mDestroyed && !flight.destroyed) {
            flight.destroyed = true;
            flight.destroyedAt = h.mPos;
            flight.creatureState = mCreature ? mCreature->mState : -1;
            flight.shooterLives = mShooter ? mShooter->mHammerableLifeCounter : 0;
        }
    }
    // The frames up to that one.
    SHeFlight flyUntil(int frame) {
        SHeFlight flight;
        while (mFrame < frame) {
            step(flight);
        }
        return flight;
    }

    CScriptedControls mControls;
    std::unique_ptr<CMini3DCameraGuard> mCamera;
    VelbinInput mSavedInput;
    int mSavedLevel = -1;
    std::string mScratch;
    int mFrame = 0; // polls of the input file so far
    VelbinPibbet* mCreature = nullptr;
    VelbinBlockingVolumeShooter* mShooter = nullptr;
};

TEST_F(HammersEndToEndTest, APressesThrowHammersThatKnockOffBreakOnTheBlockerAndDestroyTheShooter) {
    signInOnePlayer();
    gGame->setCurrentLevelIndex(kHeTableIndex); // as the loading screen sets it
    CTowerTestScreens screens;
    screens.gotoNewScreen(eScrTowerGame, 0);
    ASSERT_TRUE(creaturePlay(hammerLevel()));
    mTower->mThrownHammerRadius = kHeHammerRadius;
    mShooter = actor<VelbinBlockingVolumeShooter>("Shooter");
    auto* volume = actor<VelbinBlockingVolume>("ShotBox");
    auto* blocker = actor<VelbinHammerBlocker>("Capsule");
    ASSERT_TRUE(mShooter && volume && blocker);
    EXPECT_EQ(mShooter->mVolume, volume);
    EXPECT_EQ(blocker->mTower, mTower);
    EXPECT_EQ(mShooter->mHammerableLifeCounter, kHeShooterLives);

    // One of the level's starting creatures, on slot 1 of platform 1; then past the count-in,
    // play held so that no stack falls on it (the hammers fly on).
    mCreature = putCreature(1, 1);
    ASSERT_NE(mCreature, nullptr);
    for (int i = 0; i < 1200 && mTower->getState() == VelbinTower::eTowerStartup; ++i) {
        worldFrame(kHeDt);
    }
    ASSERT_NE(mTower->getState(), VelbinTower::eTowerStartup);
    mTower->pauseGameplay();
    ASSERT_EQ(creatures().size(), 1u);
    ASSERT_EQ(mCreature->mState, VelbinPibbet::ePibbetOnPlatform);
    const CBoundingBox3D& box = mCreature->getBoundingBox();
    const float creatureReach = (box.max - box.min).length() / 2.2f + kHeHammerRadius;
    const CVector creaturePos = mCreature->pos;
    const CVector camera = mTower->getViewPos();

    // Aimed: the creature, a point straight behind the blocker, then the shooter three times.
    const CVector behindBlocker = kHeBlockerPos + heUnit(kHeBlockerPos - camera) * 10.0f;
    const CVector targets[kHeThrows] = {creaturePos, behindBlocker, kHeShooterPos, kHeShooterPos, kHeShooterPos};
    CInputScriptWriter script;
    script.at(0).remote(0, "connect");
    int throwFrame[kHeThrows];
    CVector2D aim[kHeThrows];
    for (int i = 0; i < kHeThrows; ++i) {
        throwFrame[i] = kHeFirstThrow + i * kHeThrowEvery;
        // Poll k reads the lines stamped k + 1.
        script.at(unsigned(throwFrame[i] - kHeAimAhead + 1)).remote(0, pointerOver(targets[i], aim[i]));
        script.at(unsigned(throwFrame[i] + 1)).remote(0, "press a");
        script.at(unsigned(throwFrame[i] + 3)).remote(0, "release a");
    }
    const std::string input = mScratch + "/input.txt";
    ASSERT_TRUE(script.writeFile(input));
    mControls.bindPlayersToRemotes();
    mControls.startFromFile(input);
    lookThroughTowerCamera();
    gVelbinStats.clearAllStats();
    const int coop = mTower->getLocalCoopPlayerIndex();

    // Nothing is thrown before the first press.
    SHeFlight none = flyUntil(throwFrame[0]);
    EXPECT_FALSE(none.thrown);
    EXPECT_EQ(mTower->mHammersAvailable[0], 1);
    expectAimedAt(targets[0], aim[0]);

    // 1. The creature on its slot is knocked off, worth 50 points; a creature standing on a slot
    // is not one hit walking, which statistic 21 counts.
    SHeFlight atCreature = flyUntil(throwFrame[1]);
    EXPECT_TRUE(atCreature.thrown);
    ASSERT_TRUE(atCreature.destroyed) << "the hammer broke";
    EXPECT_EQ(atCreature.creatureState, VelbinPibbet::ePibbetKnockedOff) << "in the frame it hit";
    EXPECT_LE((atCreature.destroyedAt - creaturePos).length(), creatureReach);
    EXPECT_EQ(mCreature->mState, VelbinPibbet::ePibbetKnockedOff);
    EXPECT_EQ(gVelbinStats.getStat(eStatScore, coop), 50);
    EXPECT_EQ(gVelbinStats.getStat(eStatCreaturesKnockedOff, -1), 1);
    EXPECT_EQ(gVelbinStats.getStat(eStatCreaturesHammered, -1), 0);
    EXPECT_EQ(mTower->mHammersAvailable[0], 1) << "handed back when it broke";
    mCreature = nullptr; // it retires on its own from here
    expectAimedAt(targets[1], aim[1]);

    // 2. Aimed through the blocker's middle, the hammer breaks on its surface and never passes it.
    SHeFlight atBlocker = flyUntil(throwFrame[2]);
    EXPECT_TRUE(atBlocker.thrown);
    ASSERT_TRUE(atBlocker.destroyed) << "the hammer broke";
    const CVector rel = atBlocker.destroyedAt - kHeBlockerPos;
    const CVector onAxis(0.0f, std::clamp(rel.y, -kHeBlockerHalfAxis, kHeBlockerHalfAxis), 0.0f);
    EXPECT_NEAR((rel - onAxis).length(), kHeBlockerRadius + kHeHammerRadius, 1e-3f) << "on the capsule's surface";
    EXPECT_LT(atBlocker.farthest, (kHeBlockerPos - camera).length() - kHeBlockerRadius);
    EXPECT_EQ(mShooter->mHammerableLifeCounter, kHeShooterLives);
    expectAimedAt(targets[2], aim[2]);

    // 3 and 4. Two hits on the shooter: the first takes a life, the second destroys it and
    // hides its volume.
    SHeFlight firstHit = flyUntil(throwFrame[3]);
    ASSERT_TRUE(firstHit.destroyed);
    const CBoundingBox3D& plant = mShooter->mDFModel.getGoodBoundingBox();
    const float shooterReach = 0.5f * (plant.max - plant.min).length() + kHeHammerRadius;
    EXPECT_LE((firstHit.destroyedAt - kHeShooterPos).length(), shooterReach) << "on the shooter";
    EXPECT_EQ(firstHit.shooterLives, kHeShooterLives - 1);
    EXPECT_TRUE(mShooter->mEnabled);
    EXPECT_TRUE(volume->mEnabled);
    expectAimedAt(targets[3], aim[3]);
    SHeFlight secondHit = flyUntil(throwFrame[4]);
    ASSERT_TRUE(secondHit.destroyed);
    EXPECT_LE((secondHit.destroyedAt - kHeShooterPos).length(), shooterReach) << "on the shooter";
    EXPECT_EQ(secondHit.shooterLives, -1);
    EXPECT_FALSE(mShooter->mEnabled) << "destroyed";
    EXPECT_FALSE(volume->mEnabled) << "its volume left invisible";
    expectAimedAt(targets[4], aim[4]);

    // 5. The wreck lets a hammer through.
    SHeFlight through = flyUntil(throwFrame[4] + kHeThrowEvery);
    EXPECT_TRUE(through.thrown);
    EXPECT_FALSE(through.destroyed);
    EXPECT_GT(through.farthest, (kHeShooterPos - camera).length() + 5.0f);
    EXPECT_EQ(mShooter->mHammerableLifeCounter, -1);
    EXPECT_EQ(gVelbinStats.getStat(eStatHammersThrown, 0), kHeThrows) << "one hammer for each press";
}

} // namespace
