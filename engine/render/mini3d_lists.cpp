// The renderer's primitive lists, the single line, the bone palette and the software pipeline's
// projection and side clippers (see mini3d.h). Every list counts what it submits, sends the
// instance frame when it changed, composes the draw flags and hands the caller's arrays on.
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/math/xform.h"
#include "engine/ground/memory/heap.h"
#include "engine/render/backend/api_table.h"
#include "engine/render/mini3d.h"
#include "engine/render/mini3d_profile.h"
#include "engine/render/vertex_types.h"

#include <cstdint>
#include <cstring>

namespace {

// Submits geometry along two routes. With a filled slot and APImode set, the caller's arrays go
// straight to the back end. Otherwise triangle lists with a processor path project into a small
// shared buffer and then stop the program, lines are projected and clipped to the view pyramid,
// and the remaining kinds are skipped or stop at once. Skinned draws also depend on theBoneList,
// which setBoneMatrixPalette must fill first.
constexpr int kVertexListSize = 10;
constexpr int kMaxBones = 150;

// Runs before the route is chosen, so a list counts as submitted even when no back-end entry takes
// it.
void count(int primitives, int vertices) {
    CMini3D::stats.polyCount += primitives;
    CMini3D::stats.vertexCount += vertices;
    CMini3D::stats.listCount += 1;
}

// The prologue shared by the counted lists, after counting.
void prepareDraw() {
    // Must come before the back-end call: the matrices have to be in place by then, and gPolyFlag
    // is passed by value.
    CMini3D::loadMatrix();
    CMini3D::setupFlags();
}

// Allocates once, on first use, and returns the same buffer afterwards, so each software list
// overwrites the one before. 0x280 is 640 bytes, 64 for each of the kVertexListSize entries.
STLVertex* allocVertexList() {
    if (!CMini3D::vertexListAlloc) {
        CMini3D::vertexListAlloc = ourMemAlign(64, 0x280);
        if (!CMini3D::vertexListAlloc) {
            GTFO("CMini3D::allocVertexList - Out of memory!");
        }
        // Rounds up to a multiple of 64: 0x1008 becomes 0x1040, and an aligned address stays as it
        // is. vertexListAlloc keeps the pointer the allocator returned.
        uintptr_t p = (reinterpret_cast<uintptr_t>(CMini3D::vertexListAlloc) + 63) & ~uintptr_t(63);
        CMini3D::vertexList = reinterpret_cast<void*>(p);
    }
    return static_cast<STLVertex*>(CMini3D::vertexList);
}

float fogAmount(float z) {
    if (!CMini3D::fogFlag) {
        return 0.0f;
    }
    // A linear ramp from fogMin, held between 0 and fogMaxValue. With fogMin 100 and invFogMaxMin
    // 0.01, depth 150 gives 0.5, and depth 90 gives -0.1, which becomes 0.
    float f = (z - CMini3D::fogMin) * CMini3D::invFogMaxMin;
    return f < 0.0f ? 0.0f : f > CMini3D::fogMaxValue ? CMini3D::fogMaxValue : f;
}

// The processor path of the untransformed lists: only the projection and colours exist, so it
// ends in a stop.
template <class Vertex, class Colour>
[[noreturn]] void softwarePolyList(const Vertex* v, int vertexCount, Colour colour) {
    STLVertex* list = allocVertexList();
    // Has to precede the loop, which would otherwise write past the tenth entry of the shared
    // buffer.
    if (vertexCount > kVertexListSize) {
        GTFO("CMini3D::polyList - Too many verticies : %d", vertexCount);
    }
    for (int i = 0; i < vertexCount; ++i) {
        STLVertex& out = list[i];
        CMini3D::rotatePoint(&v[i].x, &out);
        out.u = v[i].u;
        out.v = v[i].v;
        // The callback writes four floats starting at b, so b, g, r and a must stay adjacent and
        // in that order in STLVertex.
        colour(v[i], &out.b);
        out.fog = fogAmount(out.z);
    }
    GTFO("CMini3D::polyList - No software rendering available");
}

// Segment ends outside one side plane, in camera coordinates.
bool outsideRight(const STLVertex& p) {
    // The zoomed view pyramid has its sides at x = ±z and y = ±z. The comparisons are strict, so a
    // point exactly on a plane counts as inside. A point behind the eye, such as x = 0, z = -1, is
    // outside both left and right.
    return p.x > p.z;
}
bool outsideLeft(const STLVertex& p) {
    return p.x < -p.z;
}
bool outsideTop(const STLVertex& p) {
    return p.y > p.z;
}
bool outsideBottom(const STLVertex& p) {
    return p.y < -p.z;
}
bool outsideAny(const STLVertex& p) {
    return outsideRight(p) || outsideLeft(p) || outsideTop(p) || outsideBottom(p);
}

// Moves `b` onto each side plane it lies outside, keeping `a` fixed.
void clipEnd(STLVertex& a, STLVertex& b) {
    // Each test reads the b left by the previous clip, because moving the end to one plane can
    // also bring it inside another.
    STLVertex out{};
    if (outsideRight(b)) {
        CMini3D::rightClip(&a, &b, &out);
        b = out;
    }
    if (outsideLeft(b)) {
        CMini3D::leftClip(&a, &b, &out);
        b = out;
    }
    if (outsideTop(b)) {
        CMini3D::topClip(&a, &b, &out);
        b = out;
    }
    if (outsideBottom(b)) {
        CMini3D::botClip(&a, &b, &out);
        b = out;
    }
}

// Runs after clipping, since the clippers do not carry rhw, sx and sy. The caller has already
// rejected z <= 0, so the divisions are valid.
SD3DTLVertex screenVertex(STLVertex& p, const SD3DLVertex& source) {
    p.rhw = 1.0f / p.z;
    p.sx = CMini3D::screenCenterX + p.x * CMini3D::screenSizeX / p.z;
    p.sy = CMini3D::screenCenterY + p.y * CMini3D::screenSizeY / p.z;
    // A point on the right plane lands on centre plus size, one pixel past the last column. With
    // centre and size 320 and winX2 640, 640 becomes 639.
    if (p.sx > CMini3D::winX2 - 1.0f) {
        p.sx = CMini3D::winX2 - 1.0f;
    }
    if (p.sy > CMini3D::winY2 - 1.0f) {
        p.sy = CMini3D::winY2 - 1.0f;
    }
    return SD3DTLVertex{p.sx, p.sy, p.z, p.rhw, source.color, source.specular, source.u, source.v};
}

// The line path without the back end: project, clip to the side planes and hand on the pairs
// that survive (which the back-end guard then skips).
void softwareLineList(const SD3DLVertex* v, int vertexCount, bool strip) {
    // A strip shares vertices between neighbours: four vertices make three segments, against two
    // as separate pairs. An odd vertex left at the end of a pair list is ignored.
    int step = strip ? 1 : 2;
    for (int i = 0; i + 1 < vertexCount; i += step) {
        STLVertex a{}, b{};
        CMini3D::rotatePoint(&v[i].x, &a);
        CMini3D::rotatePoint(&v[i + 1].x, &b);
        // A shared code bit means both ends lie beyond the same plane, so no part of the segment
        // can be visible.
        if (a.code & b.code) {
            continue;
        }
        if (a.code | b.code) {
            // The first end is moved towards the second, then the second towards the already
            // clipped first.
            clipEnd(b, a);
            clipEnd(a, b);
        }
        // A segment can cross two planes and still miss the pyramid near a corner, so clipped ends
        // are tested again. The depth test also protects the division in screenVertex.
        if (outsideAny(a) || outsideAny(b) || a.z <= 0.0f || b.z <= 0.0f) {
            continue;
        }
        SD3DTLVertex pair[2] = {screenVertex(a, v[i]), screenVertex(b, v[i + 1])};
        (void)pair;
        if (pAPIDLLlineListD3DTL && APImode) {
            pAPIDLLlineListD3DTL();
        }
    }
}

// out = a + t(b − a) in every carried word; the caller then places the clipped coordinate.
void lerpCarried(const STLVertex& a, const STLVertex& b, float t, STLVertex* out) {
    static float STLVertex::*const kCarried[] = {&STLVertex::x, &STLVertex::y,  &STLVertex::z, &STLVertex::u,
                                                 &STLVertex::v, &STLVertex::b,  &STLVertex::g, &STLVertex::r,
                                                 &STLVertex::a, &STLVertex::fog};
    // t = 0 gives a and t = 1 gives b. Colour, texture coordinates and fog move with the position,
    // so shading stays continuous at the cut.
    for (float STLVertex::*field : kCarried) {
        out->*field = a.*field + t * (b.*field - a.*field);
    }
    for (int i = 0; i < 2; ++i) {
        out->extra[i] = a.extra[i] + t * (b.extra[i] - a.extra[i]);
    }
}

} // namespace

