// The back end's primitive submission: indexed triangle lists of each vertex record, quads,
// triangles and lines of described vertices, the screen-space quad, and skinned packets skinned
// on the processor once per pose and frame.
#pragma once

#include <cstdint>

struct SVertex;
struct SVertexBasis;
struct SD3DLVertex;
struct SD3DTLVertex;
class CVertexDesc;
class CTexture;

// A bone's transform for skinning: three rows of four floats (rotation and translation).
struct CWiiBoneXForm {
    float m[3][4];
};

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
// Skins and draws one skinned packet (header, display list, attribute arrays, skinning records);
// the index list is not read. 0 when refused: too many vertices, a bone index at or past the
// bone count, or vertex records that do not fit the display list.
int APIDLLpolyListGCBoneVertex(void* packetData, int vertexCount, uint16_t* indices, int primitiveCount,
                               const CWiiBoneXForm* bones, int boneCount, int renderFlags);
