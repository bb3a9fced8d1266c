// The passes of the level set's opaque node: the first lit pass (parts sorted into per-material
// lists by lighting class and placement, drawn material by material, then the dynamic lights
// added over them), the light-accumulation pass that reuses those lists, the shadow-depth,
// cheap-shadow and raw-geometry passes, and the drawing of the parts inside a box.
#include "engine/collision/bounding_volume.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/diagnostics/profile.h"
#include "engine/level/portal_set.h"
#include "engine/level/room.h"
#include "engine/level/set_draw.h"
#include "engine/render/material.h"
#include "engine/render/mini3d.h"
#include "engine/render/render_context.h"
#include "engine/scene/display_list.h"
#include "engine/scene/dynamic_light.h"
#include "engine/scene/rate_limit.h"
#include "engine/scene/render_switches.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {
ProfileTag tagGen2("CPortalSet_opaqueGen2DisplayListCallback");
ProfileTag tagAccumulate("CPortalSet_opaqueAccumulateLightDisplayListCallback");
ProfileTag tagShadowMap("CPortalSet_opaqueShadowMapDisplayListCallback");
ProfileTag tagShadowMapOpaque("CPortalSet_opaqueShadowMapDisplayListCallback_opaque");
ProfileTag tagShadowMapOneBit("CPortalSet_opaqueShadowMapDisplayListCallback_1bit");
ProfileTag tagCheapShadow("CPortalSet_opaqueCheapShadowDisplayListCallback");
ProfileTag tagWithinBox("CPortalSet_renderSetWithinBox");

// Size of the stack array that renderSetWithinBox sorts by material. Untextured draws go straight
// to the batch and are not bound by it.
constexpr int kSortedParts = 256;
constexpr int kRoomsInBox = 512;
// The mLightingType value that the first lit pass and the raw pass skip. The two shadow passes do
// not test for it.
constexpr int kSkyPart = 5;

using setdraw::kClasses;
using setdraw::kPlacements;

// Heads of part chains per material, lighting class and placement kind.
CRenderPart* materialRenderList[kMaxSetMaterials][kClasses][kPlacements];

// True when at least one placement chain of the pair holds a part. Nothing is range-checked, so
// the material must be below kMaxSetMaterials and the class below kClasses.
bool anyInClass(int material, int lightingClass) {
    const auto& lists = materialRenderList[material][lightingClass];
    return lists[0] || lists[1] || lists[2];
}

// A room of the scene's list, when it is in the set and its geometry is resident.
CRoom* residentRoom(const CPortalSet& set, int index) {
    // An index outside the table and an empty slot both give null, so callers can pass on room
    // numbers from a visibility list or a box query unchecked.
    if (index < 0 || index >= set.mNumRooms || !set.mRooms[index]) {
        return nullptr;
    }
    CRoom* room = set.mRooms[index];
    return room->isStreamingGeometryLoaded() ? room : nullptr;
}

// Every shown part of the scene's resident rooms, room by room in list order; with testRoomBox,
// rooms whose box the clip volume culls are passed over. afterRoom runs after each room visited.
template <class Visit, class AfterRoom>
void visitSceneParts(CPortalSet& set, const SDisplayListCallbackInfo& info, bool testRoomBox, Visit visit,
                     AfterRoom afterRoom) {
    if (!info.scene) {
        return;
    }
    const CPortalVisibility& vis = info.scene->visibility;
    for (int i = 0; i < vis.mNumVisibleRooms; ++i) {
        const int r = vis.mVisibleRooms[i];
        CRoom* room = residentRoom(set, r);
        if (!room || (testRoomBox && setdraw::culledByClipVolume(info, room->mBoundingBox))) {
            // A room passed over here gets no afterRoom call either, so afterRoom must not be
            // relied on to run once per listed room.
            continue;
        }
        for (int k = 0; k < room->mNumRenderParts; ++k) {
            CRenderPart& part = room->mRenderParts[k];
            if (!(part.mFlags & kPartFlagHidden)) {
                visit(r, *room, part);
            }
        }
        afterRoom();
    }
}

