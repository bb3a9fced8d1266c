// The tower game type's sounds as real cues (see tower_sound_cues.h).
#include "tests/game/tower/tower_sound_cues.h"

#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "game/core/asset_sets.h"

#include <string>

// Builds live sound cues for a list of tower sounds and undoes the setup at the end of the
// object's life. The constructor creates the cue fixture from the sounds' file names, then marks
// the tower set as loaded and caches each sound in the global set. The counting goes through those
// shared entries.
CTowerSoundCues::CTowerSoundCues(const std::vector<TowerGameTypeAsset::Sound::EName>& sounds)
    : mSounds(sounds), mSavedType(gGameTypeAssets.mLoadedType) {
    std::vector<std::string> names;
    for (TowerGameTypeAsset::Sound::EName sound : sounds) {
        names.push_back(TowerGameTypeAsset::Sound::GetFileName(sound));
    }
    mCues = std::make_unique<CSoundCueSetup>(names);
    gGameTypeAssets.mLoadedType = Velbin::eGameTypeTower;
    mReady = true;
    for (TowerGameTypeAsset::Sound::EName sound : sounds) {
        String error;
        CStrList warnings;
        // The cache call stands before mReady, so a sound that failed earlier doesn't keep the
        // later ones from being cached.
        mReady = gGameTypeAssets.mSounds[sound].cache(TowerGameTypeAsset::Sound::GetFileName(sound), error, warnings,
                                                      false) &&
                 mReady;
    }
}

CTowerSoundCues::~CTowerSoundCues() {
    for (TowerGameTypeAsset::Sound::EName sound : mSounds) {
        // -1 replaces whatever handle the entry held.
        gGameTypeAssets.mSounds[sound] = -1;
    }
    gGameTypeAssets.mLoadedType = mSavedType;
}

int CTowerSoundCues::plays(TowerGameTypeAsset::Sound::EName sound) const {
    return CSoundCueSetup::liveInstancesOf(VelbinGameTypeAssets::getSound(sound));
}
