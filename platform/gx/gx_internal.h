// The host GX's shared state and the helpers its source files call each other through. Not
// part of the interface: only platform/gx includes it.
#pragma once

#include "platform/gx/gx.h"

#include <cstdint>
#include <string>

namespace gxhost {

constexpr int kEfbWidth = 640;
constexpr int kEfbHeight = 528; // the tallest mode's EFB
constexpr int kMaxVertexFloats = 40;

// Float record of one gathered vertex.
enum EVertexRecord {
    kPos = 0,
    kNrm = 3,
    kBin = 6,
    kTan = 9,
    kClr0 = 12,
    kClr1 = 16,
    kTex = 20,
    kMtxIdx = 36,
    kFloats = 37
};
static_assert(kFloats <= kMaxVertexFloats, "vertex record");

struct SAttrFmt {
    uint8_t count, type, frac;
};
struct SChanCtrl {
    uint8_t enable, ambSrc, matSrc, lightMask, diffuse, attn;
};
struct STexGen {
    uint8_t type, src, normalize;
    uint32_t mtx, postMtx;
};
struct STevStage {
    uint8_t colorIn[4], alphaIn[4];
    uint8_t colorOp, colorBias, colorScale, colorClamp, colorOut;
    uint8_t alphaOp, alphaBias, alphaScale, alphaClamp, alphaOut;
    uint8_t coord, map, chan;
    uint8_t kcsel, kasel, rasSwap, texSwap;
};

// Everything the generated programs depend on; equal keys share one program.
struct SShaderKey {
    uint8_t numChans, numTexGens, numTevStages;
    uint8_t alphaComp0, alphaComp1, alphaOp;
    uint8_t fogType;
    uint8_t constMaps;  // bit per map: its texture holds one texel value, read as a constant
    SChanCtrl chans[4]; // colour 0, colour 1, alpha 0, alpha 1
    STexGen texGens[8];
    STevStage tev[16];
    uint8_t swapTable[4][4];
};

struct SState {
    // Vertices
    uint8_t vtxDesc[GX_VA_MAX_ATTR];
    SAttrFmt fmt[GX_MAX_VTXFMT][GX_VA_MAX_ATTR];
    const uint8_t* arrayBase[GX_VA_MAX_ATTR];
    uint8_t arrayStride[GX_VA_MAX_ATTR];
    // Transforms
    float posMtx[10][12];
    float nrmMtx[10][9];
    float texMtx[20][12]; // 0-9 the texture matrices, 10-19 the post matrices
    float proj[16];
    uint32_t projType;
    uint32_t currentMtx;
    float viewport[6];
    int scissor[4];
    int scissorOffset[2];
    uint8_t cull;
    // Channels, lights
    GXColor ambColor[2], matColor[2];
    GXLightObj lights[8];
    // Combiner
    GXColorS10 tevRegs[4];
    GXColor kColors[4];
    uint8_t alphaRef0, alphaRef1;
    // Pixel operations
    uint8_t zEnable, zFunc, zUpdate;
    uint8_t blendType, blendSrc, blendDst, logicOp;
    uint8_t colorUpdate, alphaUpdate;
    float fogStart, fogEnd, fogNear, fogFar;
    GXColor fogColor;
    // Textures
    GXTexObj maps[8];
    uint8_t mapLoaded[8];
    GXTlutObj tluts[GX_MAX_TLUT];
    // Copies
    GXColor copyClear;
    uint32_t copyClearZ;
    uint16_t dispSrc[4], dispDst[2], texSrc[4], texDst[2];
    uint8_t texCopyFmt, texCopyMip;
    float yScale;

