// Bone-simulation actors: definitions named after the model, hits pushing rag-doll bodies,
// wind on the cloth, camera-path following (refused for bad bones, pulling along a keyed path),
// and the class's rows.
#include "engine/actors/entity_class_registry.h"
#include "engine/characters/character_classes.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/media/anim/cloth_sim.h"
#include "engine/media/anim/ragdoll.h"
#include "engine/media/anim/skeletal_sim_file_cache.h"
#include "engine/objects/animated/bone_sim_actor.h"
#include "engine/physics/body.h"
#include "engine/physics/physics.h"
#include "engine/scene/scene_classes.h"
#include "tests/engine/media/anim/rope_fixture.h"
#include "tests/support/physics_scene.h"
#include "tests/support/spline_path_fixture.h"
#include "tools/content/skeletal_sim_writer.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

class BoneSimActorTest : public RopeTest {
  protected:
    void SetUp() override {
        RopeTest::SetUp();
        gActorClassRegistry.clear();
        CEntity::initClass(&gActorClassRegistry);
        CActorBase::initClass(&gActorClassRegistry);
        CActor::initClass(&gActorClassRegistry);
        CBoneSimActorBase::initClass(&gActorClassRegistry);
        CBoneSimActor::initClass(&gActorClassRegistry);
    }
    void TearDown() override {
        actor.reset();
        RopeTest::TearDown();
    }
    void addRagdoll(const std::string& path) {
        SRagdollDesc r;
        r.bones = {ragdollBone(1), ragdollBone(2), ragdollBone(3)};
        mDisc.add("skeletal/" + path, writeRagdollFile(r));
    }
    void addCloth(const std::string& path) {
        SClothDesc c;
        for (int i = 1; i <= 3; ++i) {
            SClothBoneDesc b;
            b.name = "bone" + std::to_string(i);
            b.tip[1] = -1;
            b.gravity = 0;
            b.inertia = 0;
            c.bones.push_back(b);
        }
        mDisc.add("skeletal/" + path, writeClothFile(c));
    }
    bool place(const char* model, int cloth, int ragdoll, String& error) {
        actor.reset(static_cast<CBoneSimActorBase*>(CBoneSimActor::CreateFunc()));
        actor->modelInstance.setModelName(model);
        actor->hasClothSim = cloth;
        actor->hasSoftBodySim = ragdoll;
        actor->setPos(&vzero, &kMatrixIdentity);
        CStrList warnings;
        return actor->setupGracefully(error, warnings);
    }
    // The rope with its rag-doll on the path, staying when the path ends.
    bool placeOnPath(CCameraPathActor* path, String& error) {
        actor.reset(static_cast<CBoneSimActorBase*>(CBoneSimActor::CreateFunc()));
        actor->modelInstance.setModelName("rope.bfm");
        actor->hCameraPath = CEntityHandle<CActor>(path);
        actor->deleteAtEndOfPath = false;
        CStrList warnings;
        return actor->setupGracefully(error, warnings);
    }
    static CVector force(dxBody* b) { return CVector(b->facc[0], b->facc[1], b->facc[2]); }

    CPhysicsScene scene;
    std::unique_ptr<CBoneSimActorBase> actor;
};

TEST_F(BoneSimActorTest, DefinitionsAreNamedAfterTheModel) {
    addRope(5, "skeletal/", true);
    addRope(5, "props/", true);
    const struct {
        const char* model;
        int cloth, ragdoll;
        const char* error;
    } cases[] = {
        // The rag-doll drops a leading "skeletal"; the cloth keeps its directory.
        {"skeletal\\rope.bfm", 0, 1, "Can't find file rope.sbs"},
        {"skeletal\\rope.bfm", 1, 0, "Can't find file skeletal\\rope.jug"},
        {"props\\rope.bfm", 0, 1, "Can't find file props\\rope.sbs"},
        {"props\\rope.bfm", 1, 1, "Can't find file props\\rope.jug"},
    };
    for (const auto& c : cases) {
        String error;
        EXPECT_FALSE(place(c.model, c.cloth, c.ragdoll, error));
        EXPECT_STREQ((const char*)error, c.error);
        if (c.ragdoll && !c.cloth) {
            EXPECT_EQ(actor->hasSoftBodySim, 0); // a failed rag-doll is switched off
        }
    }
    // Defaults: a rag-doll and no cloth, on the potted plant.
    std::unique_ptr<CBoneSimActorBase> fresh(static_cast<CBoneSimActorBase*>(CBoneSimActor::CreateFunc()));
    EXPECT_EQ(fresh->hasSoftBodySim, 1);
    EXPECT_EQ(fresh->hasClothSim, 0);
    EXPECT_STREQ(fresh->modelInstance.getModelName(), "props\\pot_plant_vase.dfm");
    EXPECT_EQ(fresh->getClassType(), &CBoneSimActor::registryEntry);
    EXPECT_NE(CBoneSimActor::registryEntry.findProperty("deleteAtEndOfPath"), nullptr);
}

