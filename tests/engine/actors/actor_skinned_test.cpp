// Actors over skinned models: the two-pass drawing of a model's opaque and translucent packets,
// and the skeletal-model collision kernel for rays, spheres and other shapes at the actor's pose.
#include "engine/actors/actor.h"
#include "engine/collision/collide_main.h"
#include "engine/ground/memory/scratch_memory.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/media/anim/deformable_model.h"
#include "engine/media/anim/deformable_model_instance.h"
#include "engine/media/anim/skeletal_system.h"
#include "engine/render/bone_packet.h"
#include "engine/render/material.h"
#include "engine/scene/display_list.h"
#include "tests/engine/actors/entity_test_classes.h"
#include "tests/support/file_system_reset.h"
#include "tests/support/temp_disc.h"
#include "tools/content/skeletal_writer.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// Writes a small skeleton, animation and model to a temporary disc and loads them through the
// ordinary cache calls, so the tests work on a model read from files and not on one assembled in
// memory.
class ActorSkinnedTest : public ::testing::Test {
  protected:
    // Two bones one above the other, a 2 ft part box on each; an opaque and a translucent
    // packet, both shown by part 0.
    void SetUp() override {
        registerTestClasses();
        // Scratch memory may already exist from an earlier test, and TearDown leaves it in place,
        // so it is created only when absent.
        if (!gScratchMemory) {
            initScratchMemory();
        }
        initSkeletalSystem();
        mDisc = std::make_unique<CTempDisc>();
        SSkeletonDesc s;
        s.bones = {SBoneDesc{}, SBoneDesc{}};
        s.bones[0].name = "hips";
        s.bones[1].name = "chest";
        s.bones[1].parent = 0;
        SAnimationDesc idle;
        idle.name = "idle";
        idle.fileName = "idle.ani";
        s.animations = {idle};
        mDisc->add("animations/idle.ani", writeAnimationFile(SAnimFileDesc{}));
        mDisc->add("skeletal/guard.skb", writeSkeletonFile(s));
        SSkinnedModelDesc m;
        // The disc holds the skeleton as guard.skb while the model refers to guard.skl; caching
        // the instance must still find it.
        m.skeleton = "guard.skl";
        m.boneCount = 2;
        m.lodCount = 1;
        // Each home offset is relative to the parent bone. The chest hangs from the hips, so it
        // ends up at y 1 + 2 = 3. With boxes reaching 1 ft each way, the hips cover y 0 to 2 and
        // the chest y 2 to 4.
        m.boneHome = {{0, 1, 0}, {0, 2, 0}};
        m.parts = {{"hips", 0, {-1, -1, -1, 1, 1, 1}}, {"chest", 1, {-1, -1, -1, 1, 1, 1}}};
        m.materials = {SMaterialDesc{"", "", 0, 0}, SMaterialDesc{"", "", 8, 0}};
        m.palettes = {{0, 1}};
        // Packet 0 uses material 0 and packet 1 uses material 1, so a packet's index tells which
        // drawing pass it belongs to.
        for (int material = 0; material < 2; ++material) {
            SBonePacketDesc p;
            p.material = material;
            p.palette = 0;
            p.show = {0};
            SGXPacket gx;
            gx.vertices = {SGXVertex{{0, 0, 0}, {0, 0, -64}, 0, 0}, SGXVertex{{1, 0, 0}, {0, 0, -64}, 1, 0},
                           SGXVertex{{0, 1, 0}, {0, 0, -64}, 0, 1}};
            gx.triangles = {0, 1, 2};
            p.packet = gxRenderPacket(gx);
            m.packets.push_back(p);
        }
        mDisc->add("skeletal/guard.bfm", writeSkinnedModelFile(m));
        // The files are all added before the disc is mounted, and the model is named and cached
        // only after that.
        mDisc->mount();
        mInstance = std::make_unique<CDeformableModelInstance>();
        mInstance->setModelName("guard.bfm");
        String error;
        CStrList messages;
        ASSERT_TRUE(mInstance->cache(error, messages)) << static_cast<const char*>(error);
        // Puts the bones at their home positions, which the collision cases below count on.
        mInstance->poseToHome(nullptr);
        mActor = std::make_unique<CTestProp>();
        // The shift of 50 along x separates model space from world space: a test that forgot the
        // actor's position would miss by 50 ft.
        const CVector at(50.0f, 0.0f, 0.0f);
        mActor->setPos(&at, nullptr);
    }
    // Users go before what they use: the instance is released first so that the caches can drop
    // the model, then the skeleton, then the animation file. The skeletal system is shut down
    // after them, and the disc goes last.
    void TearDown() override {
        mActor.reset();
        mInstance.reset();
        CDeformableModelCache::removeUnused(false);
        CSkeletonCache::removeUnused(false);
        CSkeletalAnimationFileCache::removeUnused(false);
        killSkeletalSystem();
        mDisc.reset();
    }

