// Sky box drawing (see skybox.h): the sky's own rotation, planes and clearing, each layer
// kind's drawing, the star quads and the lightning flash. Everything is drawn at once through
// CMini3D; nothing goes into the display list.
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/diagnostics/profile.h"
#include "engine/ground/math/matrix.h"
#include "engine/ground/math/random.h"
#include "engine/ground/math/scalar_helpers.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/render/backend/wiirend.h"
#include "engine/render/material.h"
#include "engine/render/mini3d.h"
#include "engine/render/model.h"
#include "engine/render/render_packet.h"
#include "engine/render/vertex_types.h"
#include "engine/scene/skybox.h"

#include <cmath>

// Draws one group of sky layers around the eye, then the lightning flash across the screen.
// CSkyBox::draw is the entry: on a change of group it re-initialises the loaded layers, then it
// turns the view by the sky's angles, sets its own clipping planes and draws the group's visible
// layers in slot order. The layer kinds hand their components' current values to shared quad,
// model and star routines. CMini3D's render states are global, so much of the code saves them and
// puts them back, often in an order that counts. The -1 below makes the first draw of any other
// group re-initialise the layers.
int gSkyBoxLastDrawnGroup = -1;

namespace {

ProfileTag profileTag_Skybox_render("Skybox_render");

constexpr ETextureStage kSkyStage0 = ETextureStage(0);
constexpr float kStarRadius = 1000.0f;

// Steps the shared gRandomNumber, so placing stars or drawing a flash also moves the sequence on
// for its other users. The mask keeps 31 bits, which unitRandom's divisor of 2^31 relies on.
uint32_t nextRandom() {
    gRandomNumber = (gRandomNumber * 1103515245u + 12345u) & 0x7FFFFFFFu;
    return gRandomNumber;
}

// Maps 0 to 2^31 - 1 onto 0 to 1; 0x40000000 gives 0.5. The largest inputs round up to 2^31 as a
// float, so exactly 1.0 can come out.
float unitRandom(uint32_t r) {
    return float(r) * (1.0f / 2147483648.0f);
}

// The render states a layer's drawing changes and puts back.
struct SSavedFog {
    unsigned colour;
    float start, end, amount;
    int flag;
};

SSavedFog saveFog() {
    return SSavedFog{CMini3D::getFogColor(), CMini3D::fogMin, CMini3D::fogMax, CMini3D::fogMaxValue, CMini3D::fogFlag};
}

void restoreFog(const SSavedFog& f) {
    // setFog takes the colour as separate bytes, so the packed value is split: 0x00102030 gives
    // 16, 32 and 48.
    CMini3D::setFog(int(f.colour >> 16 & 0xff), int(f.colour >> 8 & 0xff), int(f.colour & 0xff), f.start, f.end,
                    f.amount);
    // Written last, so the saved on or off state stands whatever setFog does to the flag.
    CMini3D::fogFlag = f.flag;
}

// Every sky pixel lies beyond the near distance, so it takes `level` of the fog colour.
void layerFog(const SkyBoxLayerCommon& common) {
    // Both branches change the scene's fog, so the caller must hold a saveFog copy first. The fog
    // colour is kept; only the range and the amount are the layer's own.
    if (common.mFogLevel > 0.0f) {
        CMini3D::fogFlag = 1;
        unsigned c = CMini3D::getFogColor();
        CMini3D::setFog(int(c >> 16 & 0xff), int(c >> 8 & 0xff), int(c & 0xff), 0.0f, CMini3D::nearClip,
                        common.mFogLevel);
    } else {
        CMini3D::fogFlag = 0;
    }
}

// Null tells the drawing routines to fall back to the layer's texture.
CMaterial* materialOf(SkyBoxLayerCommon& common) {
    return common.MaterialIsUsed() ? common.GetMaterial() : nullptr;
}

// A quad about P spanned by the angles' right and up axes, drawn additively.
void DrawQuad(textureStruct* texture, CMaterial* material, const CVector& P, const CEulerAngles& angles, float w,
              float h, float opacity) {
    // With the eye as origin, P is an offset from the camera, so the quad never comes nearer as
    // the camera moves.
    CMini3D::setOrigin(CMini3D::getViewPosition());
    CMatrix M;
    M.genMatrix(angles);
    CVector R = M.getBodyXAxisInInertialSpace(), U = M.getBodyYAxisInInertialSpace();
    // The opacity goes into the top byte over white: 0.5 gives 127, so 0x7FFFFFFF. It must stay
    // within 0 to 1, because a larger value would overflow the alpha byte.
    uint32_t colour = uint32_t(unsigned(255.0f * opacity)) << 24 | 0x00FFFFFFu;
    SD3DLVertex* v = static_cast<SD3DLVertex*>(CMini3D::tempVertexBuffer);
    // Signs and texture coordinates by corner, going round from right-top: corner 0 is P + R*w +
    // U*h with u 1, v 0, and corner 2 is the opposite one with u 0, v 1. As w and h are half
    // sizes, w = 10 makes a quad 20 wide.
    const float sr[4] = {1, -1, -1, 1}, su[4] = {1, 1, -1, -1}, uu[4] = {1, 0, 0, 1}, vv[4] = {0, 0, 1, 1};
    for (int i = 0; i < 4; ++i) {
        v[i].x = P.x + R.x * w * sr[i] + U.x * h * su[i];
        v[i].y = P.y + R.y * w * sr[i] + U.y * h * su[i];
        v[i].z = P.z + R.z * w * sr[i] + U.z * h * su[i];
        v[i].reserved = 0;
        v[i].color = colour;
        v[i].specular = 0;
        v[i].u = uu[i];
        v[i].v = vv[i];
    }
    int savedBlend = CMini3D::blendFlag;
    uint32_t savedColour = CMini3D::constantColorARGB;
    // The layers that call this have already turned lighting off through CQuadLayerStates, so this
    // saves the off state; the scene's own value comes back in that class's destructor.
    int savedLighting = CMini3D::useLighting;
    CMini3D::blendFlag = 1;
    CMini3D::setSrcBlend(ESourceBlend(0));
    CMini3D::setDestBlend(1);
    CMini3D::setLightEnable(0);
    CMini3D::setPolyType(0);
    CMini3D::enableClipping();
    CMini3D::setTextureClamp(0, kSkyStage0);
    if (material) {
        material->select();
    } else {
        CMini3D::texture(texture, kSkyStage0);
    }
    // Two triangles that share the diagonal from corner 0 to corner 2.
    static const unsigned short indices[6] = {0, 2, 1, 0, 3, 2};
    CMini3D::polyList(v, 4, indices, 2);
    CMini3D::setARGB(savedColour);
    CMini3D::setLightEnable(savedLighting);
    CMini3D::blendFlag = savedBlend;
    CMini3D::setSrcBlend(ESourceBlend(0));
    CMini3D::setDestBlend(0);
    CMini3D::enableClipping();
}

// What the billboard, cloud and model layers put back after drawing.
class CQuadLayerStates {
  public:
    // The initialisers read the scene's states before the body changes them. Declare the object
    // ahead of any other state change in a Draw, or the changed values are what gets saved.
    explicit CQuadLayerStates(const SkyBoxLayerCommon& common)
        : mFog(saveFog()), mLighting(CMini3D::useLighting), mPolyFlag(CMini3D::polyFlag) {
        CMini3D::setLightEnable(0);
        CMini3D::setPolyType(0);
        layerFog(common);
    }
    ~CQuadLayerStates() {
        // The defaults go first so that the saved fog, lighting and polygon type have the last
        // word.
        CMini3D::setDefaultMaterialStates();
        restoreFog(mFog);
        CMini3D::setLightEnable(mLighting);
        CMini3D::setPolyType(mPolyFlag);
    }
    CQuadLayerStates(const CQuadLayerStates&) = delete;
    CQuadLayerStates& operator=(const CQuadLayerStates&) = delete;

