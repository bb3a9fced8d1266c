// Drawing skinned models: morph weights and morph targets, the display-list snapshot with its
// packet selection and palette batches, and a two-bone model bent by a pose drawn offscreen.
#include "engine/files/stream/stream_memory.h"
#include "engine/ground/diagnostics/profile.h"
#include "engine/ground/math/quat.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/media/anim/deformable_model.h"
#include "engine/media/anim/deformable_model_instance.h"
#include "engine/render/backend/api_table.h"
#include "engine/render/backend/wiirend.h"
#include "engine/render/bone_packet.h"
#include "engine/render/material.h"
#include "engine/render/mini3d.h"
#include "engine/render/morph_target.h"
#include "engine/render/render_context.h"
#include "engine/render/texture.h"
#include "engine/render/vertex_types.h"
#include "engine/scene/display_list.h"
#include "tests/engine/media/anim/anim_fixture.h"
#include "tests/support/back_end_reset.h"
#include "tests/support/gx_textured_scene.h"
#include "tests/support/report_capture.h"
#include "tools/content/skinned_packet_writer.h"
#include "tools/content/texture_asset_writer.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// ---- Morphs -----------------------------------------------------------------------------------

TEST(MorphWeightsTest, ChannelsFoldIntoOneListOfWeightedTargets) {
    // A target's weight is the channel weight times the target's value, summed over the channels.
    // Unused entries of the result hold index -1 and weight 0.
    CDeformableModelInstance instance;
    SMorph out;
    instance.getMorphWeights(0, &out);
    EXPECT_EQ(out.count, 0);
    for (int i = 0; i < kMaxMorphTargetsPerChannel; ++i) {
        ASSERT_EQ(out.morphIndex[i], -1);
        ASSERT_EQ(out.weight[i], 0.0f);
    }
    // Values without a channel weight count for nothing.
    instance.mMorphChannels[2].morphIndex[0] = 4;
    instance.mMorphChannels[2].morphValue[0] = 1.0f;
    instance.getMorphWeights(0, &out);
    EXPECT_EQ(out.count, 0);

    // Two channels naming one target sum into one entry; zero values are skipped.
    instance.mMorphChannels[0].weight = 0.5f;
    // The sum for target 7 is 0.5 * 0.8 + 2.0 * 0.25 = 0.9. Target 9 has value 0 and takes no
    // entry, and target 3 keeps its negative weight, 2.0 * -1.0 = -2.
    instance.mMorphChannels[0].morphIndex[0] = 7;
    instance.mMorphChannels[0].morphValue[0] = 0.8f;
    instance.mMorphChannels[0].morphIndex[1] = 9;
    instance.mMorphChannels[0].morphValue[1] = 0.0f;
    instance.mMorphChannels[2].weight = 2.0f;
    // This replaces target 4, set in the same slot above, so 4 must not appear in the result.
    instance.mMorphChannels[2].morphIndex[0] = 7;
    instance.mMorphChannels[2].morphValue[0] = 0.25f;
    instance.mMorphChannels[2].morphIndex[1] = 3;
    instance.mMorphChannels[2].morphValue[1] = -1.0f;
    EXPECT_TRUE(instance.hasMorphWeights());
    // The same out is passed again, so the call has to reset it first. Targets appear in the order
    // they are met: 7 from channel 0, then 3 from channel 2.
    instance.getMorphWeights(0, &out);
    ASSERT_EQ(out.count, 2);
    EXPECT_EQ(out.morphIndex[0], 7);
    EXPECT_FLOAT_EQ(out.weight[0], 0.5f * 0.8f + 2.0f * 0.25f);
    EXPECT_EQ(out.morphIndex[1], 3);
    EXPECT_FLOAT_EQ(out.weight[1], -2.0f);
    EXPECT_EQ(out.morphIndex[2], -1);
}

