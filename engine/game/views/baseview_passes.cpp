// The view's render passes: the scenes in render order (render-to-texture scenes, the main
// scene with its opaque pass, water and transparent pass, the moon's shadow scene with node
// and cheap shadows), and the 2D nodes by layer (see engine/scene/baseview.h). The renderer's
// state is global, so every pass that changes blending, fog, lighting, poly flags or the
// constant colour puts them back as it found them.
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/diagnostics/profile.h"
#include "engine/ground/math/matrix.h"
#include "engine/ground/memory/address_word.h"
#include "engine/level/portal_set.h"
#include "engine/level/water.h"
#include "engine/objects/gizmos/mirror_gizmo.h"
#include "engine/objects/gizmos/rtt_gizmo.h"
#include "engine/render/mini3d.h"
#include "engine/render/texture.h"
#include "engine/render/texture_struct.h"
#include "engine/scene/baseview.h"
#include "engine/scene/display_list.h"
#include "engine/scene/post_process_fx.h"
#include "engine/scene/render_switches.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

// Draws one frame from a display list: a scene goes to its pass by its light, mirror, gizmo or
// kind, and the pass walks the scene's sorted render list and runs the callbacks of the nodes
// whose flags fit. One callback record travels through a whole pass, so its mode, node, scene and
// lights must be right before each callback. renderDisplayList has to compute the scene order and
// cull before it renders, because the passes read only the finished lists. Shadows go caster by
// caster through render texture 0, which is filled, projected onto the level and the receivers,
// then reused. The 2D nodes take a separate path, sorted by layer and called without any of the 3D
// setup.
bool gDebugShadowMapsEnable = false;
// Either this or depth of field makes renderDepthScene draw the nodes; with both off the depth
// texture holds just its clear and fill.
bool gUseSoftParticles = false;
// Index into the special-texture table: the depth scene's render target, and the entry that gives
// the size of its window.
int gDepthTextureSlot = 0;

namespace {

ProfileTag tagRenderDisplayList("CBaseView_renderDisplayList");
ProfileTag tagRenderScenes("CBaseView_renderScenes");
ProfileTag tagRenderOneScene("CBaseView_renderOneScene");
ProfileTag tagRenderLitScene("CBaseView_renderLitScene");
ProfileTag tagOpaque("CBaseView_renderLitSceneOpaqueGen2");
ProfileTag tagTransparent("CBaseView_renderLitSceneTransparentGen2");
ProfileTag tagShadowScene("CBaseView_renderShadowSceneGen2");
ProfileTag tagNodeCallback("CBaseView_nodeCallback");
ProfileTag tagRender2D("CBaseView_renderDisplayList2D");

// Values for info.mode, telling a node's callback which pass is calling it. The plain mode serves
// two passes: the white wireframe and the nodes that receive a projected shadow.
constexpr int kPassShadow = 1;
constexpr int kPassLit = 3;
constexpr int kPassDepth = 8;
constexpr int kPassPlain = 11;
constexpr float kShadowFadeDistance = 50.0f; // feet beyond the node's radius
const ETextureStage kStageBase = ETextureStage(0);
const ETextureStage kStageFalloff = ETextureStage(8);
const ETextureStage kStageProjected = ETextureStage(35);

// The renderer states a pass changes, read at its start and put back at its end.
struct SRenderStateSnapshot {
    // Reads the live CMini3D values, so it has to be built before the pass makes its first change.
    // Fill mode, cull mode and the custom clip plane are not held here; a pass that changes one of
    // those resets it by hand.
    SRenderStateSnapshot()
        : blend(CMini3D::blendFlag), destBlend(CMini3D::destBlendFlag), srcBlend(CMini3D::srcBlend),
          fog(CMini3D::fogFlag), lighting(CMini3D::useLighting), mtb(CMini3D::mtb), poly(CMini3D::polyFlag),
          a(CMini3D::constantColorA), r(CMini3D::constantColorR), g(CMini3D::constantColorG),
          b(CMini3D::constantColorB), argb(CMini3D::constantColorARGB) {}
    void restore() const {
        CMini3D::blendFlag = blend;
        CMini3D::setDestBlend(destBlend);
        CMini3D::setSrcBlend(srcBlend);
        CMini3D::setFogEnable(fog);
        CMini3D::setLightEnable(lighting);
        CMini3D::setMultiTextureBlend(mtb);
        CMini3D::setPolyType(poly);
        CMini3D::setARGB(a, r, g, b);
        CMini3D::constantColorARGB = argb; // the word as it was, not re-packed from the floats
    }