  private:
    SSavedFog mFog;
    int mLighting;
    int mPolyFlag;
};

} // namespace

// ---- Models and stars -------------------------------------------------------------------------
void SkyBoxLayerUsingModel::Draw(textureStruct* texture, CMaterial* material, const CVector& offset,
                                 const CEulerAngles& angles, float opacity) {
    CModel* model = getModelPtr();
    if (!model) {
        return;
    }
    CMini3D::enableClipping();
    CVector eye = CMini3D::getViewPosition();
    // The origin is the eye plus the layer's offset, so the model follows the camera and is turned
    // about that point by the angles alone.
    CMini3D::setOrigin(CVector(eye.x + offset.x, eye.y + offset.y, eye.z + offset.z));
    CMini3D::blendFlag = 1;
    CMini3D::setOpacity(opacity);
    CMini3D::instance(angles, vzero);
    // With a material or texture override only the first part's mesh is drawn; a model without
    // parts then draws nothing.
    CMesh* firstMesh = model->parts.empty() ? nullptr : model->parts[0].mesh;
    if (material) {
        material->select();
        if (firstMesh) {
            firstMesh->render();
        }
    } else if (texture) {
        // An unnamed texture is not selected, yet the mesh is still drawn. The dome always passes
        // a texture pointer, so it can come through here with an empty name.
        if (texture->name[0]) {
            CMini3D::texture(texture, kSkyStage0);
        }
        if (firstMesh) {
            firstMesh->render();
        }
    } else {
        // Reached when the caller gives neither material nor texture, as the model layer does for
        // an unnamed texture: the instance draws itself whole.
        render();
    }
    // Blending is left off, not put back; the dome restores its own saved flag after this call.
    CMini3D::blendFlag = 0;
    CMini3D::instanceRestore();
}

