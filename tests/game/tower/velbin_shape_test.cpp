// The two flying shapes: the plain shape's ballistic flight under the stage's gravity with its
// growing tumble, its leaving play only when out of view after 6.5 s, and its catch by the net;
// the rigid-body shape's offer to the nets, its collide bits after 0.16 s and its catch, after
// which it is still drawn until the debris pool retires it and its own process deletes it.
#include "engine/actors/entity_handle.h"
#include "engine/ground/math/matrix.h"
#include "engine/physics/geom.h"
#include "engine/render/model.h"
#include "engine/scene/display_list.h"
#include "game/core/asset_sets.h"
#include "game/core/nettable_pool.h"
#include "game/core/velbin_events.h"
#include "game/tower/velbin_physics_model.h"
#include "game/tower/velbin_shape.h"
#include "game/tower/velbin_shape_phys.h"
#include "tests/game/tower/loose_shapes_fixture.h"
#include "tests/support/mini3d_camera_guard.h"
#include "tests/support/report_capture.h"
#include "tests/support/temp_disc.h"
#include "tools/content/model_writer.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// At this step 6.5 s is 195 frames, the number to hold against the loop counts in the view test
// below.
constexpr float kShapeTestFrame = 1.0f / 30.0f;

class VelbinShapeTest : public CLooseShapesFixture {
  protected:
    void SetUp() override {
        CLooseShapesFixture::SetUp();
        loosePlay({eTowerPlatChute, eTowerPlatStandard, eTowerPlatTerminal});
    }
    // Spawns upright with no velocity and no spin, so whatever a test later reads in mVel, mAngVel
    // or mAngles was put there by process(). Returns null when the shape table is full.
    VelbinShape* shapeAt(const CVector& pos, Velbin::EShape kind = Velbin::eShapeStar) {
        CMatrix upright;
        upright.genMatrix(CEulerAngles(0.0f, 0.0f, 0.0f));
        const CEulerAngles none(0.0f, 0.0f, 0.0f);
        return stacks().spawnShapeActor(pos, upright, CVector(0.0f, 0.0f, 0.0f), none, none, kind);
    }
    // The rigid-body counterpart, again at rest. Its kind is fixed to the circle, the one shape
    // whose model drawCircleModel() replaces.
    VelbinShapePhys* shapePhysAt(const CVector& pos) {
        CMatrix upright;
        upright.genMatrix(CEulerAngles(0.0f, 0.0f, 0.0f));
        const CEulerAngles none(0.0f, 0.0f, 0.0f);
        return stacks().spawnShapePhys(pos, upright, CVector(0.0f, 0.0f, 0.0f), none, none, Velbin::eShapeCircle);
    }
    // A list that sees only the box.
    static std::unique_ptr<CDisplayList> shapeListSeeing(float lo, float hi) {
        // The box is a cube running from lo to hi on each axis, and both clip volumes get it. A
        // range of -100 to 100 holds the places the tests draw at, while 500 to 501 leaves them
        // all out.
        auto list = std::make_unique<CDisplayList>();
        CBoundingBox3D box;
        box.min = CVector(lo, lo, lo);
        box.max = CVector(hi, hi, hi);
        list->masterClipVolume.setToBox(box);
        list->visibleVolume.setToBox(box);
        return list;
    }
    // The id is an entry's index in gNettableObjectPool, the number a shape keeps in mNetId, and
    // not an actor's id. The shapes have reacted by the time this returns, so the tests read the
    // outcome straight away.
    static void catchEntry(int player, int id) {
        const VelbinEvent caught = {eVelbinEventNetCaught, player, id, 0, 0, 2};
        gVelbinEvents.triggerEvent(caught, false);
    }
};