    int blend, destBlend;
    ESourceBlend srcBlend;
    int fog, lighting;
    EMultiTextureBlend mtb;
    int poly;
    float a, r, g, b;
    uint32_t argb;
};

// Where a node is drawn: its own transform, world space, or its instance.
void beginNodeTransform(const CDisplayListNode& node) {
    // The order of the tests matters: a node with both flags is left to its own transform, and the
    // origin is not touched.
    if (node.flags & kNodeOwnTransform) {
        return;
    }
    if (node.flags & kNodeWorldSpace) {
        CMini3D::setOrigin(CVector(0.0f, 0.0f, 0.0f));
        return;
    }
    CMini3D::setOriginAndInstance(node.position, node.orientation);
}

void endNodeTransform(const CDisplayListNode& node) {
    // Only the instance branch of beginNodeTransform has something to undo, so this test must stay
    // the exact opposite of the two early returns there. A flag added to one and not the other
    // would unbalance the instance calls.
    if (!(node.flags & (kNodeWorldSpace | kNodeOwnTransform))) {
        CMini3D::instanceRestore();
    }
}

// Leaves info.node on the node just drawn. A caller that still needs its previous node has to put
// it back, as renderNodeShadowOnSetGen2 does with the caster.
void callNode(SDisplayListCallbackInfo& info, CDisplayListNode* node) {
    info.node = node;
    beginNodeTransform(*node);
    {
        ProfileScope scope(tagNodeCallback);
        node->callback(&info);
    }
    endNodeTransform(*node);
}

// A callback record for one scene pass: the context reset, everything else zero.
void startInfo(SDisplayListCallbackInfo& info, CBaseView* view, CDisplayList& dl, CDisplayListScene* scene) {
    // The zeroing comes first because reset() then sets the context's own starting values; the
    // other way round they would be wiped.
    std::memset(static_cast<void*>(&info), 0, sizeof(info));
    info.reset();
    info.view = view;
    info.displayList = &dl;
    info.scene = scene;
}

// Render texture n's size from the special-texture table.
void renderTextureSize(int n, int* width, int* height) {
    // A slot outside the table gives 0 by 0 instead of an out-of-range read, and the windows and
    // fills made from it are then empty.
    const bool known = n >= 0 && n < gSpecialTextures.mCount;
    *width = known ? gSpecialTextures.mWidth[n] : 0;
    *height = known ? gSpecialTextures.mHeight[n] : 0;
}

// Carries the constant colour from beginRenderNodeShadowGen2 to endRenderNodeShadowGen2. There is
// one copy for the whole program, so the two calls must come in pairs and must not nest.
uint32_t ourShadowSavedColour = 0;
float ourShadowSavedFloats[4] = {0.0f, 0.0f, 0.0f, 0.0f};

} // namespace

int node2DCompareByLayerThenStable(const void* a, const void* b) {
    // qsort hands over pointers to the array's elements, and those are themselves node pointers,
    // hence the double indirection.
    const CDisplayListNode2D* na = *static_cast<CDisplayListNode2D* const*>(a);
    const CDisplayListNode2D* nb = *static_cast<CDisplayListNode2D* const*>(b);
    // Lower layers come first and so are drawn beneath higher ones. qsort does not promise to keep
    // equal elements in order, so the address decides a tie: of nodes2D[3] and nodes2D[7], both on
    // layer 1, the first is drawn earlier.
    if (na->layer != nb->layer) {
        return na->layer < nb->layer ? -1 : 1;
    }
    // The nodes lie in one array in the order they were added.
    return na < nb ? -1 : (na > nb ? 1 : 0);
}

// ---- The frame ---------------------------------------------------------------------------

void CBaseView::renderDisplayList(CDisplayList& dl) {
    ProfileScope scope(tagRenderDisplayList);
    for (SRenderStats& stats : mRenderStats) {
        stats.reset();
    }
    computeSceneRenderList(dl);
    cullAndSortSceneDisplayLists(dl);
    renderScenes(dl);
    // Copied from the portal set once the scenes are drawn, so the view keeps the rooms of this
    // frame. The count is held between 0 and kMaxVisibleRooms, which keeps the loop inside
    // mVisibleRooms even for a negative or oversized number.
    mCameraRoom = gPortalSet->mCurrentRoom;
    mVisibleRoomCount = std::min(int(gPortalSet->mNumVisibleRooms), kMaxVisibleRooms);
    mVisibleRoomCount = std::max(mVisibleRoomCount, 0);
    for (int i = 0; i < mVisibleRoomCount; ++i) {
        mVisibleRooms[i] = gPortalSet->mVisibleRooms[i];
    }
}

void CBaseView::renderScenes(CDisplayList& dl) {
    ProfileScope scope(tagRenderScenes);
    for (int i = 0; i < dl.numScenes; ++i) {
        renderOneScene(dl, dl.sceneRenderOrder[i]);
    }
}

