// Drawing helpers of the game's effects. Least form until the HUD drawing utilities are built:
// the quad is not drawn.
#pragma once

class CVector;
struct textureStruct;

class VelbinFXUtil {
  public:
    // A textured square of the size at the position, turned to face the eye.
    static void DrawCamAlignedWSQuad(textureStruct& texture, const CVector& eye, const CVector& position, float size,
                                     unsigned int argb, bool, bool);
};
