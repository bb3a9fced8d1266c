// A platform's models on the display list, on written levels: what an invisible or hidden
// platform adds, the base model and the features drawn in the platform's frame (booster,
// flipper, trapdoor, butterfly platform, the level's decorator, the decoration fixed by the
// platform's index), the clamshell blocks and drill holes over the slots, and the air mine.
// Every model on the disc has a box of its own size, which tells its node apart.
#include "engine/game/game.h"
#include "engine/ground/math/matrix.h"
#include "engine/ground/memory/address_word.h"
#include "engine/ground/os/revision.h"
#include "engine/scene/display_list.h"
#include "game/core/asset_sets.h"
#include "game/tower/velbin_platform.h"
#include "game/tower/velbin_tower.h"
#include "tests/game/tower/tower_play_fixture.h"
#include "tests/support/temp_disc.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// The models the tests put in the environment's placeholder slots, and the mine.
struct SDrawTestModel {
    // The slot this model is loaded into by useEnvModel(). Tests that only measure a model already
    // in the environment fill in the field too, but use just the two sizes.
    EnvironmentAsset::Model::EName slot;
    const char* name;
    // Half the width but the full height, as nodes() expects them: a flipper of 1.1 and 0.1 is
    // found by half extents of 1.1 across and 0.05 up.
    float halfWidth;
    float height;
};
// The half widths in these tables are at least 0.1 apart, far more than the 1.0e-4 tolerance in
// nodes(), so one node cannot be counted for two of these models.
const SDrawTestModel kDrawFlipper = {EnvironmentAsset::Model::Placeholder4, "DrawTestFlipper", 1.1f, 0.1f};
const SDrawTestModel kDrawTrapdoor = {EnvironmentAsset::Model::Placeholder5, "DrawTestTrapdoor", 1.2f, 0.1f};
// The position in this array is the decoration number that the index test expects from its picks,
// so the rows must stay in slot order.
const SDrawTestModel kDrawDecorations[3] = {
    {EnvironmentAsset::Model::Placeholder7, "DrawTestDeco7", 1.3f, 0.1f},
    {EnvironmentAsset::Model::Placeholder8, "DrawTestDeco8", 1.4f, 0.1f},
    {EnvironmentAsset::Model::Placeholder9, "DrawTestDeco9", 1.6f, 0.1f},
};
constexpr float kDrawMineHalfWidth = 0.6f;
constexpr float kDrawMineHeight = 1.2f;
constexpr float kDrawBaseHalf = 1.0f; // the writer's platform base models: a two-foot cube box

// A copy of a node's placement. It stays valid after the next draw(), which throws the old list
// and its nodes away.
struct SDrawnNode {
    CVector position;
    CMatrix orientation;
};