TEST_F(BoneSimActorTest, HitsPushRagdollBodiesByStrength) {
    addRope(5, "", true);
    addRagdoll("rope.sbs");
    mDisc.mount();
    String error;
    ASSERT_TRUE(place("rope.bfm", 0, 1, error)) << (const char*)error;
    ASSERT_NE(actor->mSoftBody, nullptr);
    EXPECT_TRUE(actor->mSoftBody->mCollideWithHero);
    // Without "selfCollision" the rag-doll's bodies do not collide with each other.
    EXPECT_EQ(actor->mSoftBody->mCollideBits & 2, 0);
    actor->startProcessing();
    ASSERT_TRUE(actor->mSoftBody->isSBSActive());
    // Bodies hang at 3.5, 2.5 and 1.5 ft: 0.9, 0.1 and 1.1 ft from the hit.
    const struct {
        float strength;
        float push;
        bool reached[3];
    } cases[] = {{12.0f, 5.0f, {true, true, true}}, {8.0f, 2.5f, {true, true, false}}};
    for (const auto& c : cases) {
        for (int i = 0; i < 3; ++i) {
            dxBody* b = actor->mSoftBody->mSimBones[i]->mBody;
            BodySetForce(b, 0, 0, 0);
            BodySetTorque(b, 0, 0, 0);
        }
        SDamageInfo damage;
        damage.reset(); // a new attack each time: the attack history outlives the actor
        damage.strength = c.strength;
        damage.collision.result.point = CVector(0, 2.6f, 0);
        damage.wSourceOfDamage = CVector(-10, 2.6f, 0);
        EXPECT_TRUE(actor->getHurt(damage));
        for (int i = 0; i < 3; ++i) {
            const CVector f = force(actor->mSoftBody->mSimBones[i]->mBody);
            EXPECT_FLOAT_EQ(f.x, c.reached[i] ? c.push : 0.0f) << c.strength << " bone " << i;
            EXPECT_EQ(f.y, 0.0f);
        }
    }
    EXPECT_NEAR(actor->getMass(), 3.0f * CPhysics::convertLbsToMass(16.0f), 1e-5f);
    CVector near(0, 1.4f, 0);
    EXPECT_EQ(actor->getODEBody(&near), actor->mSoftBody->mSimBones[2]->mBody);
    EXPECT_EQ(actor->getODEBody(nullptr), nullptr);
}

TEST_F(BoneSimActorTest, WindPushesTheCloth) {
    addRope(5, "", true);
    addCloth("rope.jug");
    mDisc.mount();
    for (bool windy : {false, true}) {
        String error;
        ASSERT_TRUE(place("rope.bfm", 1, 0, error)) << (const char*)error;
        ASSERT_NE(actor->mCloth, nullptr);
        EXPECT_EQ(actor->mCloth->mGroundHeight, 0.0f); // the actor's height
        if (windy) {
            actor->setMinWind(CVector(1, 0, 0));
            actor->setMaxWind(CVector(1, 0, 0));
        }
        for (int i = 0; i < 5; ++i) {
            actor->process(1.0f / 30.0f);
        }
        const float x = actor->mCloth->mSims[2].mPoint.x;
        if (windy) {
            EXPECT_GT(x, 0.0f);
        } else {
            EXPECT_EQ(x, 0.0f);
        }
    }
}

TEST_F(BoneSimActorTest, FollowingACameraPathNeedsAPathAndAValidBone) {
    addRope(5, "", true);
    addRagdoll("rope.sbs");
    mDisc.mount();
    // Entities live on the engine heap: their handles keep 32-bit addresses.
    std::unique_ptr<CCameraPathActor> path(new CCameraPathActor);
    String error;
    ASSERT_TRUE(placeOnPath(path.get(), error)) << (const char*)error;
    ASSERT_EQ(actor->mCameraPath, path.get());
    for (int bone : {-1, 3}) {
        actor->followCameraPath(bone);
        EXPECT_FALSE(actor->mFollowing) << bone;
        EXPECT_FALSE(actor->mSoftBody->isSBSActive());
    }
    actor->followCameraPath(2);
    EXPECT_TRUE(actor->mFollowing);
    EXPECT_EQ(actor->mFollowBone, 2);
    EXPECT_TRUE(actor->mSoftBody->isSBSActive());
    // A path without keys ends at once: without deleteAtEndOfPath the actor only stops following.
    actor->process(1.0f / 30.0f);
    EXPECT_FALSE(actor->mFollowing);
    actor->stopFollowingCameraPath();
    EXPECT_FALSE(actor->mFollowing);
}

TEST_F(BoneSimActorTest, AFollowedPathPullsTheBoneAlongUntilItsEnd) {
    addRope(5, "", true);
    addRagdoll("rope.sbs");
    mDisc.mount();
    // Five feet along +x in one second, at the height of the top bone.
    std::unique_ptr<CCameraPathActor> path(new CCameraPathActor);
    setPathKeys(*path, {{CVector(0, 3.5f, 0), 1.0f, 3}, {CVector(5, 3.5f, 0), 1.0f, 3}});
    path->setupPath();
    String error;
    ASSERT_TRUE(placeOnPath(path.get(), error)) << (const char*)error;
    actor->followCameraPath(0);
    ASSERT_TRUE(actor->mFollowing);
    dxBody* top = actor->mSoftBody->mSimBones[0]->mBody;
    const float startX = BodyGetPosition(top)[0];
    int frames = 0;
    std::string why;
    while (actor->mFollowing && frames < 60) {
        actor->process(1.0f / 30.0f);
        ASSERT_TRUE(scene.frame(&why)) << why;
        ++frames;
    }
    EXPECT_FALSE(actor->mFollowing);
    // It follows until the path's one second has passed (thirty frames, give or take rounding).
    EXPECT_GE(frames, 30);
    EXPECT_LE(frames, 31);
    // Pulled towards +x against the rest of the rope; a path without keys would pull it to the
    // path's own place below it, not sideways.
    EXPECT_GT(BodyGetPosition(top)[0] - startX, 0.1f);
}

} // namespace
