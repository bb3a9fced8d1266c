// The back end's primitive submission (see backend_submit.h).
#include "engine/render/backend/backend_submit.h"

#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/diagnostics/profile.h"
#include "engine/ground/math/byte_order.h"
#include "engine/ground/os/os_services.h"
#include "engine/render/backend/backend_profile_tags.h"
#include "engine/render/backend/backend_render_states.h"
#include "engine/render/backend/backend_targets.h"
#include "engine/render/backend/backend_view.h"
#include "engine/render/backend/texture.h"
#include "engine/render/backend/texture_table.h"
#include "engine/render/backend/wiirend.h"
#include "engine/render/gc_packet_header.h"
#include "engine/render/mini3d.h"
#include "platform/gx/gx.h"
#include "platform/os/os.h"
#include "platform/os/os_thread.h"

#include <cstring>
#include <initializer_list>

namespace {

// Feeds geometry to GX by three roads. Described vertices go through drawList, which picks a
// record layout from the descriptor and writes each vertex out by value. Skinned packets are
// transformed by their bones into positions and normals, which are either cached and read by the
// packet's own display list, or sent by value from a shared buffer. Ready packets just have their
// arrays pointed at and their list called. In the draws that set render states themselves, this
// happens before renderMutex is taken, and the lock then covers the vertex stream up to the flush.
constexpr int kMaxSkinnedVertices = 0x4000;
constexpr unsigned kCacheMessageInterval = 0x120000;

// Reads through a copy, so the address needs no alignment; the bytes must already be in host
// order.
float floatAt(const uint8_t* p, int offset) {
    float v;
    std::memcpy(&v, p + offset, 4);
    return v;
}

// Descriptors are matched by address, not by content, so a copy with the same layout ends in GTFO.
// The two colour records share one type because their position, colour and texture coordinates lie
// at the same offsets.
EWiiVertexType vertexTypeOf(const CVertexDesc* desc, const char* operation) {
    if (desc == kSVertexDesc) {
        return eWiiVertexNormalTex;
    }
    if (desc == kSD3DLVertexDesc || desc == kSD3DTLVertexDesc) {
        return eWiiVertexColorTex;
    }
    if (desc == kSVertexBasisDesc) {
        return eWiiVertexNormalColorTex;
    }
    GTFO("%s - Unknown vertex type", operation);
}

// A 32-bit 0xAARRGGBB colour sent as red, green, blue, alpha.
void sendColor(const uint8_t* p) {
    uint32_t c;
    std::memcpy(&c, p, 4);
    // For example 0x80FF4020 goes out as red 0xFF, green 0x40, blue 0x20 and alpha 0x80.
    GXColor4u8(uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), uint8_t(c >> 24));
}

// One vertex in vertex format 0.
void sendVertex(EWiiVertexType type, const uint8_t* v) {
    // GX takes the attributes in a fixed order: position, normal, colour, texture coordinates.
    // What is sent must match the vertex type given to setRenderStates, or the stream falls out of
    // step. Position at 0 and texture coordinates at 24 hold for every record; the colour sits at
    // 16 or, in the basis record, at 64.
    GXPosition3f32(floatAt(v, 0), floatAt(v, 4), floatAt(v, 8));
    switch (type) {
    case eWiiVertexNormalTex:
        GXNormal3f32(floatAt(v, 12), floatAt(v, 16), floatAt(v, 20));
        break;
    case eWiiVertexColorTex:
        sendColor(v + 16);
        break;
    default:
        GXNormal3f32(floatAt(v, 12), floatAt(v, 16), floatAt(v, 20));
        sendColor(v + 64);
        break;
    }
    GXTexCoord2f32(floatAt(v, 24), floatAt(v, 28));
}

// Undoes enterScreenSpace: matrix 0 becomes current again and the projection follows the desired
// mode, 1 being orthographic and anything else perspective.
void restoreProjection() {
    GXSetCurrentMtx(GX_PNMTX0);
    if (desiredProjectionMode == 1) {
        GXSetProjection(orthoProjectionMatrix, GX_ORTHOGRAPHIC);
    } else {
        GXSetProjection(perspectiveProjectionMatrix, GX_PERSPECTIVE);
    }
}

// Every use must be paired with restoreProjection before the lock is released, or later draws
// would keep the screen projection and matrix 1.
void enterScreenSpace() {
    GXSetProjection(screenSpaceOrthoProjectionMatrix, GX_ORTHOGRAPHIC);
    GXSetCurrentMtx(GX_PNMTX1);
}