TEST(MorphWeightsTest, TheFiftyFirstTargetReplacesTheWeakestEvenWhenAllAreStrong) {
    CDeformableModelInstance instance;
    SMorphChannel& a = instance.mMorphChannels[0];
    SMorphChannel& b = instance.mMorphChannels[1];
    // Channel 0 alone fills all 50 entries, with weight 2000 each except 1000 for target 117 in
    // slot 17.
    a.weight = 1000.0f;
    for (int i = 0; i < kMaxMorphTargetsPerChannel; ++i) {
        a.morphIndex[i] = 100 + i;
        a.morphValue[i] = i == 17 ? 1.0f : 2.0f; // target 117 is the weakest, still above 999
    }
    // Target 5 weighs 1.0 * 0.5 = 0.5, less than any entry held. It still takes the place of the
    // weakest one, in slot 17, and the warning is given.
    b.weight = 1.0f;
    b.morphIndex[0] = 5;
    b.morphValue[0] = 0.5f;
    CReportCapture capture;
    SMorph out;
    instance.getMorphWeights(0, &out);
    EXPECT_NE(capture.text().find("WARNING: Attempting to set more than 50 morph targets per model, lower weight "
                                  "morphs will be discarded\n"),
              std::string::npos);
    ASSERT_EQ(out.count, 50);
    EXPECT_EQ(out.morphIndex[17], 5);
    EXPECT_EQ(out.weight[17], 0.5f);
    // The replacement happens in place, so the list must have no hole.
    for (int i = 0; i < 50; ++i) {
        EXPECT_GE(out.morphIndex[i], 0) << i;
    }
}

// The header is 10 bytes without padding: the index at 0, the channel at 2 and the count at 6. The
// fields are copied with memcpy, since a 4-byte value at offset 2 or 6 is not aligned.
std::string morphHeader(int16_t index, int32_t channel, int32_t count) {
    std::string s(10, '\0');
    std::memcpy(&s[0], &index, 2);
    std::memcpy(&s[2], &channel, 4);
    std::memcpy(&s[6], &count, 4);
    return s;
}

// A header cut short stops naming the field it was cut in.
TEST(MorphTargetDeathTest, ACutHeaderStopsNamingItsField) {
    // The index takes bytes 0-1, the channel 2-5 and the count 6-9. Keeping 1, 4 or 9 bytes
    // therefore cuts each field in turn after at least one of its bytes.
    const std::string header = morphHeader(3, 2, 1);
    const struct {
        size_t keep;
        const char* message;
    } cases[] = {{1, "CMorphTarget::loadHeader - unable to read index\\."},
                 {4, "CMorphTarget::loadHeader - unable to read vertexChannel\\."},
                 {9, "CMorphTarget::loadHeader - unable to read vertexCount\\."}};
    for (const auto& c : cases) {
        // The cut copy is made outside the death block and lives through it, so the stream has its
        // bytes for the whole read.
        const std::string bytes = header.substr(0, c.keep);
        EXPECT_DEATH(
            {
                CInStreamMemory in(bytes.data(), int(bytes.size()));
                CMorphTarget target;
                target.loadHeader(in);
            },
            c.message);
    }
}