STLVertex& STLVertex::operator=(const STLVertex& o) {
    // Copies the raw bytes, including the members lerpCarried leaves out. STLVertex must therefore
    // stay plain data, with no member that owns memory.
    std::memcpy(static_cast<void*>(this), &o, sizeof(STLVertex));
    return *this;
}

// ---- Triangle lists -----------------------------------------------------------------------------

void CMini3D::polyList(const SVertex* v, int vertexCount, const unsigned short* indices, int triangleCount) {
    ProfileScope profile(mini3DProfileTags[eTagMini3DpolyListV]);
    count(triangleCount, vertexCount);
    prepareDraw();
    if (pAPIDLLpolyListV && APImode) {
        pAPIDLLpolyListV(v, vertexCount, indices, triangleCount, gPolyFlag);
        return;
    }
    softwarePolyList(v, vertexCount, [](const SVertex& s, float* bgra) {
        if (useLighting) {
            lightPoint(&s, bgra);
        } else {
            bgra[0] = bgra[1] = bgra[2] = bgra[3] = 1.0f;
        }
    });
}

void CMini3D::polyList(const SD3DLVertex* v, int vertexCount, const unsigned short* indices, int triangleCount) {
    ProfileScope profile(mini3DProfileTags[eTagMini3DpolyListD3DL]);
    count(triangleCount, vertexCount);
    prepareDraw();
    if (pAPIDLLpolyListD3DL && APImode) {
        pAPIDLLpolyListD3DL(v, vertexCount, indices, triangleCount, gPolyFlag);
        return;
    }
    softwarePolyList(v, vertexCount, [](const SD3DLVertex& s, float* bgra) {
        for (int c = 0; c < 4; ++c) {
            // Byte 0 of the packed colour is blue and byte 3 alpha, matching the b, g, r, a order
            // expected at bgra. 0xFF804020 gives blue 32/255 and alpha 1.
            bgra[c] = float((s.color >> (8 * c)) & 0xff) / 255.0f;
        }
    });
}

