// The level set in the frame's display list: one node for the opaque geometry of every visible
// room, one node per transparent part (so they sort with the actors), the actors of the rooms
// the main scene can see, the collision-tree and doorway debug displays; the callbacks of the
// transparent and doorway nodes, and the screen clear before a scene. Also the state every
// drawing callback of the set shares (see set_draw.h).
#include "engine/level/set_draw.h"

#include "engine/actors/actor.h"
#include "engine/actors/level_actors.h"
#include "engine/collision/bounding_volume.h"
#include "engine/console/editor/editor_tools.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/diagnostics/profile.h"
#include "engine/ground/os/os_services.h"
#include "engine/level/debris_chunks.h"
#include "engine/level/portal_set.h"
#include "engine/level/room.h"
#include "engine/level/water.h"
#include "engine/render/material.h"
#include "engine/render/mini3d.h"
#include "engine/render/render_context.h"
#include "engine/render/render_packet.h"
#include "engine/render/texture_struct.h"
#include "engine/scene/display_list.h"
#include "engine/scene/render_switches.h"
#include "engine/scene/skybox.h"

#include <cstring>

// Puts the level set into the frame's display list and draws it when the list runs its nodes.
// addToDisplayList queues one node for the opaque geometry, one per transparent part, then the
// actors, the debris and the debug displays; later the static callbacks receive a node and draw it
// for the pass given by info->mode. The setdraw helpers choose a part's mesh, placement, material
// and light, and collect packets in one shared batch. Batched packets are drawn only at the flush,
// so a caller has to flush before it changes render state.
bool gRenderSetTransparentShadowPieces = true;

namespace {
ProfileTag tagAdd("CPortalSet_addToDisplayList");
ProfileTag tagAddTransparent("CPortalSet_addToDisplayList_transparent");
ProfileTag tagAddActors("CPortalSet_addToDisplayList_actors");
ProfileTag tagOpaque("CPortalSet_opaqueDisplayListCallback");
ProfileTag tagTransparent("CPortalSet_transparentDisplayListCallback");
ProfileTag tagClear("CPortalSet_clearDisplayList");
ProfileTag tagFlush("portal_flushPacketList");

constexpr float kMipDemandDistance = 10.0f;
constexpr int kMipDemandNear = 2;
constexpr int kActorDrawable = 0x1;
constexpr int kActorSkipSphereTest = 0x100;
constexpr int kActorVisibleFromAnywhere = 0x200;
constexpr int kPartDrawnWithDepthOnly = 0x40000000;

// Holds pointers only, so the meshes must stay resident until the batch is flushed.
CRenderPacket* renderPacketList[setdraw::kBatchSize];
int renderPacketCount = 0;
bool needsClipping = false;
// Parts keep pointers into this array, so a slot must not be handed out again while a part still
// refers to it.
SGen2SimpleLightContext portalGen2LightContextCache[setdraw::kLightContexts];

// The packet a part draws: its own, or the shared mesh of its brush instance.
CMesh* drawnMesh(CPortalSet& set, CRenderPart& part) {
    // Kinds 0 and 1 draw the part itself. A brush instance whose mesh index is out of range gives
    // null, and the drawing code then skips the part.
    if (setdraw::placementKind(part) != 2) {
        return &part;
    }
    const SHardwareBrushInstance& entry = set.mHardwareBrushInstances[part.mBrushInstance];
    if (entry.mMesh < 0 || entry.mMesh >= set.mNumHardwareBrushMeshes) {
        return nullptr;
    }
    return &set.mHardwareBrushMeshes[entry.mMesh];
}

CMatrix brushOrientation(const SHardwareBrushInstance& entry) {
    const float* o = entry.mOrient;
    return CMatrix(o[0], o[1], o[2], o[3], o[4], o[5], o[6], o[7], o[8]);
}

// The box a part's node covers, in the frame its placement pushes.
CBoundingBox3D localBox(CPortalSet& set, CRenderPart& part) {
    const CMesh* mesh = drawnMesh(set, part);
    return mesh ? mesh->box : part.box;
}

// Pushes nothing for kind 0, so the caller must pop only when kind is not 0.
void pushPlacement(CPortalSet& set, CDisplayList& list, const CRenderPart& part, int kind) {
    if (kind == 1) {
        list.instance(*part.mXForm);
    } else if (kind == 2) {
        const SHardwareBrushInstance& entry = set.mHardwareBrushInstances[part.mBrushInstance];
        list.instance(entry.mPos, brushOrientation(entry));
    }
}

} // namespace

