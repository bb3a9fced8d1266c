// Sound handles, their script classes and the dialog entries' voice sounds (see sound_classes.h).
#include "engine/media/sound/sound_classes.h"

#include "engine/files/text/dialog_database.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/media/sound/sound_cache.h"
#include "engine/media/sound/sound_cue_instance.h"
#include "engine/media/sound/sound_engine.h"
#include "engine/script/kelvo.h"
#include "engine/script/kelvo_native.h"

// One counter serves every slot, so consecutive starts get different serials even in different
// slots; a serial comes round again after 1,048,574 starts.
uint32_t HSoundInstance::nextUid = 1;

// ---- HSound ----------------------------------------------------------------------------------

HSound::HSound(int index) : mIndex(index) {
    // An index outside the cue array takes no reference here, because dereference gives null for
    // it, and the destructor then drops none for the same reason.
    addReference();
}

// A copy counts as a user of its own: after copying a handle to a cue with count 1 the count is 2,
// and each destructor takes back one.
HSound::HSound(const HSound& other) : mIndex(other.mIndex) {
    addReference();
}

HSound::~HSound() {
    removeReference();
    mIndex = kInvalidHandle;
}

// The old cue loses its reference before the new one gains it, but never for an unchanged
// value: assigning a handle to itself never drops its cue to no references in between.
HSound& HSound::operator=(int index) {
    // The index is replaced between the two calls because both act on whatever mIndex names at
    // that moment; swapping the steps would count the wrong cue.
    if (index != mIndex) {
        removeReference();
        mIndex = index;
        addReference();
    }
    return *this;
}

HSound& HSound::operator=(const HSound& other) {
    // Passes through the int overload, so self-assignment and handles to the same cue stop at its
    // comparison and leave the count alone.
    return *this = other.mIndex;
}

// The index is a position in the cue array, so a handle keeps naming the same cue only while that
// array keeps its order. A negative index is answered before gSoundCache is read, so an empty
// handle can be tested or destroyed without a cache.
bool HSound::valid() const {
    return mIndex >= 0 && mIndex < gSoundCache->getCount();
}

// Const because the count lives in the cue, not in the handle.
void HSound::addReference() const {
    if (CSoundCue* cue = dereference()) {
        cue->addReference();
    }
}

// Only lowers the count; the samples stay cached until CSoundCache::removeUnused runs.
void HSound::removeReference() const {
    if (CSoundCue* cue = dereference()) {
        cue->removeReference();
    }
}

CSoundCue* HSound::dereference() const {
    return valid() ? gSoundCache->getCue(mIndex) : nullptr;
}

// A null or empty name returns before the assignment, so the handle keeps the cue it had; an
// unknown name assigns -1 and gives that cue up. A cue found this way is referenced like any
// other, though its samples may not be cached.
bool HSound::find(const char* name) {
    if (!name || !*name) {
        return false;
    }
    *this = gSoundCache->find(name);
    return valid();
}

// For callers that don't want the messages: both are dropped on return, apart from the reason that
// `report` sends to the debug text.
bool HSound::cache(const char* name, bool report) {
    String error;
    CStrList errors;
    return cache(name, error, errors, report);
}

// As in find, an empty name leaves the handle as it was, and it is not logged even with `report`.
// For other names the new cue is cached before the assignment drops the reference to the old one.
bool HSound::cache(const char* name, String& error, CStrList& errors, bool report) {
    if (!name || !*name) {
        return false;
    }
    *this = gSoundCache->cache(name, error, errors);
    if (report && !valid()) {
        debugTextFunc(DEBUG_CHANNEL_SOUND, "HSound::cache", "ERROR: %s\n", static_cast<const char*>(error));
    }
    return valid();
}

// Setting the index to -1 makes a second release, or the destructor after a release, do nothing,
// so one reference is never given back twice.
void HSound::release() {
    if (mIndex != kInvalidHandle) {
        removeReference();
        mIndex = kInvalidHandle;
    }
}

bool HSound::isOneshot() const {
    const CSoundCue* cue = dereference();
    return cue && cue->isOneshot();
}

float HSound::getLengthInSeconds() const {
    const CSoundCue* cue = dereference();
    return cue ? cue->getLengthInSeconds() : 0.0f;
}

