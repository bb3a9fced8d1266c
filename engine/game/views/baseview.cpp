// The view's frame set-up, visibility, lights, shadow scenes and the per-scene cull and sort
// (see engine/scene/baseview.h).
#include "engine/scene/baseview.h"

#include "engine/actors/level_actors.h"
#include "engine/console/editor/editor_tools.h"
#include "engine/game/tools/debug_actor_names.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/diagnostics/profile.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/string_utils.h"
#include "engine/ground/strings/strlist.h"
#include "engine/level/portal_set.h"
#include "engine/level/room.h"
#include "engine/level/world_classes.h"
#include "engine/media/effects/particle_fx.h"
#include "engine/media/sound/sound_engine.h"
#include "engine/objects/gizmos/mirror_gizmo.h"
#include "engine/objects/gizmos/rtt_gizmo.h"
#include "engine/objects/physobj/physics_switches.h"
#include "engine/physics/physics.h"
#include "engine/render/mini3d.h"
#include "engine/render/render_packet.h"
#include "engine/render/texture_struct.h"
#include "engine/scene/display_list.h"
#include "engine/scene/rate_limit.h"
#include "engine/scene/render_switches.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {
// One tag per profiled method; the ProfileScope at the top of each method uses its own.
ProfileTag tagCreate("CBaseView_createDisplayList");
ProfileTag tagSetup("CBaseView_setupViewSettings");
ProfileTag tagVisibility("CBaseView_computeVisibility");
ProfileTag tagVisibleVolume("CBaseView_computeVisibleVolume");
ProfileTag tagAdd("CBaseView_addToDisplayList");
ProfileTag tagCullAll("CBaseView_cullAndSortSceneDisplayLists");
ProfileTag tagCullOne("CBaseView_cullAndSortOneSceneDisplayList");
ProfileTag tagLights("CBaseView_computeVisibleLightList");
ProfileTag tagAddLight("CBaseView_checkAddVisibleLight");
ProfileTag tagShadowScenes("CBaseView_setupShadowMapScenes");
ProfileTag tagMaster("CBaseView_computeMasterClipVolume");
ProfileTag tagShadowVis("CBaseView_computeShadowSceneVisibility");

// Size of the table computeVisibleLightList() uses to mark lights it has met. Lights with this
// index or higher are skipped when the list is built from rooms.
constexpr int kMaxSetLightsSeen = 2000;

// Takes any index, including the negative one findRoomForPoint() gives for a point in no room: the
// range and the null slot are tested before the room is read.
bool roomIsMoonlit(int room) {
    return room >= 0 && room < gPortalSet->mNumRooms && gPortalSet->mRooms[room] &&
           gPortalSet->mRooms[room]->isOutdoor();
}

bool sceneSeesMoonlitRoom(const CDisplayListScene& scene) {
    for (int i = 0; i < scene.visibility.mNumVisibleRooms; ++i) {
        if (roomIsMoonlit(scene.visibility.mVisibleRooms[i])) {
            return true;
        }
    }
    return false;
}

// The level set's light of that index when it is switched on; callers check the index.
const CBasicLightInfo* setLight(int index) {
    const CPortalLight& light = gPortalSet->mLights[index];
    return light.mEnabled ? &light : nullptr;
}

// The set file's flag after the moon's ambient colour.
bool moonBaked() {
    return gPortalSet->mMoonEnabled;
}

} // namespace

// Multiplies the zoom in setupViewSettings(); 1 leaves the focal length's own zoom.
float gZoomHack = 1.0f;
bool gRenderCollisionGeometry = false;
textureStruct shadowFalloffTexture;
namespace {
// Names the texture during static initialisation, so that cache() has a name to load. It must stay
// below shadowFalloffTexture, since objects in one source file are constructed in the order they
// are defined.
struct SNameShadowFalloff {
    SNameShadowFalloff() { shadowFalloffTexture.setName("lights\\slow_spot_falloff.tga"); }
} nameShadowFalloff;
} // namespace
// These two lists point at arrays on the stack of cullAndSortSceneDisplayLists() and are null
// outside it. cullAndSortOneSceneDisplayList() takes a null here as the sign to walk the nodes
// itself.
CDisplayListNode** shadowNodeList = nullptr;
int shadowNodeCount = 0;
CDisplayListNode** cheapShadowNodeList = nullptr;
int cheapShadowNodeCount = 0;
// Unlike the caster lists, this one has its own storage, and its count is left standing after the
// cull. The entries point into the display list's nodes, so they are good for that list's frame
// alone.
CDisplayListNode* cheapShadowReceiverList[32];
int cheapShadowReceiverCount = 0;
SShadowMapSlots gShadowMapSlots;

// Ascending by key, for qsort. The keys are compared, not subtracted, because a difference such as
// 0.7 - 0.2 would become 0 as an int and make them look equal.
int displayListSortFunc(const void* a, const void* b) {
    const float ka = static_cast<const SDisplayListRenderEntry*>(a)->key;
    const float kb = static_cast<const SDisplayListRenderEntry*>(b)->key;
    return ka < kb ? -1 : (ka > kb ? 1 : 0);
}

// ---- Construction and settings -----------------------------------------------------------

CBaseView::CBaseView() {
    mRenderOptions.setDefaults();
    std::memset(static_cast<void*>(mRenderStats), 0, sizeof(mRenderStats));
    // Qualified, so this class's own reset() runs here and not a derived view's.
    CBaseView::reset();
}

CBaseView::~CBaseView() = default;

