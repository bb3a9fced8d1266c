// Display-list submission of the renderer's prebuilt geometry (declared with it in
// engine/render/model.h, model_instance.h and render_packet.h): models and model instances as
// nodes whose user data lists their visible parts, and the static opaque mesh list as one batch.
#include "engine/ground/diagnostics/profile.h"
#include "engine/ground/math/xform.h"
#include "engine/render/material.h"
#include "engine/render/model.h"
#include "engine/render/model_instance.h"
#include "engine/render/render_context.h"
#include "engine/render/render_packet.h"
#include "engine/scene/display_list.h"

#include <cstdint>
#include <cstring>

namespace {

ProfileTag tagAddToDisplayList1("CModel_addToDisplayList1");
ProfileTag tagAddToDisplayList2("CModel_addToDisplayList2");
ProfileTag tagAddToDisplayList3("CModel_addToDisplayList3");
ProfileTag tagSetupDisplayListData1("CModel_setupDisplayListData1");
ProfileTag tagSetupDisplayListData2("CModel_setupDisplayListData2");
ProfileTag tagSetupDisplayListData3("CModel_setupDisplayListData3");
ProfileTag tagSetupDisplayListDataCommon("CModel_setupDisplayListDataCommon");
ProfileTag tagDisplayListCallback("SModelDisplayListData_displayListCallback");
ProfileTag tagDisplayListRender("SModelDisplayListData_render");
ProfileTag tagAddToDisplayList("CModelInstance_addToDisplayList");
ProfileTag tagAddNoTrivialReject("CModelInstance_addToDisplayListNoTrivialReject");
ProfileTag tagSetupDisplayListData("CModelInstance_setupDisplayListData");

// The static opaque batch's count word, padded so that the pointer lists after it stay aligned.
constexpr int kUserDataHead = 16;

} // namespace

// ---- Models ------------------------------------------------------------------------------------

void SModelDisplayListData::displayListCallback(SDisplayListCallbackInfo* info) {
    ProfileScope scope(tagDisplayListCallback);
    // The node's user data is the block setupDisplayListDataCommon laid out. Its transforms
    // pointer is null when the model was added without node transforms.
    const SModelDisplayListData* data = static_cast<const SModelDisplayListData*>(info->node->userData);
    info->renderMesh(data->meshes, data->materials, data->count, data->transforms);
}

// The enabled array is ignored: the flags cover the model's whole palette, even materials used
// only by parts that are switched off.
int CModel::getDisplayListFlags(const bool*) const {
    return CDisplayList::getFlagsForMaterials(materialCount, materialPal);
}

// Picks the overload by kind of model: an animated one is posed at frame 0, any other goes in
// without transforms and with its own bounding box.
CDisplayListNode* CModel::addToDisplayList(CDisplayList& list, const bool* enabled,
                                           const SModelRenderOptions& options) const {
    ProfileScope scope(tagAddToDisplayList1);
    if (isAnimated()) {
        return addToDisplayList(list, enabled, 0.0f, options);
    }
    return addToDisplayList(list, enabled, nullptr, boundingBox, options);
}

namespace {

// The flags a model node is added with, or 0 when it is not added.
int nodeFlags(const CDisplayList& list, const CModel& model, const CBoundingBox3D& box,
              const SModelRenderOptions& options) {
    int flags = CDisplayList::getFlagsForMaterials(model.materialCount, model.materialPal);
    flags = list.checkBox(box, flags);
    // The mask holds bits 0, 1, 2 and 11. If none of them is left after the box check, the model
    // is not added.
    if (!(flags & 0x807)) {
        return 0;
    }
    // Bit 0 stands for the opaque pass and bit 1 for the transparent one. Flags of 5 without
    // opaque become 4, which still adds the node; flags of 3 with both passes off become 0, which
    // doesn't.
    if (!options.renderOpaque) {
        flags &= ~1;
    }
    if (!options.renderTransparent) {
        flags &= ~2;
    }
    return flags;
}

// One model node over the box, with the user data `makeData` builds once the box is visible.
template <typename MakeData>
CDisplayListNode* addModelNode(CDisplayList& list, const CModel& model, const CBoundingBox3D& box,
                               const SModelRenderOptions& options, MakeData makeData) {
    // The flags come first so that a rejected model costs neither a walk over its parts nor
    // display list memory.
    const int flags = nodeFlags(list, model, box, options);
    if (!flags) {
        return nullptr;
    }
    SModelDisplayListData* data = makeData();
    // No data means that no part passed, that the list had no room, or that a frame was given for
    // a model that isn't animated. No node is added in these cases, so the callback never meets
    // null user data.
    if (!data) {
        return nullptr;
    }
    CDisplayListNode* node =
        list.addNodeNoTrivialReject(box, SModelDisplayListData::displayListCallback, flags, 0, nullptr);
    if (node) {
        node->userData = data;
    }
    return node;
}

} // namespace

