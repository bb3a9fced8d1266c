// The 0.8 build's sound-caching tester (see sound_caching_tester.h).
#include "game/screens/sound_caching_tester.h"

#include "engine/game/game.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/render/texture.h"
#include "engine/services/fonts/engine_fonts.h"
#include "game/core/asset_names.h"
#include "game/screens/velbin_overlay.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// The game's cues, over and over until the table is full.
const char* theTesterNames[VelbinSoundCachingTester::kAssetCount];

// Only pointers are kept: the vector goes at the end of this function, so the strings that
// GetFileName returns must stay valid as long as the table does.
void fillTesterNames() {
    std::vector<const char*> cues = {"test_music"};
    for (int i = 0; i < VelbinGlobalAsset::Sound::Count; ++i) {
        cues.push_back(VelbinGlobalAsset::Sound::GetFileName(VelbinGlobalAsset::Sound::EName(i)));
    }
    for (int i = 0; i < TowerGameTypeAsset::Sound::Count; ++i) {
        cues.push_back(TowerGameTypeAsset::Sound::GetFileName(TowerGameTypeAsset::Sound::EName(i)));
    }
    for (int i = 0; i < SkydivingGameTypeAsset::Sound::Count; ++i) {
        cues.push_back(SkydivingGameTypeAsset::Sound::GetFileName(SkydivingGameTypeAsset::Sound::EName(i)));
    }
    for (int i = 0; i < VelbinSoundCachingTester::kAssetCount; ++i) {
        // The index wraps, so with 50 cues entry 50 is cue 0 again. "test_music" is in the list
        // from the start, which keeps the divisor above zero.
        theTesterNames[i] = cues[size_t(i) % cues.size()];
    }
}

} // namespace

const char* const* soundCachingTesterNames() {
    // The first entry doubles as the "filled" mark: static storage starts out null, and filling
    // puts "test_music" there.
    if (!theTesterNames[0]) {
        fillTesterNames();
    }
    return theTesterNames;
}

// The count is held between 1 and kAssetCount because both cursors are taken modulo mCount; a
// count of 0 becomes 1. A table passed in must hold at least that many names.
VelbinSoundCachingTester::VelbinSoundCachingTester(const char* const* names, int count)
    : mCount(std::clamp(count, 1, kAssetCount)) {
    const char* const* table = names ? names : soundCachingTesterNames();
    for (int i = 0; i < kAssetCount; ++i) {
        mNames[i] = i < mCount ? table[i] : "";
    }
}

void VelbinSoundCachingTester::loadStep() {
    // Careful: with every cue failing the 0.8 build retried for good; one pass is the most.
    for (int tries = 0; tries < mCount; ++tries) {
        const int index = currentAssetIndex;
        // The cursor moves on before the cue is tried, so a cue that fails is left behind and the
        // next call starts after it.
        currentAssetIndex = (currentAssetIndex + 1) % mCount;
        if (!loadedOk[index]) {
            String error;
            CStrList errors;
            if (loadedAssets[index].cache(mNames[index], error, errors, false)) {
                loadedOk[index] = 1;
                ++numberOfAssetsLoaded;
            } else {
                debugPrintf("%s\n", static_cast<const char*>(error));
            }
        }
        // Tested after an entry rather than before the loop, so every call handles at least one.
        // With none held and all cues loading, one call caches three; with five already held, it
        // looks at a single entry and stops.
        if (numberOfAssetsLoaded >= kWantedLoaded) {
            break;
        }
    }
}

// The removal cursor starts at 0 and walks the table in the same order as the load cursor, which
// is how the oldest cue goes first. An entry that is not held is merely passed, so a call may free
// nothing.
void VelbinSoundCachingTester::removeStep() {
    const int index = lastAssetRemoved;
    if (loadedOk[index]) {
        loadedAssets[index].release();
        gGame->resetUnused();
        --numberOfAssetsLoaded;
    }
    loadedOk[index] = 0;
    lastAssetRemoved = (lastAssetRemoved + 1) % mCount;
}

void VelbinSoundCachingTester::update(bool loadPressed, bool removePressed) {
    if (gGame->isDebugFlagSet(eDebugFlagDoTheThing)) {
        autoLoading = !autoLoading;
    }
    // Even frames load and odd frames remove. A press adds its step whatever the frame, so both
    // can run in one update, the load first; frame is raised only after both tests.
    if (loadPressed || (autoLoading && frame % 2 == 0)) {
        loadStep();
    }
    if (removePressed || (autoLoading && frame % 2 != 0)) {
        removeStep();
    }
    for (int i = 0; i < mCount; ++i) {
        if (loadedOk[i]) {
            loadedAssets[i].start(nullptr, nullptr, 0, false);
        }
    }
    ++frame;
    char status[256];
    std::snprintf(status, sizeof(status),
                  "assets loaded: %i\n\n\n\ncurrent asset: %i\n\n\n\nlast asset removed: %i\n\n\n\nslot count used: %i",
                  numberOfAssetsLoaded, currentAssetIndex, lastAssetRemoved, slotCountUsed);
    if (gVelbinOverlay) {
        gVelbinOverlay->addUnlocalizedTextWithShadow(gRomanFont, status, 0.0f, 0.0f, 0xFF000000u, 0xFFFFFFFFu, 6.0f,
                                                     EAnchorPoint(17), 1);
    }
}
