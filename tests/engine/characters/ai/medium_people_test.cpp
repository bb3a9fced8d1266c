// Crowds: the grid and the people set-up makes, the recordings, the faults that refuse a crowd,
// path mode's staggered walkers, the grid search, the separation, the natives and the drawing
// records.
#include "engine/characters/ai/medium_people.h"
#include "engine/characters/character_classes.h"
#include "engine/game/game_base.h"
#include "engine/ground/math/random.h"
#include "engine/ground/memory/scratch_memory.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/media/anim/deformable_model.h"
#include "engine/media/anim/skeletal_system.h"
#include "engine/render/bone_packet.h"
#include "engine/scene/display_list.h"
#include "tests/support/crowd_model_writer.h"
#include "tests/support/file_system_reset.h"
#include "tests/support/temp_disc.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <string>

namespace {

// A hero for the crowd to look at.
class CHeroStandIn : public CActor {};

class CrowdTest : public ::testing::Test {
  protected:
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        if (!gScratchMemory) {
            initScratchMemory();
        }
        initSkeletalSystem();
        mSavedSeed = gRandomNumber;
        gRandomNumber = 4242;
        mSavedHeroCount = gHeroCount;
        mSavedHeroes[0] = gHeroList[0];
        mSavedHeroes[1] = gHeroList[1];
        gHeroCount = 0;
        gHeroList[0] = gHeroList[1] = nullptr;
        CMediumPeople::initClass(&gActorClassRegistry);
    }
    void TearDown() override {
        mCrowd.reset();
        CDeformableModelCache::removeUnused(false);
        CSkeletonCache::removeUnused(false);
        CSkeletalAnimationFileCache::removeUnused(false);
        gRandomNumber = mSavedSeed;
        gHeroCount = mSavedHeroCount;
        gHeroList[0] = mSavedHeroes[0];
        gHeroList[1] = mSavedHeroes[1];
    }
    // Adds the model's files to the disc and mounts it again.
    void mount(const SCrowdModelDesc& desc = SCrowdModelDesc()) {
        for (const auto& f : writeCrowdModelFiles(desc)) {
            mDisc.add(f.first, f.second);
        }
        mDisc.mount();
    }
    // A crowd at the origin; the change runs before set-up, which must give `ok`.
    template <typename F> CMediumPeople& crowd(F change, bool ok = true) {
        mCrowd = std::make_unique<CMediumPeople>(); // actors live at 32-bit addresses
        std::strcpy(mCrowd->name, "crowd");
        change(*mCrowd);
        String error;
        CStrList deps;
        mLastSetup = mCrowd->setup(error, deps);
        mError = static_cast<const char*>(error);
        EXPECT_EQ(mLastSetup, ok) << mError;
        return *mCrowd;
    }
    CMediumPeople& crowd() {
        return crowd([](CMediumPeople&) {});
    }
    void hero(const CVector& at) {
        mHero = std::make_unique<CHeroStandIn>();
        mHero->pos = at;
        gHeroList[0] = mHero.get();
        gHeroCount = 1;
    }
    // The cell a person stands in.
    static std::pair<int, int> cellOf(const CMediumPeople& c, const CVector& p) {
        int x, z;
        c.worldToGrid(p, &x, &z);
        return {x, z};
    }

    CFileSystemReset mFileSystem;
    CTempDisc mDisc;
    std::unique_ptr<CMediumPeople> mCrowd;
    std::unique_ptr<CHeroStandIn> mHero;
    bool mLastSetup = false;
    std::string mError;
    unsigned mSavedSeed = 0;
    int mSavedHeroCount = 0;
    CActor* mSavedHeroes[2] = {nullptr, nullptr};
};

// ---- Set-up -------------------------------------------------------------------------------------