void SkyBoxLayerStars::ReInit(float opacity) {
    // Half a star's angular size: 0.1 degree, so a star spans 0.2 degree, about 3.5 units at
    // radius 1000.
    const float d = kPi / 1800.0f;
    uint32_t alpha = unsigned(255.0f * opacity);
    for (int i = 0; i < mCount; ++i) {
        uint32_t g1 = nextRandom(), g2 = nextRandom(), g3 = nextRandom();
        float h = -kPi + 2.0f * kPi * unitRandom(g1);
        // Elevation runs from 9 to 72 degrees (pi/20 plus up to 7pi/20), which keeps stars off the
        // horizon and away from the zenith, where the heading lines crowd together.
        float e = kPi / 20.0f + (7.0f * kPi / 20.0f) * unitRandom(g2);
        // One random grey from 0 to 254 goes into red, green and blue, so stars differ in
        // brightness but not in tint.
        uint32_t c = g3 % 255u;
        uint32_t colour = alpha << 24 | c << 16 | c << 8 | c;
        const float dh[4] = {d, -d, -d, d}, de[4] = {d, d, -d, -d};
        for (int k = 0; k < 4; ++k) {
            float hk = h + dh[k], ek = e + de[k];
            SD3DLVertex& v = mVertices[4 * i + k];
            v.x = kStarRadius * std::cos(hk) * std::cos(ek);
            v.y = kStarRadius * std::sin(ek);
            v.z = kStarRadius * std::sin(hk) * std::cos(ek);
            v.reserved = 0;
            v.color = colour;
            v.specular = 0;
            // All four corners sample the texture's centre, so a star takes a single texture
            // colour.
            v.u = 0.5f;
            v.v = 0.5f;
        }
        // Each star owns four consecutive vertices: star 2 uses 8 to 11. At 256 stars the highest
        // index is 1023, well within 16 bits.
        const uint16_t base = uint16_t(4 * i);
        const uint16_t corners[6] = {0, 1, 2, 0, 2, 3};
        for (int k = 0; k < 6; ++k) {
            mIndices[6 * i + k] = uint16_t(base + corners[k]);
        }
    }
}

void SkyBoxLayerStars::Draw(textureStruct* texture, CMaterial* material) {
    if (mCount <= 0) {
        return;
    }
    CMini3D::enableClipping();
    CMini3D::setOrigin(CMini3D::getViewPosition());
    if (material) {
        material->select();
    } else {
        CMini3D::setDefaultMaterialStates();
        if (texture->name[0]) {
            CMini3D::texture(texture, kSkyStage0);
        } else {
            CMini3D::selectWhiteTexture(kSkyStage0);
        }
    }
    int savedBlend = CMini3D::blendFlag, savedFog = CMini3D::fogFlag;
    CMini3D::blendFlag = 1;
    CMini3D::setDestBlend(1);
    // Stars are drawn without fog whatever the layer's fog level, because the star field's Draw
    // does not apply layerFog.
    CMini3D::fogFlag = 0;
    CMini3D::polyList(mVertices, 4 * mCount, mIndices, 2 * mCount);
    CMini3D::setDestBlend(0);
    CMini3D::blendFlag = savedBlend;
    CMini3D::fogFlag = savedFog;
}

