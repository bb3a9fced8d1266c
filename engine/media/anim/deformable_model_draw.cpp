// Drawing skinned models: the morph weights folded from the instance's morph channels, the
// per-frame snapshot an instance leaves in the display list, and the bone-palette batches both
// the snapshot and immediate drawing send to the skinned-mesh renderer.
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/diagnostics/profile.h"
#include "engine/media/anim/deformable_model.h"
#include "engine/media/anim/deformable_model_instance.h"
#include "engine/render/bone_packet.h"
#include "engine/render/material.h"
#include "engine/render/mini3d.h"
#include "engine/render/morph_target.h"
#include "engine/render/render_context.h"
#include "engine/scene/display_list.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// Draws skinned models along two paths that share one packet choice, selectPacket(). An instance
// either leaves a snapshot in the display list, built by setupDisplayListData() and later handed
// by a callback to renderDisplayListData(), or draws at once through render() and renderCommon().
// Both fold the morph channels into one SMorph and load a bone palette when it differs from the
// last. The snapshot copies matrices and weights, so the instance may move on before the list is
// drawn; the model and its packets are merely pointed at and must live until then.
ProfileTag theMorphWeightsTag("CDeformableModelInstance_getMorphWeights");

constexpr int kSkipAllPacketsMode = 13;
constexpr int kStagingSize = 600; // packets of one palette group drawn at once

bool partOn(const bool* parts, int partCount, int part) {
    // A part number the model does not have is off.
    return part >= 0 && part < partCount && part < kMaxModelParts && parts[part];
}

// A packet is drawn when one of its show parts is on and none of its hide parts, and its
// material's pass is asked for.
CMaterial* selectPacket(const CDeformableModel& model, const CBonePacket& packet, const bool* parts,
                        CMaterial** materials, const SDeformableModelRenderOptions& options, bool& selected) {
    // Cleared first, so that the early returns below leave the packet out.
    selected = false;
    bool shown = false;
    for (int i = 0; i < packet.showCount && !shown; ++i) {
        shown = partOn(parts, model.mPartCount, packet.showParts[i]);
    }
    if (!shown) {
        return nullptr;
    }
    for (int i = 0; i < packet.hideCount; ++i) {
        if (partOn(parts, model.mPartCount, packet.hideParts[i])) {
            return nullptr;
        }
    }
    // Without a material table, or with an empty entry in it, the packet counts as opaque and may
    // be selected with a null material; renderCommon() stops on that. A transparency of 1 is still
    // opaque, 2 is translucent.
    CMaterial* material = materials ? materials[packet.materialIndex] : nullptr;
    const bool translucent = material && material->transparency > 1;
    selected = translucent ? options.drawTranslucent : options.drawOpaque;
    return material;
}

const SDeformableModelLod& lodOf(const CDeformableModel& model, int lod) {
    // With kDeformableModelMaxLods at 1, level 0 is the one level that passes, and a model with no
    // levels loaded fails even for that.
    if (lod < 0 || lod >= model.mLodCount || lod >= kDeformableModelMaxLods) {
        GTFO("CDeformableModel - level of detail %d out of range 0..%d", lod, model.mLodCount - 1);
    }
    return model.mLods[lod];
}

// Loads the packet's palette; false when the packet has none the model holds or the renderer
// cannot take it, and the packet must not be drawn.
bool loadPalette(const CDeformableModel& model, const CXForm* matrices, int palette) {
    // Palette -1, which the loader accepts, ends here.
    if (palette < 0 || palette >= model.mBonePaletteCount) {
        return false;
    }
    // mSkeleton is used without a test, so checkSkeleton() must have run before.
    return CMini3D::setBoneMatrixPalette(matrices, model.mSkeleton->mNumBones, &model.mBonePalettes[palette],
                                         model.mBoneCanonical);
}