    // Declared first, so it is constructed before the other members and destroyed after them.
    CFileSystemReset mFileSystem;
    std::unique_ptr<CTempDisc> mDisc;
    std::unique_ptr<CDeformableModelInstance> mInstance;
    std::unique_ptr<CTestProp> mActor;
};

// One call of the display-list callback, kept so that the order and arguments of the calls can be
// checked afterwards.
struct SReported {
    CDisplayListNode* node;
    SDeformableModelDisplayListData* data;
    void* userData;
};

// The user pointer is the address of the vector to fill. It is also stored in the entry, which
// lets the test confirm that it came through unchanged.
void record(CDisplayList&, CDisplayListNode* node, SDeformableModelDisplayListData* data, void* userData) {
    static_cast<std::vector<SReported>*>(userData)->push_back({node, data, userData});
}

TEST_F(ActorSkinnedTest, TheModelIsAddedOpaqueFirstThenTranslucentAndTheNodesAreLinked) {
    // Blending materials need a texture with alpha to stay blended once cached; say so directly.
    mInstance->mMaterialPalette[1]->transparency = 8;
    CDisplayList list;
    std::vector<SReported> reported;
    CDisplayListNode* first =
        mActor->addDfmInstanceToDisplayListNoTrivialReject(list, mInstance.get(), record, &reported);
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(reported.size(), 2u);
    // The returned node is the opaque one. The translucent node is reached through linkedNode, so
    // a caller holding only the return value can still find both.
    EXPECT_EQ(reported[0].node, first);
    CDisplayListNode* second = reported[1].node;
    EXPECT_EQ(first->linkedNode, second);
    const CBonePacket* packets = mInstance->getModelPtr()->mLods[0].bonePackets;
    ASSERT_EQ(reported[0].data->packetCount, 1);
    // Packets are compared by address: the node's data points at the model's own packets and does
    // not copy them.
    EXPECT_EQ(reported[0].data->packets[0], &packets[0]);
    ASSERT_EQ(reported[1].data->packetCount, 1);
    EXPECT_EQ(reported[1].data->packets[0], &packets[1]);
    EXPECT_EQ(reported[0].data, first->userData);
    EXPECT_EQ(reported[0].userData, &reported);
    // The model's own flags on both; only the opaque node casts shadows.
    const int flags = mInstance->getDisplayListFlags();
    EXPECT_EQ(flags & (kNodeOpaque | kNodeTransparent), kNodeOpaque | kNodeTransparent);
    EXPECT_TRUE(first->flags & kNodeCastsShadows);
    EXPECT_FALSE(second->flags & kNodeCastsShadows);
    // The shadow bit is added to the model's flags before masking, so the comparison holds whether
    // or not the pass mask includes that bit.
    EXPECT_EQ(first->flags & kNodeAnyPass, (flags | kNodeCastsShadows) & kNodeAnyPass);

    // Without a callback the nodes are still added and linked.
    CDisplayListNode* again =
        mActor->addDfmInstanceToDisplayListNoTrivialReject(list, mInstance.get(), nullptr, nullptr);
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again->linkedNode, nullptr);
}