// The helpers share mList: draw() fills it from one platform and nodes(), count(), baseNodes() and
// baseNodeWord() read the latest one. A test must therefore finish with the results of one draw
// before it makes the next, or keep them in a vector as nodes() returns them.
class PlatformDrawTest : public CTowerPlayFixture {
  protected:
    void SetUp() override {
        CTowerPlayFixture::SetUp();
        // useMineModel() overwrites both of these globals, so their values are taken before the
        // test body runs. The name is copied into a string of the fixture's own because the slot
        // is renamed in between.
        mSavedType = gGameTypeAssets.mLoadedType;
        mSavedMine = gGameTypeAssets.mModels[TowerGameTypeAsset::Model::AttackMine].getModelName();
    }
    void TearDown() override {
        gGameTypeAssets.mModels[TowerGameTypeAsset::Model::AttackMine].setModelName(mSavedMine.c_str());
        gGameTypeAssets.mLoadedType = mSavedType;
        CTowerPlayFixture::TearDown();
    }
    // Chute, standard, standard, standard, terminal (four slots).
    void drawLevel(const CLevelFileWriter::Pairs& towerRows = {}) {
        // Gives indices 0 to 4. The tests mostly draw platform 2, a standard one with a standard
        // neighbour on each side.
        playTypes({eTowerPlatChute, eTowerPlatStandard, eTowerPlatStandard, eTowerPlatStandard, eTowerPlatTerminal},
                  towerRows);
    }
    // A model of that size on the level's disc, cached in the environment's slot.
    void useEnvModel(const SDrawTestModel& m) {
        // The order matters: the file is put on the disc, the disc is mounted, the slot is named,
        // and then the slot is cached from that name.
        addFeatureModel(mLevel->disc(), m.name, m.halfWidth, m.height);
        mLevel->disc().mount();
        CModelInstance& slot = gEnvironmentAssets.mModels[m.slot];
        // A failed ASSERT here leaves this helper and not the test that called it. The test runs
        // on and its node counts fail as well, so the first failure reported is the one to read.
        ASSERT_TRUE(slot.setModelName((std::string(m.name) + ".smf").c_str()));
        String error;
        CStrList warnings;
        ASSERT_TRUE(slot.cache(error, warnings, false)) << static_cast<const char*>(error);
    }
    void useMineModel() {
        addFeatureModel(mLevel->disc(), "DrawTestMine", kDrawMineHalfWidth, kDrawMineHeight);
        mLevel->disc().mount();
        // Just the mine is cached here and not the tower's whole asset set, so the loaded type is
        // written by hand. TearDown() puts the old type back.
        gGameTypeAssets.mLoadedType = Velbin::eGameTypeTower;
        CModelInstance& slot = gGameTypeAssets.mModels[TowerGameTypeAsset::Model::AttackMine];
        ASSERT_TRUE(slot.setModelName("DrawTestMine.smf"));
        String error;
        CStrList warnings;
        ASSERT_TRUE(slot.cache(error, warnings, false)) << static_cast<const char*>(error);
    }
    // A list that sees the whole tower; the platform's result.
    int draw(VelbinPlatform* p) {
        // A fresh list for each draw, so node counts belong to this one platform and do not add up
        // over calls.
        mList = std::make_unique<CDisplayList>();
        CBoundingBox3D box;
        box.min = CVector(-1000.0f, -1000.0f, -1000.0f);
        box.max = CVector(1000.0f, 1000.0f, 1000.0f);
        // Both volumes get the same box, 2000 units on a side, so a missing node means that the
        // platform did not add it and not that it was clipped.
        mList->masterClipVolume.setToBox(box);
        mList->visibleVolume.setToBox(box);
        const int result = p->addPlatformToDisplayList(*mList);
        // Checked on every draw: a transform pushed for a feature and not popped would shift
        // whatever is added to the list after it.
        EXPECT_EQ(mList->instanceDepth, 0) << "every transform popped";
        return result;
    }
    // The nodes of the model with that box.
    std::vector<SDrawnNode> nodes(float halfWidth, float height) const {
        std::vector<SDrawnNode> out;
        // Before the first draw there is no list, and the result is empty.
        for (int i = 0; mList && i < mList->numNodes; ++i) {
            const CDisplayListNode& n = mList->nodes[i];
            // Across and up only: a model instance's box is its parts' (the quad has no depth).
            if (std::fabs(n.halfExtents.x - halfWidth) < 1.0e-4f &&
                std::fabs(n.halfExtents.y - 0.5f * height) < 1.0e-4f) {
                // Nodes come out in the order they were added. The clamshell and drill tests rely
                // on this when they pair entry k with a slot.
                out.push_back({n.position, n.orientation});
            }
        }
        return out;
    }
    size_t count(const SDrawTestModel& m) const { return nodes(m.halfWidth, m.height).size(); }
    // nodes() halves the height it is given, so the base's half size of 1.0 is passed doubled and
    // compared as 1.0 again.
    size_t baseNodes() const { return nodes(kDrawBaseHalf, 2.0f * kDrawBaseHalf).size(); }
    // What a drawn base model gives the platform's result: its node, as the console's 32-bit word.
    int baseNodeWord() const {
        // Takes the first node with the base's size. Zero means no base model was drawn, which is
        // also what the platform returns then, so a test can compare the two results without
        // asking which case it has.
        for (int i = 0; mList && i < mList->numNodes; ++i) {
            const CDisplayListNode& n = mList->nodes[i];
            if (std::fabs(n.halfExtents.x - kDrawBaseHalf) < 1.0e-4f &&
                std::fabs(n.halfExtents.y - kDrawBaseHalf) < 1.0e-4f) {
                return int(addressToWord(&n));
            }
        }
        return 0;
    }