// qsort hands over pointers to array elements, and the elements are themselves part pointers,
// hence the double dereference. Material 3 against 7 gives -4, so 3 comes first. The order of
// parts that share a material is left open.
int renderPartSortByMaterial(const void* a, const void* b) {
    const CRenderPart* pa = *static_cast<CRenderPart* const*>(a);
    const CRenderPart* pb = *static_cast<CRenderPart* const*>(b);
    return int(pa->mMaterialIndex) - int(pb->mMaterialIndex);
}

// Draws one lighting class of one material, which the caller must already have selected. Plain
// parts (kind 0) are gathered into batches. Placed parts, and every part of a per-pixel-lit
// material, go out one by one.
void drawClassLists(CPortalSet& set, SDisplayListCallbackInfo* info, int material, int lightingClass, bool perPixel) {
    CMini3D::setMultiTextureBlend(EMultiTextureBlend(setdraw::classBlend(*info, lightingClass)));
    // No real room has index -1, so the first light-mapped part always sets its map. The value is
    // kept from one placement kind to the next, because the map on the stage stays right while the
    // room is the same.
    int currentRoom = -1;
    for (int kind = 0; kind < kPlacements; ++kind) {
        for (CRenderPart* part = materialRenderList[material][lightingClass][kind]; part; part = part->mNextInList) {
            // Light-mapped parts are batched per room so the light map changes once a room.
            if (lightingClass == 1 && part->mRoomIndex != currentRoom) {
                // Parts already batched belong to the previous room and must be drawn before its
                // light map is replaced.
                setdraw::flushBatchTrackingClipping();
                currentRoom = part->mRoomIndex;
                // The room pointer needs no check: mRoomIndex was written during sorting from an
                // index that residentRoom had accepted.
                setdraw::setLightmap(*set.mRooms[currentRoom]);
            }
            if (kind != 0 || perPixel) {
                // Only per-pixel-lit parts are given the display list, and with it a light
                // context. The others pass null and are drawn without one.
                setdraw::drawPartIndividually(set, *part, perPixel ? info->displayList : nullptr);
            } else {
                setdraw::batchPartTrackingClipping(*part);
            }
        }
        // Empties the batch before the next kind, whose parts are drawn individually, and before
        // the caller selects another material.
        setdraw::flushBatchTrackingClipping();
    }
}

// Adds each set light in the queue by drawing the nearby set geometry again inside the light's
// box. The state it changes is saved and put back per light, so every light starts from the same
// state and the caller finds its own again.
void addDynamicLights(CPortalSet& set) {
    CMini3D::setDefaultMaterialStates();
    for (int i = 0; i < gDynamicLightQueue->mCount; ++i) {
        CDynamicLightInfo& light = gDynamicLightQueue->mLights[i];
        if (!light.lightSetFlag) {
            continue;
        }
        const int destBlend = CMini3D::destBlendFlag;
        const int polyFlag = CMini3D::polyFlag;
        const int lighting = CMini3D::useLighting;
        const int blend = int(CMini3D::mtb);
        const int blendFlag = CMini3D::blendFlag;
        const int fogFlag = CMini3D::fogFlag;
        const ESourceBlend srcBlend = CMini3D::srcBlend;
        const uint32_t colour = CMini3D::constantColorARGB;
        CMini3D::setLightEnable(1);
        CMini3D::blendFlag = 1;
        CMini3D::fogFlag = 0;
        CMini3D::setSrcBlend(ESourceBlend(0));
        CMini3D::setARGB(0xFFFFFFFFu);
        bool textured = false;
        // The mode picks the destination blend and whether surfaces keep their own textures. Modes
        // 1 and 2 use the same blend, but only 2 draws with materials.
        switch (light.blendMode) {
        case 0:
            CMini3D::setDestBlend(5);
            break;
        case 1:
            CMini3D::setDestBlend(1);
            break;
        case 2:
            CMini3D::setDestBlend(1);
            textured = true;
            break;
        default:
            GTFO("Invalid lighting mode for dynamic light: %d", light.blendMode);
        }
        // An untextured draw selects no material of its own in renderSetWithinBox, so the white
        // one chosen here holds for the whole light.
        if (!textured) {
            CMini3D::selectWhiteDiffuseMaterial();
        }
        light.setRenderState();
        // Set after the light's own state, so that these two values are the ones in force for the
        // draw.
        CMini3D::setMultiTextureBlend(EMultiTextureBlend(46));
        CMini3D::polyFlag = 64;
        set.renderSetWithinBox(light.worldBounds, textured);
        CMini3D::setDestBlend(destBlend);
        CMini3D::polyFlag = polyFlag;
        CMini3D::setLightEnable(lighting);
        CMini3D::setMultiTextureBlend(EMultiTextureBlend(blend));
        CMini3D::blendFlag = blendFlag;
        CMini3D::fogFlag = fogFlag;
        CMini3D::setSrcBlend(srcBlend);
        CMini3D::setARGB(colour);
    }
}

} // namespace

