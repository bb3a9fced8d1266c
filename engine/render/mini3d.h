// CMini3D, the engine's one drawing interface. It keeps the whole current render state as
// statics of the class and hands every change and every primitive list to the graphics back end
// through the function table's slots: a call is skipped when its slot is null and, for the
// guarded entries, while APImode is 0; the member keeps the new value either way.
#pragma once

#include "engine/ground/math/matrix.h"
#include "engine/ground/math/vector.h"
#include "engine/render/render_enums.h"
#include "engine/render/render_stats.h"

#include <cstdint>

class String;
class CVertexDesc;
class CXForm;
struct textureStruct;
struct SVertex;
struct SD3DLVertex;
struct SD3DTLVertex;
struct STVertex;
struct STLVertex;
struct SVertexBasis;
struct SBoneVertex;
struct SBonePalette;
struct SAPITextureFormat;
class CStrList;

// One entry of the instance stack: the object-to-camera transform of a frame, with and
// without the zoom, and the eye in the frame's object coordinates.
struct SInstanceFrame {
    float viewMatrix[4][4];
    CVector eye;
    float transformMatrix[4][4];
};

class CMini3D {
  public:
    CMini3D(); // sets the defaults; run once, for our3D, at static initialisation

    // ---- Frame and scene --------------------------------------------------------------------
    static bool init();
    static void kill();
    static bool setAcceleration(String& error); // false with the back end's text when refused
    static void restoreVideoMode();
    static bool isOkToRender(); // true on the thread that owns the renderer
    static void toggle();       // ends the frame
    static void finishDMA();
    static void beginScene();
    static void endScene();
    static void clear(int flags);
    static void setValidStates();
    static bool lockMutex();
    static void unlockMutex();
    static void* alloc32(int count); // count 32-byte units, 32-byte aligned
    static void free32(void* p);

    // ---- Render state -----------------------------------------------------------------------
    static void setSrcBlend(ESourceBlend b);
    static void setDestBlend(int b);
    static void setAlphaRef(int r);
    static void setZCmpFunc(EZCmpFunc f);
    static void setFillMode(EFillMode m);
    static void setCullMode(int m);
    static void setOpacity(float a);
    static void setFog(int r, int g, int b, float start, float end, float amount);
    static unsigned getFogColor();
    static void setMaxSpecularPower(float p);
    static void setShaderGPRAllocation(int n);
    static void enableClipping();
    static void disableClipping();
    static int getClipEnable();
    static void setupFlags();

    // ---- View and instance transforms -------------------------------------------------------
    static void setViewPosition(const CVector& p); // takes effect with the next setOrigin
    static CVector getViewPosition();
    static CEulerAngles getViewOrientation();
    static void getViewOrientation(CMatrix* out);
    static void setViewOrientation(const CEulerAngles& a);
    static void setViewOrientation(const CMatrix& m);
    static void setOrigin(const CVector& o);
    static CVector getOrigin();
    static CVector getViewVector(); // the current frame's eye
    static void setZoom(float zoom, EZoomMethod method);
    static void setFocalLength(float f, EZoomMethod method);
    static void setZoomValues(float zx, float zy);
    static float getPixelAspectRatio();
    static void setWindow(float x1, float y1, float x2, float y2); // corners, before scale2D
    static void getWindow(float* x1, float* y1, float* x2, float* y2);
    // Both reach the back end with the next setViewOrientation.
    static void setNearFarClippingPlane(float nearPlane, float farPlane);
    static float getNearClippingPlane();
    static float getFarClippingPlane();
    static void setProjectionMode(int mode);
    static void setCustomClipPlaneEnable(int plane, bool on);
    static void setCustomClipPlane(int plane, const CVector& normal, float d);

    // The instance stack: at most four frames above the base frame.
    static void instance(const CMatrix& m, const CVector& p);
    static void instance(const CEulerAngles& a, const CVector& p);
    static void instance(const CXForm& x);
    static void setOriginAndInstance(const CVector& origin, const CMatrix& m);
    static void translate(const CVector& v);
    static void instanceRestore();
    static void loadMatrix(); // sends the current frame when it changed

