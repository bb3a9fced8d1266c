// Channels, lights, texture-coordinate generators and the combiner: their state forms the
// key of a generated GLSL program (vertex lighting and texgens, fragment combiner stages,
// alpha compare and fog); programs are cached by key and built once.
#define GL_GLEXT_PROTOTYPES
#include "platform/gx/gx_internal.h"
#include "platform/os/os_alloc.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <unordered_map>

namespace gxhost {
namespace {

// The state a program's uniforms were last loaded from: only groups that differ are loaded again.
struct SUniformSource {
    // False until the first load, which makes every group count as changed whatever the zeroed
    // snapshot holds.
    bool valid;
    // The arrays have the same types as in SState, so whole groups can be compared and copied as
    // bytes.
    float posMtx[10][12];
    float nrmMtx[10][9];
    float texMtx[20][12];
    float proj[16];
    GXColor ambColor[2], matColor[2];
    GXLightObj lights[8];
    GXColorS10 tevRegs[4];
    GXColor kColors[4];
    uint8_t alphaRef0, alphaRef1;
    // Start, end, near and far, gathered from four separate fields of the state.
    float fog[4];
    GXColor fogColor;
    // Snapshot of ourTexel, the one group that does not come from gState.
    float texel[8][4];
};

struct SProgram {
    GLuint id;
    // Uniform locations. One the linker dropped as unused is -1, and GL ignores loads to it, so
    // the loaders need not know which uniforms a program kept.
    GLint posMtx, nrmMtx, texMtx, proj, amb, mat, lightColor, lightPos, lightDir, lightA, lightK, regs, kcolors,
        alphaRefs, fog, fogColor, maps, texel;
    // Made at the program's first loadUniforms and deleted in forgetPrograms. It is kept per
    // program because GL stores uniform values in the program object.
    SUniformSource* last; // owned; what the uniforms hold
};

// Keyed by the bytes of SShaderKey. Entries of an unordered_map do not move when it grows, so
// ourCurrent may point at one until the map is cleared.
std::unordered_map<std::string, SProgram>* ourPrograms = nullptr;
// Null means GL's current program is not known, so the next useProgramForState binds one.
const SProgram* ourCurrent = nullptr;
// The texels of the maps the current key reads as constants (uTexel), as floats.
float ourTexel[8][4];

// Ends inside main: emitChannel and emitTexGen add statements that use m, eye, n, srcTex and c,
// and vertexSource adds the closing brace. Matrices are stored as rows, three to a matrix, so
// matrix m starts at row m * 3. In lightSum, attn 1 attenuates by cone angle and distance, attn 0
// by the highlight's angle, and other values not at all. For depth, 2z + w maps z = -w to -w and z
// = 0 to w, which is GL's clip range.
const char* kVertexHead = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNrm;
layout(location = 2) in vec3 aBin;
layout(location = 3) in vec3 aTan;
layout(location = 4) in vec4 aClr0;
layout(location = 5) in vec4 aClr1;
layout(location = 6) in vec2 aTex0;
layout(location = 7) in vec2 aTex1;
layout(location = 8) in vec2 aTex2;
layout(location = 9) in vec2 aTex3;
layout(location = 10) in vec2 aTex4;
layout(location = 11) in vec2 aTex5;
layout(location = 12) in vec2 aTex6;
layout(location = 13) in vec2 aTex7;
layout(location = 14) in float aMtx;
uniform vec4 uPosMtx[30];
uniform vec3 uNrmMtx[30];
uniform vec4 uTexMtx[60];
uniform mat4 uProj;
uniform vec4 uAmb[2];
uniform vec4 uMat[2];
uniform vec4 uLightColor[8];
uniform vec3 uLightPos[8];
uniform vec3 uLightDir[8];
uniform vec3 uLightA[8];
uniform vec3 uLightK[8];
out vec4 vColor0;
out vec4 vColor1;
out vec3 vTex[8];
out float vEyeZ;
vec3 xformPos(int m, vec4 p) { return vec3(dot(uPosMtx[m * 3], p), dot(uPosMtx[m * 3 + 1], p), dot(uPosMtx[m * 3 + 2], p)); }
vec3 xformNrm(int m, vec3 n) { return vec3(dot(uNrmMtx[m * 3], n), dot(uNrmMtx[m * 3 + 1], n), dot(uNrmMtx[m * 3 + 2], n)); }
vec3 texRow3(int m, vec4 s) { return vec3(dot(uTexMtx[m * 3], s), dot(uTexMtx[m * 3 + 1], s), dot(uTexMtx[m * 3 + 2], s)); }
vec4 lightSum(int mask, int diffuse, int attn, vec3 eye, vec3 n) {
    vec4 sum = vec4(0.0);
    for (int i = 0; i < 8; ++i) {
        if ((mask & (1 << i)) == 0) continue;
        vec3 toLight = uLightPos[i] - eye;
        float dist = length(toLight);
        vec3 l = dist > 0.0 ? toLight / dist : vec3(0.0, 0.0, 1.0);
        float nl = dot(n, l);
        float d = diffuse == 0 ? 1.0 : diffuse == 1 ? nl : max(nl, 0.0);
        float a = 1.0;
        if (attn == 1) {
            float c = max(dot(-l, uLightDir[i]), 0.0);
            a = max(uLightA[i].x + uLightA[i].y * c + uLightA[i].z * c * c, 0.0) /
                max(uLightK[i].x + uLightK[i].y * dist + uLightK[i].z * dist * dist, 1e-6);
        } else if (attn == 0) {
            float c = nl > 0.0 ? max(dot(n, uLightDir[i]), 0.0) : 0.0;
            a = max(uLightA[i].x + uLightA[i].y * c + uLightA[i].z * c * c, 0.0) /
                max(uLightK[i].x + uLightK[i].y * c + uLightK[i].z * c * c, 1e-6);
        }
        sum += uLightColor[i] * d * a;
    }
    return sum;
}
void main() {
    int m = int(aMtx + 0.5);
    vec3 eye = xformPos(m, vec4(aPos, 1.0));
    vec3 n = xformNrm(m, aNrm);
    vec4 clip = uProj * vec4(eye, 1.0);
    // GX depth runs from -w (near) to 0 (far); the EFB's top line is GL row 0.
    gl_Position = vec4(clip.x, -clip.y, 2.0 * clip.z + clip.w, clip.w);
    vEyeZ = -eye.z;
    vec2 srcTex[8] = vec2[8](aTex0, aTex1, aTex2, aTex3, aTex4, aTex5, aTex6, aTex7);
    vec4 c;
)";

// Also ends inside main, with the four registers loaded from uRegs; the stages update them and
// prev becomes the output. stOf leaves a coordinate with zero z undivided. The numbers in
// alphaTest are those of the compare functions in the key.
const char* kFragmentHead = R"(#version 330 core
in vec4 vColor0;
in vec4 vColor1;
in vec3 vTex[8];
in float vEyeZ;
uniform vec4 uRegs[4];
uniform vec4 uK[4];
uniform ivec2 uAlphaRef;
uniform vec4 uFog;
uniform vec3 uFogColor;
uniform sampler2D uMap[8];
uniform vec4 uTexel[8];
out vec4 fragColor;
vec2 stOf(vec3 tc) {
    return tc.z != 0.0 ? tc.xy / tc.z : tc.xy;
}
bool alphaTest(int comp, int a, int ref) {
    if (comp == 0) return false;
    if (comp == 1) return a < ref;
    if (comp == 2) return a == ref;
    if (comp == 3) return a <= ref;
    if (comp == 4) return a > ref;
    if (comp == 5) return a != ref;
    if (comp == 6) return a >= ref;
    return true;
}
void main() {
    vec4 prev = uRegs[0];
    vec4 r0 = uRegs[1];
    vec4 r1 = uRegs[2];
    vec4 r2 = uRegs[3];
    vec4 tex, ras, kon, res;
)";

// Declared apart from its definition to carry the attribute, which lets the compiler check
// arguments against the format.
void append(std::string& s, const char* format, ...) __attribute__((format(printf, 2, 3)));
void append(std::string& s, const char* format, ...) {
    // The text of one call must stay under 512 characters: vsnprintf cuts off the rest and the
    // shader would lose code. Longer pieces need several calls.
    char line[512];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    s += line;
}

// Vertex lighting of one channel into vColorN.rgb or .a.
void emitChannel(std::string& s, const SShaderKey& k, int chan, bool alpha) {
    // The key holds both colour channels before both alpha channels, so the alpha of channel 1 is
    // entry 3.
    const SChanCtrl& c = k.chans[chan + (alpha ? 2 : 0)];
    const char* out = chan == 0 ? "vColor0" : "vColor1";
    const char* part = alpha ? "a" : "rgb";
    // A channel past the count is still written, as zero, because the fragment stages or a texgen
    // may read it.
    if (chan >= k.numChans) {
        append(s, "    %s.%s = %s;\n", out, part, alpha ? "0.0" : "vec3(0.0)");
        return;
    }
    // c starts as the material colour, taken from the vertex or from the register.
    append(s, "    c = %s;\n",
           c.matSrc == GX_SRC_VTX ? (chan == 0 ? "aClr0" : "aClr1") : (chan == 0 ? "uMat[0]" : "uMat[1]"));
    // Lighting scales the material by ambient plus lights, limited to 0 to 1 before the product:
    // ambient 0.2 and lights 1.1 give 1.0, so the material comes through unchanged. With lighting
    // off the material is the result.
    if (c.enable) {
        append(s, "    c *= clamp(%s + lightSum(%d, %d, %d, eye, n), 0.0, 1.0);\n",
               c.ambSrc == GX_SRC_VTX ? (chan == 0 ? "aClr0" : "aClr1") : (chan == 0 ? "uAmb[0]" : "uAmb[1]"),
               c.lightMask, c.diffuse, c.attn);
    }
    append(s, "    %s.%s = c.%s;\n", out, part, part);
}

// Writes vTex[i] in the order source, matrix, normalise, post matrix. Bump and colour generators
// return early and take no part in the later steps.
void emitTexGen(std::string& s, const SShaderKey& k, int i) {
    // Gives s = t = 0 with a divisor of 1, so a stage that names an unused coordinate reads a
    // defined value.
    if (i >= k.numTexGens) {
        append(s, "    vTex[%d] = vec3(0.0, 0.0, 1.0);\n", i);
        return;
    }
    const STexGen& g = k.texGens[i];
    if (g.type >= GX_TG_BUMP0 && g.type <= GX_TG_BUMP7) {
        // Emboss: the source coordinate shifted towards the light along tangent and binormal.
        int src = g.src >= GX_TG_TEXCOORD0 && g.src <= GX_TG_TEXCOORD6 ? g.src - GX_TG_TEXCOORD0 : 0;
        // The source is divided by its z first, since the offset applies to the final s and t. It
        // must be a lower-numbered coordinate, because the coordinates are written in ascending
        // order and this statement reads one already written.
        append(
            s,
            "    { vec3 l = normalize(uLightPos[%d] - eye); vec3 t = xformNrm(m, aTan); vec3 b = xformNrm(m, aBin);\n"
            "      vTex[%d] = vec3(vTex[%d].xy / vTex[%d].z + vec2(dot(l, t), dot(l, b)) / 64.0, 1.0); }\n",
            g.type - GX_TG_BUMP0, i, src, src);
        return;
    }
    if (g.type == GX_TG_SRTG) {
        // Uses the lit colour's red and green as s and t, so the channels must already have been
        // emitted.
        append(s, "    vTex[%d] = vec3(%s.rg, 1.0);\n", i, g.src == GX_TG_COLOR1 ? "vColor1" : "vColor0");
        return;
    }
    const char* src = "vec4(aPos, 1.0)";
    // Declared outside the switch because src may point into it until the end of the function.
    char texSrc[64];
    switch (g.src) {
    case GX_TG_POS:
        break;
    case GX_TG_NRM:
        src = "vec4(aNrm, 1.0)";
        break;
    case GX_TG_BINRM:
        src = "vec4(aBin, 1.0)";
        break;
    case GX_TG_TANGENT:
        src = "vec4(aTan, 1.0)";
        break;
    default:
        // The mask keeps the index within the eight entries of srcTex. The third and fourth
        // components are both 1, so a matrix adds both its third and fourth columns.
        std::snprintf(texSrc, sizeof(texSrc), "vec4(srcTex[%d], 1.0, 1.0)", (g.src - GX_TG_TEX0) & 7);
        src = texSrc;
        break;
    }
    // Without a matrix the source passes through as it is; the third component still matters as
    // the divisor in stOf.
    if (g.mtx == GX_IDENTITY || g.mtx < GX_TEXMTX0) {
        append(s, "    vTex[%d] = %s.xyz;\n", i, src);
        // A 2x4 generator yields s and t alone, so z is set to 1 and stOf divides by 1. A 3x4 one
        // keeps its third row as the projective divisor.
        if (g.type == GX_TG_MTX2x4) {
            append(s, "    vTex[%d].z = 1.0;\n", i);
        }
    } else {
        // Matrix ids count rows, three to a matrix: GX_TEXMTX0 + 6 is matrix 2, whose rows are
        // uTexMtx[6] to uTexMtx[8].
        append(s, "    vTex[%d] = texRow3(%d, %s);\n", i, int(g.mtx - GX_TEXMTX0) / 3, src);
        if (g.type == GX_TG_MTX2x4) {
            append(s, "    vTex[%d].z = 1.0;\n", i);
        }
    }
    // Has to come before the post matrix, which scales and shifts the unit vector into texture
    // range.
    if (g.normalize) {
        append(s, "    vTex[%d] = normalize(vTex[%d]);\n", i, i);
    }
    // Post matrices follow the ten texture matrices in uTexMtx, hence the 10: GX_PTTEXMTX0 + 3 is
    // matrix 11, rows 33 to 35. The appended 1.0 brings in its translation column.
    if (g.postMtx != GX_PTIDENTITY && g.postMtx >= GX_PTTEXMTX0) {
        append(s, "    vTex[%d] = texRow3(%d, vec4(vTex[%d], 1.0));\n", i, 10 + int(g.postMtx - GX_PTTEXMTX0) / 3, i);
    }
}

// Indexed by the colour argument's number, so the order must match the GX_CC values. Alpha inputs
// are widened to vec3 to fit the same expression.
const char* kColorArgs[16] = {"prev.rgb",  "vec3(prev.a)", "r0.rgb",  "vec3(r0.a)",  "r1.rgb",  "vec3(r1.a)",
                              "r2.rgb",    "vec3(r2.a)",   "tex.rgb", "vec3(tex.a)", "ras.rgb", "vec3(ras.a)",
                              "vec3(1.0)", "vec3(0.5)",    "kon.rgb", "vec3(0.0)"};
// The same for alpha arguments, by their GX_CA numbers.
const char* kAlphaArgs[8] = {"prev.a", "r0.a", "r1.a", "r2.a", "tex.a", "ras.a", "kon.a", "0.0"};
const char* kRegs[4] = {"prev", "r0", "r1", "r2"};
// Turns a component number from 0 to 3 into its GLSL letter.
const char* kComp = "rgba";

// Emits one combiner stage: the texel, raster colour and constant are fetched first, then
// combined. The registers carry results from one stage to the next.
void emitStage(std::string& s, const SShaderKey& k, int i) {
    const STevStage& t = k.tev[i];
    if (t.map < 8 && (k.constMaps >> t.map & 1)) {
        // One texel value everywhere: every filter and coordinate reads that value.
        const uint8_t* sw = k.swapTable[t.texSwap & 3];
        append(s, "    tex = uTexel[%d].%c%c%c%c;\n", t.map, kComp[sw[0]], kComp[sw[1]], kComp[sw[2]], kComp[sw[3]]);
    } else if (t.map != GX_TEXMAP_NULL && t.map < 8) {
        const uint8_t* sw = k.swapTable[t.texSwap & 3];
        // A stage with a map but no valid coordinate samples at coordinate 0.
        int coord = t.coord < 8 ? t.coord : 0;
        append(s, "    tex = texture(uMap[%d], stOf(vTex[%d])).%c%c%c%c;\n", t.map, coord, kComp[sw[0]], kComp[sw[1]],
               kComp[sw[2]], kComp[sw[3]]);
    } else {
        // Without a map the texel is white, so multiplying by it changes nothing.
        s += "    tex = vec4(1.0);\n";
    }
    const uint8_t* rs = k.swapTable[t.rasSwap & 3];
    const char* ras = t.chan == GX_COLOR0A0 || t.chan == GX_COLOR0 || t.chan == GX_ALPHA0   ? "vColor0"
                      : t.chan == GX_COLOR1A1 || t.chan == GX_COLOR1 || t.chan == GX_ALPHA1 ? "vColor1"
                                                                                            : "vec4(0.0)";
    append(s, "    ras = %s.%c%c%c%c;\n", ras, kComp[rs[0]], kComp[rs[1]], kComp[rs[2]], kComp[rs[3]]);
    // Konstant colour and alpha.
    std::string kc, ka;
    // The first eight selections are fractions in eighths, downwards: 0 gives 1.0 and 7 gives
    // 0.125.
    if (t.kcsel <= GX_TEV_KCSEL_1_8) {
        kc = "vec3(" + std::to_string((8 - t.kcsel) / 8.0) + ")";
    } else if (t.kcsel <= GX_TEV_KCSEL_K3) {
        kc = "uK[" + std::to_string(t.kcsel - GX_TEV_KCSEL_K0) + "].rgb";
    } else {
        // Here the selection counts registers fastest: the low two bits are the register, the bits
        // above the component. An offset of 6 is register 2, component 1, so uK[2].g.
        int rel = t.kcsel - GX_TEV_KCSEL_K0_R;
        kc = std::string("vec3(uK[") + std::to_string(rel & 3) + "]." + kComp[rel >> 2] + ")";
    }
    // Alpha selections follow the same two schemes, except that each names a single component.
    if (t.kasel <= GX_TEV_KASEL_1_8) {
        ka = std::to_string((8 - t.kasel) / 8.0);
    } else {
        int rel = t.kasel - GX_TEV_KASEL_K0_R;
        ka = std::string("uK[") + std::to_string(rel & 3) + "]." + kComp[(rel >> 2) & 3];
    }
    append(s, "    kon = vec4(%s, %s);\n", kc.c_str(), ka.c_str());
    const char* bias[3] = {"0.0", "0.5", "-0.5"};
    const char* scale[4] = {"1.0", "2.0", "4.0", "0.5"};
    // With inputs a, b, c and d this is (d ± mix(a, b, c) + bias) * scale. For a = d = 0, b = 0.5,
    // c = 0.8, no bias and scale 2, the result is 0.8. Colour and alpha both go to res first, so
    // that the alpha formula reads the registers as they were before this stage, even where the
    // colour result goes to one of its inputs.
    append(s, "    res.rgb = (%s %s mix(%s, %s, %s) + %s) * %s;\n", kColorArgs[t.colorIn[3] & 15],
           t.colorOp == GX_TEV_SUB ? "-" : "+", kColorArgs[t.colorIn[0] & 15], kColorArgs[t.colorIn[1] & 15],
           kColorArgs[t.colorIn[2] & 15], bias[t.colorBias % 3], scale[t.colorScale & 3]);
    append(s, "    res.a = (%s %s mix(%s, %s, %s) + %s) * %s;\n", kAlphaArgs[t.alphaIn[3] & 7],
           t.alphaOp == GX_TEV_SUB ? "-" : "+", kAlphaArgs[t.alphaIn[0] & 7], kAlphaArgs[t.alphaIn[1] & 7],
           kAlphaArgs[t.alphaIn[2] & 7], bias[t.alphaBias % 3], scale[t.alphaScale & 3]);
    // Unclamped results may leave 0 to 1, so that a later stage can use negative or overbright
    // values; they are still held to -4 to 4.
    append(s, "    %s.rgb = %s;\n", kRegs[t.colorOut & 3],
           t.colorClamp ? "clamp(res.rgb, 0.0, 1.0)" : "clamp(res.rgb, -4.0, 4.0)");
    append(s, "    %s.a = %s;\n", kRegs[t.alphaOut & 3],
           t.alphaClamp ? "clamp(res.a, 0.0, 1.0)" : "clamp(res.a, -4.0, 4.0)");
}

std::string vertexSource(const SShaderKey& k) {
    std::string s = kVertexHead;
    s.reserve(8192);
    // Channels come before texgens because colour-based texgens read vColor0 and vColor1.
    emitChannel(s, k, 0, false);
    emitChannel(s, k, 0, true);
    emitChannel(s, k, 1, false);
    emitChannel(s, k, 1, true);
    // All eight coordinates are emitted, since the fragment shader declares all of them as inputs.
    for (int i = 0; i < 8; ++i) {
        emitTexGen(s, k, i);
    }
    s += "}\n";
    return s;
}

// Whether the alpha compare keeps every fragment: then the program has no discard, which lets a
// rasteriser test and write depth before shading.
bool alphaTestKeepsAll(const SShaderKey& k) {
    // Judged from the functions alone, because the references are uniforms outside the key. A
    // GEQUAL against reference 0 also passes everything, but returns false here and keeps its
    // discard.
    const bool always0 = k.alphaComp0 == GX_ALWAYS, always1 = k.alphaComp1 == GX_ALWAYS;
    const bool never0 = k.alphaComp0 == GX_NEVER, never1 = k.alphaComp1 == GX_NEVER;
    switch (k.alphaOp & 3) {
    case GX_AOP_AND:
        return always0 && always1;
    case GX_AOP_OR:
        return always0 || always1;
    case GX_AOP_XOR:
        return (always0 && never1) || (never0 && always1);
    default: // XNOR
        return (always0 && always1) || (never0 && never1);
    }
}

std::string fragmentSource(const SShaderKey& k) {
    std::string s = kFragmentHead;
    s.reserve(8192);
    // A count of zero still runs one stage; normalisedKey and constantMaps treat it alike, so the
    // three must agree.
    int stages = k.numTevStages < 1 ? 1 : k.numTevStages > 16 ? 16 : k.numTevStages;
    for (int i = 0; i < stages; ++i) {
        emitStage(s, k, i);
    }
    // Indexed by alphaOp: and, or, xor, xnor. On booleans != is xor and == is xnor.
    const char* ops[4] = {"&&", "||", "!=", "=="};
    if (!alphaTestKeepsAll(k)) {
        // Alpha is rounded to 0 to 255 so that equality compares work on whole numbers: 0.5
        // becomes 128. The references stay uniforms, so changing one needs no new program.
        append(s,
               "    int a8 = int(floor(clamp(prev.a, 0.0, 1.0) * 255.0 + 0.5));\n"
               "    if (!(alphaTest(%d, a8, uAlphaRef.x) %s alphaTest(%d, a8, uAlphaRef.y))) discard;\n",
               k.alphaComp0, ops[k.alphaOp & 3], k.alphaComp1);
    }
    if (k.fogType != GX_FOG_NONE) {
        // The low three bits pick the curve, so fog types that differ above them share one.
        int fn = k.fogType & 7;
        // fx runs from 0 at the fog's start to 1 at its end, by eye distance. With start 100, end
        // 300 and distance 200 it is 0.5, and curve 4 then gives 1 - 2^-4 = 0.9375. The lower
        // bound avoids dividing by zero when start and end are equal.
        s += "    float fx = clamp((vEyeZ - uFog.x) / max(uFog.y - uFog.x, 1e-6), 0.0, 1.0);\n";
        const char* f = fn == 4   ? "1.0 - exp2(-8.0 * fx)"
                        : fn == 5 ? "1.0 - exp2(-8.0 * fx * fx)"
                        : fn == 6 ? "exp2(-8.0 * (1.0 - fx))"
                        : fn == 7 ? "exp2(-8.0 * (1.0 - fx) * (1.0 - fx))"
                                  : "fx";
        append(s, "    prev.rgb = mix(prev.rgb, uFogColor, clamp(%s, 0.0, 1.0));\n", f);
    }
    s += "    fragColor = prev;\n}\n";
    return s;
}

// Returns the shader even when it failed to compile, so the caller has one path; linking then
// fails and is reported too.
GLuint compile(GLenum kind, const std::string& source) {
    GLuint shader = glCreateShader(kind);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetShaderInfoLog(shader, sizeof(log), nullptr, log);
        OSReport("GX: shader compile failed: %s\n", log);
    }
    return shader;
}

} // namespace

