// Vertex descriptors, formats and arrays, the immediate writers, display lists and the draw
// itself: every vertex is gathered into one float record (README.md) and drawn with GL.
#define GL_GLEXT_PROTOTYPES
#include "platform/gx/gx_internal.h"
#include "platform/os/os_alloc.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <algorithm>
#include <cstring>
#include <vector>

namespace gxhost {
namespace {

struct SPrim {
    bool open;
    uint8_t type, format;
    int expected;
    int attrCursor;
    int order[GX_VA_MAX_ATTR];
    int orderCount;
    float vertex[kFloats];
};
SPrim ourPrim;
// The gathered vertex records: those of the held run (ourRun) first, then the open primitive's.
std::vector<float>* ourVertices = nullptr;
GLuint ourVao = 0, ourVbo = 0;
GLuint ourQuadIndices = 0; // the vertex array's element buffer: two triangles a quad
int ourQuadIndexQuads = 0; // the quads it holds indices for
bool ourReportedOpen = false;

int compSize(int type) {
    return type == GX_F32 ? 4 : (type == GX_U16 || type == GX_S16) ? 2 : 1;
}
int colorSize(int type) {
    switch (type) {
    case GX_RGB565:
    case GX_RGBA4:
        return 2;
    case GX_RGB8:
    case GX_RGBA6:
        return 3;
    default:
        return 4;
    }
}

int compCount(int attr, int count) {
    if (attr == GX_VA_POS) {
        return count == GX_POS_XY ? 2 : 3;
    }
    if (attr == GX_VA_NRM) {
        return count == GX_NRM_XYZ ? 3 : 9;
    }
    if (attr >= GX_VA_TEX0 && attr <= GX_VA_TEX7) {
        return count == GX_TEX_S ? 1 : 2;
    }
    return 1;
}

uint32_t readUnsigned(const uint8_t* p, int bytes, bool bigEndian) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) {
        int at = bigEndian ? i : bytes - 1 - i;
        v = v << 8 | p[at];
    }
    return v;
}

float readComp(const uint8_t* p, int type, int frac, bool bigEndian) {
    float scale = 1.0f / float(1u << (frac & 31));
    switch (type) {
    case GX_U8:
        return p[0] * scale;
    case GX_S8:
        return int8_t(p[0]) * scale;
    case GX_U16:
        return uint16_t(readUnsigned(p, 2, bigEndian)) * scale;
    case GX_S16:
        return int16_t(readUnsigned(p, 2, bigEndian)) * scale;
    default: {
        uint32_t bits = readUnsigned(p, 4, bigEndian);
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    }
    }
}

void readColor(const uint8_t* p, int type, bool bigEndian, float* out) {
    uint32_t v;
    switch (type) {
    case GX_RGB565:
        v = readUnsigned(p, 2, bigEndian);
        out[0] = float((v >> 11) & 31) / 31.0f;
        out[1] = float((v >> 5) & 63) / 63.0f;
        out[2] = float(v & 31) / 31.0f;
        out[3] = 1.0f;
        return;
    case GX_RGBA4:
        v = readUnsigned(p, 2, bigEndian);
        for (int i = 0; i < 4; ++i) {
            out[i] = float((v >> (12 - 4 * i)) & 15) / 15.0f;
        }
        return;
    case GX_RGBA6:
        v = bigEndian ? readUnsigned(p, 3, true) : readUnsigned(p, 3, false);
        for (int i = 0; i < 4; ++i) {
            out[i] = float((v >> (18 - 6 * i)) & 63) / 63.0f;
        }
        return;
    default: // RGB8, RGBX8, RGBA8: bytes in order
        out[0] = p[0] / 255.0f;
        out[1] = p[1] / 255.0f;
        out[2] = p[2] / 255.0f;
        out[3] = type == GX_RGBA8 ? p[3] / 255.0f : 1.0f;
        return;
    }
}

// Bytes one direct attribute takes in the given format.
int directSize(int attr, const SAttrFmt& f) {
    if (attr <= GX_VA_TEX7MTXIDX) {
        return 1;
    }
    if (attr == GX_VA_CLR0 || attr == GX_VA_CLR1) {
        return colorSize(f.type);
    }
    return compCount(attr, f.count) * compSize(f.type);
}

