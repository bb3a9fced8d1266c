// The set drawing's count of opaque parts queued by the first lit passes of a frame.
#include "engine/game/game_base.h"
#include "engine/level/portal_set.h"
#include "engine/level/room.h"
#include "engine/render/material.h"
#include "engine/render/mini3d.h"
#include "engine/render/vertex_types.h"
#include "engine/scene/display_list.h"
#include "engine/scene/dynamic_light.h"
#include "tests/support/mini3d_camera_guard.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

TEST(OpaquePartsQueued, CountsWhatTheLitPassesQueueUntilTheSetIsAddedAgain) {
    gPortalSet->unload();
    CMini3DCameraGuard camera;
    std::vector<SD3DLVertex> scratch(16384);
    void* savedScratch = CMini3D::tempVertexBuffer;
    CMini3D::tempVertexBuffer = scratch.data();
    CGameBase* savedGame = gGameBase;
    gGameBase = nullptr; // no actors to add
    gDynamicLightQueue->mCount = 0;

    // Opaque, one-bit alpha and blended materials.
    const int transparencies[3] = {0, 1, 8};
    for (int t : transparencies) {
        auto* m = new CMaterial;
        m->ready = 1;
        m->transparency = t;
        gPortalSet->mMaterials[gPortalSet->mNumMaterials++] = m;
    }
    gPortalSet->mRooms[0] = new CRoom;
    gPortalSet->mNumRooms = 1;
    gPortalSet->mBoundingBox = CBoundingBox3D(CVector(-50, -50, -50), CVector(50, 50, 50));
    CRoom& room = *gPortalSet->mRooms[0];
    const struct {
        int material;
        int flags;
        int lightingType;
    } parts[] = {
        {0, 0, 3},               // opaque: queued
        {1, 0, 3},               // one-bit alpha: queued
        {2, 0, 3},               // blended: the transparent pass draws it
        {0, kPartFlagHidden, 3}, // hidden
        {0, 0, 5},               // a sky part
        {0, 0, 3},               // opaque: queued
    };
    room.allocGeometryMemory(6, 0);
    for (int i = 0; i < 6; ++i) {
        CRenderPart& p = room.mRenderParts[i];
        p.mMaterialIndex = int16_t(parts[i].material);
        p.mFlags = parts[i].flags;
        p.mLightingType = parts[i].lightingType;
        p.mWorldBox = CBoundingBox3D(CVector(-1, -1, 9), CVector(1, 1, 11));
    }

    CDisplayList list;
    list.reset();
    SDisplayListCallbackInfo info{};
    info.reset();
    info.displayList = &list;
    info.scene = &list.scenes[0];
    info.mode = ERenderMode(0);
    list.scenes[0].visibility.mNumVisibleRooms = 1;
    list.scenes[0].visibility.mVisibleRooms[0] = 0;

    // A frame begins: the set is added to the display list, whatever earlier frames counted.
    gPortalSet->mNumOpaquePartsQueued = 17;
    gPortalSet->addToDisplayList(list);
    EXPECT_EQ(gPortalSet->mNumOpaquePartsQueued, 0);
    CPortalSet::opaqueDisplayListCallback(&info);
    EXPECT_EQ(gPortalSet->mNumOpaquePartsQueued, 3);
    // A second scene of the same frame adds its own.
    CPortalSet::opaqueDisplayListCallback(&info);
    EXPECT_EQ(gPortalSet->mNumOpaquePartsQueued, 6);
    // Passes other than the first lit one queue nothing.
    info.mode = ERenderMode(11);
    CPortalSet::opaqueDisplayListCallback(&info);
    EXPECT_EQ(gPortalSet->mNumOpaquePartsQueued, 6);
    // The next frame starts counting again.
    gPortalSet->addToDisplayList(list);
    EXPECT_EQ(gPortalSet->mNumOpaquePartsQueued, 0);

    for (int i = 0; i < gPortalSet->mNumMaterials; ++i) {
        delete gPortalSet->mMaterials[i];
        gPortalSet->mMaterials[i] = nullptr;
    }
    gPortalSet->mNumMaterials = 0;
    gPortalSet->unload();
    gGameBase = savedGame;
    CMini3D::tempVertexBuffer = savedScratch;
}

} // namespace