// Puts camera, window and room state back to their defaults. Render options and statistics are
// left as they are; the constructor sets those up before calling this.
void CBaseView::reset() {
    mPos = CVector(0.0f, 0.0f, 0.0f);
    mOrient = CEulerAngles(0.0f, 0.0f, 0.0f);
    mFocalLength = 28.0f;
    for (float& w : mWindow) {
        w = 0.0f;
    }
    mZoomMethod = EZoomMethod(0);
    mStreamingCinematActive = false;
    mVisPos = CVector(0.0f, 0.0f, 0.0f);
    // -1 stands for no room, as room indices start at 0.
    mCameraRoom = -1;
    mVisibleRoomCount = 0;
}

void CBaseView::reset(CActor*) {
    reset();
}

// Both positions have to move together: mPos places the camera in setupViewSettings(), while
// computeVisibility() starts from mVisPos. With mVisPos left behind, rooms would be judged from
// the old place.
void CBaseView::applyStreamingCinemat(const CVector& pos, const CEulerAngles& angles) {
    mPos = pos;
    mVisPos = pos;
    mOrient = angles;
}

// Two corners, not a corner and a size: width is mWindow[2] - mWindow[0].
void CBaseView::setWindow(float x0, float y0, float x1, float y1) {
    mWindow[0] = x0;
    mWindow[1] = y0;
    mWindow[2] = x1;
    mWindow[3] = y1;
}

// Takes effect at the next setupViewSettings(), which divides the length by 18: the default of 28
// gives a zoom of about 1.56.
void CBaseView::setFocalLength(float focalLength, EZoomMethod method) {
    mFocalLength = focalLength;
    mZoomMethod = method;
}

bool CBaseView::cache(CStrList& errors, CStrList& warnings) {
    String message;
    // A failed load is an error and not a warning: the message goes to errors and the caller gets
    // false.
    if (!CMini3D::cacheTexture(&shadowFalloffTexture, message, warnings)) {
        errors.add(message);
        return false;
    }
    return true;
}

int CBaseView::getLetterboxBorderThickness() {
    const float p = CMini3D::getPixelAspectRatio();
    const float a = getLetterboxDesiredAspectRatio();
    // Half of the height left over once the picture has the wanted shape. A 640 by 480 window with
    // square pixels needs 640 / (16/9) = 360 lines, so each bar is (480 - 360) / 2 = 60. A window
    // already that wide or wider gives zero or less, which is clamped to 0.
    float t = ((mWindow[3] - mWindow[1]) - p * (mWindow[2] - mWindow[0]) / a) * 0.5f;
    if (t < 0.0f) {
        t = 0.0f;
    }
    return int(t);
}

float CBaseView::getLetterboxDesiredAspectRatio() {
    return 16.0f / 9.0f;
}

// ---- Frame set-up ------------------------------------------------------------------------

void CBaseView::createDisplayList(CDisplayList& dl) {
    ProfileScope scope(tagCreate);
    // The order matters: the list is emptied, the camera is set, visibility is worked out from
    // that camera, and nodes are added last, when the visible rooms and volumes are known.
    dl.reset();
    setupViewSettings(dl);
    computeVisibility(dl);
    addToDisplayList(dl);
}

void CBaseView::setupViewSettings(CDisplayList& dl) {
    ProfileScope scope(tagSetup);
    dl.view = this;
    CMini3D::setWindow(mWindow[0], mWindow[1], mWindow[2], mWindow[3]);
    CMini3D::setProjectionMode(0);
    CMini3D::setZoom(mFocalLength / 18.0f * gZoomHack, mZoomMethod);
    CMini3D::setViewPosition(mPos);
    CMini3D::setViewOrientation(mOrient);
    CMini3D::setOrigin(CVector(0.0f, 0.0f, 0.0f));
    const CBoundingBox3D& levelBox = gPortalSet->mBoundingBox;
    // The level box's diagonal is the longest distance between two points in it, so a plane that
    // far away cuts off nothing inside the box for a camera that is also inside.
    float farPlane = (levelBox.max - levelBox.min).length();
    // NaN is tested by itself because fmax returns its other argument for NaN, which would give
    // 2048 instead of 30000. Otherwise a diagonal of 500 becomes 2048 and one of 50000 becomes
    // 30000.
    farPlane = std::isnan(farPlane) ? 30000.0f : std::fmin(std::fmax(farPlane, 2048.0f), 30000.0f);
    if (gPortalSet->isLoaded() && gPortalSet->mFogEnabled) {
        int r, g, b;
        float start, end, maximum;
        gPortalSet->getFog(&r, &g, &b, &start, &end, &maximum);
        // Fog pulls the plane in only if its maximum reaches 1; with thinner fog, things past its
        // end could still show through. This comes after the clamp, so the plane may end up nearer
        // than 2048.
        if (maximum >= 1.0f && end < farPlane) {
            farPlane = end;
        }
    }
    CMini3D::setNearFarClippingPlane(0.25f, farPlane);
    // The frame works on its own copy, so the collision override below does not stick to the
    // view's settings.
    dl.renderOptions = mRenderOptions;
    if (gRenderCollisionGeometry) {
        dl.renderOptions.setDrawVariant = 1;
    }
    // Starts the frame with the main scene alone; mirrors, gizmos and shadow maps append theirs
    // later. Its camera is read back from CMini3D, so this has to follow the calls above.
    dl.numScenes = 1;
    dl.scenes[0].visibility.setCameraFromMini3D();
    dl.scenes[0].view = this;
}