// Decodes one attribute's value into the vertex record.
void storeAttr(int attr, const uint8_t* p, const SAttrFmt& f, bool bigEndian, float* v) {
    if (attr <= GX_VA_TEX7MTXIDX) {
        if (attr == GX_VA_PNMTXIDX) {
            v[kMtxIdx] = float(p[0] / 3);
        }
        return;
    }
    if (attr == GX_VA_CLR0 || attr == GX_VA_CLR1) {
        readColor(p, f.type, bigEndian, v + (attr == GX_VA_CLR0 ? kClr0 : kClr1));
        return;
    }
    int n = compCount(attr, f.count);
    int size = compSize(f.type);
    float* out = attr == GX_VA_POS ? v + kPos : attr == GX_VA_NRM ? v + kNrm : v + kTex + 2 * (attr - GX_VA_TEX0);
    if (attr == GX_VA_POS && n == 2) {
        out[2] = 0.0f;
    }
    for (int i = 0; i < n; ++i) {
        out[i] = readComp(p + i * size, f.type, f.frac, bigEndian);
    }
}

void resetVertex(float* v) {
    std::memset(v, 0, kFloats * sizeof(float));
    v[kNrm + 2] = 1.0f;
    for (int i = 0; i < 4; ++i) {
        v[kClr0 + i] = v[kClr1 + i] = 1.0f;
    }
    // Without a matrix index of its own a vertex uses the current matrix.
    v[kMtxIdx] = float(gState.currentMtx);
}

void ensureVertexList() {
    if (!ourVertices) {
        OSHostAllocScope host;
        ourVertices = new std::vector<float>();
    }
}

void ensureBuffers() {
    if (!ourVao) {
        glGenVertexArrays(1, &ourVao);
        glGenBuffers(1, &ourVbo);
        glBindVertexArray(ourVao);
        glBindBuffer(GL_ARRAY_BUFFER, ourVbo);
        const GLsizei stride = kFloats * sizeof(float);
        auto attrib = [&](GLuint location, int count, int offset) {
            glEnableVertexAttribArray(location);
            glVertexAttribPointer(location, count, GL_FLOAT, GL_FALSE, stride,
                                  reinterpret_cast<void*>(uintptr_t(offset * sizeof(float))));
        };
        attrib(0, 3, kPos);
        attrib(1, 3, kNrm);
        attrib(2, 3, kBin);
        attrib(3, 3, kTan);
        attrib(4, 4, kClr0);
        attrib(5, 4, kClr1);
        for (int i = 0; i < 8; ++i) {
            attrib(GLuint(6 + i), 2, kTex + 2 * i);
        }
        attrib(14, 1, kMtxIdx);
    }
}

// The vertex array's element buffer holds the indices of at least `quads` quads: two triangles
// a quad sharing its first vertex, so that flat results match GX's fan.
void ensureQuadIndices(int quads) {
    if (quads <= ourQuadIndexQuads) {
        return;
    }
    const int held = std::max(quads, 2 * ourQuadIndexQuads);
    std::vector<GLuint> indices;
    indices.reserve(size_t(held) * 6);
    for (GLuint q = 0; q < GLuint(held) * 4; q += 4) {
        for (GLuint k : {0u, 1u, 2u, 0u, 2u, 3u}) {
            indices.push_back(q + k);
        }
    }
    if (!ourQuadIndices) {
        glGenBuffers(1, &ourQuadIndices);
    }
    // The element buffer binding belongs to the bound vertex array (ours).
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ourQuadIndices);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(GLuint)), indices.data(), GL_STATIC_DRAW);
    ourQuadIndexQuads = held;
}

// Quads and triangles are independent primitives: a run of them under one state is the same
// pixels drawn by one GL draw as by one each, and a software rasteriser pays for every draw's
// state checks and vertex set-up. A primitive joins the held run while the state (everything
// the program, the pixel state and the textures are made from) is that of the run's first, and
// the textures it reads have not changed; anything else that reaches GL sends the run first
// (submitDraws), so that GL sees the commands in their order.
// Triangles of a display list drawn through indices of their distinct vertices (not a GX type).
constexpr int kIndexedTriangles = 0x100;

struct SHeldRun {
    int type = 0;                // GX_QUADS, GX_TRIANGLES or kIndexedTriangles
    int count = 0;               // vertices held at the start of ourVertices; 0: no run
    unsigned textureChanges = 0; // ourTextureChanges when the run began
};
SHeldRun ourRun;
std::vector<uint32_t>* ourRunIndices = nullptr; // a run of kIndexedTriangles: its vertices' indices
GLuint ourRunIndexBuffer = 0;
SState ourRunState;             // the state the run's first primitive was drawn under
unsigned ourTextureChanges = 0; // textures made stale or unchecked so far

