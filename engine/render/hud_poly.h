// The one screen-space rectangle of the engine: a plain or textured, optionally rotated quad in
// pixels with an anchor alignment and one colour or four corner colours, drawn through CMini3D
// with one of five blend modes. Callers build one, fill its fields and call draw.
#pragma once

#include "engine/render/render_enums.h"

#include <cstdint>

class CMaterial;
struct SD3DTLVertex;
struct textureStruct;

// 0 opaque, 1 alpha blend, 2 additive, 3 subtractive, 4 multiply; any other value draws nothing.
enum EPolyBlend : int {
    ePolyBlendOpaque = 0,
    ePolyBlendAlpha = 1,
    ePolyBlendAdd = 2,
    ePolyBlendSubtract = 3,
    ePolyBlendMultiply = 4,
};
// Texture clamp of stage 0: bit 0 clamps u, bit 1 clamps v.
enum EClampMode : int {};

class CHUDPoly {
  public:
    CHUDPoly();
    virtual ~CHUDPoly();
    // One quad when unrotated, else two indexed triangles.
    virtual void drawQuad(const SD3DTLVertex* vertices, const unsigned short* indices) const;
    // The four corners (top-left, top-right, bottom-right, bottom-left) in the renderer's
    // scratch vertex buffer. An alignment other than 1, 2 or 3 is a fatal stop.
    virtual SD3DTLVertex* generateVertexList();

    void reset();
    // Nothing for an empty or wholly transparent polygon; otherwise drawSlow.
    void draw(EPolyBlend blend, EClampMode clamp);
    // Nothing, and no render state touched, when the polygon lies wholly outside the window.
    void drawSlow(EPolyBlend blend, EClampMode clamp);
    // Many polygons of one picture at once: the same pixels as each drawn in turn, as one list
    // under the first drawn one's texture, material and blend (theirs must be the same; their
    // corners, colours and turns are their own). The ones draw would leave out are left out.
    static void drawAll(CHUDPoly* const* polys, int count, EPolyBlend blend, EClampMode clamp);
    // Whether draw would draw: a size, and a colour not wholly transparent.
    bool drawsAnything() const;

    float x, y;          // anchor, pixels
    float width, height; // nothing is drawn unless both are above 0
    bool freeFormFlag;   // carried for callers; not read here
    float cornerPoints[8];
    float uMin, vMin, uMax, vMax;
    float rotation; // radians
    float z;        // vertex depth; rhw is 1 / z
    uint32_t colour;
    bool useCornerColours;
    uint32_t cornerColours[4]; // top-left, top-right, bottom-right, bottom-left
    int32_t alignX, alignY;    // 1 left / top edge, 2 right / bottom edge, 3 centre
    textureStruct* texture;
    textureStruct* secondTexture;
    CMaterial* material;
    int32_t alphaTest;
    int32_t rotateAboutCentre;
    int32_t renderTexture; // -1 none
    ETextureStage renderTextureStage;
    EMultiTextureBlend multiTextureBlend;
};
