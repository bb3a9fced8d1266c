// Scene services the game object calls around the frame: the movie extension, the post
// effects, the mirror and render-to-texture camera managers and the display list.
#pragma once

class CVideoPlayer {
  public:
    static void setDefaultVideoFileExtension(const char* extension);
};

class CPostProcessFx {
  public:
    static void setupSpecialTextures();
    static void initClass();
    void process(float dt);
    void initDebugInfo();
};
extern CPostProcessFx* gPostProcessFx;

class CMirrorGizmoManager {
  public:
    void setupSpecialTextures();
    void reset();
};
class CRTTGizmoManager {
  public:
    void setupSpecialTextures();
    void reset();
};
extern CMirrorGizmoManager* gMirrorGizmoManager;
extern CRTTGizmoManager* gRTTGizmoManager;

// The per-frame render queue; built with the game object.
class CDisplayList {
  public:
    CDisplayList();
};