// Each update adds gravity to the velocity before moving by it, so n updates fall g n (n + 1) dt²
// / 2. For gravity -2 and 30 updates that is 2 * 30 * 31 / 2 / 900 = 31/30 ft. Moving first would
// give 29/30, well outside the tolerance.
TEST_F(VelbinShapeTest, AShapeFallsVelocityFirstUnderTheStageGravityAndTumblesEverFaster) {
    // The loop writes gravity into mTower's stage, which only matters to the shapes if mTower is
    // the game type in play.
    ASSERT_EQ(gGameBase->getCurrentGameTypeActor(), mTower);
    const struct {
        float gravity;
        int updates;
        float dt;
        float fall; // feet
    } cases[] = {
        {-2.0f, 30, 1.0f / 30.0f, 31.0f / 30.0f},
        {-1.0f, 60, 1.0f / 60.0f, 1830.0f / 3600.0f},
    };
    for (const auto& c : cases) {
        mTower->mStage.mGravMag = c.gravity;
        VelbinShape* shape = shapeAt(CVector(1.0f, 20.0f, 2.0f));
        ASSERT_NE(shape, nullptr);
        for (int i = 0; i < c.updates; ++i) {
            shape->process(c.dt);
        }
        // Both cases add up to one second, so the speed reached equals the gravity itself whatever
        // the step size.
        EXPECT_NEAR(shape->mVel.y, c.gravity, 1.0e-4f) << c.gravity;
        EXPECT_NEAR(shape->mPos.y, 20.0f - c.fall, 1.0e-4f) << c.gravity;
        EXPECT_EQ(shape->mRenderPos, shape->mPos);
        // Each rate grows by 1.3 a second, so the angle is 1.3 (n + 1) n dt² / 2.
        const float angle = 1.3f * float(c.updates + 1) * float(c.updates) * c.dt * c.dt / 2.0f;
        // The rates start at zero and build by the same rate-first step as the fall. For 30
        // updates the rate ends at 1.3 and the angle at 1.3 * 31 / 60, about 0.672; 60 shorter
        // updates give about 0.661.
        EXPECT_NEAR(shape->mAngVel.heading, 1.3f * float(c.updates) * c.dt, 1.0e-4f);
        EXPECT_NEAR(shape->mAngles.pitch, angle, 1.0e-4f);
        EXPECT_NEAR(shape->mAngles.bank, angle, 1.0e-4f);
    }
    // The two shapes from the loop are still in the table and took Shape0 and Shape1, hence the 2.
    EXPECT_STREQ(stacks()
                     .spawnShapeActor(CVector(0.0f, 0.0f, 0.0f), CMatrix(), CVector(0.0f, 0.0f, 0.0f),
                                      CEulerAngles(0.0f, 0.0f, 0.0f), CEulerAngles(0.0f, 0.0f, 0.0f),
                                      Velbin::eShapeHeart)
                     ->getName(),
                 "Shape2")
        << "named in turn";
}

// Leaving takes two conditions together: the age limit, which sets mExpired, and a draw that finds
// the shape out of view. The loops below meet one at a time before the last part meets both.
TEST_F(VelbinShapeTest, AShapeLeavesPlayOnlyWhenCulledAfterSixAndAHalfSeconds) {
    CMini3DCameraGuard camera;
    // Without gravity the shape hangs at its spawn point. At -2 it would fall over 600 ft in the
    // 25 s flown here and drop out of the box that is meant to see it.
    mTower->mStage.mGravMag = 0.0f;
    VelbinShape* shape = shapeAt(CVector(0.0f, 0.0f, 10.0f));
    ASSERT_NE(shape, nullptr);
    ASSERT_NE(shape->mModel.getModelPtr(), nullptr) << "its global model cached";
    // The handle reads null once the actor is deleted, so deletion can be checked without touching
    // the old pointer.
    const CEntityHandleBase handle(shape);
    // One game frame: process first, then drawing. The result is the number of nodes drawn, and
    // the depth check shows that drawing leaves no instance level open, whether or not the shape
    // was culled.
    const auto frame = [&](bool inView) {
        shape->process(kShapeTestFrame);
        auto list = inView ? shapeListSeeing(-100.0f, 100.0f) : shapeListSeeing(500.0f, 501.0f);
        shape->addToDisplayList(*list);
        EXPECT_EQ(list->instanceDepth, 0);
        return list->numNodes;
    };
    // Out of view but young: it stays. In view for a long flight: it stays.
    for (int i = 0; i < 150; ++i) {
        ASSERT_EQ(frame(false), 0);
    }
    // Another 600 frames bring the age to 25 s. The limit passes early in this loop, and the shape
    // must still be drawn on every frame after it.
    for (int i = 0; i < 600; ++i) {
        ASSERT_EQ(frame(true), 1) << i;
    }
    // Expired and still listed: age alone doesn't remove a shape that can be seen.
    EXPECT_TRUE(shape->mExpired);
    EXPECT_TRUE(isListedActor(shape));
    // The first frame out of view: it leaves the list at its next process and stays alive for
    // the stack manager to delete.
    EXPECT_EQ(frame(false), 0);
    EXPECT_TRUE(isListedActor(shape)) << "not in the middle of the drawing walk";
    shape->process(kShapeTestFrame);
    EXPECT_FALSE(isListedActor(shape));
    // Off the actor list but not freed. The object lives until deleteShapes() runs, and only then
    // does its table entry open up again.
    EXPECT_NE(handle.ptr(), nullptr);
    stacks().deleteShapes();
    EXPECT_EQ(handle.ptr(), nullptr);
    EXPECT_EQ(stacks().findAvailableSlot(), 0);
}