TEST(MorphTargetTest, CountsSizeTheListAndAShrinkKeepsIt) {
    CMorphTarget target;
    EXPECT_EQ(target.index, -1);
    EXPECT_EQ(target.vertexChannel, -1);
    std::string bytes = morphHeader(3, 2, 0);
    CInStreamMemory empty(bytes.data(), int(bytes.size()));
    EXPECT_TRUE(target.loadHeader(empty));
    EXPECT_EQ(target.index, 3);
    EXPECT_EQ(target.vertexList, nullptr) << "no vertices, nothing allocated";
    EXPECT_TRUE(target.loadData(empty)); // reads nothing

    // The four new records must start zeroed, so the byte loop covers the whole list.
    target.setMorphCount(4);
    ASSERT_NE(target.vertexList, nullptr);
    for (int i = 0; i < 4 * CMorphTarget::kVertexBytes; ++i) {
        ASSERT_EQ(target.vertexList[i], 0) << i;
    }
    // The pattern marks the records, so that later checks can tell kept bytes from cleared ones.
    std::memset(target.vertexList, 0xAB, 4 * CMorphTarget::kVertexBytes);
    uint8_t* list = target.vertexList;
    // A smaller count changes only the count: the same block stays in use, as the pointer
    // comparison shows.
    target.setMorphCount(2);
    EXPECT_EQ(target.getVertexCount(), 2);
    EXPECT_EQ(target.vertexList, list);
    // Growing again zero-fills only the records past the count.
    target.setMorphCount(3);
    EXPECT_EQ(target.vertexList[CMorphTarget::kVertexBytes], 0xAB);
    // Record 2 held the pattern before the shrink and its bytes were still in the block, so a zero
    // here proves that growing clears it. Record 1 was below the count all along and keeps 0xAB.
    EXPECT_EQ(target.vertexList[2 * CMorphTarget::kVertexBytes], 0);
    EXPECT_DEATH(target.setMorphCount(-1), "CMorphTarget::setMorphCount - -1 is not valid");
}

// ---- The display-list snapshot ------------------------------------------------------------------

// Calls of the bone-mesh renderer made while `draw` runs.
template <typename Fn> int boneMeshCalls(Fn draw) {
    // The renderer is watched through the profiler: its tag is found by name in the list of tags,
    // and each call leaves one begin event carrying that tag's id.
    int id = -1;
    for (ProfileTag* t = profileTagListFirst; t; t = t->mNext) {
        if (std::strcmp(t->mName, "SRenderContext_renderBoneMeshCommon") == 0) {
            id = t->mId;
        }
    }
    EXPECT_GE(id, 0);
    // The reset drops events recorded earlier, so only those made by draw() are counted. The
    // second reset, after the count, leaves none of them for the next caller.
    profileReset();
    profileStart();
    draw();
    profileStop();
    int calls = 0;
    for (int i = 0; i < bufferInfo; ++i) {
        // An event code is the tag id combined with a flag for begin or end. Comparing with the
        // begin flag counts a call once and not twice.
        calls += int(eventBuf[i].mCode) == (id | kProfileBeginEvent) ? 1 : 0;
    }
    profileReset();
    return calls;
}

class SkinnedDrawTest : public SkeletalTest {
  protected:
    // Two bones, two parts (one a bone), one material, and packets of the test.
    void build(const std::vector<SBonePacketDesc>& packets, int palettes = 2) {
        // The skeleton names the animation, and the model names the skeleton. All three files go
        // on the disc before it is mounted, and the mount comes before the instance is bound.
        SSkeletonDesc s = chainSkeleton(2);
        SAnimationDesc idle;
        idle.name = "idle";
        idle.fileName = "idle.ani";
        s.animations = {idle};
        SAnimFileDesc f;
        mDisc.add("animations/idle.ani", writeAnimationFile(f));
        mDisc.add("skeletal/arm.skb", writeSkeletonFile(s));
        // The model asks for arm.skl, while the file on the disc is arm.skb.
        SSkinnedModelDesc m;
        m.skeleton = "arm.skl";
        m.boneCount = 2;
        m.lodCount = 1;
        m.parts = {{"upper", 0, {-1, -1, -1, 1, 1, 1}}, {"lower", 1, {-1, -1, -1, 1, 1, 1}}};
        m.materials = {SMaterialDesc{"", "", 0, 0}};
        // The palettes all list the same two bones. They differ only by index, which is enough to
        // keep packets from being drawn together.
        for (int p = 0; p < palettes; ++p) {
            m.palettes.push_back({0, 1});
        }
        m.packets = packets;
        mDisc.add("skeletal/arm.bfm", writeSkinnedModelFile(m));
        mDisc.mount();
        bindInstance("arm.bfm");
        // The home pose gives the instance its bone matrices, which the snapshots copy.
        mInstance->poseToHome(nullptr);
    }

