// Submission throughput of the graphics back end beside plain OpenGL 3.3 on the same context:
// many small textured and lit immediate lists with a texture change every few lists, and a
// skinned packet drawn many times a frame. The target is a small corner of the EFB so that
// rasterisation stays cheap; each iteration ends with glFinish on both sides. Beside them the
// frame end and the display copy it issues, on their own.
#define GL_GLEXT_PROTOTYPES
#include "engine/render/backend/backend_render_states.h"
#include "engine/render/backend/backend_state.h"
#include "engine/render/backend/backend_submit.h"
#include "engine/render/backend/backend_view.h"
#include "engine/render/backend/texture_table.h"
#include "engine/render/backend/wiirend.h"
#include "engine/render/mini3d.h"
#include "engine/render/texture_format.h"
#include "platform/gx/gx.h"
#include "platform/mtx/mtx.h"
#include "platform/os/os.h"
#include "platform/vi/vi.h"
#include "tools/content/skinned_packet_writer.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Width and height in pixels of the corner drawn into. The viewports, the scissor and both
// projections derive from it, so changing it moves the engine's side and OpenGL's together.
constexpr int kTarget = 64;
constexpr int kListsPerIteration = 256;
// A texture is selected before every fourth list: lists 0 to 3 use texture 0, lists 4 to 7 texture
// 1, and so on, 64 selections an iteration.
constexpr int kListsPerState = 4;
constexpr int kSkinnedDrawsPerFrame = 16;

// The engine's benchmark hands these to APIDLLpolyListV as SVertex by a cast, and beginGLScene
// gives OpenGL the byte offsets 0, 12 and 24 with a stride of 32. Reordering or adding a field
// breaks both readers.
struct SBenchVertex {
    float x, y, z, nx, ny, nz, u, v;
};

// One small quad per list, spread over the target.
std::vector<SBenchVertex> quadVertices(int list) {
    // The modulus leaves room for the quad's 4 pixels, so none crosses the target's edge. List 13
    // starts at x = 65 % 60 = 5, y = 39. The places repeat after 60 lists, so later quads cover
    // earlier ones.
    float x = float((list * 5) % (kTarget - 4)), y = float((list * 3) % (kTarget - 4));
    return {{x, y, -0.5f, 0, 0, 1, 0, 0},
            {x + 4, y, -0.5f, 0, 0, 1, 1, 0},
            {x + 4, y + 4, -0.5f, 0, 0, 1, 1, 1},
            {x, y + 4, -0.5f, 0, 0, 1, 0, 1}};
}
const uint16_t kQuadIndices[6] = {0, 1, 2, 0, 2, 3};

// Filled by bringUp for the engine and by setUpGL for OpenGL. The same index holds the same texel
// bytes in both, so the two sides alternate between equal pictures.
int textureSlots[2];
GLuint glTextures[2];

// Waits until the GPU has drawn what was submitted, so that an engine iteration includes the
// drawing as an OpenGL one does. The end call belongs only to a begin that succeeded; without one
// nothing is waited for.
void finishGPU() {
    if (GXHostBeginDirectGL()) {
        glFinish();
        GXHostEndDirectGL();
    }
}

