// Particle systems: the record layout, the reserve size, the per-instance block and its growth,
// the frame's passes, adding and removing particles, and the animated-model pool (see
// particle_system.h).
#include "engine/media/effects/particle_system.h"

#include "engine/files/stream/little_endian_read.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/diagnostics/profile.h"
#include "engine/ground/math/scalar_helpers.h"
#include "engine/media/anim/deformable_model_instance.h"
#include "engine/media/effects/effect_body_read.h"
#include "engine/media/effects/effect_instance.h"
#include "engine/media/effects/emitters.h"
#include "engine/media/effects/float_variables.h"
#include "engine/media/effects/particle_behaviours.h"
#include "engine/media/effects/shapes.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <new>

// The table is indexed by EParticleAttrib, so its rows must stay in that order.
// calculateParticleFormat steps offsets by the sizes here, so each size must match the type later
// read through particleField. With all fifteen attributes present a record takes 116 bytes, and
// since each size is a multiple of 4, so is each offset it yields.
const SParticleAttribInfo attribInfo[eParticleAttribCount] = {
    {"CVector", "position", 12},
    {"CVector", "velocity", 12},
    {"CVector", "initialSize", 12},
    {"CVector", "currentSize", 12},
    {"float", "age", 4},
    {"float", "lifetime", 4},
    {"CEulerAngles", "orientation", 12},
    {"CEulerAngles", "rotationRate", 12},
    {"unsigned int", "color", 4},
    {"float", "initialAnimationFrame", 4},
    {"float", "currentAnimationFrame", 4},
    {"int", "childEffectHandle", 4},
    {"CDeformableModelInstance", "deformableModelInstance", 4}, // an index into the model pool
    {"CVector", "previousPosition", 12},
    {"int", "flags", 4},
};

namespace {

// The first tag spans nearly the whole of CParticleSystem::process, and the six after it time
// phases nested inside it. Emission, the time slices and the previous-position copy have no tag of
// their own and show up only in the first.
ProfileTag profileTag_systemProcess("CParticleSystem_process");
ProfileTag profileTag_premove("CParticleSystem_process_premove");
ProfileTag profileTag_vel("CParticleSystem_process_vel");
ProfileTag profileTag_rot("CParticleSystem_process_rot");
ProfileTag profileTag_age("CParticleSystem_process_age");
ProfileTag profileTag_postmove("CParticleSystem_process_postmove");
ProfileTag profileTag_death("CParticleSystem_process_death");

// resetParticle gives this to a new particle's lifetime. Until a module sets a real one, getAgeT
// stays practically at 0, as even an age of 1000 seconds divides to almost nothing.
constexpr float kLargestFloat = 3.4028235e38f;

CParticleSystemModule* subModule(CFlarionModule* child) {
    // The effect refuses a particle system whose children are not particle sub-modules.
    return static_cast<CParticleSystemModule*>(child);
}

// A disabled child is left out of each pass, yet calculateParticleFormat still counts its
// attributes and its keep-order flag. Switching a child on or off therefore leaves the record
// layout unchanged.
bool takesPass(const CFlarionModule* child, uint32_t pass) {
    return child->mEnabled && (static_cast<const CParticleSystemModule*>(child)->mProcessFlags & pass);
}

} // namespace

// ---- Sub-module base ------------------------------------------------------------------------

void CParticleSystemModule::render(SDisplayListCallbackInfo*, CEffectInstance*) {}

// The cast is unchecked, so the source must itself be a particle sub-module.
void CParticleSystemModule::copyFrom(const CFlarionModule& other) {
    CFlarionModule::copyFrom(other);
    const auto& from = static_cast<const CParticleSystemModule&>(other);
    mAttribMask = from.mAttribMask;
    mProcessFlags = from.mProcessFlags;
}

// An override alone is not enough to receive a pass: the system calls these only when the matching
// bit is set in mProcessFlags. A bit set without an override just reaches one of these empty
// bodies.
void CParticleSystemModule::processDeath(CEffectInstance*, SParticleSystemInstance*, char*) {}
void CParticleSystemModule::processEmission(CEffectInstance*, SParticleSystemInstance*, float) {}
void CParticleSystemModule::processParticles(CEffectInstance*, SParticleSystemInstance*, float*, char*) {}
void CParticleSystemModule::processNew(CEffectInstance*, SParticleSystemInstance*, float, char*) {}
void CParticleSystemModule::processPostNew(CEffectInstance*, SParticleSystemInstance*, char*) {}
void CParticleSystemModule::processPostDeath(CEffectInstance*, SParticleSystemInstance*, char*) {}

