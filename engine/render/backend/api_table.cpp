// The renderer's back-end function table (see api_table.h).
#include "engine/render/backend/api_table.h"

#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/strings/kstring.h"
#include "engine/render/backend/backend_render_states.h"
#include "engine/render/backend/backend_state.h"
#include "engine/render/backend/backend_submit.h"
#include "engine/render/backend/backend_targets.h"
#include "engine/render/backend/backend_unsupported.h"
#include "engine/render/backend/backend_view.h"
#include "engine/render/backend/texture_table.h"
#include "engine/render/backend/wiirend.h"
#include "engine/render/mini3d.h"

#include <iterator>

// Holds the renderer's back-end function table and starts and stops the back end with it. One
// macro list generates both the slot pointers and a parallel array of names and accessors, so a
// slot's index means the same thing everywhere. initAccelerator has loadDLL fill the slots, then
// initialises the back end and after it the card; killAccelerator runs the back end's kill and
// then has unloadDLL null every slot. loadDLL fills 86 of the 104 slots, so code that may reach
// one of the other 18 has to test for null before calling. The mode variables are shared state,
// read when initAccelerator runs, so set them before it.
int APImode = 0;
// The last non-null window given to initAccelerator. killAccelerator leaves it alone, so a restart
// may pass null and get the same window again.
void* lastHwnd = nullptr;
// Passed as the first argument of the card initialisation.
int rendererVideoCard = 0;
// Third word of the description given to the card initialisation, after the width and height in
// PIXX and PIXY.
int bitsPerPixel = 32;
// Fourth word of the same description. Changing it later has no effect on a running back end by
// itself, since it is copied into the description only during initAccelerator.
int gWindowedMode = 0;