TEST_F(VelbinShapeTest, ACaughtShapeRumblesAndSoundsOnceAndDeletesItselfInItsNextProcess) {
    CMini3DCameraGuard camera;
    // The watch follows player 1, the same player named in the catch events below.
    CLooseCatchWatch watch(1);
    VelbinShape* shape = shapeAt(CVector(0.0f, 0.0f, 10.0f));
    // A second shape in the pool shows that a catch reaches only the shape whose entry it names.
    VelbinShape* other = shapeAt(CVector(3.0f, 0.0f, 10.0f));
    ASSERT_NE(shape, nullptr);
    ASSERT_NE(other, nullptr);
    const CEntityHandleBase handle(shape);
    EXPECT_EQ(shape->mNetId, -1) << "nothing to catch before its first offer";
    // Taken before process(), which offers the shape first and moves it afterwards. The pool entry
    // must match this place and not the one after the flight step.
    const CVector before = shape->mPos;
    shape->process(kShapeTestFrame);
    other->process(kShapeTestFrame);
    ASSERT_EQ(gNettableObjectPool.count(), 2);
    const NettableObject& entry = gNettableObjectPool[shape->mNetId];
    EXPECT_EQ(entry.mPos, before) << "offered where it was before this frame's flight";
    EXPECT_EQ(entry.mType, eNettableShape);
    EXPECT_EQ(entry.mShape, Velbin::eShapeStar);
    EXPECT_FLOAT_EQ(entry.mRadius, 1.0f) << "the model's width";
    EXPECT_FLOAT_EQ(entry.mAge, shape->mAge);

    // The pool holds two entries, so an id 100 higher matches neither shape.
    catchEntry(1, other->mNetId + 100); // nobody's entry
    EXPECT_EQ(watch.rumbleTimeLeft(), 0.0f);
    EXPECT_EQ(watch.pickUpSounds(), 0);
    catchEntry(1, shape->mNetId);
    EXPECT_TRUE(shape->mNetted);
    EXPECT_FALSE(other->mNetted);
    EXPECT_FLOAT_EQ(watch.rumbleTimeLeft(), 0.05f);
    EXPECT_TRUE(watch.motorOn());
    EXPECT_EQ(watch.pickUpSounds(), 1);
    // Clears what the first catch left in the watch, so that any effect of the second event would
    // show.
    watch.forget();
    catchEntry(1, shape->mNetId); // the same entry again
    EXPECT_EQ(watch.rumbleTimeLeft(), 0.0f) << "one rumble";
    EXPECT_EQ(watch.pickUpSounds(), 0);
    auto list = shapeListSeeing(-100.0f, 100.0f);
    // The plain shape disappears as soon as it is netted, while the rigid-body shape goes on being
    // drawn after its catch.
    shape->addToDisplayList(*list);
    EXPECT_EQ(list->numNodes, 0) << "caught: no longer drawn";
    // This call deletes the shape, so the pointer dangles from here on and only the handle may be
    // asked.
    shape->process(kShapeTestFrame);
    EXPECT_EQ(handle.ptr(), nullptr);
    EXPECT_EQ(stacks().findAvailableSlot(), 0) << "its entry reads free";
    // The first entry belonged to a shape that has already deleted itself. Deleting through it
    // again would free the same object twice.
    stacks().deleteShapes(); // deletes only the live one
    EXPECT_EQ(stacks().findAvailableSlot(), 0);
}