void CBaseView::renderOneScene(CDisplayList& dl, CDisplayListScene* scene) {
    ProfileScope scope(tagRenderOneScene);
    // The light is tested first, so a scene that has one is a shadow scene whatever its kind says.
    // The mirror and gizmo pointers come next, then the depth kind, and whatever is left is drawn
    // as the main scene.
    if (scene->light) {
        if (dl.renderOptions.lightingPath == 3) {
            return;
        }
        // renderShadowSceneGen2 starts by ending a scene, so one has to be open when it is called.
        CMini3D::beginScene();
        renderShadowSceneGen2(dl, scene);
    } else if (scene->mirror || scene->rttGizmo) {
        beginRenderRTTScene(dl, scene);
        renderRTTScene(dl, scene);
        endRenderRTTScene(dl, scene);
    } else if (scene->kind == kSceneDepthRTT) {
        beginRenderRTTScene(dl, scene);
        renderDepthScene(dl, scene);
        endRenderRTTScene(dl, scene);
    } else {
        beginRenderMainScene(dl, scene);
        renderMainScene(dl, scene);
        endRenderMainScene(dl, scene);
    }
}

// ---- Render-to-texture scenes ------------------------------------------------------------

void CBaseView::beginRenderRTTScene(CDisplayList&, CDisplayListScene* scene) {
    if (scene->kind == kSceneMirror || scene->kind == kSceneRTT) {
        int slot;
        CVector normal;
        float distance;
        // The slot and plane come from the mirror only when the kind and the pointer agree. A
        // mirror scene without a mirror but with a gizmo falls through to the gizmo's values, and
        // one with neither is fatal.
        if (scene->kind == kSceneMirror && scene->mirror) {
            slot = scene->mirror->renderTextureSlot;
            normal = scene->mirror->planeNormal;
            distance = scene->mirror->planeDistance;
        } else if (scene->rttGizmo) {
            slot = scene->rttGizmo->renderTextureSlot;
            normal = scene->rttGizmo->planeNormal;
            distance = scene->rttGizmo->planeDistance;
        } else {
            GTFO("CBaseView::beginRenderRTTScene - Invalid Scene Type");
        }
        CMini3D::beginRenderToTexture(slot, 0);
        CMini3D::beginScene();
        if (scene->kind == kSceneMirror) {
            CMini3D::clear(1);
        }
        scene->visibility.setCameraToMini3D();
        // Geometry on one side of the mirror or gizmo plane is cut away while the texture is
        // drawn. endRenderRTTScene must switch the plane off again, or it would go on cutting the
        // scenes that follow.
        CMini3D::setCustomClipPlane(0, normal, distance);
        CMini3D::setCustomClipPlaneEnable(0, true);
        // A mirrored camera reverses the winding of the triangles on screen, so culling is
        // switched too; otherwise the faces turned to the camera would be the ones dropped.
        if (scene->visibility.mOrient.isMirrored()) {
            CMini3D::setCullMode(1);
        }
        return;
    }
    if (scene->kind == kSceneDepthRTT) {
        CMini3D::beginRenderToTexture(gDepthTextureSlot, 1);
        CMini3D::beginScene();
        int w, h;
        renderTextureSize(gDepthTextureSlot, &w, &h);
        // The window is set to the texture's size before the camera is sent, so that the camera
        // goes out with the texture's window and not the screen's.
        scene->visibility.setWindow(0.0f, 0.0f, float(w), float(h));
        scene->visibility.setCameraToMini3D();
        return;
    }
    GTFO("CBaseView::beginRenderRTTScene - Invalid Scene Type");
}

void CBaseView::renderRTTScene(CDisplayList& dl, CDisplayListScene* scene) {
    renderLitScene(dl, scene);
}

void CBaseView::endRenderRTTScene(CDisplayList&, CDisplayListScene* scene) {
    if (scene->kind == kSceneMirror || scene->kind == kSceneRTT) {
        CMini3D::setCustomClipPlaneEnable(0, false);
        CMini3D::setCullMode(0);
    }
    CMini3D::endScene();
    CMini3D::endRenderToTexture();
}

void CBaseView::renderDepthScene(CDisplayList& dl, CDisplayListScene* scene) {
    SRenderStateSnapshot saved;
    CMini3D::clear(6);
    CMini3D::setFogEnable(0);
    CMini3D::blendFlag = 0;
    const CPortalVisibility& camera = scene->visibility;
    const float n = camera.mNear, f = camera.mFar;
    // Maps view depth z to z * scale + offset, then divides by z through the 1 in the matrix's
    // third row. With near 1 and far 101 the scale is 1.01 and the offset -1.01: z = 1 gives 0,
    // and z = 101 gives 101 / 101 = 1. Equal planes would divide by zero, so they fall back to 1
    // and 0.
    const float depthScale = f != n ? f / (f - n) : 1.0f;
    const float depthOffset = f != n ? -n * f / (f - n) : 0.0f;
    float projection[16] = {camera.mZoomX, 0, 0, 0, 0, camera.mZoomY, 0, 0, 0, 0, depthScale, 1, 0, 0, depthOffset, 0};
    CMini3D::setWorldToLightMatrix(&const_cast<CPortalVisibility&>(camera).mViewMatrix[0][0], projection, n, f);
    CMini3D::boxFill(int(camera.mWindow[0]), int(camera.mWindow[1]), int(camera.mWindow[2]), int(camera.mWindow[3]));
    if (gUseSoftParticles || CPostProcessFx::enableDOF) {
        SDisplayListCallbackInfo info;
        startInfo(info, this, dl, scene);
        info.mode = ERenderMode(kPassDepth);
        info.clipVolume = &dl.visibleVolume;
        for (int i = 0; i < scene->renderCount; ++i) {
            CDisplayListNode* node = scene->renderList[i].node;
            // This tests the opaque bit alone, so a node that is both opaque and transparent does
            // write depth here, although the lit opaque pass leaves it out.
            if (node->flags & kNodeOpaque) {
                callNode(info, node);
            }
        }
    }
    saved.restore();
}