// Each benchmark calls this first, since a filter may leave out the others; only the first call
// does the work, and what it sets stays for the whole process.
void bringUp() {
    static bool up = false;
    if (up) {
        return;
    }
    up = true;
    OSSetVirtualTime(true);
    VIInit();
    setupScreen();
    // Static because the engine keeps the pointer after this function returns: 512 KiB, aligned to
    // 32 bytes.
    alignas(32) static float temp[0x80000 / sizeof(float)];
    CMini3D::tempVertexBuffer = temp;
    // Pixel coordinates with y running down: x = 0 gives -1 and x = 64 gives 1, y = 0 gives 1 and
    // y = 64 gives -1. The quads' z of -0.5 comes out as 0.5 - 1 = -0.5, inside GX's clip range of
    // -1 to 0.
    Mtx44 ortho = {{2.0f / kTarget, 0, 0, -1}, {0, -2.0f / kTarget, 0, 1}, {0, 0, -1, -1}, {0, 0, 0, 1}};
    std::memcpy(orthoProjectionMatrix, ortho, sizeof(Mtx44));
    std::memcpy(screenSpaceOrthoProjectionMatrix, ortho, sizeof(Mtx44));
    desiredProjectionMode = 1;
    for (int i = 0; i < 2; ++i) {
        PSMTXIdentity(posMatrix[i]);
        PSMTXIdentity(nrmMatrix[i]);
    }
    enableLighting = true;
    // A unit vector (0.36 + 0.64 = 1), and with the 0.7 below the same light that beginGLScene
    // gives its shader.
    CMini3D::iLightDir[0] = CVector(0.0f, -0.6f, -0.8f);
    lightR[0] = lightG[0] = lightB[0] = 0.7f;
    for (int t = 0; t < 2; ++t) {
        SAPITextureFormat f{};
        f.type = eTextureTypeGC32Bit;
        f.width = f.height = 8;
        textureSlots[t] = APIDLLallocateTexture(&f, false);
        CTexture& tex = textureList[textureSlots[t]];
        // One byte value fills the whole block, so the order in which the texture format stores
        // its texels makes no difference, and setUpGL can fill its textures with the same bytes.
        std::memset(tex.mTexels, t ? 0x80 : 0xF0, size_t(tex.mDataSize));
        // The texels were written through the processor's cache; GX reads textures from memory, so
        // they are flushed before a draw uses them.
        DCFlushRange(tex.mTexels, uint32_t(tex.mDataSize));
    }
}

// Needs bringUp first, which fills the projection matrix loaded here. Culling is off, as in
// beginGLScene, so the winding of the triangles cannot drop any on one side alone.
void setEngineView() {
    GXSetViewport(0, 0, kTarget, kTarget, 0, 1);
    GXSetScissor(0, 0, kTarget, kTarget);
    GXSetCullMode(GX_CULL_NONE);
    GXSetProjection(orthoProjectionMatrix, GX_ORTHOGRAPHIC);
}

// ---- The OpenGL side: one program, vertex buffers ------------------------------------------

const char* kVertexShader = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNrm;
layout(location = 2) in vec2 aTex;
uniform mat4 uProj;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
out vec3 vColor;
out vec2 vTex;
void main() {
    gl_Position = uProj * vec4(aPos, 1.0);
    vColor = min(uAmbient + uLightColor * max(dot(aNrm, -uLightDir), 0.0), vec3(1.0));
    vTex = aTex;
}
)";
const char* kFragmentShader = R"(#version 330 core
in vec3 vColor;
in vec2 vTex;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() { fragColor = texture(uTexture, vTex) * vec4(vColor, 1.0); }
)";

// The names are made once by setUpGL and shared by the OpenGL benchmarks until the process ends.
// They mean something only between GXHostBeginDirectGL and GXHostEndDirectGL.
struct SGLScene {
    GLuint program = 0, vao = 0, vbo = 0, ebo = 0;
    bool ready = false;
};
SGLScene gl;

GLuint compile(GLenum type, const char* source) {
    GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    return s;
}

// Opens and closes its own direct section, so call it before opening one. When the section cannot
// be opened nothing has been made and ready stays false, so a later call tries again.
bool setUpGL() {
    if (gl.ready) {
        return true;
    }
    if (!GXHostBeginDirectGL()) {
        return false;
    }
    gl.program = glCreateProgram();
    glAttachShader(gl.program, compile(GL_VERTEX_SHADER, kVertexShader));
    glAttachShader(gl.program, compile(GL_FRAGMENT_SHADER, kFragmentShader));
    glLinkProgram(gl.program);
    glGenVertexArrays(1, &gl.vao);
    glGenBuffers(1, &gl.vbo);
    glGenBuffers(1, &gl.ebo);
    glGenTextures(2, glTextures);
    for (int t = 0; t < 2; ++t) {
        std::vector<uint8_t> texels(8 * 8 * 4, uint8_t(t ? 0x80 : 0xF0));
        glBindTexture(GL_TEXTURE_2D, glTextures[t]);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 8, 8, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        // The default minifying filter wants mipmaps; with the single level uploaded here the
        // texture would be incomplete and would not sample its texels.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    }
    GXHostEndDirectGL();
    gl.ready = true;
    return true;
}

// Sets all the state its draws rely on, because the back end uses the same context between direct
// sections and may leave it otherwise. The caller must hold a direct section, and still has to
// fill the buffers and bind a texture.
void beginGLScene() {
    glViewport(0, 0, kTarget, kTarget);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glUseProgram(gl.program);
    // Column by column, as OpenGL reads it: the last four numbers are the translation. x = 0 gives
    // -1 and x = 64 gives 1; z passes unchanged.
    const float proj[16] = {2.0f / kTarget, 0, 0, 0, 0, 2.0f / kTarget, 0, 0, 0, 0, 1, 0, -1, -1, 0, 1};
    glUniformMatrix4fv(glGetUniformLocation(gl.program, "uProj"), 1, GL_FALSE, proj);
    glUniform3f(glGetUniformLocation(gl.program, "uLightDir"), 0.0f, -0.6f, -0.8f);
    glUniform3f(glGetUniformLocation(gl.program, "uLightColor"), 0.7f, 0.7f, 0.7f);
    glUniform3f(glGetUniformLocation(gl.program, "uAmbient"), 0.5f, 0.5f, 0.5f);
    glUniform1i(glGetUniformLocation(gl.program, "uTexture"), 0);
    glActiveTexture(GL_TEXTURE0);
    // The vertex array comes first, since it records the element buffer bound after it. The vertex
    // buffer must likewise be bound before the attribute pointers, each of which takes the buffer
    // bound at its call.
    glBindVertexArray(gl.vao);
    glBindBuffer(GL_ARRAY_BUFFER, gl.vbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gl.ebo);
    const GLsizei stride = sizeof(SBenchVertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(12));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(24));
}