void CMini3D::polyList(const SD3DTLVertex* v, int vertexCount, const unsigned short* indices, int triangleCount) {
    ProfileScope profile(mini3DProfileTags[eTagMini3DpolyListD3DTL]);
    count(triangleCount, vertexCount);
    prepareDraw();
    // These vertices are already in screen space, so there is nothing to project on the processor
    // and the list stops here without a back end.
    if (!(pAPIDLLpolyListD3DTL && APImode)) {
        GTFO("CMini3D::polyList - No software rendering available");
    }
    if (scale2D == 1.0f) {
        pAPIDLLpolyListD3DTL(v, vertexCount, indices, triangleCount, gPolyFlag);
        return;
    }
    // The caller's screen positions are in virtual pixels: scale a copy, never the original.
    auto* scaled = static_cast<SD3DTLVertex*>(ourMalloc(vertexCount * int(sizeof(SD3DTLVertex))));
    if (!scaled) {
        GTFO("Out of memory");
    }
    std::memcpy(static_cast<void*>(scaled), v, size_t(vertexCount) * sizeof(SD3DTLVertex));
    for (int i = 0; i < vertexCount; ++i) {
        scaled[i].sx *= scale2D;
        scaled[i].sy *= scale2D;
    }
    pAPIDLLpolyListD3DTL(scaled, vertexCount, indices, triangleCount, gPolyFlag);
    // The copy lives only for this call, so the back-end entry must have finished with the array
    // when it returns.
    ourFree(scaled);
}

