// Copies of the EFB into textures (GXCopyTex), kept on the GPU. The copy is drawn into a GL
// texture that holds the texels a decode of the copied bytes would give, and textures loaded
// from the copy's memory, at its size and in its format, are drawn from that texture directly.
// The copy reaches memory only when something reads the memory itself: a texture of another
// size or format over it, a display copy over it, or a reader on the processor that says so
// (GXHostFinishCopies). Reading the frame back, encoding it and decoding it again cost the
// harbour's render textures an eighth of the game thread, and left llvmpipe's threads idle at
// every copy.
#define GL_GLEXT_PROTOTYPES
#include "platform/gx/gx_internal.h"
#include "platform/os/os_alloc.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace gxhost {
namespace {

// A copy drawn into a texture of its own.
struct SKeptCopy {
    uint8_t* dest;
    uint32_t bytes;    // the level's bytes in memory
    int width, height; // the destination's size: the texture's
    int format;
    GLuint texture;
    GLint internal; // GL_RGB8 for a blitted RGBA8 copy (alpha reads as one), else GL_RGBA8
    bool pending;   // its texels are on the GPU and not yet in memory
    // A later copy wrote part of its memory: the memory is no longer this copy's texels alone,
    // so its texture is not drawn from; it still lands (before the later one) when read.
    bool overlapped;
    uint64_t order; // copies are landed in the order they were taken
    // Words of the memory as it was when the copy was taken, one every kSampleStep bytes: memory
    // that differs when the copy would land was written by the processor since (memory freed
    // and used again), and keeps what it was given.
    std::vector<uint32_t> sample;
    STexParams params;
    // Copied from a rectangle filled with one colour, every texel is the one value (RGBA): the
    // texture reads as a constant, as one decoded from such bytes does.
    bool uniform;
    uint8_t texel[4];
};

constexpr uint32_t kSampleStep = 256;

void takeSample(const uint8_t* memory, uint32_t bytes, std::vector<uint32_t>& sample) {
    sample.resize(bytes / kSampleStep);
    for (size_t i = 0; i < sample.size(); ++i) {
        std::memcpy(&sample[i], memory + i * kSampleStep, 4);
    }
}

bool sampleHolds(const uint8_t* memory, const std::vector<uint32_t>& sample) {
    for (size_t i = 0; i < sample.size(); ++i) {
        if (std::memcmp(&sample[i], memory + i * kSampleStep, 4) != 0) {
            return false;
        }
    }
    return true;
}

constexpr int kPassFormats = 6; // the formats the conversion pass writes (passFormat)

struct STexCopies {
    std::vector<SKeptCopy> list; // textures reused once their copy is gone
    GLuint drawFbo = 0, readFbo = 0;
    struct SPass {
        GLuint program = 0;
        GLint source = -1, efb = -1;
    } passes[kPassFormats][2];
    GLuint vao = 0;
    uint64_t taken = 0;
    std::vector<uint8_t> rgba;
    std::vector<SKeptCopy*> landing;
};
STexCopies* ourTexCopies = nullptr;

STexCopies& texCopies() {
    if (!ourTexCopies) {
        ourTexCopies = new STexCopies();
    }
    return *ourTexCopies;
}

// The formats the conversion pass writes, as its FORMAT.
int passFormat(int format) {
    switch (format) {
    case GX_TF_RGBA8:
        return 0;
    case GX_TF_RGB565:
        return 1;
    case GX_TF_RGB5A3:
        return 2;
    case GX_TF_IA8:
        return 3;
    case GX_TF_I8:
        return 4;
    case GX_TF_I4:
        return 5;
    default:
        return -1;
    }
}

// Each texel as the processor's encoding and the texture decode would make it from the EFB's
// bytes: the same texels, bit for bit, as a copy through memory. The bytes are whole numbers
// held in floats, where every step is exact (sums, products by powers of two, floors); the
// decode's division by 31 or 63 is a product by the reciprocal, whose error (under 1e-4 for
// every 5- or 6-bit value) the 1e-3 added keeps below the next whole number, 1/63 away at the
// least. A program for each format and halving holds that format's steps alone.
const char* kCopyVertex = R"(#version 330 core
void main() {
    vec2 corner = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
    gl_Position = vec4(corner, 0.0, 1.0);
}
)";
const char* kCopyFragment = R"(
uniform sampler2D uEfb;
uniform ivec4 uSource; // the rectangle's corner in the EFB; the image's size in the texture
out vec4 fragColor;
vec3 efb(ivec2 p) {
    return floor(texelFetch(uEfb, min(p, EFB_LAST), 0).rgb * 255.0 + 0.5);
}
vec3 expand(vec3 v, vec3 top) {
    return floor(v * 255.0 * (1.0 / top) + 1e-3);
}
void main() {
    ivec2 t = ivec2(gl_FragCoord.xy);
#if HALVE
    ivec2 p = uSource.xy + 2 * t;
    vec3 c = floor((efb(p) + efb(p + ivec2(1, 0)) + efb(p + ivec2(0, 1)) + efb(p + ivec2(1, 1))) * 0.25);
#else
    vec3 c = efb(uSource.xy + t);
#endif
    c *= float(t.x < uSource.z && t.y < uSource.w); // black beyond the image
    float i = floor(dot(c, vec3(77.0, 150.0, 29.0)) * (1.0 / 256.0));
#if FORMAT == 1
    vec4 o = vec4(expand(floor(c * vec3(0.125, 0.25, 0.125)), vec3(31.0, 63.0, 31.0)), 255.0);
#elif FORMAT == 2
    vec4 o = vec4(expand(floor(c * 0.125), vec3(31.0)), 255.0);
#elif FORMAT == 3
    vec4 o = vec4(vec3(i), 255.0);
#elif FORMAT == 4
    vec4 o = vec4(i);
#elif FORMAT == 5
    vec4 o = vec4(floor(i * 0.0625) * 17.0);
#else
    vec4 o = vec4(c, 255.0);
#endif
    fragColor = o * (1.0 / 255.0);
}
)";