// Works out what each scene sees. The steps feed one another: mirror and gizmo scenes must exist
// before the visible volume and the lights are gathered over the scenes, the lights before shadow
// scenes are made for them, and the master volume and shadow visibility need those shadow scenes.
void CBaseView::computeVisibility(CDisplayList& dl) {
    ProfileScope scope(tagVisibility);
    CDisplayListScene& main = dl.scenes[0];
    main.kind = kSceneMain;
    main.visibility.setVisPos(mVisPos);
    main.visibility.setClipRegion2D(mWindow[0], mWindow[1], mWindow[2], mWindow[3]);
    CConvexPolyhedron frustum;
    main.visibility.get3DClipVolumeFromViewFrustum(&frustum, false);
    // A degenerate frustum is reported but does not stop the frame.
    if (!main.visibility.mClipVolume.setup(frustum)) {
        debugPrintf("**WARNING** Display list main scene clip volume is degenerate\n");
    }
    frustum.reset();
    if (dl.renderOptions.usePortalVisibility) {
        main.visibility.computeVisibility();
    } else {
        main.visibility.computeTrivialVisibility();
    }
    main.visibility.copyToPortalGlobals();
    setupRTTScenes(dl);
    computeRTTSceneVisibility(dl);
    computeVisibleVolume(dl);
    computeVisibleLightList(dl);
    setupShadowMapScenes(dl);
    computeMasterClipVolume(dl);
    computeShadowSceneVisibility(dl);
    for (int s = 0; s < dl.numScenes; ++s) {
        const CDisplayListScene& scene = dl.scenes[s];
        // Marks who sees a room: 4 for a shadow scene, 2 for a mirror or gizmo scene, 1 for the
        // rest. The bits add up, so a room seen by the main camera and by one shadow scene gets 5.
        const unsigned char bit = scene.light ? 4 : ((scene.mirror || scene.rttGizmo) ? 2 : 1);
        for (int i = 0; i < scene.visibility.mNumVisibleRooms; ++i) {
            const int room = scene.visibility.mVisibleRooms[i];
            if (room >= 0 && room < CDisplayList::kMaxRooms) {
                dl.roomFlags[room] |= bit;
            }
        }
    }
}

void CBaseView::setupRTTScenes(CDisplayList& dl) {
    const int mirrors = gMirrorGizmoManager->addScenesToDisplayList(dl);
    // Both managers append to the same scene array; the sum of their counts is kept apart from
    // numScenes.
    dl.numExtraScenes = mirrors + gRTTGizmoManager->addScenesToDisplayList(dl);
}

void CBaseView::computeRTTSceneVisibility(CDisplayList& dl) {
    for (int s = 0; s < dl.numScenes; ++s) {
        CDisplayListScene& scene = dl.scenes[s];
        // The main scene was dealt with by the caller. These scenes use the full visibility walk
        // even when usePortalVisibility is off.
        if (scene.mirror || scene.rttGizmo || scene.kind == kSceneDepthRTT) {
            scene.visibility.computeVisibility();
        }
    }
}

// Builds the region that lights are tested against. On lighting path 3 it is the level box cut to
// what the main scene sees, then grown by the corners of what the other scenes see; on other paths
// it stays the whole level box.
void CBaseView::computeVisibleVolume(CDisplayList& dl) {
    ProfileScope scope(tagVisibleVolume);
    CConvexPolyhedron& visible = dl.visiblePolyhedron;
    visible.reset();
    if (dl.renderOptions.usePortalVisibility) {
        visible.setToBox(gPortalSet->mBoundingBox);
        if (dl.renderOptions.lightingPath == 3 && visible.intersectClipVolume(dl.scenes[0].visibility.mVisibleVolume) &&
            dl.numScenes > 1) {
            // The other scenes are merged point by point into one convex shape, so it can also
            // take in space between two views that neither of them sees. For culling lights that
            // errs on the side of keeping them.
            for (int s = 1; s < dl.numScenes; ++s) {
                CConvexPolyhedron other;
                other.setToBox(gPortalSet->mBoundingBox);
                if (other.intersectClipVolume(dl.scenes[s].visibility.mVisibleVolume)) {
                    for (const SVert* v = other.verts(); v; v = v->next) {
                        visible.addPoint(v->pos);
                    }
                }
                other.reset();
            }
        }
    } else {
        // Without portal visibility there is no seen region to start from, so a box reaching 32767
        // each way on every axis takes its place.
        visible.setToBox(CBoundingBox3D(CVector(-32767, -32767, -32767), CVector(32767, 32767, 32767)));
    }
    if (!dl.visibleVolume.setup(visible)) {
        debugPrintf("**WARNING** Display list visible volume is degenerate\n");
    }
}

void CBaseView::addToDisplayList(CDisplayList& dl) {
    ProfileScope scope(tagAdd);
    // Emptied before the portal set's pass and added after it, so static meshes gathered during
    // that pass go out with this frame and last frame's do not.
    gStaticOpaqueMeshList->reset();
    gPortalSet->addToDisplayList(dl);
    gStaticOpaqueMeshList->addToDisplayList(dl);
    if (gRenderEffects) {
        gFx->addToDisplayList(dl);
    }
}

void CBaseView::addDebugToDisplayList(CDisplayList& dl) {
    if (gEd) {
        gEd->addQueuedRenderCallsToDisplayList(dl);
    }
    if (gSound) {
        gSound->addDebugToDisplayList(dl);
    }
    // The effects object is used without a test, so it has to exist by now; the editor and the
    // sound engine may be null.
    gFx->addDebugToDisplayList(dl);
    // Physics and actor names are drawn only while there is a game object.
    if (!gGameBase) {
        return;
    }
    if (getPhysicsDebugDraw() && gPhysics && gPhysics->mSpace) {
        gPhysics->addDebug3DToDisplayList(dl, gPhysics->mSpace);
    }
    if (getDebugActorNames()) {
        addDebugActorName3DToDisplayList(dl);
    }
}