    // A packet is drawn when a part in show is on and no part in hide is on. The geometry is one
    // small triangle, enough to be a valid packet.
    static SBonePacketDesc packet(int palette, std::vector<int16_t> show, std::vector<int16_t> hide = {}) {
        SBonePacketDesc p;
        p.palette = palette;
        p.show = std::move(show);
        p.hide = std::move(hide);
        SGXPacket gx;
        gx.vertices = {SGXVertex{{0, 0, 5}, {0, 0, -64}, 0, 0}, SGXVertex{{1, 0, 5}, {0, 0, -64}, 1, 0},
                       SGXVertex{{0, 1, 5}, {0, 0, -64}, 0, 1}};
        gx.triangles = {0, 1, 2};
        p.packet = gxRenderPacket(gx);
        return p;
    }

    // Draws the snapshot in the mode that reaches the renderer but draws nothing.
    int drawSnapshot(SDeformableModelDisplayListData* data) {
        CDisplayListNode node{};
        node.userData = data;
        node.ownerKey = mInstance.get();
        SDisplayListCallbackInfo info{};
        // The reset comes first, so that the mode and node set after it stand.
        info.reset();
        info.mode = ERenderMode(13);
        info.node = &node;
        // The callback is called directly with a hand-made node, so the count covers this snapshot
        // alone and not other entries of the list.
        return boneMeshCalls([&] { CDeformableModelInstance::displayListCallback(&info); });
    }

    CDisplayList mList;
};

TEST_F(SkinnedDrawTest, TheSnapshotHoldsTheShownPacketsAndDrawsThemInPaletteRuns) {
    // 0 and 1 share palette 0; 2 shows nothing; 3 is on palette 1; 4 hides with part 1.
    build({packet(0, {0}), packet(0, {0, 1}), packet(0, {}), packet(1, {1}), packet(0, {0}, {1})});
    SDeformableModelRenderOptions options;
    options.setDefaults();
    // The snapshot points into the model's own packets, so the checks below compare addresses in
    // this array.
    const CBonePacket* all = mInstance->getModelPtr()->mLods[0].bonePackets;

    SDeformableModelDisplayListData* data = mInstance->setupDisplayListData(mList, options);
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data->packetCount, 3);
    EXPECT_EQ(data->packets[0], &all[0]);
    EXPECT_EQ(data->packets[1], &all[1]);
    EXPECT_EQ(data->packets[2], &all[3]);
    EXPECT_EQ(data->packetMaterials[0], mInstance->mMaterialPalette[0]);
    EXPECT_EQ(data->morph, nullptr);
    EXPECT_EQ(data->model, mInstance->getModelPtr());
    // The matrices are copies, compared byte for byte with those of the instance.
    for (int b = 0; b < 2; ++b) {
        EXPECT_EQ(std::memcmp(&data->matrices[b], &mInstance->getOneMatrix(b), sizeof(CXForm)), 0) << b;
    }
    // Packets 0 and 1 in one call, 3 in another.
    EXPECT_EQ(drawSnapshot(data), 2);

    // With part 1 off, packets 0, 1 and 4 run together on palette 0.
    mInstance->setPartStatus(1, false);
    // Packet 3 shows only part 1 and drops out. Packet 1 stays through part 0, and packet 4
    // returns because the part that hid it is off.
    data = mInstance->setupDisplayListData(mList, options);
    ASSERT_EQ(data->packetCount, 3);
    EXPECT_EQ(data->packets[2], &all[4]);
    EXPECT_EQ(drawSnapshot(data), 1);

    // The snapshot keeps the pose it was made with.
    SPoseBone bent = mInstance->mPose[1];
    bent.mRot = quatRotAxis(1.0f, CVector(0, 0, 1));
    // Turning bone 1 changes the matrix held by the instance, while the snapshot taken earlier
    // must stay as it was.
    mInstance->setBoneOrientInParentBoneSpace(1, bent.mRot);
    EXPECT_NE(std::memcmp(&data->matrices[1], &mInstance->getOneMatrix(1), sizeof(CXForm)), 0);

    // No opaque pass: nothing selected; a morph weight adds the morph block.
    options.drawOpaque = false;
    // With nothing selected there is still a snapshot, holding zero packets, and drawing it makes
    // no renderer call.
    data = mInstance->setupDisplayListData(mList, options);
    EXPECT_EQ(data->packetCount, 0);
    EXPECT_EQ(drawSnapshot(data), 0);
    options.drawOpaque = true;
    // The block holds the folded list of weights, here one target at 1.0 * 0.5 = 0.5. Without any
    // weight the pointer was null.
    mInstance->mMorphChannels[1].weight = 1.0f;
    mInstance->mMorphChannels[1].morphIndex[0] = 2;
    mInstance->mMorphChannels[1].morphValue[0] = 0.5f;
    data = mInstance->setupDisplayListData(mList, options);
    ASSERT_NE(data->morph, nullptr);
    EXPECT_EQ(data->morph->count, 1);
    EXPECT_EQ(data->morph->weight[0], 0.5f);
}