// Whole primitives only: stray vertices at a primitive's end would shift the next one's.
bool runnable(int type, int count) {
    return (type == GX_QUADS && count % 4 == 0) || (type == GX_TRIANGLES && count % 3 == 0) ||
           type == kIndexedTriangles;
}

bool joinsRun(int type, int count) {
    return ourRun.count > 0 && type == ourRun.type && runnable(type, count) &&
           ourRun.textureChanges == ourTextureChanges && !stagesReadPalettes() &&
           std::memcmp(&ourRunState, &gState, sizeof(SState)) == 0;
}

int ourDrawsSinceFlush = 0;
void countGLDraw() {
    ++gCounts.glDraws;
    if (gFlushEvery > 0 && ++ourDrawsSinceFlush >= gFlushEvery) {
        ourDrawsSinceFlush = 0;
        glFlush();
    }
}

void uploadVertices(const float* records, int count) {
    glBindVertexArray(ourVao);
    glBindBuffer(GL_ARRAY_BUFFER, ourVbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(size_t(count) * kFloats * sizeof(float)), records, GL_STREAM_DRAW);
}

// One GL draw of `count` vertices uploaded; quads go through the quad indices: a quad's four
// vertices, not six, go up and through the vertex stage.
void drawUploaded(int type, int count) {
    GLenum mode = GL_TRIANGLES;
    switch (type) {
    case GX_QUADS:
        ensureQuadIndices(count / 4);
        if (count >= 4) {
            glDrawElements(GL_TRIANGLES, count / 4 * 6, GL_UNSIGNED_INT, nullptr);
            countGLDraw();
        }
        return;
    case GX_TRIANGLESTRIP:
        mode = GL_TRIANGLE_STRIP;
        break;
    case GX_TRIANGLEFAN:
        mode = GL_TRIANGLE_FAN;
        break;
    case GX_LINES:
        mode = GL_LINES;
        break;
    case GX_LINESTRIP:
        mode = GL_LINE_STRIP;
        break;
    case GX_POINTS:
        mode = GL_POINTS;
        break;
    default:
        break;
    }
    glDrawArrays(mode, 0, count);
    countGLDraw();
}

void noteDrawn() {
    ++gCounts.draws;
    if (gState.colorUpdate) {
        forgetFlatColour();
    }
}

// Draws the gathered vertices of one primitive (after the held run's in ourVertices): it joins
// the run, or the run is sent and it begins the next one or is drawn alone. The records left in
// ourVertices are the held run's.
void drawPrimitive(int type, int count) {
    if (count <= 0 || !ensureContext()) {
        ourVertices->resize(size_t(ourRun.count) * kFloats);
        return;
    }
    OSHostAllocScope host;
    ensureBuffers();
    // A quad that gives all its pixels one colour and depth is kept for a fill.
    const bool maybeFlat = type == GX_QUADS && count == 4 && gFlatFills;
    int rect[4];
    if (joinsRun(type, count)) {
        // The run's state is GL's: the flat test binds the same textures again and nothing else.
        if (!(maybeFlat && flatQuadRect(ourVertices->data() + size_t(ourRun.count) * kFloats, rect))) {
            ourRun.count += count;
            noteDrawn();
            return;
        }
    }
    submitDraws(); // the primitive's records now open ourVertices
    const float* v = ourVertices->data();
    bindEfb();
    applyPixelState();
    useProgramForState();
    bindTextures();
    if (maybeFlat && flatQuadRect(v, rect)) {
        uploadVertices(v, count);
        ensureQuadIndices(1);
        drawFlatQuad(v, rect, [] { glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT, nullptr); });
        ourVertices->clear();
        return;
    }
    landFills();
    noteDrawn();
    if (runnable(type, count)) {
        ourRun.type = type;
        ourRun.count = count;
        ourRun.textureChanges = ourTextureChanges;
        std::memcpy(&ourRunState, &gState, sizeof(SState));
        return;
    }
    uploadVertices(v, count);
    drawUploaded(type, count);
    ourVertices->clear();
}

