// Drawing of physics objects (at most one opaque and one translucent display-list node, faded
// in and out) and the collision queries that hit their colliding parts.
#include "engine/collision/collide_main.h"
#include "engine/ground/memory/scratch_memory.h"
#include "engine/objects/physobj/physics_file.h"
#include "engine/objects/physobj/physics_object_base.h"
#include "engine/objects/physobj/physics_switches.h"
#include "engine/physics/geom_container.h"
#include "engine/render/material.h"
#include "engine/render/mini3d.h"
#include "engine/render/model.h"
#include "engine/scene/display_list.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr int kPassFlags = 0x803;
constexpr int kPassFlagsExtra = 0x807;
constexpr int kMaterialBlended = 8;

// The chain data of the fade callback: what the node drew with, then the opacity.
struct SFadeChainData {
    // chainNodeCallback is told just the size of the block, not where the head lies in it, so the
    // head stays at offset zero.
    SDisplayListChainData head;
    float opacity;
};

// Gives null for a negative index, an index past the palette, or a model without a palette.
// planDrawing then treats the part as not blended, and addPartsToDisplayList stores the null in
// the node's material list.
CMaterial* partMaterial(const CModel* model, int part) {
    const int index = model->parts[size_t(part)].materialIndex;
    return index >= 0 && index < model->materialCount && model->materialPal ? model->materialPal[index] : nullptr;
}

} // namespace

void CPhysicsObjectBase::prepareRender(bool) {}

void CPhysicsObjectBase::setMipDemand(EMipDemand) {}

// Sorts the render parts into group 0 (opaque), 1 (translucent) or -1 (not drawn). The caller
// supplies room for one group entry per render part; without a definition both counts are zero and
// group stays unwritten.
void CPhysicsObjectBase::planDrawing(SPhysicsObjectDrawPlan* plan, signed char* group) const {
    plan->opaqueCount = 0;
    plan->translucentCount = 0;
    plan->flags = 0x40;
    if (!definition) {
        return;
    }
    const CPhysicsObjectDefinition& def = *definition;
    // Both ends are excluded: a fadeOutTime of 0, or of 1 and above, counts as not fading out.
    const bool fadingOut = fadeOutTime > 0.0f && fadeOutTime < 1.0f;
    const bool fadingIn = fadeInAlpha < 1.0f;
    for (int i = 0; i < def.renderParts.mCount; ++i) {
        const CPhysicsObjectRenderPart& r = def.renderParts[i];
        group[i] = -1;
        if (!(partStatus[r.logicalPartIndex] & kPartDrawn)) {
            continue;
        }
        const CModel* model = def.file->models[r.modelIndex].model;
        const CMaterial* material = model ? partMaterial(model, r.modelPartIndex) : nullptr;
        const bool blended = material && material->transparency == kMaterialBlended;
        // A fade sends parts with opaque materials to the translucent group too, so group 0 stays
        // empty while it lasts.
        if (blended || fadingOut || fadingIn) {
            group[i] = 1;
            ++plan->translucentCount;
            // Flags gather over both groups and are split per node later. One opaque part (0x5)
            // and one blended part (0x2) give 0x47 with the initial 0x40; addPartsToDisplayList
            // strips 0x2 for the opaque node, leaving 0x45, and 0x1 for the translucent one,
            // leaving 0x46.
            plan->flags |= !blended && !fadingOut ? 0x6 : 0x2;
        } else {
            group[i] = 0;
            ++plan->opaqueCount;
            plan->flags |= 0x5;
        }
        // A single drawn part whose material lacks bit 0 clears 0x40 for both nodes; a part
        // without a material leaves it alone.
        if (material && !(material->flags & 1)) {
            plan->flags &= ~0x40;
        }
    }
}