// ---- Shared drawing state ------------------------------------------------------------------

namespace setdraw {

void setLightmap(const CRoom& room) {
    // Stage 3 is set on both paths; otherwise a room without a resident lightmap would be drawn
    // with the one bound before it.
    if (room.mLightmap.isPresent() && room.mStreamed) {
        CMini3D::texture(const_cast<textureStruct*>(&room.mLightmap.mTexture), ETextureStage(3));
    } else {
        CMini3D::selectWhiteTexture(ETextureStage(3));
    }
}

int placementKind(const CRenderPart& part) {
    // A transform wins over the brush flag when a part has both.
    if (part.mXForm) {
        return 1;
    }
    return (part.mFlags & kPartFlagBrushInstance) ? 2 : 0;
}

// Gives 1 for light-mapped, 2 for vertex-lit, 0 for dynamically lit and -1 when the type has no
// class on the chosen path. Type 4 gives 2 on path 2 and -1 on any other, while type 3 gives 2 on
// all of them. Full bright turns every part into class 0.
int lightingClass(const CRenderPart& part, const SRenderOptions& options) {
    if (options.fullBright) {
        return 0;
    }
    const bool generation2 = options.lightingPath == 2;
    switch (part.mLightingType) {
    case 1:
    case 6:
        return generation2 ? 1 : -1;
    case 2:
    case 4:
    case 8:
        return generation2 ? 2 : -1;
    case 7:
        return generation2 ? 0 : -1;
    case 3:
        return 2;
    default:
        return -1;
    }
}

CMaterial* partMaterial(const CPortalSet& set, const CRenderPart& part) {
    // The file's indices are 16-bit: one past the table draws nothing rather than a stray entry.
    if (part.mMaterialIndex < 0 || part.mMaterialIndex >= set.mNumMaterials) {
        return nullptr;
    }
    return set.mMaterials[part.mMaterialIndex];
}

bool isBlended(const CMaterial& material) {
    return material.transparency >= 8 || (material.flags & CMaterialGen2::kFlagVertexAlpha);
}

// Not the opposite of isBlended: transparency 2 to 7 without vertex alpha satisfies neither test.
bool isOpaqueOrOneBit(const CMaterial& material) {
    return material.transparency <= 1 && material.transparency >= 0 &&
           !(material.flags & CMaterialGen2::kFlagVertexAlpha);
}

// A map counts only when its first entry has a name and its switch is on.
bool isPerPixelLit(const CMaterial& material) {
    return (material.specularMap[0].name[0] && gSpecMapFlag) || (material.bumpMap[0].name[0] && gBumpMapFlag);
}

int classBlend(const SDisplayListCallbackInfo& info, int lightingClass) {
    // The pairs are light-mapped, vertex-lit and dynamically lit; the second of a pair is for a
    // pass with a sun.
    const int pair = lightingClass == 1 ? 0 : (lightingClass == 2 ? 1 : 2);
    // Vertex-lit with a sun reads entry 2 * 1 + 1 = 3. Classes 0 and -1 share the last pair,
    // entries 4 and 5.
    return int(info.setBlend[2 * pair + (info.sunLight ? 1 : 0)]);
}

bool culledByClipVolume(const SDisplayListCallbackInfo& info, const CBoundingBox3D& box) {
    return info.clipVolume && boxOutsideClipVolume(*info.clipVolume, box);
}

// The context is made on the first request and kept by the part, so later calls use no further
// slot. The count of used slots and the parts' pointers belong together: resetting the count alone
// would give one slot to two parts.
SGen2SimpleLightContext* lightContext(CRenderPart& part, CDisplayList& list) {
    if (!part.mLightContext) {
        if (gPortalSet->mNumLightContextsUsed >= kLightContexts) {
            GTFO("Need to add and increase MAX_PORTAL_GEN2_LIGHT_CONTEXTS in your global!");
        }
        SGen2SimpleLightContext* context = &portalGen2LightContextCache[gPortalSet->mNumLightContextsUsed++];
        context->setup(part.mWorldBox.center(), part.mWorldBox.computeBoundingSphereRadiusFromCenter(), part.mRoomIndex,
                       list, true, false);
        part.mLightContext = context;
    }
    return part.mLightContext;
}

void applyLightContext(CRenderPart& part, CDisplayList& list) {
    lightContext(part, list)->setRenderState(part.mWorldBox.center(), false);
}

// Drops the queued packets without drawing them, unlike flushBatch.
void clearBatch() {
    renderPacketCount = 0;
    needsClipping = false;
}

// Leaves needsClipping as it is; flushBatchTrackingClipping resets it.
void flushBatch() {
    if (renderPacketCount > 0) {
        ProfileScope scope(tagFlush);
        CRenderPacket::renderPacketList(renderPacketList, renderPacketCount);
    }
    renderPacketCount = 0;
}

// Records only the mesh, not the part's transform or brush placement. A full list is drawn before
// the new packet is added, so the array cannot overrun.
void batchPart(CRenderPart& part) {
    CMesh* mesh = drawnMesh(*gPortalSet, part);
    // A packet whose streamed data is gone cannot be drawn: the part waits for its block.
    if (!mesh || !mesh->isStreamingDataLoaded()) {
        return;
    }
    if (renderPacketCount >= kBatchSize) {
        flushBatch();
    }
    renderPacketList[renderPacketCount++] = mesh;
}

// One clipping state serves the whole batch: a single part that needs clipping turns it on for
// every packet. The state has to be set before the flush, and the flag is cleared for the next
// batch.
void flushBatchTrackingClipping() {
    if (needsClipping) {
        CMini3D::enableClipping();
    } else {
        CMini3D::disableClipping();
    }
    flushBatch();
    needsClipping = false;
}

void batchPartTrackingClipping(CRenderPart& part) {
    // Flushing before the clip test keeps the new part's result out of the old batch. It also
    // leaves room in the list, so that batchPart's own flush, which sets no clipping state, does
    // not run.
    if (renderPacketCount >= kBatchSize) {
        flushBatchTrackingClipping();
    }
    // Once one part has needed clipping, the answer for the batch is settled and the test is
    // skipped.
    if (!needsClipping && CMini3D::setClipping(part.box.min, part.box.max)) {
        needsClipping = CMini3D::getClipEnable() != 0;
    }
    batchPart(part);
}

// Draws at once, outside the batch, so each part can have its own placement and lighting. The clip
// test uses the world box and therefore comes before the placement is pushed. A null lightList
// leaves the light state as the caller set it.
void drawPartIndividually(CPortalSet& set, CRenderPart& part, CDisplayList* lightList) {
    if (!CMini3D::setClipping(part.mWorldBox.min, part.mWorldBox.max)) {
        return;
    }
    CMesh* mesh = drawnMesh(set, part);
    if (!mesh || !mesh->isStreamingDataLoaded()) {
        return;
    }
    if (lightList) {
        applyLightContext(part, *lightList);
    }
    const int kind = placementKind(part);
    if (kind == 1) {
        CMini3D::instance(*part.mXForm);
    } else if (kind == 2) {
        const SHardwareBrushInstance& entry = set.mHardwareBrushInstances[part.mBrushInstance];
        // The position goes in through the origin and only the rotation through the instance, so
        // both have to be undone after the draw.
        CMini3D::setOrigin(entry.mPos);
        CMini3D::instance(brushOrientation(entry), CVector(0.0f, 0.0f, 0.0f));
    }
    mesh->render();
    if (kind != 0) {
        CMini3D::instanceRestore();
    }
    if (kind == 2) {
        CMini3D::setOrigin(CVector(0.0f, 0.0f, 0.0f));
    }
}

} // namespace setdraw

