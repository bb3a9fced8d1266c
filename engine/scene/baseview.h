// CBaseView: the engine's camera-and-frame driver. Each frame a game screen sets the view's
// window and calls createDisplayList and renderDisplayList on the one display list: reset,
// camera, main-scene visibility, render-to-texture scenes, the visible volume, the visible
// lights and shadow scenes, the master clip volume, then the world's nodes; then render order,
// cull and sort per scene, and the passes. Every stage is a virtual operation so a derived view
// can replace it.
#pragma once

#include "engine/ground/math/vector.h"
#include "engine/render/render_context.h"
#include "engine/render/render_enums.h"
#include "engine/render/render_stats.h"

class CActor;
class CBasicLightInfo;
class CDisplayList;
class CDisplayListNode;
class CDisplayListScene;
class CPortalVisibility;
class CStrList;
struct SDisplayListCallbackInfo;
struct textureStruct;

class CBaseView {
  public:
    static constexpr int kMaxVisibleRooms = 75;

    CBaseView();
    virtual ~CBaseView();
    virtual void reset();
    virtual void reset(CActor* actor);
    virtual void applyStreamingCinemat(const CVector& pos, const CEulerAngles& angles);
    virtual int getLetterboxBorderThickness();
    virtual float getLetterboxDesiredAspectRatio();
    virtual void createDisplayList(CDisplayList& dl);
    virtual void setupViewSettings(CDisplayList& dl);
    virtual void computeVisibility(CDisplayList& dl);
    virtual void setupRTTScenes(CDisplayList& dl);
    virtual void computeRTTSceneVisibility(CDisplayList& dl);
    virtual void computeVisibleVolume(CDisplayList& dl);
    virtual void computeVisibleLightList(CDisplayList& dl);
    virtual void checkAddVisibleLight(CDisplayList& dl, const CBasicLightInfo* light);
    virtual void computeMasterClipVolume(CDisplayList& dl);
    virtual void setupShadowMapScenes(CDisplayList& dl);
    virtual void computeShadowSceneVisibility(CDisplayList& dl);
    virtual void addToDisplayList(CDisplayList& dl);
    virtual void addDebugToDisplayList(CDisplayList& dl);
    virtual void renderDisplayList(CDisplayList& dl);
    virtual void computeSceneRenderList(CDisplayList& dl);
    virtual void cullAndSortSceneDisplayLists(CDisplayList& dl);
    virtual void cullAndSortOneSceneDisplayList(CDisplayList& dl, CDisplayListScene* scene);
    // The passes that draw the scenes (baseview_passes.cpp).
    virtual void renderScenes(CDisplayList& dl);
    virtual void renderOneScene(CDisplayList& dl, CDisplayListScene* scene);
    virtual void beginRenderRTTScene(CDisplayList& dl, CDisplayListScene* scene);
    virtual void renderRTTScene(CDisplayList& dl, CDisplayListScene* scene);
    virtual void endRenderRTTScene(CDisplayList& dl, CDisplayListScene* scene);
    virtual void renderDepthScene(CDisplayList& dl, CDisplayListScene* scene);
    virtual void renderLitScene(CDisplayList& dl, CDisplayListScene* scene);
    virtual void renderWireFrameScene(CDisplayList& dl, CDisplayListScene* scene);
    virtual void beginRenderMainScene(CDisplayList& dl, CDisplayListScene* scene);
    virtual void renderMainScene(CDisplayList& dl, CDisplayListScene* scene);
    virtual void endRenderMainScene(CDisplayList& dl, CDisplayListScene* scene);
    virtual void renderLitSceneOpaqueGen2(CDisplayList& dl, CDisplayListScene* scene, SDisplayListCallbackInfo& info);
    virtual void renderLitSceneTransparentGen2(CDisplayList& dl, CDisplayListScene* scene,
                                               SDisplayListCallbackInfo& info);
    virtual void renderLitSceneGen2(CDisplayList& dl, CDisplayListScene* scene);
    virtual void renderShadowSceneGen2(CDisplayList& dl, CDisplayListScene* scene);
    virtual void setupNodeGen2(SDisplayListCallbackInfo& info);
    // Non-zero when the node's shadow is to be drawn into render texture 0.
    virtual int beginRenderNodeShadowGen2(CBasicLightInfo* light, SDisplayListCallbackInfo& info,
                                          CDisplayListScene* scene);
    virtual void endRenderNodeShadowGen2(SDisplayListCallbackInfo& info);
    virtual void renderNodeShadowOnSetGen2(CBasicLightInfo* light, SDisplayListCallbackInfo& info,
                                           CDisplayListScene* scene);
    virtual void renderCheapShadowGen2(SDisplayListCallbackInfo& info);
    // The 2D nodes by layer, equal layers in the order they were added.
    virtual void renderDisplayList2D(CDisplayList& dl);
    virtual void renderShadowMapDebug2d(CDisplayList& dl);