    static void rotatePoint(const float* p, STVertex* out);
    static void rotatePoint(const float* p, STLVertex* out);
    static unsigned char returnCode(const float* p);
    static float rotateZ(const float* p);
    static float getPixelHeight(float size, const float* p);
    static bool checkSphereVis(const float* centre, float radius);
    static bool setClipping(const CVector& min, const CVector& max);
    static bool setClippingWithFog(const CVector& min, const CVector& max);
    static void screenToWorld(const float* screen, float* world);
    static void screenToRay(float sx, float sy, CVector* origin, CVector* direction);
    static float* getObjectToWorldMatrix();
    static float* getWorldToObjectMatrix();
    static float* getObjectToLightMatrixWithProjection();
    static void setWorldToLightMatrix(float* worldToLight, float* projection, float nearPlane, float farPlane);
    static void getOrientationForCubeMapFace(int face, CMatrix* out);

    // ---- Lights -----------------------------------------------------------------------------
    static void setAmbientLight(float level);
    static void setAmbientLight(float r, float g, float b);
    static void getAmbientLight(float* r, float* g, float* b);
    static void setLightVector(const CVector& d, int light); // stored normalised, world space
    static CVector getLightVector(int light);                // in the current object space
    static void setLightColor(float r, float g, float b, int light);
    static void getLightColor(float* r, float* g, float* b, int light);
    static bool isLightActive(int light);
    static void setLightEnable(int on);
    static void setOmniLight(const CVector& pos, float radius, float r, float g, float b);
    static void setOmniLight(const CVector& pos, float radius, unsigned colour);
    static CVector* getOmniPosObjectSpace();
    static void lightPoint(const SVertex* v, float* out); // blue, green, red, alpha

    // ---- Primitive lists --------------------------------------------------------------------
    // Triangle lists take the number of triangles; indices hold three per triangle.
    static void polyList(const SVertex* v, int vertexCount, const unsigned short* indices, int triangleCount);
    static void polyList(const SD3DLVertex* v, int vertexCount, const unsigned short* indices, int triangleCount);
    static void polyList(const SD3DTLVertex* v, int vertexCount, const unsigned short* indices, int triangleCount);
    static void polyList(const SVertexBasis* v, int vertexCount, const unsigned short* indices, int triangleCount);
    static void polyList(const SBoneVertex* v, int vertexCount, const unsigned short* indices, int triangleCount);
    static void quadList(const CVertexDesc* desc, const void* vertices, int vertexCount);
    static void lineList(const SD3DLVertex* v, int vertexCount, bool strip);
    static void line(const CVector& a, const CVector& b);
    // False, with no valid entry left, when the palette does not fit theBoneList or names a
    // bone at or above boneCount: the skinned draw must then be dropped.
    static bool setBoneMatrixPalette(const CXForm* bones, int boneCount, const SBonePalette* palette,
                                     const CVector* pivots);
    // Where segment a->b meets one side plane; b is the end outside.
    static void rightClip(STLVertex* a, STLVertex* b, STLVertex* out);
    static void leftClip(STLVertex* a, STLVertex* b, STLVertex* out);
    static void topClip(STLVertex* a, STLVertex* b, STLVertex* out);
    static void botClip(STLVertex* a, STLVertex* b, STLVertex* out);

    // ---- Small state calls used by the drawing code --------------------------------------------
    static void setPolyType(int flags) { polyFlag = flags; }
    static void setFogEnable(int on) { fogFlag = on; }

    // ---- 2D drawing -------------------------------------------------------------------------
    // The drawing colour: floats 0..1 (packed without clamping) or a packed A-R-G-B word.
    static void setARGB(float a, float r, float g, float b);
    static void setARGB(uint32_t argb);
    // Depth of the next 2D primitive: 0.01 nearer than the last, down to the near plane.
    static float getNext2DZ();
    // Pixels x1..x2, y1..y2 inclusive in the current colour; the borrowed state is put back.
    static void boxFill(int x1, int y1, int x2, int y2);
    static void boxOutline(int x1, int y1, int x2, int y2); // a two-pixel frame inside the box
    // A one-pixel quad of the colour at screen position (x, y) and camera depth z.
    static void zdot(float x, float y, float z, uint32_t argb);
    // A textured rectangle: source (x, y, width, height in texels) to screen (x, y, width,
    // height in pixels) with the bound texture and the constant colour.
    static void drawSprite(const int* source, const int* dest, int flags);
    static void cache2DTextures();