TEST_F(SkinnedDrawTest, PacketsNamingPartsOrPalettesTheModelLacksAreNotDrawn) {
    // Part 250 does not exist (nor does slot 250 of the part switches); palette -1 loads nothing.
    build({packet(0, {250}), packet(-1, {0}), packet(0, {0}, {-3})});
    SDeformableModelRenderOptions options;
    options.setDefaults();
    SDeformableModelDisplayListData* data = mInstance->setupDisplayListData(mList, options);
    ASSERT_NE(data, nullptr);
    // The packet that shows only part 250 is dropped when the snapshot is made. A palette of -1
    // does not matter until drawing, so that packet is still in the list.
    ASSERT_EQ(data->packetCount, 2);
    EXPECT_EQ(data->packets[0]->bonePaletteIndex, -1);
    // The palette-less packet is skipped; the last one, whose hide part does not exist, draws.
    EXPECT_EQ(drawSnapshot(data), 1);
}

TEST_F(SkinnedDrawTest, NodesCarryTheSnapshotAndTheOwner) {
    build({packet(0, {0})});
    SDeformableModelRenderOptions options;
    options.setDefaults();
    // This call makes the node without the visibility test that the name of addToDisplayList
    // lacks, so the result does not depend on a camera.
    CDisplayListNode* node = mInstance->addToDisplayListNoTrivialReject(mList, kNodeOpaque, options);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->ownerKey, mInstance.get());
    EXPECT_EQ(node->callback, &CDeformableModelInstance::displayListCallback);
    const auto* data = static_cast<const SDeformableModelDisplayListData*>(node->userData);
    EXPECT_EQ(data->packetCount, 1);
    // Only the two pass bits are looked at. The material is opaque, so just that one is set.
    EXPECT_EQ(mInstance->getDisplayListFlags() & (kNodeOpaque | kNodeTransparent), kNodeOpaque);

    // Neither pass asked for: the node keeps no pass bit and is rejected.
    options.drawOpaque = false;
    options.drawTranslucent = false;
    EXPECT_EQ(mInstance->addToDisplayList(mList, options), nullptr);
}