// Works in two steps. Visible parts are first sorted into materialRenderList, then the table is
// walked material by material so that each material is selected once. Dynamic lights follow once
// all materials are drawn, since they are added over the finished surfaces.
void CPortalSet::opaqueGen2DisplayListCallback(SDisplayListCallbackInfo* info) {
    ProfileScope scope(tagGen2);
    CPortalSet& set = *gPortalSet;
    // Chains from the previous run must go first: new parts are linked in front of whatever head
    // is found, so old parts would be drawn again.
    std::memset(materialRenderList, 0, sizeof(materialRenderList));
    visitSceneParts(
        set, *info, false,
        [&](int r, CRoom& room, CRenderPart& part) {
            if (setdraw::culledByClipVolume(*info, part.mWorldBox) || part.mLightingType == kSkyPart) {
                return;
            }
            // drawClassLists finds a part's light map through this index, so it must be written
            // before the part is drawn.
            part.mRoomIndex = int16_t(r);
            const int lightingClass = setdraw::lightingClass(part, info->options);
            if (lightingClass < 0) {
                return;
            }
            // Marks the room as drawn for renderSetWithinBox, which skips rooms below 3. It is set
            // before the material test, so a room whose lit parts are all blended still counts.
            room.mLockFrames = 3;
            const CMaterial* material = setdraw::partMaterial(set, part);
            if (!material || !setdraw::isOpaqueOrOneBit(*material)) {
                return;
            }
            // Pushing at the head reverses the order but keeps each room's parts together: parts
            // visited from rooms 4, 4, 9 chain as 9, 4, 4, which costs two light map changes. A
            // part may be pushed only once per pass, since a second push would link the chain back
            // into itself.
            CRenderPart*& head = materialRenderList[part.mMaterialIndex][lightingClass][setdraw::placementKind(part)];
            part.mNextInList = head;
            head = &part;
            ++set.mNumOpaquePartsQueued;
        },
        [] {});
    CMini3D::setDefaultMaterialStates();
    // Read after the default states are applied, so these are the values in force at this point
    // that return at the end.
    const int savedBlend = int(CMini3D::mtb);
    const int savedLighting = CMini3D::useLighting;
    setdraw::clearBatch();
    const int materials = set.mNumMaterials < kMaxSetMaterials ? set.mNumMaterials : kMaxSetMaterials;
    for (int m = 0; m < materials; ++m) {
        const bool dynamic = anyInClass(m, 0);
        const bool lightMapped = gRenderLightMappedSetGeometry && anyInClass(m, 1);
        const bool vertexLit = gRenderVertexLitSetGeometry && anyInClass(m, 2);
        // The chains are tested here, not the switches. A material whose only parts are
        // light-mapped is still selected while that class is switched off, but draws nothing.
        if (!anyInClass(m, 0) && !anyInClass(m, 1) && !anyInClass(m, 2)) {
            continue;
        }
        CMaterial* material = set.mMaterials[m];
        material->select();
        // Fully opaque materials are drawn without blending whatever select() left. One-bit
        // materials keep the flag that select() set.
        if (material->transparency == 0) {
            CMini3D::blendFlag = 0;
        }
        const bool perPixel = setdraw::isPerPixelLit(*material);
        if (dynamic) {
            CMini3D::setMultiTextureBlend(EMultiTextureBlend(setdraw::classBlend(*info, 0)));
            // Class 0 parts are never batched: each is drawn alone, with its own light context
            // taken from the display list.
            for (int kind = 0; kind < kPlacements; ++kind) {
                for (CRenderPart* part = materialRenderList[m][0][kind]; part; part = part->mNextInList) {
                    setdraw::drawPartIndividually(set, *part, info->displayList);
                }
            }
        }
        if (lightMapped) {
            drawClassLists(set, info, m, 1, perPixel);
        }
        if (vertexLit) {
            drawClassLists(set, info, m, 2, perPixel);
        }
    }
    if (gRenderDynamicLightsOnSetGeometry) {
        addDynamicLights(set);
    }
    CMini3D::setLightEnable(savedLighting);
    CMini3D::setMultiTextureBlend(EMultiTextureBlend(savedBlend));
}

