// Particle systems: a particle system module owns the particles of one part of an effect; its
// children are particle sub-modules (emitters, behaviours, collisions, the meta effect,
// renderers) that plug into a fixed sequence of passes by flags. A particle record has no fixed
// layout: the system packs exactly the attributes its sub-modules ask for, in attribute order.
// Each effect instance has one block of records per system, in the instance's memory; records
// move as plain bytes (removal copies the last record into the hole), so no C++ object lives in
// a record: the animated-model attribute is an index into an object pool of the block.
#pragma once

#include "engine/media/effects/flarion_module.h"

#include <cstdint>

class CDeformableModelInstance;
class CVector;

enum EParticleAttrib : int32_t {
    eParticleAttribPosition = 0,                 // CVector, (0, 0, 0)
    eParticleAttribVelocity = 1,                 // CVector, feet per second, (0, 0, 0)
    eParticleAttribInitialSize = 2,              // CVector, (1, 1, 1)
    eParticleAttribCurrentSize = 3,              // CVector, (1, 1, 1)
    eParticleAttribAge = 4,                      // float seconds, 0
    eParticleAttribLifetime = 5,                 // float seconds, 3.4028235e38
    eParticleAttribOrientation = 6,              // CEulerAngles, zero
    eParticleAttribRotationRate = 7,             // CEulerAngles per second, zero
    eParticleAttribColor = 8,                    // ARGB, 0xFFFFFFFF
    eParticleAttribInitialAnimationFrame = 9,    // float, 0
    eParticleAttribCurrentAnimationFrame = 10,   // float, 0
    eParticleAttribChildEffectHandle = 11,       // effect handle, 0
    eParticleAttribDeformableModelInstance = 12, // int index into the block's model pool
    eParticleAttribPreviousPosition = 13,        // CVector, (0, 0, 0)
    eParticleAttribFlags = 14,                   // int, 0
    eParticleAttribCount = 15,
};

// An attribute's bit in a block's attribute mask.
constexpr uint32_t attribBit(EParticleAttrib attrib) {
    return 1u << attrib;
}

struct SParticleAttribInfo {
    const char* mTypeName;
    const char* mName;
    int32_t mSize; // bytes in a record
};
extern const SParticleAttribInfo attribInfo[eParticleAttribCount];

// Bits of CParticleSystemModule::mProcessFlags: the passes that call a sub-module.
enum EParticleProcessFlag : uint32_t {
    eParticleProcessDeath = 0x01,     // processDeath
    eParticleProcessEmission = 0x02,  // processEmission
    eParticleProcessPreMove = 0x04,   // processParticles before the particles move
    eParticleProcessPostMove = 0x08,  // processParticles after they move
    eParticleProcessNew = 0x10,       // processNew on each new particle
    eParticleProcessPostNew = 0x20,   // processPostNew on each new particle, after every processNew
    eParticleProcessPostDeath = 0x40, // processPostDeath on each particle removed
    eParticleProcessKeepOrder = 0x80, // no call: removals keep the records in order
};

// One system's particles for one effect instance, in the instance's data slot of the system:
// this header, then mCapacity records, in one block of instance memory. Live records are 0 to
// mCount − 1. The model pool (present only when the record has the animated-model attribute)
// is a separate block of mModelSlotCount object pointers, each object in instance memory too.
struct SParticleSystemInstance {
    int32_t mCapacity;
    int32_t mCount;
    int32_t mModelSlotCount;
    int32_t mUnused;
    CDeformableModelInstance** mModelSlots; // null entries are free

    char* records() { return reinterpret_cast<char*>(this + 1); }
};
constexpr int kParticleBlockHeaderSize = int(sizeof(SParticleSystemInstance));

// The field at `offset` of a particle record (an offset of its system's layout).
template <class T> inline T* particleField(char* particle, int32_t offset) {
    return reinterpret_cast<T*>(particle + offset);
}

class CEffectInstance;
class CParticleSystem;

// The base of particle sub-modules. A sub-module's parent is always its particle system.
class CParticleSystemModule : public CFlarionModule {
  public:
    CParticleSystemModule() : mAttribMask(0), mProcessFlags(0) {}

    // Empty: sub-modules are driven by their system's passes, and draw (renderers) on their own.
    void render(SDisplayListCallbackInfo* info, CEffectInstance* instance) override;
    void copyFrom(const CFlarionModule& other) override;