bool keptOverlaps(const SKeptCopy& k, const uint8_t* lo, const uint8_t* hi) {
    return k.dest < hi && lo < k.dest + k.bytes;
}

bool keptWithin(const SKeptCopy& k, const uint8_t* lo, const uint8_t* hi) {
    return lo <= k.dest && k.dest + k.bytes <= hi;
}

// The texture for a copy into `dest`: the one its last copy there used where it fits, so that a
// copy taken every frame draws into the same texture.
SKeptCopy& keptFor(uint8_t* dest, int width, int height, int format, GLint internal) {
    STexCopies& c = texCopies();
    SKeptCopy* kept = nullptr;
    for (SKeptCopy& k : c.list) {
        if (!k.pending && k.dest == dest && k.width == width && k.height == height && k.internal == internal) {
            kept = &k;
            break;
        }
    }
    for (size_t i = 0; !kept && i < c.list.size(); ++i) {
        if (!c.list[i].pending) {
            kept = &c.list[i];
        }
    }
    if (!kept) {
        c.list.push_back(SKeptCopy{});
        kept = &c.list.back();
        glGenTextures(1, &kept->texture);
    }
    if (kept->width != width || kept->height != height || kept->internal != internal) {
        glBindTexture(GL_TEXTURE_2D, kept->texture);
        glTexImage2D(GL_TEXTURE_2D, 0, internal, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        kept->params = STexParams{};
    }
    kept->dest = dest;
    kept->width = width;
    kept->height = height;
    kept->format = format;
    kept->internal = internal;
    kept->bytes = levelBytes(width, height, format);
    return *kept;
}

// The conversion pass of the format and halving, built when first used.
const STexCopies::SPass& passFor(int format, bool halve) {
    STexCopies& c = texCopies();
    STexCopies::SPass& pass = c.passes[format][halve ? 1 : 0];
    if (!pass.program) {
        const std::string head = "#version 330 core\n#define FORMAT " + std::to_string(format) + "\n#define HALVE " +
                                 std::to_string(halve ? 1 : 0) + "\n#define EFB_LAST ivec2(" +
                                 std::to_string(kEfbWidth - 1) + ", " + std::to_string(kEfbHeight - 1) + ")\n";
        pass.program = linkProgram(kCopyVertex, head + kCopyFragment);
        pass.source = glGetUniformLocation(pass.program, "uSource");
        pass.efb = glGetUniformLocation(pass.program, "uEfb");
    }
    if (!c.vao) {
        glGenVertexArrays(1, &c.vao);
    }
    return pass;
}

// Draws the copy's texels into its texture: a blit where the bytes are the EFB's own (RGBA8,
// full size), else the conversion pass.
void drawCopy(const SKeptCopy& k, const int* src, int imageW, int imageH, bool halve) {
    STexCopies& c = texCopies();
    if (!c.drawFbo) {
        glGenFramebuffers(1, &c.drawFbo);
    }
    bindEfb();
    landFills();
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, c.drawFbo);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, k.texture, 0);
    resetGLState(); // the draw framebuffer, scissor, masks and program change behind the cache
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    if (k.internal == GL_RGB8) {
        if (imageW < k.width || imageH < k.height) {
            const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
            glClearBufferfv(GL_COLOR, 0, black);
        }
        const int cols = std::min(imageW, k.width), rows = std::min(imageH, k.height);
        glBlitFramebuffer(src[0], src[1], src[0] + cols, src[1] + rows, 0, 0, cols, rows, GL_COLOR_BUFFER_BIT,
                          GL_NEAREST);
    } else {
        const STexCopies::SPass& pass = passFor(passFormat(k.format), halve);
        glDisable(GL_BLEND);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glDisable(GL_COLOR_LOGIC_OP);
        glViewport(0, 0, k.width, k.height);
        glUseProgram(pass.program);
        forgetCurrentProgram();
        glActiveTexture(GL_TEXTURE0);
        GLint bound = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        glBindTexture(GL_TEXTURE_2D, efbColourTexture());
        glUniform1i(pass.efb, 0);
        glUniform4i(pass.source, src[0], src[1], imageW, imageH);
        glBindVertexArray(c.vao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        glBindTexture(GL_TEXTURE_2D, GLuint(bound)); // what the unit held for GX's draws
        forgetVertexArray();
    }
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    resetGLState();
}

