// One frame of a particle effect at about 4,000 live particles: a sphere emitter, lifetime,
// acceleration, drag, size and colour curves over the particles' life and a quad renderer sorted
// back to front. The engine processes the written effect and builds its quads (the back end's
// quad slot takes them and does nothing); beside it the same motion, curves, sort and vertex
// output written as a plain loop over an array of structs, the floor. Both run at 60 frames a
// second from a steady state; the time per iteration is the time per frame.
#include "engine/files/stream/stream_memory.h"
#include "engine/ground/math/vector.h"
#include "engine/ground/strings/kstring.h"
#include "engine/media/effects/effect.h"
#include "engine/media/effects/effect_instance.h"
#include "engine/media/effects/flarion.h"
#include "engine/media/effects/flarion_pool.h"
#include "engine/media/effects/particle_system.h"
#include "engine/render/backend/api_table.h"
#include "engine/render/mini3d.h"
#include "engine/render/render_context.h"
#include "engine/render/vertex_types.h"
#include "engine/scene/display_list.h"
#include "tests/support/flarion_fixture.h"
#include "tests/support/temp_vertex_buffer.h"
#include "tests/support/texture_cache_setup.h"
#include "tools/content/effect_writer.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

constexpr float kDt = 1.0f / 60.0f;
constexpr float kRate = 2000.0f; // particles a second
constexpr float kLifetime = 2.0f;
constexpr float kSpeed = 5.0f; // out of the unit sphere
constexpr float kGravity = -10.0f;
constexpr float kDrag = 0.5f;
constexpr float kHalfSize = 0.2f;
// 180 frames are 3 seconds against a lifetime of 2, so births and deaths balance at about 2000 × 2
// = 4,000 particles before timing starts.
constexpr int kWarmUpFrames = 180; // past one lifetime: a steady count

// Size: ×1 at birth to ×3 at death. Colour: opaque orange to transparent red.
constexpr float kSizeKeys[2][2] = {{0.0f, 1.0f}, {1.0f, 3.0f}};
// Each key is time, alpha, red, green, blue. The floor loop reads the channels from index 1 on and
// packs them in this order.
constexpr float kColourKeys[2][5] = {{0.0f, 1.0f, 1.0f, 0.5f, 0.0f}, {1.0f, 0.0f, 1.0f, 0.0f, 0.0f}};

// Modules refer to variables and to other modules by index, so the order of both lists below is
// part of the effect: moving an entry means changing each index that points at it.
SEffectFileDesc benchEffect() {
    SEffectFileDesc file;
    auto number = [](float value) {
        SEffectVariableDesc v;
        v.numbers = {value};
        return v;
    };
    SEffectVariableDesc gravity;
    gravity.type = 13;
    gravity.numbers = {0.0f, kGravity, 0.0f};
    SEffectVariableDesc size;
    size.type = 9;
    SDynamicFloatDesc curve;
    curve.type = 1;
    curve.keyFrames.type = 1;
    curve.keyFrames.keys = {{kSizeKeys[0][0], kSizeKeys[0][1]}, {kSizeKeys[1][0], kSizeKeys[1][1]}};
    size.curves = {curve};
    // 0 rate, 1 lifetime, 2 gravity, 3 drag, 4 size curve, 5 speed, 6 half size
    file.variables = {number(kRate), number(kLifetime), gravity,          number(kDrag),
                      size,          number(kSpeed),    number(kHalfSize)};
    SModuleBaseDesc system;
    system.frame = 0;
    // Indices into file.modules, where entry 0 is this system itself and 1 to 8 are the modules
    // after it.
    system.children = {1, 2, 3, 4, 5, 6, 7, 8};
    SModuleBaseDesc emitter;
    emitter.frame = 0;
    emitter.shape.type = 3;
    emitter.shape.surfaceOnly = 1;
    SEmitterDesc emission;
    // These two are variable indices and not values: variable 5 holds the speed, variable 0 the
    // rate.
    emission.normalSpeed = 5;
    emission.rate = 0;
    SModuleBaseDesc inFrame;
    inFrame.frame = 0;
    SColorCurveDesc colours;
    colours.type = 1;
    for (const auto& k : kColourKeys) {
        colours.keys.push_back({k[0], k[1], k[2], k[3], k[4]});
    }
    SQuadRendererDesc quads;
    quads.texture = "white.tga";
    quads.sortMode = 1;
    file.modules = {particleSystemModule(system),
                    emitterModule(emitter, emission),
                    variableModule(8, inFrame, 1),
                    initialSizeModule(inFrame, {1, -3, 6, 6}),
                    variableModule(9, inFrame, 2),
                    dragModule(inFrame, {3, 0}),
                    sizeMultiplierModule(inFrame, {4, 4, -3}),
                    colorModule(inFrame, colours),
                    quadRendererModule(inFrame, quads)};
    // Module 0, the particle system, is the effect's only direct child.
    file.effect.children = {0};
    return file;
}

