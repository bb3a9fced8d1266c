// Grass fields (see grass.h).
#include "engine/environment/grass.h"

#include "engine/actors/level_actors.h"
#include "engine/actors/property_rows.h"
#include "engine/collision/collide_main.h"
#include "engine/ground/math/random.h"
#include "engine/ground/math/scalar_helpers.h"
#include "engine/ground/math/xform.h"
#include "engine/level/portal_set.h"
#include "engine/render/frame_number.h"
#include "engine/render/model.h"
#include "engine/scene/display_list.h"

#include <cstddef>
#include <new>

namespace {

constexpr int kGroundProbePurpose = 8;

// The node's per-frame record: the header, then n materials, n transforms and n meshes.
struct SGrassDrawHeader {
    CGrass* actor;
    // drawTransforms and drawMeshes use this to find where their arrays start, so it must be set
    // before either is called.
    int count;
};

// One block holds the header and all three arrays, so a single allocation serves the node. With
// 8-byte pointers and 50 blades that is 16 + 50 * (16 + sizeof(CXForm)) bytes. The order of the
// arrays is fixed by the three accessors below; a new array needs a term here and an accessor
// there.
int drawDataSize(int n) {
    return int(sizeof(SGrassDrawHeader) + size_t(n) * (sizeof(CMaterial*) + sizeof(CXForm) + sizeof(CMesh*)));
}

CMaterial** drawMaterials(SGrassDrawHeader* h) {
    return reinterpret_cast<CMaterial**>(h + 1);
}

CXForm* drawTransforms(SGrassDrawHeader* h) {
    return reinterpret_cast<CXForm*>(drawMaterials(h) + h->count);
}

CMesh** drawMeshes(SGrassDrawHeader* h) {
    return reinterpret_cast<CMesh**>(drawTransforms(h) + h->count);
}

} // namespace

int CGrass::fileVersion = 1;

// Gives null, not an exception, when memory runs out.
CEntity* CGrass::CreateFunc() {
    return new (std::nothrow) CGrass;
}

CGrass::CGrass() : size(40.0f, 10.0f, 40.0f), pieceCount(50), placed(false) {
    modelInstance.setModelName("foliage\\grass_dead_short.smf");
    actorFlags |= kActorFlag_Draws;
}

CGrass::~CGrass() {
    blades.freeMemory();
}

int CGrass::getMemorySizeInBytes() const {
    return CActor::getMemorySizeInBytes() + int(sizeof(CGrass));
}

bool CGrass::setup(String& error, CStrList& warnings) {
    if (!CActor::setup(error, warnings) || !modelInstance.cache(error, warnings, false)) {
        return false;
    }
    // Emptied first, so running setup again replaces the blades and does not add to them.
    blades.n(0);
    for (int i = 0; i < pieceCount; ++i) {
        // Three separate statements fix the order of the draws; as arguments of one call their
        // order would be up to the compiler.
        const float u1 = fRand(0.0f, 1.0f);
        const float u2 = fRand(0.0f, 1.0f);
        const float u3 = fRand(0.0f, 1.0f);
        SGrass& b = blades.add();
        // Spreads the blade evenly over the rectangle centred on the actor: with size.x 40 and u1
        // 0.75, x is -20 + 30 = 10. Height stays 0 until placeBlades finds the ground.
        b.pos = CVector(-0.5f * size.x + size.x * u1, 0.0f, -0.5f * size.z + size.z * u2);
        b.orient.genMatrix(CEulerAngles(0.0f, 2.0f * kPi * u3, 0.0f));
    }
    setBoundingBox(CBoundingBox3D(CVector(-0.5f * size.x, -0.1f, -0.5f * size.z),
                                  CVector(0.5f * size.x, size.y + 0.1f, 0.5f * size.z)));
    actorFlags |= kActorFlag_ProcessCandidate;
    return true;
}

void CGrass::process(float) {
    if (!wasVisible(1)) {
        return;
    }
    // The flag keeps this to a single pass, since placeBlades overwrites the scattered positions
    // with ground points.
    if (!placed) {
        placed = true;
        placeBlades();
    }
    // Also catches a patch whose piece count was zero from the start.
    if (blades.mCount == 0 && gGameBase) {
        enableActor(this, false);
    }
}