// Every slot in table order; the table below and the definitions follow this list.
#define VELBIN_API_SLOTS(X)                                                                                            \
    X(init)                                                                                                            \
    X(kill)                                                                                                            \
    X(initCard)                                                                                                        \
    X(toggle)                                                                                                          \
    X(finishDMA)                                                                                                       \
    X(setMotionBlur)                                                                                                   \
    X(beginScene)                                                                                                      \
    X(endScene)                                                                                                        \
    X(lockFrame)                                                                                                       \
    X(unlockFrame)                                                                                                     \
    X(allocateTexture)                                                                                                 \
    X(registerTexture)                                                                                                 \
    X(unregisterTexture)                                                                                               \
    X(uploadTexture)                                                                                                   \
    X(selectTexture)                                                                                                   \
    X(freeTexture)                                                                                                     \
    X(clear)                                                                                                           \
    X(setViewport)                                                                                                     \
    X(setProjection)                                                                                                   \
    X(setOpacity)                                                                                                      \
    X(setColorWriteEnable)                                                                                             \
    X(setConstantColor)                                                                                                \
    X(setAmbientLightColor)                                                                                            \
    X(setLightColor)                                                                                                   \
    X(setTransform)                                                                                                    \
    X(setTextureTransform)                                                                                             \
    X(polyListV)                                                                                                       \
    X(polyListBasis)                                                                                                   \
    X(polyListBone)                                                                                                    \
    X(createDynamicMeshBasis)                                                                                          \
    X(renderDynamicMeshBasis)                                                                                          \
    X(polyListStencil)                                                                                                 \
    X(setMatrixPalette)                                                                                                \
    X(polyListD3DL)                                                                                                    \
    X(polyListD3DTL)                                                                                                   \
    X(polyList)                                                                                                        \
    X(quadList)                                                                                                        \
    X(triList)                                                                                                         \
    X(dotListD3DL)                                                                                                     \
    X(dotListD3DTL)                                                                                                    \
    X(lineListD3DL)                                                                                                    \
    X(lineListD3DTL)                                                                                                   \
    X(resetTextureCache)                                                                                               \
    X(createSpecialTextures)                                                                                           \
    X(freeSpecialTextures)                                                                                             \
    X(enableCulling)                                                                                                   \
    X(enableClipping)                                                                                                  \
    X(disableTextureStage)                                                                                             \
    X(invalidateTextureStage)                                                                                          \
    X(setTextureClamp)                                                                                                 \
    X(setFog)                                                                                                          \
    X(setFillMode)                                                                                                     \
    X(enableLighting)                                                                                                  \
    X(setOmniLight)                                                                                                    \
    X(setGlow)                                                                                                         \
    X(drawPixels)                                                                                                      \
    X(setMultiTextureBlend)                                                                                            \
    X(beginCubeMapRender)                                                                                              \
    X(endCubeMapRender)                                                                                                \
    X(selectCubeTexture)                                                                                               \
    X(beginShadowMapRender)                                                                                            \
    X(endShadowMapRender)                                                                                              \
    X(selectShadowMapTexture)                                                                                          \
    X(copyDepthToTexture)                                                                                              \
    X(selectDepthTexture)                                                                                              \
    X(beginShadowCubeRender)                                                                                           \
    X(endShadowCubeRender)                                                                                             \
    X(selectShadowCubeTexture)                                                                                         \
    X(transferDataToVolume)                                                                                            \
    X(selectVolumeTexture)                                                                                             \
    X(beginRenderToTexture)                                                                                            \
    X(endRenderToTexture)                                                                                              \
    X(selectRenderTexture)                                                                                             \
    X(copyBackBufferToRenderTexture)                                                                                   \
    X(selectDynamicTexture)                                                                                            \
    X(beginUpdateDynamicTexture)                                                                                       \
    X(endUpdateDynamicTexture)                                                                                         \
    X(allocVertexBuffer)                                                                                               \
    X(freeVertexBuffer)                                                                                                \
    X(getVertexBuffer)                                                                                                 \
    X(unregisterVertexBuffer)                                                                                          \
    X(allocIndexBuffer)                                                                                                \
    X(freeIndexBuffer)                                                                                                 \
    X(getIndexBuffer)                                                                                                  \
    X(unregisterIndexBuffer)                                                                                           \
    X(setAlphaRef)                                                                                                     \
    X(setStencilEnable)                                                                                                \
    X(setStencilPass)                                                                                                  \
    X(setStencilFunc)                                                                                                  \
    X(setSrcBlend)                                                                                                     \
    X(setDestBlend)                                                                                                    \
    X(setZCmpFunc)                                                                                                     \
    X(setMaxSpecularPower)                                                                                             \
    X(setWaterConstants)                                                                                               \
    X(setDepthBias)                                                                                                    \
    X(setShaderGPRAllocation)                                                                                          \
    X(setShaderConstant)                                                                                               \
    X(setTextureFilterMode)                                                                                            \
    X(drawSprite)                                                                                                      \
    X(drawSpriteFloat)                                                                                                 \
    X(setClut)                                                                                                         \
    X(setMemoryTextureInPlace)                                                                                         \
    X(setCustomClipPlaneEnable)                                                                                        \
    X(setCustomClipPlane)

// decltype takes each pointer's type from its earlier declaration, so a signature is written once
// and the definition cannot drift from it. A name added to the list without such a declaration
// fails to compile.
#define VELBIN_DEFINE_SLOT(op) decltype(pAPIDLL##op) pAPIDLL##op = nullptr;
// Expands to 104 global pointer definitions. The null initialiser is a constant, so the slots are
// already null before any constructor of a static object runs.
VELBIN_API_SLOTS(VELBIN_DEFINE_SLOT)
#undef VELBIN_DEFINE_SLOT

namespace {

// The slots have different function pointer types, so they cannot share one array of pointers.
// Taking the slot itself as a template argument yields one function per slot, all with the same
// plain signature, which can then be stored side by side in SSlot.
template <auto& Slot> bool slotIsSet() {
    return Slot != nullptr;
}
// Writes to the global pointer itself, because the template parameter is a reference and not a
// copy of the slot's value.
template <auto& Slot> void clearSlot() {
    Slot = nullptr;
}

// One row of the table: a slot's name and the two operations that work without knowing its type.
// It holds no function address of the back end, so a row stays correct however often the slot is
// refilled.
struct SSlot {
    const char* name;
    // Reads the live pointer on each call, so the answer follows loadDLL and unloadDLL.
    bool (*isSet)();
    void (*clear)();
};

// For init this gives the name "pAPIDLLinit" with slotIsSet<pAPIDLLinit> and
// clearSlot<pAPIDLLinit>. The two string literals are joined by the compiler, so the names need no
// storage management.
#define VELBIN_SLOT_ENTRY(op) SSlot{"pAPIDLL" #op, &slotIsSet<pAPIDLL##op>, &clearSlot<pAPIDLL##op>},
// Rows stand in list order, counted from 0: init is 0, kill is 1, setMotionBlur is 5 and
// setCustomClipPlane is 103. Inserting a name in the middle of the list shifts the index of every
// slot after it.
const SSlot kSlots[] = {VELBIN_API_SLOTS(VELBIN_SLOT_ENTRY)};
#undef VELBIN_SLOT_ENTRY
// The array takes its length from the list, so adding or dropping a name stops the build until
// kAPISlotCount agrees. The range checks in apiSlotName and apiSlotIsSet rely on this equality.
static_assert(std::size(kSlots) == kAPISlotCount, "the table has 104 slots");

// Room for a failure message from the back end: 255 characters and the terminator. The calls
// receive only the pointer and not this size, so a back end's messages have to fit.
constexpr int kErrorTextSize = 256;

} // namespace