// ---- The main scene ----------------------------------------------------------------------

void CBaseView::beginRenderMainScene(CDisplayList&, CDisplayListScene* scene) {
    CMini3D::beginScene();
    scene->visibility.setCameraToMini3D();
    gPostProcessFx->beginMainScene();
}

void CBaseView::renderMainScene(CDisplayList& dl, CDisplayListScene* scene) {
    renderLitScene(dl, scene);
}

void CBaseView::endRenderMainScene(CDisplayList&, CDisplayListScene*) {
    gPostProcessFx->endMainScene();
}

void CBaseView::renderLitScene(CDisplayList& dl, CDisplayListScene* scene) {
    ProfileScope scope(tagRenderLitScene);
    // Only path 2 draws the lit passes. Debug mode 2 adds white lines over whatever was drawn,
    // while debug mode 1 is handled inside renderLitSceneGen2 and turns the lit passes themselves
    // into lines.
    if (dl.renderOptions.lightingPath == 2) {
        renderLitSceneGen2(dl, scene);
    }
    if (gPortalSet->mDebugRenderMode == 2) {
        renderWireFrameScene(dl, scene);
    }
}

void CBaseView::renderLitSceneGen2(CDisplayList& dl, CDisplayListScene* scene) {
    // Taken before applyFog, so the portal set's fog changes are undone with the rest at the end.
    SRenderStateSnapshot saved;
    gPortalSet->applyFog();
    const bool wireframe = gPortalSet->mDebugRenderMode == 1;
    if (wireframe) {
        CMini3D::setFillMode(EFillMode(1));
    }
    SDisplayListCallbackInfo info;
    startInfo(info, this, dl, scene);
    // The context keeps the mirror as a 32-bit word: it only tells callbacks which mirror draws.
    info.sceneValue = int32_t(addressToWord(scene->mirror));
    // The water's reflection is drawn into its render texture before anything of the scene: the
    // texture's end clears the depth of the corner it was drawn in, and after the opaque pass the
    // water would show through the land there.
    const bool globalWater = gPortalSet->shouldRenderGlobalWater();
    if (globalWater) {
        gWater.renderReflection(dl, scene);
    }
    gPortalSet->clearDisplayList(&info, true);
    if (dl.renderOptions.halfOpacity) {
        CMini3D::setOpacity(0.5f);
        CMini3D::blendFlag = 1;
    }
    if (dl.moonInUse) {
        info.light = &dl.moonLight;
    }
    info.setRenderOptions(dl.renderOptions);
    info.applyBasicLightingState();
    renderLitSceneOpaqueGen2(dl, scene, info);
    // The water goes between the passes: the opaque nodes are already there for it to be drawn
    // against, and the transparent nodes then blend over it.
    if (globalWater) {
        gWater.render(dl, scene);
    }
    renderLitSceneTransparentGen2(dl, scene, info);
    CMini3D::setPolyType(0xc0);
    if (wireframe) {
        CMini3D::setFillMode(EFillMode(2));
    }
    saved.restore();
}

// Runs at the start of both lit passes, because node callbacks and the water may have changed the
// state since the first one. The light pointers lead into the display list, which must outlive the
// record; without a moon both are null.
void CBaseView::setupBasicGen2(SDisplayListCallbackInfo& info, CDisplayList& dl) {
    info.mode = ERenderMode(kPassLit);
    if (dl.moonInUse) {
        info.light = &dl.moonLight;
        info.sunLight = &dl.moonLight;
        dl.moonLight.setRenderState();
    } else {
        info.light = nullptr;
        info.sunLight = nullptr;
    }
    info.clipVolume = &dl.visibleVolume;
    // The pass's own blend mode: the context keeps it in its first extra blend (0 here).
    CMini3D::setMultiTextureBlend(info.extraBlend[0]);
    CMini3D::setDestBlend(0);
    CMini3D::blendFlag = 1;
    CMini3D::setFogEnable(1);
    // Opacity is set both ways, so a pass that isn't see-through gets full opacity back even if
    // something before it lowered it.
    const bool seeThrough = dl.renderOptions.halfOpacity;
    CMini3D::setOpacity(seeThrough ? 0.5f : 1.0f);
    CMini3D::setPolyType(seeThrough ? 0x40 : 0xc0);
}