// True when a target of the packet has vertices and its index is among the active morphs.
// renderCommon() asks this so that a packet the current weights cannot change stays in the cheaper
// plain batch.
bool packetHasMorph(const CBonePacket& packet, const SMorph* morph) {
    if (!morph) {
        return false;
    }
    for (int t = 0; t < packet.morphTargetCount; ++t) {
        const CMorphTarget& target = packet.morphTargets[t];
        if (target.getVertexCount() <= 0) {
            continue;
        }
        for (int m = 0; m < morph->count; ++m) {
            if (morph->morphIndex[m] == target.index) {
                return true;
            }
        }
    }
    return false;
}

void checkSkeleton(const CDeformableModel& model) {
    if (!model.mSkeleton) {
        GTFO("Tried to do something with the skeleton, but skeleton ptr not set!");
    }
}

} // namespace

// ---- Morph weights ----------------------------------------------------------------------------

void SMorph::reset() {
    count = 0;
    for (int i = 0; i < kMaxMorphTargetsPerChannel; ++i) {
        morphIndex[i] = -1;
        weight[i] = 0.0f;
    }
}

// Looks at channel weights alone. True can therefore still go with an empty list from
// getMorphWeights(), when the morph values of the active channels are all zero.
bool CDeformableModelInstance::hasMorphWeights() const {
    for (const SMorphChannel& channel : mMorphChannels) {
        if (channel.weight > 0.0f) {
            return true;
        }
    }
    return false;
}

void CDeformableModelInstance::getMorphWeights(int, SMorph* out) const {
    ProfileScope scope(theMorphWeightsTag);
    out->reset();
    if (!hasMorphWeights()) {
        return;
    }
    for (const SMorphChannel& channel : mMorphChannels) {
        // Written as a negated test so that a NaN weight is skipped as well, in line with
        // hasMorphWeights().
        if (!(channel.weight > 0.0f)) {
            continue;
        }
        for (int j = 0; j < kMaxMorphTargetsPerChannel; ++j) {
            const float value = channel.morphValue[j];
            if (value == 0.0f) {
                continue;
            }
            const int target = channel.morphIndex[j];
            int slot = 0;
            // Ends at the target's entry or, for a new target, at slot == count.
            while (slot < out->count && out->morphIndex[slot] != target) {
                ++slot;
            }
            if (slot == out->count) {
                if (out->count < kMaxMorphTargetsPerChannel) {
                    ++out->count;
                    out->morphIndex[slot] = target;
                    out->weight[slot] = 0.0f;
                } else {
                    debugPrintf("WARNING: Attempting to set more than %d morph targets per model, lower weight morphs "
                                "will be discarded\n",
                                kMaxMorphTargetsPerChannel);
                    // The weakest entry makes room, however strong the others are.
                    slot = 0;
                    // Magnitudes are compared because weights may be negative: of 0.5, -0.1 and
                    // 0.3 it is -0.1 that goes. A weight of 0 ends the search early, as nothing
                    // can be weaker. The dropped target loses what it had gathered and starts
                    // again from zero if a later channel names it.
                    for (int k = 0; k < out->count && out->weight[slot] != 0.0f; ++k) {
                        if (std::fabs(out->weight[k]) < std::fabs(out->weight[slot])) {
                            slot = k;
                        }
                    }
                    out->morphIndex[slot] = target;
                    out->weight[slot] = 0.0f;
                }
            }
            out->weight[slot] += channel.weight * value;
        }
    }
}

// ---- Render options ---------------------------------------------------------------------------

void SDeformableModelRenderOptions::setDefaults() {
    drawOpaque = true;
    drawTranslucent = true;
    // A negative level leaves the choice to the drawing code: the snapshot takes level 0,
    // immediate drawing asks determineLod().
    lod = -1;
    materials = nullptr;
    auxPackets = nullptr;
    model = nullptr;
}

// ---- Display list -----------------------------------------------------------------------------

int CDeformableModelInstance::getDisplayListFlags() const {
    return CDisplayList::getFlagsForMaterials(mMaterialCount, mMaterialPalette);
}

