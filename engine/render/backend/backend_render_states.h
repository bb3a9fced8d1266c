// The back end's per-draw render-state set-up and its vertex formats: the engine's vertex
// descriptors, the GX vertex formats, and the translation of the back end's state globals into
// GX state, sending only what changed since the previous draw.
#pragma once

#include "platform/gx/gx.h"

#include <cstdint>

struct SGCPacketHeader;

// The layout of one vertex structure of the front end.
class CVertexDesc {
  public:
    struct SComponent {
        int32_t offset; // -1 when absent
        int32_t kind;   // 2, 3, 4 floats; 7 bone indices; 8 bone weights; 9 32-bit colour
    };
    int32_t stride;
    int32_t flags; // bit 0 position, 2 transformed position, 3 normal, 4 coordinates, 11 colour
    int32_t reserved;
    SComponent components[22];
};

// True while the water draws with its planar reflection texture: the reflection's texture
// matrix mirrors its x axis only when this is false. Disabling the reflection's texture stage
// sets it too.
extern bool gUsePlanarReflectionUVMapping;

extern const CVertexDesc* gVertexDescList;
extern const CVertexDesc* kSVertexDesc;
extern const CVertexDesc* kSD3DLVertexDesc;
extern const CVertexDesc* kSBoneVertexDesc;
extern const CVertexDesc* kSBoneVertexEditorDesc;
extern const CVertexDesc* kSD3DTLVertexDesc;
extern const CVertexDesc* kSVertexStencilDesc;
extern const CVertexDesc* kSVertexBasisDesc;
extern const CVertexDesc* kSVertexEditorDesc;

// The vertex layout of a draw.
enum EWiiVertexType {
    eWiiVertexNormalTex = 0,      // position, normal, one coordinate pair
    eWiiVertexColorTex = 1,       // position, colour, one coordinate pair
    eWiiVertexNormalColorTex = 2, // position, normal, colour, one coordinate pair
    eWiiVertexPacket = 3,         // described by a render-packet header
};

// Vertex data flags of a draw.
enum : uint32_t {
    kVtxNormal = 1u << 3,
    kVtxTexCoord1 = 1u << 5,
    kVtxTexCoord2 = 1u << 6,
    kVtxNBT = 1u << 7,
    kVtxLightMap = 1u << 10,
    kVtxColor = 1u << 17,
    kVtxColor0Alpha = 1u << 18,
    kVtxColor1 = 1u << 19,
};

// Render-state flags of a draw.
enum : int {
    kRenderFog = 0x08,
    kRenderBlend = 0x20,
    kRenderDepthTest = 0x40,
    kRenderDepthWrite = 0x80,
};

// Material options (set with the material).
extern bool materialUseVertexAlpha;
extern bool materialUseFoliageLighting;
extern float materialEmbossTexelOffset;
extern int materialUVChannels; // bits 8-9: layer 1's coordinate set, bits 14-15: layer 2's

// Light objects and what was last sent of them.
extern GXLightObj light[8];
extern float directionalLightVector[8][3];
extern GXColor directionalLightColor[8];
extern const float kOmniLightMinLightLevel;

// Texture matrices beside the texture table's transforms.
extern Mtx texMat3x4; // projected texture
extern float falloffTexMat2x4[2][4];
extern Mtx planarTexMat3x4; // planar reflection

// Set after another user had the GPU: the next set-up sends everything.
extern bool forceStateChanges;
// Set by the direct skinning path for its own draw: position and normal are direct attributes.
extern bool directSkeletalPosNormMode;

// What one set-up sent, as bits; for statistics and tests.
enum ERenderStateSend : uint32_t {
    eSentBlend = 1u << 0,
    eSentFog = 1u << 1,
    eSentDepth = 1u << 2,
    eSentTextures = 1u << 3,
    eSentTev = 1u << 4,
    eSentLights = 1u << 5,
    eSentChannels = 1u << 6,
    eSentColours = 1u << 7,
    eSentVertexFormat = 1u << 8,
    eSentMatrices = 1u << 9,
};
uint32_t lastRenderStateSends();

// Prepares the GX state of one draw; the header is null unless the type is a packet's.
void setRenderStates(int flags, EWiiVertexType type, const SGCPacketHeader* header);
// Selects the vertex descriptor (and a packet's format 7) for the next draw.
void setVertexType(EWiiVertexType type, const SGCPacketHeader* header);
void setupVertexDescs();
void initVertexDescs();
// The TEV was programmed behind the set-up's back: the next set-up builds its program again.
void invalidateTevProgram();
// Forgets every remembered decision (start-up and tests): the next set-up sends everything.
void resetRenderStateMemory();