    std::unique_ptr<CDisplayList> mList;
    Velbin::EGameType mSavedType = Velbin::EGameType(-1);
    std::string mSavedMine;
};

// Compares by distance, so small errors on the three axes count together against the one limit of
// a thousandth.
void drawExpectNear(const CVector& a, const CVector& b, const std::string& what) {
    EXPECT_NEAR((a - b).length(), 0.0f, 1.0e-3f)
        << what << ": (" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", " << b.y << ", " << b.z << ")";
}

// The world direction a node's local up points to.
CVector drawUpOf(const SDrawnNode& n) {
    // An upright node gives a y of 1, one hung upside down gives -1, and one lying on its side
    // gives 0.
    return n.orientation.xformB2I(kUnitVectorY);
}

TEST_F(PlatformDrawTest, AnInvisibleOrHiddenPlatformAddsNothing) {
    drawLevel();
    VelbinPlatform* p = platform(2);
    // All three decoration slots are filled because the platform's index decides which one is
    // used. One decoration is then drawn whichever it is.
    for (const SDrawTestModel& m : kDrawDecorations) {
        useEnvModel(m);
    }
    const int result = draw(p);
    // The visible platform is drawn first, to show that this setup does produce nodes. The zeros
    // in the loop below would prove little without it.
    EXPECT_EQ(baseNodes(), 1u);
    EXPECT_EQ(mList->numNodes, 3) << "base, decoration and the platform's own node";
    EXPECT_NE(result, 0);
    EXPECT_EQ(result, baseNodeWord()) << "the base model's own result";

    enum EHow { eInvisible, eScreenSaver, eNotInitialised };
    for (EHow how : {eInvisible, eScreenSaver, eNotInitialised}) {
        // Each pass sets both flags afresh, so one cause is at work at a time. In the screen saver
        // pass, for example, the platform is visible and initialised, and the debug flag alone
        // must hide it.
        p->mIsInvisible = how == eInvisible;
        p->mIsInitialised = how != eNotInitialised;
        if (how == eScreenSaver) {
            gGame->toggleDebugFlag(eDebugFlagScreenSaverMode);
        }
        const int result = draw(p);
        if (how == eScreenSaver) {
            // The flag is global and this call flips it, so it is flipped back right after the
            // draw, before the checks.
            gGame->toggleDebugFlag(eDebugFlagScreenSaverMode);
        }
        EXPECT_EQ(result, 0) << how;
        EXPECT_EQ(mList->numNodes, 0) << how;
    }
    // Confirms that the two flips cancelled out. A flag left on would make platforms draw nothing
    // in later tests too.
    ASSERT_FALSE(gGame->isDebugFlagSet(eDebugFlagScreenSaverMode));
}

