// Flat quads as fills. A software rasteriser pays for every pixel it shades, and a frame that
// clears by drawing quads, or shows a flat or faded picture, shades the whole screen several
// times over. When every pixel of a quad gets the same colour and depth (an axis-aligned
// rectangle of whole pixels; colours, texels and depth the same wherever it is read; no test
// that reads the EFB, and blending only over a rectangle known to be one colour), one pixel of
// it is drawn as usual, read back, and the rectangle filled with it: the pixels GL would have
// drawn, for the price of one.
#define GL_GLEXT_PROTOTYPES
#include "platform/gx/gx_internal.h"
#include "platform/os/os_alloc.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <cmath>
#include <cstring>

namespace gxhost {
namespace {

// The EFB rectangle last filled with one colour, while nothing else has drawn into the EFB.
struct SFlatColour {
    bool valid;
    int rect[4];
    uint8_t rgb[3];
};
SFlatColour ourFlat;
GLuint ourQuery = 0; // whether the probed pixel was drawn

// A probe waits for the rasteriser to finish everything drawn before it: the frame's clears
// drawn as quads, between the views of a split screen, cost a busy frame a third of its time
// in such waits. What a probe reads is a function of the program, its uniforms, the quad's
// vertices and the depth range alone, where it reads nothing of the EFB (no blending), and the
// same clears come every frame: the probes' answers are kept by all of that.
struct SProbeKey {
    SShaderKey key;
    GXColor ambColor[2], matColor[2];
    GXLightObj lights[8];
    GXColorS10 tevRegs[4];
    GXColor kColors[4];
    uint8_t alphaRef0, alphaRef1, zEnable, zFunc, zUpdate, colorUpdate, cull;
    float posMtx[10][12];
    float proj[16];
    float depthRange[2];
    float texels[8][4];
    float quad[4 * kFloats];
    int rect[4];
};
struct SProbeAnswer {
    bool drawn;
    uint8_t rgb[3];
    GLuint depth;
};
struct SKeptProbe {
    SProbeKey key;
    SProbeAnswer answer;
};
constexpr int kKeptProbes = 16;
SKeptProbe* ourKept = nullptr; // the last kKeptProbes answers, oldest overwritten first
int ourKeptCount = 0, ourKeptNext = 0;

// Every byte set (the padding too), so that keys compare as bytes.
void probeKey(SProbeKey& k, const float* quad, const int* rect) {
    const SState& s = gState;
    std::memset(&k, 0, sizeof k);
    k.key = s.key;
    std::memcpy(k.ambColor, s.ambColor, sizeof k.ambColor);
    std::memcpy(k.matColor, s.matColor, sizeof k.matColor);
    std::memcpy(k.lights, s.lights, sizeof k.lights);
    std::memcpy(k.tevRegs, s.tevRegs, sizeof k.tevRegs);
    std::memcpy(k.kColors, s.kColors, sizeof k.kColors);
    k.alphaRef0 = s.alphaRef0;
    k.alphaRef1 = s.alphaRef1;
    k.zEnable = s.zEnable;
    k.zFunc = s.zFunc;
    k.zUpdate = s.zUpdate;
    k.colorUpdate = s.colorUpdate;
    k.cull = s.cull;
    std::memcpy(k.posMtx, s.posMtx, sizeof k.posMtx);
    std::memcpy(k.proj, s.proj, sizeof k.proj);
    k.depthRange[0] = s.viewport[4];
    k.depthRange[1] = s.viewport[5];
    std::memcpy(k.texels, constantTexels(), sizeof k.texels);
    std::memcpy(k.quad, quad, sizeof k.quad);
    std::memcpy(k.rect, rect, sizeof k.rect);
}

const SProbeAnswer* keptAnswer(const SProbeKey& k) {
    for (int i = 0; i < ourKeptCount; ++i) {
        if (std::memcmp(&ourKept[i].key, &k, sizeof k) == 0) {
            return &ourKept[i].answer;
        }
    }
    return nullptr;
}

void keepAnswer(const SProbeKey& k, const SProbeAnswer& a) {
    OSHostAllocScope host;
    if (!ourKept) {
        ourKept = new SKeptProbe[kKeptProbes];
    }
    ourKept[ourKeptNext] = SKeptProbe{k, a};
    ourKeptNext = (ourKeptNext + 1) % kKeptProbes;
    ourKeptCount = ourKeptCount < kKeptProbes ? ourKeptCount + 1 : kKeptProbes;
}

// The fill a probe's answer makes.
void fillFromProbe(const int* rect, const SProbeAnswer& a) {
    const SState& s = gState;
    if (!a.drawn) {
        return; // culled, clipped or failing the alpha test: everywhere, as at this pixel
    }
    fillEfbRect(rect, s.colorUpdate ? a.rgb : nullptr, s.zUpdate ? &a.depth : nullptr);
    if (s.colorUpdate) {
        noteFlatColour(rect, a.rgb);
    }
}

// Vertex colours and lighting: the rasterised colours are the same all over the quad (a lit
// channel with no lights adds nothing to its ambient colour).
bool coloursAreFlat(const SShaderKey& k, const float* quad) {
    for (int c = 0; c < k.numChans && c < 2; ++c) {
        if ((k.chans[c].enable && k.chans[c].lightMask) || (k.chans[c + 2].enable && k.chans[c + 2].lightMask)) {
            return false;
        }
    }
    for (int i = 1; i < 4; ++i) {
        if (std::memcmp(quad + kClr0, quad + i * kFloats + kClr0, 8 * sizeof(float)) != 0) {
            return false;
        }
    }
    return true;
}

bool contains(const int* outer, const int* inner) {
    return inner[0] >= outer[0] && inner[1] >= outer[1] && inner[0] + inner[2] <= outer[0] + outer[2] &&
           inner[1] + inner[3] <= outer[1] + outer[3];
}

// The quad's corners in GL window coordinates, when it is an axis-aligned rectangle with whole
// pixel edges at one depth (so that culling, the near and far planes and the alpha test keep
// all of it or none); false otherwise.
bool windowCorners(const float* quad, int* xs, int* ys) {
    const SState& s = gState;
    const float* p = s.proj;
    // Orthographic with depth independent of x and y: clip w is exactly 1 and clip z one value.
    if (p[8] != 0.0f || p[9] != 0.0f || p[12] != 0.0f || p[13] != 0.0f || p[14] != 0.0f || p[15] != 1.0f) {
        return false;
    }
    const float mtx = quad[kMtxIdx];
    const float z = quad[kPos + 2];
    for (int i = 1; i < 4; ++i) {
        if (quad[i * kFloats + kMtxIdx] != mtx || quad[i * kFloats + kPos + 2] != z) {
            return false;
        }
    }
    int m = int(mtx + 0.5f);
    if (m < 0 || m >= 10) {
        return false;
    }
    const float* pm = s.posMtx[m];
    if (pm[8] != 0.0f || pm[9] != 0.0f) {
        return false; // eye depth would vary over the quad
    }
    int vp[4];
    glViewportRect(vp);
    for (int i = 0; i < 4; ++i) {
        const float* v = quad + i * kFloats;
        double x = v[kPos], y = v[kPos + 1];
        double ex = pm[0] * x + pm[1] * y + pm[2] * z + pm[3];
        double ey = pm[4] * x + pm[5] * y + pm[6] * z + pm[7];
        double ez = double(pm[10]) * z + pm[11];
        double cx = p[0] * ex + p[1] * ey + p[2] * ez + p[3];
        double cy = p[4] * ex + p[5] * ey + p[6] * ez + p[7];
        double cz = p[10] * ez + p[11];
        if (!std::isfinite(cz)) {
            return false;
        }
        // The vertex program flips y, so that GL row 0 is the EFB's top line.
        double wx = vp[0] + (cx + 1.0) * 0.5 * vp[2];
        double wy = vp[1] + (1.0 - cy) * 0.5 * vp[3];
        if (!(std::fabs(wx) < 1e6 && std::fabs(wy) < 1e6)) {
            return false;
        }
        xs[i] = int(std::lround(wx));
        ys[i] = int(std::lround(wy));
        // Edges far from pixel centres: which pixels are covered does not hang on rounding.
        if (std::fabs(wx - xs[i]) > 1e-3 || std::fabs(wy - ys[i]) > 1e-3) {
            return false;
        }
    }
    // Corners in turn round the rectangle: each side along one axis.
    for (int i = 0; i < 4; ++i) {
        int j = (i + 1) & 3;
        bool alongX = ys[i] == ys[j] && xs[i] != xs[j];
        bool alongY = xs[i] == xs[j] && ys[i] != ys[j];
        if (alongX == alongY) {
            return false;
        }
    }
    return true;
}

} // namespace

bool flatQuadRect(const float* quad, int* rect) {
    const SState& s = gState;

    const SShaderKey& k = s.key;
    if (!gFlatFills || (!s.colorUpdate && !s.zUpdate)) {
        return false;
    }
    // Nothing that reads the EFB's depth or varies over the quad.
    if ((s.zEnable && s.zFunc != GX_ALWAYS) || k.fogType != GX_FOG_NONE || !coloursAreFlat(k, quad)) {
        return false;
    }
    int xs[4], ys[4];
    if (!windowCorners(quad, xs, ys)) {
        return false;
    }
    int x0 = xs[0] < xs[2] ? xs[0] : xs[2], x1 = xs[0] < xs[2] ? xs[2] : xs[0];
    int y0 = ys[0] < ys[2] ? ys[0] : ys[2], y1 = ys[0] < ys[2] ? ys[2] : ys[0];
    rect[0] = x0;
    rect[1] = y0;
    rect[2] = x1 - x0;
    rect[3] = y1 - y0;
    int clip[4];
    glViewportRect(clip);
    if (!clipRect(rect, clip)) {
        return false;
    }
    glScissorRect(clip);
    if (!clipRect(rect, clip)) {
        return false;
    }
    const int efb[4] = {0, 0, kEfbWidth, kEfbHeight};
    if (!clipRect(rect, efb)) {
        return false;
    }
    // Blending and logic operations read the EFB: it must be one colour under the quad.
    if (s.blendType != GX_BM_NONE && !(ourFlat.valid && contains(ourFlat.rect, rect))) {
        return false;
    }
    // Textures last: the check decodes them (as the draw would).
    bindTextures();
    return stagesReadUniformTextures();
}

void drawFlatQuad(const float* quad, const int* rect, void (*drawProbe)()) {
    const SState& s = gState;
    const int x = rect[0], y = rect[1];
    // Blending reads the colour under the probe: such probes are not kept. (A depth written is
    // always the quad's own: with its compare off it is drawn through an always-passing test.)
    const bool keep = s.blendType == GX_BM_NONE;
    SProbeKey* key = nullptr;
    if (keep) {
        OSHostAllocScope host;
        static SProbeKey* scratch = new SProbeKey;
        key = scratch;
        probeKey(*key, quad, rect);
        if (const SProbeAnswer* kept = keptAnswer(*key)) {
            ++gCounts.fills;
            fillFromProbe(rect, *kept);
            return;
        }
    }
    if (!ourQuery) {
        glGenQueries(1, &ourQuery);
    }
    if (s.blendType != GX_BM_NONE) {
        landFills(); // the probed pixel reads the EFB under it
    }
    scissorToPixel(x, y);
    glBeginQuery(GL_ANY_SAMPLES_PASSED, ourQuery);
    drawProbe();
    glEndQuery(GL_ANY_SAMPLES_PASSED);
    GLuint drawn = 0;
    glGetQueryObjectuiv(ourQuery, GL_QUERY_RESULT, &drawn);
    ++gCounts.fills;
    ++gCounts.probes;
    SProbeAnswer answer{drawn != 0, {}, 0};
    if (answer.drawn) {
        glReadPixels(x, y, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, answer.rgb);
        ++gCounts.readBacks;
        if (s.zUpdate) {
            glReadPixels(x, y, 1, 1, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, &answer.depth);
            ++gCounts.readBacks;
            answer.depth = answer.depth >> 8 << 8; // the depth in the top 24 bits, as the fill takes it
        }
    }
    if (keep) {
        keepAnswer(*key, answer);
    }
    fillFromProbe(rect, answer);
}

void noteFlatColour(const int* rect, const uint8_t* rgb) {
    ourFlat.valid = true;
    std::memcpy(ourFlat.rect, rect, sizeof(ourFlat.rect));
    std::memcpy(ourFlat.rgb, rgb, sizeof(ourFlat.rgb));
}

bool flatColourUnder(const int* rect, uint8_t* rgb) {
    if (!ourFlat.valid || !contains(ourFlat.rect, rect)) {
        return false;
    }
    std::memcpy(rgb, ourFlat.rgb, sizeof(ourFlat.rgb));
    return true;
}

bool clipRect(int* rect, const int* other) {
    int x0 = rect[0] > other[0] ? rect[0] : other[0];
    int y0 = rect[1] > other[1] ? rect[1] : other[1];
    int x1 = rect[0] + rect[2] < other[0] + other[2] ? rect[0] + rect[2] : other[0] + other[2];
    int y1 = rect[1] + rect[3] < other[1] + other[3] ? rect[1] + rect[3] : other[1] + other[3];
    rect[0] = x0;
    rect[1] = y0;
    rect[2] = x1 - x0;
    rect[3] = y1 - y0;
    return rect[2] > 0 && rect[3] > 0;
}

void forgetFlatColour() {
    ourFlat.valid = false;
}

} // namespace gxhost

void GXHostForgetFlatProbes() {
    gxhost::ourKeptCount = 0;
    gxhost::ourKeptNext = 0;
}