unsigned linkProgram(const std::string& vertex, const std::string& fragment) {
    GLuint vs = compile(GL_VERTEX_SHADER, vertex);
    GLuint fs = compile(GL_FRAGMENT_SHADER, fragment);
    GLuint id = glCreateProgram();
    glAttachShader(id, vs);
    glAttachShader(id, fs);
    glLinkProgram(id);
    // GL keeps an attached shader until its program is deleted, so these calls leave the shaders
    // owned by the program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(id, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetProgramInfoLog(id, sizeof(log), nullptr, log);
        OSReport("GX: program link failed: %s\n", log);
    }
    return id;
}

namespace {

// Generates, links and prepares the program for a key. Its uniforms, apart from the samplers, are
// left for loadUniforms.
SProgram build(const SShaderKey& k) {
    SProgram p{};
    p.id = linkProgram(vertexSource(k), fragmentSource(k));
    ++gCounts.programs;
    auto at = [&](const char* name) { return glGetUniformLocation(p.id, name); };
    p.posMtx = at("uPosMtx");
    p.nrmMtx = at("uNrmMtx");
    p.texMtx = at("uTexMtx");
    p.proj = at("uProj");
    p.amb = at("uAmb");
    p.mat = at("uMat");
    p.lightColor = at("uLightColor");
    p.lightPos = at("uLightPos");
    p.lightDir = at("uLightDir");
    p.lightA = at("uLightA");
    p.lightK = at("uLightK");
    p.regs = at("uRegs");
    p.kcolors = at("uK");
    p.alphaRefs = at("uAlphaRef");
    p.fog = at("uFog");
    p.fogColor = at("uFogColor");
    p.maps = at("uMap");
    p.texel = at("uTexel");
    // glUniform calls act on the program in use, so it must be bound before its samplers are set.
    glUseProgram(p.id);
    // Sampler i reads texture unit i for the program's whole life, which is why the samplers have
    // no place in SUniformSource.
    GLint units[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    glUniform1iv(p.maps, 8, units);
    // The new program is now GL's current one, whatever ourCurrent says: a program built ahead of
    // its draw would otherwise take the next draw of the recorded one (and its uniforms).
    ourCurrent = nullptr;
    return p;
}

// The state key with the parts the counts leave unused zeroed, so equal programs share a key.
SShaderKey normalisedKey() {
    // Works on a copy: the unused stages and texgens stay in gState and count again if a larger
    // number is set later.
    SShaderKey k = gState.key;
    for (int i = k.numTexGens; i < 8; ++i) {
        k.texGens[i] = STexGen{};
    }
    // Starts at 1 when the count is zero, because stage 0 still runs then.
    for (int i = k.numTevStages < 1 ? 1 : k.numTevStages; i < 16; ++i) {
        k.tev[i] = STevStage{};
    }
    for (int c = 0; c < 2; ++c) {
        if (c >= k.numChans) {
            // A channel is a colour and an alpha entry, two apart; both go.
            k.chans[c] = k.chans[c + 2] = SChanCtrl{};
        }
    }
    if (k.fogType == GX_FOG_NONE) {
        k.fogType = 0;
    }
    // Compares that keep everything produce the same code, so they are brought to one form: ALWAYS
    // or LESS becomes ALWAYS and ALWAYS.
    if (alphaTestKeepsAll(k)) {
        k.alphaComp0 = k.alphaComp1 = GX_ALWAYS;
        k.alphaOp = GX_AOP_AND;
    }
    return k;
}

// Finds or builds the program for a key. A build binds the new program and clears ourCurrent. The
// returned reference holds until forgetPrograms.
const SProgram& programFor(const SShaderKey& k) {
    if (!ourPrograms) {
        ourPrograms = new std::unordered_map<std::string, SProgram>();
    }
    // The whole struct is the map's key, so a field added to SShaderKey takes part without more
    // code here.
    std::string bytes(reinterpret_cast<const char*>(&k), sizeof(k));
    auto it = ourPrograms->find(bytes);
    if (it == ourPrograms->end()) {
        // A program that failed to link is stored as well, so its key is not built and reported
        // again at each draw.
        it = ourPrograms->emplace(bytes, build(k)).first;
    }
    return it->second;
}

void color4(float* out, GXColor c) {
    out[0] = c.r / 255.0f;
    out[1] = c.g / 255.0f;
    out[2] = c.b / 255.0f;
    out[3] = c.a / 255.0f;
}

void loadColourUniforms(const SProgram& p);
void loadLightUniforms(const SProgram& p);
void loadCombinerUniforms(const SProgram& p);

// True when the state's bytes differ from the snapshot's; the snapshot takes them.
template <typename T> bool changed(T& snapshot, const T& value, bool valid) {
    // Compares bits, not values: 0.0 and -0.0 count as different, which costs an extra upload and
    // nothing more.
    if (valid && std::memcmp(&snapshot, &value, sizeof(T)) == 0) {
        return false;
    }
    std::memcpy(&snapshot, &value, sizeof(T));
    return true;
}

// Whether any of the snapshots changed: every one must be compared (and so taken), which is why
// the results are gathered before they are combined.
bool anyChanged(std::initializer_list<bool> results) {
    for (bool r : results) {
        if (r) {
            return true;
        }
    }
    return false;
}

// Sends the groups that differ from the program's snapshot. The program must already be in use, as
// the glUniform calls name no program.
void loadUniforms(const SProgram& p) {
    const SState& s = gState;
    if (!p.last) {
        // The snapshot is allocated inside this scope and deleted inside one in forgetPrograms;
        // the two should stay alike.
        OSHostAllocScope host;
        const_cast<SProgram&>(p).last = new SUniformSource{};
    }
    SUniformSource& last = *p.last;
    // Read before the flag is set, so that the first load passes false to every comparison below
    // and sends everything.
    const bool valid = last.valid;
    last.valid = true;
    if (changed(last.posMtx, s.posMtx, valid)) {
        // Thirty rows of four floats: ten matrices of three rows. The normal matrices have rows of
        // three floats, and the texture matrices below make sixty rows.
        glUniform4fv(p.posMtx, 30, &s.posMtx[0][0]);
    }
    if (changed(last.nrmMtx, s.nrmMtx, valid)) {
        glUniform3fv(p.nrmMtx, 30, &s.nrmMtx[0][0]);
    }
    if (changed(last.texMtx, s.texMtx, valid)) {
        glUniform4fv(p.texMtx, 60, &s.texMtx[0][0]);
    }
    if (changed(last.proj, s.proj, valid)) {
        // GL_TRUE has GL transpose the matrix, which the state stores by rows.
        glUniformMatrix4fv(p.proj, 1, GL_TRUE, s.proj);
    }
    const bool colours =
        anyChanged({changed(last.ambColor, s.ambColor, valid), changed(last.matColor, s.matColor, valid)});
    const bool lights = changed(last.lights, s.lights, valid);
    const bool combiner =
        anyChanged({changed(last.tevRegs, s.tevRegs, valid), changed(last.kColors, s.kColors, valid),
                    changed(last.alphaRef0, s.alphaRef0, valid), changed(last.alphaRef1, s.alphaRef1, valid)});
    const float fog[4] = {s.fogStart, s.fogEnd, s.fogNear, s.fogFar};
    const bool fogChanged = anyChanged({changed(last.fog, fog, valid), changed(last.fogColor, s.fogColor, valid)});
    if (colours) {
        loadColourUniforms(p);
    }
    if (lights) {
        loadLightUniforms(p);
    }
    if (combiner) {
        loadCombinerUniforms(p);
    }
    // constantMaps must have filled ourTexel first. Rows of maps that are not constant may hold
    // older values, but the program does not read them.
    if (changed(last.texel, ourTexel, valid)) {
        glUniform4fv(p.texel, 8, &ourTexel[0][0]);
    }
    if (fogChanged) {
        glUniform4f(p.fog, s.fogStart, s.fogEnd, s.fogNear, s.fogFar);
        glUniform3f(p.fogColor, s.fogColor.r / 255.0f, s.fogColor.g / 255.0f, s.fogColor.b / 255.0f);
    }
}

// Packs both registers one after the other, as uAmb and uMat are arrays of two vec4s.
void loadColourUniforms(const SProgram& p) {
    const SState& s = gState;
    float amb[8], mat[8];
    color4(amb, s.ambColor[0]);
    color4(amb + 4, s.ambColor[1]);
    color4(mat, s.matColor[0]);
    color4(mat + 4, s.matColor[1]);
    glUniform4fv(p.amb, 2, amb);
    glUniform4fv(p.mat, 2, mat);
}

void loadLightUniforms(const SProgram& p) {
    const SState& s = gState;
    // Regroups the lights from one struct each into one array per property, as the shader declares
    // them. A change to any light sends all eight.
    float lc[32], lp[24], ld[24], la[24], lk[24];
    for (int i = 0; i < 8; ++i) {
        const GXLightObj& l = s.lights[i];
        color4(lc + 4 * i, l.color);
        for (int c = 0; c < 3; ++c) {
            lp[3 * i + c] = l.pos[c];
            ld[3 * i + c] = l.dir[c];
            la[3 * i + c] = l.a[c];
            lk[3 * i + c] = l.k[c];
        }
    }
    glUniform4fv(p.lightColor, 8, lc);
    glUniform3fv(p.lightPos, 8, lp);
    glUniform3fv(p.lightDir, 8, ld);
    glUniform3fv(p.lightA, 8, la);
    glUniform3fv(p.lightK, 8, lk);
}

void loadCombinerUniforms(const SProgram& p) {
    const SState& s = gState;
    float regs[16], kc[16];
    for (int i = 0; i < 4; ++i) {
        // Registers may go beyond 0 to 255, and the division keeps that: 510 becomes 2.0 and -255
        // becomes -1.0.
        regs[4 * i] = s.tevRegs[i].r / 255.0f;
        regs[4 * i + 1] = s.tevRegs[i].g / 255.0f;
        regs[4 * i + 2] = s.tevRegs[i].b / 255.0f;
        regs[4 * i + 3] = s.tevRegs[i].a / 255.0f;
        color4(kc + 4 * i, s.kColors[i]);
    }
    glUniform4fv(p.regs, 4, regs);
    glUniform4fv(p.kcolors, 4, kc);
    // Sent as whole numbers, to be compared with the rounded alpha.
    glUniform2i(p.alphaRefs, s.alphaRef0, s.alphaRef1);
}

} // namespace

namespace {

// The maps the key's stages read whose textures hold one texel value; their values go to
// ourTexel.
uint8_t constantMaps(const SShaderKey& k) {
    uint8_t mask = 0;
    const int stages = k.numTevStages < 1 ? 1 : k.numTevStages > 16 ? 16 : k.numTevStages;
    for (int i = 0; i < stages; ++i) {
        const int map = k.tev[i].map;
        uint8_t rgba[4];
        // Null maps are above 7 and drop out here. A map already found constant is not asked again
        // when several stages share it. uniformTexel may decode a stale texture on the way.
        if (map < 8 && !(mask >> map & 1) && uniformTexel(map, rgba)) {
            // One bit per map: constant maps 0 and 2 give the mask 5.
            mask = uint8_t(mask | 1u << map);
            for (int c = 0; c < 4; ++c) {
                ourTexel[map][c] = rgba[c] / 255.0f;
            }
        }
    }
    return mask;
}

} // namespace

void useProgramForState() {
    SShaderKey k = normalisedKey();
    // Needed before the lookup, since the mask decides whether a stage's code samples a map or
    // reads uTexel. It uses the normalised key.
    k.constMaps = constantMaps(k);
    const SProgram& p = programFor(k);
    // Compared after programFor because a build resets ourCurrent; a program just built is
    // therefore bound again and recorded.
    if (ourCurrent != &p) {
        glUseProgram(p.id);
        ourCurrent = &p;
    }
    loadUniforms(p);
}

const float (*constantTexels())[4] {
    // A row is meaningful while its map is in the current key's constMaps; other rows may be left
    // from earlier programs.
    return ourTexel;
}

void forgetCurrentProgram() {
    // The snapshots remain valid, since uniform values stay with their programs whichever one is
    // bound.
    ourCurrent = nullptr;
}

void forgetPrograms() {
    submitDraws(); // before the programs they use go
    ourCurrent = nullptr;
    // Deleting GL programs needs a context; without one the entries are left as they are.
    if (ourPrograms && gHasContext) {
        OSHostAllocScope host;
        for (auto& entry : *ourPrograms) {
            glDeleteProgram(entry.second.id);
            delete entry.second.last;
        }
        // The emptied map stays allocated for the programs built next.
        ourPrograms->clear();
    }
}

} // namespace gxhost