// A refused offer must also wipe the id from the last successful one. Otherwise a catch of
// whatever now holds that entry would net this shape as well.
TEST_F(VelbinShapeTest, AShapeTheFullNetsPoolRefusedIgnoresEveryCatch) {
    CLooseCatchWatch watch(0);
    VelbinShape* shape = shapeAt(CVector(0.0f, 0.0f, 10.0f));
    VelbinShapePhys* body = shapePhysAt(CVector(0.0f, 5.0f, 10.0f));
    ASSERT_NE(shape, nullptr);
    ASSERT_NE(body, nullptr);
    shape->process(kShapeTestFrame);
    body->process(kShapeTestFrame);
    // Ids follow the order of the process() calls. The same 0 and 1 are sent as catches at the
    // end, when they name other objects.
    ASSERT_EQ(shape->mNetId, 0);
    ASSERT_EQ(body->mNetId, 1);
    gNettableObjectPool.clear();
    VelbinNettableObjectsPool::Options options;
    // Add() returns the new index, or a negative number once there is no room, which ends the
    // loop. Entries 0 and 1 now belong to these fillers.
    while (gNettableObjectPool.Add(CVector(0.0f, 0.0f, 0.0f), 1.0f, eNettableOther, options) >= 0) {
    }
    shape->process(kShapeTestFrame);
    body->process(kShapeTestFrame);
    EXPECT_EQ(shape->mNetId, -1);
    EXPECT_EQ(body->mNetId, -1);
    // The -1 is the delicate one: it equals the mNetId both shapes now hold, so comparing ids
    // alone would count as a catch. 0 and 1 are the ids they held a frame ago.
    for (int id : {-1, 0, 1}) {
        catchEntry(0, id);
    }
    EXPECT_FALSE(shape->mNetted);
    EXPECT_FALSE(body->mNetted);
    EXPECT_EQ(watch.rumbleTimeLeft(), 0.0f);
    EXPECT_EQ(watch.pickUpSounds(), 0);
}

TEST_F(VelbinShapeTest, ABodyShapeOffersItselfEachFrameAndCollidesOnBitTwoAfterASixthOfASecond) {
    VelbinShapePhys* body = shapePhysAt(CVector(0.0f, 5.0f, 10.0f));
    ASSERT_NE(body, nullptr);
    ASSERT_GT(body->childGeoms.mCount, 0);
    // The mask 4 is bit two counted from zero. Only the first child geom is looked at, which is
    // why the count is asserted above.
    const auto bitTwo = [body] { return (GeomGetCollideBits(body->childGeoms[0].geom) & 4u) != 0; };
    EXPECT_FALSE(bitTwo()) << "cleared at spawn";
    // The times add up: 0.1, then 0.16 with the bit still clear, then 0.17 with it set. The switch
    // therefore comes after 0.16 and no later than 0.17, and the last row shows that the bit stays
    // on.
    const struct {
        float dt;
        float spawnTime;
        bool bitTwo;
    } frames[] = {{0.1f, 0.1f, false}, {0.06f, 0.16f, false}, {0.01f, 0.17f, true}, {0.1f, 0.27f, true}};
    for (const auto& f : frames) {
        // Emptied each round, so a count of 1 and an id of 0 prove a fresh offer in this frame and
        // not one left from the last.
        gNettableObjectPool.clear();
        // Read before process() adds the frame, because the offer carries the age from before the
        // step: 0 in the first round, 0.1 in the second.
        const float ageOffered = body->mSpawnTime;
        body->process(f.dt);
        EXPECT_NEAR(body->mSpawnTime, f.spawnTime, 1.0e-5f);
        EXPECT_EQ(bitTwo(), f.bitTwo) << f.spawnTime;
        ASSERT_EQ(gNettableObjectPool.count(), 1) << "offered every frame";
        EXPECT_EQ(gNettableObjectPool[0].mPos, body->pos);
        EXPECT_EQ(gNettableObjectPool[0].mShape, Velbin::eShapeCircle);
        EXPECT_FLOAT_EQ(gNettableObjectPool[0].mAge, ageOffered);
        EXPECT_EQ(body->mNetId, 0);
    }
    // Uncaught, mAge runs level with mSpawnTime: 0.1 + 0.06 + 0.01 + 0.1. A catch is what makes it
    // jump ahead.
    EXPECT_NEAR(body->mAge, 0.27f, 1.0e-5f);
}