namespace {
// One node of a lit pass: its lights, its transform, clipping on around its callback.
void renderLitNode(CBaseView& view, SDisplayListCallbackInfo& info, CDisplayListNode* node) {
    // Must be set before setupNodeGen2, which finds its node through the record.
    info.node = node;
    // Node setup and the callback may switch lighting, so the value from before is kept and put
    // back, and one node's choice doesn't reach the next.
    const int lighting = CMini3D::useLighting;
    view.setupNodeGen2(info);
    beginNodeTransform(*node);
    CMini3D::setMultiTextureBlend(info.extraBlend[0]);
    CMini3D::enableClipping();
    {
        ProfileScope scope(tagNodeCallback);
        node->callback(&info);
    }
    // A callback may leave clipping off; turning it on again here keeps that from spreading past
    // this node.
    CMini3D::enableClipping();
    endNodeTransform(*node);
    CMini3D::setLightEnable(lighting);
}
} // namespace

void CBaseView::renderLitSceneOpaqueGen2(CDisplayList& dl, CDisplayListScene* scene, SDisplayListCallbackInfo& info) {
    ProfileScope scope(tagOpaque);
    setupBasicGen2(info, dl);
    for (int i = 0; i < scene->renderCount; ++i) {
        CDisplayListNode* node = scene->renderList[i].node;
        // A node both opaque and transparent is drawn once, in the transparent pass.
        if ((node->flags & (kNodeOpaque | kNodeTransparent)) == kNodeOpaque) {
            renderLitNode(*this, info, node);
        }
    }
}

void CBaseView::renderLitSceneTransparentGen2(CDisplayList& dl, CDisplayListScene* scene,
                                              SDisplayListCallbackInfo& info) {
    ProfileScope scope(tagTransparent);
    setupBasicGen2(info, dl);
    for (int i = 0; i < scene->renderCount; ++i) {
        CDisplayListNode* node = scene->renderList[i].node;
        // A node with neither the opaque nor the transparent flag is drawn by neither pass. Both
        // follow the list's existing order without sorting, so correct blending depends on the
        // order cullAndSortSceneDisplayLists left.
        if (node->flags & kNodeTransparent) {
            renderLitNode(*this, info, node);
        }
    }
}

void CBaseView::setupNodeGen2(SDisplayListCallbackInfo& info) {
    const CDisplayListNode* node = info.node;
    if (node->flags & kNodeLevelSet) {
        return; // the set lights its own geometry
    }
    // The light set is a local that ends with this call; what lasts through the node's callback is
    // the renderer state that setRenderState writes from it.
    SGen2SimpleLightContext lights;
    lights.setupForNode(info);
    lights.setRenderState(node->centre, (node->flags & kNodeCastsShadows) != 0);
}

void CBaseView::renderWireFrameScene(CDisplayList& dl, CDisplayListScene* scene) {
    SRenderStateSnapshot saved;
    gPortalSet->applyFog();
    SDisplayListCallbackInfo info;
    startInfo(info, this, dl, scene);
    info.mode = ERenderMode(kPassPlain);
    info.clipVolume = &dl.visibleVolume;
    SRenderOptions options;
    options.setDefaults();
    options.setLightingMode(ELightingMode(2));
    info.setRenderOptions(options);
    info.applyBasicLightingState();
    CMini3D::setFillMode(EFillMode(1));
    CMini3D::setARGB(0xffffffffu);
    for (int i = 0; i < scene->renderCount; ++i) {
        CDisplayListNode* node = scene->renderList[i].node;
        // One loop serves both kinds, so a node carrying both flags still has its lines drawn
        // once.
        if (node->flags & (kNodeOpaque | kNodeTransparent)) {
            // Selected again for each node, because the callback before it may have chosen a
            // material of its own.
            CMini3D::selectWhiteSelfIlluminatedMaterial();
            callNode(info, node);
        }
    }
    CMini3D::setFillMode(EFillMode(2));
    saved.restore();
}

// ---- Shadows -----------------------------------------------------------------------------