TEST_F(PlatformDrawTest, APlatformThatDoesNotDrawStillShowsItsFeatures) {
    drawLevel();
    VelbinPlatform* p = platform(2);
    useEnvModel(kDrawTrapdoor);
    // A trapdoor strength above zero is what makes the trapdoor model appear; the table in the
    // feature test shows that zero draws none.
    p->mTDS = 1;
    p->mPlatformDoesNotDraw = true;
    // The early build has no such switch: its base model always draws.
    const unsigned hiddenBase = isEarlyRevision() ? 1u : 0u;
    int result = draw(p);
    // Holds in both builds: at release there is no base node, so both sides are 0, and in the
    // early build both are that node's word. The next line then tells the two builds apart.
    EXPECT_EQ(result, baseNodeWord()) << "no base model at release";
    EXPECT_EQ(result != 0, hiddenBase == 1u);
    EXPECT_EQ(baseNodes(), hiddenBase);
    EXPECT_EQ(count(kDrawTrapdoor), 1u);
    p->mPlatformDoesNotDraw = false;
    result = draw(p);
    EXPECT_NE(result, 0);
    EXPECT_EQ(result, baseNodeWord());
    EXPECT_EQ(baseNodes(), 1u);
    EXPECT_EQ(count(kDrawTrapdoor), 1u);
    // The base and the features turn with the platform.
    const std::vector<SDrawnNode> base = nodes(kDrawBaseHalf, 2.0f * kDrawBaseHalf);
    drawExpectNear(base[0].position, p->pos, "base at the platform");
}

TEST_F(PlatformDrawTest, TheDecorationIsFixedByThePlatformsIndex) {
    // The pick for indices 1 to 4: (n * 1103515245 + 12345) without the top bit, modulo 3.
    const int picks[5] = {-1, 0, 1, 1, 2};
    std::vector<int> first;
    // The second level is longer and has a drillable platform at index 2. The same picks must hold
    // in both, so neither the level's length nor a platform's kind takes part in the choice.
    for (const std::vector<int>& types :
         {std::vector<int>{eTowerPlatChute, eTowerPlatStandard, eTowerPlatStandard, eTowerPlatStandard,
                           eTowerPlatTerminal},
          std::vector<int>{eTowerPlatChute, eTowerPlatStandard, eTowerPlatDrillable, eTowerPlatStandard,
                           eTowerPlatStandard, eTowerPlatTerminal}}) {
        playTypes(types);
        // Repeated for each level, because useEnvModel() adds its files to the disc of the level
        // now in play.
        for (const SDrawTestModel& m : kDrawDecorations) {
            useEnvModel(m);
        }
        for (int i = 1; i <= 4; ++i) {
            draw(platform(i));
            for (int d = 0; d < 3; ++d) {
                EXPECT_EQ(count(kDrawDecorations[d]), d == picks[i] ? 1u : 0u)
                    << types.size() << " platforms, index " << i << ", decoration " << d;
            }
        }
    }
}

TEST_F(PlatformDrawTest, FeatureModelsFollowThePlatformsKindAndTrapdoors) {
    drawLevel();
    VelbinPlatform* p = platform(2);
    useEnvModel(kDrawFlipper);
    useEnvModel(kDrawTrapdoor);
    // This model comes with the environment and is not loaded by the test. The entry exists so
    // that count() can look for its size.
    const SDrawTestModel butterfly = {EnvironmentAsset::Model::PlatButterfly, "", kTowerButterflyPlatHalfWidth,
                                      kTowerButterflyPlatHeight};
    const struct {
        int type;
        int tds;
        bool bossLock;
        size_t flipper, trapdoor, butterfly;
    } cases[] = {
        {VelbinPlatform::eStandard, 0, false, 0, 0, 0},
        {VelbinPlatform::eStandard, 0, true, 0, 1, 0}, // a boss's lock makes the strength 9001
        {VelbinPlatform::eStandard, 2, false, 0, 1, 0},
        {VelbinPlatform::eFlipping, 0, false, 1, 0, 0},
        {VelbinPlatform::eTrampolineStart, 1, false, 0, 1, 1},
        {VelbinPlatform::eTrampolineStop, 0, false, 0, 0, 1},
    };
    // One live platform is changed in place, so each row writes all three fields and nothing
    // carries over from the row before.
    for (const auto& c : cases) {
        p->mType = c.type;
        p->mTDS = c.tds;
        p->mTDSLocked = c.bossLock;
        draw(p);
        EXPECT_EQ(count(kDrawFlipper), c.flipper) << c.type << " " << c.tds << " " << c.bossLock;
        EXPECT_EQ(count(kDrawTrapdoor), c.trapdoor) << c.type << " " << c.tds << " " << c.bossLock;
        EXPECT_EQ(count(butterfly), c.butterfly) << c.type << " " << c.tds << " " << c.bossLock;
    }
    // The placeholders stand for models an environment lacks: nothing is drawn for them.
    gEnvironmentAssets.mModels[kDrawFlipper.slot].setModelName("placeholder.smf");
    p->mType = VelbinPlatform::eFlipping;
    draw(p);
    EXPECT_EQ(count(kDrawFlipper), 0u);
}