// The shared body of the indexed, triangle and quad lists; a null index list sends the vertices
// in order.
void drawList(const CVertexDesc* desc, const void* vertices, const uint16_t* indices, int count, GXPrimitive primitive,
              int renderFlags, const char* operation) {
    const EWiiVertexType type = vertexTypeOf(desc, operation);
    const bool screenSpace = desc->flags & 4;
    // Set ahead of setRenderStates, so that the set-up for this very draw already sees it.
    if (desc == kSD3DTLVertexDesc) {
        forceZBufferOff = true;
    }
    setRenderStates(renderFlags, type, nullptr);
    // Held until after the flush, so that another thread taking the same mutex cannot put its
    // commands between GXBegin and the last vertex.
    OSLockMutex(&renderMutex);
    if (screenSpace) {
        enterScreenSpace();
    }
    const uint8_t* base = static_cast<const uint8_t*>(vertices);
    const int stride = desc->stride;
    // GX takes a 16-bit count, so one call can carry at most 65535 vertices, or 21845 triangles.
    // Exactly this many must follow.
    GXBegin(primitive, GX_VTXFMT0, uint16_t(count));
    auto vertex = [&](int i) { return base + size_t(indices ? indices[i] : i) * stride; };
    int i = 0;
    // Vertices go out in pairs and an odd last one follows the loop: with a count of 3 the loop
    // sends 0 and 1, and the test below sends 2.
    for (; i + 1 < count; i += 2) {
        sendVertex(type, vertex(i));
        sendVertex(type, vertex(i + 1));
    }
    if (i < count) {
        sendVertex(type, vertex(i));
    }
    GXFlush();
    if (screenSpace) {
        restoreProjection();
    }
    OSUnlockMutex(&renderMutex);
    // Inside a render-to-texture bracket depth stays off for the draws still to come.
    forceZBufferOff = curRenderTextureSlot >= 0;
}

// ---- Skinned packets ---------------------------------------------------------------------------

int16_t s16At(const uint8_t* p) {
    // Copied rather than read in place, because skinning records have odd lengths and their values
    // can start at odd addresses.
    int16_t v;
    std::memcpy(&v, p, 2);
    SwapBytesBE(v);
    return v;
}

// A view of one variable-length record: a count byte, three 16-bit position values, a 16-bit
// weight per bone, three 16-bit normal values, then a byte index per bone. With 3 bones the
// weights start at 7, the normal at 13, the bones at 19, and the record takes 22 bytes. It owns
// nothing; p must outlive it.
struct SSkinRecord {
    int count;
    const uint8_t* p;
    int weightsAt() const { return 7; }
    int normalAt() const { return 7 + 2 * count; }
    int bonesAt() const { return 13 + 2 * count; }
    int size() const { return 13 + 3 * count; }
};

SSkinRecord recordAt(const uint8_t* p) {
    int n = p[0];
    // Any stored count outside 1 to 3 is read as four bones, 0 included, which makes the record 25
    // bytes long.
    return SSkinRecord{(n >= 1 && n <= 3) ? n : 4, p};
}

// Every bone index of the packet's skinning records lies below the bone count.
bool bonesInRange(const uint8_t* records, int vertexCount, int boneCount) {
    const uint8_t* p = records;
    for (int v = 0; v < vertexCount; ++v) {
        SSkinRecord r = recordAt(p);
        for (int k = 0; k < r.count; ++k) {
            int bone = p[r.bonesAt() + k];
            if (bone >= boneCount) {
                debugPrintf("APIDLLpolyListGCBoneVertex - bone %d of vertex %d out of %d bones\n", bone, v, boneCount);
                return false;
            }
        }
        // Records differ in length, so a vertex can be reached only by walking over those before
        // it.
        p += r.size();
    }
    return true;
}