TEST_F(VelbinShapeTest, TheShapeTableHoldsAHundredAndTwentyEightAndAFullTableSpawnsNothing) {
    std::vector<VelbinShape*> shapes;
    for (int i = 0; i < VelbinStackMgr::kMaxStacks; ++i) {
        shapes.push_back(shapeAt(CVector(float(i % 10), 1.0f, float(i / 10))));
        ASSERT_NE(shapes.back(), nullptr) << i;
    }
    // An index equal to the table size is the answer for no free entry, so callers must compare it
    // before indexing.
    EXPECT_EQ(stacks().findAvailableSlot(), VelbinStackMgr::kMaxStacks);
    EXPECT_EQ(shapeAt(CVector(0.0f, 0.0f, 0.0f)), nullptr);
    EXPECT_EQ(gGameBase->findActorByName("Shape128"), nullptr) << "nothing made";
    // A shape that left (here: deleted as a caught one is) frees its entry for the next.
    deleteActor(shapes[5]);
    EXPECT_EQ(stacks().findAvailableSlot(), 5);
    VelbinShape* next = shapeAt(CVector(0.0f, 0.0f, 0.0f));
    ASSERT_NE(next, nullptr);
    // Names come from a running count and not from the entry: this shape sits in entry 5 yet is
    // called Shape128. The refused spawn above used up no number.
    EXPECT_STREQ(next->getName(), "Shape128");
    stacks().deleteShapes();
    EXPECT_EQ(stacks().findAvailableSlot(), 0);
    // Runs one past the table size so that it also covers Shape128, the name given after the
    // refill.
    for (int i = 0; i <= VelbinStackMgr::kMaxStacks; ++i) {
        EXPECT_EQ(gGameBase->findActorByName(("Shape" + std::to_string(i)).c_str()), nullptr) << i;
    }
}

// The level without the shapes' models.
class VelbinShapeBareTest : public CLooseShapesFixture {};

TEST_F(VelbinShapeBareTest, AShapeWhoseModelDoesNotLoadIsDroppedWithALogLine) {
    playTypes({eTowerPlatChute, eTowerPlatStandard, eTowerPlatTerminal});
    CReportCapture report;
    CMatrix upright;
    upright.genMatrix(CEulerAngles(0.0f, 0.0f, 0.0f));
    const CEulerAngles none(0.0f, 0.0f, 0.0f);
    EXPECT_EQ(stacks().spawnShapeActor(CVector(0.0f, 0.0f, 0.0f), upright, CVector(0.0f, 0.0f, 0.0f), none, none,
                                       Velbin::eShapeCircle),
              nullptr);
    // The name appears in the log, but the failed spawn leaves neither an actor under it nor a
    // taken table entry.
    EXPECT_NE(report.text().find("spawnShapeActor: Shape0 not spawned."), std::string::npos) << report.text();
    EXPECT_EQ(gGameBase->findActorByName("Shape0"), nullptr);
    EXPECT_EQ(stacks().findAvailableSlot(), 0);
}

// Puts a real, drawable model in the circle's slot of the global model table for one test and
// gives the slot its old name back afterwards.
class VelbinShapePhysDrawTest : public VelbinShapeTest {
  protected:
    // The table is global, so a changed name would carry over into later tests. When
    // drawCircleModel() never ran, mSlot is still -1 and there is nothing to put back.
    void TearDown() override {
        if (mSlot >= 0) {
            gGameTypeAssets.mModels[mSlot].setModelName(mSavedName.c_str());
        }
        VelbinShapeTest::TearDown();
    }
    // The tower set's normal circle, a flat square from the level's disc.
    void drawCircleModel() {
        mSlot = GetShapeModelIndex(Velbin::eShapeCircle, Velbin::EShapeSet(mTower->mShapeSet), Velbin::eShapeSquishA,
                                   Velbin::eShapeDeathNormal);
        ASSERT_GE(mSlot, 0);
        CModelInstance& slot = gGameTypeAssets.mModels[mSlot];
        // Kept as a string of its own because the slot is renamed a few lines down.
        mSavedName = slot.getModelName();
        SModelDesc model;
        model.materials = {SMaterialDesc()};
        // The square is 1.2 wide and 1.0 high. The unequal sides let a test tell that the net
        // radius comes from the x extent.
        model.parts = {quadPart("circle", 0, -0.6f, -0.5f, 0.6f, 0.5f, 0.0f)};
        mLevel->disc().add("models/drawcircle.smb", writeModelFile(model));
        // The file has to be on the mounted disc before cache() looks for it. It is stored as .smb
        // although the slot asks for .smf.
        mLevel->disc().mount();
        ASSERT_TRUE(slot.setModelName("drawcircle.smf"));
        String error;
        CStrList warnings;
        ASSERT_TRUE(slot.cache(error, warnings, false)) << static_cast<const char*>(error);
    }

    int mSlot = -1;
    std::string mSavedName;
};

