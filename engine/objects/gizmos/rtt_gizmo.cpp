// Render-to-texture gizmos (see rtt_gizmo.h).
#include "engine/objects/gizmos/rtt_gizmo.h"

#include "engine/ground/diagnostics/debug_print.h"
#include "engine/level/portal_set.h"
#include "engine/objects/gizmos/pointer_list.h"
#include "engine/render/texture.h"
#include "engine/scene/baseview.h"
#include "engine/scene/display_list.h"

#include <cstddef>
#include <new>

namespace {
CRTTGizmoManager theRTTGizmoManager;
}

CRTTGizmoManager* gRTTGizmoManager = &theRTTGizmoManager;

int CRTTGizmo::fileVersion = 1;
ENTITY_CLASS_RECORD(CRTTGizmo, CActor, &CRTTGizmo::CreateFunc, &CRTTGizmo::fileVersion, 1, int(sizeof(CRTTGizmo)));

CEntity* CRTTGizmo::CreateFunc() {
    return new (std::nothrow) CRTTGizmo;
}

void CRTTGizmo::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
    // zoom stands for both properties, which are added together, so a repeated call leaves the
    // table as it is.
    if (!registryEntry.findProperty("zoom")) {
        registryEntry.add(CEntityProperty::eDataFloat, "Zoom", "zoom", ENTITY_MEMBER_OFFSET(CRTTGizmo, zoom), true, 4);
        registryEntry.add(CEntityProperty::eDataFloat, "Far clip plane", "farClip",
                          ENTITY_MEMBER_OFFSET(CRTTGizmo, farClip), true, 4);
    }
}

CRTTGizmo::CRTTGizmo() = default;

CRTTGizmo::~CRTTGizmo() {
    // The manager holds raw pointers to gizmos, unlike the handles a gizmo holds to its actors, so
    // the gizmo has to take itself off the list here.
    gRTTGizmoManager->remove(this);
}

CEntityClassType* CRTTGizmo::getClassType() const {
    return &registryEntry;
}

void CRTTGizmo::onEnabled(bool on) {
    CActor::onEnabled(on);
    // A gizmo is listed on enabling if some actor already refers to it; otherwise its first
    // reference lists it.
    if (on && numReferences > 0) {
        gRTTGizmoManager->add(this);
    } else {
        gRTTGizmoManager->remove(this);
    }
}

bool CRTTGizmo::setup(String& error, CStrList& warnings) {
    if (!CActor::setup(error, warnings)) {
        return false;
    }
    restOnActorValid = false;
    actorFlags &= ~(kActorFlag_Collidable | kActorFlag_ProcessCandidate);
    actorFlags |= kActorFlag_Draws;
    setBoundingBox(CBoundingBox3D(CVector(-0.5f, -0.5f, 0.0f), CVector(0.5f, 0.5f, 2.0f)));
    return true;
}

void CRTTGizmo::addToDisplayList(CDisplayList&) {}

CVector CRTTGizmo::getViewPos(CDisplayList&) {
    // Virtual, as is getViewOrient, so a derived gizmo can place its camera elsewhere. The manager
    // builds both the view and the clip plane from what these two return.
    return pos;
}

CMatrix CRTTGizmo::getViewOrient(CDisplayList&) {
    return bodyMatrix;
}

void CRTTGizmo::addActorReference(CActor* actor) {
    const CEntityHandle<CActor> handle(actor);
    for (int i = 0; i < numReferences; ++i) {
        if (references[i] == handle) {
            return;
        }
    }
    // The count does not go down when an actor is deleted, so entries of deleted actors still take
    // up places among the 64.
    if (numReferences >= kMaxReferences) {
        return;
    }
    references[numReferences++] = handle;
    if (numReferences == 1) {
        gRTTGizmoManager->add(this);
    }
}

// ---- Manager -------------------------------------------------------------------------------

void CRTTGizmoManager::setupSpecialTextures() {
    // The index of the new texture is the count before the request; a refused request leaves -1,
    // which turns the manager off.
    const int next = gSpecialTextures.mCount;
    slot = gSpecialTextures.request(256, 256, 0) ? next : -1;
}