using namespace gxhost;

void GXHostForgetPrograms() {
    forgetPrograms();
}

int GXHostProgramCount() {
    // Counts the programs now cached, which falls to zero after forgetPrograms, unlike
    // gCounts.programs, which build increments.
    return ourPrograms ? int(ourPrograms->size()) : 0;
}

void GXHostWarmShaders() {
    // Compiling needs a context, so without one nothing is warmed.
    if (!ensureContext()) {
        return;
    }
    OSHostAllocScope host;
    submitDraws(); // building programs binds them
    // The loop edits the live key because normalisedKey reads gState. Fields it does not set, such
    // as the channel controls and swap tables, keep their current values, so the programs made
    // depend on the state at the call.
    SShaderKey saved = gState.key;
    // The states of a cleared or flat-coloured quad and of a modulated texture.
    SShaderKey& k = gState.key;
    // The first pass has no texture or texgen, the second has one of each.
    for (int textured = 0; textured < 2; ++textured) {
        k.numChans = 1;
        k.numTexGens = uint8_t(textured);
        k.numTevStages = 1;
        STevStage& t = k.tev[0];
        t.map = textured ? GX_TEXMAP0 : GX_TEXMAP_NULL;
        t.coord = textured ? GX_TEXCOORD0 : GX_TEXCOORD_NULL;
        // The result is not needed: the call leaves the program in the cache for a later draw with
        // an equal key.
        programFor(normalisedKey());
    }
    k = saved;
}