// Draws the uploaded vertices through these indices, then gives the vertex array its quad
// indices back.
void drawIndexed(const std::vector<uint32_t>& indices) {
    if (!ourRunIndexBuffer) {
        glGenBuffers(1, &ourRunIndexBuffer);
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ourRunIndexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(uint32_t)), indices.data(),
                 GL_STREAM_DRAW);
    glDrawElements(GL_TRIANGLES, GLsizei(indices.size()), GL_UNSIGNED_INT, nullptr);
    countGLDraw();
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ourQuadIndices);
}

// A display list's triangles whose `unique` distinct vertices were gathered after the held
// run's, `indices` naming them from 0: they join the run, or begin the next one.
void drawIndexedTriangles(int unique, const std::vector<uint32_t>& indices) {
    if (unique <= 0 || !ensureContext()) {
        ourVertices->resize(size_t(ourRun.count) * kFloats);
        return;
    }
    OSHostAllocScope host;
    ensureBuffers();
    if (!ourRunIndices) {
        ourRunIndices = new std::vector<uint32_t>();
    }
    if (joinsRun(kIndexedTriangles, unique)) {
        const uint32_t base = uint32_t(ourRun.count);
        for (uint32_t i : indices) {
            ourRunIndices->push_back(base + i);
        }
        ourRun.count += unique;
        noteDrawn();
        return;
    }
    submitDraws(); // the primitive's records now open ourVertices
    bindEfb();
    applyPixelState();
    useProgramForState();
    bindTextures();
    landFills();
    noteDrawn();
    ourRun.type = kIndexedTriangles;
    ourRun.count = unique;
    ourRun.textureChanges = ourTextureChanges;
    std::memcpy(&ourRunState, &gState, sizeof(SState));
    ourRunIndices->assign(indices.begin(), indices.end());
}

void buildOrder(SPrim& p) {
    p.orderCount = 0;
    const uint8_t* desc = gState.vtxDesc;
    for (int a = GX_VA_PNMTXIDX; a <= GX_VA_TEX7; ++a) {
        if (desc[a] != GX_NONE) {
            p.order[p.orderCount++] = a;
        }
    }
}

void finishVertex() {
    SPrim& p = ourPrim;
    OSHostAllocScope host; // the gathered vertices are the platform's, not the engine's
    ourVertices->insert(ourVertices->end(), p.vertex, p.vertex + kFloats);
    resetVertex(p.vertex);
    p.attrCursor = 0;
    if (int(ourVertices->size() / kFloats) - ourRun.count == p.expected) {
        p.open = false;
        drawPrimitive(p.type, p.expected);
    }
}

// The next attribute of the open immediate vertex, or -1.
int nextAttr() {
    SPrim& p = ourPrim;
    if (!p.open || p.attrCursor >= p.orderCount) {
        return -1;
    }
    return p.order[p.attrCursor];
}

void advance() {
    if (++ourPrim.attrCursor >= ourPrim.orderCount) {
        finishVertex();
    }
}

void putIndex(uint32_t index) {
    int attr = nextAttr();
    if (attr < 0) {
        return;
    }
    const SAttrFmt& f = gState.fmt[ourPrim.format][attr];
    if (const uint8_t* base = gState.arrayBase[attr]) {
        storeAttr(attr, base + size_t(index) * gState.arrayStride[attr], f, false, ourPrim.vertex);
    }
    advance();
}

void putFloats(const float* values, int n) {
    int attr = nextAttr();
    if (attr < 0) {
        return;
    }
    float* v = ourPrim.vertex;
    if (attr == GX_VA_POS) {
        v[kPos + 2] = 0.0f;
        std::memcpy(v + kPos, values, size_t(n) * sizeof(float));
    } else if (attr == GX_VA_NRM) {
        std::memcpy(v + kNrm, values, size_t(n) * sizeof(float));
    } else if (attr == GX_VA_CLR0 || attr == GX_VA_CLR1) {
        std::memcpy(v + (attr == GX_VA_CLR0 ? kClr0 : kClr1), values, size_t(n) * sizeof(float));
    } else if (attr >= GX_VA_TEX0) {
        std::memcpy(v + kTex + 2 * (attr - GX_VA_TEX0), values, size_t(n) * sizeof(float));
    } else if (attr == GX_VA_PNMTXIDX) {
        v[kMtxIdx] = float(int(values[0]) / 3);
    }
    advance();
}

