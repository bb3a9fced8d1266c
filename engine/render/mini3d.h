// The immediate-mode renderer's entry points as the frame loop and start-up call them. Only the
// frame end reaches the graphics back end so far: it queues the frame and paces it by the
// retrace; the other calls are accepted and draw nothing.
#pragma once

class String;
struct textureStruct;

enum ETextureStage { eTextureStage0 = 0, eTextureStage1 = 1 };
enum ESourceBlend { eSourceBlendDefault = 0 };

// A pre-transformed, lit vertex of 2D drawing: screen position, depth and its reciprocal,
// diffuse and specular ARGB, one texture-coordinate pair.
struct SD3DTLVertex {
    float x, y, z, rhw;
    unsigned color;
    unsigned specular;
    float u, v;
};

class CMini3D {
  public:
    static void init();
    static void kill();
    static bool setAcceleration(String& error); // false with a message when refused
    static void setShaderGPRAllocation(int registers);
    static void restoreVideoMode();
    static bool isOkToRender();
    static void beginScene();
    static void endScene();
    static void clear(int flags);
    // Ends the frame: swap, wait for the retrace (with the polled reset and power check), then
    // one idle step.
    static void toggle();
    static void finishDMA();
    static void setWindow(float x, float y, float w, float h);
    static void cache2DTextures();
    static void freeSpecialTextures();
    static void createSpecialTextures();
    // Empties the handle's texture-cache slot; with null only the record of which slot each
    // texture stage holds is cleared, so the next selection on any stage reaches the back end.
    static void removeTextureFromCache(textureStruct* handle);

    // ---- 2D drawing state of the console dialogs (see dialog_render_placeholders.cpp) ----
    static unsigned constantColorARGB; // the constant draw colour; callers save and restore it
    static int blendFlag;
    static int alphaRef;
    static void setARGB(unsigned argb);
    static void setDestBlend(int mode);
    static void setSrcBlend(ESourceBlend mode);
    static void setFog(int r, int g, int b, float start, float end, float density);
    static void setValidStates();
    static void setAlphaRef(int ref);
    static float getNext2DZ();
    static void texture(textureStruct* handle, ETextureStage stage);
    static void cacheTextureUngracefully(textureStruct* handle);
};

void setQuickClear(int on);
int getQuickClear(); // 1 when on
// An indexed triangle list of pre-transformed vertices with the bound texture.
int APIDLLpolyListD3DTL(const SD3DTLVertex* vertices, int vertexCount, const unsigned short* indices, int triangleCount,
                        int stride);
