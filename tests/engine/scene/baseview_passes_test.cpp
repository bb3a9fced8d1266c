// The view's passes: which node is drawn in which pass, the 2D layer order, the shadow
// technique that draws nothing lit, the render states every pass puts back, the node-shadow
// cut-offs. No back end is loaded here: the calls that reach it do nothing (the pictures are
// in game_view_picture_test.cpp). The nodes stand in a one-room level, which their lights need.
#include "engine/level/portal_set.h"
#include "engine/render/mini3d.h"
#include "engine/scene/baseview.h"
#include "engine/scene/display_list.h"
#include "engine/scene/post_process_fx.h"
#include "tests/support/mini3d_camera_guard.h"
#include "tests/support/one_room_level.h"
#include "tests/support/plain_textures.h"
#include "tests/support/shadow_caster.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// What each callback saw: the node's tag, the pass kind and the phase the view was in.
struct SDraw {
    int tag;
    int mode;
    std::string phase;
};
std::vector<SDraw> theDraws;
std::string thePhase;

void recordDraw(SDisplayListCallbackInfo* info) {
    theDraws.push_back({info->node->tag0, int(info->mode), thePhase});
}

void record2D(SDisplayListCallbackInfo2D* info) {
    theDraws.push_back({*static_cast<const int*>(info->node->userData), -1, "2d"});
}

// A view that names the pass it is in before each one runs.
class CPhaseView : public CBaseView {
  public:
    void renderLitSceneOpaqueGen2(CDisplayList& dl, CDisplayListScene* scene, SDisplayListCallbackInfo& info) override {
        thePhase = "opaque";
        CBaseView::renderLitSceneOpaqueGen2(dl, scene, info);
    }
    void renderLitSceneTransparentGen2(CDisplayList& dl, CDisplayListScene* scene,
                                       SDisplayListCallbackInfo& info) override {
        thePhase = "transparent";
        CBaseView::renderLitSceneTransparentGen2(dl, scene, info);
    }
    void renderWireFrameScene(CDisplayList& dl, CDisplayListScene* scene) override {
        thePhase = "wireframe";
        CBaseView::renderWireFrameScene(dl, scene);
    }
};

// The renderer states the passes may touch.
struct SStates {
    int blend, destBlend, srcBlend, fog, lighting, mtb, poly;
    uint32_t argb;
    float alpha;
    int fillMode;

    static SStates now() {
        return {CMini3D::blendFlag,      CMini3D::destBlendFlag, int(CMini3D::srcBlend), CMini3D::fogFlag,
                CMini3D::useLighting,    int(CMini3D::mtb),      CMini3D::polyFlag,      CMini3D::constantColorARGB,
                CMini3D::constantColorA, int(CMini3D::fillMode)};
    }
    bool operator==(const SStates& o) const {
        return blend == o.blend && destBlend == o.destBlend && srcBlend == o.srcBlend && fog == o.fog &&
               lighting == o.lighting && mtb == o.mtb && poly == o.poly && argb == o.argb && alpha == o.alpha &&
               fillMode == o.fillMode;
    }
};

class BaseViewPassesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        theDraws.clear();
        thePhase.clear();
        mSavedStates = SStates::now();
        std::string error;
        ASSERT_TRUE(mLevel.load(&error)) << error;
        mView.mPos = mView.mVisPos = CVector(50.0f, 6.0f, 2.0f);
        mView.setWindow(0, 0, 640, 480);
        mView.mRenderOptions.usePortalVisibility = false;
        mView.setupViewSettings(mList);
        mList.scenes[0].kind = kSceneMain;
    }
    void TearDown() override {
        gPortalSet->mDebugRenderMode = 0;
        CPostProcessFx::enableDOF = false;
        CMini3D::blendFlag = mSavedStates.blend;
        CMini3D::setDestBlend(mSavedStates.destBlend);
        CMini3D::setSrcBlend(ESourceBlend(mSavedStates.srcBlend));
        CMini3D::setFogEnable(mSavedStates.fog);
        CMini3D::setLightEnable(mSavedStates.lighting);
        CMini3D::setMultiTextureBlend(EMultiTextureBlend(mSavedStates.mtb));
        CMini3D::setPolyType(mSavedStates.poly);
        CMini3D::setARGB(mSavedStates.argb);
        CMini3D::setFillMode(EFillMode(mSavedStates.fillMode));
    }

    // A node `distance` feet ahead of the camera, tagged for the record.
    CDisplayListNode* add(int tag, int flags, float distance = 10.0f) {
        mList.translate(CVector(50.0f, 6.0f, 2.0f + distance)); // placed by its instance, inside the room
        CDisplayListNode* node = mList.addNodeNoTrivialReject(CBoundingBox3D(CVector(-1, -1, -1), CVector(1, 1, 1)),
                                                              recordDraw, flags, 0, nullptr);
        mList.instanceRestore();
        node->tag0 = tag;
        return node;
    }
    std::vector<int> tagsIn(const std::string& phase) const {
        std::vector<int> tags;
        for (const SDraw& d : theDraws) {
            if (d.phase == phase) {
                tags.push_back(d.tag);
            }
        }
        return tags;
    }

    CMini3DCameraGuard mCamera;
    COneRoomLevel mLevel;
    SStates mSavedStates;
    CPhaseView mView;
    CDisplayList mList;
};

