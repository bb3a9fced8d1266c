// The back end's primitive submission: indexed triangle lists of each vertex record, quads,
// triangles and lines of described vertices, and the screen-space quad.
#pragma once

#include <cstdint>

struct SVertex;
struct SVertexBasis;
struct SD3DLVertex;
struct SD3DTLVertex;
class CVertexDesc;
class CTexture;

int APIDLLpolyListV(const SVertex* vertices, int vertexCount, const uint16_t* indices, int triangleCount,
                    int renderFlags);
int APIDLLpolyListBasis(const SVertexBasis* vertices, int vertexCount, const uint16_t* indices, int triangleCount,
                        int renderFlags);
int APIDLLpolyListD3DL(const SD3DLVertex* vertices, int vertexCount, const uint16_t* indices, int triangleCount,
                       int renderFlags);
int APIDLLpolyListD3DTL(const SD3DTLVertex* vertices, int vertexCount, const uint16_t* indices, int triangleCount,
                        int renderFlags);
int APIDLLpolyList(const CVertexDesc* desc, const void* vertices, int vertexCount, const uint16_t* indices,
                   int triangleCount, int renderFlags);
int APIDLLquadList(const CVertexDesc* desc, const void* vertices, int vertexCount, int renderFlags);
int APIDLLtriList(const CVertexDesc* desc, const void* vertices, int vertexCount, int renderFlags);
int APIDLLlineListD3DL(const SD3DLVertex* vertices, int vertexCount, int renderFlags, bool strip);
// One quad in virtual-screen units; the caller has set the render states for vertex type 1.
// A null texture draws the constant colour.
void renderQuad(float x0, float y0, float x1, float y1, float z, float s0, float t0, float s1, float t1,
                CTexture* texture);