CDisplayListNode* CPhysicsObjectBase::addPartsToDisplayList(CDisplayList& list) {
    if (!gRenderPhysicsObjects || !definition || arePhysicsObjectsHidden()) {
        return nullptr;
    }
    // The bank goes into a copy, so bodyMatrix, which collideWithMe tests against, stays unbanked.
    CMatrix m = bodyMatrix;
    if (bankAngle != 0.0f) {
        CMatrix bank;
        bank.genMatrix(CEulerAngles(0.0f, 0.0f, bankAngle));
        matrixConcatonate(&m, bodyMatrix, bank);
    }
    // Paired with instanceRestore at the end. From here on a failure skips work instead of
    // returning, so the restore is still reached.
    list.instance(pos, m);
    CDisplayListNode* first = nullptr;
    const CPhysicsObjectProperties* props = getProperties();
    const int visible =
        list.checkBox(boundingBox, props && (props->flags & kPhysPropsDrawExtraPass) ? kPassFlagsExtra : kPassFlags);
    if (visible & 0x3) {
        const CPhysicsObjectDefinition& def = *definition;
        const int R = def.renderParts.mCount;
        signed char* group = static_cast<signed char*>(list.allocUserData(R > 0 ? R : 1));
        SPhysicsObjectDrawPlan plan;
        if (group) {
            planDrawing(&plan, group);
        } else {
            // Zero counts make the loop below skip both groups, so neither the unset plan.flags
            // nor the null group is read.
            plan.opaqueCount = plan.translucentCount = 0;
        }
        CDisplayListNode* nodes[2] = {nullptr, nullptr};
        const int counts[2] = {plan.opaqueCount, plan.translucentCount};
        for (int g = 0; g < 2; ++g) {
            if (counts[g] == 0) {
                continue;
            }
            auto* data = static_cast<SModelDisplayListData*>(list.allocUserData(int(sizeof(SModelDisplayListData))));
            auto* meshes = static_cast<CMesh**>(list.allocUserData(int(sizeof(CMesh*)) * counts[g]));
            auto* materials = static_cast<CMaterial**>(list.allocUserData(int(sizeof(CMaterial*)) * counts[g]));
            // A failed allocation drops just this group; the other one can still get its node.
            if (!data || !meshes || !materials) {
                continue;
            }
            int n = 0;
            for (int i = 0; i < R; ++i) {
                if (group[i] != g) {
                    continue;
                }
                const CPhysicsObjectRenderPart& r = def.renderParts[i];
                const CModel* model = def.file->models[r.modelIndex].model;
                meshes[n] = model->parts[size_t(r.modelPartIndex)].mesh;
                materials[n] = partMaterial(model, r.modelPartIndex);
                ++n;
            }
            std::memset(data, 0, sizeof(*data));
            data->count = n;
            data->meshes = meshes;
            data->materials = materials;
            const int flags = plan.flags & (g == 0 ? ~0x2 : ~0x1);
            nodes[g] =
                list.addNodeNoTrivialReject(boundingBox, SModelDisplayListData::displayListCallback, flags, 0, data);
            if (nodes[g]) {
                setupDisplayListChainData(list, nodes[g], data);
            }
        }
        // The caller receives one node. When both exist it is the opaque one, and the translucent
        // one is reached through linkedNode.
        if (nodes[0] && nodes[1]) {
            nodes[0]->linkedNode = nodes[1];
        }
        first = nodes[0] ? nodes[0] : nodes[1];
    }
    list.instanceRestore();
    return first;
}

void CPhysicsObjectBase::addToDisplayList(CDisplayList& list) {
    addPartsToDisplayList(list);
}

