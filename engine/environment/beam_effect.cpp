// The beam and flare renderer (see beam_effect.h).
#include "engine/environment/beam_effect.h"

#include "engine/ground/math/scalar_helpers.h"
#include "engine/ground/math/vector.h"
#include "engine/render/backend/backend_render_states.h"
#include "engine/render/mini3d.h"
#include "engine/render/texture_struct.h"
#include "engine/render/vertex_types.h"

#include <algorithm>
#include <cmath>

namespace {

// Draws light beams as rows of camera-facing quads along the local z axis, and flares as two
// squares at the local origin. Both drawings hold a CBeamStates for their duration, which sets the
// additive states and restores the earlier ones on leaving. Vertices are built in the renderer's
// scratch buffer when there is one, otherwise in a small local array. Colours are ARGB words that
// the helpers split into channels, change and pack again.
constexpr int kMaxBatch = 16380; // vertices handed over at once

textureStruct namedTexture(const char* name) {
    textureStruct t;
    t.setName(name);
    return t;
}

int channel(unsigned argb, int shift) {
    return int((argb >> shift) & 0xFF);
}

unsigned pack(const int c[4]) {
    unsigned out = 0;
    for (int i = 0; i < 4; ++i) {
        // Index 0 is alpha at bit 24, then red, green and blue. The clamp keeps an overflowing
        // channel out of its neighbour: 0x50 + 0xF0 is 320 and becomes 255.
        out |= unsigned(std::clamp(c[i], 0, 255)) << (24 - 8 * i);
    }
    return out;
}

// The additive states both drawings use, put back when it goes.
class CBeamStates {
  public:
    // The CSave members are constructed before this body runs, so they exist before any state
    // changes. Blend and clip are kept by hand, and clipping is touched only when `clip` is set.
    explicit CBeamStates(bool clip) : mBlend(CMini3D::blendFlag), mClip(CMini3D::getClipEnable()), mSetClip(clip) {
        CMini3D::setFogEnable(0);
        CMini3D::blendFlag = 1;
        CMini3D::setPolyType(64);
        CMini3D::setDestBlend(1);
        if (clip) {
            CMini3D::enableClipping();
        }
    }
    ~CBeamStates() {
        if (mSetClip) {
            if (mClip) {
                CMini3D::enableClipping();
                // enableClipping alone might not bring back the exact earlier flag, so the saved
                // value is written over it.
                CMini3D::clipFlag = mClip;
            } else {
                CMini3D::disableClipping();
            }
        }
        CMini3D::blendFlag = mBlend;
    }
    // A copy would restore the states a second time, so copying is ruled out.
    CBeamStates(const CBeamStates&) = delete;
    CBeamStates& operator=(const CBeamStates&) = delete;

  private:
    CSaveFogEnable mFog;
    CSavePolyType mPoly;
    CSaveDestBlend mDest;
    int mBlend;
    int mClip;
    bool mSetClip;
};

void putCorner(SD3DLVertex* v, const CVector& p, unsigned colour, float u, float t) {
    *v = SD3DLVertex{p.x, p.y, p.z, 0, colour, 0, u, t};
}

// One camera-facing square of half-size s at the local origin.
void flareSquare(textureStruct* tex, unsigned colour, float s) {
    CMini3D::texture(tex, ETextureStage(0));
    SD3DLVertex local[4];
    SD3DLVertex* v = CMini3D::tempVertexBuffer ? static_cast<SD3DLVertex*>(CMini3D::tempVertexBuffer) : local;
    putCorner(v + 0, CVector(-s, s, 0.0f), colour, 1.0f, 1.0f);
    putCorner(v + 1, CVector(-s, -s, 0.0f), colour, 0.0f, 1.0f);
    putCorner(v + 2, CVector(s, -s, 0.0f), colour, 0.0f, 0.0f);
    putCorner(v + 3, CVector(s, s, 0.0f), colour, 1.0f, 0.0f);
    CMini3D::quadList(kSD3DLVertexDesc, v, 4);
}

} // namespace

textureStruct CBeamEffect::flareTex = namedTexture("hotspot1.tga");
textureStruct CBeamEffect::innerFlareTex = namedTexture("spikeyglow.tga");
textureStruct CBeamEffect::beamTex = namedTexture("glowSoft2.tga");

unsigned lerpARGB(unsigned a, unsigned b, float t) {
    int c[4];
    for (int i = 0; i < 4; ++i) {
        const int ca = channel(a, 24 - 8 * i), cb = channel(b, 24 - 8 * i);
        c[i] = int(float(ca) + float(cb - ca) * t);
    }
    return pack(c);
}

// Adds or subtracts channel by channel, alpha included, and lets pack clamp the result, so nothing
// carries or borrows between channels.
unsigned modifyARGB(unsigned a, unsigned b, bool add) {
    int c[4];
    for (int i = 0; i < 4; ++i) {
        const int ca = channel(a, 24 - 8 * i), cb = channel(b, 24 - 8 * i);
        c[i] = add ? ca + cb : ca - cb;
    }
    return pack(c);
}

CBeamEffect::CBeamEffect() {
    beam.segment[0] = SBeamSegment{10.0f, 0.35f, 2.0f, 0.4f, 0xFF333333u, 0};
    beam.segment[1] = SBeamSegment{20.0f, 0.55f, 5.0f, 0.75f, 0xFF320050u, 0};
}