void CRTTGizmoManager::reset() {
    // The gizmos lose their slot along with their place in the list, but the manager keeps its
    // texture for later use.
    for (int i = 0; i < numGizmos; ++i) {
        gizmos[i]->renderTextureSlot = -1;
    }
    numGizmos = 0;
    numActive = 0;
    active = nullptr;
}

void CRTTGizmoManager::add(CRTTGizmo* gizmo) {
    pointerListAdd(gizmos, numGizmos, kMaxGizmos, gizmo);
}

void CRTTGizmoManager::remove(CRTTGizmo* gizmo) {
    pointerListRemove(gizmos, numGizmos, gizmo);
}

int CRTTGizmoManager::addScenesToDisplayList(CDisplayList& dl) {
    numActive = 0;
    active = nullptr;
    const CBaseView* view = dl.view;
    if (!view || slot < 0) {
        return 0;
    }
    // The walk goes on after a gizmo has been chosen, because the slot of each listed gizmo must
    // be cleared. The order of the list decides, not distance: the first gizmo with a visible
    // actor wins.
    for (int i = 0; i < numGizmos; ++i) {
        CRTTGizmo* g = gizmos[i];
        g->renderTextureSlot = -1;
        if (active || g->farClip <= 0.0f) {
            continue;
        }
        // One visible actor is enough, so the search ends at the first.
        for (int r = 0; r < g->numReferences && !active; ++r) {
            const CActor* actor = g->references[r].get();
            if (!actor) {
                continue; // deleted since it referenced the gizmo
            }
            // The box need not be centred on the actor, so its centre is turned into world
            // directions and added to the position. A box from (-1, -1, 0) to (1, 1, 2) has half
            // size (1, 1, 1), a centre 1 unit up the body z axis and a bounding radius of about
            // 1.73.
            const CVector half = actor->boundingBox.size() * 0.5f;
            const CVector centre = actor->pos + actor->bodyMatrix.xformB2I(actor->boundingBox.center());
            // The call returns true for a hidden box. It tests against scene 0, whose visibility
            // must therefore be ready.
            if (!gPortalSet->cullOrientedBoxWithPortalVisibility(centre, actor->bodyMatrix, half, half.length(),
                                                                 &dl.scenes[0].visibility)) {
                active = g;
                numActive = 1;
            }
        }
    }
    if (!active) {
        return 0;
    }
    CRTTGizmo* g = active;
    CDisplayListScene* scene = dl.claimScene();
    if (!scene) {
        return 0;
    }
    scene->kind = kSceneRTT;
    scene->rttGizmo = g;
    scene->view = dl.view;
    CPortalVisibility& vis = scene->visibility;
    vis.setWindow(0.0f, 0.0f, float(gSpecialTextures.mWidth[slot]), float(gSpecialTextures.mHeight[slot]));
    setGizmoSceneProjection(vis, *view, g->farClip);
    // Read once into locals, so the view and the plane below agree even if a derived gizmo
    // computes them afresh on each call.
    const CVector position = g->getViewPos(dl);
    const CMatrix orientation = g->getViewOrient(dl);
    vis.setView(position, orientation);
    vis.setDefaultVisPos();
    vis.setDefaultClipRegion2D();
    int added = 0;
    // The slot is handed out after the clip volume succeeds; until then the gizmo counts as having
    // no picture.
    if (setGizmoSceneClipVolume(vis, false)) {
        g->renderTextureSlot = slot;
        g->planeNormal = orientation.getBodyZAxisInInertialSpace();
        // The plane goes through the camera and faces along its z axis: a camera at (0, 0, 3) with
        // z as its axis gives -3.
        g->planeDistance = -(g->planeNormal * position);
        added = 1;
    }
    if (!added) {
        // Returns the scene claimed above. This works because no other scene is claimed in
        // between.
        --dl.numScenes;
    }
    return added;
}