// ---- Channels and lights ----------------------------------------------------------------------

void GXSetNumChans(uint8_t count) {
    // An open primitive belongs to the state it was begun under, so it is ended before the state
    // changes. The setters below that write to gState do the same.
    flushDraw();
    // Limited to the two channels for which the key and shaders have room.
    gState.key.numChans = count > 2 ? 2 : count;
}
void GXSetChanCtrl(GXChannelID chan, bool enable, GXColorSrc ambSrc, GXColorSrc matSrc, uint32_t lightMask,
                   GXDiffuseFn diffuse, GXAttnFn attn) {
    flushDraw();
    // lightMask keeps its low eight bits, one per light, tested by lightSum as 1 << i.
    SChanCtrl c{uint8_t(enable), uint8_t(ambSrc), uint8_t(matSrc), uint8_t(lightMask), uint8_t(diffuse), uint8_t(attn)};
    switch (chan) {
    case GX_COLOR0:
    case GX_COLOR1:
    case GX_ALPHA0:
    case GX_ALPHA1:
        // Relies on the four single-channel ids being 0 to 3 in the order of the key's chans.
        gState.key.chans[chan] = c;
        break;
    case GX_COLOR0A0:
        // A pair sets its colour and its alpha entry to the same control.
        gState.key.chans[0] = gState.key.chans[2] = c;
        break;
    case GX_COLOR1A1:
        gState.key.chans[1] = gState.key.chans[3] = c;
        break;
    default:
        break;
    }
}
namespace {
// Colour channels take red, green and blue; alpha channels take alpha; the pairs take all four.
void setChanColor(GXColor* table, GXChannelID chan, GXColor color) {
    flushDraw();
    // Ids not listed here use register 0.
    int i = (chan == GX_COLOR1 || chan == GX_ALPHA1 || chan == GX_COLOR1A1) ? 1 : 0;
    if (chan == GX_ALPHA0 || chan == GX_ALPHA1) {
        table[i].a = color.a;
    } else if (chan == GX_COLOR0 || chan == GX_COLOR1) {
        // Keeps the register's alpha, so that setting a colour channel changes red, green and
        // blue.
        color.a = table[i].a;
        table[i] = color;
    } else {
        table[i] = color;
    }
}
} // namespace

