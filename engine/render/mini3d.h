// The immediate-mode renderer's entry points as the frame loop and start-up call them. The
// renderer itself is not built yet: the calls are accepted, nothing is drawn, and the buffer
// swap hands an empty frame to the video interface so that frames stay paced by the retrace.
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
};

// The graphics back end's initialisation, called once by the entry point.
void setupScreen();
void APIDLLinit(int mode);

extern int PIXX;          // screen width in pixels
extern int PIXY;          // screen height in pixels
extern void* frameBuffer; // the back end's external frame buffer