// Only the presence of the attribute is checked, not its type. Callers must ask here for vector
// attributes and use attribFloat for the 4-byte float ones, and must test for null unless their
// own mask guarantees the attribute.
CVector* CParticleSystemModule::attribVector(char* particle, EParticleAttrib attrib) const {
    const int32_t offset = static_cast<const CParticleSystem*>(mParent)->mAttribOffset[attrib];
    return offset < 0 ? nullptr : particleField<CVector>(particle, offset);
}

float* CParticleSystemModule::attribFloat(char* particle, EParticleAttrib attrib) const {
    const int32_t offset = static_cast<const CParticleSystem*>(mParent)->mAttribOffset[attrib];
    return offset < 0 ? nullptr : particleField<float>(particle, offset);
}

CParticleSystem* CParticleSystemModule::system() const {
    return static_cast<CParticleSystem*>(mParent);
}

// An age of 0.5 with a lifetime of 2 gives 0.25. The ratio is not clamped: it passes 1 once the
// age exceeds the lifetime, and is negative for a newborn whose age still holds minus its share of
// the frame.
float CParticleSystemModule::getAgeT(char* particle) const {
    const float* age = attribFloat(particle, eParticleAttribAge);
    const float* lifetime = attribFloat(particle, eParticleAttribLifetime);
    if (!age || !lifetime || *lifetime == 0.0f) {
        return 0.0f;
    }
    return *age / *lifetime;
}

// ---- The system -----------------------------------------------------------------------------

CParticleSystem::CParticleSystem() : mParticleSize(-1), mInitialParticleAlloc(0), mKeepParticleOrder(false) {
    mModuleFlags = kFlarionModuleFlag_Container;
    // Before a layout is loaded or calculated, -1 makes hasAttrib false and the attribute getters
    // return null for each attribute.
    for (int32_t& offset : mAttribOffset) {
        offset = -1;
    }
}

int CParticleSystem::getMemorySizeInBytes() const {
    return int(sizeof(*this)) + (mShape ? mShape->getMemorySizeInBytes() : 0);
}

bool CParticleSystem::loadBinary(CInStream& stream) {
    if (!CFlarionModule::loadBinary(stream) || !readLittleEndianInt(stream, &mParticleSize)) {
        return false;
    }
    int32_t count = 0;
    if (!readLittleEndianInt(stream, &count)) {
        return false;
    }
    // The offsets land in a fixed array: a longer list would write past it.
    if (count < 0 || count > eParticleAttribCount) {
        GTFO("Invalid particle attribute offset count %d.  The most is %d.", count, int(eParticleAttribCount));
    }
    // A list shorter than the array leaves the remaining offsets as they were, which is -1 in a
    // newly constructed system.
    for (int32_t i = 0; i < count; ++i) {
        if (!readLittleEndianInt(stream, &mAttribOffset[i])) {
            return false;
        }
    }
    return true;
}

// The calculated layout and reserve are copied too, so the copy agrees with its source without
// running cache first.
void CParticleSystem::copyFrom(const CFlarionModule& other) {
    CFlarionModule::copyFrom(other);
    const auto& from = static_cast<const CParticleSystem&>(other);
    mParticleSize = from.mParticleSize;
    std::memcpy(mAttribOffset, from.mAttribOffset, sizeof(mAttribOffset));
    mInitialParticleAlloc = from.mInitialParticleAlloc;
    mKeepParticleOrder = from.mKeepParticleOrder;
}

// The base call comes first because the layout and the reserve are worked out from the children.
void CParticleSystem::cache() {
    CFlarionModule::cache();
    calculateParticleFormat();
}

