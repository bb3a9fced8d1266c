// The tower's debris pool and the objects it retires: eviction of slot 0 when full, retirement
// by lifespan (the plain object's 0.0, a flying shape's 3.0, a physics model's 9999.9), the
// frozen age, objects deleting themselves only in their own process, and the preloading of the
// debris definitions with one of them missing.
#include "engine/actors/entity_handle.h"
#include "engine/game/game_base.h"
#include "engine/objects/physobj/physics_file.h"
#include "game/core/nettable_pool.h"
#include "game/tower/physics_object_pool.h"
#include "game/tower/velbin_phys_object.h"
#include "game/tower/velbin_physics_model.h"
#include "game/tower/velbin_shape_phys.h"
#include "tests/game/tower/loose_shapes_fixture.h"
#include "tests/support/temp_disc.h"

#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// Objects made for one test, deleted with it (unless one deleted itself).
class PoolObjects {
  public:
    ~PoolObjects() {
        for (const CEntityHandleBase& h : mMade) {
            if (CEntity* e = h.ptr()) {
                deleteActor(static_cast<VelbinPhysObject*>(e));
            }
        }
    }
    template <class T> T* make(float age) {
        T* obj = new T;
        obj->mAge = age;
        mMade.emplace_back(obj);
        return obj;
    }

  private:
    std::vector<CEntityHandleBase> mMade;
};

// The nets' pool that the shapes offer themselves to, emptied after the test as it was before.
class PoolNetsEmptied {
  public:
    PoolNetsEmptied() { gNettableObjectPool.clear(); }
    ~PoolNetsEmptied() { gNettableObjectPool.clear(); }
};

bool poolObjectAlive(const CEntityHandleBase& h) {
    return h.ptr() != nullptr;
}

// The slot tests' pools preload from an empty disc of their own: what they find is not their
// concern, and definitions found on whatever disc the run plays (the build's sample disc, when
// run from the tree's root) would stay cached past the test.
TEST(PhysicsObjectPoolTest, TheObjectPastAFullPoolEvictsSlotZeroWhateverItsAge) {
    CTempDisc disc;
    PoolObjects objects;
    auto pool = std::make_unique<VelbinPhysicsObjectPool>();
    pool->initialize();
    std::vector<VelbinPhysObject*> in;
    for (int i = 0; i < VelbinPhysicsObjectPool::kMaxObjects; ++i) {
        // Slot 0 holds the youngest; the others are older.
        in.push_back(objects.make<VelbinPhysicsModel>(i == 0 ? 0.0f : 100.0f + float(i)));
        ASSERT_TRUE(pool->insert(in.back()));
        ASSERT_EQ(pool->get(i), in.back());
    }
    VelbinPhysObject* extra = objects.make<VelbinShapePhys>(0.0f);
    EXPECT_TRUE(pool->insert(extra));
    EXPECT_EQ(pool->get(0), extra);
    EXPECT_TRUE(in[0]->mDeleteMe) << "evicted, to delete itself";
    for (int i = 1; i < VelbinPhysicsObjectPool::kMaxObjects; ++i) {
        EXPECT_EQ(pool->get(i), in[i]) << i;
        EXPECT_FALSE(in[i]->mDeleteMe) << i;
    }
    EXPECT_FALSE(extra->mDeleteMe);
    // Still full: the next one evicts the newcomer in slot 0.
    VelbinPhysObject* another = objects.make<VelbinShapePhys>(0.0f);
    pool->insert(another);
    EXPECT_TRUE(extra->mDeleteMe);
    EXPECT_EQ(pool->get(0), another);
    pool->initialize();
    for (int i = 0; i < VelbinPhysicsObjectPool::kMaxObjects; ++i) {
        EXPECT_EQ(pool->get(i), nullptr) << i;
    }
}

TEST(PhysicsObjectPoolTest, AnUpdateRetiresExactlyTheObjectsWhoseAgeReachedTheirLifespan) {
    CTempDisc disc;
    PoolObjects objects;
    VelbinPhysicsObjectPool pool;
    pool.initialize();
    struct Case {
        VelbinPhysObject* obj;
        const char* what;
        bool retired;
    };
    const Case cases[] = {
        {objects.make<VelbinPhysObject>(0.0f), "a plain object, just inserted", true},
        {objects.make<VelbinShapePhys>(2.99f), "a shape short of 3.0", false},
        {objects.make<VelbinShapePhys>(3.0f), "a shape at 3.0", true},
        {objects.make<VelbinShapePhys>(3.5f), "a shape past 3.0", true},
        {objects.make<VelbinPhysicsModel>(9999.8f), "a model short of 9999.9", false},
        {objects.make<VelbinPhysicsModel>(9999.9f), "a model at 9999.9", true},
    };
    for (const Case& c : cases) {
        pool.insert(c.obj);
    }
    pool.update();
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(c.obj->mDeleteMe, c.retired) << c.what;
        EXPECT_EQ(pool.get(int(i)), c.retired ? nullptr : c.obj) << c.what << ": forgotten once retired";
    }
    // The lowest freed slot is the next one given out.
    EXPECT_EQ(pool.findOpenSlot(), 0);
    // The young shape is retired by the first update in which it has reached its lifespan.
    cases[1].obj->mAge = 3.0f;
    pool.update();
    EXPECT_TRUE(cases[1].obj->mDeleteMe);
    EXPECT_EQ(pool.get(1), nullptr);
}