// Draws the plain, opaque or one-bit parts that touch the box, in rooms the first lit pass has
// marked. Without materials they are batched as they are found, under the texture the caller
// selected. With materials they are collected and sorted first, to keep material changes few.
void CPortalSet::renderSetWithinBox(CBoundingBox3D box, bool withMaterials) {
    ProfileScope scope(tagWithinBox);
    CMini3D::setOrigin(CVector(0.0f, 0.0f, 0.0f));
    // A box that clips away entirely needs no room search, and nothing has been batched yet.
    if (!CMini3D::setClipping(box.min, box.max)) {
        return;
    }
    setdraw::clearBatch();
    int rooms[kRoomsInBox];
    const int roomCount = findRoomsForBoundingBox(box, rooms, kRoomsInBox);
    CRenderPart* sorted[kSortedParts];
    int sortedCount = 0;
    static SOnceASecond overflowWarning;
    for (int i = 0; i < roomCount; ++i) {
        CRoom* room = residentRoom(*this, rooms[i]);
        // Only rooms the first lit pass drew this frame.
        if (!room || room->mLockFrames < 3) {
            continue;
        }
        for (int k = 0; k < room->mNumRenderParts; ++k) {
            CRenderPart& part = room->mRenderParts[k];
            const CMaterial* material = setdraw::partMaterial(*this, part);
            // One-bit parts are taken only with materials: under the plain white material their
            // cut-out texels would be lit as if solid. Placed parts, materials with lighting off
            // and vertex-alpha materials are left out in both modes.
            if ((part.mFlags & kPartFlagHidden) || setdraw::placementKind(part) != 0 || !material ||
                (material->flags & (CMaterialGen2::kFlagLightingOff | CMaterialGen2::kFlagVertexAlpha)) ||
                material->transparency > 1 || material->transparency < 0 ||
                (!withMaterials && material->transparency != 0)) {
                continue;
            }
            // The overlap test comes first and spares the clipping setup for parts outside the
            // box. setClipping serves here as a visibility test for this one part, which is why
            // clipping is enabled again before anything is batched.
            if (!boxesIntersect(part.mWorldBox, box) || !CMini3D::setClipping(part.mWorldBox.min, part.mWorldBox.max)) {
                continue;
            }
            if (!withMaterials) {
                // batchPart may flush a full batch, so clipping must be settled before the call
                // and not only before the final flush.
                CMini3D::enableClipping();
                setdraw::batchPart(part);
                continue;
            }
            // The count never drops again, so once 256 parts are held each later room stops at its
            // first part that passes the tests. The message is limited by overflowWarning.
            if (sortedCount >= kSortedParts) {
                if (overflowWarning.due(true)) {
                    debugPrintf("Sorted part overflow! More than %d sorted parts!\n", kSortedParts);
                }
                break; // the rest of this room stays undrawn; later rooms still count
            }
            sorted[sortedCount++] = &part;
        }
    }
    if (withMaterials && sortedCount > 0) {
        std::qsort(sorted, size_t(sortedCount), sizeof(sorted[0]), renderPartSortByMaterial);
        // Matches no valid material index, so the first part always selects its material.
        int current = -1;
        for (int i = 0; i < sortedCount; ++i) {
            CRenderPart& part = *sorted[i];
            if (part.mMaterialIndex != current) {
                CMini3D::enableClipping();
                // Parts waiting in the batch belong to the previous material and must be drawn
                // before the next select(). For sorted indices 2, 2, 5 the two parts of 2 go out
                // here, just before 5 is selected.
                setdraw::flushBatch();
                mMaterials[part.mMaterialIndex]->select();
                current = part.mMaterialIndex;
            }
            CMini3D::enableClipping();
            setdraw::batchPart(part);
        }
    }
    // Draws the remainder for both modes: the last material's parts, or the untextured parts still
    // waiting.
    CMini3D::enableClipping();
    setdraw::flushBatch();
}

