// The voxel grid and obstacle avoidance tests' world: a level set of one box room on a scratch
// disc, the scratch stack the grid's queries come from, and obstacle actors filed in the set.
// Everything is put back afterwards: actors, set, grid, cache and the scratch stack.
#pragma once

#include "engine/actors/actor.h"
#include "engine/characters/ai/obstacle_avoidance.h"
#include "engine/characters/ai/voxel_grid.h"
#include "engine/ground/memory/scratch_memory.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/level/portal_set.h"
#include "engine/objects/physobj/box_actor.h"
#include "tests/support/temp_disc.h"
#include "tools/content/level_set_writer.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

// An actor that blocks AI agents, with a velocity the test sets.
class CObstacleActor : public CActor {
  public:
    bool isAIObstacle(CActor*) override { return obstacle; }
    CVector getInertialVelocity() override { return velocity; }
    bool obstacle = true;
    CVector velocity{0, 0, 0};
};

class AvoidanceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        mStartedScratch = gScratchMemory == nullptr;
        if (mStartedScratch) {
            initScratchMemory();
        }
        gObstacleAvoidance->reset();
    }
    void TearDown() override {
        mActors.clear();
        mBoxes.clear();
        gPortalSet->unload();
        gObstacleAvoidance->reset();
        if (mStartedScratch) {
            killScratchMemory();
        }
    }

    // One room 60 ft square and 12 ft high from the origin, with extra floor triangles.
    void loadRoom(const std::vector<SSetTriangle>& floor = {}) {
        SLevelSetDesc d = generatedLevel(1, 1, 60.0f, 0, 1);
        for (SSetTriangle t : floor) {
            t.part = 0;
            d.rooms[0].triangles.push_back(t);
        }
        mDisc.add("sets/avoid.bst", writeLevelSet(d));
        mDisc.mount();
        String error;
        CStrList messages;
        ASSERT_TRUE(gPortalSet->load("avoid", error, messages)) << static_cast<const char*>(error);
    }
    // Places an actor with the box (in its frame) at the position, turned by the heading.
    template <class T> T* place(T* actor, const CVector& at, const CBoundingBox3D& box, float heading) {
        actor->actorFlags |= kActorFlag_Collidable;
        actor->pos = at;
        actor->orient = CEulerAngles(0.0f, heading, 0.0f);
        actor->bodyMatrix.genMatrix(actor->orient);
        actor->boundingBox = box;
        actor->boundingSphereRadius = box.computeBoundingSphereRadiusFromCenter();
        actor->wBoundsCenter = at + actor->bodyMatrix.xformB2I(box.center());
        actor->setupState = 2;
        gPortalSet->putActorIntoBsp(actor);
        return actor;
    }
    CObstacleActor* obstacleAt(const CVector& at, float halfWidth = 1.0f, float height = 3.0f, float heading = 0.0f) {
        mActors.emplace_back(new CObstacleActor);
        return place(mActors.back().get(), at,
                     CBoundingBox3D(CVector(-halfWidth, 0, -halfWidth), CVector(halfWidth, height, halfWidth)),
                     heading);
    }
    CBoxActor* boxAt(const CVector& at) {
        mBoxes.emplace_back(new CBoxActor);
        mBoxes.back()->obsType = 3; // an obstacle to AI
        return place(mBoxes.back().get(), at, CBoundingBox3D(CVector(-1, 0, -1), CVector(1, 2, 1)), 0.0f);
    }

    CTempDisc mDisc;
    std::vector<std::unique_ptr<CObstacleActor>> mActors;
    std::vector<std::unique_ptr<CBoxActor>> mBoxes;
    bool mStartedScratch = false;
};
