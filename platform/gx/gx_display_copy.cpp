// The display copy. The EFB's rectangle is blitted into a texture kept for its destination, so
// the frame can go on; its memory receives the pixels only when something reads them: a frame
// image, a texture made from that memory, a texture copy or another display copy over it, or
// GXDrawDone (after which, as on the console, the copy is in memory). Then a shader pass packs
// the kept pixels into the frame buffer's RGB565 words on the GPU and one read brings them back.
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
    GLuint packFbo = 0;
    GLuint packTexture = 0;
    int packWidth = 0, packHeight = 0;
    GLuint program = 0;
    GLuint vao = 0;
};
SCopies* ourCopies = nullptr;

// The packing pass: every pixel of the kept rectangle to its RGB565 word, with the same
// truncation the display copy always made ((r >> 3) << 11 | (g >> 2) << 5 | b >> 3).
const char* const kPackVertex = R"(#version 330 core
void main() {
    vec2 corner = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
)";
const char* const kPackFragment = R"(#version 330 core
uniform sampler2D uKept;
out uint word;
void main() {
    uvec3 c = uvec3(round(texelFetch(uKept, ivec2(gl_FragCoord.xy), 0).rgb * 255.0));
    word = ((c.r >> 3u) << 11u) | ((c.g >> 2u) << 5u) | (c.b >> 3u);
}
)";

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

// Packs one kept copy on the GPU and reads its words into the destination.
void writeOut(SPendingCopy& p) {
    p.pending = false;
    if (p.rows <= 0 || p.cols <= 0) {
        return;
    }
    // The pass may run in the middle of GX's drawing (a texture read from the copy's memory):
    // everything it changes is put back as it was.
    GLint framebuffer = 0, program = 0, vao = 0, activeUnit = 0, texture0 = 0, viewport[4] = {};
    GLboolean mask[4] = {};
    const GLenum caps[] = {GL_SCISSOR_TEST, GL_BLEND, GL_DEPTH_TEST, GL_CULL_FACE, GL_COLOR_LOGIC_OP};
    GLboolean enabled[5] = {};
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vao);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &activeUnit);
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    for (int i = 0; i < 5; ++i) {
        enabled[i] = glIsEnabled(caps[i]);
        glDisable(caps[i]);
    }
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture0);

    SCopies& c = copies();
    if (!c.program) {
        c.program = linkProgram(kPackVertex, kPackFragment);
        glGenVertexArrays(1, &c.vao);
        glGenFramebuffers(1, &c.packFbo);
        glGenTextures(1, &c.packTexture);
    }
    if (c.packWidth < p.cols || c.packHeight < p.rows) {
        c.packWidth = c.packWidth > p.cols ? c.packWidth : p.cols;
        c.packHeight = c.packHeight > p.rows ? c.packHeight : p.rows;
        glBindTexture(GL_TEXTURE_2D, c.packTexture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R16UI, c.packWidth, c.packHeight, 0, GL_RED_INTEGER, GL_UNSIGNED_SHORT,
                     nullptr);
        glBindFramebuffer(GL_FRAMEBUFFER, c.packFbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, c.packTexture, 0);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, c.packFbo);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glViewport(0, 0, p.cols, p.rows);
    glUseProgram(c.program);
    glBindTexture(GL_TEXTURE_2D, p.texture);
    glBindVertexArray(c.vao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glPixelStorei(GL_PACK_ROW_LENGTH, p.destWidth);
    glReadPixels(0, 0, p.cols, p.rows, GL_RED_INTEGER, GL_UNSIGNED_SHORT, p.dest);
    ++gCounts.readBacks;
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);

    glBindTexture(GL_TEXTURE_2D, GLuint(texture0));
    glActiveTexture(GLenum(activeUnit));
    for (int i = 0; i < 5; ++i) {
        if (enabled[i]) {
            glEnable(caps[i]);
        }
    }
    glColorMask(mask[0], mask[1], mask[2], mask[3]);
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    glBindVertexArray(GLuint(vao));
    glUseProgram(GLuint(program));
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(framebuffer));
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

void finishCopies(const void* memory, uint32_t bytes) {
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
            }
            any = true;
            writeOut(p);
        }
    }
}

} // namespace gxhost

void GXHostFinishCopies(const void* memory, uint32_t bytes) {
    gxhost::finishCopies(memory, bytes);
}