// Fills the table by plain assignment from functions linked into the program; no library is
// opened. The argument is unnamed and left untouched, and the result is true in every case. Slots
// that are not assigned here keep the value they had, which is null at start-up and after
// unloadDLL.
bool loadDLL(String&) {
    // Runs before any slot is written, so on a first start the whole table is still null at this
    // point.
    CMini3D::resetTextureCache();
    // Each assignment needs the function's signature to match the slot's declared type exactly; a
    // mismatch is a compile error and not a bad call at run time.
    pAPIDLLinit = &APIDLLinit;
    pAPIDLLkill = &APIDLLkill;
    pAPIDLLinitCard = &APIDLLinitCard;
    pAPIDLLtoggle = &APIDLLtoggle;
    pAPIDLLfinishDMA = &APIDLLfinishDMA;
    // setMotionBlur stands between finishDMA and beginScene in the list but gets no function, so
    // slot 5 stays null.
    pAPIDLLbeginScene = &APIDLLbeginScene;
    pAPIDLLendScene = &APIDLLendScene;
    pAPIDLLlockFrame = &APIDLLlockFrame;
    pAPIDLLunlockFrame = &APIDLLunlockFrame;
    pAPIDLLallocateTexture = &APIDLLallocateTexture;
    pAPIDLLregisterTexture = &APIDLLregisterTexture;
    pAPIDLLunregisterTexture = &APIDLLunregisterTexture;
    pAPIDLLuploadTexture = &APIDLLuploadTexture;
    pAPIDLLselectTexture = &APIDLLselectTexture;
    pAPIDLLfreeTexture = &APIDLLfreeTexture;
    pAPIDLLclear = &APIDLLclear;
    pAPIDLLsetViewport = &APIDLLsetViewport;
    pAPIDLLsetProjection = &APIDLLsetProjection;
    pAPIDLLsetOpacity = &APIDLLsetOpacity;
    pAPIDLLsetColorWriteEnable = &APIDLLsetColorWriteEnable;
    pAPIDLLsetConstantColor = &APIDLLsetConstantColor;
    pAPIDLLsetAmbientLightColor = &APIDLLsetAmbientLightColor;
    pAPIDLLsetLightColor = &APIDLLsetLightColor;
    pAPIDLLsetTransform = &APIDLLsetTransform;
    pAPIDLLsetTextureTransform = &APIDLLsetTextureTransform;
    pAPIDLLpolyListV = &APIDLLpolyListV;
    pAPIDLLpolyListBasis = &APIDLLpolyListBasis;
    // polyListBone, listed just before this one, is left unassigned.
    pAPIDLLcreateDynamicMeshBasis = &APIDLLcreateDynamicMeshBasis;
    pAPIDLLrenderDynamicMeshBasis = &APIDLLrenderDynamicMeshBasis;
    pAPIDLLpolyListStencil = &APIDLLpolyListStencil;
    pAPIDLLsetMatrixPalette = &APIDLLsetMatrixPalette;
    pAPIDLLpolyListD3DL = &APIDLLpolyListD3DL;
    pAPIDLLpolyListD3DTL = &APIDLLpolyListD3DTL;
    pAPIDLLpolyList = &APIDLLpolyList;
    pAPIDLLquadList = &APIDLLquadList;
    pAPIDLLtriList = &APIDLLtriList;
    pAPIDLLdotListD3DL = &APIDLLdotListD3DL;
    pAPIDLLdotListD3DTL = &APIDLLdotListD3DTL;
    pAPIDLLlineListD3DL = &APIDLLlineListD3DL;
    pAPIDLLlineListD3DTL = &APIDLLlineListD3DTL;
    pAPIDLLresetTextureCache = &APIDLLresetTextureCache;
    pAPIDLLcreateSpecialTextures = &APIDLLcreateSpecialTextures;
    pAPIDLLfreeSpecialTextures = &APIDLLfreeSpecialTextures;
    pAPIDLLenableCulling = &APIDLLenableCulling;
    pAPIDLLenableClipping = &APIDLLenableClipping;
    pAPIDLLdisableTextureStage = &APIDLLdisableTextureStage;
    pAPIDLLinvalidateTextureStage = &APIDLLinvalidateTextureStage;
    pAPIDLLsetTextureClamp = &APIDLLsetTextureClamp;
    pAPIDLLsetFog = &APIDLLsetFog;
    pAPIDLLsetFillMode = &APIDLLsetFillMode;
    pAPIDLLenableLighting = &APIDLLenableLighting;
    pAPIDLLsetOmniLight = &APIDLLsetOmniLight;
    pAPIDLLsetGlow = &APIDLLsetGlow;
    pAPIDLLdrawPixels = &APIDLLdrawPixels;
    pAPIDLLsetMultiTextureBlend = &APIDLLsetMultiTextureBlend;
    pAPIDLLbeginCubeMapRender = &APIDLLbeginCubeMapRender;
    pAPIDLLendCubeMapRender = &APIDLLendCubeMapRender;
    pAPIDLLselectCubeTexture = &APIDLLselectCubeTexture;
    pAPIDLLbeginShadowMapRender = &APIDLLbeginShadowMapRender;
    pAPIDLLendShadowMapRender = &APIDLLendShadowMapRender;
    pAPIDLLselectShadowMapTexture = &APIDLLselectShadowMapTexture;
    // Seven listed slots are passed over before this line: the two depth texture slots, the three
    // for shadow cubes and the two for volume textures.
    pAPIDLLbeginRenderToTexture = &APIDLLbeginRenderToTexture;
    pAPIDLLendRenderToTexture = &APIDLLendRenderToTexture;
    pAPIDLLselectRenderTexture = &APIDLLselectRenderTexture;
    pAPIDLLcopyBackBufferToRenderTexture = &APIDLLcopyBackBufferToRenderTexture;
    // The three dynamic texture slots, selectDynamicTexture and the begin and end of its update,
    // are passed over here.
    pAPIDLLallocVertexBuffer = &APIDLLallocVertexBuffer;
    pAPIDLLfreeVertexBuffer = &APIDLLfreeVertexBuffer;
    pAPIDLLgetVertexBuffer = &APIDLLgetVertexBuffer;
    pAPIDLLunregisterVertexBuffer = &APIDLLunregisterVertexBuffer;
    pAPIDLLallocIndexBuffer = &APIDLLallocIndexBuffer;
    pAPIDLLfreeIndexBuffer = &APIDLLfreeIndexBuffer;
    pAPIDLLgetIndexBuffer = &APIDLLgetIndexBuffer;
    pAPIDLLunregisterIndexBuffer = &APIDLLunregisterIndexBuffer;
    pAPIDLLsetAlphaRef = &APIDLLsetAlphaRef;
    pAPIDLLsetStencilEnable = &APIDLLsetStencilEnable;
    pAPIDLLsetStencilPass = &APIDLLsetStencilPass;
    pAPIDLLsetStencilFunc = &APIDLLsetStencilFunc;
    pAPIDLLsetSrcBlend = &APIDLLsetSrcBlend;
    pAPIDLLsetDestBlend = &APIDLLsetDestBlend;
    pAPIDLLsetZCmpFunc = &APIDLLsetZCmpFunc;
    pAPIDLLsetMaxSpecularPower = &APIDLLsetMaxSpecularPower;
    pAPIDLLsetWaterConstants = &APIDLLsetWaterConstants;
    // Passed over before this line are setDepthBias, setShaderGPRAllocation, setShaderConstant and
    // setTextureFilterMode.
    pAPIDLLdrawSprite = &APIDLLdrawSprite;
    pAPIDLLdrawSpriteFloat = &APIDLLdrawSpriteFloat;
    pAPIDLLsetClut = &APIDLLsetClut;
    pAPIDLLsetMemoryTextureInPlace = &APIDLLsetMemoryTextureInPlace;
    // The two custom clip plane slots at the end of the list also stay unassigned, which brings
    // the total to 18: 1, 1, 7, 3, 4 and 2 at the gaps above.
    return true;
}