namespace {

// The snapshot in a node over the part box, owned by the instance.
CDisplayListNode* addSnapshotNode(CDeformableModelInstance& instance, CDisplayList& list, int flags,
                                  const SDeformableModelRenderOptions& options) {
    SDeformableModelDisplayListData* data = instance.setupDisplayListData(list, options);
    if (!data) {
        return nullptr;
    }
    CDisplayListNode* node =
        list.addNodeNoTrivialReject(instance.mPartBox, CDeformableModelInstance::displayListCallback, flags, 0, data);
    // renderDisplayListData() turns this key into CMini3D::boneCacheID, where immediate drawing
    // uses 0.
    if (node) {
        node->ownerKey = &instance;
    }
    return node;
}

} // namespace

CDisplayListNode* CDeformableModelInstance::addToDisplayList(CDisplayList& list,
                                                             const SDeformableModelRenderOptions& options) {
    getGoodBoundingBox();
    int flags = getDisplayListFlags();
    // A pass switched off in the options is masked out before the box is tested. The node then
    // gets the flags that the test returns, not the ones sent in.
    if (!options.drawTranslucent) {
        flags &= ~kNodeTransparent;
    }
    if (!options.drawOpaque) {
        flags &= ~kNodeOpaque;
    }
    const int visibility = list.checkBox(mPartBox, flags);
    if (!(visibility & kNodeAnyPass)) {
        return nullptr;
    }
    return addSnapshotNode(*this, list, visibility, options);
}

CDisplayListNode*
CDeformableModelInstance::addToDisplayListNoTrivialReject(CDisplayList& list, int flags,
                                                          const SDeformableModelRenderOptions& options) {
    // The caller's flags are used as they are, without a visibility test or masking by the
    // options. The options still decide, in selectPacket(), which packets go into the snapshot.
    getGoodBoundingBox();
    return addSnapshotNode(*this, list, flags, options);
}

SDeformableModelDisplayListData*
CDeformableModelInstance::setupDisplayListData(CDisplayList& list, const SDeformableModelRenderOptions& options) {
    // The snapshot is one block of list memory: header, matrices, packet pointers, material
    // pointers and, when morphing, the weights. Null is returned if there is no model, if the
    // model to draw has too many bones or if the list grants no block, and no node may be added
    // then. A missing skeleton is a fatal stop.
    if (!mModel) {
        return nullptr;
    }
    checkSkeleton(*mModel);
    CDeformableModel* model = options.model ? options.model : mModel;
    checkSkeleton(*model);
    // The snapshot holds this instance's matrices: a model of more bones would read past them.
    if (model->mSkeleton->mNumBones > mBoneCount) {
        debugPrintf("**ERROR** %s: model %s has more bones than the instance\n", mModelName, model->mName);
        return nullptr;
    }
    const int lod = options.lod >= 0 ? options.lod : 0;
    mCurrentLod = lod;
    const SDeformableModelLod& packets = lodOf(*model, lod);
    CMaterial** materials = options.materials ? options.materials : mMaterialPalette;
    const bool morph = hasMorphWeights();

    // Counted first, so the block holds exactly the selected packets: no staging list to fill
    // or overflow.
    int selected = 0;
    for (int i = 0; i < packets.bonePacketCount; ++i) {
        bool take;
        selectPacket(*model, packets.bonePackets[i], mPartStatus, materials, options, take);
        selected += take ? 1 : 0;
    }
    const int header = int(sizeof(SDeformableModelDisplayListData));
    const int matrixBytes = mBoneCount * int(sizeof(CXForm));
    const int pointerBytes = selected * int(sizeof(void*));
    // With 3 packets selected and 8-byte pointers, pointerBytes is 24: the materials start 24
    // bytes after the packets, and the weights 48 bytes after them.
    const int size = header + matrixBytes + 2 * pointerBytes + (morph ? int(sizeof(SMorph)) : 0);
    uint8_t* block = static_cast<uint8_t*>(list.allocUserData(size));
    if (!block) {
        return nullptr;
    }
    // Has to come before the memcpy below, which would otherwise freeze matrices that are not up
    // to date. It waits until the block is granted, since without one no matrices are needed here.
    makeAllMatricesValid();
    SDeformableModelDisplayListData* data = reinterpret_cast<SDeformableModelDisplayListData*>(block);
    data->model = model;
    data->matrices = reinterpret_cast<CXForm*>(block + header);
    data->packetCount = selected;
    data->packets = reinterpret_cast<CBonePacket**>(block + header + matrixBytes);
    data->packetMaterials = reinterpret_cast<CMaterial**>(block + header + matrixBytes + pointerBytes);
    std::memcpy(static_cast<void*>(data->matrices), mBoneMatrices, size_t(matrixBytes));
    int n = 0;
    // Must choose exactly as the counting loop did, with the same arguments: one packet more would
    // be written past the end of the pointer arrays.
    for (int i = 0; i < packets.bonePacketCount; ++i) {
        bool take;
        CMaterial* material = selectPacket(*model, packets.bonePackets[i], mPartStatus, materials, options, take);
        if (take) {
            data->packets[n] = &packets.bonePackets[i];
            data->packetMaterials[n] = material;
            ++n;
        }
    }
    if (morph) {
        data->morph = reinterpret_cast<SMorph*>(block + header + matrixBytes + 2 * pointerBytes);
        getMorphWeights(lod, data->morph);
    } else {
        data->morph = nullptr;
    }
    return data;
}