// Reads a kept copy's texels back and writes them into its memory in its format.
void land(SKeptCopy& k) {
    k.pending = false;
    STexCopies& c = texCopies();
    if (!c.readFbo) {
        glGenFramebuffers(1, &c.readFbo);
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, c.readFbo);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, k.texture, 0);
    c.rgba.resize(size_t(k.width) * size_t(k.height) * 4);
    glReadPixels(0, 0, k.width, k.height, GL_RGBA, GL_UNSIGNED_BYTE, c.rgba.data());
    ++gCounts.readBacks;
    resetGLState(); // the EFB is bound for reading again at the next draw
    // The texels are those the bytes decode to, so that encoding them gives the bytes.
    std::memset(k.dest, 0, k.bytes);
    encodeTexels(c.rgba.data(), k.width, k.height, k.format, k.dest);
}

// Whether the copy of the EFB rectangle gives every texel one value, and that value (RGBA, as
// the bytes' decode gives it): the rectangle lies in one filled with one colour and nothing has
// drawn over it, and the image covers the texture (or black, around it, makes the same texel).
bool copiedTexel(const int* rect, int format, bool covers, uint8_t* texel) {
    uint8_t rgba[2][4] = {{0, 0, 0, 255}, {0, 0, 0, 255}};
    if (!flatColourUnder(rect, rgba[0])) {
        return false;
    }
    // The halving box filter averages four equal texels into the same one.
    uint8_t bytes[2][64] = {};
    uint8_t decoded[2][4] = {};
    for (int i = 0; i < 2; ++i) {
        encodeTexels(rgba[i], 1, 1, format, bytes[i]);
        decodeTexels(bytes[i], 1, 1, format, nullptr, decoded[i]);
    }
    std::memcpy(texel, decoded[0], 4);
    return covers || std::memcmp(decoded[0], decoded[1], 4) == 0;
}

} // namespace

