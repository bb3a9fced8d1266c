// The console graphics processor's interface as the engine calls it, on the host's OpenGL 3.3
// core profile through EGL (Mesa's surfaceless platform: no display, no window). Commands run
// as they are issued into an offscreen embedded frame buffer (EFB: RGB8, no destination alpha,
// 24-bit depth). Combiner, texture-coordinate, lighting, fog and alpha state become generated
// GLSL programs cached by a key of that state; GL state is set only when it changes. The byte
// encodings of display lists, vertex arrays, textures, palettes and copies are in README.md.
#pragma once

#include "platform/os/os.h"
#include "platform/vi/vi.h"

#include <cstdint>

typedef float Mtx[3][4];
typedef float Mtx44[4][4];
typedef float (*MtxPtr)[4];

struct GXColorS10 {
    int16_t r, g, b, a;
};

// ---- Enumerations --------------------------------------------------------------------------
enum GXBool : uint8_t { GX_FALSE = 0, GX_TRUE = 1 };
enum { GX_DISABLE = 0, GX_ENABLE = 1 };

enum GXAttr {
    GX_VA_PNMTXIDX = 0,
    GX_VA_TEX0MTXIDX,
    GX_VA_TEX1MTXIDX,
    GX_VA_TEX2MTXIDX,
    GX_VA_TEX3MTXIDX,
    GX_VA_TEX4MTXIDX,
    GX_VA_TEX5MTXIDX,
    GX_VA_TEX6MTXIDX,
    GX_VA_TEX7MTXIDX,
    GX_VA_POS = 9,
    GX_VA_NRM,
    GX_VA_CLR0,
    GX_VA_CLR1,
    GX_VA_TEX0,
    GX_VA_TEX1,
    GX_VA_TEX2,
    GX_VA_TEX3,
    GX_VA_TEX4,
    GX_VA_TEX5,
    GX_VA_TEX6,
    GX_VA_TEX7,
    GX_VA_NBT = 25, // normal, binormal and tangent in one attribute
    GX_VA_MAX_ATTR = 26,
    GX_VA_NULL = 0xff
};
enum GXAttrType { GX_NONE = 0, GX_DIRECT, GX_INDEX8, GX_INDEX16 };
struct GXVtxDescList {
    GXAttr attr;
    GXAttrType type;
};

enum GXCompCnt {
    GX_POS_XY = 0,
    GX_POS_XYZ = 1,
    GX_NRM_XYZ = 0,
    GX_NRM_NBT = 1,
    GX_NRM_NBT3 = 2,
    GX_CLR_RGB = 0,
    GX_CLR_RGBA = 1,
    GX_TEX_S = 0,
    GX_TEX_ST = 1
};
enum GXCompType {
    GX_U8 = 0,
    GX_S8,
    GX_U16,
    GX_S16,
    GX_F32,
    GX_RGB565 = 0,
    GX_RGB8,
    GX_RGBX8,
    GX_RGBA4,
    GX_RGBA6,
    GX_RGBA8
};
enum GXVtxFmt {
    GX_VTXFMT0 = 0,
    GX_VTXFMT1,
    GX_VTXFMT2,
    GX_VTXFMT3,
    GX_VTXFMT4,
    GX_VTXFMT5,
    GX_VTXFMT6,
    GX_VTXFMT7,
    GX_MAX_VTXFMT
};

enum GXPrimitive {
    GX_QUADS = 0x80,
    GX_TRIANGLES = 0x90,
    GX_TRIANGLESTRIP = 0x98,
    GX_TRIANGLEFAN = 0xA0,
    GX_LINES = 0xA8,
    GX_LINESTRIP = 0xB0,
    GX_POINTS = 0xB8
};