void* CPhysicsObjectBase::setupDisplayListChainData(CDisplayList& list, CDisplayListNode* node,
                                                    SModelDisplayListData*) {
    const bool fadingOut = fadeOutTime > 0.0f && fadeOutTime < 1.0f;
    if (!fadingOut && fadeInAlpha >= 1.0f) {
        return nullptr;
    }
    // The fade callback wraps the node's own drawing, with the opacity it draws at.
    auto* chain = static_cast<SFadeChainData*>(
        node ? list.chainNodeCallback(node, physicsObjectBaseChainCallback, int(sizeof(SFadeChainData))) : nullptr);
    if (chain) {
        // Fade-in wins when both fades run: fadeInAlpha 0.25 with fadeOutTime 0.5 draws at 0.25.
        chain->opacity = fadeInAlpha < 1.0f ? fadeInAlpha : fadeOutTime;
    }
    return chain;
}

// Scales the current opacity instead of replacing it, so an opacity already in force still counts:
// 0.8 with a chain opacity of 0.5 draws at 0.4. The old value is put back after the chained
// drawing so that later nodes don't inherit the fade.
void physicsObjectBaseChainCallback(SDisplayListCallbackInfo* info) {
    const auto* chain = static_cast<const SFadeChainData*>(info->node->userData);
    CSavePolyType savedPolyType;
    const float savedOpacity = CMini3D::constantColorA;
    CMini3D::setPolyType(0x40);
    CMini3D::setOpacity(savedOpacity * chain->opacity);
    chain->head.chain(info);
    CMini3D::setOpacity(savedOpacity);
}

// Cheap refusals come first, then one box test for the whole object, then the geoms one by one.
// Returns true if at least one colliding part was hit.
bool CPhysicsObjectBase::collideWithMe(CCollisionInfo& q) {
    if (attachParent && q.queryActor == attachParent) {
        return false;
    }
    if ((q.primitiveType == eCollisionPrimitiveRay || q.primitiveType == eCollisionPrimitiveParticle) &&
        !blocksLineOfSight()) {
        return false;
    }
    if (!definition) {
        return false;
    }
    {
        CScratchLocalCleanupHelper<CCollisionInfo> local;
        // The box test runs on a copy of the query moved into the object's space; the geoms below
        // are tested with q itself and their own position and rotation.
        q.instance(pos, bodyMatrix, local.get());
        if (local->trivialRejectBox(boundingBox)) {
            return false;
        }
    }
    // The loop overwrites part, groundType and geom for each geom it tests. Those three are put
    // back afterwards, on a hit as well as on a miss; other context fields are not restored.
    const SCollisionContext saved = q.context;
    bool hit = false;
    for (int i = 0; i < childGeoms.mCount; ++i) {
        dxGeom* g = childGeoms[i].geom;
        // childGeoms and collisionParts share one index, so their order must stay in step.
        const CPhysicsObjectCollisionPart& part = definition->collisionParts[i];
        if (!g || !(partStatus[part.logicalPartIndex] & kPartCollides)) {
            continue;
        }
        q.context.part = i;
        q.context.groundType = GeomGetGroundType(g);
        q.context.geom = g;
        const float* p = GeomGetPosition(g);
        // The box is centred on the geom: a size of (2, 4, 6) spans (-1, -2, -3) to (1, 2, 3).
        const CVector half = part.geom.size * 0.5f;
        if (collideGeom(g, CVector(p[0], p[1], p[2]), rotationToMatrix(GeomGetRotation(g)), q,
                        CBoundingBox3D(-half, half))) {
            hit = true;
            if (q.stopAtFirstHit) {
                break;
            }
        }
    }
    q.context.part = saved.part;
    q.context.groundType = saved.groundType;
    q.context.geom = saved.geom;
    return hit;
}

bool CPhysicsObjectBase::getTagToBodyMatrix(const char* tag, CXForm* out) {
    if (!definition || !definition->file) {
        return false;
    }
    const CPhysicsFile& file = *definition->file;
    // Searches the models of the whole file, not just those this definition draws; the first one
    // that knows the tag wins.
    for (int i = 0; i < file.models.mCount; ++i) {
        if (file.models[i].model && file.models[i].model->getTagToBodyMatrix(tag, out, 0.0f)) {
            return true;
        }
    }
    return false;
}