TEST_F(PlatformDrawTest, ABoosterHangsUpsideDownAFootBelowASpringboard) {
    drawLevel();
    VelbinPlatform* p = platform(2);
    const SDrawTestModel booster = {EnvironmentAsset::Model::Booster, "", kTowerBoosterHalfWidth, kTowerBoosterHeight};
    p->mIsBooster = true;
    // The springboard flag alone changes between the rows. With it the booster moves one unit down
    // along the platform's up and its own up turns from 1 to -1.
    const struct {
        bool springboard;
        float drop;
        float upY;
    } cases[] = {{false, 0.0f, 1.0f}, {true, 1.0f, -1.0f}};
    for (const auto& c : cases) {
        p->mIsSpringBoard = c.springboard;
        draw(p);
        const std::vector<SDrawnNode> drawn = nodes(booster.halfWidth, booster.height);
        ASSERT_EQ(drawn.size(), 1u) << c.springboard;
        drawExpectNear(drawn[0].position, p->pos - p->getCurUp() * c.drop, "booster");
        EXPECT_NEAR(drawUpOf(drawn[0]).y, c.upY, 1.0e-4f) << c.springboard;
    }
    // The springboard flag is still set from the last row, so this also shows that a springboard
    // alone draws no booster.
    p->mIsBooster = false;
    draw(p);
    EXPECT_EQ(nodes(booster.halfWidth, booster.height).size(), 0u);
}

TEST_F(PlatformDrawTest, TheLevelsDecoratorIsDrawnOnEveryPlatform) {
    drawLevel(platformDecoRows(kTowerPlatformDecoModel));
    // Checks that the level's rows really loaded the model. Otherwise the counts below would fail
    // for a reason that has nothing to do with drawing.
    ASSERT_NE(mTower->mLevelPlatformDeco.getModelPtr(), nullptr);
    // Runs over the chute at 0 and the terminal at 4 as well as the standard platforms between
    // them.
    for (int i = 0; i < 5; ++i) {
        draw(platform(i));
        const std::vector<SDrawnNode> drawn = nodes(kTowerPlatformDecoHalfWidth, kTowerPlatformDecoHeight);
        ASSERT_EQ(drawn.size(), 1u) << i;
        drawExpectNear(drawn[0].position, platform(i)->pos, "with the platform");
    }
    // Named but not loaded: nothing drawn, and no stop.
    mTower->mLevelPlatformDeco.setModelName("NotOnTheDisc.smf");
    draw(platform(1));
    EXPECT_EQ(nodes(kTowerPlatformDecoHalfWidth, kTowerPlatformDecoHeight).size(), 0u);
}