// Empties the table by walking the rows, so a slot added to the list is covered without a change
// here. It does not call the back end's kill; killAccelerator does that first, while the pointer
// still exists. Running it twice does no harm, since it only stores null and 0 again.
void unloadDLL() {
    APImode = 0;
    for (const SSlot& slot : kSlots) {
        slot.clear();
    }
}

// Brings the back end up in three steps: fill the table, initialise the back end, initialise the
// card. It stops at the first step that fails and returns false, with the back end's message in
// error for the last two. After such a failure the slots remain filled, because nothing on these
// paths unloads them.
bool initAccelerator(void* window, String& error) {
    debugPrintf("Initializing 3D API...\n");
    // Indents the messages printed during start-up. Every return below has to undo it with -1, or
    // all later debug output stays shifted.
    debugPrintIndent(1);
    // A real window is remembered even if a later step fails. With null the remembered one is
    // used, and if there has never been one, window stays null and the description carries 0.
    if (window) {
        lastHwnd = window;
    } else {
        window = lastHwnd;
    }
    // loadDLL must come before the call through pAPIDLLinit, which is null until the table is
    // filled.
    if (!loadDLL(error)) {
        debugPrintIndent(-1);
        return false;
    }
    // Zeroed, so it is a valid empty string even if a failing call writes no message. Both calls
    // below share it.
    char errorText[kErrorTextSize] = {};
    // A result of 0 means failure here and in the card initialisation; any other value lets the
    // start-up go on.
    if (pAPIDLLinit(errorText) == 0) {
        // The text is handed to the caller's String because errorText is a local array that ends
        // with this function.
        error = errorText;
        debugPrintIndent(-1);
        return false;
    }
    // The window handle travels as the description's fifth 32-bit word; the console has none.
    const int32_t description[5] = {PIXX, PIXY, bitsPerPixel, gWindowedMode, int32_t(uintptr_t(window))};
    // Called directly and not through its slot; loadDLL has just stored this same function there,
    // so both ways reach the same code. With the default mode variables the description is PIXX,
    // PIXY, 32, 0 and the low 32 bits of the window handle.
    if (APIDLLinitCard(rendererVideoCard, description, errorText) == 0) {
        error = errorText;
        debugPrintIndent(-1);
        return false;
    }
    debugPrintf("Initialized 3D API OK\n");
    debugPrintIndent(-1);
    return true;
}