// Positions and normals, 24 bytes a vertex, host order: each the weighted sum of its bones'
// transforms.
void skinVertices(float* out, const uint8_t* records, int vertexCount, int positionFraction,
                  const CWiiBoneXForm* bones) {
    // Positions are fixed point: with 8 fraction bits the scale is 1/256 and a raw 384 means 1.5.
    const float positionScale = 1.0f / float(1 << positionFraction);
    // Normals have a fixed scale of their own: a raw 16384 is 0.5.
    const float normalScale = 1.0f / 32768.0f;
    const uint8_t* p = records;
    for (int v = 0; v < vertexCount; ++v, out += 6) {
        SSkinRecord r = recordAt(p);
        float pos[3], nrm[3];
        for (int c = 0; c < 3; ++c) {
            pos[c] = float(s16At(p + 1 + 2 * c)) * positionScale;
            nrm[c] = float(s16At(p + r.normalAt() + 2 * c)) * normalScale;
        }
        float op[3] = {0, 0, 0}, on[3] = {0, 0, 0};
        for (int k = 0; k < r.count; ++k) {
            // Weights share the positions' scale, so with 8 fraction bits a raw 256 is a full
            // weight of 1.
            const float w = float(s16At(p + r.weightsAt() + 2 * k)) * positionScale;
            // The index is used unchecked, so bonesInRange must have accepted the records first.
            const float(*m)[4] = bones[p[r.bonesAt() + k]].m;
            for (int row = 0; row < 3; ++row) {
                op[row] += w * (m[row][0] * pos[0] + m[row][1] * pos[1] + m[row][2] * pos[2] + m[row][3]);
                // The translation column is left out, since a normal is a direction and must not
                // move with the bone.
                on[row] += w * (m[row][0] * nrm[0] + m[row][1] * nrm[1] + m[row][2] * nrm[2]);
            }
        }
        // Position first, normal 12 bytes later: the array set-up and drawDirect both rely on this
        // order and on the 24-byte step.
        std::memcpy(out, op, sizeof(op));
        std::memcpy(out + 3, on, sizeof(on));
        p += r.size();
    }
}

// The cache-full message, at most once per interval; the clock starts at the first failure.
void reportCacheFull() {
    static bool clockStarted = false;
    static unsigned last = 0;
    unsigned now = getTime();
    // The first failure only starts the clock and prints nothing. A time below the last one, as
    // after the counter wraps, restarts it, so the unsigned difference below cannot come out huge.
    if (!clockStarted || now < last) {
        clockStarted = true;
        last = now;
        return;
    }
    if (now - last >= kCacheMessageInterval) {
        debugPrint("Unable to allocate on skeletal render cache.\n");
        last = now;
    }
}

// Points GX at the attributes that skinning leaves alone; positions and normals come from the
// skinned output instead. The arrays are interleaved after the header and display list, so all
// share one stride and differ in their start: with both colours present, colour 0 is at 0, colour
// 1 at 2 and the first texture coordinates at 4.
void setPacketArrays(const uint8_t* data, const SGCPacketHeader& h) {
    const uint8_t* base = data + 32 + h.displayListSize();
    const uint8_t stride = h.stride();
    const uint32_t V = h.vertexFlags();
    int offset = 0;
    auto set = [&](GXAttr attr, int bytes) {
        GXSetArray(attr, base + offset, stride);
        offset += bytes;
    };
    if (V & kVtxColor0Alpha) {
        set(GX_VA_CLR0, 2);
    }
    if (V & kVtxColor1) {
        set(GX_VA_CLR1, 2);
    }
    set(GX_VA_TEX0, 4);
    if (V & kVtxTexCoord1) {
        set(GX_VA_TEX1, 4);
    }
    if (V & kVtxTexCoord2) {
        set(GX_VA_TEX2, 4);
    }
}

// The first index of each vertex record of a skinned packet's display list: the records follow
// one nop, the draw command and its 16-bit count, four bytes into the list.
struct SRecordReader {
    // width is the bytes in one index and step the number of indices in one record, so with width
    // 2 and step 5 record 2 starts 20 bytes after first.
    const uint8_t* first;
    int width, step;
    uint32_t index(int vertex) const {
        const uint8_t* p = first + size_t(vertex) * step * width;
        return width == 2 ? uint32_t(uint16_t(s16At(p))) : p[0];
    }
};

// The texture-coordinate calls serve for colour indices too: GX only receives a number of the
// right width and assigns it by its place in the stream.
void sendIndex(uint32_t index, int width) {
    if (width == 2) {
        GXTexCoord1x16(uint16_t(index));
    } else {
        GXTexCoord1x8(uint8_t(index));
    }
}