// ---- Visible lights and shadow scenes ----------------------------------------------------

void CBaseView::computeVisibleLightList(CDisplayList& dl) {
    ProfileScope scope(tagLights);
    // Fills activeLights from the set's lights first and the dynamic queue last, so when the list
    // is full it is the late dynamic lights that are dropped. The moon is kept apart, in moonLight
    // and moonInUse.
    dl.numActiveLights = 0;
    const SRenderOptions& options = dl.renderOptions;
    if (options.fullBright && options.lightingPath == 3) {
        return;
    }
    if (options.buildLightList) {
        // Static to keep 2000 bytes off the stack, and shared between calls, hence the clearing. A
        // light listed by two visible rooms, or by one room seen from two scenes, is handed on
        // once.
        static unsigned char seen[kMaxSetLightsSeen];
        std::memset(seen, 0, sizeof(seen));
        for (int s = 0; s < dl.numScenes; ++s) {
            const CPortalVisibility& vis = dl.scenes[s].visibility;
            for (int i = 0; i < vis.mNumVisibleRooms; ++i) {
                const int r = vis.mVisibleRooms[i];
                const CRoom* room = r >= 0 && r < gPortalSet->mNumRooms ? gPortalSet->mRooms[r] : nullptr;
                if (!room) {
                    continue;
                }
                for (int k = 0; k < room->mNumLights; ++k) {
                    const int index = room->mLightIndices[k];
                    // A room's list may name a light past the table: it is skipped.
                    if (index < 0 || index >= kMaxSetLightsSeen || index >= gPortalSet->mNumLights || seen[index]) {
                        continue;
                    }
                    // Marked before the enabled test, so a light that is switched off is not
                    // looked up again for the next room.
                    seen[index] = 1;
                    if (const CBasicLightInfo* light = setLight(index)) {
                        checkAddVisibleLight(dl, light);
                    }
                }
            }
        }
    } else {
        // Walking the table itself meets each light once, so neither the seen table nor its 2000
        // limit is needed here.
        for (int i = 0; i < gPortalSet->mNumLights; ++i) {
            if (const CBasicLightInfo* light = setLight(i)) {
                checkAddVisibleLight(dl, light);
            }
        }
    }
    // Must come before the colour test below, which reads dl.moonLight.
    gPortalSet->getMoon(dl);
    dl.moonInUse = false;
    // The moon counts only if it has a colour, is not baked for this mode on path 3, and some
    // scene sees an outdoor room. The loop stops at the first such scene.
    if (dl.moonLight.color != 0 && !(moonBaked() && int(options.lightingMode) == 0 && options.lightingPath == 3)) {
        for (int s = 0; s < dl.numScenes && !dl.moonInUse; ++s) {
            dl.moonInUse = sceneSeesMoonlitRoom(dl.scenes[s]);
        }
    }
    for (int i = 0; i < gDynamicLightQueue->mCount; ++i) {
        checkAddVisibleLight(dl, &gDynamicLightQueue->mLights[i]);
    }
}