enum GXPosNrmMtx {
    GX_PNMTX0 = 0,
    GX_PNMTX1 = 3,
    GX_PNMTX2 = 6,
    GX_PNMTX3 = 9,
    GX_PNMTX4 = 12,
    GX_PNMTX5 = 15,
    GX_PNMTX6 = 18,
    GX_PNMTX7 = 21,
    GX_PNMTX8 = 24,
    GX_PNMTX9 = 27
};
enum GXTexMtx {
    GX_TEXMTX0 = 30,
    GX_TEXMTX1 = 33,
    GX_TEXMTX2 = 36,
    GX_TEXMTX3 = 39,
    GX_TEXMTX4 = 42,
    GX_TEXMTX5 = 45,
    GX_TEXMTX6 = 48,
    GX_TEXMTX7 = 51,
    GX_TEXMTX8 = 54,
    GX_TEXMTX9 = 57,
    GX_IDENTITY = 60
};
enum GXPTTexMtx { GX_PTTEXMTX0 = 64, GX_PTIDENTITY = 125 }; // post matrices step by 3
enum GXTexMtxType { GX_MTX3x4 = 0, GX_MTX2x4 };
enum GXProjectionType { GX_PERSPECTIVE = 0, GX_ORTHOGRAPHIC };

enum GXCullMode { GX_CULL_NONE = 0, GX_CULL_FRONT, GX_CULL_BACK, GX_CULL_ALL };
enum GXClipMode { GX_CLIP_ENABLE = 0, GX_CLIP_DISABLE = 1 };

enum GXChannelID {
    GX_COLOR0 = 0,
    GX_COLOR1,
    GX_ALPHA0,
    GX_ALPHA1,
    GX_COLOR0A0,
    GX_COLOR1A1,
    GX_COLOR_ZERO,
    GX_ALPHA_BUMP,
    GX_ALPHA_BUMPN,
    GX_COLOR_NULL = 0xff
};
enum GXColorSrc { GX_SRC_REG = 0, GX_SRC_VTX };
enum GXLightID {
    GX_LIGHT0 = 0x01,
    GX_LIGHT1 = 0x02,
    GX_LIGHT2 = 0x04,
    GX_LIGHT3 = 0x08,
    GX_LIGHT4 = 0x10,
    GX_LIGHT5 = 0x20,
    GX_LIGHT6 = 0x40,
    GX_LIGHT7 = 0x80,
    GX_LIGHT_NULL = 0
};
enum GXDiffuseFn { GX_DF_NONE = 0, GX_DF_SIGN, GX_DF_CLAMP };
enum GXAttnFn { GX_AF_SPEC = 0, GX_AF_SPOT, GX_AF_NONE };
enum GXSpotFn { GX_SP_OFF = 0, GX_SP_FLAT, GX_SP_COS, GX_SP_COS2, GX_SP_SHARP, GX_SP_RING1, GX_SP_RING2 };
enum GXDistAttnFn { GX_DA_OFF = 0, GX_DA_GENTLE, GX_DA_MEDIUM, GX_DA_STEEP };

// A light object: colour, position and direction in view space, angle and distance factors.
struct GXLightObj {
    GXColor color;
    float pos[3];
    float dir[3];
    float a[3]; // angle attenuation a0 + a1 cos + a2 cos^2
    float k[3]; // distance attenuation k0 + k1 d + k2 d^2
};

enum GXTexCoordID {
    GX_TEXCOORD0 = 0,
    GX_TEXCOORD1,
    GX_TEXCOORD2,
    GX_TEXCOORD3,
    GX_TEXCOORD4,
    GX_TEXCOORD5,
    GX_TEXCOORD6,
    GX_TEXCOORD7,
    GX_TEXCOORD_NULL = 0xff
};
enum GXTexGenType {
    GX_TG_MTX3x4 = 0,
    GX_TG_MTX2x4,
    GX_TG_BUMP0,
    GX_TG_BUMP1,
    GX_TG_BUMP2,
    GX_TG_BUMP3,
    GX_TG_BUMP4,
    GX_TG_BUMP5,
    GX_TG_BUMP6,
    GX_TG_BUMP7,
    GX_TG_SRTG
};
enum GXTexGenSrc {
    GX_TG_POS = 0,
    GX_TG_NRM,
    GX_TG_BINRM,
    GX_TG_TANGENT,
    GX_TG_TEX0,
    GX_TG_TEX1,
    GX_TG_TEX2,
    GX_TG_TEX3,
    GX_TG_TEX4,
    GX_TG_TEX5,
    GX_TG_TEX6,
    GX_TG_TEX7,
    GX_TG_TEXCOORD0,
    GX_TG_TEXCOORD1,
    GX_TG_TEXCOORD2,
    GX_TG_TEXCOORD3,
    GX_TG_TEXCOORD4,
    GX_TG_TEXCOORD5,
    GX_TG_TEXCOORD6,
    GX_TG_COLOR0,
    GX_TG_COLOR1
};

