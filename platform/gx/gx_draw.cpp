// Vertex descriptors, formats and arrays, the immediate writers, display lists and the draw
// itself: every vertex is gathered into a float record of the attributes its format declares
// (README.md) and drawn with GL through a vertex array of that layout.
#define GL_GLEXT_PROTOTYPES
#include "platform/gx/gx_internal.h"
#include "platform/os/os_alloc.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <unordered_map>
#include <vector>

namespace gxhost {
namespace {

// Where a record of one vertex format keeps each attribute, in floats (-1: not kept; the vertex
// array then reads the record's default). The position is always the first three.
struct SLayout {
    int8_t mtx, nrm, clr0, clr1;
    int8_t tex[8];
    uint8_t nrmFloats; // 3, or 9 with the binormal and tangent after the normal
    uint8_t stride;    // floats a vertex
};

struct SPrim {
    bool open;
    uint8_t type, format;
    int expected;
    int attrCursor;
    int order[GX_VA_MAX_ATTR];
    int orderCount;
    SLayout layout;
    float blank[kMaxVertexFloats]; // a vertex before its attributes: the defaults of its layout
    float vertex[kMaxVertexFloats];
};
SPrim ourPrim;
// The gathered vertex records: those of the held run (ourRun) first, then the open primitive's.
std::vector<float>* ourVertices = nullptr;
GLuint ourVbo = 0;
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

// Where the attribute's value lies in a record of the layout (floats); -1 for one it does not
// keep (the texture matrix indices).
int slotOf(int attr, const SLayout& l) {
    switch (attr) {
    case GX_VA_PNMTXIDX:
        return l.mtx;
    case GX_VA_POS:
        return 0;
    case GX_VA_NRM:
        return l.nrm;
    case GX_VA_CLR0:
        return l.clr0;
    case GX_VA_CLR1:
        return l.clr1;
    default:
        return attr >= GX_VA_TEX0 && attr <= GX_VA_TEX7 ? l.tex[attr - GX_VA_TEX0] : -1;
    }
}

// Decodes one attribute's value into the vertex record.
void storeAttr(int attr, const uint8_t* p, const SAttrFmt& f, bool bigEndian, float* v, const SLayout& l) {
    if (attr <= GX_VA_TEX7MTXIDX) {
        if (attr == GX_VA_PNMTXIDX) {
            v[l.mtx] = float(p[0] / 3);
        }
        return;
    }
    float* out = v + slotOf(attr, l);
    if (attr == GX_VA_CLR0 || attr == GX_VA_CLR1) {
        readColor(p, f.type, bigEndian, out);
        return;
    }
    int n = compCount(attr, f.count);
    int size = compSize(f.type);
    if (attr == GX_VA_POS && n == 2) {
        out[2] = 0.0f;
    }
    for (int i = 0; i < n; ++i) {
        out[i] = readComp(p + i * size, f.type, f.frac, bigEndian);
    }
}

void resetVertex(float* v) {
    std::memcpy(v, ourPrim.blank, size_t(ourPrim.layout.stride) * sizeof(float));
}

void ensureVertexList() {
    if (!ourVertices) {
        OSHostAllocScope host;
        ourVertices = new std::vector<float>();
    }
}

void ensureBuffers() {
    if (!ourVbo) {
        glGenBuffers(1, &ourVbo);
        glGenBuffers(1, &ourQuadIndices);
    }
}

// A vertex array for each layout drawn, over the one vertex buffer; attributes a layout leaves
// out read GL's current values, which hold the defaults of a record (sendDefaults).
struct SLayoutArray {
    SLayout layout;
    GLuint vao;
};
std::vector<SLayoutArray>* ourArrays = nullptr;
GLuint ourBoundVao = 0;
bool ourDefaultsSent = false;
float ourSentMtx = -1.0f; // the matrix index sent for vertices without one of their own

void sendDefaults() {
    glVertexAttrib3f(1, 0.0f, 0.0f, 1.0f); // normal
    glVertexAttrib3f(2, 0.0f, 0.0f, 0.0f); // binormal, tangent
    glVertexAttrib3f(3, 0.0f, 0.0f, 0.0f);
    glVertexAttrib4f(4, 1.0f, 1.0f, 1.0f, 1.0f); // colours
    glVertexAttrib4f(5, 1.0f, 1.0f, 1.0f, 1.0f);
    for (GLuint i = 0; i < 8; ++i) {
        glVertexAttrib2f(6 + i, 0.0f, 0.0f);
    }
    ourDefaultsSent = true;
    ourSentMtx = -1.0f;
}

GLuint makeArray(const SLayout& l, GLuint vbo) {
    GLuint vao = 0;
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    // The element buffer binding belongs to the vertex array: each holds the quad indices.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ourQuadIndices);
    const GLsizei stride = GLsizei(l.stride * sizeof(float));
    auto attrib = [&](GLuint location, int count, int offset) {
        if (offset < 0) {
            return;
        }
        glEnableVertexAttribArray(location);
        glVertexAttribPointer(location, count, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(uintptr_t(offset) * sizeof(float)));
    };
    attrib(0, 3, 0);
    attrib(1, 3, l.nrm);
    if (l.nrmFloats == 9) {
        attrib(2, 3, l.nrm + 3);
        attrib(3, 3, l.nrm + 6);
    }
    attrib(4, 4, l.clr0);
    attrib(5, 4, l.clr1);
    for (int i = 0; i < 8; ++i) {
        attrib(GLuint(6 + i), 2, l.tex[i]);
    }
    attrib(14, 1, l.mtx);
    return vao;
}

// The vertex array of the layout over the buffer, made when first asked for.
GLuint arrayIn(std::vector<SLayoutArray>& arrays, const SLayout& l, GLuint vbo) {
    for (const SLayoutArray& a : arrays) {
        if (std::memcmp(&a.layout, &l, sizeof l) == 0) {
            return a.vao;
        }
    }
    OSHostAllocScope host;
    const GLuint vao = makeArray(l, vbo);
    ourBoundVao = vao;
    arrays.push_back(SLayoutArray{l, vao});
    return vao;
}

// Binds a vertex array of the layout, with what its absent attributes read: `mtx` the matrix
// index of vertices without one of their own (the current matrix when they were given).
void useArray(GLuint vao, const SLayout& l, uint32_t currentMtx) {
    if (vao != ourBoundVao) {
        glBindVertexArray(vao);
        ourBoundVao = vao;
    }
    if (!ourDefaultsSent) {
        sendDefaults();
    }
    const float mtx = float(currentMtx);
    if (l.mtx < 0 && mtx != ourSentMtx) {
        glVertexAttrib1f(14, mtx);
        ourSentMtx = mtx;
    }
}

// Binds the vertex array of the layout over the buffer the gathered records go to.
void bindArray(const SLayout& l, uint32_t currentMtx) {
    if (!ourArrays) {
        OSHostAllocScope host;
        ourArrays = new std::vector<SLayoutArray>();
    }
    useArray(arrayIn(*ourArrays, l, ourVbo), l, currentMtx);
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
    // Every vertex array holds this buffer as its elements: its storage is given anew here.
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
    SLayout layout{};            // its records'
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
           ourRun.textureChanges == ourTextureChanges &&
           std::memcmp(&ourRun.layout, &ourPrim.layout, sizeof(SLayout)) == 0 && !stagesReadPalettes() &&
           std::memcmp(&ourRunState, &gState, sizeof(SState)) == 0;
}

// Floats the held run's records take at the start of ourVertices.
size_t runFloats() {
    return size_t(ourRun.count) * ourRun.layout.stride;
}

int ourDrawsSinceFlush = 0;
void countGLDraw() {
    ++gCounts.glDraws;
    if (gFlushEvery > 0 && ++ourDrawsSinceFlush >= gFlushEvery) {
        ourDrawsSinceFlush = 0;
        glFlush();
    }
}

// Vertices without a matrix index of their own take the current matrix of when they were given:
// a held run is sent after the state has moved on.
void uploadVertices(const float* records, int count, const SLayout& l, uint32_t currentMtx) {
    bindArray(l, currentMtx);
    glBindBuffer(GL_ARRAY_BUFFER, ourVbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(size_t(count) * l.stride * sizeof(float)), records, GL_STREAM_DRAW);
}

// The full record of README.md's flat-quad test from a record of the layout.
void expandRecord(const float* v, const SLayout& l, float* full) {
    std::memset(full, 0, kFloats * sizeof(float));
    full[kNrm + 2] = 1.0f;
    for (int i = 0; i < 4; ++i) {
        full[kClr0 + i] = full[kClr1 + i] = 1.0f;
    }
    full[kMtxIdx] = l.mtx >= 0 ? v[l.mtx] : float(gState.currentMtx);
    std::memcpy(full + kPos, v, 3 * sizeof(float));
    if (l.nrm >= 0) {
        std::memcpy(full + kNrm, v + l.nrm, size_t(l.nrmFloats) * sizeof(float));
    }
    if (l.clr0 >= 0) {
        std::memcpy(full + kClr0, v + l.clr0, 4 * sizeof(float));
    }
    if (l.clr1 >= 0) {
        std::memcpy(full + kClr1, v + l.clr1, 4 * sizeof(float));
    }
    for (int i = 0; i < 8; ++i) {
        if (l.tex[i] >= 0) {
            std::memcpy(full + kTex + 2 * i, v + l.tex[i], 2 * sizeof(float));
        }
    }
}

GLenum glMode(int type) {
    switch (type) {
    case GX_TRIANGLESTRIP:
        return GL_TRIANGLE_STRIP;
    case GX_TRIANGLEFAN:
        return GL_TRIANGLE_FAN;
    case GX_LINES:
        return GL_LINES;
    case GX_LINESTRIP:
        return GL_LINE_STRIP;
    case GX_POINTS:
        return GL_POINTS;
    default:
        return GL_TRIANGLES;
    }
}

// One GL draw of `count` vertices of the bound buffer from `first`; quads go through the quad
// indices: a quad's four vertices, not six, go up and through the vertex stage.
void drawVertices(int type, int first, int count) {
    if (type == GX_QUADS) {
        ensureQuadIndices(count / 4);
        if (count >= 4) {
            glDrawElementsBaseVertex(GL_TRIANGLES, count / 4 * 6, GL_UNSIGNED_INT, nullptr, first);
            countGLDraw();
        }
        return;
    }
    glDrawArrays(glMode(type), first, count);
    countGLDraw();
}

void drawUploaded(int type, int count) {
    drawVertices(type, 0, count);
}

void noteDrawn() {
    ++gCounts.draws;
    if (gState.colorUpdate) {
        forgetFlatColour();
    }
}

void beginRun(int type, int count) {
    ourRun.type = type;
    ourRun.count = count;
    ourRun.textureChanges = ourTextureChanges;
    ourRun.layout = ourPrim.layout;
    std::memcpy(&ourRunState, &gState, sizeof(SState));
}

// Draws the gathered vertices of one primitive (after the held run's in ourVertices): it joins
// the run, or the run is sent and it begins the next one or is drawn alone. The records left in
// ourVertices are the held run's.
void drawPrimitive(int type, int count) {
    if (count <= 0 || !ensureContext()) {
        ourVertices->resize(runFloats());
        return;
    }
    OSHostAllocScope host;
    ensureBuffers();
    const SLayout& l = ourPrim.layout;
    // A quad that gives all its pixels one colour and depth is kept for a fill.
    const bool maybeFlat = type == GX_QUADS && count == 4 && gFlatFills;
    float quad[4 * kFloats];
    if (maybeFlat) {
        const float* v = ourVertices->data() + runFloats();
        for (int i = 0; i < 4; ++i) {
            expandRecord(v + i * l.stride, l, quad + i * kFloats);
        }
    }
    int rect[4];
    if (joinsRun(type, count)) {
        // The run's state is GL's: the flat test binds the same textures again and nothing else.
        if (!(maybeFlat && flatQuadRect(quad, rect))) {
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
    if (maybeFlat && flatQuadRect(quad, rect)) {
        uploadVertices(v, count, l, gState.currentMtx);
        ensureQuadIndices(1);
        drawFlatQuad(quad, rect, [] { glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT, nullptr); });
        ourVertices->clear();
        return;
    }
    landFills();
    noteDrawn();
    if (runnable(type, count)) {
        beginRun(type, count);
        return;
    }
    uploadVertices(v, count, l, gState.currentMtx);
    drawUploaded(type, count);
    ourVertices->clear();
}

// Readies an open-addressed table of stamped slots for `count` keys: at least twice as many
// slots, and a stamp of its own (slots of an older stamp are empty); returns the table's bits.
template <typename TSlot> int readySlots(std::vector<TSlot>& slots, uint32_t& stamp, int count) {
    int bits = 4;
    while ((1 << bits) < 2 * count) {
        ++bits;
    }
    if (slots.size() < (size_t(1) << bits)) {
        slots.assign(size_t(1) << bits, TSlot{});
        stamp = 0;
    }
    if (++stamp == 0) { // the stamps wrapped: every slot is emptied
        std::fill(slots.begin(), slots.end(), TSlot{});
        stamp = 1;
    }
    return bits;
}

// The distinct records of `count` (each `stride` floats, compared bit for bit) into `out`, and
// for each record the index of its distinct one into `indices`; returns the distinct records.
struct SRecordSlot {
    uint32_t stamp, record;
};
std::vector<SRecordSlot>* ourRecordSlots = nullptr;
std::vector<float>* ourDistinct = nullptr;
uint32_t ourRecordStamp = 0;

uint64_t recordHash(const float* v, int stride) {
    uint64_t h = 0x9E3779B97F4A7C15ull;
    for (int i = 0; i < stride; ++i) {
        uint32_t w;
        std::memcpy(&w, v + i, 4);
        h = (h ^ w) * 0xBF58476D1CE4E5B9ull;
        h ^= h >> 29;
    }
    return h;
}

int distinctRecords(const float* records, int count, int stride, std::vector<float>& out,
                    std::vector<uint32_t>& indices) {
    if (!ourRecordSlots) {
        ourRecordSlots = new std::vector<SRecordSlot>();
    }
    const int bits = readySlots(*ourRecordSlots, ourRecordStamp, count);
    const size_t mask = (size_t(1) << bits) - 1;
    const size_t bytes = size_t(stride) * sizeof(float);
    out.resize(size_t(count) * size_t(stride));
    indices.resize(size_t(count));
    uint32_t unique = 0;
    for (int i = 0; i < count; ++i) {
        const float* v = records + size_t(i) * size_t(stride);
        size_t at = size_t(recordHash(v, stride) >> (64 - bits));
        SRecordSlot* slot = &(*ourRecordSlots)[at];
        while (slot->stamp == ourRecordStamp &&
               std::memcmp(out.data() + size_t(slot->record) * stride, v, bytes) != 0) {
            at = (at + 1) & mask;
            slot = &(*ourRecordSlots)[at];
        }
        if (slot->stamp != ourRecordStamp) {
            *slot = SRecordSlot{ourRecordStamp, unique};
            std::memcpy(out.data() + size_t(unique) * stride, v, bytes);
            ++unique;
        }
        indices[size_t(i)] = slot->record;
    }
    return int(unique);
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
        ourVertices->resize(runFloats());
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
    beginRun(kIndexedTriangles, unique);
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

// The record of the primitive's format: the position always, then what the descriptor holds
// (a direct writer may give a position three values, a coordinate two, whatever the format
// says), and the defaults of a vertex before its attributes.
void buildLayout(SPrim& p) {
    const uint8_t* desc = gState.vtxDesc;
    SLayout& l = p.layout;
    std::memset(&l, 0xFF, sizeof l);
    int at = 3;
    auto take = [&](int attr, int floats) -> int8_t {
        if (desc[attr] == GX_NONE) {
            return -1;
        }
        const int slot = at;
        at += floats;
        return int8_t(slot);
    };
    l.mtx = take(GX_VA_PNMTXIDX, 1);
    l.nrmFloats = uint8_t(gState.fmt[p.format][GX_VA_NRM].count == GX_NRM_XYZ ? 3 : 9);
    l.nrm = take(GX_VA_NRM, l.nrmFloats);
    l.clr0 = take(GX_VA_CLR0, 4);
    l.clr1 = take(GX_VA_CLR1, 4);
    for (int i = 0; i < 8; ++i) {
        l.tex[i] = take(GX_VA_TEX0 + i, 2);
    }
    l.stride = uint8_t(at);
    float* v = p.blank;
    std::memset(v, 0, sizeof p.blank);
    if (l.nrm >= 0) {
        v[l.nrm + 2] = 1.0f;
    }
    for (int8_t c : {l.clr0, l.clr1}) {
        if (c >= 0) {
            v[c] = v[c + 1] = v[c + 2] = v[c + 3] = 1.0f;
        }
    }
    if (l.mtx >= 0) {
        v[l.mtx] = float(gState.currentMtx);
    }
}

void finishVertex() {
    SPrim& p = ourPrim;
    OSHostAllocScope host; // the gathered vertices are the platform's, not the engine's
    ourVertices->insert(ourVertices->end(), p.vertex, p.vertex + p.layout.stride);
    resetVertex(p.vertex);
    p.attrCursor = 0;
    if (int((ourVertices->size() - runFloats()) / p.layout.stride) == p.expected) {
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
        storeAttr(attr, base + size_t(index) * gState.arrayStride[attr], f, false, ourPrim.vertex, ourPrim.layout);
    }
    advance();
}

void putFloats(const float* values, int n) {
    int attr = nextAttr();
    if (attr < 0) {
        return;
    }
    float* v = ourPrim.vertex;
    const SLayout& l = ourPrim.layout;
    if (attr == GX_VA_POS) {
        v[2] = 0.0f;
        std::memcpy(v, values, size_t(n) * sizeof(float));
    } else if (attr == GX_VA_PNMTXIDX) {
        v[l.mtx] = float(int(values[0]) / 3);
    } else if (attr >= GX_VA_NRM) {
        std::memcpy(v + slotOf(attr, l), values, size_t(n) * sizeof(float));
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

// What an unfinished primitive gathered goes: another begins.
void dropOpenPrimitive() {
    if (ourPrim.open && !ourReportedOpen) {
        ourReportedOpen = true;
        OSReport("GX: a primitive began before the previous one had all its vertices\n");
    }
    ourPrim.open = false;
    ensureVertexList();
    ourVertices->resize(runFloats());
}

void beginPrim(int type, int format, int count) {
    dropOpenPrimitive();
    SPrim& p = ourPrim;
    p.open = count > 0;
    p.type = uint8_t(type);
    p.format = uint8_t(format & 7);
    p.expected = count;
    p.attrCursor = 0;
    buildOrder(p);
    buildLayout(p);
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
            storeAttr(attr, p, fmt[attr], true, ourPrim.vertex, ourPrim.layout);
        } else if (const uint8_t* base = gState.arrayBase[attr]) {
            const uint32_t index = readUnsigned(p, size, true);
            storeAttr(attr, base + size_t(index) * gState.arrayStride[attr], fmt[attr], false, ourPrim.vertex,
                      ourPrim.layout);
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

// Decodes a display list's triangles (whole, `size` <= 8 bytes a vertex, all in the list) as
// their distinct vertices, appended to `records`, and the indices of their corners from 0 into
// `indices`; returns the distinct vertices.
uint32_t distinctTriangles(const uint8_t* p, int count, int size, const SAttrFmt* fmt, std::vector<float>& records,
                           std::vector<uint32_t>& indices) {
    OSHostAllocScope host;
    if (!ourSlots) {
        ourSlots = new std::vector<SVertexSlot>();
    }
    const int bits = readySlots(*ourSlots, ourStamp, count);
    const uint64_t mask = (uint64_t(1) << bits) - 1;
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
            records.insert(records.end(), ourPrim.vertex, ourPrim.vertex + ourPrim.layout.stride);
            resetVertex(ourPrim.vertex);
        }
        indices.push_back(slot->vertex);
    }
    return unique;
}

// Gathers a display list's triangles as their distinct vertices and draws them; returns the list
// past them.
const uint8_t* gatherDistinctTriangles(const uint8_t* p, int count, int size, const SAttrFmt* fmt) {
    OSHostAllocScope host;
    if (!ourPrimIndices) {
        ourPrimIndices = new std::vector<uint32_t>();
    }
    const uint32_t unique = distinctTriangles(p, count, size, fmt, *ourVertices, *ourPrimIndices);
    ourPrim.open = false;
    drawIndexedTriangles(int(unique), *ourPrimIndices);
    return p + ptrdiff_t(count) * size;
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

// ---- Display lists kept in GL buffers ----------------------------------------------------------
// A model's list is called frame after frame over the same bytes and arrays: its vertices are
// decoded once into a buffer of its own and drawn from there while the list's bytes, the vertex
// descriptor and formats and the array bytes its indices reach are those it was decoded from.
// Anything else (a list whose bytes or arrays changed) decodes it again into the same buffer; a
// list that changed at each of its last calls (a skinned mesh's arrays) is decoded as it is drawn.

// One draw of a kept list: its primitives of one kind next to each other in the buffer (a list
// changes no state between them).
struct SListDraw {
    int type;           // a GX primitive, or kIndexedTriangles
    SLayout layout;     // its records'
    int first, count;   // vertices in the buffer
    int index, corners; // kIndexedTriangles: its indices in the list's element buffer
    int primitives;     // the list's primitives it draws
    bool flatQuad;      // one quad of four vertices: drawn as GX draws a quad (it may be a fill)
};

// The attributes an index reaches into, and the bytes it reached when decoded.
struct SListArray {
    const uint8_t* base;
    uint8_t stride;
    std::vector<uint8_t> bytes;
};

struct SKeptList {
    uint32_t size;             // the list's bytes
    std::vector<uint8_t> list; // as decoded
    uint8_t vtxDesc[GX_VA_MAX_ATTR];
    SAttrFmt fmt[GX_MAX_VTXFMT][GX_VA_MAX_ATTR];
    SListArray arrays[GX_VA_MAX_ATTR];
    std::vector<float> records;
    std::vector<uint32_t> indices;
    std::vector<SListDraw> draws;
    std::vector<SLayoutArray> vaos;
    GLuint vbo = 0, ibo = 0;
    int changes = 0; // calls in a row that found it changed
};

constexpr int kVolatileList = 3; // a list changed at this many calls in a row is not kept
constexpr size_t kMaxKeptLists = 2048;
std::unordered_map<const uint8_t*, SKeptList*>* ourLists = nullptr;

bool sameArrays(const SKeptList& k) {
    for (int a = 0; a < GX_VA_MAX_ATTR; ++a) {
        const SListArray& r = k.arrays[a];
        if (r.base && (gState.arrayBase[a] != r.base || gState.arrayStride[a] != r.stride ||
                       std::memcmp(r.base, r.bytes.data(), r.bytes.size()) != 0)) {
            return false;
        }
        if (!r.base && k.vtxDesc[a] >= GX_INDEX8 && gState.arrayBase[a]) {
            return false;
        }
    }
    return true;
}

bool unchanged(const SKeptList& k, const uint8_t* list, uint32_t bytes) {
    return k.size == bytes && std::memcmp(k.vtxDesc, gState.vtxDesc, sizeof k.vtxDesc) == 0 &&
           std::memcmp(k.fmt, gState.fmt, sizeof k.fmt) == 0 && std::memcmp(k.list.data(), list, bytes) == 0 &&
           sameArrays(k);
}

// How far into its array each indexed attribute of the primitive's vertices reads (bytes).
void noteIndices(const uint8_t* p, int count, const SAttrFmt* fmt, size_t* reach) {
    for (int i = 0; i < count; ++i) {
        for (int k = 0; k < ourPrim.orderCount; ++k) {
            const int attr = ourPrim.order[k];
            const int kind = gState.vtxDesc[attr];
            const int size = kind == GX_DIRECT ? directSize(attr, fmt[attr]) : kind == GX_INDEX8 ? 1 : 2;
            if (kind != GX_DIRECT) {
                const size_t end = size_t(readUnsigned(p, size, true)) * gState.arrayStride[attr] +
                                   size_t(directSize(attr, fmt[attr]));
                reach[attr] = std::max(reach[attr], end);
            }
            p += size;
        }
    }
}

// Adds one primitive to the kept list's draws: with the draw before it where they are of one
// kind and layout, else as a draw of its own.
void keepDraw(SKeptList& k, int type, int first, int count, int index, int corners) {
    const bool flatQuad = type == GX_QUADS && count == 4;
    if (!k.draws.empty() && !flatQuad) {
        SListDraw& last = k.draws.back();
        const bool joins = last.type == type && !last.flatQuad && last.first + last.count == first &&
                           std::memcmp(&last.layout, &ourPrim.layout, sizeof(SLayout)) == 0 &&
                           (type == GX_QUADS || type == GX_TRIANGLES || type == kIndexedTriangles);
        if (joins) {
            for (int i = index; i < index + corners; ++i) {
                k.indices[size_t(i)] += uint32_t(last.count); // from the joined draw's first vertex
            }
            last.count += count;
            last.corners += corners;
            ++last.primitives;
            return;
        }
    }
    k.draws.push_back(SListDraw{type, ourPrim.layout, first, count, index, corners, 1, flatQuad});
}

// Decodes the list into its kept records and draws; false for a list that calls another or
// stops early, which is run as it is drawn.
bool decodeList(SKeptList& k, const uint8_t* p, uint32_t bytes) {
    OSHostAllocScope host;
    const uint8_t* end = p + bytes;
    k.records.clear();
    k.indices.clear();
    k.draws.clear();
    size_t reach[GX_VA_MAX_ATTR] = {};
    std::vector<uint32_t> corners;
    while (p < end) {
        const uint8_t op = *p++;
        if (op == 0x00 || op == 0x48) {
            continue;
        }
        if (op < 0x80 || op >= 0xC0 || end - p < 2) {
            return false;
        }
        const int count = int(readUnsigned(p, 2, true));
        p += 2;
        beginPrim(op & 0xF8, op & 7, count);
        if (!ourPrim.open) {
            continue;
        }
        ourPrim.open = false;
        const SAttrFmt* fmt = gState.fmt[ourPrim.format];
        const int size = listVertexBytes(fmt);
        if (end - p < ptrdiff_t(size) * count) {
            return false;
        }
        noteIndices(p, count, fmt, reach);
        // A draw's vertices start at a whole record of its layout in the buffer.
        const size_t stride = ourPrim.layout.stride;
        k.records.resize((k.records.size() + stride - 1) / stride * stride);
        const int first = int(k.records.size() / stride);
        const int type = op & 0xF8;
        if (type == GX_TRIANGLES && count % 3 == 0 && size <= 8) {
            const uint32_t unique = distinctTriangles(p, count, size, fmt, k.records, corners);
            const int index = int(k.indices.size());
            k.indices.insert(k.indices.end(), corners.begin(), corners.end());
            keepDraw(k, kIndexedTriangles, first, int(unique), index, int(corners.size()));
        } else {
            for (int i = 0; i < count; ++i) {
                storeListVertex(p + ptrdiff_t(i) * size, fmt);
                k.records.insert(k.records.end(), ourPrim.vertex, ourPrim.vertex + stride);
                resetVertex(ourPrim.vertex);
            }
            keepDraw(k, type, first, count, 0, 0);
        }
        p += ptrdiff_t(size) * count;
    }
    k.size = bytes;
    k.list.assign(end - bytes, end);
    std::memcpy(k.vtxDesc, gState.vtxDesc, sizeof k.vtxDesc);
    std::memcpy(k.fmt, gState.fmt, sizeof k.fmt);
    for (int a = 0; a < GX_VA_MAX_ATTR; ++a) {
        SListArray& r = k.arrays[a];
        r.base = reach[a] ? gState.arrayBase[a] : nullptr;
        r.stride = gState.arrayStride[a];
        r.bytes.clear();
        if (r.base) {
            r.bytes.assign(r.base, r.base + reach[a]);
        }
    }
    if (!k.vbo) {
        glGenBuffers(1, &k.vbo);
        glGenBuffers(1, &k.ibo);
    }
    glBindBuffer(GL_ARRAY_BUFFER, k.vbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(k.records.size() * sizeof(float)), k.records.data(), GL_STATIC_DRAW);
    if (!k.indices.empty()) {
        ourBoundVao = 0; // the element buffer binding is the bound vertex array's: none of ours
        glBindVertexArray(0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, k.ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(k.indices.size() * sizeof(uint32_t)), k.indices.data(),
                     GL_STATIC_DRAW);
    }
    ++gCounts.listBuffers;
    return true;
}

void forgetList(SKeptList* k) {
    if (k->vbo) {
        glDeleteBuffers(1, &k->vbo);
        glDeleteBuffers(1, &k->ibo);
    }
    for (const SLayoutArray& a : k->vaos) {
        glDeleteVertexArrays(1, &a.vao);
    }
    ourBoundVao = 0;
    delete k;
}

// Draws one kept draw from the list's buffer under the current state.
void drawKept(SKeptList& k, const SListDraw& d) {
    const float* v = k.records.data() + size_t(d.first) * d.layout.stride;
    if (d.flatQuad && gFlatFills) {
        // As GX draws a quad of its own: it may be a fill, or join the held run.
        ourPrim.layout = d.layout;
        ourVertices->insert(ourVertices->end(), v, v + 4 * d.layout.stride);
        drawPrimitive(GX_QUADS, 4);
        return;
    }
    submitDraws();
    bindEfb();
    applyPixelState();
    useProgramForState();
    bindTextures();
    landFills();
    for (int i = 0; i < d.primitives; ++i) {
        noteDrawn();
    }
    useArray(arrayIn(k.vaos, d.layout, k.vbo), d.layout, gState.currentMtx);
    if (d.type == kIndexedTriangles) {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, k.ibo);
        glDrawElementsBaseVertex(GL_TRIANGLES, d.corners, GL_UNSIGNED_INT,
                                 reinterpret_cast<void*>(uintptr_t(d.index) * sizeof(uint32_t)), d.first);
        countGLDraw();
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ourQuadIndices);
    } else {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ourQuadIndices);
        drawVertices(d.type, d.first, d.count);
    }
}

// Runs a display list from its kept buffer where it can, else as it is drawn.
void callList(const uint8_t* list, uint32_t bytes) {
    if (!ensureContext()) {
        runList(list, bytes, 0);
        return;
    }
    OSHostAllocScope host;
    dropOpenPrimitive();
    ensureBuffers();
    if (!ourLists) {
        ourLists = new std::unordered_map<const uint8_t*, SKeptList*>();
    }
    SKeptList*& kept = (*ourLists)[list];
    if (!kept) {
        if (ourLists->size() > kMaxKeptLists) {
            // Lists come and go with the levels: the kept ones are dropped and kept again as
            // they are called.
            forgetLists();
            callList(list, bytes);
            return;
        }
        kept = new SKeptList();
        kept->changes = -1; // a first decode is no change
    }
    SKeptList& k = *kept;
    if (k.changes >= kVolatileList) {
        runList(list, bytes, 0);
        return;
    }
    if (k.size == 0 || !unchanged(k, list, bytes)) {
        ++k.changes;
        if (!decodeList(k, list, bytes)) {
            k.size = 0;
            k.changes = kVolatileList; // it calls another list or stops early: run as drawn
            runList(list, bytes, 0);
            return;
        }
    } else {
        k.changes = 0;
    }
    for (const SListDraw& d : k.draws) {
        drawKept(k, d);
    }
}

} // namespace

void resetVertexState() {
    ourPrim = SPrim{};
}

void forgetLists() {
    if (!ourLists) {
        return;
    }
    OSHostAllocScope host;
    for (auto& entry : *ourLists) {
        if (entry.second) {
            forgetList(entry.second);
        }
    }
    ourLists->clear();
}

void forgetVertexArray() {
    ourBoundVao = 0;
    ourDefaultsSent = false;
}

void submitDraws() {
    if (ourRun.count == 0) {
        return;
    }
    OSHostAllocScope host;
    const int count = ourRun.count;
    const size_t floats = runFloats();
    ourRun.count = 0;
    if (ourRun.type == GX_TRIANGLES) {
        // Triangles given corner by corner repeat the vertices they share: each distinct one
        // goes up and through the vertex stage once.
        if (!ourRunIndices) {
            ourRunIndices = new std::vector<uint32_t>();
        }
        if (!ourDistinct) {
            ourDistinct = new std::vector<float>();
        }
        const int stride = ourRun.layout.stride;
        const int unique = distinctRecords(ourVertices->data(), count, stride, *ourDistinct, *ourRunIndices);
        uploadVertices(ourDistinct->data(), unique, ourRun.layout, ourRunState.currentMtx);
        drawIndexed(*ourRunIndices);
    } else {
        uploadVertices(ourVertices->data(), count, ourRun.layout, ourRunState.currentMtx);
        if (ourRun.type == kIndexedTriangles) {
            drawIndexed(*ourRunIndices);
        } else {
            drawUploaded(ourRun.type, count);
        }
    }
    // An open primitive's records, if any, move up to begin the list.
    ourVertices->erase(ourVertices->begin(), ourVertices->begin() + ptrdiff_t(floats));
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
        callList(static_cast<const uint8_t*>(list), bytes);
    }
}