void CBaseView::renderShadowSceneGen2(CDisplayList& dl, CDisplayListScene* scene) {
    ProfileScope scope(tagShadowScene);
    // Drawing a caster's shadow and projecting it each open and close a scene of their own, so the
    // caller's scene is closed here and another opened at the end. The function is entered and
    // left with a scene open.
    CMini3D::endScene();
    SDisplayListCallbackInfo info;
    startInfo(info, this, dl, scene);
    info.mode = ERenderMode(kPassShadow);
    CDisplayListScene* mainScene = &dl.scenes[0];
    for (int i = 0; i < scene->renderCount; ++i) {
        CDisplayListNode* node = scene->renderList[i].node;
        if ((node->flags & kNodeLevelSet) || !gRenderActorShadows) {
            continue;
        }
        info.node = node;
        if (node->flags & kNodeCastsShadows) {
            SGen2SimpleLightContext lights;
            lights.setupForShadowNode(info);
            // Only the first light is used, so a node casts at most one full shadow. A node
            // without a light is skipped before the copy is made, which leaves nothing to free.
            if (lights.count <= 0 || !lights.lights[0]) {
                continue;
            }
            CBasicLightInfo copy(*lights.lights[0]); // aimed at this node only
            if (beginRenderNodeShadowGen2(&copy, info, mainScene)) {
                callNode(info, node);
                endRenderNodeShadowGen2(info);
                // The receivers belong to the main scene, so their callbacks must see that scene
                // in the record; the shadow scene is put back before the next caster.
                info.scene = mainScene;
                renderNodeShadowOnSetGen2(&copy, info, mainScene);
                info.scene = scene;
            }
            copy.freeMemory();
        } else if (node->flags & kNodeCheapShadowCaster) {
            renderCheapShadowGen2(info);
        }
    }
    CMini3D::beginScene();
}

// Points the light copy at the node, then opens render texture 0 with the light as camera. Each
// return of 0 comes before the texture is opened, so endRenderNodeShadowGen2 must be called only
// after a 1.
int CBaseView::beginRenderNodeShadowGen2(CBasicLightInfo* light, SDisplayListCallbackInfo& info,
                                         CDisplayListScene* mainScene) {
    const CDisplayListNode* node = info.node;
    mainScene->visibility.setCameraToMini3D();
    const float radius = node->radius;
    // The shadow camera's focal length and zoom divide by the radius.
    if (!(radius > kMinShadowNodeRadius)) {
        return 0;
    }
    const float d = (mainScene->visibility.mPos - node->position).length() - radius;
    if (d > kShadowFadeDistance) {
        return 0;
    }
    // Strength falls in a straight line with the camera's distance from the node's sphere. At
    // distance 30 and radius 5, d is 25 and the fade 0.5.
    const float fade = 1.0f - d / kShadowFadeDistance;
    if (fade < 0.0f) {
        return 0;
    }
    const CVector centre = node->centre;
    if (light->lightType == eLightDirectional) {
        // A directional light has no position, so one is made five radii back along its direction.
        // With radius 2 the light sits 10 feet from the centre, nearClip is 10, fallOff 14 and
        // focalLength 18 * 10 / 2 = 90. The radius cancels out, so the focal length is 90 for each
        // directional caster.
        light->position = centre - light->orientation.getBodyZAxisInInertialSpace() * (5.0f * radius);
        light->nearClip = (centre - light->position).length();
        light->fallOff = light->nearClip + 2.0f * radius;
        light->lightType = eLightSpot;
        light->focalLength = 18.0f * light->nearClip / radius; // the cone just holds the node's sphere
        light->deriveSize();
        light->intensity = 0.5f;
        light->color = 0xffffffffu;
        light->computeWorldToLightMatrix(nullptr);
    } else if (light->lightType == eLightOmni) {
        // An omni light keeps its position and is only turned towards the node. At 12 feet from a
        // node of radius 3 the focal length is 18 * 12 / 3 = 72; a farther or smaller node gets a
        // narrower cone.
        const CVector toNode = centre - light->position;
        light->angles = delta2Orient(toNode);
        light->lightType = eLightSpot;
        light->nearClip = toNode.length();
        light->focalLength = 18.0f * light->nearClip / radius;
        light->deriveSize();
        light->computeWorldToLightMatrix(nullptr);
    }
    if (!light->isVisible()) {
        return 0;
    }
    light->setGoboTexturePtr(nullptr);
    light->setFalloffTexturePtr(nullptr);
    CMini3D::setDefaultMaterialStates();
    CMini3D::beginRenderToTexture(0, 0);
    CMini3D::setNearFarClippingPlane(0.25f, 2550.0f);
    int w, h;
    renderTextureSize(0, &w, &h);
    CMini3D::setWindow(0.0f, 0.0f, float(w), float(h));
    CMini3D::setFogEnable(0);
    CMini3D::beginScene();
    CMini3D::setViewPosition(CVector(0.0f, 0.0f, 0.0f));
    CMini3D::setZoom(1.0f, eZoomAuto);
    CMini3D::setViewOrientation(CEulerAngles(0.0f, 0.0f, 0.0f));
    CMini3D::setOrigin(CVector(0.0f, 0.0f, 0.0f));
    CMini3D::disableClipping();
    CMini3D::setDestBlend(0);
    CMini3D::selectWhiteTexture(kStageBase);
    CMini3D::blendFlag = 0;
    CMini3D::setAlphaRef(-1);
    ourShadowSavedColour = CMini3D::constantColorARGB;
    ourShadowSavedFloats[0] = CMini3D::constantColorA;
    ourShadowSavedFloats[1] = CMini3D::constantColorR;
    ourShadowSavedFloats[2] = CMini3D::constantColorG;
    ourShadowSavedFloats[3] = CMini3D::constantColorB;
    CMini3D::setARGB(0xff000000u);
    CMini3D::boxFill(0, 0, w, h);
    CMini3D::setAlphaRef(0);
    // The caster is drawn in flat grey on black, and the grey is the shadow's strength. Full fade
    // gives int(76.5) = 76, and a fade of 0.5 gives int(38.25) = 38, the colour 0xff262626.
    const uint32_t k = uint32_t(int(255.0f * 0.3f * fade));
    CMini3D::setARGB(0xff000000u | k << 16 | k << 8 | k);
    CMini3D::setLightEnable(0);
    CMini3D::blendFlag = 0;
    CMini3D::setPolyType(0);
    light->setMini3dCamera(*info.displayList);
    if (CMini3D::projectionMode != 0) {
        CMini3D::setZoomValues(radius, radius);
    }
    return 1;
}