// Both arguments are amounts for one iteration; the library multiplies them by the iterations and
// divides by the measured time. 256 lists in an iteration of 1 ms read as 256,000 lists/s.
void setRates(benchmark::State& state, double lists, double triangles) {
    state.counters["lists/s"] = benchmark::Counter(lists, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["tris/s"] = benchmark::Counter(triangles, benchmark::Counter::kIsIterationInvariantRate);
}

// ---- Immediate lists --------------------------------------------------------------------------

std::vector<std::vector<SBenchVertex>>& lists() {
    // Built by the first call and then shared, so both immediate benchmarks submit the same
    // vertices.
    static std::vector<std::vector<SBenchVertex>> all = [] {
        std::vector<std::vector<SBenchVertex>> v;
        for (int i = 0; i < kListsPerIteration; ++i) {
            v.push_back(quadVertices(i));
        }
        return v;
    }();
    return all;
}

void BM_ImmediateLists_Engine(benchmark::State& state) {
    bringUp();
    setEngineView();
    // Counts the shader programs built during this call alone. The library may call the function
    // several times while it settles the number of iterations, and the counter restarts each time.
    const int programsBefore = GXHostProgramCount();
    for (auto _ : state) {
        for (int i = 0; i < kListsPerIteration; ++i) {
            if (i % kListsPerState == 0) {
                APIDLLselectTexture(textureSlots[(i / kListsPerState) & 1], 0);
            }
            APIDLLpolyListV(reinterpret_cast<const SVertex*>(lists()[size_t(i)].data()), 4, kQuadIndices, 2, 0);
        }
        finishGPU();
    }
    setRates(state, kListsPerIteration, 2.0 * kListsPerIteration);
    state.counters["new programs"] = double(GXHostProgramCount() - programsBefore);
}
BENCHMARK(BM_ImmediateLists_Engine)->Unit(benchmark::kMicrosecond);

void BM_ImmediateLists_OpenGL(benchmark::State& state) {
    bringUp();
    if (!setUpGL()) {
        state.SkipWithError("no OpenGL context");
        return;
    }
    // The section stays open across the whole loop, as nothing inside calls the engine; the state
    // set here therefore holds for every iteration.
    GXHostBeginDirectGL();
    beginGLScene();
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(kQuadIndices), kQuadIndices, GL_STATIC_DRAW);
    for (auto _ : state) {
        for (int i = 0; i < kListsPerIteration; ++i) {
            if (i % kListsPerState == 0) {
                glBindTexture(GL_TEXTURE_2D, glTextures[(i / kListsPerState) & 1]);
            }
            const std::vector<SBenchVertex>& v = lists()[size_t(i)];
            // Gives the buffer a new store for each list, so the driver need not wait for the draw
            // still reading the old one. The attribute pointers stay valid because the buffer's
            // name does not change.
            glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(v.size() * sizeof(SBenchVertex)), v.data(), GL_STREAM_DRAW);
            glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
        }
        glFinish();
    }
    GXHostEndDirectGL();
    setRates(state, kListsPerIteration, 2.0 * kListsPerIteration);
}
BENCHMARK(BM_ImmediateLists_OpenGL)->Unit(benchmark::kMicrosecond);