TEST_F(PlatformDrawTest, ClamshellBlocksStandOverEverySlotAndLieDownWhenShut) {
    playTypes({eTowerPlatChute, eTowerPlatStandard, eTowerPlatClamshell, eTowerPlatStandard, eTowerPlatTerminal}, {},
              {{2, clamshellRows(1.0f, 1.0f)}});
    VelbinPlatform* p = platform(2);
    // Turned a notch, the current slot ring turned with it.
    p->mNotchAspect.mCurAngle = 90;
    p->mNotchAspect.mTargetAngle = 90;
    p->update(0.0f);
    const struct {
        float angle;
        float upY; // where a block's local up points: up when shut, out when open
    } cases[] = {{90.0f, 1.0f}, {0.0f, 0.0f}};
    for (const auto& c : cases) {
        // The angle is written directly, without going through the clamshell's states, so nothing
        // moves between the two rows.
        p->mClamAngle = c.angle;
        draw(p);
        const std::vector<SDrawnNode> blocks = nodes(kTowerClamBlockHalfWidth, kTowerClamBlockHeight);
        // Four blocks in both rows: opening a clamshell lays its blocks down and does not remove
        // them.
        ASSERT_EQ(blocks.size(), 4u) << c.angle;
        for (int k = 0; k < 4; ++k) {
            // The direction from the centre to the slot, taken from the turned platform. Scaled to
            // length one, it puts the block 2.84 units out whatever the radius of the slot ring.
            CVector dir = p->getCurPlatformSlotPos(PlatformSlot(k)) - p->pos;
            dir.normalize();
            drawExpectNear(blocks[k].position, p->pos + dir * 2.84f, "block " + std::to_string(k));
            const CVector up = drawUpOf(blocks[k]);
            EXPECT_NEAR(up.y, c.upY, 1.0e-4f) << k << " at " << c.angle;
            // The block turns with its slot: its local forward points along the slot's direction
            // when shut.
            if (c.angle == 90.0f) {
                // The sign is dropped, so forward may point in or out. With both vectors level, a
                // product of 1 means they are parallel. When open, the block's up points outward
                // instead and its forward is at right angles to that, so the check is made for the
                // shut angle alone.
                const CVector forward = blocks[k].orientation.xformB2I(kUnitVectorZ);
                EXPECT_NEAR(std::fabs(forward.x * dir.x + forward.z * dir.z), 1.0f, 1.0e-4f) << k;
            }
        }
    }
}

TEST_F(PlatformDrawTest, DrillHolesSinkAsTheyAreDrilledAndKilledCapsShowNone) {
    playTypes({eTowerPlatChute, eTowerPlatStandard, eTowerPlatDrillable, eTowerPlatStandard, eTowerPlatTerminal});
    VelbinPlatform* p = platform(2);
    // Slot 1 is half drilled and slot 3 is drilled through, while slots 0 and 2 keep the state the
    // level gave them. All three outcomes are thus seen in one draw.
    p->mDrillableBlockers[1].mDrillState = VelbinDrillableBlocker::eHalfDrilled;
    p->mDrillableBlockers[3].mDrillState = VelbinDrillableBlocker::eDrilledThrough;
    draw(p);
    std::vector<SDrawnNode> holes = nodes(kTowerDrillHoleHalfWidth, kTowerDrillHoleHeight);
    ASSERT_EQ(holes.size(), 3u) << "a drilled-through cap shows no hole";
    // The holes are expected in slot order with slot 3 left out. An untouched cap has its hole at
    // slot height, and a half drilled one sinks by half the hole's height along the platform's up.
    const int slots[3] = {0, 1, 2};
    const float sunk[3] = {0.0f, 0.5f * kTowerDrillHoleHeight, 0.0f};
    for (int i = 0; i < 3; ++i) {
        const CVector at = p->getCurPlatformSlotPos(PlatformSlot(slots[i])) - p->getCurUp() * sunk[i];
        drawExpectNear(holes[i].position, at, "hole " + std::to_string(slots[i]));
    }
    p->setDrillStates(VelbinDrillableBlocker::eDrilledThrough);
    draw(p);
    EXPECT_EQ(nodes(kTowerDrillHoleHalfWidth, kTowerDrillHoleHeight).size(), 0u);
}

