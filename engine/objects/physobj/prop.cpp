// The placed model actor (see prop.h).
#include "engine/objects/physobj/prop.h"

#include "engine/collision/collide_main.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/diagnostics/profile.h"
#include "engine/ground/math/vector.h"
#include "engine/ground/strings/string_utils.h"
#include "engine/ground/strings/strlist.h"
#include "engine/physics/geom_container.h"
#include "engine/render/model.h"
#include "engine/scene/baseview.h"
#include "engine/scene/display_list.h"

#include <cstddef>
#include <new>

bool gRenderProps = true;

namespace {

ProfileTag ourAddToDisplayListTag("CProp_addToDisplayList");

// Collision part names choose their shape by a suffix, tested in this order.
struct SPropShapeSuffix {
    const char* underscore;
    const char* dot;
    EGeomType type;
};
const SPropShapeSuffix kShapeSuffixes[] = {
    {"_BOX", ".BOX", EGeomType::eGeomBox},
    {"_SPHERE", ".SPHERE", EGeomType::eGeomSphere},
    {"_CYLINDER", ".CYLINDER", EGeomType::eGeomCylinder},
    {"_CAPSULE", ".CAPSULE", EGeomType::eGeomCapsule},
};

// Static geoms collide with everything that moves but never with the level set.
constexpr unsigned long kPropCategoryBits = 0x1;
constexpr unsigned long kPropCollideBits = 0x10d6;
// Thinner parts would let fast bodies tunnel through.
constexpr float kMinGeomExtent = 0.5f;

} // namespace

int CProp::fileVersion = 1;

CProp::CProp() : useCollisionParts(false), propFlags(0), geomCount(0) {
#if VELBIN_PROP_SORT_BIAS
    mUseStupidVelbinBias = true;
#endif
    modelInstance.setModelName("placeholder.smf");
}

CProp::~CProp() {
    deleteGeoms();
}

CEntity* CProp::CreateFunc() {
    return new (std::nothrow) CProp;
}

void CProp::deleteGeoms() {
    for (int i = 0; i < geoms.mCount; ++i) {
        delete geoms[i];
    }
    geoms.n(0);
    geomCount = 0;
}

bool CProp::setup(String& error, CStrList& warnings) {
    deleteGeoms();
    if (!CActor::setup(error, warnings) || !modelInstance.cache(error, warnings, true)) {
        return false;
    }
    actorFlags = kActorFlag_Draws;
    setBoundingBox(modelInstance.getBoundingBox());
    if (!useCollisionParts) {
        return true;
    }
    if (!createGeoms(error, warnings)) {
        useCollisionParts = false;
        return false;
    }
    if (!updateGeoms()) {
        error = "Cannot update collision geoms for prop.";
        return false;
    }
    actorFlags |= kActorFlag_Collidable;
    return true;
}

bool CProp::createGeoms(String& error, CStrList& warnings) {
    const CModel* model = modelInstance.getModelPtr();
    const int n = model ? model->collisionMeshCount : 0;
    geomCount = n;
    if (n < 1) {
        error = "Model for CProp does not have any collision parts.";
        return false;
    }
    geoms.n(n);
    for (int i = 0; i < n; ++i) {
        geoms[i] = nullptr;
    }
    for (int i = 0; i < n; ++i) {
        geoms[i] = addCollisionGeom(i, error, warnings);
        if (!geoms[i]) {
            return false;
        }
    }
    return true;
}

CGeomContainer* CProp::addCollisionGeom(int index, String& error, CStrList&) {
    if (index < 0) {
        return nullptr;
    }
    const CModel* model = modelInstance.getModelPtr();
    const int node = model->getPartCount() + index;
    const char* partName = model->getNodeName(node);
    EGeomType type = EGeomType::eGeomNone;
    for (const SPropShapeSuffix& s : kShapeSuffixes) {
        if (stristr(partName, s.underscore) || stristr(partName, s.dot)) {
            type = s.type;
            break;
        }
    }
    if (type == EGeomType::eGeomNone) {
        debugPrintf("*** WARNING: CProp:addCollisionGeom - '%s' - Unsupported Collision Geometry Type for model '%s', "
                    "part '%s', index '%d'\n",
                    getName(), model->name, partName, index);
        type = EGeomType::eGeomBox;
    }
    CBoundingBox3D box = model->getPartBoundingBox(node);
    float* lo = &box.min.x;
    float* hi = &box.max.x;
    for (int axis = 0; axis < 3; ++axis) {
        const float extent = hi[axis] - lo[axis];
        if (extent < kMinGeomExtent) {
            const float grow = 0.5f * (kMinGeomExtent - extent);
            lo[axis] -= grow;
            hi[axis] += grow;
        }
    }
    CGeomContainer* container = new (std::nothrow) CGeomContainer;
    if (!container) {
        GTFO("CProp::addCollisionGeom - Out of memory");
    }
    CVector centre;
    char message[kGeomMessageSize] = {};
    if (!container->setup(model, nullptr, 0.0f, type, box, kPropCategoryBits, kPropCollideBits, &centre, message)) {
        delete container;
        error.printf("CProp::addCollisionGeom: %s - adding part: %ss", message, partName);
        return nullptr;
    }
    container->setActor(this);
    return container;
}