void CBaseView::endRenderNodeShadowGen2(SDisplayListCallbackInfo&) {
    CMini3D::enableClipping();
    // The frame has to be drawn before the scene and the texture are ended, while texture 0 is
    // still the target.
    CMini3D::setARGB(0xff000000u);
    CMini3D::setAlphaRef(0);
    int w, h;
    renderTextureSize(0, &w, &h);
    // A black frame keeps the projected texture's clamped edge free of shadow.
    CMini3D::boxFill(0, 0, w, 1);
    CMini3D::boxFill(0, h - 2, w, h);
    CMini3D::boxFill(0, 0, 1, h);
    CMini3D::boxFill(w - 2, 0, w, h);
    CMini3D::endScene();
    CMini3D::endRenderToTexture();
    CMini3D::setMultiTextureBlend(EMultiTextureBlend(0));
    CMini3D::setPolyType(0xc0);
    CMini3D::setLightEnable(1);
    CMini3D::setProjectionMode(0);
    CMini3D::setARGB(ourShadowSavedFloats[0], ourShadowSavedFloats[1], ourShadowSavedFloats[2],
                     ourShadowSavedFloats[3]);
    CMini3D::constantColorARGB = ourShadowSavedColour;
}

// Projects texture 0 in two steps: first onto the level set inside the light's bounds with the
// falloff texture, then onto the opaque nodes marked as receivers with the falloff stage off. It
// has to run before the next caster, which draws over the same texture.
void CBaseView::renderNodeShadowOnSetGen2(CBasicLightInfo* light, SDisplayListCallbackInfo& info,
                                          CDisplayListScene* mainScene) {
    SRenderStateSnapshot saved;
    CMini3D::beginScene();
    mainScene->visibility.setCameraToMini3D();
    CMini3D::setOrigin(CVector(0.0f, 0.0f, 0.0f));
    CMini3D::setDefaultMaterialStates();
    CMini3D::setARGB(0xffffffffu);
    if (gDebugShadowMapsEnable) {
        CMini3D::renderRenderTextureToScreen(0);
    }
    CMini3D::setLightEnable(0);
    CMini3D::setFogEnable(0);
    CMini3D::blendFlag = 1;
    CMini3D::setDestBlend(3);
    CMini3D::setSrcBlend(ESourceBlend(2));
    light->setRenderState();
    CMini3D::disableTextureStage(kStageBase);
    CMini3D::selectRenderTexture(0, kStageProjected);
    CMini3D::texture(&shadowFalloffTexture, kStageFalloff);
    CMini3D::setPolyType(0xc0);
    CMini3D::setMultiTextureBlend(EMultiTextureBlend(2));
    gPortalSet->renderSetWithinBox(light->worldBounds, false);

    CMini3D::setMultiTextureBlend(EMultiTextureBlend(0));
    CMini3D::disableTextureStage(kStageFalloff);
    const CDisplayListNode* caster = info.node;
    const ERenderMode passMode = info.mode;
    info.mode = ERenderMode(kPassPlain);
    for (int i = 0; i < mainScene->renderCount; ++i) {
        CDisplayListNode* node = mainScene->renderList[i].node;
        // The caster is left out so that it doesn't take its own shadow, and level sets because
        // the step above has already drawn them.
        const bool receiver = (node->flags & kNodeOpaque) && (node->flags & kNodeCheapShadowReceiver) &&
                              !(node->flags & kNodeLevelSet) && node != caster;
        // The clipping call also decides: when it returns false for the light's bounds, the
        // receiver is not drawn.
        if (receiver && CMini3D::setClipping(light->worldBounds.min, light->worldBounds.max)) {
            callNode(info, node);
        }
    }
    // The caller goes on using this record for the casters that follow, so the mode and node
    // changed by the receiver loop are put back.
    info.mode = passMode;
    info.node = const_cast<CDisplayListNode*>(caster);
    CMini3D::setTextureClamp(0, kStageBase);
    CMini3D::endScene();
    saved.restore();
}