TEST_F(SkinnedDrawTest, ImmediateDrawingSkipsEverythingInModeThirteen) {
    // Two packets share palette 0 and one uses palette 1, which makes two groups.
    build({packet(0, {0}), packet(0, {0}), packet(1, {1})});
    SDeformableModelRenderOptions options;
    options.setDefaults();
    SRenderContext context;
    context.reset();
    context.mode = ERenderMode(13);
    // Unlike the display-list callback, which reaches the renderer in mode 13, immediate drawing
    // makes no call at all in that mode.
    EXPECT_EQ(boneMeshCalls([&] { mInstance->render(context, options); }), 0);
    // Mode 11 draws: one call per palette group.
    context.mode = ERenderMode(11);
    EXPECT_EQ(boneMeshCalls([&] { mInstance->render(context, options); }), 2);
}

// ---- A picture -----------------------------------------------------------------------------------

class SkinnedPictureTest : public SkinnedDrawTest {
  protected:
    // The state is saved once the renderer is up and put back in TearDown, so that the settings of
    // a picture do not reach later tests.
    void SetUp() override {
        SkinnedDrawTest::SetUp();
        std::string error;
        ASSERT_TRUE(bringUpRendererForPictures(8, &error)) << error;
        mRendererState.save();
    }
    void TearDown() override {
        SkinnedDrawTest::TearDown();
        mRendererState.putBack();
    }

    // An arm of two bones lying along x at depth 20: the upper half from x -4 to 0 on bone 0,
    // the lower half from 0 to 4 on bone 1, whose joint is at x 0.
    void buildArm() {
        // Three columns at x -4, 0 and 4 with two vertices each give six vertices: number 2i lies
        // at y -1 and 2i + 1 at y 1.
        SSkinnedPacket arm;
        arm.positionFraction = 6;
        arm.vertexFlags = 0x8 | (1u << 18);
        const float xs[3] = {-4, 0, 4};
        for (int i = 0; i < 3; ++i) {
            for (float y : {-1.0f, 1.0f}) {
                SSkinnedVertex v;
                v.position[0] = xs[i];
                v.position[1] = y;
                v.position[2] = 20.0f;
                v.normal[0] = v.normal[1] = 0.0f;
                v.normal[2] = -1.0f;
                v.influences = {{i < 2 ? 0 : 1, 1.0f}};
                // The middle column lies on the joint and follows both bones by half, so the two
                // halves stay connected when the arm bends. The first column follows bone 0 alone
                // and the last bone 1 alone.
                if (i == 1) {
                    v.influences = {{0, 0.5f}, {1, 0.5f}};
                }
                v.s = v.t = 0;
                v.color0 = 0xFFFF;
                arm.vertices.push_back(v);
            }
        }
        // The first two triangles fill the upper half between columns 0 and 1, the other two the
        // lower half between columns 1 and 2.
        arm.triangles = {0, 1, 2, 1, 3, 2, 2, 3, 4, 3, 5, 4};
        const std::vector<uint8_t> bytes = writeSkinnedPacket(arm);
        // The helper supplies the palette and the part list. Its triangle is then replaced by the
        // arm, so the type, both counts and the data have to be set together: 6 vertices and 12 /
        // 3 = 4 triangles.
        SBonePacketDesc p = packet(0, {0});
        p.packet.vertexType = 4;
        p.packet.vertexCount = int32_t(arm.vertices.size());
        p.packet.triangleCount = int32_t(arm.triangles.size() / 3);
        p.packet.data.assign(bytes.begin(), bytes.end());
        build({p}, 1);
        // Bone homes: the root at the arm's start, the joint 4 further along x.
        mInstance->getModelPtr()->mBoneHome[0] = CVector(-4, 0, 20);
        // A home is relative to the parent bone, while the canonical position is in model space:
        // -4 + 4 puts the joint at x 0.
        mInstance->getModelPtr()->mBoneHome[1] = CVector(4, 0, 0);
        mInstance->getModelPtr()->mBoneCanonical[0] = CVector(-4, 0, 20);
        mInstance->getModelPtr()->mBoneCanonical[1] = CVector(0, 0, 20);
        // build() posed the instance with the old homes, so the pose has to be made again after
        // changing them.
        mInstance->poseToHome(nullptr);
    }