bool copyTextureOnGPU(uint8_t* dest, bool clear) {
    const SState& s = gState;
    const int x = s.texSrc[0], y = s.texSrc[1], w = s.texSrc[2], h = s.texSrc[3];
    const int format = s.texCopyFmt;
    if (passFormat(format) < 0 || !ensureContext()) {
        return false;
    }
    const bool halve = s.texCopyMip != 0;
    const int imageW = halve ? w / 2 : w, imageH = halve ? h / 2 : h;
    const int tw = s.texDst[0] ? s.texDst[0] : imageW, th = s.texDst[1] ? s.texDst[1] : imageH;
    if (tw <= 0 || th <= 0) {
        return false;
    }
    OSHostAllocScope host;
    flushDraw();
    submitDraws();
    const uint32_t bytes = levelBytes(tw, th, format);
    // A display copy into this memory taken earlier lands first.
    finishDisplayCopies(dest, bytes);
    STexCopies& c = texCopies();
    for (SKeptCopy& k : c.list) {
        if (k.pending && keptOverlaps(k, dest, dest + bytes)) {
            // Written over whole, an earlier copy is gone; partly, what is left of it is memory's.
            if (keptWithin(k, dest, dest + bytes)) {
                k.pending = false;
            } else {
                k.overlapped = true;
            }
        }
    }
    const GLint internal = format == GX_TF_RGBA8 && !halve ? GL_RGB8 : GL_RGBA8;
    SKeptCopy& kept = keptFor(dest, tw, th, format, internal);
    const int src[2] = {x, y};
    drawCopy(kept, src, imageW, imageH, halve);
    kept.pending = true;
    kept.overlapped = false;
    kept.order = ++c.taken;
    const int rect[4] = {x, y, w, h};
    kept.uniform = copiedTexel(rect, format, imageW >= tw && imageH >= th, kept.texel);
    takeSample(dest, bytes, kept.sample);
    markStale(dest, bytes);
    if (clear) {
        bindEfb();
        clearEfbRect(x, y, w, h);
    }
    return true;
}

unsigned keptCopyTexture(const GXTexObj& obj, int levels, STexParams** params, const uint8_t** texel) {
    if (!ourTexCopies || levels != 1 || obj.isCI) {
        return 0;
    }
    for (SKeptCopy& k : ourTexCopies->list) {
        if (k.pending && !k.overlapped && k.dest == obj.data && k.width == obj.width && k.height == obj.height &&
            k.format == obj.format) {
            *params = &k.params;
            if (texel) {
                *texel = k.uniform ? k.texel : nullptr;
            }
            return k.texture;
        }
    }
    return 0;
}

void finishTextureCopies(const void* memory, uint32_t bytes) {
    if (!ourTexCopies || !contextIsCurrent()) {
        return;
    }
    OSHostAllocScope host;
    STexCopies& c = texCopies();
    // The copies under the memory, and those under them in turn: a later copy over part of an
    // earlier one lands after it, as it was written after it.
    std::vector<SKeptCopy*>& landing = c.landing;
    landing.clear();
    const uint8_t* lo = static_cast<const uint8_t*>(memory);
    for (SKeptCopy& k : c.list) {
        if (k.pending && (!memory || keptOverlaps(k, lo, lo + bytes))) {
            landing.push_back(&k);
        }
    }
    for (size_t i = 0; i < landing.size(); ++i) {
        for (SKeptCopy& k : c.list) {
            if (k.pending && std::find(landing.begin(), landing.end(), &k) == landing.end() &&
                keptOverlaps(k, landing[i]->dest, landing[i]->dest + landing[i]->bytes)) {
                landing.push_back(&k);
            }
        }
    }
    if (landing.empty()) {
        return;
    }
    std::sort(landing.begin(), landing.end(),
              [](const SKeptCopy* a, const SKeptCopy* b) { return a->order < b->order; });
    // Whether the processor wrote each one's memory is decided before any of them lands: the
    // earlier ones write the memory the later ones took as it was.
    for (SKeptCopy* k : landing) {
        k->pending = sampleHolds(k->dest, k->sample);
    }
    flushDraw();
    submitDraws();
    for (SKeptCopy* k : landing) {
        if (k->pending) {
            land(*k);
        }
    }
}

void forgetTextureCopies(const void* memory, uint32_t bytes, bool whole) {
    if (!ourTexCopies) {
        return;
    }
    const uint8_t* lo = static_cast<const uint8_t*>(memory);
    for (SKeptCopy& k : ourTexCopies->list) {
        if (!memory) {
            k.pending = false;
        } else if (k.pending && (whole ? keptWithin(k, lo, lo + bytes) : keptOverlaps(k, lo, lo + bytes))) {
            k.pending = false;
        }
    }
}

} // namespace gxhost
