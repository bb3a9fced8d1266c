// The display copy. The EFB's rectangle is blitted into a texture kept for its destination, so
// the frame can go on; its memory receives the pixels only when something reads them: a frame
// image, a texture made from that memory, a texture copy or another display copy over it, or
// GXDrawDone (after which, as on the console, the copy is in memory). Then one read brings the
// kept pixels back and the processor packs them into the frame buffer's RGB565 words.
#define GL_GLEXT_PROTOTYPES
#include "platform/gx/gx_internal.h"
#include "platform/os/os_alloc.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <cstring>
#include <vector>

namespace gxhost {
namespace {

// A display copy taken but not yet in memory.
struct SPendingCopy {
    uint8_t* dest;
    int width, height; // the kept rectangle
    int destWidth;     // pixels a destination row holds
    int rows, cols;    // what lands in memory: the rectangle cut to the destination
    GLuint texture;    // the rectangle, GL rows as the EFB's
    bool pending;
    int age; // display copies to other destinations since this one was taken
};

// A copy still pending after this many display copies elsewhere is written out then: a frame
// buffer still in use is copied into again long before (double buffering alternates two), so
// only a buffer no longer drawn to lands there, and memory is never left waiting for long.
constexpr int kMaxPendingAge = 2;

struct SCopies {
    std::vector<SPendingCopy> list; // one per destination seen; textures reused
    GLuint snapshotFbo = 0;
    GLuint readFbo = 0;
    std::vector<uint32_t> pixels; // a kept copy as read back, on its way to the words
};
SCopies* ourCopies = nullptr;

SCopies& copies() {
    if (!ourCopies) {
        ourCopies = new SCopies();
    }
    return *ourCopies;
}

bool overlaps(const SPendingCopy& p, const uint8_t* lo, const uint8_t* hi) {
    const uint8_t* start = p.dest;
    const uint8_t* end = p.dest + (size_t(p.rows - 1) * p.destWidth + p.cols) * 2;
    return p.rows > 0 && p.cols > 0 && start < hi && lo < end;
}

// A pixel read back as GL_RGBA bytes (R in the low byte) to its RGB565 word, with the truncation
// the display copy has always made ((r >> 3) << 11 | (g >> 2) << 5 | b >> 3).
inline uint16_t packPixel(uint32_t v) {
    return uint16_t(((v << 8) & 0xF800u) | ((v >> 5) & 0x07E0u) | ((v >> 19) & 0x001Fu));
}

// A row's run eight pixels at a time in vector lanes (the compiler leaves the plain loop scalar
// at our optimisation level); the AVX2 build is chosen at load time where the processor has it.
typedef uint32_t PackLanes __attribute__((vector_size(32)));
typedef uint16_t PackWords __attribute__((vector_size(16)));
#if defined(__x86_64__)
__attribute__((target_clones("avx2", "default")))
#endif
void packRun(const uint32_t* in, uint16_t* out, int n) {
    int x = 0;
    for (; x + 8 <= n; x += 8) {
        PackLanes v;
        std::memcpy(&v, in + x, sizeof v);
        PackLanes o = ((v << 8) & 0xF800u) | ((v >> 5) & 0x07E0u) | ((v >> 19) & 0x001Fu);
        PackWords w = __builtin_convertvector(o, PackWords);
        std::memcpy(out + x, &w, sizeof w);
    }
    for (; x < n; ++x) {
        out[x] = packPixel(in[x]);
    }
}

// Reads one kept copy's pixels and packs them into the destination's words on the processor:
// llvmpipe reads the kept texture back as RGBA bytes at the speed of a copy, where a shader pass
// packing the words on the GPU took four to six times as long, most of it fetching texels.
void writeOut(SPendingCopy& p) {
    p.pending = false;
    if (p.rows <= 0 || p.cols <= 0) {
        return;
    }
    GLint framebuffer = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &framebuffer);
    SCopies& c = copies();
    if (!c.readFbo) {
        glGenFramebuffers(1, &c.readFbo);
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, c.readFbo);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, p.texture, 0);
    c.pixels.resize(size_t(p.cols) * size_t(p.rows));
    glReadPixels(0, 0, p.cols, p.rows, GL_RGBA, GL_UNSIGNED_BYTE, c.pixels.data());
    ++gCounts.readBacks;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(framebuffer));
    const uint32_t* in = c.pixels.data();
    for (int r = 0; r < p.rows; ++r) {
        packRun(in, reinterpret_cast<uint16_t*>(p.dest) + size_t(r) * size_t(p.destWidth), p.cols);
        in += p.cols;
    }
}

} // namespace