float fracScale(int attr) {
    return 1.0f / float(1u << (gState.fmt[ourPrim.format][attr < 0 ? 0 : attr].frac & 31));
}

// Integer components of a direct writer, divided by the fraction bits of the next attribute.
void putScaled3(int x, int y, int z) {
    float s = fracScale(nextAttr());
    float v[3] = {x * s, y * s, z * s};
    putFloats(v, 3);
}

void beginPrim(int type, int format, int count) {
    if (ourPrim.open && !ourReportedOpen) {
        ourReportedOpen = true;
        OSReport("GX: a primitive began before the previous one had all its vertices\n");
    }
    ensureVertexList();
    ourVertices->resize(size_t(ourRun.count) * kFloats); // what an unfinished primitive gathered goes
    SPrim& p = ourPrim;
    p.open = count > 0;
    p.type = uint8_t(type);
    p.format = uint8_t(format & 7);
    p.expected = count;
    p.attrCursor = 0;
    buildOrder(p);
    resetVertex(p.vertex);
    if (p.orderCount == 0) {
        p.open = false; // nothing to read per vertex: nothing to draw
    }
}

// Bytes one vertex of the open primitive takes in a display list.
int listVertexBytes(const SAttrFmt* fmt) {
    int bytes = 0;
    for (int k = 0; k < ourPrim.orderCount; ++k) {
        const int attr = ourPrim.order[k];
        const int kind = gState.vtxDesc[attr];
        bytes += kind == GX_DIRECT ? directSize(attr, fmt[attr]) : kind == GX_INDEX8 ? 1 : 2;
    }
    return bytes;
}

// Decodes one display-list vertex of the open primitive into its record.
void storeListVertex(const uint8_t* p, const SAttrFmt* fmt) {
    for (int k = 0; k < ourPrim.orderCount; ++k) {
        const int attr = ourPrim.order[k];
        const int kind = gState.vtxDesc[attr];
        const int size = kind == GX_DIRECT ? directSize(attr, fmt[attr]) : kind == GX_INDEX8 ? 1 : 2;
        if (kind == GX_DIRECT) {
            storeAttr(attr, p, fmt[attr], true, ourPrim.vertex);
        } else if (const uint8_t* base = gState.arrayBase[attr]) {
            const uint32_t index = readUnsigned(p, size, true);
            storeAttr(attr, base + size_t(index) * gState.arrayStride[attr], fmt[attr], false, ourPrim.vertex);
        }
        p += size;
    }
}

// Where each distinct vertex of one primitive went: vertices of the same bytes (the same
// indices and direct values) are one vertex, so a mesh's triangles, which share their corners
// several times over, are decoded and shaded once a corner. Slots of an older primitive's stamp
// are empty.
struct SVertexSlot {
    uint64_t bytes;
    uint32_t vertex;
    uint32_t stamp;
};
std::vector<SVertexSlot>* ourSlots = nullptr;
std::vector<uint32_t>* ourPrimIndices = nullptr;
uint32_t ourStamp = 0;

// Gathers a display list's triangles (whole, `size` <= 8 bytes a vertex, all in the list) as
// their distinct vertices and the indices of their corners, and draws them; returns the list
// past them.
const uint8_t* gatherDistinctTriangles(const uint8_t* p, int count, int size, const SAttrFmt* fmt) {
    OSHostAllocScope host;
    if (!ourSlots) {
        ourSlots = new std::vector<SVertexSlot>();
        ourPrimIndices = new std::vector<uint32_t>();
    }
    int bits = 4;
    while ((1 << bits) < 2 * count) {
        ++bits;
    }
    if (ourSlots->size() < (size_t(1) << bits)) {
        ourSlots->assign(size_t(1) << bits, SVertexSlot{0, 0, 0});
        ourStamp = 0;
    }
    if (++ourStamp == 0) { // the stamps wrapped: every slot is emptied
        std::fill(ourSlots->begin(), ourSlots->end(), SVertexSlot{0, 0, 0});
        ourStamp = 1;
    }
    const uint64_t mask = (uint64_t(1) << bits) - 1;
    std::vector<uint32_t>& indices = *ourPrimIndices;
    indices.clear();
    uint32_t unique = 0;
    for (int i = 0; i < count; ++i, p += size) {
        uint64_t bytes = 0;
        std::memcpy(&bytes, p, size_t(size));
        uint64_t at = (bytes * 0x9E3779B97F4A7C15ull) >> (64 - bits);
        SVertexSlot* slot = &(*ourSlots)[at];
        while (slot->stamp == ourStamp && slot->bytes != bytes) {
            at = (at + 1) & mask;
            slot = &(*ourSlots)[at];
        }
        if (slot->stamp != ourStamp) {
            *slot = SVertexSlot{bytes, unique++, ourStamp};
            storeListVertex(p, fmt);
            ourVertices->insert(ourVertices->end(), ourPrim.vertex, ourPrim.vertex + kFloats);
            resetVertex(ourPrim.vertex);
        }
        indices.push_back(slot->vertex);
    }
    ourPrim.open = false;
    drawIndexedTriangles(int(unique), indices);
    return p;
}

