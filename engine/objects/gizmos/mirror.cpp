// Mirrors (see mirror.h).
#include "engine/objects/gizmos/mirror.h"

#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/string_utils.h"
#include "engine/objects/gizmos/mirror_gizmo.h"
#include "engine/render/mini3d.h"
#include "engine/render/model.h"
#include "engine/render/render_packet.h"
#include "engine/scene/display_list.h"

#include <cstddef>
#include <cstring>
#include <new>

namespace {
// The per-frame block of a mirror's node: the mirror, then one status byte per model part.
struct SMirrorBlock {
    CMirror* mirror;
    // Declared with one element but used as a trailing array: addToDisplayList allocates room for
    // one byte per model part behind the pointer, so any part index may be read here.
    unsigned char partStatus[1];
};

void mirrorCallback(SDisplayListCallbackInfo* info) {
    const SMirrorBlock* block = static_cast<const SMirrorBlock*>(info->node->userData);
    // The cast is there because the callback takes an untyped, non-const pointer;
    // basicDisplayListCallback reads the bytes as const again.
    block->mirror->basicDisplayListCallback(info, const_cast<unsigned char*>(block->partStatus));
}
} // namespace

int CMirror::fileVersion = 1;
ENTITY_CLASS_RECORD(CMirror, CActor, &CMirror::CreateFunc, &CMirror::fileVersion, 1, int(sizeof(CMirror)));

CEntity* CMirror::CreateFunc() {
    return new (std::nothrow) CMirror;
}

void CMirror::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
    // hMirrorGizmo is added last, so finding it means both properties are in the table and a
    // repeated call adds nothing.
    if (!registryEntry.findProperty("hMirrorGizmo")) {
        registryEntry.add(CEntityProperty::eDataModelInstance, "Model", "modelInstance",
                          ENTITY_MEMBER_OFFSET(CMirror, modelInstance), true, int(sizeof(CModelInstance)));
        registryEntry.add(CEntityProperty::eDataActorHandle, "Mirror Gizmo", "hMirrorGizmo",
                          ENTITY_MEMBER_OFFSET(CMirror, hMirrorGizmo), true, int(sizeof(CEntityHandle<CMirrorGizmo>)));
    }
}

CMirror::CMirror() {
    modelInstance.setModelName("nmmirrors.smf");
}

CMirror::~CMirror() {
    // The gizmo keeps this mirror as a raw pointer, so the mirror has to leave its list before the
    // memory goes. If it was the last one listed, the gizmo also leaves the manager's list.
    if (CMirrorGizmo* gizmo = hMirrorGizmo.get()) {
        gizmo->removeActorReference(this);
    }
    hMirrorGizmo = CEntityHandle<CMirrorGizmo>();
}

CEntityClassType* CMirror::getClassType() const {
    return &registryEntry;
}

void CMirror::onEnabled(bool on) {
    CActor::onEnabled(on);
    // Enabled mirrors are what keep a gizmo in the manager's list, so a gizmo whose mirrors are
    // all disabled is not considered for a reflection scene.
    if (CMirrorGizmo* gizmo = hMirrorGizmo.get()) {
        if (on) {
            gizmo->addActorReference(this);
        } else {
            gizmo->removeActorReference(this);
        }
    }
}

bool CMirror::setup(String& error, CStrList& warnings) {
    if (!CActor::setup(error, warnings) || !modelInstance.cache(error, warnings, false)) {
        return false;
    }
    // Cleared first, so that a second setup with another model cannot keep indices from the
    // earlier one.
    mirrorPart = -1;
    reflectionPart = -1;
    const CModel* model = modelInstance.getModelPtr();
    for (int i = 0; i < model->getPartCount(); ++i) {
        const char* part = model->getNodeName(i);
        // The mirror pattern is tested first, so a name that matches both, such as
        // "mirror_reflection", counts as the mirror part. With several matches the last one wins.
        if (simplePatternMatch("*mirror*", part, false)) {
            mirrorPart = i;
        } else if (simplePatternMatch("*reflection*", part, false)) {
            reflectionPart = i;
        }
    }
    if (mirrorPart < 0) {
        error.printf("No part named intact_mirror found in %s\n", modelInstance.getModelName());
        return false;
    }
    if (reflectionPart < 0) {
        error.printf("No reflection part in %s", modelInstance.getModelName());
        return false;
    }
    setBoundingBox(modelInstance.getBoundingBox());
    actorFlags |= kActorFlag_Draws | kActorFlag_Collidable;
    actorFlags &= ~kActorFlag_ProcessCandidate;
    return true;
}

void CMirror::addToDisplayList(CDisplayList& list) {
    const CModel* model = modelInstance.getModelPtr();
    if (!model) {
        return;
    }
    const int parts = model->getPartCount();
    // Must be paired with the instanceRestore at the end, which is reached whether or not the box
    // test lets a node through; the early return above comes before the push.
    list.instance(pos, bodyMatrix);
    const int flags = list.checkBox(boundingBox, modelInstance.getDisplayListFlags());
    if (flags & kNodeAnyPass) {
        // The struct size already includes one status byte and its padding, so the block is
        // slightly larger than needed. With 4-byte pointers and 3 parts it is 8 + 3 = 11 bytes, of
        // which 4 + 3 = 7 are used.
        const int bytes = int(sizeof(SMirrorBlock)) + parts;
        SMirrorBlock* block = static_cast<SMirrorBlock*>(list.allocUserData(bytes));
        block->mirror = this;
        for (int i = 0; i < parts; ++i) {
            // Copied while the list is built, so the callback draws the part status of this moment
            // even if the model instance changes before rendering.
            block->partStatus[i] = modelInstance.getPartStatus(i) ? 1 : 0;
        }
        list.addNodeNoTrivialReject(boundingBox, mirrorCallback, flags, 0, block);
    }
    list.instanceRestore();
}

void CMirror::basicDisplayListCallback(SDisplayListCallbackInfo* info, void* data) {
    const CMirrorGizmo* gizmo = hMirrorGizmo.get();
    // The manager stores the reflecting gizmo in scene->mirror. Drawing this mirror in that scene
    // would sample the texture that the scene is being rendered into.
    if (!gizmo || info->scene->mirror == gizmo) {
        return; // no reflection, or this mirror's own reflection is being drawn
    }
    const CModel* model = modelInstance.getModelPtr();
    const unsigned char* status = static_cast<const unsigned char*>(data);
    const bool inMirror = info->scene->kind == kSceneMirror;
    CMesh* meshes[64];
    CMaterial* materials[64];
    int count = 0;
    for (int i = 0; i < model->getPartCount() && count < 64; ++i) {
        // Outside a mirror scene the reflection part is left out, inside one the mirror part is;
        // the other parts are drawn in both while their status byte is set.
        if (!status[i] || (i == reflectionPart && !inMirror) || (i == mirrorPart && inMirror)) {
            continue;
        }
        const CModel::SPart& part = model->parts[size_t(i)];
        if (!part.mesh) {
            continue;
        }
        meshes[count] = part.mesh;
        materials[count] = part.materialIndex >= 0 ? model->materialPal[part.materialIndex] : nullptr;
        ++count;
    }
    // The stage is set just before the draw and switched off just after it, so nodes drawn later
    // do not pick up this reflection.
    gizmo->selectReflectionMap();
    info->renderMesh(meshes, materials, count, nullptr);
    CMini3D::disableTextureStage(ETextureStage{kReflectionStage});
}

bool CMirror::collideWithMe(CCollisionInfo& info) {
    return collideWithMyBoundingBox(info);
}