// ---- Adding the set to the display list ------------------------------------------------------

void CPortalSet::addToDisplayList(CDisplayList& list) {
    ProfileScope scope(tagAdd);
    mNumOpaquePartsQueued = 0;
    const SRenderOptions& options = list.renderOptions;
    if (gRenderSet) {
        // Variant 0 queues the geometry only, 1 the collision trees only, and any other value
        // both.
        if (options.setDrawVariant != 1) {
            if (gRenderOpaqueSet) {
                CDisplayListNode* node =
                    list.addNodeNoTrivialReject(mBoundingBox, opaqueDisplayListCallback, 0x1025, 0, nullptr);
                if (node) {
                    // The large bias sets this node well apart from the transparent ones, whose
                    // bias is only minus their radius.
                    node->sortBias = -10000.0f;
                }
            }
            if (gRenderTransparentSet) {
                ProfileScope transparentScope(tagAddTransparent);
                addTransparentPartsToDisplayList(list);
            }
        }
        if (options.setDrawVariant != 0) {
            const CPortalVisibility& main = list.scenes[0].visibility;
            for (int i = 0; i < main.mNumVisibleRooms; ++i) {
                const int r = main.mVisibleRooms[i];
                if (r >= 0 && r < mNumRooms && mRooms[r] && mRooms[r]->mTriangleTree) {
                    mRooms[r]->mTriangleTree->addToDisplayList(list);
                }
            }
        }
    }
    // Outside the gRenderSet test, so actors and debris are still queued when the set itself is
    // switched off.
    addActorsToDisplayList(list);
    gChunks->addToDisplayList(list); // the model pieces this set's debris slots fly
    if (options.setDrawFlag) {
        for (int d = 0; d < mNumDoorways; ++d) {
            CBoundingBox3D box;
            CMatrix orientation;
            mDoorways[d].getBoundingBox(&box, &orientation);
            list.instance(CVector(0.0f, 0.0f, 0.0f), orientation);
            // The user data is the doorway's index cast to a pointer, not an address, so 0 is a
            // valid value. renderDoorwayCallback casts it back.
            list.addNode(box, renderDoorwayCallback, 0x52, 0, reinterpret_cast<const void*>(intptr_t(d)));
            list.instanceRestore();
        }
    }
}