void GXSetChanAmbColor(GXChannelID chan, GXColor color) {
    setChanColor(gState.ambColor, chan, color);
}
void GXSetChanMatColor(GXChannelID chan, GXColor color) {
    setChanColor(gState.matColor, chan, color);
}
void GXInitLightColor(GXLightObj* light, GXColor color) {
    // Fills the caller's object; like the other GXInit light functions it leaves gState alone.
    // Lighting changes when GXLoadLightObjImm copies the object.
    light->color = color;
}
void GXInitLightPos(GXLightObj* light, float x, float y, float z) {
    light->pos[0] = x;
    light->pos[1] = y;
    light->pos[2] = z;
}
void GXInitLightDir(GXLightObj* light, float nx, float ny, float nz) {
    light->dir[0] = nx;
    light->dir[1] = ny;
    light->dir[2] = nz;
}
void GXInitSpecularDir(GXLightObj* light, float nx, float ny, float nz) {
    // The half-angle between the light and the viewer (looking down -z), kept as the
    // direction; the position is far away along the light.
    float hx = -nx, hy = -ny, hz = -nz + 1.0f;
    // A light direction of (0, 0, -1) gives (0, 0, 2), normalised to (0, 0, 1). For (0, 0, 1) the
    // sum is zero, and the test below leaves it so rather than divide by zero.
    float len = std::sqrt(hx * hx + hy * hy + hz * hz);
    if (len > 0.0f) {
        hx /= len;
        hy /= len;
        hz /= len;
    }
    GXInitLightDir(light, hx, hy, hz);
    // So far away that the direction to the light is practically the same from any vertex, while
    // its squared length, about 1e36, still fits a float.
    GXInitLightPos(light, -nx * 1e18f, -ny * 1e18f, -nz * 1e18f);
}
void GXInitLightAttn(GXLightObj* light, float a0, float a1, float a2, float k0, float k1, float k2) {
    // Coefficients of two quadratics in lightSum: a is the numerator, over the cosine, and k the
    // denominator, over distance or, for highlights, over the cosine again.
    light->a[0] = a0;
    light->a[1] = a1;
    light->a[2] = a2;
    light->k[0] = k0;
    light->k[1] = k1;
    light->k[2] = k2;
}
// Picks k so that 1 / (k0 + k1 d + k2 d²) equals refBrightness at refDistance and 1 at the light
// itself.
void GXInitLightDistAttn(GXLightObj* light, float refDistance, float refBrightness, GXDistAttnFn fn) {
    float k0 = 1.0f, k1 = 0.0f, k2 = 0.0f;
    // Other inputs leave k at (1, 0, 0), a light that does not fade; the bounds also keep the
    // divisions below away from zero brightness or distance.
    if (refDistance > 0.0f && refBrightness > 0.0f && refBrightness < 1.0f && fn != GX_DA_OFF) {
        switch (fn) {
        case GX_DA_GENTLE:
            // Linear falloff: brightness 0.5 at distance 100 gives k1 = 0.01, so at 100 the
            // denominator is 1 + 1 = 2.
            k1 = (1.0f - refBrightness) / (refBrightness * refDistance);
            break;
        case GX_DA_MEDIUM:
            // Half of the falloff is linear and half quadratic: the same example gives 1 + 0.5 +
            // 0.5 = 2.
            k1 = 0.5f * (1.0f - refBrightness) / (refBrightness * refDistance);
            k2 = 0.5f * (1.0f - refBrightness) / (refBrightness * refDistance * refDistance);
            break;
        default:
            // All quadratic: k2 = 0.0001 in that example, again 2 at distance 100.
            k2 = (1.0f - refBrightness) / (refBrightness * refDistance * refDistance);
            break;
        }
    }
    light->k[0] = k0;
    light->k[1] = k1;
    light->k[2] = k2;
}
void GXInitLightSpot(GXLightObj* light, float cutoff, GXSpotFn fn) {
    float a0 = 1.0f, a1 = 0.0f, a2 = 0.0f;
    // Outside this range, or with the spot off, a stays (1, 0, 0), which is the same in every
    // direction.
    if (fn != GX_SP_OFF && cutoff > 0.0f && cutoff <= 90.0f) {
        float cr = std::cos(cutoff * 3.14159265f / 180.0f);
        // A straight line in the cosine, 1 on the axis and 0 at the cutoff. A cutoff of 60 degrees
        // has cosine 0.5, so a1 = 2 and a0 = -1. Past the cutoff the line goes negative and
        // lightSum limits it to 0.
        a1 = 1.0f / (1.0f - cr);
        a0 = -cr * a1;
    }
    light->a[0] = a0;
    light->a[1] = a1;
    light->a[2] = a2;
}
void GXLoadLightObjImm(const GXLightObj* light, GXLightID id) {
    flushDraw();
    for (int i = 0; i < 8; ++i) {
        // Ids are single bits: 1 << 2 is light 2. An id with several bits set matches no light and
        // loads nothing.
        if (id == (1 << i)) {
            // A copy, so later changes to the caller's object need another load.
            gState.lights[i] = *light;
        }
    }
}