// Children asking for position, age, lifetime and color give offsets 0, 12, 16 and 20 and a record
// of 24 bytes. The record size is the stride for walking each block, so the layout must not change
// while an instance still holds records packed with the old one.
void CParticleSystem::calculateParticleFormat() {
    mKeepParticleOrder = false;
    uint32_t mask = 0;
    for (int i = 0; i < mChildCount; ++i) {
        const CParticleSystemModule* child = subModule(mChildren[i]);
        mask |= child->mAttribMask;
        if (child->mProcessFlags & eParticleProcessKeepOrder) {
            mKeepParticleOrder = true;
        }
    }
    mParticleSize = 0;
    for (int n = 0; n < eParticleAttribCount; ++n) {
        if (mask & (1u << n)) {
            mAttribOffset[n] = mParticleSize;
            mParticleSize += attribInfo[n].mSize;
        } else {
            mAttribOffset[n] = -1;
        }
    }
    // This has to follow the packing, since the upper limit on the reserve is derived from the
    // finished record size.
    calculateInitialParticleAlloc();
}

// The result is only a starting capacity, as addParticle grows a full block. It estimates the
// particles alive at once from the longest lifetime and the highest emission, plus about a
// fifteenth of a second of extra emission as headroom.
void CParticleSystem::calculateInitialParticleAlloc() {
    float lifetime = -1.0f;
    for (int i = 0; i < mChildCount; ++i) {
        if (mChildren[i]->getType() == eFlarionModule_Lifetime) {
            const float most = static_cast<const CLifetimeModule*>(mChildren[i])->mLifetime->getMax();
            lifetime = most > lifetime ? most : lifetime;
        }
    }
    // The start value of -1 survives when no lifetime module raises it, so an exact comparison is
    // enough. Without a lifetime the emission rate says nothing about how many particles coexist,
    // and a flat 32 is reserved.
    if (lifetime == -1.0f) {
        mInitialParticleAlloc = 32;
        debugPrintf("No lifetime module\n");
        return;
    }
    // Sums in double and ends within what one block can hold, so that a file's extreme rates
    // cannot overflow the count (such a block then fails to fit, and the instance to start).
    double total = 0.0;
    for (int i = 0; i < mChildCount; ++i) {
        const CFlarionModule* child = mChildren[i];
        if (child->getType() == eFlarionModule_Emitter) {
            const auto* emitter = static_cast<const CEmitterModule*>(child);
            if (emitter->mBurstMode) {
                const double n = emitter->mBurstCount->getMax();
                double interval = emitter->mBurstInterval->getMin();
                // A zero or negative interval would break the divisions below, so it counts as a
                // thirtieth of a second. Bursts of 10 with a lifetime of 1 second then reserve 300
                // plus 20 records.
                if (interval <= 0.0) {
                    interval = double(1.0f / 30.0f);
                }
                // Bursts of 10 every 0.5 seconds with a lifetime of 2 seconds make 4 overlapping
                // bursts, or 40 records. The next line adds one more burst of 10 as headroom,
                // giving 50.
                total += std::ceil(n * std::ceil(double(lifetime) / interval));
                total += std::ceil(n * std::ceil(1.0 / (15.0 * interval)));
            } else {
                const double rate = emitter->mRate->getMax();
                // A rate of 20 per second and a lifetime of 2 seconds give 40 records, and the
                // next line rounds 20 / 15 up to 2 more, giving 42.
                total += std::ceil(rate * double(lifetime));
                total += std::ceil(rate / 15.0);
            }
        } else if (child->getType() == eFlarionModule_SkeletalEmitter) {
            // A skeletal emitter adds a fixed amount, whatever its settings or the lifetime.
            total += 150.0;
        }
    }
    // The limit keeps header plus records within an int, which is how setupInstance computes the
    // allocation. Dividing by at least 1 covers a system whose children ask for no attributes,
    // where the record size is 0.
    const double most = double(INT_MAX - kParticleBlockHeaderSize) / double(mParticleSize > 0 ? mParticleSize : 1);
    mInitialParticleAlloc = total < 0.0 ? 0 : total > most ? int(most) : int(total);
}

SParticleSystemInstance* CParticleSystem::getBlock(CEffectInstance* instance) const {
    return mIndex >= 0 && mIndex < CEffectInstance::kMaxModules
               ? static_cast<SParticleSystemInstance*>(instance->mModuleData[mIndex])
               : nullptr;
}