// Sends the packet vertex by vertex with the skinned positions and normals direct.
int drawDirect(const uint8_t* data, const SGCPacketHeader& h, const float* skinned, int vertexCount, int primitiveCount,
               int renderFlags) {
    const int width = h.indexKind() == 2 ? 2 : 1;
    const SRecordReader reader{data + 36, width, h.recordIndexStride()};
    const int count = 3 * primitiveCount;
    const uint32_t V = h.vertexFlags();
    if (count > 0) {
        // The end of the last record's first index, counted from the packet's start. With 3
        // vertices, step 5 and width 2 it is 36 + 20 + 2 = 58, so the display list must hold at
        // least 26 bytes.
        const size_t lastByte = 36 + size_t(count - 1) * reader.step * width + width;
        if (lastByte > 32 + size_t(h.displayListSize())) {
            debugPrint("APIDLLpolyListGCBoneVertex - vertex records past the display list\n");
            return 0;
        }
    }
    // Every index is checked before anything is sent, because a stream begun with GXBegin must get
    // its full count and cannot be given up halfway.
    for (int v = 0; v < count; ++v) {
        if (reader.index(v) >= uint32_t(vertexCount)) {
            debugPrintf("APIDLLpolyListGCBoneVertex - vertex index %u out of %d\n", reader.index(v), vertexCount);
            return 0;
        }
    }
    // Raised before setRenderStates, as the vertices below carry positions and normals as values
    // rather than indices.
    directSkeletalPosNormMode = true;
    setRenderStates(renderFlags, eWiiVertexPacket, &h);
    ProfileScope scope(profileTag_polyListGCBoneVertex_polyList);
    OSLockMutex(&renderMutex);
    // GX has eight vertex formats, so the low three bits choose one.
    GXBegin(GX_TRIANGLES, GXVtxFmt(h.formatKind() & 7), uint16_t(count));
    for (int v = 0; v < count; ++v) {
        const uint32_t index = reader.index(v);
        const float* s = skinned + size_t(index) * 6;
        GXPosition3f32(s[0], s[1], s[2]);
        GXNormal3f32(s[3], s[4], s[5]);
        if (V & kVtxColor0Alpha) {
            // The record's first index serves for colours and texture coordinates alike, so it is
            // sent again for each of them, colours before texture coordinates as GX expects.
            sendIndex(index, width);
            if (V & kVtxColor1) {
                sendIndex(index, width);
            }
            sendIndex(index, width);
            if (V & kVtxTexCoord1) {
                sendIndex(index, width);
                if (V & kVtxTexCoord2) {
                    sendIndex(index, width);
                }
            }
        } else {
            sendIndex(index, width);
        }
    }
    GXFlush();
    OSUnlockMutex(&renderMutex);
    return 1;
}

} // namespace

// The indices must lie below vertexCount; drawList is not given that number and reads whatever
// vertex an index names.
int APIDLLpolyList(const CVertexDesc* desc, const void* vertices, int vertexCount, const uint16_t* indices,
                   int triangleCount, int renderFlags) {
    drawList(desc, vertices, indices, 3 * triangleCount, GX_TRIANGLES, renderFlags, "APIDLLpolyList");
    CMini3D::stats.vertexCount += 3 * triangleCount - vertexCount;
    return 1;
}
// This and the three typed entries after it only fix the descriptor, which decides the stride and
// the attributes sent.
int APIDLLpolyListV(const SVertex* vertices, int vertexCount, const uint16_t* indices, int triangleCount,
                    int renderFlags) {
    return APIDLLpolyList(kSVertexDesc, vertices, vertexCount, indices, triangleCount, renderFlags);
}
int APIDLLpolyListBasis(const SVertexBasis* vertices, int vertexCount, const uint16_t* indices, int triangleCount,
                        int renderFlags) {
    return APIDLLpolyList(kSVertexBasisDesc, vertices, vertexCount, indices, triangleCount, renderFlags);
}
int APIDLLpolyListD3DL(const SD3DLVertex* vertices, int vertexCount, const uint16_t* indices, int triangleCount,
                       int renderFlags) {
    return APIDLLpolyList(kSD3DLVertexDesc, vertices, vertexCount, indices, triangleCount, renderFlags);
}
int APIDLLpolyListD3DTL(const SD3DTLVertex* vertices, int vertexCount, const uint16_t* indices, int triangleCount,
                        int renderFlags) {
    return APIDLLpolyList(kSD3DTLVertexDesc, vertices, vertexCount, indices, triangleCount, renderFlags);
}

// Vertices are taken in order, three to a triangle, so the count should be a multiple of three.
int APIDLLtriList(const CVertexDesc* desc, const void* vertices, int vertexCount, int renderFlags) {
    drawList(desc, vertices, nullptr, vertexCount, GX_TRIANGLES, renderFlags, "APIDLLtriList");
    return 1;
}

// Four vertices in order make a quad, so the count should be a multiple of four.
int APIDLLquadList(const CVertexDesc* desc, const void* vertices, int vertexCount, int renderFlags) {
    ProfileScope scope(profileTag_quadList);
    drawList(desc, vertices, nullptr, vertexCount, GX_QUADS, renderFlags, "APIDLLquadList");
    return 1;
}