// Put in the quad slot while the engine benchmark runs, so the measured frame ends at the
// hand-over of the vertices. It reads none of its arguments.
int ignoreQuads(const CVertexDesc*, const void*, int, int) {
    return 1;
}

void BM_EffectFrame(benchmark::State& state) {
    CTextureCacheSetup textures;
    CTempVertexBuffer scratch;
    // The slot is global, so the saved pointer has to be put back on both ways out, the failed
    // load and the normal end.
    auto savedQuads = pAPIDLLquadList;
    pAPIDLLquadList = ignoreQuads;
    CMini3D::setViewPosition(CVector(0, 0, -30));
    CMini3D::setViewOrientation(kMatrixIdentity);
    CMini3D::setOrigin(CVector(0, 0, 0));
    {
        // Lives in an inner block so that, on the normal way out, the run is torn down while the
        // quad slot still points at ignoreQuads.
        CFlarionRun run;
        const std::string bytes = writeEffectFile(benchEffect());
        auto* effect = new CEffect;
        CInStreamMemory in(bytes.data(), int(bytes.size()));
        String error;
        // On failure the effect has not been added to the cache yet, so it is deleted here; after
        // the add below this function no longer deletes it.
        if (!effect->loadBinary(in, error)) {
            state.SkipWithError(static_cast<const char*>(error));
            delete effect;
            pAPIDLLquadList = savedQuads;
            return;
        }
        // Has to match the name given to startEffect below.
        effect->mEffectName = "fountain";
        cachedEffects.add(effect);
        effect->cache();
        const int handle = gFlarion->startEffect("fountain", 0, false); // more than the effect heap holds
        CEffectInstance* instance = gFlarion->getEffectInstanceFromHandle(handle);
        // The cast and the index 8 below rely on the module order in benchEffect: the system comes
        // first and the quad renderer last.
        auto* system = static_cast<CParticleSystem*>(effect->mModules[0]);
        CFlarionModule* renderer = effect->mModules[8];
        SDisplayListCallbackInfo info{};
        info.reset();
        // Brings the effect to its steady count outside the timed loop, without rendering.
        for (int i = 0; i < kWarmUpFrames; ++i) {
            gFlarion->process(kDt, 0);
        }
        for (auto _ : state) {
            gFlarion->process(kDt, 0);
            renderer->render(&info, instance);
        }
        state.counters["particles"] = double(system->getParticleCount(instance));
    }
    pAPIDLLquadList = savedQuads;
}

// ---- The floor --------------------------------------------------------------------------------

struct SFloorParticle {
    CVector position;
    CVector velocity;
    CVector size;
    float age;
    uint32_t colour;
};

// The particles carry over from frame to frame, while order and vertices are rebuilt each time.
// Keeping them as members reuses their memory, so a steady frame hardly allocates.
struct SFloorEffect {
    std::vector<SFloorParticle> particles;
    std::vector<SD3DLVertex> vertices;
    std::vector<std::pair<float, int>> order;
    float carry = 0.0f;
    // Must not be zero: the xorshift in unit() would then return zero for ever.
    uint32_t seed = 12345u;

    // Advances a 32-bit xorshift and keeps the top 24 bits, which a float holds exactly. The
    // result is in [0, 1) and cannot round up to 1.
    float unit() {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        return float(seed >> 8) * (1.0f / 16777216.0f);
    }
    // Clamps and then truncates, so 0.5 gives 127 and not 128.
    static uint32_t channel(float c) { return c <= 0.0f ? 0u : c >= 1.0f ? 255u : uint32_t(255.0f * c); }