bool CParticleSystem::setupInstance(CEffectInstance* instance) {
    // A system not yet laid out has a record size of -1, which is taken as 0 here so the request
    // never drops below the header.
    const int size = mParticleSize > 0 ? mParticleSize : 0;
    auto* block = static_cast<SParticleSystemInstance*>(
        instance->allocInstanceMemory(kParticleBlockHeaderSize + size * mInitialParticleAlloc));
    // The slot is written before the test, so a failed allocation leaves null there. getBlock then
    // reports no block, and process and the count and memory queries treat the instance as having
    // no particles.
    instance->mModuleData[mIndex] = block;
    if (!block) {
        return false;
    }
    // Only the header is initialised. The records stay raw memory until addParticle resets them
    // one at a time.
    block->mCapacity = mInitialParticleAlloc;
    block->mCount = 0;
    block->mModelSlotCount = 0;
    block->mUnused = 0;
    block->mModelSlots = nullptr;
    return true;
}

void CParticleSystem::killInstance(CEffectInstance* instance) {
    if (SParticleSystemInstance* block = getBlock(instance)) {
        // The walk goes over pool slots rather than particles, so it needs no record contents. No
        // post-death pass is run here; a caller that wants one uses removeAllParticles beforehand.
        // The models were built by placement new, hence the explicit destructor before the memory
        // is given back.
        for (int i = 0; i < block->mModelSlotCount; ++i) {
            if (CDeformableModelInstance* model = block->mModelSlots[i]) {
                model->~CDeformableModelInstance();
                instance->freeInstanceMemory(model);
            }
        }
        instance->freeInstanceMemory(block->mModelSlots);
    }
    // The base comes last because the loop above still reads the pool through the block.
    CFlarionModule::killInstance(instance);
}

int CParticleSystem::getInstanceMemoryUsed(CEffectInstance* instance) {
    SParticleSystemInstance* block = getBlock(instance);
    if (!block) {
        return 0;
    }
    // Reserved records are counted, not live ones: a capacity of 42 with 24-byte records adds 1008
    // bytes even when no particle exists.
    int bytes = kParticleBlockHeaderSize + mParticleSize * block->mCapacity;
    bytes += block->mModelSlotCount * int(sizeof(CDeformableModelInstance*));
    for (int i = 0; i < block->mModelSlotCount; ++i) {
        if (block->mModelSlots[i]) {
            bytes += int(sizeof(CDeformableModelInstance));
        }
    }
    return bytes;
}

int CParticleSystem::getParticleCount(CEffectInstance* instance) const {
    SParticleSystemInstance* block = getBlock(instance);
    return block ? block->mCount : 0;
}

void CParticleSystem::resetParticle(char* particle) const {
    const CVector zero(0.0f, 0.0f, 0.0f);
    const CVector one(1.0f, 1.0f, 1.0f);
    // Attributes left out of the layout are skipped. The default case writes a float 0, so a new
    // attribute of another type needs a case of its own.
    for (int n = 0; n < eParticleAttribCount; ++n) {
        const int32_t offset = mAttribOffset[n];
        if (offset < 0) {
            continue;
        }
        switch (n) {
        case eParticleAttribPosition:
        case eParticleAttribVelocity:
        case eParticleAttribPreviousPosition:
            *particleField<CVector>(particle, offset) = zero;
            break;
        case eParticleAttribInitialSize:
        case eParticleAttribCurrentSize:
            *particleField<CVector>(particle, offset) = one;
            break;
        case eParticleAttribOrientation:
        case eParticleAttribRotationRate:
            *particleField<CEulerAngles>(particle, offset) = kZeroEulerAngles;
            break;
        case eParticleAttribLifetime:
            *particleField<float>(particle, offset) = kLargestFloat;
            break;
        case eParticleAttribColor:
            *particleField<uint32_t>(particle, offset) = 0xFFFFFFFFu;
            break;
        // The -1 clears whatever index the reused memory held. Without it, a stale number could
        // make getParticleModel return a model that belongs to another particle.
        case eParticleAttribDeformableModelInstance:
            *particleField<int32_t>(particle, offset) = -1;
            break;
        case eParticleAttribChildEffectHandle:
        case eParticleAttribFlags:
            *particleField<int32_t>(particle, offset) = 0;
            break;
        default: // age and the animation frames
            *particleField<float>(particle, offset) = 0.0f;
            break;
        }
    }
}