CDisplayListNode* CModel::addToDisplayList(CDisplayList& list, const bool* enabled, float frame,
                                           const SModelRenderOptions& options) const {
    ProfileScope scope(tagAddToDisplayList2);
    return addModelNode(list, *this, boundingBox, options,
                        [&] { return setupDisplayListData(list, enabled, frame, options); });
}

CDisplayListNode* CModel::addToDisplayList(CDisplayList& list, const bool* enabled, const CXForm* nodeTransforms,
                                           const CBoundingBox3D& box, const SModelRenderOptions& options) const {
    ProfileScope scope(tagAddToDisplayList3);
    return addModelNode(list, *this, box, options,
                        [&] { return setupDisplayListData(list, enabled, nodeTransforms, options); });
}

// Builds the data with each part's matrix taken from the animation at the given frame. A model
// that isn't animated yields null, so adding one by frame adds nothing.
SModelDisplayListData* CModel::setupDisplayListData(CDisplayList& list, const bool* enabled, float frame,
                                                    const SModelRenderOptions& options) const {
    ProfileScope scope(tagSetupDisplayListData2);
    if (!isAnimated()) {
        return nullptr;
    }
    SModelDisplayListData* data = setupDisplayListDataCommon(list, enabled, true, options);
    if (!data) {
        return nullptr;
    }
    CMaterial* const* palette = options.materialOverride ? options.materialOverride : materialPal;
    int k = 0;
    // This loop must use the same test, palette and order as setupDisplayListDataCommon, because k
    // has to match the slots filled there. If part 1 of four fails, slots 0, 1 and 2 belong to
    // parts 0, 2 and 3. A looser test here would write past the end of the block.
    for (int p = 0; p < getPartCount(); ++p) {
        if (partPasses(p, enabled, palette, true, options)) {
            data->transforms[k++] = getPartToWorldMatrix(p, frame);
        }
    }
    return data;
}

// Null nodeTransforms are allowed: no room is reserved for matrices and data->transforms stays
// null. Otherwise the array is indexed by part number, so it needs an entry for each part that
// passes, at that part's own index.
SModelDisplayListData* CModel::setupDisplayListData(CDisplayList& list, const bool* enabled,
                                                    const CXForm* nodeTransforms,
                                                    const SModelRenderOptions& options) const {
    ProfileScope scope(tagSetupDisplayListData3);
    SModelDisplayListData* data = setupDisplayListDataCommon(list, enabled, nodeTransforms != nullptr, options);
    if (!data || !nodeTransforms) {
        return data;
    }
    CMaterial* const* palette = options.materialOverride ? options.materialOverride : materialPal;
    int k = 0;
    for (int p = 0; p < getPartCount(); ++p) {
        if (partPasses(p, enabled, palette, true, options)) {
            data->transforms[k++] = nodeTransforms[p];
        }
    }
    return data;
}

// Counts the parts that pass, takes one block from the list for everything, then fills in meshes
// and materials. The transforms are only reserved here; the caller has to write them when
// withTransforms is set.
SModelDisplayListData* CModel::setupDisplayListDataCommon(CDisplayList& list, const bool* enabled, bool withTransforms,
                                                          const SModelRenderOptions& options) const {
    ProfileScope scope(tagSetupDisplayListDataCommon);
    CMaterial* const* palette = options.materialOverride ? options.materialOverride : materialPal;
    const int P = getPartCount();
    int count = 0;
    for (int p = 0; p < P; ++p) {
        count += partPasses(p, enabled, palette, true, options) ? 1 : 0;
    }
    // An empty node would draw nothing, so null is returned before any list memory is taken.
    if (count < 1) {
        return nullptr;
    }
    const int head = int(sizeof(SModelDisplayListData));
    // The header is followed by the mesh pointers, the material pointers and, if wanted, the
    // matrices. With three visible parts and 4-byte pointers, the two pointer lists take 24 bytes
    // and the matrices start right after them.
    const int bytes =
        head + count * int(sizeof(CMesh*) + sizeof(CMaterial*)) + (withTransforms ? count * int(sizeof(CXForm)) : 0);
    // The memory comes from the display list and isn't freed by this code, so the data must not be
    // kept beyond the list's own use of it.
    uint8_t* block = static_cast<uint8_t*>(list.allocUserData(bytes));
    if (!block) {
        return nullptr;
    }
    SModelDisplayListData* data = reinterpret_cast<SModelDisplayListData*>(block);
    data->count = count;
    data->meshes = reinterpret_cast<CMesh**>(block + head);
    data->materials = reinterpret_cast<CMaterial**>(data->meshes + count);
    data->transforms = withTransforms ? reinterpret_cast<CXForm*>(data->materials + count) : nullptr;
    data->reserved = 0;
    int k = 0;
    for (int p = 0; p < P; ++p) {
        if (partPasses(p, enabled, palette, true, options)) {
            const int index = parts[size_t(p)].materialIndex;
            data->meshes[k] = parts[size_t(p)].mesh;
            // A negative index or a missing palette gives a null material. An override palette is
            // read with the same indices as the model's own, so it must be at least as long as the
            // highest index used.
            data->materials[k] = index >= 0 && palette ? palette[index] : nullptr;
            ++k;
        }
    }
    return data;
}

