// Drawing helpers of the game's effects.
#pragma once

class CMatrix;
class CVector;
struct SD3DLVertex;
struct textureStruct;

class VelbinFXUtil {
  public:
    // A textured square 2 halfSize across, centred on the world position and turned so that its
    // face looks at the eye, drawn at once with ordinary alpha blending in `argb` (all four
    // corners). Depth test and depth write as asked. Call it while a scene is drawn (from a
    // display-list callback); every render state it touches is as it was when it returns. The
    // texture must be cached.
    static void DrawCamAlignedWSQuad(textureStruct& texture, const CVector& eye, const CVector& position,
                                     float halfSize, unsigned int argb, bool depthTest, bool depthWrite);
    // Corners given in a frame turned by `facing` and placed at `position`, moved into the
    // current frame: where CMini3D::instance(facing, position) would draw them. Quads placed so
    // keep the current frame's matrix, and a run of them under one state is one draw, not one
    // each.
    static void PlaceCorners(SD3DLVertex* corners, int count, const CMatrix& facing, const CVector& position);
};