// ---- Layer kinds --------------------------------------------------------------------------------
void SkyBoxLayerDome::Draw() {
    SSavedFog fog = saveFog();
    int lighting = CMini3D::useLighting, polyFlag = CMini3D::polyFlag, blend = CMini3D::blendFlag;
    uint32_t colour = CMini3D::constantColorARGB;
    EMultiTextureBlend mtb = CMini3D::mtb;
    CMini3D::setMultiTextureBlend(EMultiTextureBlend(0));
    CMini3D::blendFlag = 1;
    CMini3D::setSrcBlend(ESourceBlend(0));
    CMini3D::setDestBlend(0);
    CMini3D::enableClipping();
    CMini3D::setPolyType(0);
    CMini3D::setTextureClamp(0, kSkyStage0);
    CMini3D::setLightEnable(0);
    // Comes after saveFog above, as it overwrites the fog that restoreFog brings back at the end.
    layerFog(mCommon);
    mModel.Draw(mCommon.GetTexture(), materialOf(mCommon), mPosition.mPosition, mSpin.GetCurrentSelfOrientation(),
                mCommon.mOpacity);
    CMini3D::setLightEnable(lighting);
    CMini3D::setARGB(colour);
    CMini3D::blendFlag = blend;
    CMini3D::setSrcBlend(ESourceBlend(0));
    CMini3D::setDestBlend(0);
    CMini3D::enableClipping();
    CMini3D::setPolyType(polyFlag);
    CMini3D::setDefaultMaterialStates();
    restoreFog(fog);
    CMini3D::setMultiTextureBlend(mtb);
}

void SkyBoxLayerBillboard::Draw() {
    CQuadLayerStates states(mCommon);
    CEulerAngles camera = CMini3D::getViewOrientation();
    // The quad takes the camera's own angles so that it faces the viewer; the spin's heading is
    // used as bank, which turns the picture in its own plane.
    camera.bank = mSpin.GetCurrentSelfOrientation().heading;
    DrawQuad(mCommon.GetTexture(), materialOf(mCommon), mWorldRotation.GetCurrentPosition(), camera, mSize.mHalfWidth,
             mSize.mHalfHeight, mCommon.mOpacity);
}

void SkyBoxLayerCloud::Draw() {
    CQuadLayerStates states(mCommon);
    CEulerAngles flat(-kPi / 2.0f, mSpin.GetCurrentSelfOrientation().heading, 0.0f);
    // Layer opacity and distance fade multiply: 0.8 with a fade of 0.5 draws at 0.4.
    DrawQuad(mCommon.GetTexture(), materialOf(mCommon), mTranslation.GetCurrentPosition(), flat, mSize.mHalfWidth,
             mSize.mHalfHeight, mCommon.mOpacity * mFade.GetCurrentOpacity());
}

void SkyBoxLayerStarField::Draw() {
    mStars.Draw(mCommon.GetTexture(), materialOf(mCommon));
}

void SkyBoxLayerModel::Draw() {
    CQuadLayerStates states(mCommon);
    CMaterial* material = materialOf(mCommon);
    // Null in two cases: a material takes over, or the texture has no name and the model should
    // draw with its own surfaces.
    textureStruct* texture = material ? nullptr : (mCommon.mTexture.name[0] ? mCommon.GetTexture() : nullptr);
    mModel.Draw(texture, material, mTranslation.GetCurrentPosition(), mSpin.GetCurrentSelfOrientation(),
                mCommon.mOpacity);
}

