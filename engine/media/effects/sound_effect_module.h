// The sound-effect module (type 22): lets an effect play a sound cue where its instance is. A
// one-shot cue fires once when the instance is first processed; a looping cue starts then,
// follows the instance's position and orientation every frame, and is keyed off when the
// instance is released or killed. It reaches the sound engine only through HSound and
// HSoundInstance.
//
// Body: the module-base block, then the cue name (zero-terminated, padded with zero bytes to a
// multiple of four).
#pragma once

#include "engine/media/effects/flarion_module.h"
#include "engine/media/sound/sound_classes.h"

#include <cstdint>

class CFlarionSoundEffect : public CFlarionModule {
  public:
    // The per-instance record in the instance's data slot for the module.
    struct SInstanceData {
        enum EState : int32_t { eNotStarted = 0, eStarted = 1, eKeyedOff = 2 };
        int32_t mState;
        HSoundInstance mSound; // the playing looping cue; none for a one-shot
    };

    EFlarionModuleType getType() const override { return eFlarionModule_SoundEffect; }
    // Caches the cue; the sound engine logs a failure itself.
    void cache() override;
    void process(float dt, CEffectInstance* instance) override;
    bool setupInstance(CEffectInstance* instance) override;
    void killInstance(CEffectInstance* instance) override;
    int getInstanceMemoryUsed(CEffectInstance* instance) override;
    int getMemorySizeInBytes() const override;
    bool loadBinary(CInStream& stream) override;

    DynamicString mSoundName;
    HSound mSound;

  private:
    SInstanceData* record(CEffectInstance* instance) const;
};
