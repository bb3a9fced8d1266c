// The collapse of a lost tower on a written level whose disc holds "Platform.phys2": every
// platform still seen hides and a fading rigid body with the platform's base model takes its
// place, kicked upward off its centre; an invisible platform leaves none, a clear
// "mCollapseOnLoss" none at all, and a missing definition skips the platform with a line.
#include "engine/ground/math/random.h"
#include "engine/objects/physobj/physics_object_base.h"
#include "game/core/velbin_events.h"
#include "game/tower/velbin_physics_model.h"
#include "game/tower/velbin_platform.h"
#include "game/tower/velbin_tower.h"
#include "tests/game/tower/loose_shapes_fixture.h"
#include "tests/support/report_capture.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

class TowerCollapseTest : public CLooseShapesFixture {
  protected:
    void playTower(const std::string& missing = "") {
        ASSERT_NE(loosePlay({eTowerPlatChute, eTowerPlatStandard, eTowerPlatStandard, eTowerPlatTerminal}, missing),
                  nullptr);
    }
    // The collapse as a lost level raises it.
    void collapse() {
        const VelbinEvent ev = {eVelbinEventTowerCollapses, mTower->getLocalPlayerIndex(), 0, 0, 0, 1};
        gVelbinEvents.triggerEvent(ev, false);
    }
    // The collapse pieces on the game's actor list, in list order.
    static std::vector<VelbinPhysicsModel*> pieces() {
        std::vector<VelbinPhysicsModel*> out;
        for (CActor* a = gGameBase->getFirstActor(); a; a = a->nextInList) {
            if (auto* p =
                    static_cast<VelbinPhysicsModel*>(CEntity::cast(a, VelbinPhysicsModel::registryEntry.nameHash))) {
                out.push_back(p);
            }
        }
        return out;
    }
};

TEST_F(TowerCollapseTest, EverySeenPlatformBecomesAKickedFadingPieceWithTheBaseModel) {
    playTower();
    ASSERT_NE(mTower->getPlatformBaseModel(), nullptr);
    platform(2)->mIsInvisible = true; // never seen: nothing of it falls
    // The draws the collapse makes, in its order: per platform the kick's direction, then its point.
    const unsigned seed = 9876u;
    gRandomNumber = seed;
    std::vector<CVector> draws;
    for (int i = 0; i < 6; ++i) {
        draws.push_back(randomDirectionVector());
    }
    gRandomNumber = seed;
    collapse();

    const std::vector<VelbinPhysicsModel*> made = pieces();
    ASSERT_EQ(made.size(), 3u);
    const int seen[3] = {0, 1, 3};
    for (int k = 0; k < 3; ++k) {
        const VelbinPlatform* from = platform(seen[k]);
        VelbinPhysicsModel* piece = made[size_t(k)];
        EXPECT_TRUE(from->mIsInvisible) << seen[k];
        EXPECT_EQ(piece->mModel, mTower->getPlatformBaseModel());
        EXPECT_NEAR((piece->pos - from->pos).length(), 0.0f, 1e-3f) << seen[k];
        EXPECT_FLOAT_EQ(piece->fadeOutTime, 7.0f);
        // The kick: four up and a third of a random direction, landing at a world point beside
        // the platform (its place plus a second random direction).
        const CVector impulse = kUnitVectorY * 4.0f + draws[size_t(2 * k)] * 0.33f;
        EXPECT_NEAR((piece->pendingForce - impulse).length(), 0.0f, 1e-4f) << seen[k];
        const CVector point = from->pos + draws[size_t(2 * k + 1)];
        const CVector centre = piece->pos + piece->bodyMatrix.xformB2I(piece->bodyCog);
        const CVector torque = (point - centre).crossProduct(impulse);
        EXPECT_NEAR((piece->pendingTorque - torque).length(), 0.0f, 1e-3f) << seen[k];
    }
    EXPECT_EQ(mTower->mPhysicsObjectPool.get(0), nullptr) << "the pieces fade by themselves";
}

TEST_F(TowerCollapseTest, AClearCollapseFlagLeavesThePlatformsStanding) {
    playTower();
    mTower->mCollapseOnLoss = false;
    collapse();
    EXPECT_TRUE(pieces().empty());
    for (int i = 0; i < mTower->numPlatforms(); ++i) {
        EXPECT_FALSE(platform(i)->mIsInvisible) << i;
    }
}

TEST_F(TowerCollapseTest, WithoutThePlatformsDefinitionEachPlatformIsSkippedWithALine) {
    playTower("Platform.phys2");
    CReportCapture report;
    collapse();
    EXPECT_TRUE(pieces().empty());
    const std::string text = report.text();
    for (int i = 0; i < mTower->numPlatforms(); ++i) {
        EXPECT_TRUE(platform(i)->mIsInvisible) << "the platform still leaves play: " << i;
        const std::string line = "platform " + std::to_string(i) + " makes no collapse piece from 'Platform.phys2'";
        EXPECT_NE(text.find(line), std::string::npos) << text;
    }
    // The tower goes on to its end.
    for (int f = 0; f < 10; ++f) {
        mTower->process(1.0f / 30.0f);
    }
}

} // namespace