// Projects the default spot light's gobo texture straight down instead of drawing the node, so no
// render texture is needed. Only the level set within the box gets this shadow; other nodes don't.
void CBaseView::renderCheapShadowGen2(SDisplayListCallbackInfo& info) {
    const CDisplayListNode* node = info.node;
    if (!(node->radius > kMinShadowNodeRadius)) {
        return; // the projector's zoom divides by the radius
    }
    SRenderStateSnapshot saved;
    CMini3D::setDefaultMaterialStates();
    CMini3D::disableTextureStage(kStageBase);
    textureStruct* gobo = nullptr;
    textureStruct* falloff = nullptr;
    CBasicLightInfo::getDefaultLightTextures(eLightSpot, &gobo, &falloff);
    CMini3D::texture(gobo, kStageProjected);
    CMini3D::setTextureClamp(3, kStageProjected);
    CMini3D::setDestBlend(3);
    CMini3D::setSrcBlend(ESourceBlend(2));
    CMini3D::setFogEnable(0);
    CMini3D::blendFlag = 1;
    CMini3D::setLightEnable(0);
    CMini3D::setARGB(0x3fffffffu);
    CMini3D::setTextureClamp(3, kStageBase);

    // A projector 10 feet above the node looking straight down.
    const CVector eye = node->position + CVector(0.0f, 10.0f, 0.0f);
    const CMatrix down(1.0f, 0.0f, 0.0f, 0.0f, 0.0f, -1.0f, 0.0f, 1.0f, 0.0f);
    CMini3D::setOmniLight(eye, 5.0f, 0x3fffffffu);
    // The zoom shrinks as the node grows, which widens the blot. Radius 2 gives 22.4 / 2 = 11.2,
    // so the half width is 7 / 11.2 = 0.625 at the near plane and 20 / 11.2, about 1.79, at the
    // far one.
    const float zoom = 5.6f * 4.0f / node->radius;
    constexpr float kNear = 7.0f, kFar = 20.0f;
    CBoundingBox3D box;
    box.setToPoint(eye);
    // The bits of i pick one of the eight frustum corners: bit 0 the side in x, bit 1 the side in
    // y, bit 2 near or far. For i = 5 that is the far plane with +x and -y. Together with the eye
    // they bound the part of the level to redraw.
    for (int i = 0; i < 8; ++i) {
        const float dist = i & 4 ? kFar : kNear;
        const float half = dist / zoom;
        const CVector local(i & 1 ? half : -half, i & 2 ? half : -half, dist);
        box.add(eye + down.xformB2I(local));
    }
    // World to projector: rows are the projector's axes scaled by the zoom (x, y) and 1 (depth).
    const CVector right = down.getBodyXAxisInInertialSpace() * zoom;
    const CVector up = down.getBodyYAxisInInertialSpace() * zoom;
    const CVector forward = down.getBodyZAxisInInertialSpace();
    // Laid out for row vectors, with the translation in the last row, so a point p becomes (p -
    // eye) dotted with each axis. The node's own position lies 10 feet below the eye and comes out
    // as (0, 0, 10), between the near 7 and the far 20.
    float worldToLight[16] = {right.x, up.x, forward.x, 0.0f, right.y,        up.y,        forward.y,        0.0f,
                              right.z, up.z, forward.z, 0.0f, -(eye * right), -(eye * up), -(eye * forward), 1.0f};
    CMini3D::setWorldToLightMatrix(worldToLight, nullptr, kNear, kFar);
    CMini3D::setPolyType(0xc0);
    CMini3D::setMultiTextureBlend(EMultiTextureBlend(2));
    gPortalSet->renderSetWithinBox(box, false);
    // The snapshot doesn't hold texture clamping, so both stages are set back by hand.
    CMini3D::setTextureClamp(0, kStageBase);
    CMini3D::setTextureClamp(0, kStageProjected);
    saved.restore();
}

void CBaseView::renderShadowMapDebug2d(CDisplayList&) {}

// ---- 2D ----------------------------------------------------------------------------------

void CBaseView::renderDisplayList2D(CDisplayList& dl) {
    if (dl.numNodes2D <= 0) {
        return;
    }
    ProfileScope scope(tagRender2D);
    // Pointers are sorted and not the nodes themselves: the nodes stay where they were added, and
    // the comparison relies on their addresses for ties. The count is capped to this array's size,
    // so nodes past the limit are not drawn.
    CDisplayListNode2D* order[CDisplayList::kMaxNodes2D];
    const int count = std::min(dl.numNodes2D, int(CDisplayList::kMaxNodes2D));
    for (int i = 0; i < count; ++i) {
        order[i] = &dl.nodes2D[i];
    }
    std::qsort(order, size_t(count), sizeof(order[0]), node2DCompareByLayerThenStable);
    for (int i = 0; i < count; ++i) {
        SDisplayListCallbackInfo2D info{order[i], &dl, this};
        ProfileScope nodeScope(tagNodeCallback);
        order[i]->callback(&info);
    }
}