    // The passes, each empty here. processDeath gets record 0: a module walks the live records
    // and removes those that die, staying on the same address after a removal (the next record
    // has moved there). processParticles gets the time each record moves this frame (entry i for
    // record i) and record 0.
    virtual void processDeath(CEffectInstance* instance, SParticleSystemInstance* block, char* records);
    virtual void processEmission(CEffectInstance* instance, SParticleSystemInstance* block, float dt);
    virtual void processParticles(CEffectInstance* instance, SParticleSystemInstance* block, float* slices,
                                  char* records);
    virtual void processNew(CEffectInstance* instance, SParticleSystemInstance* block, float dt, char* particle);
    virtual void processPostNew(CEffectInstance* instance, SParticleSystemInstance* block, char* particle);
    virtual void processPostDeath(CEffectInstance* instance, SParticleSystemInstance* block, char* particle);

    // The attribute's address in the record, through the parent system's layout; null when the
    // record lacks it.
    CVector* attribVector(char* particle, EParticleAttrib attrib) const;
    float* attribFloat(char* particle, EParticleAttrib attrib) const;
    // age / lifetime; 0 when the lifetime is 0 or the record lacks either.
    float getAgeT(char* particle) const;
    CParticleSystem* system() const; // the parent

    uint32_t mAttribMask;   // the attributes the module reads or writes (bit n: attribute n)
    uint32_t mProcessFlags; // EParticleProcessFlag bits
};

class CParticleSystem : public CFlarionModule {
  public:
    CParticleSystem();

    EFlarionModuleType getType() const override { return eFlarionModule_ParticleSystem; }
    // The children, then the record layout and the reserve size.
    void cache() override;
    // One frame: emission (not for a released instance), time slices, moves, age, death.
    void process(float dt, CEffectInstance* instance) override;
    // An empty block of mInitialParticleAlloc records; false when the memory is short.
    bool setupInstance(CEffectInstance* instance) override;
    // Any model objects left, the pool and the block.
    void killInstance(CEffectInstance* instance) override;
    int getInstanceMemoryUsed(CEffectInstance* instance) override;
    int getMemorySizeInBytes() const override;
    // The module-base block, i32 particle size, i32 offset count N (more than 15 is the fatal
    // stop "Invalid particle attribute offset count %d.  The most is %d."), N i32 offsets.
    bool loadBinary(CInStream& stream) override;
    void copyFrom(const CFlarionModule& other) override;

    // The system's block for the instance; null when it has none.
    SParticleSystemInstance* getBlock(CEffectInstance* instance) const;
    // Appends one particle at its new values and runs the new-particle passes on it; null when
    // the block could not grow (nothing added). The block may move: callers reload it.
    char* addParticle(CEffectInstance* instance, SParticleSystemInstance* block, float dt);
    // Runs the post-death pass on the particle and removes it.
    void removeParticle(CEffectInstance* instance, SParticleSystemInstance* block, char* particle);
    // The post-death pass on every particle, then none left.
    void removeAllParticles(CEffectInstance* instance);
    int getParticleCount(CEffectInstance* instance) const;
    bool hasAttrib(EParticleAttrib attrib) const { return mAttribOffset[attrib] >= 0; }
    // Every present attribute to its new value; the animated-model index to -1 (addParticle
    // gives the particle its object).
    void resetParticle(char* particle) const;
    // The particle's animated model; null when the record has none.
    CDeformableModelInstance* getParticleModel(SParticleSystemInstance* block, const char* particle) const;
    // The record layout from the children's masks, then calculateInitialParticleAlloc.
    void calculateParticleFormat();
    // Records reserved per instance, from the lifetimes and emission of the children.
    void calculateInitialParticleAlloc();

    int32_t mParticleSize;                       // bytes of a record; -1 until laid out
    int32_t mAttribOffset[eParticleAttribCount]; // -1 when absent
    int32_t mInitialParticleAlloc;               // 0 until cached
    bool mKeepParticleOrder;

  private:
    bool giveParticleModel(CEffectInstance* instance, SParticleSystemInstance* block, char* particle);
    void dropParticleModel(CEffectInstance* instance, SParticleSystemInstance* block, char* particle);
};

// The body of a particle system in the effect file, after the module-base block: i32 record
// size, i32 offset count N (15), N i32 offsets (-1 absent). Both are recomputed by cache.