TEST_F(CrowdTest, ADefaultCrowdRoundsItsRectangleToCellsAndStandsItsPeopleOnFreeOnes) {
    mount();
    CMediumPeople& c = crowd();
    EXPECT_EQ(c.mCellsX, 16);
    EXPECT_EQ(c.mCellsZ, 6);
    EXPECT_EQ(c.size, CVector(48.0f, 10.0f, 18.0f));
    ASSERT_EQ(c.getPeopleCount(), 20);
    EXPECT_EQ(c.mPath, nullptr);
    std::set<std::pair<int, int>> cells;
    for (int i = 0; i < 20; ++i) {
        const CMediumPeople::CRatPerson& p = c.mPeople[i];
        const auto cell = cellOf(c, p.mPos);
        EXPECT_TRUE(cells.insert(cell).second) << "person " << i << " shares a cell";
        EXPECT_EQ(c.mGrid[cell.second * 16 + cell.first], i);
        EXPECT_EQ(p.mPos, c.cellCentre(cell.first, cell.second));
        EXPECT_FLOAT_EQ(p.mPos.x, 3.0f * float(cell.first) - 24.0f + 1.5f);
        EXPECT_FLOAT_EQ(p.mPathTime, 9999.9f);
        EXPECT_GE(p.mSpeed, 0.95f);
        EXPECT_LT(p.mSpeed, 1.0f);
        EXPECT_EQ(p.mState, CMediumPeople::eStateWalkBackAndForth);
        EXPECT_EQ(p.mWalkStyle, 1);
        // Bound for one end of the long side (x here).
        const auto goal = cellOf(c, p.mDestination);
        EXPECT_TRUE(goal.first == 0 || goal.first == 15) << goal.first;
        EXPECT_GE(p.mHeightOffset, -1.0f / 12.0f);
        EXPECT_LT(p.mHeightOffset, 1.0f / 6.0f);
        int shown = 0;
        for (int part = 0; part < 93; ++part) {
            shown += p.mModelInstance.getPartStatus(part);
        }
        EXPECT_GE(shown, 5) << "an outfit of at least five parts";
    }
    // A rectangle 10 wide holds 3 columns and becomes 9 wide.
    CMediumPeople& narrow = crowd([](CMediumPeople& m) { m.size = CVector(10.0f, 4.0f, 10.0f); });
    EXPECT_EQ(narrow.mCellsX, 3);
    EXPECT_FLOAT_EQ(narrow.size.x, 9.0f);
}

TEST_F(CrowdTest, RecordingsKeepEveryFrameButTheLastOfTheirAnimation) {
    SCrowdModelDesc desc;
    desc.frames = 6;
    mount(desc);
    CMediumPeople& c = crowd();
    const int animations[4] = {4, 8, 3, 4};
    for (int r = 0; r < 4; ++r) {
        const CMediumPeople::CSavedAnimation& s = c.mSavedAnims[r];
        ASSERT_EQ(s.mFrameCount, 5) << r;
        for (int f = 0; f < 5; ++f) {
            // The root rises a tenth of (animation + 1) a frame; its home is the origin.
            const CVector root = s.mXForms[22 * f + 0].extractTrans();
            EXPECT_NEAR(root.y, 0.1f * float(animations[r] + 1) * float(f), 1e-4f) << r << " " << f;
        }
    }
}

TEST_F(CrowdTest, CrowdsThatCannotBeRecordedOrDressedAreRefused) {
    struct SCase {
        const char* what;
        SCrowdModelDesc desc;
        int animationNumber;
        const char* message;
    };
    SCrowdModelDesc oneFrame;
    oneFrame.frames = 1;
    SCrowdModelDesc fewBones;
    fewBones.bones = 21;
    SCrowdModelDesc shuffled;
    shuffled.firstPalette = {1, 0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21};
    SCrowdModelDesc fewParts;
    fewParts.parts = 92;
    const SCase cases[] = {
        {"a single frame", oneFrame, 4, "CMediumPeople::setup - Animation 4 of case0 has no frame to record"},
        {"no such animation", SCrowdModelDesc(), 9, "CMediumPeople::setup - Animation 9 of case1 has no frame"},
        {"21 bones", fewBones, 4, "The crowd model case2 needs 22 bones"},
        {"a palette out of order", shuffled, 4, "case3 needs its first palette to list bones 0 to 21"},
        {"92 parts", fewParts, 4, "case4 needs 93 parts"},
    };
    mount(); // the people's own model
    int n = 0;
    for (SCase c : cases) {
        const std::string name = "case" + std::to_string(n++);
        c.desc.modelName = name;
        c.desc.prefix = name;
        mount(c.desc);
        crowd(
            [&](CMediumPeople& m) {
                m.animationNumber = c.animationNumber;
                m.ratModelInstance.setModelName(name.c_str());
            },
            false);
        EXPECT_NE(mError.find(c.message), std::string::npos) << c.what << ": " << mError;
    }
    // A good shared model of another name: the people's own fixed model is checked too.
    SCrowdModelDesc good;
    good.modelName = good.prefix = "other";
    mount(good);
    crowd([](CMediumPeople& m) { m.ratModelInstance.setModelName("other"); });
}