void CPortalSet::addTransparentPartsToDisplayList(CDisplayList& list) {
    // roomFlags is read by room index, so rooms beyond the list's limit are left out.
    const int rooms = mNumRooms < CDisplayList::kMaxRooms ? mNumRooms : CDisplayList::kMaxRooms;
    for (int i = 0; i < rooms; ++i) {
        CRoom* room = mRooms[i];
        // Seen by some scene other than a shadow map, with its geometry resident.
        if (!(list.roomFlags[i] & ~4) || !room || !room->isStreamingGeometryLoaded()) {
            continue;
        }
        for (int k = 0; k < room->mNumRenderParts; ++k) {
            CRenderPart& part = room->mRenderParts[k];
            const CMaterial* material = setdraw::partMaterial(*this, part);
            if (!material || !setdraw::isBlended(*material)) {
                continue;
            }
            // The callback uses this index to find the room's lightmap, and lightContext passes it
            // to the context's setup.
            part.mRoomIndex = int16_t(i);
            if (part.mFlags & kPartFlagHidden) {
                continue;
            }
            const int kind = setdraw::placementKind(part);
            // The box is in the mesh's own frame, so the placement must be on the stack when the
            // node is added. It is popped afterwards, or the next part would inherit it.
            pushPlacement(*this, list, part, kind);
            const CBoundingBox3D box = localBox(*this, part);
            CDisplayListNode* node = list.addNode(box, transparentDisplayListCallback, 0x22, 0, &part);
            if (node) {
                // A part with radius 50 gets a bias of -50, so size as well as distance affects
                // where it sorts.
                node->sortBias = -box.computeBoundingSphereRadiusFromCenter();
                node->userData = &part;
                // The probe as its index in the set's table: a node word cannot hold an address.
                node->tag0 = part.mLightingProbe ? int(part.mLightingProbe - mLightingProbes) : -1;
                node->tag1 = i;
            }
            if (kind != 0) {
                list.instanceRestore();
            }
        }
    }
}