void CMini3D::polyList(const SVertexBasis* v, int vertexCount, const unsigned short* indices, int triangleCount) {
    ProfileScope profile(mini3DProfileTags[eTagMini3DpolyListBasis]);
    count(triangleCount, vertexCount);
    prepareDraw();
    if (APImode && pAPIDLLpolyListBasis) {
        pAPIDLLpolyListBasis(v, vertexCount, indices, triangleCount, gPolyFlag);
    }
}

void CMini3D::polyList(const SBoneVertex* v, int vertexCount, const unsigned short* indices, int triangleCount) {
    ProfileScope profile(mini3DProfileTags[eTagMini3DpolyListBone]);
    loadMatrix();
    // Skinned lists keep their own flags: no base flags, and the shared word is left alone.
    int flags = polyFlag | (blendFlag ? 0x20 : 0) | (fogFlag ? 8 : 0);
    // The flags are built locally: polyFlag 0xC0 with blending and fog on gives 0xE8. The bones
    // come from theBoneList, so a palette must have been accepted beforehand.
    if (APImode && pAPIDLLpolyListBone) {
        pAPIDLLpolyListBone(v, vertexCount, indices, triangleCount, flags);
    }
}

// ---- Quads and lines ----------------------------------------------------------------------------

void CMini3D::quadList(const CVertexDesc* desc, const void* vertices, int vertexCount) {
    ProfileScope profile(mini3DProfileTags[eTagMini3DquadList]);
    // Four consecutive vertices form one quad; no index array is involved.
    count(vertexCount / 4, vertexCount);
    prepareDraw();
    if (pAPIDLLquadList && APImode) {
        pAPIDLLquadList(desc, vertices, vertexCount, gPolyFlag);
    }
}

void CMini3D::lineList(const SD3DLVertex* v, int vertexCount, bool strip) {
    // Fewer than two vertices make no segment, so nothing is counted and no state is sent.
    if (vertexCount < 2) {
        return;
    }
    count(vertexCount / 2, vertexCount);
    prepareDraw();
    if (pAPIDLLlineListD3DL && APImode) {
        pAPIDLLlineListD3DL(v, vertexCount, gPolyFlag, strip);
        return;
    }
    softwareLineList(v, vertexCount, strip);
}

void CMini3D::line(const CVector& a, const CVector& b) {
    selectWhiteTexture(ETextureStage{0});
    setDefaultMaterialStates();
    SD3DLVertex local[2];
    SD3DLVertex* vertices = tempVertexBuffer ? static_cast<SD3DLVertex*>(tempVertexBuffer) : local;
    // The vertices take the drawing colour now, before the constant colour is overwritten with
    // white below. tempVertexBuffer is shared scratch, so its earlier contents are lost.
    vertices[0] = SD3DLVertex{a.x, a.y, a.z, 0, constantColorARGB, 0, 0.5f, 0.5f};
    vertices[1] = SD3DLVertex{b.x, b.y, b.z, 0, constantColorARGB, 0, 0.5f, 0.5f};

    // Opaque white while drawing, so the line shows its vertex colour unmodulated.
    uint32_t saved = constantColorARGB;
    constantColorA = constantColorR = constantColorG = constantColorB = 1.0f;
    if (pAPIDLLsetConstantColor && APImode) {
        pAPIDLLsetConstantColor(1.0f, 1.0f, 1.0f, 1.0f);
    }
    constantColorARGB = 0xffffffff;
    gOpacity = 255;
    lineList(vertices, 2, true);
    // Puts back the float components, the packed word, gOpacity and the back end's constant colour
    // in one call.
    setARGB(saved);
}

// ---- Bone palette -------------------------------------------------------------------------------

