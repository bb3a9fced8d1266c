// The effects' drawing helpers (see velbin_fx_util.h).
#include "game/screens/velbin_fx_util.h"

#include "engine/ground/math/matrix.h"
#include "engine/ground/math/vector.h"
#include "engine/render/backend/backend_render_states.h"
#include "engine/render/mini3d.h"
#include "engine/render/vertex_types.h"

#include <cmath>

namespace {

// Builds a textured square in its own flat frame, turns and moves its corners to face the eye, and
// draws it as one quad list. Render state is saved before anything is set. Some of it is put back
// by saver objects at the end of an inner block, the rest by hand after that block. PlaceCorners
// does the turning and moving on plain vertices, so it also serves callers that gather many quads
// for one draw.
constexpr int kFXPolyBlend = 0x20;
constexpr int kFXPolyDepthTest = 0x40;
constexpr int kFXPolyDepthWrite = 0x80;

void putFXCorner(SD3DLVertex& v, float x, float y, unsigned colour, float u, float t) {
    v = SD3DLVertex{x, y, 0.0f, 0, colour, 0, u, t};
}

} // namespace

void VelbinFXUtil::DrawCamAlignedWSQuad(textureStruct& texture, const CVector& eye, const CVector& position,
                                        float halfSize, unsigned int argb, bool depthTest, bool depthWrite) {
    const uint32_t savedColour = CMini3D::constantColorARGB;
    const int savedBlend = CMini3D::blendFlag;
    const ESourceBlend savedSrc = CMini3D::srcBlend;
    {
        // Destroyed in reverse: fog, then the polygon type, then the destination blend.
        CSaveDestBlend savedDest;
        CSavePolyType savedPoly;
        CSaveFogEnable savedFog;

        CVector direction = eye - position;
        const float length = std::sqrt(direction * direction);
        // The product of a vector with itself is its squared length. Eye (0,0,5) and position
        // (0,0,1) give (0,0,4), length 4 and direction (0,0,1). An eye exactly on the position
        // gives the zero vector instead of a division by zero.
        direction = length > 0.0f ? direction * (1.0f / length) : CVector(0.0f, 0.0f, 0.0f);

        CMini3D::setDestBlend(0);
        CMini3D::setSrcBlend(ESourceBlend(0));
        CMini3D::blendFlag = 1;
        CMini3D::setPolyType(kFXPolyBlend | (depthWrite ? kFXPolyDepthWrite : 0) | (depthTest ? kFXPolyDepthTest : 0));
        CMini3D::texture(&texture, ETextureStage(0));

        // u runs with local y and v against local x: the texture lies a quarter turn against the
        // quad's axes.
        SD3DLVertex local[4];
        // The shared vertex buffer is used when there is one, and its first four vertices are
        // overwritten; the stack array is the fallback.
        SD3DLVertex* v = CMini3D::tempVertexBuffer ? static_cast<SD3DLVertex*>(CMini3D::tempVertexBuffer) : local;
        const float s = halfSize;
        putFXCorner(v[0], -s, s, argb, 1.0f, 1.0f);
        putFXCorner(v[1], -s, -s, argb, 0.0f, 1.0f);
        putFXCorner(v[2], s, -s, argb, 0.0f, 0.0f);
        putFXCorner(v[3], s, s, argb, 1.0f, 0.0f);
        // The quad's local +z looks at the eye.
        PlaceCorners(v, 4, GenMatrix(delta2Orient(direction)), position);
        CMini3D::quadList(kSD3DLVertexDesc, v, 4);
    }
    CMini3D::setSrcBlend(savedSrc);
    CMini3D::blendFlag = savedBlend;
    CMini3D::setARGB(savedColour);
}

// Turns each corner first and then adds the position, rewriting only x, y and z in place. A second
// call on the same corners would move them again.
void VelbinFXUtil::PlaceCorners(SD3DLVertex* corners, int count, const CMatrix& facing, const CVector& position) {
    for (int i = 0; i < count; ++i) {
        SD3DLVertex& c = corners[i];
        const CVector placed = position + facing.xformB2I(CVector(c.x, c.y, c.z));
        c.x = placed.x;
        c.y = placed.y;
        c.z = placed.z;
    }
}