void CDeformableModelInstance::displayListCallback(SDisplayListCallbackInfo* info) {
    static_cast<const SDeformableModelDisplayListData*>(info->node->userData)->render(info);
}

void SDeformableModelDisplayListData::render(const SDisplayListCallbackInfo* info) const {
    model->renderDisplayListData(info, this, nullptr);
}

void CDeformableModel::renderDisplayListData(const SDisplayListCallbackInfo* info,
                                             const SDeformableModelDisplayListData* data,
                                             const SDeformableModelDecalDisplayListData*) const {
    checkSkeleton(*this);
    // The loader refuses palettes below -1, so -2 matches no loaded packet and the first one
    // always triggers a load.
    int current = -2; // no palette loaded yet
    bool paletteOk = false;
    for (int i = 0; i < data->packetCount;) {
        CBonePacket* packet = data->packets[i];
        if (packet->bonePaletteIndex != current) {
            current = packet->bonePaletteIndex;
            CMini3D::boneCacheID = int(reinterpret_cast<uintptr_t>(info->node ? info->node->ownerKey : nullptr));
            paletteOk = loadPalette(*this, data->matrices, current);
        }
        // A refused palette leaves out the packets that follow on it, until one with a different
        // palette starts a new attempt.
        if (!paletteOk) {
            ++i;
            continue;
        }
        // The morph call takes a single packet, so this one is drawn alone. Unlike
        // packetHasMorph(), the test does not ask whether the packet's targets are among the
        // active ones.
        if (data->morph && packet->morphTargetCount > 0) {
            info->renderBoneMeshMorph(packet, data->packetMaterials[i], data->morph);
            ++i;
            continue;
        }
        // Gathers the neighbours that can share one call. Without morphs, five packets on palettes
        // 2, 2, 2, 5, 5 go out as two calls, of 3 and then 2 packets.
        int end = i + 1;
        while (end < data->packetCount && data->packets[end]->bonePaletteIndex == current &&
               !(data->morph && data->packets[end]->morphTargetCount > 0)) {
            ++end;
        }
        info->renderBoneMesh(data->packets + i, data->packetMaterials + i, end - i);
        i = end;
    }
}

// ---- Immediate drawing ------------------------------------------------------------------------

void CDeformableModelInstance::render(const SRenderContext& context, const SDeformableModelRenderOptions& options) {
    if (!mModel) {
        return;
    }
    const int lod = options.lod >= 0 ? options.lod : mModel->determineLod(mBoundingBox);
    mCurrentLod = lod;
    makeAllMatricesValid();
    // The level and the materials are settled in a copy of the options, so that renderCommon()
    // draws with the instance's materials and does not fall back on the model's own.
    SDeformableModelRenderOptions withMaterials = options;
    withMaterials.lod = lod;
    withMaterials.materials = options.materials ? options.materials : mMaterialPalette;
    SMorph morph;
    const bool morphed = hasMorphWeights();
    // morph is filled only when a channel is active; otherwise a null pointer is passed on below
    // and the drawing code takes the plain path.
    if (morphed) {
        getMorphWeights(lod, &morph);
    }
    mModel->render(mBoneMatrices, mPartStatus, morphed ? &morph : nullptr, context, withMaterials, 0, nullptr);
}

