// The renderer's lighting model: ambient colour, eight directional lights and one omni light
// (see mini3d.h). Directions are kept in world space, normalised; the back end reads them in the
// space of the object being drawn.
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/math/geometry.h"
#include "engine/render/backend/api_table.h"
#include "engine/render/mini3d.h"
#include "engine/render/vertex_types.h"

// Keeps the light settings in the class statics and splits the work in two. Colours and the
// lighting switch go to the back end as they are set, while directions and the omni position stay
// in world space until a getter turns them into the current object's space. lightPoint reads the
// same statics to light one vertex on the processor. Light indices run from 0 to 7.
void CMini3D::setAmbientLight(float level) {
    setAmbientLight(level, level, level);
}

void CMini3D::setAmbientLight(float r, float g, float b) {
    ambientRed = r;
    ambientGreen = g;
    ambientBlue = b;
    if (pAPIDLLsetAmbientLightColor && APImode) {
        pAPIDLLsetAmbientLightColor(r, g, b);
    }
}

void CMini3D::getAmbientLight(float* r, float* g, float* b) {
    if (r) {
        *r = ambientRed;
    }
    if (g) {
        *g = ambientGreen;
    }
    if (b) {
        *b = ambientBlue;
    }
}

void CMini3D::setLightVector(const CVector& d, int light) {
    iLightDir[light] = d;
    iLightDir[light].normalize(); // a zero vector stays zero: the light is off
}

CVector CMini3D::getLightVector(int light) {
    const CVector& d = iLightDir[light];
    if (iptr == 0) {
        return d;
    }
    // Row vector times the upper 3x3 only: a direction must not pick up the translation in m[12]
    // to m[14]. The result is not normalised again.
    const float* m = getWorldToObjectMatrix();
    return CVector(d.x * m[0] + d.y * m[4] + d.z * m[8], d.x * m[1] + d.y * m[5] + d.z * m[9],
                   d.x * m[2] + d.y * m[6] + d.z * m[10]);
}

void CMini3D::setLightColor(float r, float g, float b, int light) {
    lightRed[light] = r;
    lightGreen[light] = g;
    lightBlue[light] = b;
    if (pAPIDLLsetLightColor) {
        pAPIDLLsetLightColor(light, r, g, b);
    }
}

void CMini3D::getLightColor(float* r, float* g, float* b, int light) {
    if (r) {
        *r = lightRed[light];
    }
    if (g) {
        *g = lightGreen[light];
    }
    if (b) {
        *b = lightBlue[light];
    }
}

bool CMini3D::isLightActive(int light) {
    // The unsigned cast makes a negative index large, so one comparison rejects both ends.
    if (unsigned(light) >= 8) {
        GTFO("CMini3D::isLightActive - Bad index");
    }
    const CVector& d = iLightDir[light];
    return d.x != 0.0f || d.y != 0.0f || d.z != 0.0f;
}

void CMini3D::setLightEnable(int on) {
    if (useLighting == on) {
        return;
    }
    useLighting = on;
    if (pAPIDLLenableLighting) {
        pAPIDLLenableLighting(on);
    }
}

void CMini3D::setOmniLight(const CVector& pos, float radius, float r, float g, float b) {
    // The back end reads the position from wOmniPos; its entry takes the rest.
    wOmniPos = pos;
    // Bit 0x10 marks bOmniPos as current. Clearing it makes getOmniPosObjectSpace transform the
    // new position on its next call instead of returning the old one.
    matricesValid &= ~0x10;
    if (pAPIDLLsetOmniLight) {
        pAPIDLLsetOmniLight(radius, r, g, b);
    }
}

void CMini3D::setOmniLight(const CVector& pos, float radius, unsigned colour) {
    setOmniLight(pos, radius, float((colour >> 16) & 0xff) / 255.0f, float((colour >> 8) & 0xff) / 255.0f,
                 float(colour & 0xff) / 255.0f);
}

CVector* CMini3D::getOmniPosObjectSpace() {
    if (!(matricesValid & 0x10)) {
        transformVectorBy4x4Matrix(&bOmniPos.x, &wOmniPos.x, getWorldToObjectMatrix());
        matricesValid |= 0x10;
    }
    return &bOmniPos;
}

void CMini3D::lightPoint(const SVertex* v, float* out) {
    out[0] = ambientBlue;
    out[1] = ambientGreen;
    out[2] = ambientRed;
    out[3] = constantColorA;
    CVector n(v->nx, v->ny, v->nz);
    for (int i = 0; i < 8; ++i) {
        // Directions point the way the light travels, so a lit face gives a negative dot product.
        // Normal (0,0,1) and light (0,0,-1) give k = -1, and subtracting k times the colour adds
        // it in full. An unset light gives k = 0 and adds nothing.
        float k = n * getLightVector(i);
        if (k < 0.0f) {
            out[0] -= k * lightBlue[i];
            out[1] -= k * lightGreen[i];
            out[2] -= k * lightRed[i];
        }
    }
    for (int c = 0; c < 3; ++c) {
        if (out[c] > 1.0f) {
            out[c] = 1.0f;
        }
    }
}