void CPortalSet::addActorsToDisplayList(CDisplayList& list) {
    unsigned char seen[kMaxSetRooms];
    std::memset(seen, 0, sizeof(seen));
    const CPortalVisibility& main = list.scenes[0].visibility;
    // Goes by the main scene's PVS rooms, not by the visible rooms that the collision-tree display
    // uses.
    for (int i = 0; i < main.mNumPvsRooms; ++i) {
        const int r = main.mPvsRooms[i];
        if (r >= 0 && r < mNumRooms && r < kMaxSetRooms) {
            seen[r] = 1;
        }
    }
    if (!gRenderActors || !gGameBase) {
        return;
    }
    ProfileScope scope(tagAddActors);
    CMini3D::setOrigin(CVector(0.0f, 0.0f, 0.0f));
    const CVector eye = main.mPos;
    for (CActor* actor = getFirstActor(); actor; actor = actor->getNextActorInSituation()) {
        if (!(actor->actorFlags & kActorDrawable)) {
            continue;
        }
        const int room = actor->bspRoom;
        // An actor outside every room, with a negative bspRoom, is in view only if it has the
        // visible-from-anywhere flag.
        const bool inView =
            (room >= 0 && room < kMaxSetRooms && seen[room]) || (actor->actorFlags & kActorVisibleFromAnywhere);
        if (!inView) {
            // prepareRender is called on changes only: once with true when the actor comes into
            // view and once with false when it leaves. Actors without the drawable flag are passed
            // over earlier and keep their old state.
            if (actor->renderPrepared) {
                actor->renderPrepared = false;
                actor->prepareRender(false);
            }
            continue;
        }
        if (!actor->renderPrepared) {
            actor->renderPrepared = true;
            actor->prepareRender(true);
        }
        // Tested after the preparation, so an actor in a seen room that fails the sphere test
        // stays prepared.
        if (!(actor->actorFlags & kActorSkipSphereTest) &&
            !list.checkSphere(actor->wBoundsCenter, actor->boundingSphereRadius, 0x807)) {
            continue;
        }
        // Measures to the surface of the sphere, not its centre: a centre 15 away with radius 6
        // gives 9, which is under the limit of 10.
        if ((actor->wBoundsCenter - eye).length() - actor->boundingSphereRadius < kMipDemandDistance) {
            actor->setMipDemand(EMipDemand(kMipDemandNear));
        }
        actor->addToDisplayList(list);
        // A placement left on the stack would displace everything added afterwards, so the check
        // runs after each actor and can name the one responsible.
        if (list.instanceDepth != 0) {
            GTFO("Actor '%s' left display list stack unbalanced", actor->getName());
        }
    }
}

// ---- Node callbacks --------------------------------------------------------------------------

void CPortalSet::opaqueDisplayListCallback(SDisplayListCallbackInfo* info) {
    ProfileScope scope(tagOpaque);
    // The pass callbacks may change the blend, so it is put back at the end for the next node.
    const int blend = int(CMini3D::mtb);
    CMini3D::setOrigin(CVector(0.0f, 0.0f, 0.0f));
    // A mode without a case draws nothing, and modes 0 and 3 draw only on lighting path 2.
    switch (int(info->mode)) {
    case 0:
    case 3:
        if (info->options.lightingPath == 2) {
            opaqueGen2DisplayListCallback(info);
        }
        break;
    case 4:
    case 9:
        opaqueAccumulateLightDisplayListCallback(info);
        break;
    case 8:
        opaqueShadowMapDisplayListCallback(info);
        break;
    case 11:
        rawDisplayListCallback(info);
        break;
    case 14:
        opaqueCheapShadowDisplayListCallback(info);
        break;
    default:
        break;
    }
    CMini3D::setMultiTextureBlend(EMultiTextureBlend(blend));
}