enum GXTevStageID {
    GX_TEVSTAGE0 = 0,
    GX_TEVSTAGE1,
    GX_TEVSTAGE2,
    GX_TEVSTAGE3,
    GX_TEVSTAGE4,
    GX_TEVSTAGE5,
    GX_TEVSTAGE6,
    GX_TEVSTAGE7,
    GX_TEVSTAGE8,
    GX_TEVSTAGE9,
    GX_TEVSTAGE10,
    GX_TEVSTAGE11,
    GX_TEVSTAGE12,
    GX_TEVSTAGE13,
    GX_TEVSTAGE14,
    GX_TEVSTAGE15,
    GX_MAX_TEVSTAGE
};
enum GXTexMapID {
    GX_TEXMAP0 = 0,
    GX_TEXMAP1,
    GX_TEXMAP2,
    GX_TEXMAP3,
    GX_TEXMAP4,
    GX_TEXMAP5,
    GX_TEXMAP6,
    GX_TEXMAP7,
    GX_MAX_TEXMAP,
    GX_TEXMAP_NULL = 0xff
};
enum GXTevColorArg {
    GX_CC_CPREV = 0,
    GX_CC_APREV,
    GX_CC_C0,
    GX_CC_A0,
    GX_CC_C1,
    GX_CC_A1,
    GX_CC_C2,
    GX_CC_A2,
    GX_CC_TEXC,
    GX_CC_TEXA,
    GX_CC_RASC,
    GX_CC_RASA,
    GX_CC_ONE,
    GX_CC_HALF,
    GX_CC_KONST,
    GX_CC_ZERO
};
enum GXTevAlphaArg { GX_CA_APREV = 0, GX_CA_A0, GX_CA_A1, GX_CA_A2, GX_CA_TEXA, GX_CA_RASA, GX_CA_KONST, GX_CA_ZERO };
enum GXTevOp { GX_TEV_ADD = 0, GX_TEV_SUB };
enum GXTevBias { GX_TB_ZERO = 0, GX_TB_ADDHALF, GX_TB_SUBHALF };
enum GXTevScale { GX_CS_SCALE_1 = 0, GX_CS_SCALE_2, GX_CS_SCALE_4, GX_CS_DIVIDE_2 };
enum GXTevRegID { GX_TEVPREV = 0, GX_TEVREG0, GX_TEVREG1, GX_TEVREG2 };
enum GXTevMode { GX_MODULATE = 0, GX_DECAL, GX_BLEND, GX_REPLACE, GX_PASSCLR };
enum GXTevKColorID { GX_KCOLOR0 = 0, GX_KCOLOR1, GX_KCOLOR2, GX_KCOLOR3 };
enum GXTevKColorSel {
    GX_TEV_KCSEL_8_8 = 0x00,
    GX_TEV_KCSEL_7_8,
    GX_TEV_KCSEL_6_8,
    GX_TEV_KCSEL_5_8,
    GX_TEV_KCSEL_4_8,
    GX_TEV_KCSEL_3_8,
    GX_TEV_KCSEL_2_8,
    GX_TEV_KCSEL_1_8,
    GX_TEV_KCSEL_K0 = 0x0C,
    GX_TEV_KCSEL_K1,
    GX_TEV_KCSEL_K2,
    GX_TEV_KCSEL_K3,
    GX_TEV_KCSEL_K0_R = 0x10,
    GX_TEV_KCSEL_K1_R,
    GX_TEV_KCSEL_K2_R,
    GX_TEV_KCSEL_K3_R,
    GX_TEV_KCSEL_K0_G,
    GX_TEV_KCSEL_K1_G,
    GX_TEV_KCSEL_K2_G,
    GX_TEV_KCSEL_K3_G,
    GX_TEV_KCSEL_K0_B,
    GX_TEV_KCSEL_K1_B,
    GX_TEV_KCSEL_K2_B,
    GX_TEV_KCSEL_K3_B,
    GX_TEV_KCSEL_K0_A,
    GX_TEV_KCSEL_K1_A,
    GX_TEV_KCSEL_K2_A,
    GX_TEV_KCSEL_K3_A
};
enum GXTevKAlphaSel {
    GX_TEV_KASEL_8_8 = 0x00,
    GX_TEV_KASEL_7_8,
    GX_TEV_KASEL_6_8,
    GX_TEV_KASEL_5_8,
    GX_TEV_KASEL_4_8,
    GX_TEV_KASEL_3_8,
    GX_TEV_KASEL_2_8,
    GX_TEV_KASEL_1_8,
    GX_TEV_KASEL_K0_R = 0x10,
    GX_TEV_KASEL_K1_R,
    GX_TEV_KASEL_K2_R,
    GX_TEV_KASEL_K3_R,
    GX_TEV_KASEL_K0_G,
    GX_TEV_KASEL_K1_G,
    GX_TEV_KASEL_K2_G,
    GX_TEV_KASEL_K3_G,
    GX_TEV_KASEL_K0_B,
    GX_TEV_KASEL_K1_B,
    GX_TEV_KASEL_K2_B,
    GX_TEV_KASEL_K3_B,
    GX_TEV_KASEL_K0_A,
    GX_TEV_KASEL_K1_A,
    GX_TEV_KASEL_K2_A,
    GX_TEV_KASEL_K3_A
};
enum GXTevSwapSel { GX_TEV_SWAP0 = 0, GX_TEV_SWAP1, GX_TEV_SWAP2, GX_TEV_SWAP3 };
enum GXTevColorChan { GX_CH_RED = 0, GX_CH_GREEN, GX_CH_BLUE, GX_CH_ALPHA };