void CDeformableModel::render(const CXForm* matrices, const bool* parts, SMorph* morph, const SRenderContext& context,
                              const SDeformableModelRenderOptions& options, int decalCount,
                              const CDeformableModelDecal** decals) const {
    renderCommon(matrices, parts, morph, options, &context, decalCount, decals);
}

void CDeformableModel::renderCommon(const CXForm* matrices, const bool* parts, SMorph* morph,
                                    const SDeformableModelRenderOptions& options, const SRenderContext* context, int,
                                    const CDeformableModelDecal**) const {
    const int lod = options.lod >= 0 ? options.lod : determineLod(CBoundingBox3D());
    CMaterial** materials = options.materials ? options.materials : mMaterials;
    checkSkeleton(*this);
    // Comes after checkSkeleton(), so a missing skeleton is a fatal stop even when nothing would
    // be drawn.
    if (!context || int(context->mode) == kSkipAllPacketsMode) {
        return;
    }
    const SDeformableModelLod& packets = lodOf(*this, lod);
    // One group at a time: consecutive selected packets on one palette, the plain ones drawn in
    // one call, then each one that needs its morph targets.
    CBonePacket* plain[kStagingSize];
    CMaterial* plainMaterials[kStagingSize];
    CBonePacket* morphed[kStagingSize];
    CMaterial* morphedMaterials[kStagingSize];
    int loaded = -2;
    bool paletteOk = false;
    for (int i = 0; i < packets.bonePacketCount;) {
        // Here -2 means that the group has no palette yet. The first selected packet sets it, and
        // packets that are not selected neither set it nor end the group.
        int palette = -2;
        int plainCount = 0;
        int morphCount = 0;
        int end = i;
        for (; end < packets.bonePacketCount; ++end) {
            CBonePacket& packet = packets.bonePackets[end];
            bool take;
            CMaterial* material = selectPacket(*this, packet, parts, materials, options, take);
            if (!take) {
                continue;
            }
            if (!material) {
                GTFO("Bogus material palette");
            }
            // The packet that ends a group is not used up: end stays on it and the next round
            // begins with it. The size test breaks the group at 600 packets, before a write past
            // the staging arrays. A round takes at least its first selected packet, so the outer
            // loop moves forward.
            if (palette == -2) {
                palette = packet.bonePaletteIndex;
            } else if (packet.bonePaletteIndex != palette || plainCount + morphCount == kStagingSize) {
                break;
            }
            // Splitting the group changes the drawing order: of packets A, B and C on one palette,
            // where B alone needs its morph targets, A and C go out together first and B follows.
            if (packetHasMorph(packet, morph)) {
                morphed[morphCount] = &packet;
                morphedMaterials[morphCount] = material;
                ++morphCount;
            } else {
                plain[plainCount] = &packet;
                plainMaterials[plainCount] = material;
                ++plainCount;
            }
        }
        if (plainCount + morphCount > 0) {
            // A group cut off at the staging limit can be followed by one on the same palette. The
            // palette is then not loaded again, and paletteOk still holds the answer from the
            // first load.
            if (palette != loaded) {
                CMini3D::boneCacheID = 0;
                loaded = palette;
                paletteOk = loadPalette(*this, matrices, palette);
            }
            if (paletteOk) {
                if (plainCount > 0) {
                    context->renderBoneMesh(plain, plainMaterials, plainCount);
                }
                for (int m = 0; m < morphCount; ++m) {
                    context->renderBoneMeshMorph(morphed[m], morphedMaterials[m], morph);
                }
            }
        }
        // Also passes over a tail of packets that were not selected: end is then the packet count,
        // and the loop finishes without a draw.
        i = end;
    }
}