bool CProp::updateGeoms() {
    const CModel* model = modelInstance.getModelPtr();
    if (!model) {
        return geomCount == 0;
    }
    CXForm actorToWorld;
    actorToWorld.setupLocalToParent(pos, bodyMatrix);
    const int first = model->getPartCount();
    for (int i = 0; i < geomCount && i < geoms.mCount; ++i) {
        if (!geoms[i]) {
            continue;
        }
        const CXForm partToWorld = model->getPartToWorldMatrix(first + i, modelInstance.getFrame()) * actorToWorld;
        CMatrix rotation;
        partToWorld.extractDirMatrix_L2P(&rotation);
        geoms[i]->setPosition(model->getPartBoundingBox(first + i).center() * partToWorld);
        geoms[i]->setRotation(rotation);
    }
    return true;
}

void CProp::setPos(const CVector* newPos, const CMatrix* matrix) {
    CActor::setPos(newPos, matrix);
    if (useCollisionParts) {
        updateGeoms();
    }
}

void CProp::onEnabled(bool on) {
    CActor::onEnabled(on);
    if (!useCollisionParts) {
        return;
    }
    for (int i = 0; i < geoms.mCount; ++i) {
        if (!geoms[i]) {
            continue;
        }
        if (on) {
            geoms[i]->enable();
        } else {
            geoms[i]->disable();
        }
    }
}

bool CProp::collideWithMe(CCollisionInfo& query) {
    if (useCollisionParts) {
        return collideWithMyModelCollisionMeshes(query, modelInstance);
    }
    return CActor::collideWithMe(query);
}

void CProp::prepareRender(bool prepare) {
    modelInstance.prepareRender(prepare);
}

void CProp::setMipDemand(EMipDemand demand) {
    modelInstance.setMipDemand(demand);
}

void CProp::addToDisplayList(CDisplayList& list) {
    addPropToDisplayList(list);
}

CDisplayListNode* CProp::addPropToDisplayList(CDisplayList& list) {
    ProfileScope scope(ourAddToDisplayListTag);
    if (!gRenderProps) {
        return nullptr;
    }
    int flags = modelInstance.getDisplayListFlags();
    // The shadow pass only for props that ask to keep it, and only for opaque models.
    if ((propFlags & kPropKeepShadowFlag) && (flags & kNodeOpaque)) {
        flags |= kNodeCastsShadows;
    } else {
        flags &= ~kNodeCastsShadows;
    }
    CMatrix rotation = bodyMatrix;
    if ((propFlags & (kPropFaceCameraHeading | kPropFaceCameraPitch)) && list.view) {
        CEulerAngles e = delta2Orient(list.view->mPos - pos);
        if (!(propFlags & kPropFaceCameraHeading)) {
            e.heading = orient.heading;
        }
        if (!(propFlags & kPropFaceCameraPitch)) {
            e.pitch = orient.pitch;
        }
        rotation.genMatrix(e);
    }
    list.instance(pos, rotation);
    CDisplayListNode* node = nullptr;
    const int visible = list.checkBox(boundingBox, flags);
    if (visible & kNodeAnyPass) {
        const SModelRenderOptions options;
        node = modelInstance.addToDisplayListNoTrivialReject(list, visible, options);
    }
    list.instanceRestore();
#if VELBIN_PROP_SORT_BIAS
    if (node && mUseStupidVelbinBias) {
        node->sortBias = kPropSortBias;
    }
#endif
    return node;
}

ENTITY_CLASS_RECORD(CProp, CActor, &CProp::CreateFunc, &CProp::fileVersion, 1, int(sizeof(CProp)));

void CProp::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
    CEntityClassType& c = registryEntry;
    if (c.findProperty("useCollisionParts")) {
        return;
    }
    typedef CEntityProperty P;
    c.add(P::eDataModelInstance, "Model", "modelInstance", ENTITY_MEMBER_OFFSET(CProp, modelInstance), true,
          int(sizeof(CModelInstance)));
    c.add(P::eDataBool, "Use collision parts", "useCollisionParts", ENTITY_MEMBER_OFFSET(CProp, useCollisionParts),
          true, 1);
    c.add(P::eDataUnsigned, "Flags", "propFlags", ENTITY_MEMBER_OFFSET(CProp, propFlags), true, 4);
#if VELBIN_PROP_SORT_BIAS
    c.add(P::eDataBool, "Use stupid Velbin bias", "mUseStupidVelbinBias",
          ENTITY_MEMBER_OFFSET(CProp, mUseStupidVelbinBias), true, 1);
#endif
}
