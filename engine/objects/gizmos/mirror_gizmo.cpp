// Mirror gizmos (see mirror_gizmo.h).
#include "engine/objects/gizmos/mirror_gizmo.h"

#include "engine/files/text/value_text.h"
#include "engine/files/text/writer.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/strings/string_utils.h"
#include "engine/level/portal_set.h"
#include "engine/objects/gizmos/pointer_list.h"
#include "engine/render/mini3d.h"
#include "engine/render/texture.h"
#include "engine/scene/baseview.h"
#include "engine/scene/display_list.h"

#include <cstddef>
#include <cstdlib>
#include <new>

namespace {
CMirrorGizmoManager theMirrorGizmoManager;
}

CMirrorGizmoManager* gMirrorGizmoManager = &theMirrorGizmoManager;

int CMirrorGizmo::fileVersion = 1;
ENTITY_CLASS_RECORD(CMirrorGizmo, CActor, &CMirrorGizmo::CreateFunc, &CMirrorGizmo::fileVersion, 1,
                    int(sizeof(CMirrorGizmo)));

CEntity* CMirrorGizmo::CreateFunc() {
    return new (std::nothrow) CMirrorGizmo;
}

void CMirrorGizmo::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
    // The three properties are added together, so farClip alone tells whether the table has been
    // filled.
    if (!registryEntry.findProperty("farClip")) {
        registryEntry.add(CEntityProperty::eDataFloat, "Far clip plane", "farClip",
                          ENTITY_MEMBER_OFFSET(CMirrorGizmo, farClip), true, 4);
        registryEntry.add(CEntityProperty::eDataFloat, "Fog start", "fogStart",
                          ENTITY_MEMBER_OFFSET(CMirrorGizmo, fogStart), true, 4);
        registryEntry.add(CEntityProperty::eDataBool, "Draw ambient only", "ambientOnly",
                          ENTITY_MEMBER_OFFSET(CMirrorGizmo, ambientOnly), true, 1);
    }
}

CMirrorGizmo::CMirrorGizmo() = default;

CMirrorGizmo::~CMirrorGizmo() {
    // The manager walks raw gizmo pointers while building scenes, so a gizmo must be off its list
    // before it is destroyed. Removing one that is not listed does nothing.
    gMirrorGizmoManager->remove(this);
}

CEntityClassType* CMirrorGizmo::getClassType() const {
    return &registryEntry;
}

bool CMirrorGizmo::writeText(CWriter& writer, String& error) {
    if (!CActor::writeText(writer, error)) {
        return false;
    }
    // size has no entry in the property table, so it is written by hand here and read back by
    // readPropertyText under the same key.
    COutStream* out = writer.beginProperty("size", error);
    if (!out) {
        return false;
    }
    // When the value cannot be written the property is still closed, but with a separate string,
    // so the caller gets the first error and not one from closing.
    if (!CRWBase::writeText_CVector(*out, &size, error)) {
        String closeError;
        writer.endProperty(closeError);
        return false;
    }
    return writer.endProperty(error);
}

bool CMirrorGizmo::readPropertyText(const char* key, CInStream& in, String& error) {
    if (__kav_stricmp(key, "size") == 0) {
        return CRWBase::readText_CVector(in, &size, error);
    }
    return CActor::readPropertyText(key, in, error);
}

void CMirrorGizmo::selectReflectionMap() const {
    const ETextureStage stage{kReflectionStage};
    // A slot of -1 means this gizmo was not given the reflection scene. Its mirrors then sample
    // black and not the picture that belongs to another gizmo.
    if (renderTextureSlot >= 0) {
        CMini3D::selectRenderTexture(renderTextureSlot, stage);
    } else {
        CMini3D::selectBlackTexture(stage);
    }
    CMini3D::setTextureClamp(7, stage);
}

void CMirrorGizmo::onEnabled(bool on) {
    CActor::onEnabled(on);
    // Being enabled is not enough: without a mirror to show the reflection the gizmo stays off the
    // list, and addActorReference lists it when the first one arrives.
    if (on && numReferences > 0) {
        gMirrorGizmoManager->add(this);
    } else {
        gMirrorGizmoManager->remove(this);
    }
}

bool CMirrorGizmo::setup(String& error, CStrList& warnings) {
    if (!CActor::setup(error, warnings)) {
        return false;
    }
    restOnActorValid = false;
    actorFlags &= ~(kActorFlag_Collidable | kActorFlag_ProcessCandidate);
    // The box is centred on the position in x and y but starts at it in z, so the plane through
    // the position is its lower face. The default size (2, 2, 0.5) gives (-1, -1, 0) to (1, 1,
    // 0.5). size must be read in before this runs.
    setBoundingBox(CBoundingBox3D(CVector(-size.x / 2, -size.y / 2, 0.0f), CVector(size.x / 2, size.y / 2, size.z)));
    return true;
}

void CMirrorGizmo::addToDisplayList(CDisplayList&) {}

void CMirrorGizmo::addActorReference(CActor* actor) {
    const int before = numReferences;
    pointerListAdd(references, numReferences, kMaxReferences, actor);
    // True just for the step from no references to one; a repeated actor or a full list leaves the
    // count as it was.
    if (before == 0 && numReferences == 1) {
        gMirrorGizmoManager->add(this);
    }
}

void CMirrorGizmo::removeActorReference(CActor* actor) {
    pointerListRemove(references, numReferences, actor);
    if (numReferences == 0) {
        gMirrorGizmoManager->remove(this);
    }
}

// ---- Manager -------------------------------------------------------------------------------

