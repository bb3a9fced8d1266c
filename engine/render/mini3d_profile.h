// The renderer's profiling tags, registered together at static initialisation in this order;
// an operation that has one logs its begin and end events with it.
#pragma once

#include "engine/ground/diagnostics/profile.h"

// Indexes one shared array of profiling tags, so that a renderer method opens its timing scope
// with mini3DProfileTags[tag]. The values count up from 0 without gaps, so an enumerator inserted
// in the middle shifts the ones after it, and the array's definition has to list its tags in the
// same order.
enum EMini3DProfileTag {
    eTagAPIDLLsetViewport,
    eTagAPIDLLsetTransform,
    eTagAPIDLLpolyListD3DL,
    eTagAPIDLLpolyListD3DL2,
    eTagAPIDLLpolyListD3DTL,
    eTagAPIDLLpolyListV,
    eTagAPIDLLpolyListBasis,
    eTagAPIDLLpolyListEditor,
    eTagAPIDLLpolyListBone,
    eTagAPIDLLpolyListStencil,
    eTagAPIDLLpolyListMesh,
    eTagMini3DpolyListV,
    eTagMini3DpolyListBone,
    eTagMini3DpolyListMesh,
    eTagMini3DpolyListD3DL,
    eTagMini3DpolyListD3DL2,
    eTagMini3DpolyListD3DTL,
    eTagMini3DpolyListBasis,
    eTagMini3DpolyListEditor,
    eTagMini3DpolyListStencil,
    eTagMini3DquadList,
    eTagMini3DtriList,
    eTagMini3Dtoggle,
    eTagMini3DclearZBuffer,
    eTagMini3DclipTL,
    eTagMini3DshadowClip,
    eTagMini3Dclear,
    eTagMini3DlockFrame,
    eTagMini3DunlockFrame,
    eTagMini3DbeginScene,
    eTagMini3DendScene,
    eTagMini3Dinstance,
    eTagMini3DsetViewOrientation,
    eTagMini3Dgen4x4,
    eTagMini3DsetClipping,
    eTagMini3DsetClippingWithFog,
    eTagMini3DBlendVertices,
    eTagMini3dSetBoneMatrixPalette,
    eTagAPIDLLsetBoneMatrixPalette,
    eTagAPIDLLpolyList,
    eTagAPIDLLquadList,
    eTagAPIDLLtriList,
    eTagMini3D_lockMutex,
    eTagMini3D_unlockMutex,
    eTagCMini3D_setOriginAndInstance,
    // Keep this entry last: counting from 0, its value equals the number of tags above it, and it
    // sizes the array.
    eMini3DProfileTagCount
};

extern ProfileTag mini3DProfileTags[eMini3DProfileTagCount];