enum GXCompare { GX_NEVER = 0, GX_LESS, GX_EQUAL, GX_LEQUAL, GX_GREATER, GX_NEQUAL, GX_GEQUAL, GX_ALWAYS };
enum GXAlphaOp { GX_AOP_AND = 0, GX_AOP_OR, GX_AOP_XOR, GX_AOP_XNOR };
enum GXBlendMode { GX_BM_NONE = 0, GX_BM_BLEND, GX_BM_LOGIC, GX_BM_SUBTRACT };
enum GXBlendFactor {
    GX_BL_ZERO = 0,
    GX_BL_ONE,
    GX_BL_SRCCLR, // as a source factor: the destination colour
    GX_BL_INVSRCCLR,
    GX_BL_SRCALPHA,
    GX_BL_INVSRCALPHA,
    GX_BL_DSTALPHA,
    GX_BL_INVDSTALPHA,
    GX_BL_DSTCLR = GX_BL_SRCCLR,
    GX_BL_INVDSTCLR = GX_BL_INVSRCCLR
};
enum GXLogicOp {
    GX_LO_CLEAR = 0,
    GX_LO_AND,
    GX_LO_REVAND,
    GX_LO_COPY,
    GX_LO_INVAND,
    GX_LO_NOOP,
    GX_LO_XOR,
    GX_LO_OR,
    GX_LO_NOR,
    GX_LO_EQUIV,
    GX_LO_INV,
    GX_LO_REVOR,
    GX_LO_INVCOPY,
    GX_LO_INVOR,
    GX_LO_NAND,
    GX_LO_SET
};
enum GXFogType {
    GX_FOG_NONE = 0,
    GX_FOG_PERSP_LIN = 2,
    GX_FOG_PERSP_EXP = 4,
    GX_FOG_PERSP_EXP2 = 5,
    GX_FOG_PERSP_REVEXP = 6,
    GX_FOG_PERSP_REVEXP2 = 7,
    GX_FOG_ORTHO_LIN = 10,
    GX_FOG_ORTHO_EXP = 12,
    GX_FOG_ORTHO_EXP2 = 13,
    GX_FOG_ORTHO_REVEXP = 14,
    GX_FOG_ORTHO_REVEXP2 = 15
};
enum GXPixelFmt { GX_PF_RGB8_Z24 = 0, GX_PF_RGBA6_Z24, GX_PF_RGB565_Z16 };
enum GXZFmt16 { GX_ZC_LINEAR = 0, GX_ZC_NEAR, GX_ZC_MID, GX_ZC_FAR };
enum GXGamma { GX_GM_1_0 = 0, GX_GM_1_7, GX_GM_2_2 };