void CGrass::placeBlades() {
    CCollisionInfo query;
    // The reach is added in world space, so the ray stays vertical even when the actor is tilted.
    // With size.y 10 and a blade at height 5, it runs from 15 down to -5.
    const CVector reach(0.0f, size.y, 0.0f);
    for (int i = 0; i < blades.mCount;) {
        SGrass& b = blades[i];
        const CVector p = pos + bodyMatrix.xformB2I(b.pos);
        // One query object serves all blades, so settings and results of the previous ray are
        // cleared before each use.
        query.setDefaults();
        query.resetIntersectionResults();
        query.setupRay(p + reach, p - reach);
        query.purpose = kGroundProbePurpose;
        const SCollisionResult* hit =
            gPortalSet->collisionDetection(query) && query.resultCount > 0 ? query.getResult() : nullptr;
        // A normal with y of 0.9 leans about 26 degrees from vertical. The null test must come
        // first, as a miss has no normal to read.
        if (!hit || hit->normal.y < kMinGroundNormalY) {
            blades.remove(i, 1); // the next blade moves down into this place
            continue;
        }
        // Undoes the transform made for the ray, since blades are stored in the actor's frame and
        // drawn under its instance.
        b.pos = bodyMatrix.xformI2B(hit->point - pos);
        ++i;
    }
}

bool CGrass::collideWithMe(CCollisionInfo& query) {
    return CActor::collideWithMe(query);
}

void CGrass::addToDisplayList(CDisplayList& list) {
    instance(list);
    const int flags = list.checkBox(boundingBox, 0x41);
    // Every way out from here on must restore the instance pushed above.
    if (!(flags & 0x1)) {
        list.instanceRestore();
        return;
    }
    lastVisibleFrame = gFrameNumber;
    const CModel* model = modelInstance.getModelPtr();
    const int n = blades.mCount;
    if (model && model->getPartCount() > 0) {
        // Only the model's first part is drawn; geometry in further parts does not show.
        const CModel::SPart& part = model->parts[0];
        CMaterial* material = part.materialIndex >= 0 ? model->materialPal[part.materialIndex] : nullptr;
        // When no memory is given the patch is left out of this frame.
        if (auto* data = static_cast<SGrassDrawHeader*>(list.allocUserData(drawDataSize(n)))) {
            data->actor = this;
            data->count = n;
            CMaterial** materials = drawMaterials(data);
            CXForm* transforms = drawTransforms(data);
            CMesh** meshes = drawMeshes(data);
            for (int i = 0; i < n; ++i) {
                materials[i] = material;
                // The block is raw memory, so each transform is constructed in place before its
                // first use.
                new (&transforms[i]) CXForm;
                transforms[i].setupLocalToParent(blades[i].pos, blades[i].orient);
                meshes[i] = part.mesh;
            }
            list.addNodeNoTrivialReject(boundingBox, displayListCallback, flags, 0, data);
        }
    }
    list.instanceRestore();
}

// Works from the arrays stored in the node, not from the live blade list, so the count and the
// three arrays agree.
void CGrass::displayListCallback(SDisplayListCallbackInfo* info) {
    auto* data = static_cast<SGrassDrawHeader*>(const_cast<void*>(info->node->userData));
    info->renderMesh(drawMeshes(data), drawMaterials(data), data->count, drawTransforms(data));
}

ENTITY_CLASS_RECORD(CGrass, CActor, &CGrass::CreateFunc, &CGrass::fileVersion, 1, int(sizeof(CGrass)));

// Members are found by offset; the actor classes have no virtual bases.
void CGrass::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
    typedef CEntityProperty P;
    const SPropertyRow rows[] = {
        {P::eDataVector, "size", "size", ENTITY_MEMBER_OFFSET(CGrass, size), int(sizeof(CVector))},
        {P::eDataInt, "Piece count", "pieceCount", ENTITY_MEMBER_OFFSET(CGrass, pieceCount), 4},
        {P::eDataModelInstance, "Grass model", "modelInstance", ENTITY_MEMBER_OFFSET(CGrass, modelInstance),
         int(sizeof(CModelInstance))},
    };
    addPropertyRows(registryEntry, rows, int(sizeof(rows) / sizeof(rows[0])));
}