int APIDLLlineListD3DL(const SD3DLVertex* vertices, int vertexCount, int renderFlags, bool strip) {
    setRenderStates(renderFlags, eWiiVertexColorTex, nullptr);
    OSLockMutex(&renderMutex);
    const uint8_t* base = reinterpret_cast<const uint8_t*>(vertices);
    // As a strip, n vertices give n - 1 joined lines; otherwise each pair gives one, so 4 vertices
    // make 3 lines or 2.
    GXBegin(strip ? GX_LINESTRIP : GX_LINES, GX_VTXFMT0, uint16_t(vertexCount));
    for (int i = 0; i < vertexCount; ++i) {
        // 32 is the record's size in bytes: its last field, the texture coordinates, starts at 24
        // and takes 8.
        sendVertex(eWiiVertexColorTex, base + size_t(i) * 32);
    }
    GXFlush();
    OSUnlockMutex(&renderMutex);
    return 1;
}

void renderQuad(float x0, float y0, float x1, float y1, float z, float s0, float t0, float s1, float t1,
                CTexture* texture) {
    OSLockMutex(&renderMutex);
    if (texture) {
        texture->load(GX_TEXMAP0, GX_TLUT0, GX_CLAMP, GX_CLAMP);
        // Noted because texture map 0 has just been loaded outside the usual set-up, whose memory
        // of the stage must match what GX holds.
        lastTexture[0] = texture;
        // A stage computes d plus a blend of a and b by c. With those three zero the texel passes
        // through unchanged, and the alpha line does the same.
        GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC);
        GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_TEXA);
        GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR_NULL);
        GXSetTexCoordGen2(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_TEXMTX0, false, GX_PTIDENTITY);
        GXSetNumTexGens(1);
    } else {
        // Without a texture the fourth input is constant colour K0, so the quad is one flat colour
        // and needs no texture coordinates.
        GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_KONST);
        GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_KONST);
        GXSetTevKColorSel(GX_TEVSTAGE0, GX_TEV_KCSEL_K0);
        GXSetTevKAlphaSel(GX_TEVSTAGE0, GX_TEV_KASEL_K0_A);
        GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR_NULL);
        GXSetNumTexGens(0);
    }
    GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, true, GX_TEVPREV);
    GXSetTevAlphaOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, true, GX_TEVPREV);
    GXSetNumTevStages(1);
    // The set-up's memory does not know this program: its next draw builds its own again.
    invalidateTevProgram();
    enterScreenSpace();
    const float xs[4] = {x0, x1, x1, x0}, ys[4] = {y0, y0, y1, y1};
    const float ss[4] = {s0, s1, s1, s0}, ts[4] = {t0, t0, t1, t1};
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    for (int i = 0; i < 4; ++i) {
        GXPosition3f32(xs[i], ys[i], z);
        // The vertex format still expects a colour, so one must be sent, although neither combiner
        // program reads it.
        GXColor4u8(255, 255, 255, 255);
        GXTexCoord2f32(ss[i], ts[i]);
    }
    GXFlush();
    restoreProjection();
    OSUnlockMutex(&renderMutex);
    CMini3D::stats.polyCount += 2;
    CMini3D::stats.vertexCount += 4;
}