// Runs the tests roughly from cheap to costly. The record is written into the slot at
// numActiveLights, but it belongs to the list only once the count is raised, so an earlier return
// leaves that slot free for the next light.
void CBaseView::checkAddVisibleLight(CDisplayList& dl, const CBasicLightInfo* light) {
    ProfileScope scope(tagAddLight);
    if (dl.numActiveLights >= CDisplayList::kMaxActiveLights) {
        debugPrintf("WARNING - too many visible lights\n");
        return;
    }
    // A light that is flagged for neither the set nor the actors has nothing to light.
    if (!light->lightSetFlag && !light->lightActorFlag) {
        return;
    }
    // With dynamic lights on, a precomputed light is kept only if it is flagged for actors.
    if (dl.renderOptions.dynamicLights && light->precomputed && !light->lightActorFlag) {
        return;
    }
    CActiveLightInfo& record = dl.activeLights[dl.numActiveLights];
    // Cheap shadow lights take a short way: one box test, no room test, and the bounding box
    // serves as both lit and shadow volume.
    if (light->cheapShadow) {
        if (!dl.checkBox(light->worldBounds, 1)) {
            return;
        }
        record = *light;
        record.precomputeStuff();
        record.computeWorldToLightMatrix(nullptr);
        record.shadowSceneIndex = -1;
        record.litVolume.setToBox(record.worldBounds);
        record.shadowVolume.setToBox(record.worldBounds);
        ++dl.numActiveLights;
        return;
    }
    // Negative means outside the visible volume and drops the light, 0 means partly inside, 1
    // wholly inside. The value also decides below how the lit volume is built.
    const int c = dl.visibleVolume.classifyBox(light->worldBounds);
    if (c < 0) {
        return;
    }
    const int room = gPortalSet->findRoomForPoint(light->position);
    // The light's room must be seen by a camera scene or be in the PVS of a room that is. With the
    // light in room 7 and rooms 2 and 3 in view, it stays if room 3's PVS lists 7. A light in no
    // room skips this test and is kept.
    if (room >= 0) {
        bool near = false;
        for (int s = 0; s < dl.numScenes && !near; ++s) {
            const CDisplayListScene& scene = dl.scenes[s];
            // Shadow scenes are passed over, as what a light sees says nothing about what a camera
            // sees.
            if (scene.light) {
                continue;
            }
            for (int i = 0; i < scene.visibility.mNumVisibleRooms && !near; ++i) {
                const int seen = scene.visibility.mVisibleRooms[i];
                near = seen == room;
                const CRoom* r = seen >= 0 && seen < gPortalSet->mNumRooms ? gPortalSet->mRooms[seen] : nullptr;
                for (int k = 0; r && k < r->mNumPvsRooms && !near; ++k) {
                    near = r->mPvsRooms[k] == room;
                }
            }
        }
        if (!near) {
            return;
        }
    }
    CConvexPolyhedron poly;
    if (c == 0) {
        // Without shadows the plain bounding box will do. With them, the visible shape is cut by
        // the light's own planes, and an empty result drops the light.
        if (!light->castActorShadows && !light->castSetShadows) {
            poly.setToBox(light->worldBounds);
        } else {
            poly = dl.visiblePolyhedron;
            CVector normals[6];
            float distances[6];
            const int n = light->getWorldSpaceClipPlanes(normals, distances);
            if (!poly.intersectHalfSpaces(n, normals, distances)) {
                return;
            }
        }
    }
    // From here on the work is done on the copy; the set's or the queue's light stays unchanged.
    record = *light;
    // A light wholly inside needs no cutting, so its own volume is used and poly stays empty.
    // Otherwise poly is turned into the lit volume, and if that fails the light is dropped before
    // it is counted.
    if (c == 1) {
        record.getWorldSpaceClipVolume(&record.litVolume);
    } else if (!record.litVolume.setup(poly)) {
        poly.reset();
        return;
    }
    record.precomputeStuff();
    record.computeWorldToLightMatrix(nullptr);
    // No return follows, so the light stays in the list whatever its shadow method turns out to
    // be.
    ++dl.numActiveLights;
    record.shadowSceneIndex = -1;
    // Methods 1 and 2 both need a shadow volume, but setupShadowMapScenes() gives a scene only to
    // method 1.
    const int method = dl.renderOptions.getLightShadowMethod(&record);
    if (method == 1 || method == 2) {
        if (c == 1) {
            record.shadowVolume = record.litVolume;
        } else {
            // The lit part alone would miss casters standing between the light and what it lights,
            // so the shape is stretched back to the source: to the light's position, or for a
            // directional light to the eight corners of its box. Bits 1, 2 and 4 of i pick x, y
            // and z, so i = 5 is right side, lower y, far end.
            if (record.lightType == eLightDirectional) {
                for (int i = 0; i < 8; ++i) {
                    const float z = i & 4 ? record.fallOff : record.nearClip;
                    const CVector local(i & 1 ? record.size.x * 0.5f : -record.size.x * 0.5f,
                                        i & 2 ? record.size.y * 0.5f : -record.size.y * 0.5f, z);
                    poly.addPoint(record.position + record.orientation.xformB2I(local));
                }
            } else {
                poly.addPoint(record.position);
            }
            record.shadowVolume.setup(poly);
        }
    } else {
        record.shadowVolume.setEmpty();
    }
    poly.reset();
}