int activeGizmoDistCmpFunc(const void* a, const void* b) {
    const float da = static_cast<const CMirrorGizmoManager::SActive*>(a)->distanceSq;
    const float db = static_cast<const CMirrorGizmoManager::SActive*>(b)->distanceSq;
    // Compared and not subtracted, because an int result would cut small differences to 0: 1.5 -
    // 1.25 = 0.25 would sort as equal.
    return da < db ? -1 : (da > db ? 1 : 0);
}

void CMirrorGizmoManager::setupSpecialTextures() {
    // The count before the request is taken as the index of the texture it adds. If the request is
    // refused, slot is -1 and addScenesToDisplayList adds nothing.
    const int next = gSpecialTextures.mCount;
    slot = gSpecialTextures.request(256, 256, 0) ? next : -1;
}

void CMirrorGizmoManager::reset() {
    for (int i = 0; i < numGizmos; ++i) {
        // Clearing the slots makes the mirrors of these gizmos fall back to black. The manager's
        // own slot is kept, since the texture reservation outlives the list.
        gizmos[i]->renderTextureSlot = -1;
    }
    numGizmos = 0;
    numActive = 0;
}

void CMirrorGizmoManager::add(CMirrorGizmo* gizmo) {
    pointerListAdd(gizmos, numGizmos, kMaxGizmos, gizmo);
}

void CMirrorGizmoManager::remove(CMirrorGizmo* gizmo) {
    pointerListRemove(gizmos, numGizmos, gizmo);
}

int CMirrorGizmoManager::addScenesToDisplayList(CDisplayList& dl) {
    numActive = 0;
    const CBaseView* view = dl.view;
    if (!view || slot < 0) {
        return 0;
    }
    const CVector eye = view->mPos;
    CMatrix viewMatrix;
    viewMatrix.genMatrix(view->mOrient);
    const CVector forward = viewMatrix.getBodyZAxisInInertialSpace();
    // Gizmos are culled against the volume of scene 0, so that scene's visibility has to be set up
    // before this call.
    const CClipVolume& mainVolume = dl.scenes[0].visibility.mVisibleVolume;
    for (int i = 0; i < numGizmos; ++i) {
        CMirrorGizmo* g = gizmos[i];
        // Cleared before the tests, so a gizmo that had the reflection last time and is passed
        // over now shows black.
        g->renderTextureSlot = -1;
        if (g->createStatus != kCreateStatusEnabled && g->createStatus != kCreateStatusDisabled) {
            continue;
        }
        const CVector n = g->bodyMatrix.getBodyZAxisInInertialSpace();
        const CVector p = g->pos;
        // n is the gizmo's body z axis and * the dot product, so the value is positive on the side
        // the axis points to. With p at the origin and n = (0, 0, 1), an eye at height 2 gives 2
        // and passes; one in the plane gives 0 and is skipped.
        if ((eye - p) * n <= 0.0f) {
            continue; // behind the mirror
        }
        // 0.7071 is the cosine of 45 degrees. Looking straight at the mirror gives -1; the gizmo
        // is skipped when the view direction lies within 45 degrees of the normal.
        if (n * forward >= 0.70710677f) {
            continue; // looking away from it
        }
        if (mainVolume.trivialRejectOrientedBox(p, g->bodyMatrix, g->boundingBox)) {
            continue;
        }
        // Cannot overflow: active has as many places as gizmos, and a gizmo is entered at most
        // once.
        active[numActive++] = {g, (eye - p).lengthSq()};
    }
    if (numActive == 0) {
        return 0;
    }
    // Sorted by squared distance, which orders like the distance itself. Just the nearest entry is
    // kept, as there is one texture to render into.
    std::qsort(active, size_t(numActive), sizeof(SActive), activeGizmoDistCmpFunc);
    numActive = 1;
    CMirrorGizmo* g = active[0].gizmo;
    CDisplayListScene* scene = dl.claimScene();
    if (!scene) {
        return 0;
    }
    scene->kind = kSceneMirror;
    // Lets CMirror::basicDisplayListCallback recognise the scene of its own gizmo and draw nothing
    // there.
    scene->mirror = g;
    scene->view = dl.view;
    CPortalVisibility& vis = scene->visibility;
    vis.setWindow(0.0f, 0.0f, float(gSpecialTextures.mWidth[slot]), float(gSpecialTextures.mHeight[slot]));
    setGizmoSceneProjection(vis, *view, g->farClip);
    const CVector n = g->bodyMatrix.getBodyZAxisInInertialSpace();
    const CVector p = g->pos;
    // Mirrors the eye through the plane by going back twice its distance along the normal. Eye (0,
    // 0, 3), p at the origin and n = (0, 0, 1) give 3 - 2 * 3 = -3, so the new eye is (0, 0, -3).
    const CVector reflectedEye = eye - n * (2.0f * ((eye - p) * n));
    // The same reflection for a direction, which needs no point on the plane: (0, 0.6, -0.8)
    // becomes (0, 0.6, 0.8) with that normal.
    CVector direction = forward - n * (2.0f * (forward * n));
    direction.normalize();
    CMatrix orientation;
    orientation.setupToLookInDirection(direction);
    vis.setView(reflectedEye, orientation);
    // The reflected eye lies behind the mirror plane, so the gizmo's own position is given as the
    // visibility position.
    vis.setVisPos(p);
    vis.setDefaultClipRegion2D();
    int added = 0;
    // Slot and plane are set after the clip volume succeeds, so on failure the gizmo keeps -1 and
    // its mirrors stay black.
    if (setGizmoSceneClipVolume(vis, true)) {
        g->renderTextureSlot = slot;
        g->planeNormal = n;
        // Chosen so that n * x + planeDistance is 0 for points on the plane: p = (0, 0, 5) with n
        // = (0, 0, 1) gives -5.
        g->planeDistance = -(n * p);
        added = 1;
    }
    if (!added) {
        --dl.numScenes; // the slot claimed above goes back
    }
    return added;
}