using CrowdDeathTest = CrowdTest;

// Without the people's model on the disc a person cannot be dressed: the stop names the crowd's
// source and line.
TEST_F(CrowdDeathTest, APersonsInstanceThatCannotBeCachedStopsNamingItsSource) {
    EXPECT_DEATH(
        {
            CDeformableModelInstance instance;
            CMediumPeople::setupModelInstance(instance, false);
        },
        "Msg: CMediumPeople::setupModelInstance - Cannot cache\nFile: medium_people\nLine: 490\n");
}

TEST_F(CrowdTest, PeopleAreClampedToTheFreeCellsAndTheMarkersAndTheGridToItsLimits) {
    mount();
    struct SCase {
        CVector size;
        int asked;
        int cellsX, cellsZ, people;
    } cases[] = {
        {{50, 10, 20}, 500, 16, 6, 96},   // no more people than cells
        {{90, 10, 90}, 500, 30, 30, 254}, // nor than a cell byte can name
        {{30, 10, 30}, -3, 10, 10, 0},    // nobody
        {{1, 10, 1}, 5, 1, 1, 1},         // at least one cell each way
        {{2000, 10, 6}, 3, 256, 2, 3},    // at most 256 a side
    };
    for (const SCase& c : cases) {
        CMediumPeople& m = crowd([&](CMediumPeople& a) {
            a.size = c.size;
            a.ratPeopleCount = c.asked;
        });
        EXPECT_EQ(m.mCellsX, c.cellsX);
        EXPECT_EQ(m.mCellsZ, c.cellsZ);
        EXPECT_EQ(m.getPeopleCount(), c.people) << c.asked;
        EXPECT_FLOAT_EQ(m.size.x, 3.0f * float(c.cellsX));
    }
}

// ---- Path mode ----------------------------------------------------------------------------------

TEST_F(CrowdTest, PathWalkersStartOneRandomGapApartAndANobodyCrowdStopsAtOnce) {
    mount();
    auto path = std::make_unique<CCameraPathActor>();
    path->pos = CVector(10.0f, 0.0f, 5.0f);
    CMediumPeople& c = crowd([&](CMediumPeople& m) {
        m.hCameraPath = CEntityHandle<CActor>(path.get());
        m.ratPeopleCount = 6;
        m.timingGapMin = 0.2f;
        m.timingGapMax = 0.5f;
        m.shouldWeLoop = true;
    });
    ASSERT_EQ(c.mPath, path.get());
    EXPECT_EQ(c.mPeople[0].mPathTime, 0.0f);
    for (int i = 1; i < 6; ++i) {
        const float gap = c.mPeople[i - 1].mPathTime - c.mPeople[i].mPathTime;
        EXPECT_GE(gap, 0.2f) << i;
        EXPECT_LT(gap, 0.5f) << i;
        EXPECT_GE(c.mPeople[i].mLateralOffset, -2.0f);
        EXPECT_LT(c.mPeople[i].mLateralOffset, 2.0f);
    }
    c.createStatus = kCreateStatusEnabled;
    const CVector before = c.mPeople[1].mPos;
    c.process(0.1f);
    EXPECT_TRUE(c.isEnabled()) << "person 0 walks (the path loops)";
    const CMediumPeople::CRatPerson& first = c.mPeople[0];
    EXPECT_NEAR(first.mPos.x, 10.0f + first.mLateralOffset, 1e-4f) << "beside the path";
    EXPECT_NEAR(first.mPos.y, first.mHeightOffset, 1e-4f);
    EXPECT_NE(first.mXForms, nullptr);
    EXPECT_EQ(c.mPeople[1].mPos, before) << "not started: not moved";

    // No one to walk: the first frame disables the crowd.
    CMediumPeople& empty = crowd([&](CMediumPeople& m) {
        m.hCameraPath = CEntityHandle<CActor>(path.get());
        m.ratPeopleCount = 0;
    });
    empty.createStatus = kCreateStatusEnabled;
    empty.process(1.0f / 30.0f);
    EXPECT_FALSE(empty.isEnabled());
}

// ---- Grid mode ----------------------------------------------------------------------------------