// Adds one light over the opaque set, using the chains the first lit pass left behind instead of
// visiting the rooms again. Class 0 is never drawn here, as the walk starts at class 1 or later.
void CPortalSet::opaqueAccumulateLightDisplayListCallback(SDisplayListCallbackInfo* info) {
    ProfileScope scope(tagAccumulate);
    CPortalSet& set = *gPortalSet;
    CMini3D::setMultiTextureBlend(info->extraBlend[1]);
    setdraw::clearBatch();
    const CBasicLightInfo* light = info->light;
    if (!light) {
        return;
    }
    // A baked light is already in the light maps and vertex colours: it starts past the classes
    // the first lit pass fills, so it adds nothing to the opaque set.
    const int firstClass = light->precomputed ? 3 : 1;
    const int materials = set.mNumMaterials < kMaxSetMaterials ? set.mNumMaterials : kMaxSetMaterials;
    for (int m = 0; m < materials; ++m) {
        CMaterial* material = set.mMaterials[m];
        if (!material || (material->flags & CMaterialGen2::kFlagLightingOff)) {
            continue;
        }
        // Finds the first filled class so that a material with nothing to light is never selected.
        // A material with only vertex-lit parts stops at 2, and the loops below then run over
        // classes 2 to 6.
        int first = firstClass;
        while (first < kClasses && !anyInClass(m, first)) {
            ++first;
        }
        if (first >= kClasses) {
            continue;
        }
        material->select();
        for (int kind = 0; kind < kPlacements; ++kind) {
            for (int c = first; c < kClasses; ++c) {
                for (CRenderPart* part = materialRenderList[m][c][kind]; part; part = part->mNextInList) {
                    // The chains were culled for the first lit pass, so each part is tested again,
                    // against this pass's clip volume and the light's reach.
                    if (setdraw::culledByClipVolume(*info, part->mWorldBox) || !light->isBoxVisible(part->mWorldBox)) {
                        continue;
                    }
                    if (kind == 0) {
                        setdraw::batchPart(*part);
                    } else {
                        setdraw::drawPartIndividually(set, *part, info->displayList);
                    }
                }
            }
            // All classes of one kind share a batch, which must be emptied before the next kind or
            // material.
            setdraw::flushBatch();
        }
    }
}