void CBaseView::setupShadowMapScenes(CDisplayList& dl) {
    ProfileScope scope(tagShadowScenes);
    const SRenderOptions& options = dl.renderOptions;
    // Lighting path 2 has a single shadow scene, the moon's. It uses the main camera's settings
    // with the whole level box as clip volume, and other lights get no scene.
    if (options.lightingPath == 2) {
        // With a mirror and a camera scene every slot is taken: the moon gets no scene.
        CDisplayListScene* scene = dl.claimScene();
        if (!scene) {
            debugPrintf("** Warning ** too many scenes in display list\n");
            return;
        }
        scene->kind = kSceneShadow;
        scene->light = &dl.moonLight;
        scene->view = this;
        scene->visibility.setCameraFromMini3D();
        scene->visibility.setDefaultVisPos();
        scene->visibility.setDefaultClipRegion2D();
        scene->visibility.mClipVolume.setToBox(gPortalSet->mBoundingBox);
        return;
    }
    struct SCandidate {
        CActiveLightInfo* light;
        float area;
    };
    // Two places more than there can be active lights, for the spare light and the moon.
    SCandidate candidates[CDisplayList::kMaxActiveLights + 2];
    int count = 0;
    if (dl.moonInUse && !(moonBaked() && int(options.lightingMode) == 0 && options.lightingPath == 3)) {
        dl.spareLight.shadowSceneIndex = -1;
        dl.moonLight.shadowSceneIndex = -1;
        candidates[count++] = {&dl.spareLight, dl.spareLight.getScreenArea()};
        candidates[count++] = {&dl.moonLight, dl.moonLight.getScreenArea()};
    }
    for (int i = 0; i < dl.numActiveLights; ++i) {
        CActiveLightInfo& light = dl.activeLights[i];
        // Cleared for each active light, so one that gets no map below still reads -1.
        light.shadowSceneIndex = -1;
        if (options.getLightShadowMethod(&light) == 1) {
            candidates[count++] = {&light, light.getScreenArea()};
        }
    }
    // Largest screen area first. Maps and scenes are handed out in this order, so when they run
    // out it is the lights covering least of the screen that go without.
    for (int i = 0; i < count; ++i) {
        for (int j = i + 1; j < count; ++j) {
            if (candidates[i].area < candidates[j].area) {
                std::swap(candidates[i], candidates[j]);
            }
        }
    }
    static SOnceASecond cubeWarning;
    int nextCube = 0, nextSpot = 0;
    for (int i = 0; i < count; ++i) {
        CActiveLightInfo& light = *candidates[i].light;
        const CVector& size = light.size;
        if (light.useCubeShadow()) {
            if (nextCube >= gShadowMapSlots.cubeCount) {
                if (cubeWarning.due(false)) {
                    debugPrintf("** Warning ** too many shadow cube maps\n");
                }
                // Goes on to the next light instead of stopping: a smaller one that needs a spot
                // map may still find room.
                continue;
            }
            // Room for all six faces is checked up front. claimScene() can give null when the list
            // is full, and the face loop uses its result untested, so it relies on this check.
            if (dl.numScenes + 6 > CDisplayList::kMaxScenes) {
                debugPrintf("** Warning ** too many scenes in display list\n");
                continue;
            }
            // Cube maps and spot maps are numbered separately, so a cube light and a spot light
            // may both hold index 0.
            light.shadowSceneIndex = nextCube;
            const float s = float(gShadowMapSlots.cubeSize[nextCube++]);
            for (int face = 0; face < 6; ++face) {
                CDisplayListScene* scene = dl.claimScene();
                scene->kind = kSceneShadow;
                scene->cubeFace = face;
                scene->light = &light;
                scene->view = this;
                scene->visibility.setWindow(0.0f, 0.0f, s, s);
                // A zoom of 1 both ways is a 90 degree view, so six of them, one for each face,
                // cover every direction.
                scene->visibility.setProjection(0, 1.0f, 1.0f, light.nearClip, light.fallOff);
                CMatrix faceTurn, orient;
                CMini3D::getOrientationForCubeMapFace(face, &faceTurn);
                // The face's turn is combined with the light's own orientation, so the cube turns
                // with the light.
                matrixConcatonate(&orient, light.orientation, faceTurn);
                scene->visibility.setView(light.getLightPos(), orient);
                scene->visibility.setDefaultVisPos();
                scene->visibility.setDefaultClipRegion2D();
                CConvexPolyhedron poly;
                scene->visibility.get3DClipVolumeFromViewFrustum(&poly, false);
                // A face whose view misses the visible volume can throw no shadow that is seen, so
                // it gets no scene.
                if (!poly.intersectClipVolume(dl.visibleVolume)) {
                    --dl.numScenes; // the slot goes to the next face
                    continue;
                }
                // The cut above removed the space between the light and the visible volume. Adding
                // the light's position brings it back, or casters standing there would be clipped.
                poly.addPoint(light.getLightPos());
                scene->visibility.mClipVolume.setup(poly);
                poly.reset();
            }
            continue;
        }
        if (dl.numScenes + 1 > CDisplayList::kMaxScenes) {
            debugPrintf("** Warning ** too many scenes in display list\n");
            continue;
        }
        // Cheap shadow lights use the slots from kFirstCheapShadowSlot on; a count already past
        // that point is left alone.
        if (light.cheapShadow && nextSpot < kFirstCheapShadowSlot) {
            nextSpot = kFirstCheapShadowSlot;
        }
        if (nextSpot >= gShadowMapSlots.spotCount) {
            light.shadowSceneIndex = -1;
            continue;
        }
        const int slot = nextSpot;
        const float s = float(gShadowMapSlots.spotSize[slot]);
        const bool directional = light.lightType == eLightDirectional;
        // Filled in place without being counted: numScenes, nextSpot and the light's index are
        // changed at the end, after the visibility test. Leaving by continue therefore gives up
        // neither a scene nor a map.
        CDisplayListScene* scene = &dl.scenes[dl.numScenes];
        scene->reset();
        scene->kind = kSceneShadow;
        scene->light = &light;
        scene->view = this;
        scene->visibility.setWindow(0.0f, 0.0f, s, s);
        if (directional) {
            // A parallel projection scaled to the light's box: a width of 8 gives 2 / 8 = 0.25,
            // which maps -4..4 to -1..1.
            scene->visibility.setProjection(1, 2.0f / size.x, 2.0f / size.y, light.nearClip, light.fallOff);
        } else {
            // The zoom is depth over half the width: a light 4 wide at a depth of 4 gives 2 * 4 /
            // 4 = 2.
            scene->visibility.setProjection(0, 2.0f * size.z / size.x, 2.0f * size.z / size.y, light.nearClip,
                                            light.fallOff);
        }
        scene->visibility.setView(light.getLightPos(), light.orientation);
        scene->visibility.setDefaultVisPos();
        scene->visibility.setDefaultClipRegion2D();
        CConvexPolyhedron poly;
        scene->visibility.get3DClipVolumeFromViewFrustum(&poly, false);
        // A directional cheap shadow light skips the test and keeps its whole box; the others are
        // cut to the visible volume and dropped if nothing is left.
        if (!directional || !light.cheapShadow) {
            if (!poly.intersectClipVolume(dl.visibleVolume)) {
                poly.reset();
                continue;
            }
            if (directional) {
                // A directional light has no single source point, so the four corners of its near
                // face stand in for it when the shape is stretched back.
                for (int k = 0; k < 4; ++k) {
                    const CVector local(k & 1 ? size.x * 0.5f : -size.x * 0.5f, k & 2 ? size.y * 0.5f : -size.y * 0.5f,
                                        light.nearClip);
                    poly.addPoint(light.position + light.orientation.xformB2I(local));
                }
            } else {
                poly.addPoint(light.getLightPos());
            }
        }
        // The light has passed its tests: its index, the map slot and the scene are now taken
        // together.
        light.shadowSceneIndex = slot;
        ++nextSpot;
        scene->visibility.mClipVolume.setup(poly);
        poly.reset();
        ++dl.numScenes;
    }
}

