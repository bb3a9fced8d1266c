// Mirror gizmos: the manager of the planes that mirrors reflect in. Only its special textures
// and its reset exist yet; they do nothing until mirrors are built.
#pragma once

class CDisplayList;

class CMirrorGizmoManager {
  public:
    void setupSpecialTextures();
    void reset();
    // Scenes added after those in use; 0 until the gizmos are built.
    int addScenesToDisplayList(CDisplayList& dl);
};

extern CMirrorGizmoManager* gMirrorGizmoManager;