TEST_F(ActorSkinnedTest, TheSkeletalKernelFindsThePartsAtTheActorsPose) {
    // Part boxes lie around the bones at y 1 (hips) and y 3 (chest), 2 ft across.
    struct Case {
        const char* what;
        int kind; // 0 ray, 1 sphere, 2 capsule
        CVector a, b;
        // Used by spheres and capsules; rays pass 0 here and never read it.
        float radius;
        bool chestOn;
        bool hit;
        // Compared for rays and capsules that hit. Sphere hits are not checked for a part, so
        // their row holds -1.
        int part;
    };
    // With the actor at x 50 both boxes span x 49 to 51 and z -1 to 1. The sphere at x 51.5 with
    // radius 1 reaches 50.5 and touches, while the one at 55 stops at 54. The capsule at x 53
    // reaches only 52.75.
    const Case cases[] = {
        {"ray into the hips", 0, CVector(40, 1, 0), CVector(60, 1, 0), 0, true, true, 0},
        {"ray into the chest", 0, CVector(50, 3, -10), CVector(50, 3, 10), 0, true, true, 1},
        {"ray into a chest switched off", 0, CVector(50, 3, -10), CVector(50, 3, 10), 0, false, false, -1},
        {"ray above both", 0, CVector(40, 6, 0), CVector(60, 6, 0), 0, true, false, -1},
        {"ray at the model's home, not the actor's", 0, CVector(-10, 1, 0), CVector(10, 1, 0), 0, true, false, -1},
        {"sphere touching the hips", 1, CVector(51.5f, 1, 0), CVector(), 1.0f, true, true, -1},
        {"sphere clear of both", 1, CVector(55, 1, 0), CVector(), 1.0f, true, false, -1},
        // Other shapes meet the part boxes as triangles; a capsule reaching into the chest's front.
        {"capsule into the chest", 2, CVector(50, 3, 0.5f), CVector(50, 3, 5), 0.25f, true, true, 1},
        {"capsule into a chest switched off", 2, CVector(50, 3, 0.5f), CVector(50, 3, 5), 0.25f, false, false, -1},
        {"capsule beside both", 2, CVector(53, 3, 0.5f), CVector(53, 3, 5), 0.25f, true, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All cases share one instance, so the chest is set each time; otherwise a case that
        // switched it off would affect the next.
        mInstance->setPartStatus(1, c.chestOn);
        CCollisionInfo query;
        if (c.kind == 0) {
            query.setupRay(c.a, c.b);
        } else if (c.kind == 1) {
            query.setupSphere(c.a, c.radius);
        } else {
            query.setupCapsule(c.a, c.b, c.radius);
        }
        const bool hit = mActor->collideWithMySkeletalModel(query, *mInstance);
        EXPECT_EQ(hit, c.hit);
        // The part number belongs to the individual results. The query's own context must read -1
        // after the call, on a hit as on a miss.
        EXPECT_EQ(query.context.part, -1);
        if (!hit) {
            EXPECT_EQ(query.resultCount, 0);
            continue;
        }
        ASSERT_GE(query.resultCount, 1);
        if (c.kind == 0) {
            // The point comes back in world space, on the part's face.
            const CVector p = query.resultList[0].point;
            // The hips ray travels along x and enters at 50 - 1 = 49. The chest ray travels along
            // z, so its x stays 50.
            EXPECT_NEAR(p.x, c.part == 0 ? 49.0f : 50.0f, 1e-3f);
            EXPECT_EQ(query.resultList[0].context.part, c.part);
            // Both hitting rays are 20 ft long and enter a box after 9 ft, so the fraction should
            // be near 0.45.
            EXPECT_GT(query.nearestT, 0.0f);
            EXPECT_LT(query.nearestT, 1.0f);
        }
        if (c.kind == 2) {
            // A capsule can meet several triangles of one box, so the number of results is only
            // bounded from below and the last one is examined.
            EXPECT_EQ(query.resultList[query.resultCount - 1].context.part, c.part);
        }
    }
}

} // namespace