// ---- The animated-model pool ----------------------------------------------------------------

CDeformableModelInstance* CParticleSystem::getParticleModel(SParticleSystemInstance* block,
                                                            const char* particle) const {
    const int32_t offset = mAttribOffset[eParticleAttribDeformableModelInstance];
    if (offset < 0 || !block) {
        return nullptr;
    }
    int32_t slot;
    std::memcpy(&slot, particle + offset, 4);
    // The range test turns -1 into null and also keeps an index beyond the pool from being
    // followed.
    return slot >= 0 && slot < block->mModelSlotCount ? block->mModelSlots[slot] : nullptr;
}

// A freshly constructed model object in a free slot of the pool (the pool grows by a third);
// false when the memory is short.
bool CParticleSystem::giveParticleModel(CEffectInstance* instance, SParticleSystemInstance* block, char* particle) {
    // The first free slot is taken, so slots emptied by dropParticleModel are reused before the
    // pool grows.
    int slot = 0;
    while (slot < block->mModelSlotCount && block->mModelSlots[slot]) {
        ++slot;
    }
    if (slot == block->mModelSlotCount) {
        const int oldCount = block->mModelSlotCount;
        // Growth is at least 4 slots, so an empty pool can start: the counts run 0, 4, 8, 12, 16,
        // 21, 28.
        const int newCount = oldCount + (oldCount / 3 > 4 ? oldCount / 3 : 4);
        const int pointer = int(sizeof(CDeformableModelInstance*));
        auto** slots = static_cast<CDeformableModelInstance**>(
            instance->reallocInstanceMemory(block->mModelSlots, oldCount * pointer, newCount * pointer));
        if (!slots) {
            return false;
        }
        // Non-null entries are taken for live objects by the search above and by killInstance, so
        // the added slots must be cleared before the pool is published in the block.
        for (int i = oldCount; i < newCount; ++i) {
            slots[i] = nullptr;
        }
        block->mModelSlots = slots;
        block->mModelSlotCount = newCount;
    }
    // If this allocation fails after the pool has grown, the larger pool simply stays, with its
    // new slots free for a later attempt.
    void* memory = instance->allocInstanceMemory(int(sizeof(CDeformableModelInstance)));
    if (!memory) {
        return false;
    }
    block->mModelSlots[slot] = new (memory) CDeformableModelInstance;
    const int32_t index = slot;
    std::memcpy(particle + mAttribOffset[eParticleAttribDeformableModelInstance], &index, 4);
    return true;
}

// A particle without a model is left alone, so removal can call this unconditionally. The pool
// neither shrinks nor shifts, which keeps the indices held by other particles valid.
void CParticleSystem::dropParticleModel(CEffectInstance* instance, SParticleSystemInstance* block, char* particle) {
    if (CDeformableModelInstance* model = getParticleModel(block, particle)) {
        int32_t slot;
        std::memcpy(&slot, particle + mAttribOffset[eParticleAttribDeformableModelInstance], 4);
        model->~CDeformableModelInstance();
        instance->freeInstanceMemory(model);
        block->mModelSlots[slot] = nullptr;
        const int32_t none = -1;
        std::memcpy(particle + mAttribOffset[eParticleAttribDeformableModelInstance], &none, 4);
    }
}

// ---- Adding and removing --------------------------------------------------------------------