TEST_F(BaseViewPassesTest, EachNodeIsDrawnInItsOwnPassOnce) {
    add(1, kNodeOpaque);
    add(2, kNodeTransparent);
    add(3, kNodeOpaque | kNodeTransparent); // drawn only with the transparent nodes
    add(4, kNodeCastsShadows);              // in no pass of the main scene
    add(5, kNodeOpaque | kNodeLevelSet);    // the set lights itself, but it is drawn
    mView.renderDisplayList(mList);
    EXPECT_EQ(tagsIn("opaque"), (std::vector<int>{1, 5}));
    const std::vector<int> transparent = tagsIn("transparent");
    ASSERT_EQ(transparent.size(), 2u);
    EXPECT_NE(std::find(transparent.begin(), transparent.end(), 3), transparent.end());
    EXPECT_NE(std::find(transparent.begin(), transparent.end(), 2), transparent.end());
    for (const SDraw& d : theDraws) {
        EXPECT_EQ(d.mode, 3) << "lit pass";
    }
}

TEST_F(BaseViewPassesTest, TheDebugRenderModeAddsAWhiteWireframeOverTheLitScene) {
    add(1, kNodeOpaque);
    add(2, kNodeTransparent);
    add(3, kNodeCastsShadows);
    gPortalSet->mDebugRenderMode = 2;
    mView.renderDisplayList(mList);
    const std::vector<int> wire = tagsIn("wireframe");
    EXPECT_EQ(wire.size(), 2u);
    for (const SDraw& d : theDraws) {
        if (d.phase == "wireframe") {
            EXPECT_EQ(d.mode, 11);
        }
    }
    EXPECT_EQ(tagsIn("opaque").size(), 1u);
    EXPECT_EQ(int(CMini3D::fillMode), 2) << "solid again afterwards";
}

TEST_F(BaseViewPassesTest, WithShadowMapsNothingLitIsDrawnAndShadowScenesDrawNothing) {
    add(1, kNodeOpaque);
    add(2, kNodeTransparent | kNodeCastsShadows);
    CDisplayListScene* shadow = mList.claimScene();
    ASSERT_NE(shadow, nullptr);
    shadow->kind = kSceneShadow;
    shadow->light = &mList.moonLight;
    shadow->visibility.setCameraFromMini3D();
    mList.renderOptions.lightingPath = 3;
    mView.renderDisplayList(mList);
    EXPECT_TRUE(theDraws.empty());

    // The same list with scene shadows draws both nodes.
    mList.renderOptions.lightingPath = 2;
    mView.renderDisplayList(mList);
    EXPECT_EQ(theDraws.size(), 2u);
}

TEST_F(BaseViewPassesTest, TwoDNodesGoByLayerThenInTheOrderAdded) {
    // The tags in the order added: layers 0, -1, 0, 5, -1.
    static const int tags[] = {10, 20, 30, 40, 50};
    const int layers[] = {0, -1, 0, 5, -1};
    for (int i = 0; i < 5; ++i) {
        ASSERT_NE(mList.addNode2D(record2D, 0, &tags[i], layers[i]), nullptr);
    }
    mView.renderDisplayList2D(mList);
    std::vector<int> order;
    for (const SDraw& d : theDraws) {
        order.push_back(d.tag);
    }
    EXPECT_EQ(order, (std::vector<int>{20, 50, 10, 30, 40}));
}