    // ---- Texture stages and render textures -------------------------------------------------
    static void resetTextureCache();
    // Texture cache: handles are bound to slots by name (see texture.h).
    static bool cacheTexture(textureStruct* handle, String& error, CStrList& messages);
    static void cacheTextureUngracefully(textureStruct* texture);
    static void releaseTexture(textureStruct* handle);
    static bool isTextureInCache(textureStruct* texture);
    static bool isTextureLoaded(textureStruct* handle);
    static bool getTextureFormat(textureStruct* handle, SAPITextureFormat* out);
    static bool getTextureWH(textureStruct* handle, int& width, int& height);
    static int getTextureTransparency(textureStruct* handle);
    static void* getRawTextureMemory(textureStruct* handle);
    static void cacheTextureHeader(textureStruct* handle);
    static bool cacheTextureHeader(SAPITextureFormat* format, textureStruct* handle, String& error, CStrList& messages);
    static void loadStreamingTexture(textureStruct* handle, unsigned char* texels);
    static void freeStreamingTexture(textureStruct* handle);
    static void lockManagedTextureCache(bool lock);
    // Empties the handle's texture-cache slot; with null only the record of which slot each
    // texture stage holds is cleared, so the next selection on any stage reaches the back end.
    static void removeTextureFromCache(textureStruct* handle);
    // Selects a cached texture on a stage; the back end is called only when the stage shows
    // another slot.
    static void disableTextureStage(ETextureStage stage);
    static void selectBlackTexture(ETextureStage stage);
    static void getWhiteTexture(textureStruct* out);
    static void getRenderTexture(int n, textureStruct* out);
    static void setDefaultMaterialStates();
    static void beginRenderToTexture(int n, int flags);
    static void endRenderToTexture();
    static void selectRenderTexture(int n, ETextureStage stage);
    static void copyBackBufferToRenderTexture(int n, float x1, float y1, float x2, float y2, EMultiTextureBlend blend);
    // Render texture n as a 256 x 256 square at the top left of the screen.
    static void renderRenderTextureToScreen(int n);
    static void endCubeMapRender();
    static void endShadowMapRender();
    static void endShadowCubeRender();
    static int setMultiTextureBlend(EMultiTextureBlend mode);
    static void setTextureClamp(int clamp, ETextureStage stage);
    static void setTextureTransform(float* matrix, int stage);
    static void invalidateTextureStage(ETextureStage stage);
    static void selectWhiteTexture(ETextureStage stage);
    static void texture(textureStruct* handle, ETextureStage stage);
    static void createSpecialTextures();
    static void selectWhiteDiffuseMaterial();         // stock material 0
    static void selectWhiteSelfIlluminatedMaterial(); // stock material 1
    static void freeSpecialTextures();