void CBaseView::computeMasterClipVolume(CDisplayList& dl) {
    ProfileScope scope(tagMaster);
    // Starts from a copy of the visible shape and adds the source of each full shadow light, so
    // that casters between a light and the view lie inside the master volume. The display list's
    // own shape is not changed.
    CConvexPolyhedron master = dl.visiblePolyhedron;
    for (int s = 0; s < dl.numScenes; ++s) {
        const CDisplayListScene& scene = dl.scenes[s];
        const CBasicLightInfo* light = scene.light;
        if (!light || light->cheapShadow) {
            continue;
        }
        // On path 2 the moon's scene is set up from the camera and the level box, not from the
        // light, so it adds no source point.
        if (dl.renderOptions.lightingPath == 2 && __kav_stricmp(light->name, "moon") == 0) {
            continue;
        }
        // Mode 1 is the parallel projection: the source is a rectangle, so its four corners go in.
        // Other scenes have an eye point, and that is enough.
        if (scene.visibility.mProjectionMode == 1) {
            for (int k = 0; k < 4; ++k) {
                const CVector local(k & 1 ? light->size.x * 0.5f : -light->size.x * 0.5f,
                                    k & 2 ? light->size.y * 0.5f : -light->size.y * 0.5f, 0.0f);
                master.addPoint(light->position + light->orientation.xformB2I(local));
            }
        } else {
            master.addPoint(scene.visibility.mPos);
        }
    }
    if (!dl.masterClipVolume.setup(master)) {
        debugPrintf("**WARNING** Display list master clip volume is empty\n");
    }
    master.reset();
}

void CBaseView::computeShadowSceneVisibility(CDisplayList& dl) {
    ProfileScope scope(tagShadowVis);
    // Starts at 1 because scene 0 is the main camera's. Mirror and gizmo scenes have no light and
    // are skipped; their visibility is already done.
    for (int s = 1; s < dl.numScenes; ++s) {
        CDisplayListScene& scene = dl.scenes[s];
        const CBasicLightInfo* light = scene.light;
        if (!light) {
            continue;
        }
        CPortalVisibility& vis = scene.visibility;
        if (light->cheapShadow) {
            vis.computeSimpleVisibility();
        } else if (light == &dl.moonLight || light == &dl.spareLight) {
            // This one level uses the full portal walk for the moon; others take the trivial
            // visibility.
            if (__kav_stricmp(gPortalSet->mName, "library1a") == 0) {
                vis.computeVisibility();
            } else {
                vis.computeTrivialVisibility();
            }
            // Keeps the outdoor rooms and closes the gaps in place. Writing is safe because kept
            // is never ahead of i: rooms 4, 7, 9 with 7 indoors become 4, 9 and a count of 2.
            int kept = 0;
            for (int i = 0; i < vis.mNumVisibleRooms; ++i) {
                if (roomIsMoonlit(vis.mVisibleRooms[i])) {
                    vis.mVisibleRooms[kept++] = vis.mVisibleRooms[i];
                }
            }
            vis.mNumVisibleRooms = kept;
        } else {
            vis.computeVisibility();
        }
    }
}

// ---- Render order, cull and sort ---------------------------------------------------------

void CBaseView::computeSceneRenderList(CDisplayList& dl) {
    int n = 0;
    // Path 3 draws in plain reverse order, so scenes added later are ready before the main scene
    // uses them. With main 0, mirror 1 and shadow 2 the order is 2, 1, 0; on the other paths the
    // camera scenes go first, giving 1, 0, 2.
    if (dl.renderOptions.lightingPath == 3) {
        for (int s = dl.numScenes - 1; s >= 0; --s) {
            dl.sceneRenderOrder[n++] = &dl.scenes[s];
        }
        return;
    }
    for (int s = dl.numScenes - 1; s >= 0; --s) {
        if (!dl.scenes[s].light) {
            dl.sceneRenderOrder[n++] = &dl.scenes[s];
        }
    }
    for (int s = dl.numScenes - 1; s >= 0; --s) {
        if (dl.scenes[s].light) {
            dl.sceneRenderOrder[n++] = &dl.scenes[s];
        }
    }
}

void CBaseView::cullAndSortSceneDisplayLists(CDisplayList& dl) {
    ProfileScope scope(tagCullAll);
    CDisplayListNode* shadows[CDisplayList::kMaxNodes];
    CDisplayListNode* cheap[CDisplayList::kMaxNodes];
    // Published for the calls to cullAndSortOneSceneDisplayList() below, so that a shadow scene
    // walks the casters and not the whole node list.
    shadowNodeList = shadows;
    cheapShadowNodeList = cheap;
    shadowNodeCount = 0;
    cheapShadowNodeCount = 0;
    cheapShadowReceiverCount = 0;
    for (int i = 0; i < dl.numNodes; ++i) {
        CDisplayListNode* node = &dl.nodes[i];
        if (node->flags & kNodeCastsShadows) {
            shadows[shadowNodeCount++] = node;
        }
        if (node->flags & kNodeCheapShadowCaster) {
            cheap[cheapShadowNodeCount++] = node;
        }
        // The receiver array has 32 places; receivers past that are left out.
        if ((node->flags & kNodeCheapShadowReceiver) && cheapShadowReceiverCount < 32) {
            cheapShadowReceiverList[cheapShadowReceiverCount++] = node;
        }
    }
    for (int s = 0; s < dl.numScenes; ++s) {
        cullAndSortOneSceneDisplayList(dl, &dl.scenes[s]);
    }
    // The arrays end with this function, so the pointers must not outlive it. The receivers keep
    // their count, having storage of their own.
    shadowNodeList = nullptr;
    cheapShadowNodeList = nullptr;
    shadowNodeCount = 0;
    cheapShadowNodeCount = 0;
}