namespace {
// A start through the engine; a live instance takes the placement, then the user data.
template <class Place>
HSoundInstance startPlaced(const HSound& cue, void* userData, const char* sampleFilter, int controllerSpeakers,
                           bool force2D, Place place) {
    // A refused start gives a handle that dereferences to null, so `place` is not called and the
    // caller receives that handle unchanged.
    HSoundInstance handle = gSound->startSound(cue, sampleFilter, controllerSpeakers, force2D);
    if (CSoundCueInstance* instance = handle.dereference()) {
        place(*instance);
        instance->setUserData(userData);
    }
    return handle;
}
} // namespace

HSoundInstance HSound::start(void* userData, const char* sampleFilter, int controllerSpeakers, bool force2D) {
    return startPlaced(*this, userData, sampleFilter, controllerSpeakers, force2D, [](CSoundCueInstance&) {});
}

HSoundInstance HSound::start(const CVector& position, void* userData, const char* sampleFilter,
                             int controllerSpeakers) {
    // Capturing by reference is enough, since `place` runs before startPlaced returns and not
    // later.
    return startPlaced(*this, userData, sampleFilter, controllerSpeakers, false,
                       [&position](CSoundCueInstance& i) { i.setPosition(position); });
}

HSoundInstance HSound::start(const CVector* position, void* userData, const char* sampleFilter,
                             int controllerSpeakers) {
    // The captured pointer selects the setPosition overload that takes an address, where the
    // overload above passes the vector itself.
    return startPlaced(*this, userData, sampleFilter, controllerSpeakers, false,
                       [position](CSoundCueInstance& i) { i.setPosition(position); });
}

// ---- HSoundInstance ------------------------------------------------------------------------------

HSoundInstance& HSoundInstance::operator=(int handle) {
    // A -1 becomes 0xFFFFFFFF, which dereference refuses like 0.
    mHandle = uint32_t(handle);
    return *this;
}

HSoundInstance& HSoundInstance::operator=(const HSoundInstance& other) {
    mHandle = other.mHandle;
    return *this;
}

// The slot takes the low 12 bits and the serial the upper 20: slot 5 with serial 1 gives 0x1005,
// with serial 2 0x2005. The slot must stay below 4096 or it would run into the serial. The largest
// serial gives 0xFFFFE000 plus the slot, so 0xFFFFFFFF is never produced.
uint32_t HSoundInstance::generateHandle(int slot) {
    // The handle is written before the counter moves: serials run 1 to 0xFFFFE, never 0.
    mHandle = uint32_t(slot) | (nextUid << 12);
    if (++nextUid == 0xFFFFF) {
        nextUid = 1;
    }
    return mHandle;
}

CSoundCueInstance* HSoundInstance::dereference() const {
    // Values below 4096 carry serial 0, which generateHandle doesn't hand out.
    if (mHandle == 0 || mHandle == 0xFFFFFFFFu || mHandle < 4096) {
        return nullptr;
    }
    const uint32_t slot = mHandle & 0xFFF;
    // The mask lets through slots up to 4095, so a made-up value such as 0x1FFF must be stopped
    // before it indexes the instances.
    if (slot >= uint32_t(kMaxSoundInstances)) {
        return nullptr;
    }
    CSoundCueInstance& instance = gSound->instance(int(slot));
    // The whole handle is compared, not just the slot: once slot 5 is reused under 0x2005, an old
    // 0x1005 no longer matches and gives null.
    return instance.mHandle == mHandle ? &instance : nullptr;
}

bool HSoundInstance::isActive() const {
    const CSoundCueInstance* instance = dereference();
    // Stricter than the bool conversion: an instance can still match its handle while its active
    // flag is clear.
    return instance && (instance->mFlags & kCueInstanceActive);
}

namespace {
// The forwarders do nothing on a handle that is not live.
template <class Op> void withInstance(const HSoundInstance& handle, Op op) {
    // The handle is looked up anew for each call, so an instance that ended between two calls is
    // simply skipped by the second.
    if (CSoundCueInstance* instance = handle.dereference()) {
        op(*instance);
    }
}
} // namespace

void HSoundInstance::stop(bool immediate) {
    withInstance(*this, [immediate](CSoundCueInstance& i) { i.stop(immediate); });
}

void HSoundInstance::keyOff() {
    withInstance(*this, [](CSoundCueInstance& i) { i.keyOff(); });
}

