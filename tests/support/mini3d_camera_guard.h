// Puts the renderer's camera at the origin looking down +z with zoom 1 for a test's lifetime,
// and the camera the test found back afterwards.
#pragma once

#include "engine/ground/math/matrix.h"
#include "engine/ground/math/vector.h"

class CMini3DCameraGuard {
  public:
    CMini3DCameraGuard();
    ~CMini3DCameraGuard();
    CMini3DCameraGuard(const CMini3DCameraGuard&) = delete;
    CMini3DCameraGuard& operator=(const CMini3DCameraGuard&) = delete;

  private:
    CVector mPos;
    CMatrix mOrient;
    float mZoomX, mZoomY, mNear, mFar;
    float mWindow[4];
    int mProjection;
};