// Looks for the packet's skinned vertices in the cache and skins them only on a miss. Cached
// output is drawn by the packet's own display list; output in the shared buffer goes through
// drawDirect.
int APIDLLpolyListGCBoneVertex(void* packetData, int vertexCount, uint16_t*, int primitiveCount,
                               const CWiiBoneXForm* bones, int boneCount, int renderFlags) {
    ProfileScope scope(profileTag_polyListGCBoneVertex);
    // The limit is 16384 vertices, which at 24 bytes each is 393216 bytes of output; the shared
    // temporary buffer must have room for that.
    if (vertexCount > kMaxSkinnedVertices) {
        return 0;
    }
    const uint8_t* data = static_cast<const uint8_t*>(packetData);
    const SGCPacketHeader& h = *reinterpret_cast<const SGCPacketHeader*>(data);
    const int key = CMini3D::boneCacheID;
    // A hit skips both the bone check and the skinning and never looks at bones, so the key must
    // change whenever the pose does. Key 0 means there is no pose to look up.
    void* block = key ? findSkeletalRenderCacheEntry(key, packetData) : nullptr;
    float* skinned = static_cast<float*>(block);
    if (!block) {
        ProfileScope skinScope(profileTag_polyListGCBoneVertex_skin);
        // The skinning records come last in the packet, after the 32-byte header, the display
        // list, the attribute arrays and a gap counted in units of 8 bytes.
        const uint8_t* records =
            data + 32 + h.displayListSize() + h.attributeArraysSize() + 8 * size_t(h.skinningGap());
        if (!bonesInRange(records, vertexCount, boneCount)) {
            return 0;
        }
        block = addSkeletalRenderCacheEntry(key, packetData, 24 * vertexCount);
        if (block) {
            skinned = static_cast<float*>(block);
        } else {
            skinned = static_cast<float*>(CMini3D::tempVertexBuffer);
            // Without a pose key (an immediate draw) the cache is never asked: the shared buffer
            // is the way such draws go, not a sign that the cache ran out.
            if (key != 0) {
                reportCacheFull();
            }
            if (!skinned) {
                return 0;
            }
        }
        skinVertices(skinned, records, vertexCount, h.positionFraction(), bones);
        // The GPU reads main memory, so the skinned data must leave the processor's cache first;
        // then GX's vertex cache is emptied, as it may hold older contents of the same addresses.
        DCFlushRange(skinned, uint32_t(24 * vertexCount));
        GXInvalidateVtxCache();
    }
    setPacketArrays(data, h);
    // The shared buffer is overwritten by the next packet that uses it, perhaps before the GPU has
    // drawn this one. Sending by value copies the vertices into the command stream now, while they
    // are still right.
    if (!block) {
        return drawDirect(data, h, skinned, vertexCount, primitiveCount, renderFlags);
    }
    setRenderStates(renderFlags, eWiiVertexPacket, &h);
    OSLockMutex(&renderMutex);
    // Both arrays lie in one block: the normal starts 12 bytes into each 24-byte vertex.
    GXSetArray(GX_VA_POS, block, 24);
    GXSetArray(GX_VA_NRM, static_cast<uint8_t*>(block) + 12, 24);
    GXFlush();
    GXCallDisplayList(data + 32, h.displayListSize());
    OSUnlockMutex(&renderMutex);
    return 1;
}

// Draws a packet straight from its own bytes, which must be followed in memory by its display list
// and arrays. Render states are left to the caller.
void SGCPacketHeader::render() const {
    ProfileScope scope(profileTag_packetRender);
    const uint8_t* block = bytes;
    const uint8_t kind = indexKind();
    // Only these two index kinds have arrays to point at; for any other the display list is called
    // as it is.
    if (kind == 1 || kind == 2) {
        ProfileScope setup(profileTag_packetRender_indexSetup);
        const uint8_t* base = block + 32 + displayListSize();
        const uint8_t step = stride();
        const uint32_t V = vertexFlags();
        // Each present attribute moves the offset on by its size, so the order below must match
        // the packet's layout. With a plain normal and a 4-byte colour, the normal is at 6, the
        // colour at 9 and the first texture coordinates at 13.
        int offset = 0;
        auto set = [&](GXAttr attr, int size) {
            GXSetArray(attr, base + offset, step);
            offset += size;
        };
        set(GX_VA_POS, 6);
        if (V & kVtxNBT) {
            set(GX_VA_NBT, 9);
        } else {
            set(GX_VA_NRM, 3);
        }
        // Colour and alpha together take 4 bytes; either one alone takes 2.
        const bool color = (V & kVtxColor) != 0, alpha = (V & kVtxColor0Alpha) != 0;
        if (color && alpha) {
            set(GX_VA_CLR0, 4);
        } else if (color || alpha) {
            set(GX_VA_CLR0, 2);
        }
        if ((V & kVtxColor1) && (color || (alpha && !(V & kVtxLightMap)))) {
            set(GX_VA_CLR1, 2);
        }
        set(GX_VA_TEX0, 4);
        // Optional coordinate sets fill the slots without gaps: with the light map and
        // kVtxTexCoord2 but not kVtxTexCoord1, they land in TEX1 and TEX2.
        int next = GX_VA_TEX1;
        for (uint32_t bit : {uint32_t(kVtxLightMap), uint32_t(kVtxTexCoord1), uint32_t(kVtxTexCoord2)}) {
            if (V & bit) {
                set(GXAttr(next++), 4);
            }
        }
    }
    GXFlush();
    ProfileScope call(profileTag_packetRender_displayList);
    GXCallDisplayList(block + 32, displayListSize());
}