enum GXTexFmt {
    GX_TF_I4 = 0x0,
    GX_TF_I8 = 0x1,
    GX_TF_IA4 = 0x2,
    GX_TF_IA8 = 0x3,
    GX_TF_RGB565 = 0x4,
    GX_TF_RGB5A3 = 0x5,
    GX_TF_RGBA8 = 0x6,
    GX_TF_C4 = 0x8,
    GX_TF_C8 = 0x9,
    GX_TF_C14X2 = 0xA,
    GX_TF_CMPR = 0xE
};
enum GXTlutFmt { GX_TL_IA8 = 0, GX_TL_RGB565, GX_TL_RGB5A3 };
enum GXTlut { GX_TLUT0 = 0, GX_TLUT1, GX_TLUT2, GX_TLUT3, GX_TLUT4, GX_TLUT5, GX_TLUT6, GX_TLUT7, GX_MAX_TLUT = 16 };
enum GXTexWrapMode { GX_CLAMP = 0, GX_REPEAT, GX_MIRROR };
enum GXTexFilter { GX_NEAR = 0, GX_LINEAR, GX_NEAR_MIP_NEAR, GX_LIN_MIP_NEAR, GX_NEAR_MIP_LIN, GX_LIN_MIP_LIN };
enum GXAnisotropy { GX_ANISO_1 = 0, GX_ANISO_2, GX_ANISO_4 };

// Texture and palette objects: the caller's storage, filled by the Init calls. Callers size
// that storage as the console does (32 and 12 bytes), so the objects must fit in it.
struct GXTexObj {
    void* data;
    uint16_t width, height;
    uint8_t format, wrapS, wrapT, mipmap;
    uint8_t minFilter, magFilter, tlut, isCI;
    float minLod, maxLod, lodBias;
};
#pragma pack(push, 4)
struct GXTlutObj {
    void* data;
    uint16_t entries;
    uint8_t format, pad;
};
#pragma pack(pop)
static_assert(sizeof(GXTexObj) <= 32, "a texture object lives in 32 bytes");
static_assert(sizeof(GXTlutObj) <= 12, "a palette object lives in 12 bytes");

// ---- FIFO, synchronisation and breakpoints ---------------------------------------------------
struct GXFifoObj {
    uint8_t* base;
    uint32_t size;
    uint32_t hiWater, loWater;
    uint8_t* readPtr;
    uint8_t* writePtr;
    uint32_t pad[2];
};
typedef void (*GXBreakPtCallback)();
typedef void (*GXDrawSyncCallback)(uint16_t token);

// Brings the EGL context and the EFB up on the first call; every call resets GX state to the
// defaults. Returns the default FIFO object (over the given buffer).
GXFifoObj* GXInit(void* base, uint32_t size);
void GXInitFifoBase(GXFifoObj* fifo, void* base, uint32_t size);
void GXInitFifoPtrs(GXFifoObj* fifo, void* readPtr, void* writePtr);
void GXInitFifoLimits(GXFifoObj* fifo, uint32_t hiWater, uint32_t loWater);
void GXSetCPUFifo(GXFifoObj* fifo);
void GXSetGPFifo(GXFifoObj* fifo);
bool GXGetCPUFifo(GXFifoObj* fifo); // false when no CPU FIFO is attached
void GXGetFifoPtrs(GXFifoObj* fifo, void** readPtr, void** writePtr);
void GXFlush();
void GXDrawDone();
void GXPixModeSync();
void GXSetDrawSync(uint16_t token);
uint16_t GXReadDrawSync();
GXBreakPtCallback GXSetBreakPtCallback(GXBreakPtCallback callback);
// The processor reaches a breakpoint at once, or after the delay a test has set.
void GXEnableBreakPt(void* writePtr);
void GXDisableBreakPt();

// ---- Vertices ---------------------------------------------------------------------------------
void GXClearVtxDesc();
void GXSetVtxDesc(GXAttr attr, GXAttrType type);
void GXSetVtxDescv(const GXVtxDescList* list); // up to GX_VA_NULL
void GXGetVtxDescv(GXVtxDescList* list);       // present attributes, then GX_VA_NULL
void GXSetVtxAttrFmt(GXVtxFmt format, GXAttr attr, GXCompCnt count, GXCompType type, uint8_t fraction);
void GXSetArray(GXAttr attr, const void* base, uint8_t stride);
void GXInvalidateVtxCache();

