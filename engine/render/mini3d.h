// The immediate-mode renderer's entry points as the frame loop and start-up call them. Only the
// frame end reaches the graphics back end so far: it queues the frame and paces it by the
// retrace; the other calls are accepted and draw nothing.
#pragma once

class String;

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
    static void resetTextureCache();
};
