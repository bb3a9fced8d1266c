// The sound-effect module (see sound_effect_module.h).
#include "engine/media/effects/sound_effect_module.h"

#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/media/effects/effect_body_read.h"
#include "engine/media/effects/effect_instance.h"

#include <new>

// Plays one sound cue per effect instance, with the playing state kept in a record in the
// instance's memory. loadBinary reads the cue name and cache looks it up; setupInstance builds the
// record in the slot at mIndex, process drives the sound from the record's state, and killInstance
// ends it.
bool CFlarionSoundEffect::loadBinary(CInStream& stream) {
    return CFlarionModule::loadBinary(stream) && readEffectName(stream, &mSoundName);
}

void CFlarionSoundEffect::cache() {
    String error;
    CStrList messages;
    mSound.cache(mSoundName, error, messages, true);
}

int CFlarionSoundEffect::getMemorySizeInBytes() const {
    return int(sizeof(*this));
}

CFlarionSoundEffect::SInstanceData* CFlarionSoundEffect::record(CEffectInstance* instance) const {
    if (mIndex < 0 || mIndex >= CEffectInstance::kMaxModules) {
        return nullptr;
    }
    return static_cast<SInstanceData*>(instance->mModuleData[mIndex]);
}

bool CFlarionSoundEffect::setupInstance(CEffectInstance* instance) {
    // Without a valid slot the start still succeeds; record then returns null and process stays
    // silent.
    if (mIndex < 0 || mIndex >= CEffectInstance::kMaxModules) {
        return true;
    }
    void* memory = instance->allocInstanceMemory(int(sizeof(SInstanceData)));
    if (!memory) {
        return false; // the effect heap is full: the manager refuses the start
    }
    // The memory is raw, so placement new has to construct the sound handle before it can be
    // assigned.
    SInstanceData* data = new (memory) SInstanceData;
    data->mState = SInstanceData::eNotStarted;
    instance->mModuleData[mIndex] = data;
    return true;
}

void CFlarionSoundEffect::killInstance(CEffectInstance* instance) {
    if (SInstanceData* data = record(instance)) {
        data->mSound.keyOff();
        // Placement new needs this explicit destructor call; the memory belongs to the instance
        // and is not freed here.
        data->~SInstanceData();
    }
    CFlarionModule::killInstance(instance);
}

int CFlarionSoundEffect::getInstanceMemoryUsed(CEffectInstance*) {
    return int(sizeof(SInstanceData));
}

void CFlarionSoundEffect::process(float, CEffectInstance* instance) {
    SInstanceData* data = record(instance);
    if (!mEnabled || !mSound || !data) {
        return;
    }
    // A one-shot fires once and is left alone: neither moved nor keyed off.
    if (mSound.isOneshot()) {
        if (data->mState == SInstanceData::eNotStarted) {
            mSound.start(instance->mPosition, nullptr, nullptr, 0);
            data->mState = SInstanceData::eStarted;
        }
        return;
    }
    // An instance already released at its first process call starts here and is keyed off on the
    // next call.
    if (data->mState == SInstanceData::eNotStarted) {
        data->mSound = mSound.start(instance->mPosition, nullptr, nullptr, 0);
        data->mState = SInstanceData::eStarted;
    } else if (data->mState == SInstanceData::eStarted && instance->mState == eEffectReleased) {
        data->mSound.keyOff();
        data->mState = SInstanceData::eKeyedOff;
    }
    // Also reached after the key-off, so a sound that is still fading out keeps following the
    // instance.
    data->mSound.setPosition(instance->mPosition);
    data->mSound.setOrientation(instance->mOrientation);
}