void CPortalSet::opaqueShadowMapDisplayListCallback(SDisplayListCallbackInfo* info) {
    ProfileScope scope(tagShadowMap);
    CPortalSet& set = *gPortalSet;
    CMini3D::setMultiTextureBlend(info->extraBlend[0]);
    CMini3D::setDefaultMaterialStates();
    if (!info->scene) {
        return;
    }
    const CPortalVisibility& vis = info->scene->visibility;
    // An upper bound for both lists, counting hidden and culled parts too, so that neither vector
    // has to grow while it is filled.
    size_t total = 0;
    for (int i = 0; i < vis.mNumVisibleRooms; ++i) {
        if (const CRoom* room = residentRoom(set, vis.mVisibleRooms[i])) {
            total += size_t(room->mNumRenderParts);
        }
    }
    std::vector<CRenderPart*> opaque;
    std::vector<CRenderPart*> oneBit;
    opaque.reserve(total);
    oneBit.reserve(total);
    visitSceneParts(
        set, *info, true,
        [&](int, CRoom&, CRenderPart& part) {
            const CMaterial* material = setdraw::partMaterial(set, part);
            // Keeps blend modes 0 and 1 only; blended parts cast no shadow here, and neither do
            // placed ones.
            if (!material || material->transparency >= 2 || material->transparency < 0 ||
                setdraw::culledByClipVolume(*info, part.mWorldBox) || setdraw::placementKind(part) != 0) {
                return;
            }
            (material->transparency == 0 ? opaque : oneBit).push_back(&part);
        },
        [] {});
    setdraw::clearBatch();
    {
        ProfileScope opaqueScope(tagShadowMapOpaque);
        // No material is selected for opaque parts, so they share batches whatever their material.
        for (CRenderPart* part : opaque) {
            setdraw::batchPart(*part);
        }
        setdraw::flushBatch();
    }
    if (gRenderSetTransparentShadowPieces) {
        ProfileScope oneBitScope(tagShadowMapOneBit);
        int previous = -1;
        for (CRenderPart* part : oneBit) {
            // One-bit parts need their own material for the cut-out. They stay in visiting order,
            // unsorted, so indices 3, 3, 7, 3 cause three selections.
            if (part->mMaterialIndex != previous) {
                setdraw::flushBatch();
                set.mMaterials[part->mMaterialIndex]->selectTransparent();
                previous = part->mMaterialIndex;
            }
            setdraw::batchPart(*part);
        }
        setdraw::flushBatch();
    }
}

// Batches only the plain, fully opaque parts and sets no material or blend, so they are drawn with
// the state already in force. The batch is flushed after each visited room.
void CPortalSet::opaqueCheapShadowDisplayListCallback(SDisplayListCallbackInfo* info) {
    ProfileScope scope(tagCheapShadow);
    CPortalSet& set = *gPortalSet;
    setdraw::clearBatch();
    visitSceneParts(
        set, *info, true,
        [&](int, CRoom&, CRenderPart& part) {
            const CMaterial* material = setdraw::partMaterial(set, part);
            if (material && material->transparency == 0 && !setdraw::culledByClipVolume(*info, part.mWorldBox) &&
                setdraw::placementKind(part) == 0) {
                setdraw::batchPart(part);
            }
        },
        [] { setdraw::flushBatch(); });
}

// Batches the visible plain parts that a lit pass would draw, without looking at their material,
// so blended parts are included.
void CPortalSet::rawDisplayListCallback(SDisplayListCallbackInfo* info) {
    CPortalSet& set = *gPortalSet;
    setdraw::clearBatch();
    visitSceneParts(
        set, *info, false,
        [&](int r, CRoom&, CRenderPart& part) {
            if (part.mLightingType == kSkyPart || setdraw::placementKind(part) != 0 ||
                setdraw::culledByClipVolume(*info, part.mWorldBox)) {
                return;
            }
            part.mRoomIndex = int16_t(r);
            if (setdraw::lightingClass(part, info->options) >= 0) {
                setdraw::batchPart(part);
            }
        },
        [] {});
    setdraw::flushBatch();
}