// Stops at the first texture that fails, so the later ones are then not cached.
bool CBeamEffect::cache(String& err, CStrList& list) {
    return CMini3D::cacheTexture(&flareTex, err, list) && CMini3D::cacheTexture(&innerFlareTex, err, list) &&
           CMini3D::cacheTexture(&beamTex, err, list);
}

void CBeamEffect::setBeamInfo(const SBeam* info) {
    if (info) {
        beam = *info;
    }
}

// Changes only the start colour of each segment; color1 keeps its alpha. An alpha of 0x80 turns
// 0xFF333333 into 0x80333333, and bits above the low eight are dropped.
void CBeamEffect::setAlpha(unsigned alpha) {
    for (SBeamSegment& s : beam.segment) {
        s.color0 = (s.color0 & 0x00FFFFFFu) | (alpha & 0xFFu) << 24;
    }
}

// A negative `which` draws both segments, 0 or 1 draws that one, and anything higher draws nothing
// and leaves the states alone.
void CBeamEffect::render(textureStruct* tex, int which, bool spin, float angle, float offset) const {
    if (which >= 2) {
        return;
    }
    CBeamStates states(true);
    const float(*m)[4] = CMini3D::vptr->viewMatrix;
    // The first two columns of the view matrix serve as the quads' right and up axes, which turns
    // them to the camera. Normalising removes any scale, so widths come from the segment alone.
    CVector right(m[0][0], m[1][0], m[2][0]), up(m[0][1], m[1][1], m[2][1]);
    right.normalize();
    up.normalize();
    CMini3D::texture(tex ? tex : &beamTex, ETextureStage(0));

    // Before the renderer has its scratch buffer the quads go out in smaller batches.
    SD3DLVertex local[256];
    SD3DLVertex* room = CMini3D::tempVertexBuffer ? static_cast<SD3DLVertex*>(CMini3D::tempVertexBuffer) : local;
    // Both limits are multiples of 4, so a batch never splits a quad: 256 vertices hold 64 quads.
    const int batch = CMini3D::tempVertexBuffer ? kMaxBatch : 256;
    const int first = which < 0 ? 0 : which;
    const int last = which < 0 ? 1 : which;
    for (int k = first; k <= last; ++k) {
        const SBeamSegment& s = beam.segment[k];
        // A length of 10 at spacing 0.5 gives 20 quads. Zero or negative spacing gives none, and
        // the loop that divides by n is then skipped.
        const int n = s.spacing > 0.0f ? int(s.length / s.spacing) : 0;
        int used = 0;
        for (int i = 0; i < n; ++i) {
            // Only the blend factor is clamped, not the position. With n = 4, i = 3 and offset 2,
            // t is held at 1 while the quad sits at 5 spacings.
            const float t = std::clamp((float(i) + offset) / float(n), 0.0f, 1.0f);
            const CVector c(0.0f, 0.0f, (offset + float(i)) * s.spacing);
            const float w = s.width0 + (s.width1 - s.width0) * t;
            const unsigned colour = lerpARGB(s.color0, s.color1, t);
            CVector r = right * w, u = up * w;
            if (spin) {
                // Adds two full turns from the start of the beam to its end, on top of the
                // caller's angle.
                const float a = angle + 4.0f * kPi * t;
                const float ca = std::cos(a), sa = std::sin(a);
                r = (right * ca + up * sa) * w;
                u = (up * ca - right * sa) * w;
            }
            SD3DLVertex* v = room + used;
            putCorner(v + 0, c + r - u, colour, 1.0f, 1.0f);
            putCorner(v + 1, c - r - u, colour, 0.0f, 1.0f);
            putCorner(v + 2, c - r + u, colour, 0.0f, 0.0f);
            putCorner(v + 3, c + r + u, colour, 1.0f, 0.0f);
            used += 4;
            // Sends the batch when another quad wouldn't fit or this was the last one, so no quads
            // stay behind at the end of a segment.
            if (used + 4 > batch || i == n - 1) {
                CMini3D::quadList(kSD3DLVertexDesc, room, used);
                used = 0;
            }
        }
    }
}

void CBeamEffect::renderFlare(unsigned color, float scale) const {
    CBeamStates states(false);
    CVector v = CMini3D::getViewVector();
    v.normalize();
    const float f = v.z;
    float s = scale * 0.6f * std::clamp(beam.segment[0].length, 1.0f, 15.0f);
    // The flare grows with the view vector's z once that passes 0.5. With scale 1 and length 20
    // (held to 15) the full half-size is 9; z = 0.75 gives 4.5, and 0.5 or less gives 0.
    s = f > 0.5f ? (f - 0.5f) * 2.0f * s : 0.0f;
    CMini3D::instance(CEulerAngles(0.0f, 0.0f, (1.0f - f) * kPi), CVector(0.0f, 0.0f, 0.0f));
    // A colour of 0 means the flare is tinted from segment 1. Its default 0xFF320050 becomes
    // 0xFF8250A0 for the outer square and 0x88120030 for the inner one, where green stops at 0.
    const unsigned outer = color ? color : modifyARGB(beam.segment[1].color0, 0x505050u, true);
    flareSquare(&flareTex, outer, s);
    const unsigned inner = color ? color : modifyARGB(beam.segment[1].color0, 0x77202020u, false);
    flareSquare(&innerFlareTex, inner, s * 0.5f);
    // Pairs with the instance call above, so both squares must be drawn before it.
    CMini3D::instanceRestore();
}