    // The point goes through the same camera as the drawing and is then scaled to frame buffer
    // pixels, so the camera has to be set before this is called.
    void project(const CVector& p, int* px, int* py) {
        const float v[3] = {p.x, p.y, p.z};
        STVertex out{};
        CMini3D::rotatePoint(v, &out);
        *px = int(std::lround(out.sx * scaleX));
        *py = int(std::lround(out.sy * scaleY));
    }
    bool covered(const CVector& p) {
        int x, y;
        project(p, &x, &y);
        // A pixel counts as covered when any channel is above 100, which leaves room for rounding
        // in the colours.
        const SRGBPixel c = readEFBPixel(x, y);
        return c.r > 100 || c.g > 100 || c.b > 100;
    }
    void draw() {
        // The skinned vertices are cached per owner for one frame: a new pose needs a new frame.
        CMini3D::toggle();
        CMini3D::beginScene();
        CMini3D::clear(3);
        // With the light off and full ambient light, the brightness does not depend on the
        // normals, so bending the arm cannot darken it below the threshold.
        CMini3D::setLightEnable(0);
        CMini3D::setAmbientLight(1.0f, 1.0f, 1.0f);
        SDeformableModelRenderOptions options;
        options.setDefaults();
        // A fresh node is made for each draw, because its snapshot keeps the pose from the moment
        // it was made.
        CDisplayListNode* node = mInstance->addToDisplayListNoTrivialReject(mList, kNodeOpaque, options);
        ASSERT_NE(node, nullptr);
        SDisplayListCallbackInfo info{};
        info.reset();
        info.mode = ERenderMode(0);
        info.node = node;
        node->callback(&info);
        CMini3D::endScene();
        // The list is reset last, since the node and its snapshot came from it and are used up to
        // this point.
        mList.reset();
    }

    SPictureRendererState mRendererState;
};

// The arm is drawn twice, straight and bent, and single points are probed. The empty points matter
// as much as the covered ones: they show that the lower half moved and was not just drawn again.
TEST_F(SkinnedPictureTest, ATwoBoneArmBentByAPoseCoversWhereItsBonesPutIt) {
    buildArm();
    setPictureCamera();

    CMini3D::boneCacheID = 0;
    draw();
    // The arm spans x -4 to 4: -2 and 2.5 lie inside the two halves, and -6 is two units past the
    // end.
    EXPECT_TRUE(covered(CVector(-2, 0, 20))) << "upper half";
    EXPECT_TRUE(covered(CVector(2.5f, 0, 20))) << "lower half, straight";
    EXPECT_FALSE(covered(CVector(-6, 0, 20))) << "beyond the arm";

    // A quarter turn at the joint swings the lower half; where to is what its bone matrix says.
    mInstance->setBoneOrientInParentBoneSpace(1, quatRotAxis(1.5707964f, CVector(0, 0, 1)));
    // The point is given in the space of bone 1, 2.5 along from the joint, so it is the same spot
    // of the arm that lay at x 2.5 when straight.
    const CVector swung = CVector(2.5f, 0, 0) * mInstance->getOneMatrix(1);
    // The arm reaches only 1 to either side of its axis. A point more than 2 away cannot be
    // covered by the straight arm, so the checks below can tell the two poses apart.
    ASSERT_GT(std::fabs(swung.y), 2.0f);
    draw();
    EXPECT_TRUE(covered(CVector(-2, 0, 20))) << "upper half stays";
    EXPECT_TRUE(covered(swung)) << "lower half, bent";
    EXPECT_FALSE(covered(CVector(2.5f, 0, 20))) << "where the lower half was";
    // A turn in the opposite direction would cover this point, so the check fixes the direction of
    // the bend.
    EXPECT_FALSE(covered(CVector(swung.x, -swung.y, 20))) << "the mirror of the bend";
}

} // namespace