// ---- The sky box --------------------------------------------------------------------------------
void CSkyBox::draw(int group) {
    profileBegin(profileTag_Skybox_render);
    ESourceBlend srcBlend = CMini3D::srcBlend;
    uint32_t colour = CMini3D::constantColorARGB;
    int destBlend = CMini3D::destBlendFlag;
    // Also closes the profile section, so every way out of draw has to call it exactly once.
    auto restore = [&]() {
        CMini3D::setSrcBlend(srcBlend);
        CMini3D::setDestBlend(destBlend);
        CMini3D::setARGB(colour);
        profileEnd(profileTag_Skybox_render);
    };

    if (group != gSkyBoxLastDrawnGroup) {
        // Stored before the loop, so a layer that fails is reported once and not again on each
        // further draw of the same group.
        gSkyBoxLastDrawnGroup = group;
        String error;
        CStrList warnings;
        for (SkyBoxLayerInfo* layer : mLayers) {
            if (!layer || !layer->mLoaded) {
                continue;
            }
            // A failure leaves before the view and clipping planes are touched, so restore is
            // enough here. Neither layers nor lightning are drawn in this call.
            if (!layer->ReInit(error, warnings)) {
                debugPrintf("*** ERROR *** CSkyBox::reinit - %s\n", static_cast<const char*>(error));
                restore();
                return;
            }
            layer->mVisible = true;
        }
    }

    SkyBoxLayerInfo* first = mLayers[0];
    if (first) {
        SkyBoxLayerCommon* common = first->GetCommon();
        // Clearing is skipped only when slot 0 is loaded, visible and fully opaque, and so is
        // taken to paint over the old picture.
        bool covers = first->mLoaded && first->mVisible && common && common->mOpacity >= 1.0f;
        if (!covers) {
            CMini3D::clear(0x23);
        }
    }

    CMatrix view, sky, rotated;
    CMini3D::getViewOrientation(&view);
    sky.genMatrix(mCurrentAngles);
    // The sky's rotation is combined with the camera's, so all layers turn together while each
    // keeps its own coordinates.
    matrixConcatonate(&rotated, view, sky);
    CMini3D::setViewOrientation(rotated);
    float nearPlane = CMini3D::nearClip, farPlane = CMini3D::farClip;
    // The sky's own depth range: the stars at radius 1000 fit well inside it. The scene's planes
    // were read just above and come back after the loop.
    CMini3D::setNearFarClippingPlane(0.25f, 2550.0f);

    for (int slot = 0; slot < kSkyBoxSlots; ++slot) {
        // Slots are walked in rising order, so within a group a higher slot is drawn over a lower
        // one.
        if (mDrawGroups[slot] != group) {
            continue;
        }
        CMini3D::setDefaultMaterialStates();
        SkyBoxLayerInfo* layer = mLayers[slot];
        if (layer && layer->mLoaded && layer->mVisible) {
            layer->Draw();
        }
    }

    CMini3D::setNearFarClippingPlane(nearPlane, farPlane);
    CMini3D::setViewOrientation(view);
    CMini3D::setTextureTransform(nullptr, -1);
    drawLightning();
    restore();
}

void CSkyBox::drawLightning() {
    float t = mLightningTimer;
    if (t <= 0.0f) {
        mLightningIntensity = 0.0f;
        return;
    }
    float A = mLightningAttack, S = mLightningSustain, D = mLightningDecay;
    float i;
    // The timer counts down, so the attack comes first, while t is above S + D. With A 0.1, S 0.2
    // and D 0.3, t = 0.55 gives (0.6 - 0.55) / 0.1 = 0.5, t = 0.4 gives 1, and t = 0.15 gives 0.15
    // / 0.3 = 0.5.
    if (t > S + D) {
        i = (A + S + D - t) / A;
    } else if (t < D) {
        i = t / D;
    } else {
        i = 1.0f;
    }
    // A new random factor on each draw makes the flash flicker; the envelope above is only its
    // upper limit.
    i *= unitRandom(nextRandom());
    // Put back afterwards: the scene drawn after the sky must not come out blended.
    int savedBlend = CMini3D::blendFlag;
    CMini3D::blendFlag = 1;
    CMini3D::setDestBlend(1);
    CMini3D::setARGB(0xFFFFFFFFu);
    for (float f = 2.0f * i; f > 1.0f; f -= 1.0f) {
        CMini3D::boxFill(0, 0, PIXX, PIXY);
    }
    CMini3D::setARGB(uint32_t(int(255.0f * i)) << 24 | 0x00FFFFFFu);
    CMini3D::boxFill(0, 0, PIXX, PIXY);
    CMini3D::setDestBlend(0);
    CMini3D::blendFlag = savedBlend;
    mLightningIntensity = i;
}