// ---- Skinned packets ------------------------------------------------------------------------

constexpr int kGrid = 16; // 16 x 16 vertices, 450 triangles

struct SSkinnedScene {
    SSkinnedPacket packet;
    std::vector<uint8_t> storage;
    // Points into storage, at its first address that is a multiple of 64; resizing storage or
    // copying the scene would leave it pointing at the wrong memory.
    uint8_t* data = nullptr;
    CWiiBoneXForm bones[2];
    std::vector<uint16_t> indices;
};

SSkinnedScene& skinnedScene() {
    static SSkinnedScene* scene = [] {
        SSkinnedScene* s = new SSkinnedScene;
        for (int y = 0; y < kGrid; ++y) {
            for (int x = 0; x < kGrid; ++x) {
                SSkinnedVertex v;
                v.position[0] = float(x) * 3.0f;
                v.position[1] = float(y) * 3.0f;
                v.position[2] = 0.0f;
                v.normal[0] = v.normal[1] = 0.0f;
                v.normal[2] = 0.99f;
                // The weight moves from bone 0 at the left column to bone 1 at the right, and the
                // two always add up to 1. Each vertex names both bones, even where a weight is 0,
                // so the OpenGL side does equal work for each.
                float w = float(x) / float(kGrid - 1);
                v.influences = {{0, 1.0f - w}, {1, w}};
                v.s = v.t = 0;
                v.color0 = 0xFFFF;
                s->packet.vertices.push_back(v);
            }
        }
        for (int y = 0; y + 1 < kGrid; ++y) {
            for (int x = 0; x + 1 < kGrid; ++x) {
                // The corners of one cell: for the first, a = 0, b = 1, c = 16, d = 17, giving
                // triangles 0 1 17 and 0 17 16. The 15 x 15 cells make 450 triangles.
                uint16_t a = uint16_t(y * kGrid + x), b = uint16_t(a + 1), c = uint16_t(a + kGrid), d = uint16_t(c + 1);
                s->packet.triangles.insert(s->packet.triangles.end(), {a, b, d, a, d, c});
            }
        }
        s->indices = s->packet.triangles;
        s->packet.positionFraction = 6;
        s->packet.vertexFlags = kVtxNormal | kVtxColor0Alpha;
        std::vector<uint8_t> bytes = writeSkinnedPacket(s->packet);
        // The 64 spare bytes leave room for the shift to the boundary, at most 63: an address 16
        // past a multiple of 64 is moved on by 48, an aligned one by 0.
        s->storage.assign(bytes.size() + 64, 0);
        s->data = s->storage.data() + (64 - uintptr_t(s->storage.data()) % 64) % 64;
        std::memcpy(s->data, bytes.data(), bytes.size());
        s->bones[0] = CWiiBoneXForm{{{1, 0, 0, 2}, {0, 1, 0, 2}, {0, 0, 1, -0.5f}}};
        // A rotation (0.96 squared plus 0.28 squared is 1), so normals keep their length under it.
        // The grid's far corner (45, 45) lands at (34.6, 56.8), still inside the target.
        s->bones[1] = CWiiBoneXForm{{{0.96f, -0.28f, 0, 4}, {0.28f, 0.96f, 0, 1}, {0, 0, 1, -0.5f}}};
        return s;
    }();
    return *scene;
}

int skinnedTriangles() {
    return int(skinnedScene().packet.triangles.size() / 3);
}

// A frame: the same pose drawn many times (skinned once), then the frame end.
void BM_SkinnedFrame_Engine(benchmark::State& state) {
    bringUp();
    setEngineView();
    SSkinnedScene& s = skinnedScene();
    // Texture selections outlast a benchmark, so stage 0 is turned off here rather than left as
    // the immediate lists had it.
    APIDLLdisableTextureStage(0);
    int key = 1;
    for (auto _ : state) {
        // One key for all the draws of a frame and another for the next, so the pose is skinned
        // anew each frame and reused within it.
        CMini3D::boneCacheID = key;
        for (int i = 0; i < kSkinnedDrawsPerFrame; ++i) {
            APIDLLpolyListGCBoneVertex(s.data, int(s.packet.vertices.size()), nullptr, skinnedTriangles(), s.bones, 2,
                                       0);
        }
        finishGPU();
        APIDLLtoggle();
        // Runs from 1 to 1000 and back to 1, never reaching 0, the value put back after the loop.
        key = key % 1000 + 1;
    }
    CMini3D::boneCacheID = 0;
    setRates(state, kSkinnedDrawsPerFrame, double(kSkinnedDrawsPerFrame) * skinnedTriangles());
}
BENCHMARK(BM_SkinnedFrame_Engine)->Unit(benchmark::kMicrosecond);