TEST_F(PlatformDrawTest, TheMineIsDrawnWhereItFloatsWhileItsAttackRuns) {
    drawLevel();
    useMineModel();
    VelbinPlatform* p = platform(2);
    // Gives the mine a place on its path before any attack runs. The first draw shows that a mine
    // time alone is not enough to draw it.
    p->mAirMineBlocker.mMineTime = 3.5f;
    draw(p);
    EXPECT_EQ(nodes(kDrawMineHalfWidth, kDrawMineHeight).size(), 0u) << "no attack";
    // Both fields are needed: the tower must be running the air mine attack, and this platform
    // must be its target.
    mTower->mCurAttack = VelbinTower::eAttackAirMine;
    mTower->mAttackPlatformIdx = 2;
    draw(p);
    // Cleared before the ASSERT, which would otherwise return from the test with the attack still
    // set.
    mTower->mCurAttack = VelbinTower::eAttackNone;
    const std::vector<SDrawnNode> mine = nodes(kDrawMineHalfWidth, kDrawMineHeight);
    ASSERT_EQ(mine.size(), 1u);
    CVector at;
    CEulerAngles facing;
    // The expected place comes from the platform's own function. The test therefore shows that
    // drawing agrees with it, and does not fix where the path itself runs.
    p->getLocalAirMinePosAndOrient(at, facing);
    drawExpectNear(mine[0].position, at, "the mine");
    drawExpectNear(mine[0].orientation.xformB2I(kUnitVectorZ), orient2Delta(facing), "facing out");
}

} // namespace

namespace {

// A level with a flipper, a clamshell, a drillable platform and the air mine, played headless
// through the tower's own frames and drawn each second.
TEST_F(PlatformDrawTest, ALevelWithEveryBlockingFeaturePlaysAndDraws) {
    playTypes({eTowerPlatChute, eTowerPlatStandard, eTowerPlatFlipping, eTowerPlatClamshell, eTowerPlatDrillable,
               eTowerPlatStandard, eTowerPlatTerminal},
              airMineAttackRows(), {{2, flipperRows(1.0f, 0.5f)}, {3, clamshellRows(1.0f, 1.0f)}});
    ASSERT_NE(mTower, nullptr);
    useMineModel();
    // The attack is started by hand on platform 1, a standard one, so the mine does not share a
    // platform with the flipper, the clamshell or the drillable caps.
    mTower->mCurAttack = VelbinTower::eAttackAirMine;
    mTower->mAttackPlatformIdx = 1;
    mTower->mAttackTimer = 13.0f; // the attack outlasts the run
    bool flipped = false;
    bool shut = false;
    const float dt = 1.0f / 30.0f;
    // 360 frames of a thirtieth of a second make 12 seconds, one less than the 13 on the attack
    // timer.
    for (int f = 0; f < 30 * 12; ++f) {
        mTower->process(dt);
        // Both conditions come and go during the run, so they are collected over all frames and
        // not read at the end.
        flipped = flipped || platform(2)->isFlipping();
        shut = shut || platform(3)->mClamState == VelbinPlatform::eClamShut;
        // Draws at frames 0, 30 and so on up to 330, twelve times in all. Each platform must add
        // at least one node whatever state its feature is in at that moment.
        if (f % 30 == 0) {
            for (int i = 0; i < mTower->numPlatforms(); ++i) {
                draw(platform(i));
                EXPECT_GT(mList->numNodes, 0) << i;
            }
        }
    }
    mTower->mCurAttack = VelbinTower::eAttackNone;
    EXPECT_TRUE(flipped);
    EXPECT_TRUE(shut);
    // The mine's clock adds up the frame times while the attack lasts, so it should read the full
    // 12 seconds. The tolerance covers one frame and the rounding of 360 additions.
    EXPECT_NEAR(platform(1)->mAirMineBlocker.mMineTime, 12.0f, 0.05f) << "the mine circled all along";
    EXPECT_TRUE(mTower->mStackMgr.validate());
}

} // namespace