void copyDisplay(void* dest, bool clear) {
    const SState& s = gState;
    const int x = s.dispSrc[0], y = s.dispSrc[1], w = s.dispSrc[2], h = s.dispSrc[3];
    if (!dest || w <= 0 || h <= 0) {
        return;
    }
    OSHostAllocScope host;
    // Two bytes a pixel (RGB565, host order), rows of the destination width.
    const int dw = s.dispDst[0], dh = s.dispDst[1];
    const int rows = h < dh ? h : dh;
    const int cols = w < dw ? w : dw;
    uint8_t* const out = static_cast<uint8_t*>(dest);
    const uint32_t written = uint32_t(dw) * uint32_t(dh) * 2;
    if (!ensureContext()) {
        // Nothing was drawn: the picture is black.
        for (int r = 0; r < rows; ++r) {
            std::memset(out + size_t(r) * dw * 2, 0, size_t(cols) * 2);
        }
        markStale(dest, written);
        return;
    }
    flushDraw();
    submitDraws();
    // Texture copies into this memory taken earlier land first.
    finishTextureCopies(out, written);
    SCopies& c = copies();
    SPendingCopy* kept = nullptr;
    for (SPendingCopy& p : c.list) {
        if (p.dest == out && p.width == w && p.height == h && p.destWidth == dw && p.rows == rows && p.cols == cols) {
            kept = &p; // the same copy again: the earlier one would be overwritten whole
        } else if (p.pending && (overlaps(p, out, out + written) || ++p.age >= kMaxPendingAge)) {
            writeOut(p); // an earlier copy partly under this one lands first; so does an old one
        }
    }
    if (!kept) {
        for (SPendingCopy& p : c.list) {
            if (p.dest == out && !p.pending) {
                kept = &p; // this destination's texture, for a rectangle of another size
            }
        }
        if (!kept) {
            c.list.push_back(SPendingCopy{out, 0, 0, 0, 0, 0, 0, false, 0});
            kept = &c.list.back();
            glGenTextures(1, &kept->texture);
        }
        if (kept->width != w || kept->height != h) {
            glBindTexture(GL_TEXTURE_2D, kept->texture);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, w, h, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
            // One level, read texel for texel (a texture still asking for mipmaps reads black).
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        }
        kept->width = w;
        kept->height = h;
        kept->destWidth = dw;
        kept->rows = rows;
        kept->cols = cols;
    }
    if (!c.snapshotFbo) {
        glGenFramebuffers(1, &c.snapshotFbo);
    }
    // The rectangle, pixel for pixel, into the kept texture.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, c.snapshotFbo);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, kept->texture, 0);
    resetGLState(); // the EFB is bound again for reading, and the scissor goes
    bindEfb();
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, c.snapshotFbo);
    glDisable(GL_SCISSOR_TEST);
    landFills();
    glBlitFramebuffer(x, y, x + w, y + h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    resetGLState();
    kept->pending = true;
    kept->age = 0;
    markStale(dest, written);
    if (clear) {
        bindEfb();
        clearEfbRect(x, y, w, h);
    }
}

void finishDisplayCopies(const void* memory, uint32_t bytes) {
    // Only the thread that draws can read the GPU (a device polled from another thread's sleep
    // finds the memory as it stands).
    if (!ourCopies || !contextIsCurrent()) {
        return;
    }
    OSHostAllocScope host;
    const uint8_t* lo = static_cast<const uint8_t*>(memory);
    const uint8_t* hi = lo + bytes;
    bool any = false;
    for (SPendingCopy& p : ourCopies->list) {
        if (p.pending && (!memory || overlaps(p, lo, hi))) {
            if (!any) {
                flushDraw();
                submitDraws();
            }
            any = true;
            writeOut(p);
        }
    }
}

void finishCopies(const void* memory, uint32_t bytes) {
    finishDisplayCopies(memory, bytes);
    finishTextureCopies(memory, bytes);
}

} // namespace gxhost

void GXHostFinishCopies(const void* memory, uint32_t bytes) {
    gxhost::finishCopies(memory, bytes);
}
