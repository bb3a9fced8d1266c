// Mirror gizmos: the manager of the planes that mirrors reflect in. Only its special textures
// and its reset exist yet; they do nothing until mirrors are built.
#pragma once

class CMirrorGizmoManager {
  public:
    void setupSpecialTextures();
    void reset();
};

extern CMirrorGizmoManager* gMirrorGizmoManager;
