// The vertex records the renderer hands to the back end and the software pipeline's projected
// vertices. Sizes are fixed: the back end's vertex descriptors read these records field by field.
#pragma once

#include <cstdint>

// Untransformed, unlit: position, normal, one coordinate pair.
struct SVertex {
    float x, y, z;
    float nx, ny, nz;
    float u, v;
};

// Untransformed, lit: colours packed A-R-G-B (alpha in the top byte).
struct SD3DLVertex {
    float x, y, z;
    uint32_t reserved;
    uint32_t color;
    uint32_t specular;
    float u, v;
};

// Transformed and lit: x and y in virtual-screen pixels before scale2D.
struct SD3DTLVertex {
    float sx, sy, sz;
    float rhw; // reciprocal depth
    uint32_t color;
    uint32_t specular;
    float u, v;
};

// Untransformed with a tangent basis (the basis descriptor's layout): position, normal, one
// coordinate pair, the two basis vectors, a second coordinate pair and a colour packed A-R-G-B.
struct SVertexBasis {
    float x, y, z;
    float nx, ny, nz;
    float u, v;
    float sx, sy, sz; // first basis vector
    float tx, ty, tz; // second basis vector
    float u2, v2;
    uint32_t color;
};

// A point projected by rotatePoint: camera position, outcode and, when the code is 0, the
// reciprocal depth and screen position.
struct STVertex {
    float x, y, z;
    float rhw;
    int32_t code;
    float sx, sy;
};

// The software pipeline's vertex; the trailing words ride along through copies and clipping.
struct STLVertex {
    float x, y, z;
    float rhw;
    int32_t code;
    float sx, sy;
    float u, v;
    float b, g, r, a; // 0..1
    float fog;
    float extra[2];

    STLVertex& operator=(const STLVertex& o);
};

// A skinned draw's palette: a count, then that many bone indices (a skinned model holds room for
// 128; a palette read from a buffer may hold fewer).
struct SBonePalette {
    int32_t count;
    int32_t bone[128];
    const int32_t* indices() const { return bone; }
};

static_assert(sizeof(SVertex) == 32, "vertex record size is shared with the back end");
static_assert(sizeof(SD3DLVertex) == 32, "vertex record size is shared with the back end");
static_assert(sizeof(SD3DTLVertex) == 32, "vertex record size is shared with the back end");
static_assert(sizeof(SVertexBasis) == 68, "vertex record size is shared with the back end");
static_assert(sizeof(STVertex) == 28, "projected vertex is seven words");
static_assert(sizeof(STLVertex) == 64, "software vertex is sixteen words");