void CPortalSet::transparentDisplayListCallback(SDisplayListCallbackInfo* info) {
    ProfileScope scope(tagTransparent);
    CRenderPart& part = *const_cast<CRenderPart*>(static_cast<const CRenderPart*>(info->node->userData));
    CPortalSet& set = *gPortalSet;
    CMesh* mesh = drawnMesh(set, part);
    CMaterial* material = setdraw::partMaterial(set, part);
    // Leaves before any state is saved or changed, so no restore is due. The clip test takes the
    // mesh's own box because the node was added in that frame.
    if (!mesh || !material || !mesh->isStreamingDataLoaded() || !CMini3D::setClipping(mesh->box.min, mesh->box.max)) {
        return;
    }
    // The material's own state changes start from, and return to, what the pass set.
    CMini3D::saveLightEnable = CMini3D::useLighting;
    CMini3D::savePolyType = CMini3D::polyFlag;
    CMini3D::saveCullMode = CMini3D::cullMode;
    const int savedPolyFlag = CMini3D::polyFlag;
    const int savedBlend = int(CMini3D::mtb);
    CMini3D::allowMaterialRenderStateChanges = 1;
    // From here on every exit has to run restore; otherwise material changes stay allowed and the
    // next node inherits this part's blend, cull mode and lighting.
    auto restore = [&]() {
        CMini3D::polyFlag = savedPolyFlag;
        CMini3D::setMultiTextureBlend(EMultiTextureBlend(savedBlend));
        CMini3D::setLightEnable(CMini3D::saveLightEnable);
        CMini3D::setCullMode(CMini3D::saveCullMode);
        CMini3D::allowMaterialRenderStateChanges = 0;
    };
    const int lightingClass = setdraw::lightingClass(part, info->options);
    // The two switches hide a whole lighting class; parts of class 0 or -1 are not affected.
    if ((!gRenderLightMappedSetGeometry && lightingClass == 1) ||
        (!gRenderVertexLitSetGeometry && lightingClass == 2)) {
        restore();
        return;
    }
    if (part.mFlags & kPartDrawnWithDepthOnly) {
        CMini3D::polyFlag = 64;
    }
    const int mode = int(info->mode);
    if (mode == 0 || mode == 3) {
        // Classes 0 and -1 match neither branch and keep the blend the pass has set.
        if (lightingClass == 1) {
            CMini3D::setMultiTextureBlend(EMultiTextureBlend(setdraw::classBlend(*info, 1)));
            if (part.mRoomIndex >= 0 && part.mRoomIndex < set.mNumRooms && set.mRooms[part.mRoomIndex]) {
                setdraw::setLightmap(*set.mRooms[part.mRoomIndex]);
            } else {
                CMini3D::selectWhiteTexture(ETextureStage(3));
            }
        } else if (lightingClass == 2) {
            CMini3D::setMultiTextureBlend(EMultiTextureBlend(setdraw::classBlend(*info, 2)));
        }
        if (info->options.lightingPath == 2 && setdraw::isPerPixelLit(*material)) {
            setdraw::applyLightContext(part, *info->displayList);
        }
    } else if (mode == 4) {
        const CBasicLightInfo* light = info->light;
        // A precomputed light is already part of a light-mapped or vertex-lit surface, so adding
        // it here would count it twice. Parts of the other classes still take it if it reaches
        // their box.
        if (!light || (light->precomputed && (lightingClass == 1 || lightingClass == 2)) ||
            !light->isBoxVisible(part.mWorldBox)) {
            restore();
            return;
        }
    }
    // In mode 11 the mesh is drawn with whatever material state is current.
    if (mode != 11) {
        material->select();
    }
    mesh->render();
    restore();
}