// Runs one display list; `depth` bounds nested calls.
void runList(const uint8_t* p, uint32_t bytes, int depth) {
    const uint8_t* end = p + bytes;
    while (p < end) {
        uint8_t op = *p++;
        if (op == 0x00) {
            continue;
        }
        if (op == 0x48) {
            GXInvalidateVtxCache();
            continue;
        }
        if (op == 0x40) {
            if (end - p < 8) {
                return;
            }
            uintptr_t address = readUnsigned(p, 4, true);
            uint32_t size = readUnsigned(p + 4, 4, true);
            p += 8;
            if (depth < 4 && address) {
                runList(reinterpret_cast<const uint8_t*>(address), size, depth + 1);
            }
            continue;
        }
        if (op < 0x80 || op >= 0xC0 || end - p < 2) {
            OSReport("GX: display list stops at unknown command 0x%02x\n", op);
            return;
        }
        int count = int(readUnsigned(p, 2, true));
        p += 2;
        beginPrim(op & 0xF8, op & 7, count);
        if (!ourPrim.open) {
            continue;
        }
        const SAttrFmt* fmt = gState.fmt[ourPrim.format];
        const int size = listVertexBytes(fmt);
        if (end - p < ptrdiff_t(size) * count) {
            ourPrim.open = false;
            OSReport("GX: display list ends inside a vertex\n");
            return;
        }
        if ((op & 0xF8) == GX_TRIANGLES && count % 3 == 0 && size <= 8) {
            p = gatherDistinctTriangles(p, count, size, fmt);
            continue;
        }
        for (int i = 0; i < count; ++i, p += size) {
            storeListVertex(p, fmt);
            ourPrim.attrCursor = ourPrim.orderCount;
            finishVertex();
        }
    }
}

} // namespace

void resetVertexState() {
    ourPrim = SPrim{};
}

void submitDraws() {
    if (ourRun.count == 0) {
        return;
    }
    OSHostAllocScope host;
    const int count = ourRun.count;
    ourRun.count = 0;
    uploadVertices(ourVertices->data(), count);
    if (ourRun.type == kIndexedTriangles) {
        drawIndexed(*ourRunIndices);
    } else {
        drawUploaded(ourRun.type, count);
    }
    // An open primitive's records, if any, move up to begin the list.
    ourVertices->erase(ourVertices->begin(), ourVertices->begin() + ptrdiff_t(count) * kFloats);
}

void noteTexturesChanged() {
    ++ourTextureChanges;
}

void flushDraw() {
    if (ourPrim.open) {
        ourPrim.open = false;
        if (!ourReportedOpen) {
            ourReportedOpen = true;
            OSReport("GX: state changed inside a primitive; its vertices were dropped\n");
        }
    }
}

} // namespace gxhost

using namespace gxhost;

