// The evolving background music (see evolving_music.h).
#include "game/core/evolving_music.h"

#include "engine/media/sound/sound_cache.h"

namespace {

// The music plays on the music channel.
constexpr int kMusicChannel = 2;

// The first percentage of each layer above layer 0.
constexpr int kLayerStarts[] = {20, 40, 60};
constexpr float kBaseVolumeUnderLayer0 = 0.7f;

void stopAtOnce(HSoundInstance& instance) {
    if (instance.isActive()) {
        instance.stop(true);
    }
}

// Starts the cue unpositioned on the music channel, silent.
HSoundInstance startSilently(HSound& sound) {
    // The channel is set on the cue before the start below; a handle without a cue skips this.
    if (CSoundCue* cue = sound.dereference()) {
        cue->mChannel = kMusicChannel;
    }
    HSoundInstance instance = sound.start(nullptr, nullptr, 0, false);
    // Matches the fade's starting volume of 0, so nothing is heard until update raises it.
    instance.setVolume(0.0f);
    return instance;
}

} // namespace

bool VelbinEvolvingBackgroundMusic::SFade::step(float dt) {
    // Exact comparison works because the landing below assigns the target itself. The false result
    // spares the caller a needless setVolume.
    if (mCurrent == mTarget) {
        return false;
    }
    // Each step covers the share k of the remaining distance: at rate 1 and dt 0.1, going from 0
    // to 1 gives 0.1, then 0.19. A long frame with k above 1 would overshoot, so the check below
    // lands it on the target.
    const float k = dt * mRate;
    float next = mCurrent * (1.0f - k) + mTarget * k;
    if ((mTarget > mCurrent && next >= mTarget) || (mTarget < mCurrent && next <= mTarget)) {
        next = mTarget;
    }
    mCurrent = next;
    return true;
}

bool VelbinEvolvingBackgroundMusic::init(HSound* layers, HSound base) {
    // A stop reports nothing here: an instance stopped at once is gone, so nothing can fail.
    kill();
    for (int i = 0; i < kLayerCount; ++i) {
        mLayerInstances[i] = HSoundInstance();
        mLayers[i].mTarget = 0.0f;
    }
    mBaseInstance = HSoundInstance();
    mHasBase = false;
    // Must be cleared before the setEvolvedPercentage(0) below, which would otherwise return early
    // and leave the base's target at 0.
    mEvolvedPercentage = 0;

    // Every layer starts now and plays on silently, which keeps them in step.
    for (int i = 0; i < kLayerCount; ++i) {
        if (layers[i]) {
            mLayers[i] = SFade{0.0f, 0.0f, 1.0f};
            mLayerInstances[i] = startSilently(layers[i]);
        }
    }
    if (base) {
        mHasBase = true;
        mBase = SFade{0.0f, 0.0f, 1.0f};
        mBaseInstance = startSilently(base);
    }
    setEvolvedPercentage(0);
    return true;
}

void VelbinEvolvingBackgroundMusic::setEvolvedPercentage(int percent) {
    // At 45, a later call with 30 or 45 changes nothing. While the stored value is 0, any call
    // passes.
    if (mEvolvedPercentage > 0 && percent <= mEvolvedPercentage) {
        return;
    }
    int layer = 0;
    for (int start : kLayerStarts) {
        // Counts the thresholds reached: 19 gives layer 0, 45 passes 20 and 40 and gives layer 2.
        layer += percent >= start ? 1 : 0;
    }
    for (int i = 0; i < kLayerCount; ++i) {
        mLayers[i].mTarget = i == layer ? 1.0f : 0.0f;
    }
    if (percent < kLayerStarts[0]) {
        mBase.mTarget = kBaseVolumeUnderLayer0;
        // Overrides the full volume set by the loop: 10 percent gives layer 0 a target of 0.5.
        mLayers[0].mTarget = float(percent) / float(kLayerStarts[0]);
    } else {
        mBase.mTarget = 0.0f;
    }
    mEvolvedPercentage = percent;
}

void VelbinEvolvingBackgroundMusic::update(float dt) {
    bool live[kLayerCount + 1];
    for (int i = 0; i < kLayerCount; ++i) {
        live[i] = mLayerInstances[i].isActive();
    }
    live[kLayerCount] = mBaseInstance.isActive();
    fadeLiveVolumes(dt, live);
}

void VelbinEvolvingBackgroundMusic::fadeLiveVolumes(float dt, const bool live[kLayerCount + 1]) {
    for (int i = 0; i < kLayerCount; ++i) {
        // The live check comes first, so the fade of a sound that is not playing stays where it
        // is.
        if (live[i] && mLayers[i].step(dt)) {
            mLayerInstances[i].setVolume(mLayers[i].mCurrent);
        }
    }
    if (live[kLayerCount] && mHasBase && mBase.step(dt)) {
        mBaseInstance.setVolume(mBase.mCurrent);
    }
}

void VelbinEvolvingBackgroundMusic::kill() {
    for (HSoundInstance& instance : mLayerInstances) {
        stopAtOnce(instance);
    }
    stopAtOnce(mBaseInstance);
}
