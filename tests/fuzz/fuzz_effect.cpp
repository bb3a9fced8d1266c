// Effect files: the input is a ".qfb" file. It loads or is refused with a message, or ends in
// one of the stops that a file of another version or a module tree the effect cannot hold is
// meant to end in; the variables of one that loads are looked up by name, and it is freed.
#include "engine/files/stream/stream_memory.h"
#include "engine/ground/strings/kstring.h"
#include "engine/media/effects/effect.h"
#include "tests/fuzz/fuzz_target.h"
#include "tools/content/effect_writer.h"

#include <memory>

namespace {

void run(const uint8_t* data, size_t size) {
    auto effect = std::make_unique<CEffect>();
    CInStreamMemory in(data, int(size));
    String error;
    if (!effect->loadBinary(in, error)) {
        FUZZ_CHECK(error[0] != 0);
        return;
    }
    FUZZ_CHECK(effect->mModuleCount >= 0 && effect->mChildCount <= effect->mModuleCount + 1);
    for (int i = 0; i < effect->mModuleCount; ++i) {
        FUZZ_CHECK(effect->mModules[i] != nullptr && effect->mModules[i]->mEffect == effect.get());
    }
    for (int i = 0; i < effect->mVariables.mCount; ++i) {
        FUZZ_CHECK(effect->mVariables[i] != nullptr);
        effect->getVariableFromName(effect->mVariables[i]->mName);
    }
}

// A system with an emitter, a colour curve and a quad renderer; a key-framed rate variable.
SEffectFileDesc particlesFile() {
    SEffectFileDesc file;
    file.dependencies = {"source.fx"};
    file.defaultDuration = 2.0f;
    SEffectVariableDesc rate;
    rate.numbers = {12.0f};
    file.variables = {rate};
    SModuleBaseDesc system;
    system.children = {1, 2, 3};
    SModuleBaseDesc emitter;
    emitter.shape.type = 3;
    emitter.shape.radii[0] = 2.0f;
    SEmitterDesc e;
    e.rate = 0;
    SColorCurveDesc fade;
    fade.type = 1;
    fade.keys = {{0.0f, 1.0f, 1.0f, 1.0f, 1.0f}, {1.0f, 0.0f, 1.0f, 0.5f, 0.0f}};
    SQuadRendererDesc quads;
    quads.texture = "fx\\Glow";
    file.modules = {particleSystemModule(system), emitterModule(emitter, e), colorModule(SModuleBaseDesc{}, fade),
                    quadRendererModule(SModuleBaseDesc{}, quads)};
    file.effect.children = {0};
    return file;
}

// Two reference frames and a meta effect beside a skeletal emitter's system.
SEffectFileDesc framesFile() {
    SEffectFileDesc file;
    SRefFrameDesc orient;
    orient.type = 5;
    orient.parentFrame = 0;
    file.frames = {SRefFrameDesc{}, orient};
    SModuleBaseDesc system;
    system.frame = 1;
    system.children = {1};
    SSkeletalEmitterDesc skeletal;
    skeletal.bones = {{0, 2.0f, 4.0f}, {1, 0.5f, 8.0f}};
    SMetaEffectDesc meta;
    meta.effect = "Spark";
    file.modules = {particleSystemModule(system), skeletalEmitterModule(SModuleBaseDesc{}, skeletal),
                    metaEffectModule(SModuleBaseDesc{}, meta)};
    file.effect.children = {0, 2};
    return file;
}

void seeds(FuzzSeeds& out) {
    out.push_back({"particles", writeEffectFile(particlesFile())});
    out.push_back({"frames", writeEffectFile(framesFile())});
    out.push_back({"empty", writeEffectFile(SEffectFileDesc{})});
}

// The stops the loaders make on a file of another version, a module or frame tree the effect
// cannot hold, a variable or reference frame of a type the effect has no class for (named an
// allocation failure, as the factories report it), a variable reference of the wrong kind, or a
// dependency list that runs off.
const char* const kStops[] = {"Invalid effect version",
                              "Invalid effect module count",
                              "Invalid effect module type",
                              "Variable with",
                              "Reference frame",
                              "createNewReferenceFrame() - Out of memory",
                              "FLARION - Out of memory",
                              "Unknown Flarion shape type",
                              "Wrong CDynamicFloat binary version",
                              "Wrong CWaveformControl binary version",
                              "Wrong CKeyFrameControl binary version",
                              "Wrong CKeyFramedARGB binary version",
                              "Invalid skeletal emitter bone count",
                              "Invalid particle attribute offset count",
                              "Corrupt skipping asset build dependency list",
                              nullptr};
const SFuzzTarget kTarget = {"effect", nullptr, run, seeds, kStops, nullptr};
const CFuzzRegistration theRegistration(kTarget);

} // namespace