void GXBegin(GXPrimitive type, GXVtxFmt format, uint16_t vertexCount);
void GXEnd();
void GXPosition3f32(float x, float y, float z);
void GXPosition2f32(float x, float y);
void GXPosition3s16(int16_t x, int16_t y, int16_t z);
void GXPosition3u8(uint8_t x, uint8_t y, uint8_t z);
void GXPosition1x8(uint8_t index);
void GXPosition1x16(uint16_t index);
void GXMatrixIndex1x8(uint8_t index);
void GXNormal3f32(float x, float y, float z);
void GXNormal3s16(int16_t x, int16_t y, int16_t z);
void GXNormal3s8(int8_t x, int8_t y, int8_t z);
void GXNormal1x8(uint8_t index);
void GXNormal1x16(uint16_t index);
void GXColor4u8(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
void GXColor3u8(uint8_t r, uint8_t g, uint8_t b);
void GXColor1u32(uint32_t rgba); // 0xRRGGBBAA
void GXColor1x8(uint8_t index);
void GXColor1x16(uint16_t index);
void GXTexCoord2f32(float s, float t);
void GXTexCoord2s16(int16_t s, int16_t t);
void GXTexCoord2u16(uint16_t s, uint16_t t);
void GXTexCoord1x8(uint8_t index);
void GXTexCoord1x16(uint16_t index);
void GXCallDisplayList(const void* list, uint32_t bytes);

// ---- Transforms, viewport, clipping -----------------------------------------------------------
void GXSetProjection(const Mtx44 mtx, GXProjectionType type);
void GXLoadPosMtxImm(const Mtx mtx, uint32_t id);
void GXLoadNrmMtxImm(const Mtx mtx, uint32_t id);
void GXLoadTexMtxImm(const Mtx mtx, uint32_t id, GXTexMtxType type);
void GXSetCurrentMtx(uint32_t id);
void GXSetViewport(float x, float y, float width, float height, float nearZ, float farZ);
void GXSetViewportJitter(float x, float y, float width, float height, float nearZ, float farZ, uint32_t field);
void GXSetScissor(uint32_t left, uint32_t top, uint32_t width, uint32_t height);
void GXSetScissorBoxOffset(int32_t x, int32_t y);
void GXSetCullMode(GXCullMode mode);
void GXSetClipMode(GXClipMode mode);

// ---- Channels and lights ----------------------------------------------------------------------
void GXSetNumChans(uint8_t count);
void GXSetChanCtrl(GXChannelID chan, bool enable, GXColorSrc ambSrc, GXColorSrc matSrc, uint32_t lightMask,
                   GXDiffuseFn diffuse, GXAttnFn attn);
void GXSetChanAmbColor(GXChannelID chan, GXColor color);
void GXSetChanMatColor(GXChannelID chan, GXColor color);
void GXInitLightColor(GXLightObj* light, GXColor color);
void GXInitLightPos(GXLightObj* light, float x, float y, float z);
void GXInitLightDir(GXLightObj* light, float nx, float ny, float nz);
void GXInitSpecularDir(GXLightObj* light, float nx, float ny, float nz);
void GXInitLightAttn(GXLightObj* light, float a0, float a1, float a2, float k0, float k1, float k2);
void GXInitLightDistAttn(GXLightObj* light, float refDistance, float refBrightness, GXDistAttnFn fn);
void GXInitLightSpot(GXLightObj* light, float cutoff, GXSpotFn fn);
void GXLoadLightObjImm(const GXLightObj* light, GXLightID id);

// ---- Texture coordinates and the combiner -----------------------------------------------------
void GXSetNumTexGens(uint8_t count);
void GXSetTexCoordGen2(GXTexCoordID dst, GXTexGenType type, GXTexGenSrc src, uint32_t mtx, bool normalize,
                       uint32_t postMtx);
void GXSetTexCoordGen(GXTexCoordID dst, GXTexGenType type, GXTexGenSrc src, uint32_t mtx);
void GXSetNumTevStages(uint8_t count);
void GXSetTevOp(GXTevStageID stage, GXTevMode mode);
void GXSetTevColorIn(GXTevStageID stage, GXTevColorArg a, GXTevColorArg b, GXTevColorArg c, GXTevColorArg d);
void GXSetTevAlphaIn(GXTevStageID stage, GXTevAlphaArg a, GXTevAlphaArg b, GXTevAlphaArg c, GXTevAlphaArg d);
void GXSetTevColorOp(GXTevStageID stage, GXTevOp op, GXTevBias bias, GXTevScale scale, bool clamp, GXTevRegID out);
void GXSetTevAlphaOp(GXTevStageID stage, GXTevOp op, GXTevBias bias, GXTevScale scale, bool clamp, GXTevRegID out);
void GXSetTevOrder(GXTevStageID stage, GXTexCoordID coord, uint32_t map, GXChannelID color);
void GXSetTevColor(GXTevRegID reg, GXColor color);
void GXSetTevColorS10(GXTevRegID reg, GXColorS10 color);
void GXSetTevKColor(GXTevKColorID reg, GXColor color);
void GXSetTevKColorSel(GXTevStageID stage, GXTevKColorSel sel);
void GXSetTevKAlphaSel(GXTevStageID stage, GXTevKAlphaSel sel);
void GXSetTevSwapMode(GXTevStageID stage, GXTevSwapSel rasSel, GXTevSwapSel texSel);
void GXSetTevSwapModeTable(GXTevSwapSel table, GXTevColorChan red, GXTevColorChan green, GXTevColorChan blue,
                           GXTevColorChan alpha);

// ---- Pixel operations -------------------------------------------------------------------------
void GXSetAlphaCompare(GXCompare comp0, uint8_t ref0, GXAlphaOp op, GXCompare comp1, uint8_t ref1);
void GXSetZMode(bool compare, GXCompare func, bool update);
void GXSetZCompLoc(bool beforeTexture);
void GXSetBlendMode(GXBlendMode type, GXBlendFactor src, GXBlendFactor dst, GXLogicOp op);
void GXSetColorUpdate(bool update);
void GXSetAlphaUpdate(bool update);
void GXSetDither(bool dither);
void GXSetPixelFmt(GXPixelFmt format, GXZFmt16 zFormat);
void GXSetFog(GXFogType type, float startZ, float endZ, float nearZ, float farZ, GXColor color);

// ---- Textures and palettes --------------------------------------------------------------------
uint32_t GXGetTexBufferSize(uint16_t width, uint16_t height, uint32_t format, bool mipmap, uint8_t maxLod);
void GXInitTexObj(GXTexObj* obj, void* data, uint16_t width, uint16_t height, GXTexFmt format, GXTexWrapMode wrapS,
                  GXTexWrapMode wrapT, bool mipmap);
void GXInitTexObjCI(GXTexObj* obj, void* data, uint16_t width, uint16_t height, GXTexFmt format, GXTexWrapMode wrapS,
                    GXTexWrapMode wrapT, bool mipmap, uint32_t tlut);
void GXInitTexObjLOD(GXTexObj* obj, GXTexFilter minFilter, GXTexFilter magFilter, float minLod, float maxLod,
                     float lodBias, bool biasClamp, bool edgeLod, GXAnisotropy aniso);
void GXInitTexObjWrapMode(GXTexObj* obj, GXTexWrapMode wrapS, GXTexWrapMode wrapT);
void GXInitTexObjTlut(GXTexObj* obj, uint32_t tlut);
void GXLoadTexObj(const GXTexObj* obj, GXTexMapID map);
void GXInitTlutObj(GXTlutObj* obj, void* lut, GXTlutFmt format, uint16_t entries);
void GXLoadTlut(const GXTlutObj* obj, uint32_t tlut);
void GXInvalidateTexAll();

// ---- Copies out of the EFB ----------------------------------------------------------------------
void GXSetCopyClear(GXColor color, uint32_t z); // z: 24 bits, 0xFFFFFF the farthest
void GXSetDispCopySrc(uint16_t left, uint16_t top, uint16_t width, uint16_t height);
void GXSetDispCopyDst(uint16_t width, uint16_t height);
float GXSetDispCopyYScale(float scale); // returns the resulting XFB height as a float
void GXSetDispCopyGamma(GXGamma gamma);
void GXSetCopyFilter(bool antiAlias, const uint8_t samplePattern[12][2], bool verticalFilter, const uint8_t vFilter[7]);
void GXCopyDisp(void* dest, bool clear);
void GXSetTexCopySrc(uint16_t left, uint16_t top, uint16_t width, uint16_t height);
void GXSetTexCopyDst(uint16_t width, uint16_t height, GXTexFmt format, bool mipmap);
void GXCopyTex(void* dest, bool clear);

// ---- Render modes -------------------------------------------------------------------------------
extern GXRenderModeObj GXNtsc480IntDf;
extern GXRenderModeObj GXNtsc480Prog;
extern GXRenderModeObj GXPal528IntDf;
extern GXRenderModeObj GXEurgb60Hz480IntDf;
extern GXRenderModeObj GXEurgb60Hz480ProgSoft;
extern GXRenderModeObj GXMpal480IntDf;
extern GXRenderModeObj GXMpal480ProgSoft;
// Lines off the top and bottom (and columns off the sides); the VI origin moves in.
void GXAdjustForOverscan(const GXRenderModeObj* in, GXRenderModeObj* out, uint16_t horizontal, uint16_t vertical);

// ---- Host queries and test controls -------------------------------------------------------------
// True once GXInit found EGL and made its context; false: the program said so once and draws
// nothing.
bool GXHostHasContext();
// Whether GX's context is this thread's current one; making it so again after a host output
// (the window's renderer) drew on this thread with a context of its own. The context keeps its
// GL state, so GX's caches stay right.
bool GXHostContextIsCurrent();
void GXHostMakeContextCurrent();
// Display copies and texture copies keep their pixels on the GPU until their memory is read:
// this writes out those that overlap [memory, memory + bytes) (all of them for null). GXDrawDone
// does it for every display copy (not for texture copies), and GX itself before it reads memory
// (textures) or writes it (copies); other readers of a frame buffer (frame images) and of a
// texture copy's texels on the processor call it first.
void GXHostFinishCopies(const void* memory, uint32_t bytes);
// Reads the EFB as rows of RGB bytes, top row first (width x height of the EFB).
void GXHostReadEFB(uint8_t* rgb, int x, int y, int width, int height);
// The depth under one EFB pixel, 0 (nearest) to 0xFFFFFF.
uint32_t GXHostReadDepth(int x, int y);
int GXHostEFBWidth();
int GXHostEFBHeight();
// Ticks the processor needs, after a breakpoint is armed, before it fires (0: at once).
void GXHostSetBreakPtDelay(OSTime ticks);
// Runs the processor as far as the clock allows now (fires a due breakpoint).
void GXHostPoll();
// The GXBegin calls so far and the last one's primitive, vertex format and vertex count.
struct SHostBegin {
    int count, primitive, format, vertexCount;
};
SHostBegin GXHostLastBegin();
// For measurements beside GX on the same context: makes GX's GL context current with the EFB
// bound, so that the caller can draw with OpenGL directly (false without a context). After
// such drawing GXHostEndDirectGL makes GX forget the GL state it had sent.
bool GXHostBeginDirectGL();
void GXHostEndDirectGL();
// Shader programs built so far; the cache lets repeated state reuse them.
int GXHostProgramCount();
// Drops every built program, so the next draws build theirs again.
void GXHostForgetPrograms();
// Builds the programs of the commonly used states ahead of the first frame.
void GXHostWarmShaders();
// What GX has asked of GL since GXInit, for measuring where a frame's time goes: primitives
// drawn, flat quads drawn as fills (a probed pixel and a rectangle fill), shader programs
// built, texture levels decoded and uploaded, and reads of pixels back from the GPU.
struct SHostGXCounts {
    long draws, fills, programs, textureUploads, readBacks;
    long glDraws;     // GL draw calls made for the primitives: a run of them under one state is one
    long probes;      // fills whose pixel was drawn and read (the others took a kept probe's answer)
    long listBuffers; // display lists decoded into a GL buffer of their own (again when they changed)
};
SHostGXCounts GXHostCounts();
// On a software rasteriser a quad that gives every pixel of a rectangle one colour and depth
// (a clear drawn as a quad, a flat or faded picture) is drawn as one pixel and a fill of the
// rectangle: the same pixels for a fraction of the work. Tests turn it off to compare; returns
// the previous setting. It stays off where GL cannot fill part of a texture.
bool GXHostSetFlatFills(bool on);
// The probed pixel's colour and depth are kept for a quad drawn again under the same state (see
// gx_flat_fill.cpp); this drops the kept ones, so that the next quads are probed again.
void GXHostForgetFlatProbes();
