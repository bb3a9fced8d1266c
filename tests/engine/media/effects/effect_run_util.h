// Shared pieces of the tests that run effects: loading written effect files, test modules that
// log what they are asked (sub-modules with chosen attributes and passes, renderers with a
// chosen box), adding modules to an effect by hand, and handing an effect to the manager's
// cache.
#pragma once

#include "engine/files/stream/stream_memory.h"
#include "engine/ground/math/bbox.h"
#include "engine/media/effects/effect.h"
#include "engine/media/effects/effect_instance.h"
#include "engine/media/effects/emitters.h"
#include "engine/media/effects/flarion.h"
#include "engine/media/effects/flarion_pool.h"
#include "engine/media/effects/float_variables.h"
#include "engine/media/effects/particle_system.h"
#include "engine/media/effects/shapes.h"
#include "tools/content/effect_writer.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

// A loaded effect, or null (with the reason) when the file was refused.
inline std::unique_ptr<CEffect> loadEffect(const std::string& bytes, std::string* error = nullptr) {
    auto effect = std::make_unique<CEffect>();
    CInStreamMemory in(bytes.data(), int(bytes.size()));
    String message;
    if (!effect->loadBinary(in, message)) {
        if (error) {
            *error = static_cast<const char*>(message);
        }
        return nullptr;
    }
    return effect;
}

inline std::unique_ptr<CEffect> loadEffect(const SEffectFileDesc& desc, std::string* error = nullptr) {
    return loadEffect(writeEffectFile(desc), error);
}

// Appends a module to the effect's list under `parent` (the effect when null), as the loader
// would have placed it.
inline CFlarionModule* addModule(CEffect& effect, CFlarionModule* module, CFlarionModule* parent = nullptr) {
    parent = parent ? parent : &effect;
    module->mEffect = &effect;
    module->mIndex = effect.mModuleCount;
    module->mParent = parent;
    effect.mModules[effect.mModuleCount++] = module;
    parent->mChildren[parent->mChildCount++] = module;
    return module;
}

// Prepares the effect and puts it in the manager's cache under the name; the cache owns it.
inline CEffect* adoptEffect(std::unique_ptr<CEffect> effect, const char* name) {
    CEffect* e = effect.release();
    e->mEffectName = name;
    cachedEffects.add(e);
    e->cache();
    return e;
}

// A particle sub-module with chosen attributes and passes; each pass runs its hook when one is
// set and is counted.
class CTestSubModule : public CParticleSystemModule {
  public:
    CTestSubModule(uint32_t attributes, uint32_t passes, EFlarionModuleType type = eFlarionModule_Color) : mType(type) {
        mAttribMask = attributes;
        mProcessFlags = passes;
    }
    EFlarionModuleType getType() const override { return mType; }
    int getMemorySizeInBytes() const override { return int(sizeof(*this)); }
    void processDeath(CEffectInstance* instance, SParticleSystemInstance* block, char* records) override {
        ++mDeathCalls;
        if (onDeath) {
            onDeath(instance, block, records);
        }
    }
    void processNew(CEffectInstance* instance, SParticleSystemInstance* block, float dt, char* particle) override {
        ++mNewCalls;
        if (onNew) {
            onNew(instance, block, dt, particle);
        }
    }
    void processParticles(CEffectInstance*, SParticleSystemInstance*, float*, char*) override { ++mMoveCalls; }
    void processPostDeath(CEffectInstance* instance, SParticleSystemInstance* block, char* particle) override {
        ++mPostDeathCalls;
        if (onPostDeath) {
            onPostDeath(instance, block, particle);
        }
    }
    CParticleSystem* system() const { return static_cast<CParticleSystem*>(mParent); }

    EFlarionModuleType mType;
    int mDeathCalls = 0;
    int mNewCalls = 0;
    int mMoveCalls = 0;
    int mPostDeathCalls = 0;
    std::function<void(CEffectInstance*, SParticleSystemInstance*, char*)> onDeath;
    std::function<void(CEffectInstance*, SParticleSystemInstance*, float, char*)> onNew;
    std::function<void(CEffectInstance*, SParticleSystemInstance*, char*)> onPostDeath;
};

// A renderer with a chosen box and display-list flags; draws append its tag to `drawn`. Like
// every renderer it is a particle sub-module, of no pass.
class CTestRenderer : public CParticleSystemModule {
  public:
    CTestRenderer(int tag, const CBoundingBox3D& box, std::vector<int>* drawn, int key = 1, uint32_t flags = 2)
        : mTag(tag), mBox(box), mFlags(flags), mDrawn(drawn) {
        mModuleFlags = kFlarionModuleFlag_Renderer;
        mRenderKey = key;
    }
    EFlarionModuleType getType() const override { return eFlarionModule_QuadRenderer; }
    int getMemorySizeInBytes() const override { return int(sizeof(*this)); }
    void calculateBoundingBox(CBoundingBox3D& box, CEffectInstance*) override { box = mBox; }
    uint32_t getDisplayListFlags() override { return mFlags; }
    void render(SDisplayListCallbackInfo*, CEffectInstance*) override { mDrawn->push_back(mTag); }

