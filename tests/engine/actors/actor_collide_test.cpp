// The model collision-mesh kernel: queries expressed in each collision part's frame under the
// actor's pose, parts switched off, the part recorded in results, and first-hit queries.
#include "engine/actors/actor.h"
#include "engine/collision/collide_main.h"
#include "engine/ground/memory/scratch_memory.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/render/model.h"
#include "engine/render/model_cache.h"
#include "engine/render/model_instance.h"
#include "tests/engine/actors/entity_test_classes.h"
#include "tests/support/file_system_reset.h"
#include "tests/support/temp_disc.h"
#include "tools/content/model_writer.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

class ActorCollideTest : public ::testing::Test {
  protected:
    void SetUp() override {
        registerTestClasses();
        if (!gScratchMemory) {
            initScratchMemory();
        }
        mDisc = std::make_unique<CTempDisc>();
        SModelDesc crate;
        crate.parts = {quadPart("Body", -1, 0, 0, 1, 1, 2)};
        // Two solids: a cube around the origin and one 10 ft up.
        crate.collisionMeshes = {{"low", cubeCollisionMesh(-1.0f, 1.0f)}, {"high", cubeCollisionMesh(9.0f, 11.0f)}};
        mDisc->add("models/crate.smb", writeModelFile(crate));
        mDisc->mount();
        CModelCache::init();
        mInstance.setModelName("crate.smf");
        CStrList warnings;
        String error;
        ASSERT_TRUE(mInstance.cache(error, warnings, false)) << static_cast<const char*>(error);
        mActor.reset(new CTestProp);
        const CVector at(100.0f, 0.0f, 0.0f);
        mActor->setPos(&at, nullptr);
    }
    void TearDown() override {
        mActor.reset();
        mInstance.setModelName(nullptr); // gives the model back to the cache
        CModelCache::kill();
        mDisc.reset();
    }
    CFileSystemReset mFileSystem;
    std::unique_ptr<CTempDisc> mDisc;
    CModelInstance mInstance;
    std::unique_ptr<CTestProp> mActor;
};

TEST_F(ActorCollideTest, RaysMeetTheCollisionPartsAtTheActorsPose) {
    const int low = mInstance.getModelPtr()->getPartCount();
    const int high = low + 1;
    // Through both solids: the line from inside the upper one to inside the lower one, extended.
    const CVector inHigh(110.2f, 10.4f, 9.8f);
    const CVector inLow(100.3f, -0.2f, 0.3f);
    const CVector both0 = inHigh + (inHigh - inLow) * 0.3f;
    const CVector both1 = inLow - (inHigh - inLow) * 0.3f;
    const struct {
        CVector start;
        CVector end;
        bool firstOnly;
        bool lowOn;
        bool hit;
        float tLo, tHi;
        int part;
    } cases[] = {
        {CVector(90.0f, 0.5f, 0.5f), CVector(110.0f, 0.5f, 0.5f), false, true, true, 0.45f, 0.45f, low},
        {CVector(90.0f, 0.5f, 0.5f), CVector(110.0f, 0.5f, 0.5f), false, false, false, 0, 0, -1},
        {CVector(90.0f, 10.0f, 10.0f), CVector(110.0f, 10.0f, 10.0f), false, true, true, 0.95f, 0.95f, high},
        {CVector(100.0f, 20.0f, 0.0f), CVector(100.0f, -20.0f, 0.0f), false, true, true, 0.475f, 0.475f, low},
        // The nearer solid wins; asked for the first hit, the first part tested answers.
        {both0, both1, false, true, true, 0.0f, 0.5f, high},
        {both0, both1, true, true, true, 0.5f, 1.0f, low},
        {CVector(0.0f, 0.5f, 0.5f), CVector(20.0f, 0.5f, 0.5f), false, true, false, 0, 0, -1}, // the model's home
    };
    for (const auto& c : cases) {
        mInstance.setPartStatus(low, c.lowOn);
        CCollisionInfo query;
        query.setupRay(c.start, c.end);
        query.stopAtFirstHit = c.firstOnly;
        const bool hit = mActor->collideWithMyModelCollisionMeshes(query, mInstance);
        EXPECT_EQ(hit, c.hit) << c.start.x << "," << c.start.y;
        EXPECT_EQ(query.context.part, -1);
        if (hit) {
            EXPECT_GE(query.nearestT, c.tLo - 1e-4f);
            EXPECT_LE(query.nearestT, c.tHi + 1e-4f);
            ASSERT_GE(query.resultCount, 1);
            EXPECT_EQ(query.resultList[query.resultCount - 1].context.part, c.part);
        }
    }
}

TEST_F(ActorCollideTest, TheBoxKernelTurnsWithTheActor) {
    CEulerAngles quarter(0.0f, 1.5707964f, 0.0f);
    mActor->setPosEulerAngles(nullptr, &quarter);
    mActor->setBoundingBox(CBoundingBox3D(CVector(-1.0f, 0.0f, -4.0f), CVector(1.0f, 2.0f, 4.0f)));
    // Turned a quarter, the box's long side lies along world x.
    CCollisionInfo along;
    along.setupRay(CVector(90.0f, 1.0f, 0.0f), CVector(110.0f, 1.0f, 0.0f));
    ASSERT_TRUE(mActor->collideWithMyBoundingBox(along));
    EXPECT_NEAR(along.nearestT, 0.3f, 1e-4f);
    // Across it: inside its reach along x (3 ft from the centre) it is 2 ft thick in z.
    CCollisionInfo across;
    across.setupRay(CVector(103.0f, 1.0f, -10.0f), CVector(103.0f, 1.0f, 10.0f));
    ASSERT_TRUE(mActor->collideWithMyBoundingBox(across));
    EXPECT_NEAR(across.nearestT, 0.45f, 1e-4f);
    CCollisionInfo beyond;
    beyond.setupRay(CVector(105.0f, 1.0f, -10.0f), CVector(105.0f, 1.0f, 10.0f));
    EXPECT_FALSE(mActor->collideWithMyBoundingBox(beyond));
    EXPECT_EQ(beyond.nearestT, kCollisionNoHitTime);
}

} // namespace
