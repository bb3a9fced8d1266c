// The tower game type's sounds as real cues for the life of the object: the listed sounds cached
// in the game-type set as if the tower's set were loaded, each start counted by its live
// instances. The set's entries and loaded type are put back afterwards.
#pragma once

#include "game/core/asset_names.h"
#include "game/core/level_table.h"
#include "tests/support/sound_cue_fixture.h"

#include <memory>
#include <vector>

class CTowerSoundCues {
  public:
    explicit CTowerSoundCues(const std::vector<TowerGameTypeAsset::Sound::EName>& sounds);
    ~CTowerSoundCues();
    CTowerSoundCues(const CTowerSoundCues&) = delete;
    CTowerSoundCues& operator=(const CTowerSoundCues&) = delete;

    // Every listed sound cached.
    bool ready() const { return mReady; }
    // The starts of the sound since the last clear.
    int plays(TowerGameTypeAsset::Sound::EName sound) const;
    void clear() const { CSoundCueSetup::stopAll(); }

  private:
    std::vector<TowerGameTypeAsset::Sound::EName> mSounds;
    std::unique_ptr<CSoundCueSetup> mCues;
    Velbin::EGameType mSavedType;
    bool mReady = false;
};