bool CMini3D::setBoneMatrixPalette(const CXForm* bones, int boneCount, const SBonePalette* palette,
                                   const CVector* pivots) {
    ProfileScope profile(mini3DProfileTags[eTagMini3dSetBoneMatrixPalette]);
    if (!palette) {
        // No palette counts as success and leaves theBoneList and theBoneCount as they were.
        return true;
    }
    // A palette that does not fit the list, or names a bone the caller does not have, would
    // write or read out of bounds: the draw is refused and no stale entry stays valid.
    if (palette->count < 0 || palette->count > kMaxBones) {
        debugPrintf("CMini3D::setBoneMatrixPalette - %d bones, at most %d\n", int(palette->count), kMaxBones);
        theBoneCount = 0;
        return false;
    }
    const int32_t* index = palette->indices();
    // Every index is checked before the first matrix is written, so a refused palette never leaves
    // theBoneList half replaced.
    for (int i = 0; i < palette->count; ++i) {
        if (index[i] < 0 || index[i] >= boneCount) {
            debugPrintf("CMini3D::setBoneMatrixPalette - bone %d outside the %d given\n", int(index[i]), boneCount);
            theBoneCount = 0;
            return false;
        }
    }
    theBoneCount = palette->count;
    for (int i = 0; i < palette->count; ++i) {
        const float* x = bones[index[i]].X;
        // Pivots are looked up by bone number, not palette position, so the array must cover every
        // bone the palette names. Entry i of theBoneList follows palette order: indices 7, 3 put
        // bone 7 in entry 0.
        CVector p = pivots ? pivots[index[i]] : CVector(0.0f, 0.0f, 0.0f);
        for (int c = 0; c < 3; ++c) {
            CVector column(x[c], x[4 + c], x[8 + c]);
            theBoneList[i][c][0] = column.x;
            theBoneList[i][c][1] = column.y;
            theBoneList[i][c][2] = column.z;
            // Folds the pivot into the translation, so a vertex is taken relative to the pivot,
            // rotated, then moved. With no rotation, translation x = 10 and pivot x = 2, this
            // stores 8, and a vertex at x = 2 lands on 10.
            theBoneList[i][c][3] = x[12 + c] - p * column;
        }
    }
    return true;
}

// ---- Side clippers ------------------------------------------------------------------------------

void CMini3D::rightClip(STLVertex* a, STLVertex* b, STLVertex* out) {
    // x - z is the signed distance past the plane, and t is where it reaches zero. For a at x = 0,
    // z = 1 and b at x = 3, z = 1, t is 1/3 and x becomes 1. With a inside and b outside the
    // divisor is positive.
    float t = (a->z - a->x) / ((b->x - b->z) - (a->x - a->z));
    lerpCarried(*a, *b, t, out);
    // Set exactly, because rounding in the interpolation could leave x just above z and make
    // outsideAny drop the line.
    out->x = out->z;
}

void CMini3D::leftClip(STLVertex* a, STLVertex* b, STLVertex* out) {
    // The distance here is z + x, which is zero on the left plane. From x = 0 to x = -3 at z = 1,
    // t is 1/(1 + 3 - 1) = 1/3 and x becomes -1.
    float t = (a->z + a->x) / ((a->z + a->x) - b->x - b->z);
    lerpCarried(*a, *b, t, out);
    out->x = -out->z;
}

void CMini3D::topClip(STLVertex* a, STLVertex* b, STLVertex* out) {
    // The same solution as rightClip with y in place of x; x keeps its interpolated value and may
    // still need a side clip.
    float t = (a->z - a->y) / ((b->y - b->z) - (a->y - a->z));
    lerpCarried(*a, *b, t, out);
    out->y = out->z;
}

void CMini3D::botClip(STLVertex* a, STLVertex* b, STLVertex* out) {
    // Mirrors leftClip in y: the crossing is where z + y reaches zero, so y ends at exactly -z.
    float t = (a->z + a->y) / ((a->z + a->y) - b->y - b->z);
    lerpCarried(*a, *b, t, out);
    out->y = -out->z;
}
