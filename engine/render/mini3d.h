// The immediate-mode renderer's entry points as the frame loop and start-up call them. Only the
// frame end reaches the graphics back end so far: it queues the frame and paces it by the
// retrace; the other calls are accepted and draw nothing.
#pragma once

class String;
struct textureStruct;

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

    // Window, constant colour, alpha reference, polygon flags and fog, as the home-button menu
    // saves and restores them.
    static void getWindow(float* x1, float* y1, float* x2, float* y2);
    static void setARGB(unsigned int argb);
    static unsigned int constantColorARGB;
    static void setAlphaRef(int ref);
    static int alphaRef;
    static int polyFlag;
    static void setupFlags();
    static void setFog(int r, int g, int b, float start, float end, float density);
    // A textured rectangle: source (x, y, width, height in texels) to screen (x, y, width,
    // height in pixels) with the bound texture and the constant colour.
    static void drawSprite(const int* source, const int* dest, int flags);
    // The texture cache by record.
    static void cacheTextureUngracefully(textureStruct* texture);
    static bool isTextureInCache(textureStruct* texture);
    static void removeTextureFromCache(textureStruct* texture);
};

extern float winX1, winY1, winX2, winY2; // the current window

// The renderer's quick-clear flag: getQuickClear is true when it equals 1.
void setQuickClear(int on);
bool getQuickClear();
