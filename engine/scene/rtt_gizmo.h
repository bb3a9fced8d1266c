// Render-to-texture gizmos: the manager of the cameras that render the level into a texture.
// Only its special textures and its reset exist yet; they do nothing until the cameras are
// built.
#pragma once

class CDisplayList;

class CRTTGizmoManager {
  public:
    void setupSpecialTextures();
    void reset();
    // Scenes added after those in use; 0 until the gizmos are built.
    int addScenesToDisplayList(CDisplayList& dl);
};

extern CRTTGizmoManager* gRTTGizmoManager;