    SShaderKey key;
};

extern SState gState;
extern bool gHasContext;
extern SHostGXCounts gCounts;
// Whether flat quads may be drawn as fills (gx_flat_fill.cpp): on a software rasteriser that
// can clear part of a texture.
extern bool gFlatFills;
// GL draws between flushes (0: none until something waits on GL). A software rasteriser starts
// on what was drawn only when the commands are flushed: left to the frame's end, the game
// thread's sending and the rasteriser's drawing took turns, where flushed every so many draws
// the rasteriser's threads draw the frame's first while the rest are sent.
extern int gFlushEvery;

// gx_context.cpp
bool ensureContext();    // false without EGL (said once)
bool contextIsCurrent(); // the context is this thread's
void bindEfb();
unsigned efbColourTexture(); // the EFB's colour, as a GL texture
void resetGLState();         // after GXInit: forget what was sent
void clearEfbRect(int x, int y, int width, int height);
// The viewport and scissor rectangles as sent to GL (x, y, width, height; GL row 0 is the EFB's
// top line).
void glViewportRect(int* rect);
void glScissorRect(int* rect);
// Narrows the scissor to one pixel for the next draw; the next applyPixelState puts it back.
void scissorToPixel(int x, int y);
// Writes one colour (RGB bytes) and/or one depth (32-bit, the top 24 bits kept) into an EFB
// rectangle; either may be null. The fill is held until landFills: a later fill that covers it
// (a frame's clears drawn one over the other) replaces it unwritten.
void fillEfbRect(const int* rect, const uint8_t* rgb, const uint32_t* depth);
// Writes the held fills into the EFB: called before anything reads the EFB or draws into it
// other than through a fill or a probed pixel that reads nothing of it.
void landFills();

// gx_draw.cpp
void resetVertexState();
// GL's vertex array binding was changed behind GX: the next draw binds its own again.
void forgetVertexArray();
// Drops the display lists kept in GL buffers: each is decoded again at its next call.
void forgetLists();
void flushDraw(); // ends any open immediate primitive
// Sends the held run of primitives to GL: before anything else reaches GL (reads, copies,
// fills, direct GL, programs or textures deleted), so that GL sees the commands in order.
void submitDraws();
// Textures were made stale or unchecked: a held run takes no more primitives, whose textures
// may be decoded again.
void noteTexturesChanged();

// gx_flat_fill.cpp
// Whether the quad (four vertex records, the current state applied) covers a rectangle of
// whole pixels every one of which gets the same colour and depth; its rectangle, clipped to
// the viewport and scissor, then.
bool flatQuadRect(const float* quad, int* rect);
// Draws the flat quad (its four vertex records) as one probed pixel (`drawProbe` draws it through
// the scissor set to that pixel) and a fill of its rectangle with that pixel's colour and depth.
// A quad drawn before under the same state, where the probe read nothing of the EFB, takes what
// its probe gave without drawing one.
void drawFlatQuad(const float* quad, const int* rect, void (*drawProbe)());
// The EFB's colour changed other than by a fill: no rectangle is known to be one colour.
void forgetFlatColour();
// The rectangle was just filled with one colour (RGB bytes).
void noteFlatColour(const int* rect, const uint8_t* rgb);
// Whether the EFB rectangle lies in one filled with one colour that nothing has drawn over
// since; that colour then.
bool flatColourUnder(const int* rect, uint8_t* rgb);
// Cuts the rectangle to another; false when nothing is left.
bool clipRect(int* rect, const int* other);

// gx_shader.cpp
// A program from two sources (failures are reported; the program is then unusable).
unsigned linkProgram(const std::string& vertex, const std::string& fragment);
// Makes the program for the current state current and loads its uniforms.
void useProgramForState();
// The texel values of the maps the current program reads as constants (RGBA, 0 to 1).
const float (*constantTexels())[4];
void forgetPrograms();
void forgetCurrentProgram(); // the GL program was changed behind GX

// gx_texture.cpp
// Binds the textures loaded into the maps the current stages read (re-decoding stale ones).
void bindTextures();
// Whether every texture the current stages read holds one texel value in all its levels (so
// that it samples the same wherever it is read); true when no stage reads one.
bool stagesReadUniformTextures();
// Whether a stage reads a colour-indexed texture: its palette is compared at every bind.
bool stagesReadPalettes();
// Whether the texture loaded into the map holds one texel value in all its levels; that value
// (RGBA bytes) then. Decodes a stale texture, as binding it would.
bool uniformTexel(int map, uint8_t* rgba);
// The bytes were written: textures made from them are decoded again when next used.
void markStale(const void* addr, uint32_t size);
// The texture cache was invalidated: textures whose bytes differ from those they were made from
// are decoded again when next used.
void markAllUnchecked();
void forgetTextures();
// Encodes RGBA rows (top first; alpha unused) into a texture format's layout.
void encodeTexels(const uint8_t* rgba, int width, int height, int format, uint8_t* dst);
// Decodes one level of texels into RGBA bytes, width x height.
void decodeTexels(const uint8_t* src, int width, int height, int format, const GXTlutObj* tlut, uint8_t* rgba);
// Bytes of one level, padded to the format's block.
uint32_t levelBytes(int width, int height, int format);
// Copies the EFB's texture-copy rectangle in the texture format set for copies: kept on the GPU
// where the format allows (gx_texture_copy.cpp), else written into memory.
void copyTexture(void* dest, bool clear);
// The processor wrote the bytes and flushed them: copies not yet landed there are forgotten, and
// textures made from them are decoded again.
void processorWrote(const void* addr, uint32_t size);

// gx_texture_copy.cpp
// GL sampler parameters as last set on a texture, so that only changes are sent.
struct STexParams {
    int wrapS = -1, wrapT = -1, minFilter = -1, magFilter = -1;
    float lodBias = 0.0f;
};
// Draws the copy into a texture kept for its memory (false: a format the GPU copy does not
// write, or no context; the caller copies through memory).
bool copyTextureOnGPU(uint8_t* dest, bool clear);
// The GL texture of a texture copy still only on the GPU that the object reads as it was copied
// (its memory, size and format, one level), and its parameters; 0 when there is none. `texel`,
// where given, is set to the copy's one texel value (RGBA bytes) when it holds one, else null.
unsigned keptCopyTexture(const GXTexObj& obj, int levels, STexParams** params, const uint8_t** texel = nullptr);
// Writes the texture copies not yet in memory that overlap [memory, memory + bytes) (all for
// null) into memory, with those that overlap them, in the order they were taken.
void finishTextureCopies(const void* memory, uint32_t bytes);
// The memory is written over: the copies there not yet landed are dropped (only those wholly
// inside it where `within`; all of them for null).
void forgetTextureCopies(const void* memory, uint32_t bytes, bool within);

// gx_display_copy.cpp
// The display copy: the EFB's rectangle is kept on the GPU and packed into the frame buffer's
// format (RGB565 words) only when its memory is read (finishCopies).
void copyDisplay(void* dest, bool clear);
// Writes out the display copies not yet in memory that overlap [memory, memory + bytes), or
// all of them when memory is null.
void finishDisplayCopies(const void* memory, uint32_t bytes);
// Both kinds of copy over the memory (all for null): what a reader of the memory calls first.
void finishCopies(const void* memory, uint32_t bytes);

// GL state cache helpers
void setEnabled(unsigned cap, bool on);
void applyPixelState();

} // namespace gxhost