// ---- Texture coordinates and the combiner -----------------------------------------------------

void GXSetNumTexGens(uint8_t count) {
    flushDraw();
    gState.key.numTexGens = count > 8 ? 8 : count;
}
void GXSetTexCoordGen2(GXTexCoordID dst, GXTexGenType type, GXTexGenSrc src, uint32_t mtx, bool normalize,
                       uint32_t postMtx) {
    // The unsigned cast also rejects negative ids. An invalid coordinate changes nothing and does
    // not end the open primitive.
    if (unsigned(dst) < 8) {
        flushDraw();
        gState.key.texGens[dst] = STexGen{uint8_t(type), uint8_t(src), uint8_t(normalize), mtx, postMtx};
    }
}
void GXSetTexCoordGen(GXTexCoordID dst, GXTexGenType type, GXTexGenSrc src, uint32_t mtx) {
    // No normalising and an identity post matrix make emitTexGen leave out both steps.
    GXSetTexCoordGen2(dst, type, src, mtx, false, GX_PTIDENTITY);
}
void GXSetNumTevStages(uint8_t count) {
    flushDraw();
    // Limited to the sixteen stages the key holds.
    gState.key.numTevStages = count > 16 ? 16 : count;
}

namespace {
// Common start of the per-stage setters: ends the open primitive, then gives the stage's entry in
// the live key, or null for a stage out of range, which the setters then ignore.
STevStage* stageOf(GXTevStageID stage) {
    flushDraw();
    return unsigned(stage) < 16 ? &gState.key.tev[stage] : nullptr;
}
} // namespace