TEST_F(CrowdTest, WithoutAHeroNobodyMovesOrTakesAPose) {
    mount();
    CMediumPeople& c = crowd();
    std::vector<CVector> before;
    for (int i = 0; i < c.getPeopleCount(); ++i) {
        before.push_back(c.mPeople[i].mPos);
    }
    for (int f = 0; f < 10; ++f) {
        c.process(1.0f / 30.0f);
    }
    for (int i = 0; i < c.getPeopleCount(); ++i) {
        EXPECT_EQ(c.mPeople[i].mPos, before[size_t(i)]);
        EXPECT_EQ(c.mPeople[i].mXForms, nullptr);
    }
    // With a hero far away they walk and play their recordings.
    hero(CVector(500.0f, 0.0f, 500.0f));
    c.process(1.0f / 30.0f);
    int moved = 0;
    for (int i = 0; i < c.getPeopleCount(); ++i) {
        moved += !(c.mPeople[i].mPos == before[size_t(i)]);
        EXPECT_NE(c.mPeople[i].mXForms, nullptr);
    }
    EXPECT_EQ(moved, c.getPeopleCount());
}

TEST_F(CrowdTest, AFarGoalIsSearchedForEightCellsAlongTheLine) {
    mount();
    CMediumPeople& c = crowd([](CMediumPeople& m) {
        m.size = CVector(60.0f, 10.0f, 30.0f); // 20 x 10 cells
        m.ratPeopleCount = 0;
    });
    const CVector from = c.cellCentre(0, 2);
    const CVector to = c.cellCentre(15, 2);
    auto direction = [&](std::initializer_list<std::pair<int, int>> held) {
        std::memset(c.mGrid, CMediumPeople::kFreeCell, size_t(c.mCellsX * c.mCellsZ));
        for (const auto& h : held) {
            c.mGrid[h.second * c.mCellsX + h.first] = 0;
        }
        return c.simplePathFind(from, to);
    };
    // The cell in the way sends the search round it: the first step is up in z.
    const CVector around = direction({{1, 2}});
    EXPECT_NEAR(around.z, 1.0f, 1e-4f);
    // With the eighth cell along the line held the goal cannot be entered, although the far
    // cell is free: the walker heads straight for its destination.
    const CVector straight = direction({{1, 2}, {8, 2}});
    EXPECT_NEAR(straight.x, 1.0f, 1e-4f);
    // Nothing in the way: straight along the row.
    EXPECT_NEAR(direction({}).x, 1.0f, 1e-4f);
    // A goal off the grid: straight.
    EXPECT_NEAR(c.simplePathFind(from, c.cellCentre(0, 2) + CVector(0.0f, 0.0f, 100.0f)).z, 1.0f, 1e-4f);
}

TEST_F(CrowdTest, PeopleAtOnePointDoNotPushButNearOnesPushApart) {
    mount();
    CMediumPeople& c = crowd([](CMediumPeople& m) {
        m.size = CVector(30.0f, 10.0f, 30.0f);
        m.ratPeopleCount = 4;
    });
    hero(CVector(1.0f, 0.0f, 1.0f));
    for (int i = 0; i < 4; ++i) {
        c.mPeople[i].mState = CMediumPeople::eStateGawk; // gawkers turn but do not walk
    }
    c.mPeople[0].mPos = c.mPeople[1].mPos = CVector(-7.0f, 0.0f, -7.0f);
    c.mPeople[2].mPos = CVector(7.0f, 0.0f, 6.0f);
    c.mPeople[3].mPos = CVector(7.0f, 0.0f, 7.5f);
    c.processAI(1.0f / 30.0f);
    EXPECT_EQ(c.mPeople[0].mPos, CVector(-7.0f, 0.0f, -7.0f));
    EXPECT_EQ(c.mPeople[1].mPos, CVector(-7.0f, 0.0f, -7.0f));
    // 1.5 apart in z: each moves 0.25·(1 - 1.5/3)·1.5 away from the other.
    EXPECT_NEAR(c.mPeople[2].mPos.z, 6.0f - 0.1875f, 1e-4f);
    EXPECT_NEAR(c.mPeople[3].mPos.z, 7.5f + 0.1875f, 1e-4f);
    EXPECT_EQ(c.mPeople[2].mPos.x, 7.0f);
    // The hero does not push someone at its own x and z, and pushes a near one away.
    const CVector far[3] = {{-9.0f, 0.0f, -9.0f}, {9.0f, 0.0f, 9.0f}, {-9.0f, 0.0f, 9.0f}};
    for (int near : {0, 1}) {
        for (int i = 1; i < 4; ++i) {
            c.mPeople[i].mPos = far[i - 1];
        }
        c.mPeople[0].mPos = near ? CVector(1.0f, 0.0f, 2.5f) : CVector(1.0f, 0.0f, 1.0f);
        c.processAI(1.0f / 30.0f);
        EXPECT_EQ(c.mPeople[0].mPos.x, 1.0f);
        EXPECT_NEAR(c.mPeople[0].mPos.z, near ? 2.5f + 0.5f * 0.5f * 1.5f : 1.0f, 1e-4f);
        EXPECT_EQ(c.mPeople[1].mPos, far[0]);
    }
}