    int mTag;
    CBoundingBox3D mBox;
    uint32_t mFlags;
    std::vector<int>* mDrawn;
};

// The frames block of one effect frame, the usual start of an effect built by hand.
inline void giveEffectFrame(CEffect& effect) {
    std::string frames;
    writeFramesBlock(frames, {SRefFrameDesc{}});
    CInStreamMemory in(frames.data(), int(frames.size()));
    EXPECT_TRUE(effect.mFrames.loadBinary(in));
    effect.mFrame = effect.mFrames.getFrame(0);
}

// An effect of one frame and no modules, cached under the name: a stand-in for contact and
// child effects. Its instances run until released.
inline CEffect* cacheEmptyEffect(const char* name) {
    auto effect = std::make_unique<CEffect>();
    giveEffectFrame(*effect);
    return adoptEffect(std::move(effect), name);
}

// A variable owned by the effect.
template <class TVariable, class... TArgs> TVariable* ownedVariable(CEffect& effect, TArgs... args) {
    auto* v = new TVariable(args...);
    v->mEffect = &effect;
    effect.mVariables.add(v);
    return v;
}

// A float constant owned by the effect.
inline CFloatConstant* constantOf(CEffect& effect, float value) {
    return ownedVariable<CFloatConstant>(effect, value);
}

// An effect built by hand with one particle system, both in the effect's frame; modules are
// added before start(), which caches it as "rig" and starts an instance on the effect heap.
// Needs the manager running (CFlarionRun).
class SRig {
  public:
    SRig() : mOwned(std::make_unique<CEffect>()), effect(mOwned.get()) {
        giveEffectFrame(*effect);
        system = static_cast<CParticleSystem*>(addModule(*effect, new CParticleSystem));
        system->mFrame = effect->mFrames.getFrame(0);
    }
    // A point emitter at a rate (or in bursts of `count` every `interval` seconds), without speed.
    CEmitterModule* emitter(float rate, bool burst = false, float count = 1.0f, float interval = 1.0f) {
        auto* e = static_cast<CEmitterModule*>(addModule(*effect, new CEmitterModule, system));
        e->mFrame = effect->mFrames.getFrame(0);
        e->mShape = new CFlarionPoint;
        e->mUseNormal = false;
        e->mRate = constantOf(*effect, rate);
        e->mBurstMode = burst;
        e->mBurstCount = constantOf(*effect, count);
        e->mBurstInterval = constantOf(*effect, interval);
        return e;
    }
    CTestSubModule* sub(uint32_t attributes, uint32_t passes) {
        return static_cast<CTestSubModule*>(addModule(*effect, new CTestSubModule(attributes, passes), system));
    }
    // A module of the system, in the effect's frame.
    template <class TModule> TModule* module() {
        auto* m = static_cast<TModule*>(addModule(*effect, new TModule, system));
        m->mFrame = effect->mFrames.getFrame(0);
        return m;
    }
    // One particle added by hand, its new-particle passes run; null when the block is full.
    char* add() { return system->addParticle(instance(), block(), 0.0f); }
    // Caches and starts; the handle (0 when the start failed).
    int start(int group = 0, bool effectHeap = true) {
        if (mOwned) {
            adoptEffect(std::move(mOwned), "rig");
        }
        handle = gFlarion->startEffect("rig", group, effectHeap);
        return handle;
    }
    CEffectInstance* instance() const { return gFlarion->getEffectInstanceFromHandle(handle); }
    SParticleSystemInstance* block() const { return system->getBlock(instance()); }
    int count() const { return system->getParticleCount(instance()); }
    char* particle(int i) const { return block()->records() + i * system->mParticleSize; }
    CVector& vec(int i, EParticleAttrib a) const {
        return *reinterpret_cast<CVector*>(particle(i) + system->mAttribOffset[a]);
    }
    float& num(int i, EParticleAttrib a) const {
        return *reinterpret_cast<float*>(particle(i) + system->mAttribOffset[a]);
    }
    uint32_t& word(int i, EParticleAttrib a) const {
        return *reinterpret_cast<uint32_t*>(particle(i) + system->mAttribOffset[a]);
    }
    CEulerAngles& angles(int i, EParticleAttrib a) const {
        return *reinterpret_cast<CEulerAngles*>(particle(i) + system->mAttribOffset[a]);
    }

  private:
    std::unique_ptr<CEffect> mOwned;

  public:
    CEffect* effect;
    CParticleSystem* system = nullptr;
    int handle = 0;
};