void GXSetTevColorIn(GXTevStageID stage, GXTevColorArg a, GXTevColorArg b, GXTevColorArg c, GXTevColorArg d) {
    if (STevStage* t = stageOf(stage)) {
        // Stored in the order a, b, c, d; emitStage takes index 3 as the term to which the mix of
        // the first three is added or from which it is subtracted.
        t->colorIn[0] = uint8_t(a);
        t->colorIn[1] = uint8_t(b);
        t->colorIn[2] = uint8_t(c);
        t->colorIn[3] = uint8_t(d);
    }
}
void GXSetTevAlphaIn(GXTevStageID stage, GXTevAlphaArg a, GXTevAlphaArg b, GXTevAlphaArg c, GXTevAlphaArg d) {
    if (STevStage* t = stageOf(stage)) {
        t->alphaIn[0] = uint8_t(a);
        t->alphaIn[1] = uint8_t(b);
        t->alphaIn[2] = uint8_t(c);
        t->alphaIn[3] = uint8_t(d);
    }
}
void GXSetTevColorOp(GXTevStageID stage, GXTevOp op, GXTevBias bias, GXTevScale scale, bool clamp, GXTevRegID out) {
    if (STevStage* t = stageOf(stage)) {
        t->colorOp = uint8_t(op);
        t->colorBias = uint8_t(bias);
        t->colorScale = uint8_t(scale);
        t->colorClamp = clamp;
        t->colorOut = uint8_t(out);
    }
}
void GXSetTevAlphaOp(GXTevStageID stage, GXTevOp op, GXTevBias bias, GXTevScale scale, bool clamp, GXTevRegID out) {
    if (STevStage* t = stageOf(stage)) {
        t->alphaOp = uint8_t(op);
        t->alphaBias = uint8_t(bias);
        t->alphaScale = uint8_t(scale);
        t->alphaClamp = clamp;
        t->alphaOut = uint8_t(out);
    }
}
void GXSetTevOrder(GXTevStageID stage, GXTexCoordID coord, uint32_t map, GXChannelID color) {
    if (STevStage* t = stageOf(stage)) {
        t->coord = uint8_t(coord);
        // Null is told apart before masking, since the mask would turn it into one of the eight
        // maps. Its 0xFF fails the tests for a map below 8.
        t->map = uint8_t(map == GX_TEXMAP_NULL ? 0xFFu : map & 7u);
        t->chan = uint8_t(color);
    }
}
void GXSetTevOp(GXTevStageID stage, GXTevMode mode) {
    // Stage 0 has no earlier result, so it takes the raster colour where later stages take the
    // previous one.
    GXTevColorArg prevC = stage == GX_TEVSTAGE0 ? GX_CC_RASC : GX_CC_CPREV;
    GXTevAlphaArg prevA = stage == GX_TEVSTAGE0 ? GX_CA_RASA : GX_CA_APREV;
    switch (mode) {
    case GX_MODULATE:
        // With a and d zero the stage gives b * c, texture times previous, for colour and alpha
        // alike.
        GXSetTevColorIn(stage, GX_CC_ZERO, GX_CC_TEXC, prevC, GX_CC_ZERO);
        GXSetTevAlphaIn(stage, GX_CA_ZERO, GX_CA_TEXA, prevA, GX_CA_ZERO);
        break;
    case GX_DECAL:
        // Mixes from the previous colour to the texture by the texture's alpha; the previous alpha
        // passes through.
        GXSetTevColorIn(stage, prevC, GX_CC_TEXC, GX_CC_TEXA, GX_CC_ZERO);
        GXSetTevAlphaIn(stage, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, prevA);
        break;
    case GX_BLEND:
        // Mixes from the previous colour to white by the texture's colour: 0.5 with a texel of 0.2
        // gives 0.5 * 0.8 + 0.2 = 0.6. Alpha is multiplied as in modulate.
        GXSetTevColorIn(stage, prevC, GX_CC_ONE, GX_CC_TEXC, GX_CC_ZERO);
        GXSetTevAlphaIn(stage, GX_CA_ZERO, GX_CA_TEXA, prevA, GX_CA_ZERO);
        break;
    case GX_REPLACE:
        // Everything but d is zero, so the texel comes through unchanged.
        GXSetTevColorIn(stage, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC);
        GXSetTevAlphaIn(stage, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_TEXA);
        break;
    default: // pass the previous colour
        GXSetTevColorIn(stage, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, prevC);
        GXSetTevAlphaIn(stage, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, prevA);
        break;
    }
    // Every preset ends in the previous register, where the next stage and the final output look
    // for it.
    GXSetTevColorOp(stage, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, true, GX_TEVPREV);
    GXSetTevAlphaOp(stage, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, true, GX_TEVPREV);
}
void GXSetTevColor(GXTevRegID reg, GXColor color) {
    GXSetTevColorS10(reg, GXColorS10{color.r, color.g, color.b, color.a});
}
void GXSetTevColorS10(GXTevRegID reg, GXColorS10 color) {
    flushDraw();
    // These are the registers' values when the first stage starts; in the shader a stage that
    // writes one replaces it for that fragment. Being uniforms, they change without a new program.
    gState.tevRegs[reg & 3] = color;
}
void GXSetTevKColor(GXTevKColorID reg, GXColor color) {
    flushDraw();
    // The constant's value is a uniform, whereas the selections below are part of the key and can
    // lead to another program.
    gState.kColors[reg & 3] = color;
}
void GXSetTevKColorSel(GXTevStageID stage, GXTevKColorSel sel) {
    if (STevStage* t = stageOf(stage)) {
        t->kcsel = uint8_t(sel);
    }
}
void GXSetTevKAlphaSel(GXTevStageID stage, GXTevKAlphaSel sel) {
    if (STevStage* t = stageOf(stage)) {
        t->kasel = uint8_t(sel);
    }
}
void GXSetTevSwapMode(GXTevStageID stage, GXTevSwapSel rasSel, GXTevSwapSel texSel) {
    if (STevStage* t = stageOf(stage)) {
        // Stores table numbers; emitStage looks up the tables, so later changes to a table also
        // affect stages that already name it.
        t->rasSwap = uint8_t(rasSel);
        t->texSwap = uint8_t(texSel);
    }
}
void GXSetTevSwapModeTable(GXTevSwapSel table, GXTevColorChan red, GXTevColorChan green, GXTevColorChan blue,
                           GXTevColorChan alpha) {
    flushDraw();
    // Each entry names the input component that an output takes: 0, 0, 0, 3 becomes the swizzle
    // .rrra, red spread over the colour with alpha kept.
    uint8_t* t = gState.key.swapTable[table & 3];
    t[0] = uint8_t(red);
    t[1] = uint8_t(green);
    t[2] = uint8_t(blue);
    t[3] = uint8_t(alpha);
}