// Shuts down in the reverse order of the start: the back end's kill first, then the table.
// Swapping the two would null pAPIDLLkill before the test, and the back end would never be told to
// stop.
void killAccelerator() {
    debugPrintf("Shutting down 3D API...\n");
    // The slot is null before a first start and after an earlier shut-down, so calling this
    // function then, or twice in a row, skips the back end and only clears the table again.
    if (pAPIDLLkill) {
        pAPIDLLkill();
    }
    unloadDLL();
    debugPrintf("Shut down 3D API OK\n");
}

// Maps an index to its slot's variable name, for example 0 to "pAPIDLLinit" and 103 to
// "pAPIDLLsetCustomClipPlane". An index of -1 or 104 gives null, so check the result before
// printing it. The text is a string literal, which the caller must not free.
const char* apiSlotName(int slot) {
    return slot >= 0 && slot < kAPISlotCount ? kSlots[slot].name : nullptr;
}

// The range test comes first and && stops there, so an index outside the table gives false without
// reading kSlots. False therefore has two meanings, no such slot or an empty one; apiSlotName
// tells them apart. After loadDLL on an empty table, index 0 gives true and index 5,
// setMotionBlur, gives false.
bool apiSlotIsSet(int slot) {
    return slot >= 0 && slot < kAPISlotCount && kSlots[slot].isSet();
}