void CPortalSet::renderDoorwayCallback(SDisplayListCallbackInfo* info) {
    const int savedPolyFlag = CMini3D::polyFlag;
    CMini3D::polyFlag = 64;
    const CDisplayListNode& node = *info->node;
    // The box is rebuilt around the origin; the node's centre and orientation put it in place
    // further down.
    const CBoundingBox3D box(-node.halfExtents, node.halfExtents);
    uint32_t colour = 0xC8640000u;
    if (SDoorway::isDegenerate(box)) {
        // Bit 14 of the time flips every 16384 ticks, so a degenerate doorway blinks between two
        // colours. It is also drawn by its own renderDebug, in addition to the box.
        if (getTime() & (1u << 14)) {
            colour = 0xFFFF00FFu;
        }
        const int d = int(reinterpret_cast<intptr_t>(node.userData));
        if (gPortalSet && d >= 0 && d < gPortalSet->mNumDoorways) {
            gPortalSet->mDoorways[d].renderDebug(colour);
        }
    }
    const uint32_t savedColour = CMini3D::constantColorARGB;
    CMini3D::setARGB(colour);
    CMini3D::setOrigin(node.centre);
    CMini3D::instance(node.orientation, CVector(0.0f, 0.0f, 0.0f));
    // Without an editor object no box is drawn, but the state changes around it are still undone.
    if (gEd) {
        gEd->drawBoxSolid(box);
    }
    CMini3D::instanceRestore();
    CMini3D::setARGB(savedColour);
    CMini3D::setOrigin(CVector(0.0f, 0.0f, 0.0f));
    CMini3D::polyFlag = savedPolyFlag;
}

// Clears once according to the kind of scene, then draws at most one sky, and clears a second time
// only if no sky was drawn. With a null info or scene there is no sky, so both clears run.
void CPortalSet::clearDisplayList(SDisplayListCallbackInfo* info, bool drawSky) {
    ProfileScope scope(tagClear);
    const CDisplayListScene* scene = info ? info->scene : nullptr;
    const uint32_t savedColour = CMini3D::constantColorARGB;
    if (mClearMode) {
        CMini3D::clear(41);
    } else if (scene && (scene->kind == kSceneMirror || scene->mirror)) {
        // The colour is changed for this clear only and put back, so that later drawing does not
        // inherit it.
        CMini3D::setARGB(0u);
        CMini3D::clear(27);
        CMini3D::setARGB(savedColour);
    } else {
        CMini3D::clear(2);
    }
    bool skyDrawn = false;
    if (drawSky && scene && !gSkyBox.isEmpty()) {
        // The first visible room that shows the sky decides the layer, and the loop ends there.
        // Room numbers out of range are skipped like rooms without sky.
        for (int i = 0; i < scene->visibility.mNumVisibleRooms && !skyDrawn; ++i) {
            const int r = scene->visibility.mVisibleRooms[i];
            const CRoom* room = r >= 0 && r < mNumRooms ? mRooms[r] : nullptr;
            if (!room || !room->mShowsSky) {
                continue;
            }
            gSkyBox.draw(room->mSkyLayer);
            // Water goes over the sky only if that same room is outdoor, water is enabled and the
            // level is below 1.
            if (room->mOutdoor && getWaterEnable() && mWaterOverSkyLevel < 1.0f) {
                gWater.renderOverSkyBox();
            }
            skyDrawn = true;
        }
    }
    if (!skyDrawn) {
        // Fog has to be both enabled and allowed to choose the first clear; with either off, the
        // clear uses colour 0.
        if (mFogEnabled && mFogAllowed) {
            CMini3D::clear(41);
        } else {
            CMini3D::setARGB(0u);
            CMini3D::clear(25);
            CMini3D::setARGB(savedColour);
        }
    }
}