    // The basic lit pass: the moon as both lights when it is visible, blending and fog on.
    void setupBasicGen2(SDisplayListCallbackInfo& info, CDisplayList& dl);

    void setWindow(float x0, float y0, float x1, float y1);
    void setFocalLength(float focalLength, EZoomMethod method);
    static bool cache(CStrList& errors, CStrList& warnings);

    CVector mPos;
    CEulerAngles mOrient;
    float mFocalLength;
    float mWindow[4];
    EZoomMethod mZoomMethod;
    SRenderOptions mRenderOptions;
    bool mStreamingCinematActive;
    CVector mVisPos;
    int mCameraRoom;
    int mVisibleRoomCount;
    int mVisibleRooms[kMaxVisibleRooms];
    SRenderStats mRenderStats[5];
};

// A mirror or camera scene's projection: the view's focal length as zoom, narrowed for windows
// wider than 4:3, near 0.25 and the gizmo's far plane.
void setGizmoSceneProjection(CPortalVisibility& visibility, const CBaseView& view, float farPlane);

// Sets a mirror or camera scene's clip volume from its frustum cut by the level box; false
// (the scene is dropped) when nothing is left or the volume is degenerate.
bool setGizmoSceneClipVolume(CPortalVisibility& visibility, bool nearToFar);

// The sort order of a scene's render entries: key ascending.
int displayListSortFunc(const void* a, const void* b);

// The back end's shadow-map slots: sizes in pixels of each spot map and cube map it made. The
// back end makes none, so only the scene-shadow technique's moon scene is ever set up.
struct SShadowMapSlots {
    static constexpr int kMaxSlots = 8;
    int spotCount = 0;
    int spotSize[kMaxSlots] = {};
    int cubeCount = 0;
    int cubeSize[kMaxSlots] = {};
};
extern SShadowMapSlots gShadowMapSlots;
constexpr int kFirstCheapShadowSlot = 3; // spot-map slots before this are kept from cheap shadows

// Layer ascending; equal layers by address, that is in the order they were added.
int node2DCompareByLayerThenStable(const void* a, const void* b);

extern bool gDebugShadowMapsEnable;             // node shadows' render texture shown on screen
extern bool gUseSoftParticles;                  // the depth scene draws its casters
extern int gDepthTextureSlot;                   // render texture a depth scene renders into
constexpr float kMinShadowNodeRadius = 1.0e-4f; // smaller nodes cast no node shadow

extern float gZoomHack;
extern bool gRenderCollisionGeometry;
extern textureStruct shadowFalloffTexture;
extern CDisplayListNode** shadowNodeList;
extern int shadowNodeCount;
extern CDisplayListNode** cheapShadowNodeList;
extern int cheapShadowNodeCount;
extern CDisplayListNode* cheapShadowReceiverList[32];
extern int cheapShadowReceiverCount;