// The same frame with OpenGL: skin once on the processor into a vertex buffer, draw it many
// times, then the same frame end.
void BM_SkinnedFrame_OpenGL(benchmark::State& state) {
    bringUp();
    if (!setUpGL()) {
        state.SkipWithError("no OpenGL context");
        return;
    }
    SSkinnedScene& s = skinnedScene();
    const size_t n = s.packet.vertices.size();
    std::vector<SBenchVertex> skinned(n);
    for (auto _ : state) {
        for (size_t v = 0; v < n; ++v) {
            const SSkinnedVertex& in = s.packet.vertices[v];
            float p[3] = {0, 0, 0}, q[3] = {0, 0, 0};
            for (const SSkinInfluence& inf : in.influences) {
                // Each bone's transformed position is added by its weight. The right column's
                // bottom vertex (45, 0) follows bone 1 alone: 0.96 * 45 + 4 = 47.2 and 0.28 * 45 +
                // 1 = 13.6. Normals leave out the translation in m[r][3].
                const float(*m)[4] = s.bones[inf.bone].m;
                for (int r = 0; r < 3; ++r) {
                    p[r] += inf.weight *
                            (m[r][0] * in.position[0] + m[r][1] * in.position[1] + m[r][2] * in.position[2] + m[r][3]);
                    q[r] += inf.weight * (m[r][0] * in.normal[0] + m[r][1] * in.normal[1] + m[r][2] * in.normal[2]);
                }
            }
            skinned[v] = SBenchVertex{p[0], p[1], p[2], q[0], q[1], q[2], 0, 0};
        }
        // The section is opened and closed within each frame because APIDLLtoggle below is the
        // back end's own work; the scene's state must then be set again every time.
        GXHostBeginDirectGL();
        beginGLScene();
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(n * sizeof(SBenchVertex)), skinned.data(), GL_STREAM_DRAW);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(s.indices.size() * 2), s.indices.data(), GL_STREAM_DRAW);
        glBindTexture(GL_TEXTURE_2D, glTextures[0]);
        for (int i = 0; i < kSkinnedDrawsPerFrame; ++i) {
            glDrawElements(GL_TRIANGLES, GLsizei(s.indices.size()), GL_UNSIGNED_SHORT, nullptr);
        }
        glFinish();
        GXHostEndDirectGL();
        APIDLLtoggle();
    }
    setRates(state, kSkinnedDrawsPerFrame, double(kSkinnedDrawsPerFrame) * skinnedTriangles());
}
BENCHMARK(BM_SkinnedFrame_OpenGL)->Unit(benchmark::kMicrosecond);

// The display copy of a frame (the EFB's 640 x 480 picture to an external frame buffer, and its
// clear) as the frame end issues it, alone: its cost on the main thread.
void BM_DisplayCopy(benchmark::State& state) {
    bringUp();
    int frame = 0;
    for (auto _ : state) {
        // Takes the two external frame buffers in turn. There is no wait for the GPU in the loop,
        // so the time is that of issuing the copy and flushing it.
        GXCopyDisp(frameBuffer[frame++ & 1], true);
        GXFlush();
    }
}
BENCHMARK(BM_DisplayCopy)->Unit(benchmark::kMicrosecond);

// The frame end alone, to subtract from both frames above.
void BM_FrameEnd(benchmark::State& state) {
    bringUp();
    for (auto _ : state) {
        APIDLLtoggle();
    }
}
BENCHMARK(BM_FrameEnd)->Unit(benchmark::kMicrosecond);

} // namespace

// Runs the registered benchmarks one after another in a single process, so the engine's state, the
// OpenGL objects and the skinned scene carry over from one to the next.
BENCHMARK_MAIN();