    // ---- State, in declaration order --------------------------------------------------------
    static int polyFlag;     // per-draw bits: 0x40 depth test, 0x80 depth write
    static int basePolyFlag; // always ORed into polyFlag when a list is drawn
    static int destBlendFlag;
    static ESourceBlend srcBlend;
    static int blendFlag; // non-zero: the next lists are alpha-blended
    static int fogFlag;   // non-zero: the next lists are fogged
    static int alphaRef;
    static EZCmpFunc zCmpFunc;
    static EFillMode fillMode;
    static float winX1, winY1, winX2, winY2; // the window in pixels, times scale2D
    static float screenSizeX, screenSizeY, screenCenterX, screenCenterY;
    static float im1, im2, im3, im4, im5, im6, im7, im8, im9; // inverse zoomed view rotation
    static float vx, vy, vz;                                  // eye in world space
    static float vp, vb, vh;                                  // view pitch, bank, heading
    static float vm1, vm2, vm3, vm4, vm5, vm6, vm7, vm8, vm9; // view rotation, row-major
    static float zoomX, zoomY;
    static float invAspect1, invAspect2;
    static float nearClip, farClip;
    static float scale2D;
    static int projectionMode; // 0 perspective, else orthographic
    static CVector iLightDir[8];
    static float lightRed[8], lightGreen[8], lightBlue[8];
    static float worldToLightWithProjection4x4[4][4];
    static float objectToWorld4x4[4][4], worldToObject4x4[4][4], objectToLightWithProjection4x4[4][4];
    static int matricesValid;
    static CVector wOmniPos, bOmniPos;
    static float ambientRed, ambientGreen, ambientBlue;
    static float fogRed, fogGreen, fogBlue; // 0..1
    static float fogMin, fogMax, fogMaxValue;
    static int useLighting;
    static int cullMode;
    static SInstanceFrame* vptr; // the current frame
    static int iptr;             // frames pushed above the base frame
    static SInstanceFrame viewStack[10];
    static void* vertexListAlloc;
    static void* vertexList;
    static int clipFlag;
    static float z2d; // depth of the next 2D primitive
    static float constantColorA, constantColorR, constantColorG, constantColorB;
    static uint32_t constantColorARGB;
    static void* tempVertexBuffer; // 512 KiB scratch for built vertices
    static float invFogMaxMin;
    static EMultiTextureBlend mtb;
    static int inCubeMapRender, renderToTextureFlag, inShadowMapRender, inShadowCubeRender;
    static int wideScreenFlag; // 0 4:3, 1 16:9, 2 6:5
    static int newMatrixFlag;  // the frame's matrices must reach the back end before the next list
    static SRenderStats stats;
    static void* mutex;
    static uint8_t threadSafeMode; // the mutex calls do nothing while false
    static uint8_t textureTransformActive;
    static void (*toggleCallback)();
    static float theBoneList[150][3][4]; // 3x4 bone matrices for column vectors
    static int theBoneCount;
    static int boneCacheID;
    static uint8_t idleCheckOnToggle;
    static int allowMaterialRenderStateChanges;
    static int saveLightEnable, savePolyType, saveCullMode;
    static void* currentOwnerThread;
    static void* defaultOwnerThread;
};

extern CMini3D our3D;

// Beside the class.
extern int gPolyFlag;                  // draw flags of the list being drawn
extern int gOpacity;                   // alpha of the current colour, 0..255
extern uint32_t theFogColor32;         // 0x00RRGGBB
extern int winX1, winY1, winX2, winY2; // the integer window: left, top, right - 1, bottom - 1
extern int lockCount;                  // nesting depth of lockMutex
extern CVector cubeFaceDirectionTable[6];

// Scope guards: each captures one piece of render state and puts it back through its setter
// when it goes.
template <class T> class CSaveRenderState {
  public:
    CSaveRenderState(T current, void (*restore)(T)) : saved(current), restore(restore) {}
    ~CSaveRenderState() { restore(saved); }
    CSaveRenderState(const CSaveRenderState&) = delete;
    CSaveRenderState& operator=(const CSaveRenderState&) = delete;

  private:
    T saved;
    void (*restore)(T);
};
class CSaveCullMode : CSaveRenderState<int> {
  public:
    CSaveCullMode() : CSaveRenderState(CMini3D::cullMode, [](int m) { CMini3D::setCullMode(m); }) {}
};
class CSaveMultiTextureBlend : CSaveRenderState<EMultiTextureBlend> {
  public:
    CSaveMultiTextureBlend()
        : CSaveRenderState(CMini3D::mtb, [](EMultiTextureBlend m) { CMini3D::setMultiTextureBlend(m); }) {}
};
class CSavePolyType : CSaveRenderState<int> {
  public:
    CSavePolyType() : CSaveRenderState(CMini3D::polyFlag, [](int f) { CMini3D::setPolyType(f); }) {}
};
class CSaveDestBlend : CSaveRenderState<int> {
  public:
    CSaveDestBlend() : CSaveRenderState(CMini3D::destBlendFlag, [](int b) { CMini3D::setDestBlend(b); }) {}
};
class CSaveFogEnable : CSaveRenderState<int> {
  public:
    CSaveFogEnable() : CSaveRenderState(CMini3D::fogFlag, [](int on) { CMini3D::setFogEnable(on); }) {}
};