TEST_F(CrowdTest, TheNativesChooseByDrawAndSkipThoseAlreadyDoingIt) {
    mount();
    CMediumPeople& c = crowd();
    hero(CVector(0.0f, 0.0f, 0.0f));
    c.findVantagePoint(0.0f);
    for (int i = 0; i < c.getPeopleCount(); ++i) {
        EXPECT_EQ(c.mPeople[i].mState, CMediumPeople::eStateWalkBackAndForth) << "a draw is exactly 0 only rarely";
    }
    c.findVantagePoint(1.0f);
    for (int i = 0; i < c.getPeopleCount(); ++i) {
        EXPECT_EQ(c.mPeople[i].mState, CMediumPeople::eStateWalkToDestination);
        // The hero inside the shrunk box is the vantage point itself.
        EXPECT_NEAR(c.mPeople[i].mDestination.x, 0.0f, 1e-3f);
        EXPECT_NEAR(c.mPeople[i].mDestination.z, 0.0f, 1e-3f);
    }
    c.mPeople[3].mState = CMediumPeople::eStateGawk;
    c.walkBackAndForth(1.0f);
    for (int i = 0; i < c.getPeopleCount(); ++i) {
        EXPECT_EQ(c.mPeople[i].mState, CMediumPeople::eStateWalkBackAndForth);
        EXPECT_EQ(c.mPeople[i].mDestination, c.mPeople[i].mPos) << "arrives at once";
    }
}

// ---- Drawing ------------------------------------------------------------------------------------

TEST_F(CrowdTest, OneNodeCarriesEveryPersonWithAtMostTwentyPartsAndTheirMatrices) {
    mount();
    CMediumPeople& c = crowd([](CMediumPeople& m) { m.ratPeopleCount = 3; });
    CMediumPeople::CRatPerson& dressed = c.mPeople[1];
    dressed.mModelInstance.clearPartStatus();
    for (int part = 10; part < 40; ++part) {
        dressed.mModelInstance.setPartStatus(part, true);
    }
    dressed.mXForms = c.mSavedAnims[0].mXForms + 22 * 2; // frame 2 of the recording
    dressed.mOrient = CEulerAngles(0.0f, 1.5707963f, 0.0f);
    dressed.mMatrix.genMatrix(dressed.mOrient);
    CDisplayList list;
    const int before = list.numNodes;
    c.addToDisplayList(list);
    ASSERT_EQ(list.numNodes, before + 1);
    const CDisplayListNode& node = list.nodes[before];
    ASSERT_NE(node.userData, nullptr);
    struct SPersonRecord {
        int partCount;
        float position[3];
        CXForm matrices[22];
        CBonePacket* packets[20];
        CMaterial* materials[20];
    };
    struct SCrowdRecord {
        CMediumPeople* owner;
        int drawnCount;
        SPersonRecord* people[3];
    };
    const SCrowdRecord* record = static_cast<const SCrowdRecord*>(node.userData);
    EXPECT_EQ(record->owner, &c);
    ASSERT_EQ(record->drawnCount, 3);
    const SPersonRecord* p = record->people[1];
    ASSERT_EQ(p->partCount, 20);
    const CDeformableModel* model = c.ratModelInstance.getModelPtr();
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(p->packets[i], &model->mLods[0].bonePackets[10 + i]) << i;
        EXPECT_EQ(p->materials[i], model->mMaterials[0]);
    }
    EXPECT_EQ(p->position[0], dressed.mPos.x);
    // The turned person's root: its recorded place turned a quarter about y (z goes to x).
    const CVector recorded = dressed.mXForms[0].extractTrans();
    const CVector drawn = p->matrices[0].extractTrans();
    EXPECT_NEAR(drawn.y, recorded.y, 1e-4f);
    EXPECT_NEAR(drawn.x, recorded.z, 1e-4f);
    EXPECT_NEAR(drawn.z, -recorded.x, 1e-4f);
}

} // namespace
