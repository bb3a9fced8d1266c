// A volume slider of the 3D settings menu: a column of shape models, one step per value, filled
// up to the value and grey above it, with an icon over the top. A player drags it up or down
// with the pointer one step per update; the caption and an arrow at the top filled step show
// while the slider is in front.
#pragma once

#include "engine/ground/math/vector.h"

class CModel;
struct textureStruct;

class VelbinSliderBar {
  public:
    // Value, range, models, icon and string ids; no step hovered, not dragging. The position
    // and orientation are left for the owner to set.
    void init(int value, int min, int max, CModel* filledModel, CModel* emptyModel, textureStruct* icon, int stringIdA,
              int stringIdB, int captionId);
    // The pointers' hover and grab, and while dragging the value one step toward the pointer.
    void update(float dt);
    // The steps (the hovered one a foot nearer the camera) and the icon above the column.
    void render();
    // The caption and the arrow at the top filled step, on the game overlay.
    void displayTextForSlider();
    // The world position of step k.
    CVector stepPos(int k) const { return mPos + CVector(0.0f, float(k), 0.0f); }

    int mValue = 0, mMin = 0, mMax = 0;
    CModel* mFilledModel = nullptr; // steps at or below the value; not owned
    CModel* mEmptyModel = nullptr;  // steps above it; not owned
    textureStruct* mIcon = nullptr;
    CVector mPos = kZeroVector; // foot of the column
    CEulerAngles mOrient = kZeroEulerAngles;
    int mStringIdA = -1, mStringIdB = -1; // kept, not read
    int mCaptionId = -1;                  // -1 none
    int mHoveredStep = -1;
    bool mChanged = false; // the value changed by dragging in this update
    bool mDragging = false;
    int mDragController = -1;
};