void GXClearVtxDesc() {
    std::memset(gState.vtxDesc, 0, sizeof(gState.vtxDesc));
}
void GXSetVtxDesc(GXAttr attr, GXAttrType type) {
    if (attr == GX_VA_NBT) {
        attr = GX_VA_NRM;
    }
    if (unsigned(attr) < GX_VA_MAX_ATTR) {
        gState.vtxDesc[attr] = uint8_t(type);
    }
}
void GXSetVtxDescv(const GXVtxDescList* list) {
    for (; list && list->attr != GX_VA_NULL; ++list) {
        GXSetVtxDesc(list->attr, list->type);
    }
}
void GXGetVtxDescv(GXVtxDescList* list) {
    int n = 0;
    for (int a = 0; a <= GX_VA_TEX7; ++a) {
        if (gState.vtxDesc[a] != GX_NONE) {
            list[n++] = GXVtxDescList{GXAttr(a), GXAttrType(gState.vtxDesc[a])};
        }
    }
    list[n] = GXVtxDescList{GX_VA_NULL, GX_NONE};
}
void GXSetVtxAttrFmt(GXVtxFmt format, GXAttr attr, GXCompCnt count, GXCompType type, uint8_t fraction) {
    if (attr == GX_VA_NBT) {
        attr = GX_VA_NRM;
        count = GX_NRM_NBT;
    }
    if (unsigned(format) < GX_MAX_VTXFMT && unsigned(attr) < GX_VA_MAX_ATTR) {
        gState.fmt[format][attr] = SAttrFmt{uint8_t(count), uint8_t(type), fraction};
    }
}
void GXSetArray(GXAttr attr, const void* base, uint8_t stride) {
    if (attr == GX_VA_NBT) {
        attr = GX_VA_NRM;
    }
    if (unsigned(attr) < GX_VA_MAX_ATTR) {
        gState.arrayBase[attr] = static_cast<const uint8_t*>(base);
        gState.arrayStride[attr] = stride;
    }
}
// Vertex arrays are read straight from memory here: there is no vertex cache to invalidate.
void GXInvalidateVtxCache() {}

namespace {
SHostBegin ourLastBegin;
}

void GXBegin(GXPrimitive type, GXVtxFmt format, uint16_t vertexCount) {
    ourLastBegin = SHostBegin{ourLastBegin.count + 1, int(type), int(format), int(vertexCount)};
    beginPrim(type, format, vertexCount);
}

SHostBegin GXHostLastBegin() {
    return ourLastBegin;
}
void GXEnd() {}

void GXPosition3f32(float x, float y, float z) {
    float v[3] = {x, y, z};
    putFloats(v, 3);
}
void GXPosition2f32(float x, float y) {
    float v[2] = {x, y};
    putFloats(v, 2);
}
void GXPosition3s16(int16_t x, int16_t y, int16_t z) {
    putScaled3(x, y, z);
}
void GXPosition3u8(uint8_t x, uint8_t y, uint8_t z) {
    putScaled3(x, y, z);
}
void GXPosition1x8(uint8_t index) {
    putIndex(index);
}
void GXPosition1x16(uint16_t index) {
    putIndex(index);
}
void GXMatrixIndex1x8(uint8_t index) {
    float v = float(index);
    putFloats(&v, 1);
}
void GXNormal3f32(float x, float y, float z) {
    float v[3] = {x, y, z};
    putFloats(v, 3);
}
void GXNormal3s16(int16_t x, int16_t y, int16_t z) {
    putScaled3(x, y, z);
}
void GXNormal3s8(int8_t x, int8_t y, int8_t z) {
    putScaled3(x, y, z);
}
void GXNormal1x8(uint8_t index) {
    putIndex(index);
}
void GXNormal1x16(uint16_t index) {
    putIndex(index);
}
void GXColor4u8(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    float v[4] = {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
    putFloats(v, 4);
}
void GXColor3u8(uint8_t r, uint8_t g, uint8_t b) {
    GXColor4u8(r, g, b, 255);
}
void GXColor1u32(uint32_t rgba) {
    GXColor4u8(uint8_t(rgba >> 24), uint8_t(rgba >> 16), uint8_t(rgba >> 8), uint8_t(rgba));
}
void GXColor1x8(uint8_t index) {
    putIndex(index);
}
void GXColor1x16(uint16_t index) {
    putIndex(index);
}
void GXTexCoord2f32(float s, float t) {
    float v[2] = {s, t};
    putFloats(v, 2);
}
void GXTexCoord2s16(int16_t s, int16_t t) {
    float k = fracScale(nextAttr());
    float v[2] = {s * k, t * k};
    putFloats(v, 2);
}
void GXTexCoord2u16(uint16_t s, uint16_t t) {
    float k = fracScale(nextAttr());
    float v[2] = {s * k, t * k};
    putFloats(v, 2);
}
void GXTexCoord1x8(uint8_t index) {
    putIndex(index);
}
void GXTexCoord1x16(uint16_t index) {
    putIndex(index);
}

void GXCallDisplayList(const void* list, uint32_t bytes) {
    if (list && bytes) {
        runList(static_cast<const uint8_t*>(list), bytes, 0);
    }
}