TEST_F(BaseViewPassesTest, EveryPassLeavesTheRendererStatesAsItFoundThem) {
    CCachedPlainTextures white; // the depth scene's quad is a 2D fill
    add(1, kNodeOpaque);
    add(2, kNodeTransparent);
    add(3, kNodeOpaque | kNodeCastsShadows | kNodeCheapShadowReceiver);
    mView.computeSceneRenderList(mList);
    mView.cullAndSortSceneDisplayLists(mList);
    CDisplayListScene* main = &mList.scenes[0];
    ASSERT_EQ(main->renderCount, 3);
    CPostProcessFx::enableDOF = true; // the depth scene draws its nodes
    mList.renderOptions.halfOpacity = true;
    struct SPass {
        const char* name;
        void (*run)(CBaseView&, CDisplayList&, CDisplayListScene*);
    } passes[] = {
        {"lit", [](CBaseView& v, CDisplayList& dl, CDisplayListScene* s) { v.renderLitSceneGen2(dl, s); }},
        {"lit with wireframe fill",
         [](CBaseView& v, CDisplayList& dl, CDisplayListScene* s) {
             gPortalSet->mDebugRenderMode = 1;
             v.renderLitScene(dl, s);
             gPortalSet->mDebugRenderMode = 0;
         }},
        {"wireframe", [](CBaseView& v, CDisplayList& dl, CDisplayListScene* s) { v.renderWireFrameScene(dl, s); }},
        {"depth", [](CBaseView& v, CDisplayList& dl, CDisplayListScene* s) { v.renderDepthScene(dl, s); }},
        {"main scene",
         [](CBaseView& v, CDisplayList& dl, CDisplayListScene* s) {
             v.beginRenderMainScene(dl, s);
             v.renderMainScene(dl, s);
             v.endRenderMainScene(dl, s);
         }},
        {"shadow scene without shadow lights",
         [](CBaseView& v, CDisplayList& dl, CDisplayListScene* s) { v.renderShadowSceneGen2(dl, s); }},
    };
    // Odd values, so that a pass that sets its own and forgets them is seen.
    CMini3D::blendFlag = 0;
    CMini3D::setDestBlend(1);
    CMini3D::setSrcBlend(ESourceBlend(1));
    CMini3D::setFogEnable(0);
    CMini3D::setLightEnable(0);
    CMini3D::setMultiTextureBlend(EMultiTextureBlend(7));
    CMini3D::setPolyType(0x40);
    CMini3D::setARGB(0x80402010u);
    CMini3D::setFillMode(EFillMode(2));
    for (const SPass& p : passes) {
        const SStates before = SStates::now();
        theDraws.clear();
        p.run(mView, mList, main);
        EXPECT_TRUE(SStates::now() == before) << p.name;
        EXPECT_FALSE(theDraws.empty() && std::string(p.name) != "shadow scene without shadow lights") << p.name;
    }
}

TEST_F(BaseViewPassesTest, NodeShadowsAreDroppedForFarOrPointNodes) {
    CDisplayListNode* node = add(1, kNodeOpaque | kNodeCastsShadows, 60.0f + 1.7320508f);
    SShadowCaster caster(mList, node, CVector(50, 10, 20));
    SDisplayListCallbackInfo& info = caster.info;
    CBasicLightInfo& light = caster.light;
    // Its surface is 60 feet away: no shadow.
    EXPECT_EQ(mView.beginRenderNodeShadowGen2(&light, info, &mList.scenes[0]), 0);
    // A node of radius 0 (a point) would divide the shadow camera by zero: no shadow.
    node->position = node->centre = CVector(50, 6, 7);
    for (float radius : {0.0f, 1.0e-6f, -1.0f}) {
        node->radius = radius;
        EXPECT_EQ(mView.beginRenderNodeShadowGen2(&light, info, &mList.scenes[0]), 0) << radius;
        EXPECT_EQ(light.lightType, int(eLightOmni)) << "the light is not aimed";
    }
    EXPECT_EQ(CMini3D::renderToTextureFlag, 0);
}

} // namespace