TEST_F(VelbinShapePhysDrawTest, ACaughtBodyShapeIsDrawnUntilThePoolRetiresItAndItsProcessDeletesIt) {
    CMini3DCameraGuard camera;
    CLooseCatchWatch watch(2); // sets the tower game type's tables as the loaded ones
    drawCircleModel();
    VelbinShapePhys* body = shapePhysAt(CVector(0.0f, 5.0f, 10.0f));
    ASSERT_NE(body, nullptr);
    // Retiring is done by this pool's update(), so the body must be in it for the second half of
    // the test.
    mTower->mPhysicsObjectPool.insert(body);
    const CModel* model = GetShapeModel(Velbin::eShapeCircle, Velbin::EShapeSet(mTower->mShapeSet),
                                        Velbin::eShapeSquishA, Velbin::eShapeDeathNormal);
    ASSERT_NE(model, nullptr);
    const CBoundingBox3D& box = model->getBoundingBox();
    ASSERT_GT(box.max.x - box.min.x, 1.0f);
    EXPECT_EQ(body->getBoundingBox().min, box.min) << "the shape model's box";
    EXPECT_EQ(body->getBoundingBox().max, box.max);
    const CEntityHandleBase handle(body);
    body->process(kShapeTestFrame);
    EXPECT_FLOAT_EQ(gNettableObjectPool[body->mNetId].mRadius, box.max.x - box.min.x);
    catchEntry(2, body->mNetId);
    EXPECT_TRUE(body->mNetted);
    // The catch sets the age to the full lifespan instead of deleting anything, and the pool's
    // next update then retires the body.
    EXPECT_FLOAT_EQ(body->mAge, VelbinShapePhys::kLifespan);
    EXPECT_FLOAT_EQ(watch.rumbleTimeLeft(), 0.05f);
    EXPECT_EQ(watch.pickUpSounds(), 1);

    const auto drawn = [&] {
        auto list = shapeListSeeing(-100.0f, 100.0f);
        body->addToDisplayList(*list);
        EXPECT_EQ(list->instanceDepth, 0);
        return list->numNodes;
    };
    EXPECT_EQ(drawn(), 1);
    // With the old offers gone, the count of 0 at the end shows that the last process() added
    // none.
    gNettableObjectPool.clear();
    // The update drops the body from the pool and sets mDeleteMe, but leaves the object alive and
    // drawable.
    mTower->mPhysicsObjectPool.update();
    EXPECT_TRUE(body->mDeleteMe);
    EXPECT_TRUE(pooled().empty());
    EXPECT_EQ(drawn(), 1) << "still drawn";
    // Here process() acts on mDeleteMe and deletes the body, so only the handle is valid
    // afterwards.
    body->process(kShapeTestFrame);
    EXPECT_EQ(handle.ptr(), nullptr);
    EXPECT_EQ(gNettableObjectPool.count(), 0) << "a caught shape offers itself no more";
}

TEST_F(VelbinShapePhysDrawTest, APhysicsModelDrawsTheModelItWasGivenAtItsBody) {
    CMini3DCameraGuard camera;
    drawCircleModel();
    CMatrix upright;
    upright.genMatrix(CEulerAngles(0.0f, 0.0f, 0.0f));
    String error;
    CStrList warnings;
    auto* piece = static_cast<VelbinPhysicsModel*>(
        CEntity::cast(CPhysicsObjectBase::createTransient("Platform.phys2", CVector(3.0f, 4.0f, 5.0f), upright,
                                                          "VelbinPhysicsModel", error, warnings),
                      VelbinPhysicsModel::registryEntry.nameHash));
    ASSERT_NE(piece, nullptr) << static_cast<const char*>(error);
    EXPECT_FALSE(piece->restOnActorValid);
    // Gives the place of the first node drawn, or -1 on every axis when there is none. The body
    // starts at (3, 4, 5), so the two can't be confused.
    const auto drawn = [piece] {
        auto list = shapeListSeeing(-100.0f, 100.0f);
        piece->addToDisplayList(*list);
        EXPECT_EQ(list->instanceDepth, 0);
        return list->numNodes > 0 ? list->nodes[0].position : CVector(-1.0f, -1.0f, -1.0f);
    };
    EXPECT_EQ(drawn(), CVector(-1.0f, -1.0f, -1.0f)) << "no model given: nothing drawn";
    piece->setPhysicsModel(gGameTypeAssets.mModels[mSlot].getModelPtr());
    EXPECT_NEAR((drawn() - piece->pos).length(), 0.0f, 1.0e-3f) << "the model at the body's place";
}

} // namespace