// ---- Model instances ---------------------------------------------------------------------------

CDisplayListNode* CModelInstance::addToDisplayList(CDisplayList& list, const SModelRenderOptions& options) const {
    ProfileScope scope(tagAddToDisplayList);
    const CModel& m = model();
    // The transforms and the box are cached in the instance, so both are refreshed before being
    // passed on; otherwise the node could be culled or drawn in an old pose.
    refreshTransforms();
    refreshBox();
    return m.addToDisplayList(list, partStatus, transforms, box, options);
}

// For callers that have settled visibility themselves: there is no box check, and the flags go to
// the list as given. The options still decide which parts pass, but they don't clear any flag bits
// here.
CDisplayListNode* CModelInstance::addToDisplayListNoTrivialReject(CDisplayList& list, int flags,
                                                                  const SModelRenderOptions& options) const {
    ProfileScope scope(tagAddNoTrivialReject);
    const CModel& m = model();
    refreshTransforms();
    SModelDisplayListData* data;
    {
        ProfileScope setup(tagSetupDisplayListData);
        data = m.setupDisplayListData(list, partStatus, transforms, options);
    }
    if (!data) {
        return nullptr;
    }
    // The box is left until now because it isn't needed when no part is visible.
    refreshBox();
    return list.addNodeNoTrivialReject(box, SModelDisplayListData::displayListCallback, flags, 0, data);
}

// Reads the model's own palette, so a material override passed in the render options doesn't
// change the result.
int CModelInstance::getDisplayListFlags() const {
    const CModel& m = model();
    return CDisplayList::getFlagsForMaterials(m.materialCount, m.materialPal);
}

// ---- The static opaque mesh list ---------------------------------------------------------------

void CStaticOpaqueMeshList::addToDisplayList(CDisplayList& list) {
    // Leaves before the instance transform is set, so instance and instanceRestore stay paired.
    if (count == 0) {
        return;
    }
    CMatrix identity;
    identity.identity();
    // Each entry carries its own mesh-to-world matrix, so the batch is placed at the origin
    // without rotation to keep the node from moving the meshes a second time.
    list.instance(CVector(0.0f, 0.0f, 0.0f), identity);
    // One node stands for meshes all over the level, so its box spans almost 10000 units each way
    // from the origin and the node is added without a rejection test.
    const CBoundingBox3D everywhere(CVector(-9999.9f, -9999.9f, -9999.9f), CVector(9999.9f, 9999.9f, 9999.9f));
    CDisplayListNode* node = list.addNodeNoTrivialReject(everywhere, displayListCallback, 5, 0, nullptr);
    if (node) {
        const int bytes = kUserDataHead + count * int(sizeof(CMesh*) + sizeof(CMaterial*) + sizeof(CXForm));
        uint8_t* block = static_cast<uint8_t*>(list.allocUserData(bytes));
        // The count goes in front because displayListCallback gets only the block and derives the
        // other three addresses from it. Any change to this layout has to be made in both
        // functions.
        std::memcpy(block, &count, 4);
        CMesh** meshes = reinterpret_cast<CMesh**>(block + kUserDataHead);
        CMaterial** materials = reinterpret_cast<CMaterial**>(meshes + count);
        CXForm* transforms = reinterpret_cast<CXForm*>(materials + count);
        int k = 0;
        // k runs on across the buckets, so entries of one bucket end up side by side in the batch.
        // The block is sized from count, which must therefore equal the number of entries in all
        // buckets together.
        for (SEntry* head : buckets) {
            for (SEntry* e = head; e; e = e->next, ++k) {
                meshes[k] = e->mesh;
                materials[k] = e->material;
                // The matrix is copied, so a later change to the entry doesn't reach a batch
                // already in the list.
                std::memcpy(static_cast<void*>(&transforms[k]), &e->meshToWorld, sizeof(CXForm));
            }
        }
        node->userData = block;
    }
    list.instanceRestore();
}

void CStaticOpaqueMeshList::displayListCallback(SDisplayListCallbackInfo* info) {
    const uint8_t* block = static_cast<const uint8_t*>(info->node->userData);
    int32_t n;
    std::memcpy(&n, block, 4);
    // Repeats the address steps of addToDisplayList: skip the padded head, then n mesh pointers,
    // then n material pointers.
    CMesh** meshes = reinterpret_cast<CMesh**>(const_cast<uint8_t*>(block) + kUserDataHead);
    CMaterial** materials = reinterpret_cast<CMaterial**>(meshes + n);
    const CXForm* transforms = reinterpret_cast<const CXForm*>(materials + n);
    info->renderMesh(meshes, materials, n, transforms);
}