void HSoundInstance::setVolume(float volume) {
    withInstance(*this, [volume](CSoundCueInstance& i) { i.setVolume(volume); });
}

void HSoundInstance::setFrequency(float frequency) {
    withInstance(*this, [frequency](CSoundCueInstance& i) { i.setFrequency(frequency); });
}

void HSoundInstance::setPosition(const CVector& position) {
    withInstance(*this, [&position](CSoundCueInstance& i) { i.setPosition(position); });
}

void HSoundInstance::setVelocity(const CVector& velocity) {
    withInstance(*this, [&velocity](CSoundCueInstance& i) { i.setVelocity(velocity); });
}

void HSoundInstance::setOrientation(const CMatrix& orientation) {
    withInstance(*this, [&orientation](CSoundCueInstance& i) { i.setOrientation(orientation); });
}

void HSoundInstance::setCueVolume(float volume) {
    withInstance(*this, [volume](CSoundCueInstance& i) { i.setCueVolume(volume); });
}

void HSoundInstance::setMinMaxDist(float minDist, float maxDist) {
    withInstance(*this, [minDist, maxDist](CSoundCueInstance& i) { i.setMinMaxDist(minDist, maxDist); });
}

bool HSoundInstance::isPlayingSample(const HSample& sample) const {
    const CSoundCueInstance* instance = dereference();
    return instance && instance->isPlayingSample(sample);
}

float HSoundInstance::getPlaybackTime() const {
    const CSoundCueInstance* instance = dereference();
    return instance ? instance->getPlaybackTime() : 0.0f;
}

float HSoundInstance::getPlaybackPercent() const {
    const CSoundCueInstance* instance = dereference();
    return instance ? instance->getPlaybackPercent() : 0.0f;
}

// ---- Script classes ----------------------------------------------------------------------------

namespace {

void HSound_constructor_proxy(void* block) {
    // The script's memory holds no handle yet: the value is set, no reference is dropped.
    if (HSound* self = static_cast<HSound*>(kelvoArgVariable(block, 0, int(sizeof(HSound))))) {
        // Assigning through operator= would read the leftover word as an index and could lower the
        // count of an unrelated cue.
        self->mIndex = HSound::kInvalidHandle;
    }
}

void HSound_destructor_proxy(void* block) {
    if (HSound* self = static_cast<HSound*>(kelvoArgVariable(block, 0, int(sizeof(HSound))))) {
        // release leaves -1 behind, so a repeated destructor call on the same memory changes no
        // count.
        self->release();
    }
}

// bool cache(String name)
void HSound_cache_proxy(void* block) {
    // The result sits at offset 0, which moves the object to 4 and the name to 8; in the void
    // functions the object is at 0. It is set to false first so that the early return also leaves
    // a defined result.
    kelvoSetBool(block, 0, false);
    HSound* self = static_cast<HSound*>(kelvoArgVariable(block, 4, int(sizeof(HSound))));
    if (!self) {
        KelvoVirtualMachine::nativeFunctionException("HSound::cache - called on a NULL object", eKelvoNativeException);
        return;
    }
    kelvoSetBool(block, 0, self->cache(kelvoArgString(block, 8), true));
}

void HSound_release_proxy(void* block) {
    HSound* self = static_cast<HSound*>(kelvoArgVariable(block, 0, int(sizeof(HSound))));
    if (!self) {
        KelvoVirtualMachine::nativeFunctionException("HSound::release - called on a NULL object",
                                                     eKelvoNativeException);
        return;
    }
    self->release();
}

void HSoundInstance_constructor_proxy(void* block) {
    if (auto* self = static_cast<HSoundInstance*>(kelvoArgVariable(block, 0, int(sizeof(HSoundInstance))))) {
        self->mHandle = HSoundInstance::kInvalidHandle;
    }
}

void HSoundInstance_destructor_proxy(void* block) {
    // The sound plays on.
    if (auto* self = static_cast<HSoundInstance*>(kelvoArgVariable(block, 0, int(sizeof(HSoundInstance))))) {
        // No count is kept for instances, so clearing the word is all there is to undo.
        self->mHandle = HSoundInstance::kInvalidHandle;
    }
}

// void start(@HSound handle, @Vector pos = NULL)
void HSoundInstance_start_proxy(void* block) {
    auto* self = static_cast<HSoundInstance*>(kelvoArgVariable(block, 0, int(sizeof(HSoundInstance))));
    auto* sound = static_cast<HSound*>(kelvoArgVariable(block, 4, int(sizeof(HSound))));
    if (!self || !sound) {
        KelvoVirtualMachine::nativeFunctionException("HSoundInstance::start - called on a NULL object",
                                                     eKelvoNativeException);
        return;
    }
    // A null position is allowed and means an unpositioned start; only a null object or sound
    // raises the exception.
    auto* position = static_cast<const CVector*>(kelvoArgVariable(block, 8, 12));
    HSoundInstance started =
        position ? sound->start(position, nullptr, nullptr, 0) : sound->start(nullptr, nullptr, 0, false);
    if (position) {
        // The vector lives in the script: followed while the calling thread does.
        if (CSoundCueInstance* instance = started.dereference()) {
            // The index can be negative when no script thread is running, so it is tested before
            // the thread is looked up.
            const int thread = KelvoVirtualMachine::currentThreadIndex;
            instance->setTrackedThread(thread >= 0 ? KelvoVirtualMachine::thread(thread)->handle : 0);
        }
    }
    *self = started;
}

void HSoundInstance_stop_proxy(void* block) {
    auto* self = static_cast<HSoundInstance*>(kelvoArgVariable(block, 0, int(sizeof(HSoundInstance))));
    if (!self) {
        KelvoVirtualMachine::nativeFunctionException("HSoundInstance::stop - called on a NULL object",
                                                     eKelvoNativeException);
        return;
    }
    // Scripts get the fading stop only. A handle whose sound has already ended is no error here,
    // unlike a null object.
    self->stop(false);
}

} // namespace