TEST(PhysicsObjectPoolTest, AFlaggedObjectLivesOnUntilItsOwnProcessAndAFrozenAgeStands) {
    CTempDisc disc;
    PoolNetsEmptied nets;
    PoolObjects objects;
    VelbinPhysicsObjectPool pool;
    pool.initialize();
    auto* model = objects.make<VelbinPhysicsModel>(0.0f);
    auto* shape = objects.make<VelbinShapePhys>(0.0f);
    gGameBase->addActorToList(model);
    gGameBase->addActorToList(shape);
    const CEntityHandleBase modelHandle(model);
    const CEntityHandleBase shapeHandle(shape);
    pool.insert(model);
    pool.insert(shape);

    model->mAgeFrozen = true;
    shape->mAgeFrozen = true;
    for (int i = 0; i < 100; ++i) {
        model->process(200.0f);
        shape->process(1.0f);
        pool.update();
    }
    EXPECT_EQ(model->mAge, 0.0f);
    EXPECT_EQ(shape->mAge, 0.0f);
    EXPECT_EQ(pool.get(0), model);
    EXPECT_EQ(pool.get(1), shape);

    // Unfrozen, the shape ages; the pool flags it but deletes nothing.
    shape->mAgeFrozen = false;
    shape->process(3.0f);
    EXPECT_FLOAT_EQ(shape->mAge, 3.0f);
    pool.update();
    EXPECT_TRUE(shape->mDeleteMe);
    EXPECT_EQ(pool.get(1), nullptr);
    EXPECT_TRUE(poolObjectAlive(shapeHandle));
    EXPECT_TRUE(isListedActor(shape)) << "still processed and drawn";
    shape->process(1.0f / 30.0f); // deletes itself
    EXPECT_FALSE(poolObjectAlive(shapeHandle));
    EXPECT_TRUE(poolObjectAlive(modelHandle));
    EXPECT_TRUE(isListedActor(model));

    // The model unfrozen ages like any other, toward its practically endless lifespan.
    model->mAgeFrozen = false;
    model->process(9999.0f);
    pool.update();
    EXPECT_FALSE(model->mDeleteMe);
    model->process(0.9f);
    pool.update();
    EXPECT_TRUE(model->mDeleteMe);
    model->process(0.0f);
    EXPECT_FALSE(poolObjectAlive(modelHandle));
}

class PhysicsObjectPoolLevelTest : public CLooseShapesFixture {};

TEST_F(PhysicsObjectPoolLevelTest, PreloadingWithADefinitionMissingStillClearsTheSlots) {
    loosePlay({eTowerPlatChute, eTowerPlatStandard, eTowerPlatTerminal}, "Platform.phys2");
    PoolObjects objects;
    mTower->mPhysicsObjectPool.insert(objects.make<VelbinShapePhys>(0.0f));
    const int before = physicsFileCacheCount;
    mTower->mPhysicsObjectPool.initialize();
    EXPECT_TRUE(pooled().empty());
    EXPECT_EQ(physicsFileCacheCount, before + VelbinPhysicsObjectPool::kDefinitionCount - 1);
    for (int i = 0; i < VelbinPhysicsObjectPool::kDefinitionCount; ++i) {
        const char* name = VelbinPhysicsObjectPool::kDefinitions[i];
        bool cached = false;
        for (int c = 0; c < physicsFileCacheCount; ++c) {
            cached = cached || std::strcmp(physicsFileCacheList[c]->name, name) == 0;
        }
        EXPECT_EQ(cached, std::strcmp(name, "Platform.phys2") != 0) << name;
    }
    // The tower plays on.
    for (int i = 0; i < 10; ++i) {
        mTower->process(1.0f / 30.0f);
    }
    EXPECT_TRUE(mTower->wasFinalizeInitCalled());
}

} // namespace