char* CParticleSystem::addParticle(CEffectInstance* instance, SParticleSystemInstance* block, float dt) {
    if (block->mCount == block->mCapacity) {
        // The capacity grows by a third, for example 32 to 42 to 56. Integer division yields no
        // growth for 0, 1 or 2, so those step up by one instead.
        int capacity = 4 * block->mCapacity / 3;
        if (capacity <= block->mCapacity) {
            capacity = block->mCapacity + 1;
        }
        auto* grown = static_cast<SParticleSystemInstance*>(
            instance->reallocInstanceMemory(block, kParticleBlockHeaderSize + block->mCapacity * mParticleSize,
                                            kParticleBlockHeaderSize + capacity * mParticleSize));
        if (!grown) {
            return nullptr;
        }
        block = grown;
        // The slot must follow the block at once, because getBlock reads it and the old address
        // may no longer be valid.
        instance->mModuleData[mIndex] = block;
        block->mCapacity = capacity;
    }
    char* particle = block->records() + block->mCount * mParticleSize;
    // The particle counts as live before the child passes run, so a module that looks at the block
    // sees it included. A failed model allocation takes the count back.
    ++block->mCount;
    resetParticle(particle);
    if (hasAttrib(eParticleAttribDeformableModelInstance) && !giveParticleModel(instance, block, particle)) {
        --block->mCount;
        return nullptr;
    }
    // Both loops keep using the same block and particle pointers. A module called from them must
    // therefore not add particles to this same system, since growth could move the block
    // underneath them. Running the passes as separate loops lets a post-new module read what a
    // later child set in processNew.
    for (int i = 0; i < mChildCount; ++i) {
        if (takesPass(mChildren[i], eParticleProcessNew)) {
            subModule(mChildren[i])->processNew(instance, block, dt, particle);
        }
    }
    for (int i = 0; i < mChildCount; ++i) {
        if (takesPass(mChildren[i], eParticleProcessPostNew)) {
            subModule(mChildren[i])->processPostNew(instance, block, particle);
        }
    }
    return particle;
}

void CParticleSystem::removeParticle(CEffectInstance* instance, SParticleSystemInstance* block, char* particle) {
    // The post-death pass runs first, while the record and its model are still intact and the
    // count still includes the particle.
    for (int i = 0; i < mChildCount; ++i) {
        if (takesPass(mChildren[i], eParticleProcessPostDeath)) {
            subModule(mChildren[i])->processPostDeath(instance, block, particle);
        }
    }
    // The model must go before the record is overwritten, since the record holds the only index to
    // its pool slot.
    dropParticleModel(instance, block, particle);
    --block->mCount;
    // With the count already lowered, this is the final live record. Removing record 1 of 5 moves
    // records 2 to 4 down by one when order is kept, and otherwise copies record 4 into place 1.
    // The shift overlaps itself, so it needs memmove.
    char* last = block->records() + block->mCount * mParticleSize;
    if (mKeepParticleOrder) {
        std::memmove(particle, particle + mParticleSize, size_t(last - particle));
    } else if (particle != last) {
        std::memcpy(particle, last, size_t(mParticleSize));
    }
}

void CParticleSystem::removeAllParticles(CEffectInstance* instance) {
    SParticleSystemInstance* block = getBlock(instance);
    if (!block) {
        return;
    }
    // Each module sees the complete set, because nothing is removed until the passes are over. The
    // order also differs from removeParticle: one child handles all the particles before the next
    // child starts.
    for (int i = 0; i < mChildCount; ++i) {
        if (!takesPass(mChildren[i], eParticleProcessPostDeath)) {
            continue;
        }
        for (int p = 0; p < block->mCount; ++p) {
            subModule(mChildren[i])->processPostDeath(instance, block, block->records() + p * mParticleSize);
        }
    }
    for (int p = 0; p < block->mCount; ++p) {
        dropParticleModel(instance, block, block->records() + p * mParticleSize);
    }
    // The block keeps its capacity and its pool slots, so later particles can reuse them.
    block->mCount = 0;
}

// ---- The frame ------------------------------------------------------------------------------