namespace {
// Gives the distance to the near side of a node, measured in one of two ways. The camera scenes
// sort by it.
float sortDistance(const CDisplayListNode& node, const CPortalVisibility& camera) {
    if (node.flags & kNodeSortByDepth) {
        const float(*m)[4] = camera.mViewMatrix;
        const CVector& c = node.centre;
        // The centre's depth along the view axis, less the radius. The matrix has its translation
        // in row 3, so column 2 alone yields the depth: a centre 50 deep with radius 5 gives 45.
        return c.x * m[0][2] + c.y * m[1][2] + c.z * m[2][2] + m[3][2] - node.radius;
    }
    const CVector local = node.orientation.xformI2B(camera.mPos - node.centre);
    const CVector& h = node.halfExtents;
    // The point of the box nearest to the camera, found in the box's own axes. A camera at (5, 0,
    // 0) and half extents of 2 give (2, 0, 0), a distance of 3; a camera inside the box gives 0.
    const CVector clamped(std::fmin(std::fmax(local.x, -h.x), h.x), std::fmin(std::fmax(local.y, -h.y), h.y),
                          std::fmin(std::fmax(local.z, -h.z), h.z));
    return (local - clamped).length();
}
} // namespace

// Fills the scene's render list. A camera scene takes drawable nodes and sorts them; a shadow
// scene takes casters and leaves them in node order.
void CBaseView::cullAndSortOneSceneDisplayList(CDisplayList& dl, CDisplayListScene* scene) {
    ProfileScope scope(tagCullOne);
    scene->renderCount = 0;
    const bool portalCulling = dl.renderOptions.usePortalVisibility;
    const CBasicLightInfo* light = scene->light;
    if (!light) {
        // Set before the loop, ahead of the cullNode() calls on this scene. It is true when the
        // camera stands in an outdoor room.
        scene->skipPortalCulling = roomIsMoonlit(gPortalSet->findRoomForPoint(scene->visibility.mPos));
        const float farPlane = scene->visibility.mFar;
        for (int i = 0; i < dl.numNodes; ++i) {
            CDisplayListNode* node = &dl.nodes[i];
            // A node may be there just to cast shadows; without either drawing flag it has no
            // place in a camera scene.
            if (!(node->flags & (kNodeOpaque | kNodeTransparent))) {
                continue;
            }
            if (portalCulling && scene->cullNode(*node)) {
                continue;
            }
            // k grows as the node gets nearer and is at least 1 before the bias. With the far
            // plane at 1000, opaque nodes at 10 and 200 get -990 and -800, transparent ones 990
            // and 800. Ascending order then draws opaque front to back, followed by transparent
            // back to front, as blending needs.
            const float k = node->sortBias + std::fmax(farPlane - sortDistance(*node, scene->visibility), 1.0f);
            // Written at the same index as the render entry, but not sorted with it: after the
            // qsort the two arrays no longer match up.
            scene->visibleNodes[scene->renderCount] = node;
            scene->renderList[scene->renderCount++] = {node, (node->flags & kNodeTransparent) ? k : -k};
        }
        std::qsort(scene->renderList, size_t(scene->renderCount), sizeof(SDisplayListRenderEntry), displayListSortFunc);
        return;
    }
    auto take = [&](CDisplayListNode* node) {
        // Set geometry and actors are switched separately on each light, so a node is judged by
        // the flag for its own kind.
        const int wanted = (node->flags & kNodeLevelSet) ? light->castSetShadows : light->castActorShadows;
        if (!wanted || (portalCulling && scene->cullNodeFast(*node))) {
            return;
        }
        scene->renderList[scene->renderCount++] = {node, 0.0f};
    };
    if (shadowNodeList && light->cheapShadow) {
        for (int i = 0; i < cheapShadowNodeCount; ++i) {
            // A cheap shadow belongs to one owner: the light takes only casters carrying its own
            // key.
            if (cheapShadowNodeList[i]->ownerKey == light->ownerKey) {
                take(cheapShadowNodeList[i]);
            }
        }
    } else if (shadowNodeList) {
        for (int i = 0; i < shadowNodeCount; ++i) {
            take(shadowNodeList[i]);
        }
    } else {
        // Used when this is called outside cullAndSortSceneDisplayLists(), where the caster lists
        // are null.
        for (int i = 0; i < dl.numNodes; ++i) {
            CDisplayListNode* node = &dl.nodes[i];
            if ((node->flags & kNodeCastsShadows) && (!light->cheapShadow || (node->flags & kNodeCheapShadowCaster))) {
                take(node);
            }
        }
    }
}

void setGizmoSceneProjection(CPortalVisibility& visibility, const CBaseView& view, float farPlane) {
    const float width = view.mWindow[2] - view.mWindow[0], height = view.mWindow[3] - view.mWindow[1];
    const float a = height != 0.0f ? width / height : 1.0f;
    float u = view.mFocalLength / 18.0f;
    if (a > 4.0f / 3.0f) {
        u = u * (4.0f / 3.0f) / a;
    }
    visibility.setProjection(0, u, a * u, 0.25f, farPlane);
}

// The view and projection must be set first, as the frustum comes from them. Returns false when
// the view misses the level box, which is not reported, or when the cut shape is degenerate, which
// is.
bool setGizmoSceneClipVolume(CPortalVisibility& visibility, bool nearToFar) {
    CConvexPolyhedron frustum;
    visibility.get3DClipVolumeFromViewFrustum(&frustum, nearToFar);
    CClipVolume levelBox;
    levelBox.setToBox(gPortalSet->mBoundingBox);
    bool ok = false;
    if (frustum.intersectClipVolume(levelBox)) {
        ok = visibility.mClipVolume.setup(frustum);
        if (!ok) {
            debugPrintf("**WARNING** Display list mirror scene clip volume is degenerate\n");
        }
    }
    frustum.reset();
    return ok;
}