    void frame(const CVector& eye) {
        // Emission: rate × dt a frame, the remainder carried, on the unit sphere moving outward.
        carry += kRate * kDt;
        // 2000 / 60 is 33.33 births a frame, so the loop runs 33 times in most frames and 34 in
        // about every third.
        while (carry >= 1.0f) {
            carry -= 1.0f;
            // A uniform z with a uniform angle spreads points evenly over a sphere's surface. As z
            // stays within [-1, 1), the square root below never gets a negative number.
            const float z = 2.0f * unit() - 1.0f;
            const float angle = 6.2831853f * unit();
            const float r = std::sqrt(1.0f - z * z);
            const CVector normal(r * std::cos(angle), r * std::sin(angle), z);
            // The white colour is only a placeholder: the update below runs over new particles too
            // and replaces it in the same frame.
            particles.push_back({normal, normal * kSpeed, CVector(kHalfSize, kHalfSize, 0), 0.0f, 0xFFFFFFFFu});
        }
        const CVector gravity(0.0f, kGravity * kDt, 0.0f);
        const float slowed = 1.0f - kDrag * kDt;
        for (SFloorParticle& p : particles) {
            // Uses the age before this frame's step. Particles that reached the lifetime were
            // removed last frame, so t stays below 1 and the curves need no clamp. At age 1, t is
            // 0.5, the scale 2 and the half size 0.4.
            const float t = p.age / kLifetime;
            const float scale = kSizeKeys[0][1] + (kSizeKeys[1][1] - kSizeKeys[0][1]) * t;
            p.size = CVector(kHalfSize * scale, kHalfSize * scale, 0.0f);
            float c[4];
            for (int k = 0; k < 4; ++k) {
                c[k] = kColourKeys[0][k + 1] + (kColourKeys[1][k + 1] - kColourKeys[0][k + 1]) * t;
            }
            // Packs alpha, red, green, blue from the top byte down. Halfway through life the
            // channels are 0.5, 1, 0.25, 0, which gives 0x7FFF3F00.
            p.colour = channel(c[0]) << 24 | channel(c[1]) << 16 | channel(c[2]) << 8 | channel(c[3]);
            // Gravity is added before drag, and the position then moves by the new velocity;
            // another order would give a different path.
            p.velocity = (p.velocity + gravity) * slowed;
            p.position += p.velocity * kDt;
            p.age += kDt;
        }
        for (size_t i = 0; i < particles.size();) {
            if (particles[i].age >= kLifetime) {
                // Fills the gap with the last particle instead of shifting the rest. The index
                // stays put because the particle moved in has not been checked yet. Changing the
                // order does no harm, as drawing order is sorted afresh below.
                particles[i] = particles.back();
                particles.pop_back();
            } else {
                ++i;
            }
        }
        // Back to front, then four corners each.
        order.resize(particles.size());
        for (size_t i = 0; i < particles.size(); ++i) {
            // Depth is the distance along z only, which suits an eye looking down that axis: from
            // z = -30 a particle at z = 1 has depth 31. The index travels with it, so the sort
            // moves small pairs and not whole particles.
            order[i] = {particles[i].position.z - eye.z, int(i)};
        }
        std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        // Sized before the write pointer is taken, with exactly four vertices for each particle,
        // so the loop below fills the array to its end.
        vertices.resize(4 * particles.size());
        SD3DLVertex* v = vertices.data();
        for (const auto& entry : order) {
            const SFloorParticle& p = particles[size_t(entry.second)];
            const float dx[4] = {-p.size.x, p.size.x, p.size.x, -p.size.x};
            const float dy[4] = {p.size.y, p.size.y, -p.size.y, -p.size.y};
            const float us[4] = {1, 0, 0, 1};
            const float vs[4] = {0, 0, 1, 1};
            for (int k = 0; k < 4; ++k) {
                *v++ = {p.position.x + dx[k], p.position.y + dy[k], p.position.z, 0, p.colour, 0, us[k], vs[k]};
            }
        }
        // Keeps the compiler from dropping the vertex writes, which nothing else reads.
        benchmark::DoNotOptimize(vertices.data());
    }
};

void BM_EffectFrameFloor(benchmark::State& state) {
    SFloorEffect effect;
    const CVector eye(0, 0, -30);
    // The same warm-up as the engine's benchmark, so both are timed at about the same particle
    // count.
    for (int i = 0; i < kWarmUpFrames; ++i) {
        effect.frame(eye);
    }
    for (auto _ : state) {
        effect.frame(eye);
    }
    state.counters["particles"] = double(effect.particles.size());
}

// Shown in microseconds; a whole frame at 60 a second is about 16,667 of them.
BENCHMARK(BM_EffectFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EffectFrameFloor)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