void CParticleSystem::process(float dt, CEffectInstance* instance) {
    if (!mEnabled) {
        return;
    }
    ProfileScope whole(profileTag_systemProcess);
    SParticleSystemInstance* block = getBlock(instance);
    if (!block) {
        return;
    }
    const int before = block->mCount; // records from here on are born in this frame
    // A released instance emits nothing more, but its remaining particles still move, age and die
    // below.
    if (instance->mState != eEffectReleased) {
        for (int i = 0; i < mChildCount; ++i) {
            if (takesPass(mChildren[i], eParticleProcessEmission)) {
                subModule(mChildren[i])->processEmission(instance, block, dt);
                block = getBlock(instance); // emitters may have grown it
            }
        }
    }

    // Count and record address are taken after emission, which may have moved the block. They are
    // not reloaded before the post-move pass, so pre-move and post-move modules must not add
    // particles to this system.
    const int count = block->mCount;
    char* records = block->records();
    // The slices live for this call only; most systems fit the local array.
    float local[256];
    // Beyond 256 particles the slices come from the heap, and the matching delete follows the last
    // pass that receives them.
    float* slices = count <= 256 ? local : new float[size_t(count)];
    const int32_t age = mAttribOffset[eParticleAttribAge];
    // A particle born in this frame carries minus the rest of the frame in its age and moves for
    // that long; one born at the very end (age 0) does not move, rather than a whole frame.
    for (int p = 0; p < count; ++p) {
        slices[p] = dt;
        if (age >= 0) {
            float* a = particleField<float>(records + p * mParticleSize, age);
            // With a frame of 0.033, a newborn whose age is -0.01 gets a slice of 0.01 and its age
            // is set to 0, so it ends the frame aged 0.01. An older particle whose age is exactly
            // 0 still gets the full frame, which is why the index is compared with the earlier
            // count.
            if (*a < 0.0f || (*a == 0.0f && p >= before)) {
                slices[p] = -*a;
                *a = 0.0f;
            }
        }
    }
    const int32_t position = mAttribOffset[eParticleAttribPosition];
    const int32_t previous = mAttribOffset[eParticleAttribPreviousPosition];
    // Taken before the pre-move pass and the velocity step, this records where the particle stood
    // at the start of the frame, or where it was born for a new one.
    if (previous >= 0 && position >= 0) {
        for (int p = 0; p < count; ++p) {
            char* r = records + p * mParticleSize;
            *particleField<CVector>(r, previous) = *particleField<CVector>(r, position);
        }
    }
    {
        ProfileScope phase(profileTag_premove);
        for (int i = 0; i < mChildCount; ++i) {
            if (takesPass(mChildren[i], eParticleProcessPreMove)) {
                subModule(mChildren[i])->processParticles(instance, block, slices, records);
            }
        }
    }
    // A pre-move module that removes particles leaves fewer to move.
    const int moving = block->mCount < count ? block->mCount : count;
    const int32_t velocity = mAttribOffset[eParticleAttribVelocity];
    // A velocity of 30 feet per second over a slice of 0.01 moves the particle 0.3 feet. Changes
    // that a pre-move module makes to the velocity already take effect in this step.
    if (velocity >= 0 && position >= 0) {
        ProfileScope phase(profileTag_vel);
        for (int p = 0; p < moving; ++p) {
            char* r = records + p * mParticleSize;
            *particleField<CVector>(r, position) += *particleField<CVector>(r, velocity) * slices[p];
        }
    }
    const int32_t rotationRate = mAttribOffset[eParticleAttribRotationRate];
    const int32_t orientation = mAttribOffset[eParticleAttribOrientation];
    if (rotationRate >= 0 && orientation >= 0) {
        ProfileScope phase(profileTag_rot);
        for (int p = 0; p < moving; ++p) {
            char* r = records + p * mParticleSize;
            CEulerAngles& o = *particleField<CEulerAngles>(r, orientation);
            const CEulerAngles& rate = *particleField<CEulerAngles>(r, rotationRate);
            // Pitch, heading and bank each advance by their own rate; the rates are not combined
            // into a single rotation.
            o = wrapPi(CEulerAngles(o.pitch + rate.pitch * slices[p], o.heading + rate.heading * slices[p],
                                    o.bank + rate.bank * slices[p]));
        }
    }
    // Ageing sits between the two module passes: pre-move modules see the age at the start of the
    // slice, while post-move and death modules see it at the end.
    if (age >= 0) {
        ProfileScope phase(profileTag_age);
        for (int p = 0; p < moving; ++p) {
            *particleField<float>(records + p * mParticleSize, age) += slices[p];
        }
    }
    {
        ProfileScope phase(profileTag_postmove);
        for (int i = 0; i < mChildCount; ++i) {
            if (takesPass(mChildren[i], eParticleProcessPostMove)) {
                subModule(mChildren[i])->processParticles(instance, block, slices, records);
            }
        }
    }
    if (slices != local) {
        delete[] slices;
    }
    // The count is tested once for the whole pass. An earlier child may remove the last particle,
    // so each processDeath must check the block's count before it touches a record.
    if (block->mCount > 0) {
        ProfileScope phase(profileTag_death);
        for (int i = 0; i < mChildCount; ++i) {
            if (takesPass(mChildren[i], eParticleProcessDeath)) {
                subModule(mChildren[i])->processDeath(instance, block, block->records());
            }
        }
    }
}