// The signatures decide where the arguments lie in the block, so a changed signature needs the
// matching proxy's offsets changed with it.
void HSound::initClass() {
    KelvoVirtualMachine::exportClass("HSound", nullptr, int(sizeof(HSound)));
    KelvoVirtualMachine::exportNativeFunction("HSound", "void constructor()", HSound_constructor_proxy);
    KelvoVirtualMachine::exportNativeFunction("HSound", "void destructor()", HSound_destructor_proxy);
    KelvoVirtualMachine::exportNativeFunction("HSound", "bool cache(String name)", HSound_cache_proxy);
    KelvoVirtualMachine::exportNativeFunction("HSound", "void release()", HSound_release_proxy);
}

void HSoundInstance::initClass() {
    KelvoVirtualMachine::exportClass("HSoundInstance", nullptr, int(sizeof(HSoundInstance)));
    KelvoVirtualMachine::exportNativeFunction("HSoundInstance", "void constructor()", HSoundInstance_constructor_proxy);
    KelvoVirtualMachine::exportNativeFunction("HSoundInstance", "void destructor()", HSoundInstance_destructor_proxy);
    KelvoVirtualMachine::exportNativeFunction("HSoundInstance", "void start(@HSound handle, @Vector pos = NULL)",
                                              HSoundInstance_start_proxy);
    KelvoVirtualMachine::exportNativeFunction("HSoundInstance", "void stop()", HSoundInstance_stop_proxy);
}

// ---- Dialog entries' voice sounds ----------------------------------------------------------------

// The entry owns the reference the handle took: the value is handed over without a release.
int32_t cacheDialogSound(const char* tag) {
    HSound sound;
    sound.cache(tag, false);
    // An empty or unknown tag yields -1, which the other two functions accept as no sound.
    const int32_t value = sound.valid() ? sound.mIndex : HSound::kInvalidHandle;
    // Without this the destructor would drop the reference the caller is about to own: the count
    // goes from 0 to 1 in cache and must still be 1 on return.
    sound.mIndex = HSound::kInvalidHandle;
    return value;
}

void releaseDialogSound(int32_t value) {
    HSound sound;
    // Written to the field directly, because operator= would add a reference that the destructor
    // then merely cancels, leaving the entry's own in place.
    sound.mIndex = value; // taken back: the destructor gives the reference up
}

float dialogSoundLength(int32_t value) {
    HSound sound;
    // Also bypasses operator=, so the count is untouched from start to end; both direct writes
    // belong together, as dropping the second would release the entry's reference.
    sound.mIndex = value;
    const float length = sound.getLengthInSeconds();
    sound.mIndex = HSound::kInvalidHandle; // borrowed, not released
    return length;
}
