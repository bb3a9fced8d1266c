// The game's asset sets (see asset_sets.h).
#include "game/core/asset_sets.h"

#include "engine/files/archive/package.h"
#include "engine/files/stream/stream_file.h"
#include "engine/files/text/language.h"
#include "engine/game/game.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/math/vector.h"
#include "engine/ground/memory/heap.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/level/nav_mesh/nav_mesh.h"
#include "engine/level/portal_set.h"
#include "engine/media/effects/flarion.h"
#include "engine/media/effects/particle_fx.h"
#include "engine/render/mini3d.h"
#include "engine/render/texture.h"
#include "engine/services/fonts/engine_fonts.h"
#include "game/core/level_helpers.h"
#include "game/core/level_table.h"
#include "game/core/material_textures.h"
#include "game/ui/language_str_map.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>

// Fills, empties and reads the five global asset holders declared here. Except for the level
// sprites, a load passes the set's package to the engine, then caches the tables' assets one at a
// time through a SetLoad, which gathers the result, ticks the loading callback and measures the
// MEM2 cost. A set then carries a loaded mark, even after failures: it makes a repeated load
// return at once, lets the release run, and decides whether most accessors hand out an entry or
// null. LoadAssetSetsForLevel ties this together on a level change: sets the new level cannot
// reuse are released first, then the game-type, environment and level loads run in that order.
VelbinGlobalAssets gGlobalAssets;
VelbinMainMenuAssets gMainMenuAssets;
VelbinGameTypeAssets gGameTypeAssets;
VelbinEnvironmentAssets gEnvironmentAssets;
VelbinLevelAssets gLevelAssets;

namespace {

// Runs between the steps of a load so that the game's callback gets its turn during long work.
// Loads may run without a game object, in which case the tick does nothing.
void loadingTick() {
    if (gGame) {
        gGame->loadingTickCallback();
    }
}

// One set's load in progress: the result so far and the MEM2 figure it started from.
class SetLoad {
  public:
    // Keeps references only, so the caller's error string and warning list must outlive the load.
    // The callers release the old set before constructing this, which keeps the memory they free
    // out of the measured cost, while the package's own use is counted in it.
    SetLoad(String& err, CStrList& warnings) : mErr(err), mWarnings(warnings) {
        mMem2Before = getAvailableMemoryOnMemBlockTwo();
    }

    void package(const char* name) { loadAssetSetPackage(name); }
    // Takes the table's bare name and adds the extension here: "door" becomes "door.smf". The
    // buffer holds 127 characters and a terminator, and snprintf cuts a longer name. The name has
    // to be set before cache, which takes no file argument.
    void model(CModelInstance& model, const char* name) {
        char file[128];
        std::snprintf(file, sizeof(file), "%s.%s", name, "smf");
        model.setModelName(file);
        done(model.cache(mErr, mWarnings, true), file);
    }
    void animatedModel(CDeformableModelInstance& model, const char* name) {
        char file[128];
        std::snprintf(file, sizeof(file), "%s.%s", name, "dfm");
        model.setModelName(file);
        done(model.cache(mErr, mWarnings, true), file);
    }
    // Reports success to the caller as well as to done, because the global set remembers which of
    // its images failed. The other sets ignore this result.
    bool image(textureStruct& image, const char* name) {
        char file[128];
        std::snprintf(file, sizeof(file), "%s.%s", name, "tga");
        // Starts from a default structure so that nothing of a texture held earlier in this slot
        // carries over to the new name.
        image = textureStruct();
        image.setName(file);
        const bool ok = CMini3D::cacheTexture(&image, mErr, mWarnings);
        done(ok, file);
        return ok;
    }
    void sprite(Sprite& sprite, const char* name) {
        char file[128];
        // Passing null for a %s is undefined behaviour, so a table entry without a name is
        // formatted as an empty one.
        std::snprintf(file, sizeof(file), "%s.%s", name ? name : "", "sa");
        done(sprite.load(file, true), file);
    }
    // Unlike the kinds above, sounds and effects pass the table's name on unchanged, with no
    // extension added.
    void sound(HSound& sound, const char* name) { done(sound.cache(name, mErr, mWarnings, true), name); }
    // Copies the name into the set before caching, whatever the outcome, because releaseEffects
    // has only this copy to uncache by. Names must fit in 63 characters for the copy to equal the
    // name that was cached. Taking the array by reference keeps its size known, so sizeof gives 64
    // and not a pointer's size.
    void effect(char (&kept)[kEffectNameSize], const char* name) {
        std::snprintf(kept, sizeof(kept), "%s", name);
        done(CParticleFx::cacheEffect(name, mErr, mWarnings), name);
    }

    // Stores the MEM2 cost, prints the summary and gives the result.
    bool finish(const char* label, int& mem2Used) {
        // Free memory before minus free memory now: 9000000 free at the start and 7500000 at the
        // end store 1500000. The figure turns negative if more is free at the end than at the
        // start.
        mem2Used = mMem2Before - getAvailableMemoryOnMemBlockTwo();
        if (mOk) {
            debugPrintf("%s loaded ok!\n", label);
        } else {
            debugPrintf("%s Load Failure : %s \n", label, static_cast<const char*>(mErr));
        }
        // The list belongs to the caller and is not cleared here, so when several sets load with
        // the same list, entries from an earlier set are printed again under the later label.
        for (int i = 0; i < mWarnings.count(); ++i) {
            debugPrintf("%s Warnings : %s \n", label, mWarnings.get(i));
        }
        return mOk;
    }

  private:
    // Every asset loaded through this class ends here. The result can only go from true to false,
    // so one failure marks the whole load as failed without stopping it, and the tick runs for
    // failed assets too.
    void done(bool ok, const char* file) {
        if (!ok) {
            debugPrintf("Failed Loading %s\n", file);
            mOk = false;
        }
        loadingTick();
    }

    String& mErr;
    CStrList& mWarnings;
    int mMem2Before;
    bool mOk = true;
};

} // namespace

// Its result is not used: what the package does not supply the caches look for, and so a
// damaged one is reported, not a stop.
bool loadAssetSetPackage(const char* name) {
    // A set without a package of its own (the minigames' game type) asks the disc for none.
    if (!name || !name[0]) {
        return false;
    }
    char file[128];
    // With the platform code "WII", a set named "Tower" asks for "WII_Tower.pkg".
    std::snprintf(file, sizeof(file), "%s_%s.pkg", getPlatformCode(ePlatformWii), name);
    char error[kPackageErrorSize];
    if (loadPackage(file, error)) {
        return true;
    }
    // A failure with an empty text is passed over quietly; only one with a reason is logged. The
    // buffer is not filled here, so this test relies on loadPackage leaving a terminated string in
    // it when it fails.
    if (error[0]) {
        debugPrintf("Error loading %s: %s\n", file, error);
    }
    return false;
}

namespace {

// The slots themselves stay in the set's fixed array; with the name emptied and the memory freed,
// the next load can name and cache them again.
void releaseModels(CModelInstance* models, int count) {
    for (int i = 0; i < count; ++i) {
        models[i].setModelName("");
        models[i].freeMemory();
    }
}
void releaseModels(CDeformableModelInstance* models, int count) {
    for (int i = 0; i < count; ++i) {
        models[i].setModelName("");
        models[i].freeMemory();
    }
}
void releaseSounds(HSound* sounds, int count) {
    for (int i = 0; i < count; ++i) {
        sounds[i].release();
    }
}
void releaseImages(textureStruct* images, int count) {
    for (int i = 0; i < count; ++i) {
        // The release has to come before the reset, since it works from what the structure still
        // holds. The default value afterwards leaves no reference to the released texture in the
        // slot.
        ReleaseTextureProperly(&images[i]);
        images[i] = textureStruct();
    }
}
void releaseSprites(Sprite* sprites, int count) {
    for (int i = 0; i < count; ++i) {
        sprites[i].kill();
    }
}
void releaseEffects(char (*effects)[kEffectNameSize], int count) {
    for (int i = 0; i < count; ++i) {
        // An empty name marks a slot that holds no effect, and gFlarion may already be gone when a
        // set is released late. The name is cleared in both cases, so a second release finds
        // nothing to uncache.
        if (effects[i][0] && gFlarion) {
            gFlarion->uncacheEffect(effects[i]);
        }
        effects[i][0] = 0;
    }
}

// The game-type and environment sets cache and release the same kinds in the same order:
// models, sounds, images, animated models, effects.
template <typename Set, typename Count, typename Name>
void loadFiveKinds(SetLoad& load, Set& set, Count count, Name name) {
    // The callables give the number of entries and the name of each one, which lets one body serve
    // sets keyed by game type and by environment. Nothing here checks the counts against the
    // arrays, so a table must not list more entries of a kind than the set's constant for that
    // kind.
    for (int i = 0; i < count(Velbin::eAssetModel); ++i) {
        load.model(set.mModels[i], name(Velbin::eAssetModel, i));
    }
    for (int i = 0; i < count(Velbin::eAssetSound); ++i) {
        load.sound(set.mSounds[i], name(Velbin::eAssetSound, i));
    }
    for (int i = 0; i < count(Velbin::eAssetImage); ++i) {
        load.image(set.mImages[i], name(Velbin::eAssetImage, i));
    }
    for (int i = 0; i < count(Velbin::eAssetAnimatedModel); ++i) {
        load.animatedModel(set.mAnimatedModels[i], name(Velbin::eAssetAnimatedModel, i));
    }
    for (int i = 0; i < count(Velbin::eAssetEffect); ++i) {
        load.effect(set.mEffects[i], name(Velbin::eAssetEffect, i));
    }
}
// Walks the full arrays, not the counts of the loaded tables, so it need not know which game type
// or environment was loaded. Slots that were never filled go through the same release calls.
template <typename Set> void releaseFiveKinds(Set& set) {
    releaseEffects(set.mEffects, Set::kEffectCount);
    releaseModels(set.mAnimatedModels, Set::kAnimatedModelCount);
    releaseModels(set.mModels, Set::kModelCount);
    releaseSounds(set.mSounds, Set::kSoundCount);
    releaseImages(set.mImages, Set::kImageCount);
}

// Loads "data\<file>" when it exists and may be read: disc data chooses the name, so it must
// stay below "data".
bool loadLevelSprite(Sprite& sprite, const char* file) {
    // A refused name is logged but returns true, as a missing file does: neither makes the level
    // set's load fail.
    if (!isSafeDataFileName(file)) {
        debugPrintf("Level sprite name %s refused: it leaves the data directory\n", file);
        return true;
    }
    char path[300];
    // The path with "data" in front serves only the existence test; the sprite's load gets the
    // bare file name.
    std::snprintf(path, sizeof(path), "data\\%s", file);
    if (!FileExists(path)) {
        return true;
    }
    return sprite.load(file, true);
}

// Counts the level loads made under the stress test since the program started. It is raised before
// printing, so the first load shows as 1.
int gStressTestLoads = 0;

} // namespace

// Global set.

VelbinGlobalAssets::~VelbinGlobalAssets() {
    // Does nothing when ReleaseAllAssetSets has already run, because the loaded mark is then
    // false.
    releaseAssets();
}

bool VelbinGlobalAssets::loadAssets(String& err, CStrList& warnings) {
    if (mLoaded) {
        return true;
    }
    releaseAssets();
    SetLoad load(err, warnings);
    load.package(VelbinGlobalAsset::GetPackageFileName());
    for (int i = 0; i < GetNumGlobalAssets(Velbin::eAssetSound); ++i) {
        load.sound(mSounds[i], GetGlobalAssetFileName(Velbin::eAssetSound, i));
    }
    for (int i = 0; i < GetNumGlobalAssets(Velbin::eAssetImage); ++i) {
        // Written for each image on every load, since getImage depends on it to hold back a
        // texture that is not in the cache.
        mImageFailed[i] = !load.image(mImages[i], GetGlobalAssetFileName(Velbin::eAssetImage, i));
    }
    for (int i = 0; i < GetNumGlobalAssets(Velbin::eAssetSprite); ++i) {
        load.sprite(mSprites[i], GetGlobalAssetFileName(Velbin::eAssetSprite, i));
    }
    for (int i = 0; i < GetNumGlobalAssets(Velbin::eAssetModel); ++i) {
        load.model(mModels[i], GetGlobalAssetFileName(Velbin::eAssetModel, i));
    }
    // Set whatever the outcome, so that releaseAssets will free what did load. The price is that a
    // retry needs a release first: if one image is missing, this call returns false, but the next
    // returns true without trying again. Until this line getImage and the model accessor give
    // null, which also covers code run from the loading ticks.
    mLoaded = true;
    const bool ok = load.finish("Global Assets", mMem2Used);
    if (!mUngracefulTexturesCached) {
        // The effects draw with these whatever the level: they stay in the texture cache.
        mUngracefulTexturesCached = true;
        // These are cached after finish, so their memory is not part of mMem2Used, and they do not
        // affect the result.
        for (const char* name : {"hotspot1.tga", "spikeyglow.tga", "glowSoft2.tga"}) {
            textureStruct texture;
            texture.setName(name);
            CMini3D::cacheTextureUngracefully(&texture);
        }
    }
    return ok;
}

void VelbinGlobalAssets::releaseAssets() {
    if (!mLoaded) {
        return;
    }
    releaseSprites(mSprites, kSpriteCount);
    releaseModels(mModels, kModelCount);
    releaseSounds(mSounds, kSoundCount);
    releaseImages(mImages, kImageCount);
    // Clears the failure marks together with the images they describe, so a later load starts
    // without old ones.
    std::fill(mImageFailed, mImageFailed + kImageCount, false);
    mLoaded = false;
}

textureStruct* VelbinGlobalAssets::getImage(int image) {
    // An image that failed to load names a texture the cache does not hold: drawing it would
    // stop the program, so it is handed out as no image.
    return gGlobalAssets.mLoaded && image >= 0 && image < kImageCount && !gGlobalAssets.mImageFailed[image]
               ? &gGlobalAssets.mImages[image]
               : nullptr;
}

HSound* VelbinGlobalAssets::getSound(int sound) {
    return sound >= 0 && sound < kSoundCount ? &gGlobalAssets.mSounds[sound] : nullptr;
}

CModel* VelbinGlobalAssets::get(VelbinGlobalAsset::Model::EName model) {
    return gGlobalAssets.mLoaded && model >= 0 && model < kModelCount ? gGlobalAssets.mModels[model].getModelPtr()
                                                                      : nullptr;
}

void VelbinGlobalAssets::playSound(VelbinGlobalAsset::Sound::EName sound) {
    if (HSound* cue = getSound(sound); cue && *cue) {
        cue->start(nullptr, nullptr, 0, false);
    }
}

Sprite* VelbinGlobalAssets::getSprite(int sprite) {
    return sprite >= 0 && sprite < kSpriteCount ? &gGlobalAssets.mSprites[sprite] : nullptr;
}

bool VelbinGlobalAssets::setTheLanguageAndLoadTheLanguageFiles() {
    if (!Velbin::Text.init()) {
        // Without a successful init neither a language choice nor a load is attempted.
        return false;
    }
    Velbin::Text.setLanguageFromOS();
    if (Velbin::Text.load(Velbin::Text.mCurrentLanguage)) {
        return true;
    }
    // The current language is changed along with the table, so that it names the language actually
    // loaded. If the console was already set to this one, the same load is simply tried a second
    // time.
    Velbin::Text.mCurrentLanguage = eLangEnglishUS;
    if (Velbin::Text.load(eLangEnglishUS)) {
        return true;
    }
    debugPrintf("Failed To Load %s\n", GetVelbinLanguageNameStr(eLangEnglishUS));
    return false;
}

// Reads the global font pointers as they are at the moment of the call, so the fonts and the
// language's char maps have to be loaded before it runs.
void VelbinGlobalAssets::applyLoadedFontsToLangaugeCharacterMaps() {
    for (int language = 0; language < eVelbinLanguageCount; ++language) {
        const EVelbinLanguage lang = EVelbinLanguage(language);
        // The Roman font is the choice for any language not singled out below. Being set inside
        // the loop, it starts afresh each time, so one language's font cannot carry over to the
        // next.
        CBitFont* font = gRomanFont;
        if (lang == eLangChineseTraditional) {
            font = gTraditionalChineseFonts;
        } else if (lang == eLangJapanese) {
            font = gJapaneseFonts;
        } else if (lang == eLangKorean) {
            font = gKoreanFonts;
        } else if (lang == eLangRussian) {
            font = nullptr;
        }
        for (int map = 0; map < Velbin::Text.getCharMapCount(lang); ++map) {
            Velbin::Text.setCharMapFont(lang, map, font);
        }
    }
}

// Main-menu set.

VelbinMainMenuAssets::~VelbinMainMenuAssets() {
    releaseAssets();
}

// Follows the global set's scheme: a load with failures still counts as loaded, and only
// releaseAssets makes a new attempt possible.
bool VelbinMainMenuAssets::loadAssets(String& err, CStrList& warnings) {
    if (mLoaded) {
        return true;
    }
    releaseAssets();
    SetLoad load(err, warnings);
    load.package(VelbinMainMenuAsset::GetPackageFileName());
    for (int i = 0; i < GetNumMainMenuAssets(Velbin::eAssetModel); ++i) {
        load.model(mModels[i], GetMainMenuAssetFileName(Velbin::eAssetModel, i));
    }
    for (int i = 0; i < GetNumMainMenuAssets(Velbin::eAssetImage); ++i) {
        load.image(mImages[i], GetMainMenuAssetFileName(Velbin::eAssetImage, i));
    }
    for (int i = 0; i < GetNumMainMenuAssets(Velbin::eAssetSprite); ++i) {
        load.sprite(mSprites[i], GetMainMenuAssetFileName(Velbin::eAssetSprite, i));
    }
    mLoaded = true;
    return load.finish("Main Menu Assets", mMem2Used);
}

CModel* VelbinMainMenuAssets::getModel(int model) {
    // The loaded mark and the range are tested before the array is indexed. A valid slot can still
    // give null, as the model instance decides what it returns.
    return gMainMenuAssets.mLoaded && model >= 0 && model < kModelCount ? gMainMenuAssets.mModels[model].getModelPtr()
                                                                        : nullptr;
}

void VelbinMainMenuAssets::releaseAssets() {
    if (!mLoaded) {
        return;
    }
    releaseSprites(mSprites, kSpriteCount);
    releaseModels(mModels, kModelCount);
    releaseImages(mImages, kImageCount);
    mLoaded = false;
}

// Game-type set.

VelbinGameTypeAssets::~VelbinGameTypeAssets() {
    releaseAssets();
}

bool VelbinGameTypeAssets::loadAssets(Velbin::EGameType type, String& err, CStrList& warnings) {
    // Compares only the type, so a set that loaded with failures also counts as a match and
    // returns true here. A level of the same game type therefore reuses it as it is.
    if (mLoadedType == type) {
        return true;
    }
    releaseAssets();
    SetLoad load(err, warnings);
    load.package(GetGameTypePackageFileName(type));
    loadFiveKinds(
        load, *this, [type](Velbin::EAssetType kind) { return GetNumGameTypeAssets(type, kind); },
        [type](Velbin::EAssetType kind, int i) { return GetGameTypeAssetFileName(type, kind, i); });
    // Stored only after the caching. During the load the mark is still -1, so accessors called
    // from a loading tick find no set instead of half-filled slots.
    mLoadedType = type;
    return load.finish("Game Type", mMem2Used);
}

void VelbinGameTypeAssets::releaseAssets() {
    // The value -1 stands for no set loaded, which makes repeated releases harmless.
    if (mLoadedType == Velbin::EGameType(-1)) {
        return;
    }
    releaseFiveKinds(*this);
    mLoadedType = Velbin::EGameType(-1);
}

namespace {

// Both game types share the same arrays, so a slot number means nothing without its type. With
// Skydiving loaded, asking for Tower model 2 gives null and not whatever Skydiving keeps in slot
// 2. The count passed in is that of the type's own table, which can be smaller than the array.
template <typename Name> CModel* gameTypeModel(Velbin::EGameType type, Name model, int count) {
    return gGameTypeAssets.mLoadedType == type && model >= 0 && model < count
               ? gGameTypeAssets.mModels[model].getModelPtr()
               : nullptr;
}
template <typename Name> textureStruct* gameTypeImage(Velbin::EGameType type, Name image, int count) {
    return gGameTypeAssets.mLoadedType == type && image >= 0 && image < count ? &gGameTypeAssets.mImages[image]
                                                                              : nullptr;
}
template <typename Name> HSound* gameTypeSound(Velbin::EGameType type, Name sound, int count) {
    return gGameTypeAssets.mLoadedType == type && sound >= 0 && sound < count ? &gGameTypeAssets.mSounds[sound]
                                                                              : nullptr;
}
// Gives the reference-returning getSound functions something to refer to when no sound is found.
// It lives as long as the program, so the reference stays valid.
const HSound kNoSound;

} // namespace

CModel* VelbinGameTypeAssets::get(TowerGameTypeAsset::Model::EName model) {
    return gameTypeModel(Velbin::eGameTypeTower, model, TowerGameTypeAsset::Model::Count);
}
CModel* VelbinGameTypeAssets::get(SkydivingGameTypeAsset::Model::EName model) {
    return gameTypeModel(Velbin::eGameTypeSkydiving, model, SkydivingGameTypeAsset::Model::Count);
}
textureStruct* VelbinGameTypeAssets::get(TowerGameTypeAsset::Image::EName image) {
    return gameTypeImage(Velbin::eGameTypeTower, image, TowerGameTypeAsset::Image::Count);
}
textureStruct* VelbinGameTypeAssets::get(SkydivingGameTypeAsset::Image::EName image) {
    return gameTypeImage(Velbin::eGameTypeSkydiving, image, SkydivingGameTypeAsset::Image::Count);
}
CDeformableModelInstance* VelbinGameTypeAssets::getAnimatedModel(Velbin::EGameType type, int model) {
    // One function serves both game types, so the limit is looked up in the type's table. The
    // lookup comes last and is skipped unless that type is the one loaded.
    return gGameTypeAssets.mLoadedType == type && model >= 0 &&
                   model < GetNumGameTypeAssets(type, Velbin::eAssetAnimatedModel)
               ? &gGameTypeAssets.mAnimatedModels[model]
               : nullptr;
}
// The reference points at the set's own slot, not at a copy, so after a release or another load it
// shows the slot's new state.
const HSound& VelbinGameTypeAssets::getSound(TowerGameTypeAsset::Sound::EName sound) {
    const HSound* found = gameTypeSound(Velbin::eGameTypeTower, sound, TowerGameTypeAsset::Sound::Count);
    return found ? *found : kNoSound;
}
const HSound& VelbinGameTypeAssets::getSound(SkydivingGameTypeAsset::Sound::EName sound) {
    const HSound* found = gameTypeSound(Velbin::eGameTypeSkydiving, sound, SkydivingGameTypeAsset::Sound::Count);
    return found ? *found : kNoSound;
}
HSoundInstance VelbinGameTypeAssets::playSound(TowerGameTypeAsset::Sound::EName sound) {
    HSound* found = gameTypeSound(Velbin::eGameTypeTower, sound, TowerGameTypeAsset::Sound::Count);
    // Two cases give an empty instance: no slot, because the type or number does not match, and a
    // slot whose sound is not cached. The pointer test must stay first, as the second test
    // dereferences it.
    return found && *found ? found->start(nullptr, nullptr, 0, false) : HSoundInstance();
}
HSoundInstance VelbinGameTypeAssets::playSound(SkydivingGameTypeAsset::Sound::EName sound) {
    HSound* found = gameTypeSound(Velbin::eGameTypeSkydiving, sound, SkydivingGameTypeAsset::Sound::Count);
    return found && *found ? found->start(nullptr, nullptr, 0, false) : HSoundInstance();
}
HSoundInstance VelbinGameTypeAssets::playSound(TowerGameTypeAsset::Sound::EName sound, const CVector& position) {
    HSound* found = gameTypeSound(Velbin::eGameTypeTower, sound, TowerGameTypeAsset::Sound::Count);
    return found && *found ? found->start(position, nullptr, nullptr, 0) : HSoundInstance();
}
HSoundInstance VelbinGameTypeAssets::playSound(SkydivingGameTypeAsset::Sound::EName sound, const CVector& position) {
    HSound* found = gameTypeSound(Velbin::eGameTypeSkydiving, sound, SkydivingGameTypeAsset::Sound::Count);
    return found && *found ? found->start(position, nullptr, nullptr, 0) : HSoundInstance();
}

// Environment set.

VelbinEnvironmentAssets::~VelbinEnvironmentAssets() {
    releaseAssets();
}

bool VelbinEnvironmentAssets::loadAssets(Velbin::EEnvironmentType env, String& err, CStrList& warnings) {
    if (mLoadedEnv == env) {
        return true;
    }
    releaseAssets();
    SetLoad load(err, warnings);
    load.package(EnvironmentAsset::GetPackageFilename(env));
    // The counts are the same for every environment, so the count function is passed as it is;
    // only the names depend on the environment.
    loadFiveKinds(load, *this, GetNumEnvAssets,
                  [env](Velbin::EAssetType kind, int i) { return GetEnvAssetFileName(env, kind, i); });
    mLoadedEnv = env;
    return load.finish("Environment", mMem2Used);
}

void VelbinEnvironmentAssets::releaseAssets() {
    if (mLoadedEnv == Velbin::EEnvironmentType(-1)) {
        return;
    }
    releaseFiveKinds(*this);
    mLoadedEnv = Velbin::EEnvironmentType(-1);
}

CModel* VelbinEnvironmentAssets::get(EnvironmentAsset::Model::EName model) {
    // Testing for any loaded environment is enough here, unlike for the game types: one
    // enumeration serves them all, so a slot number keeps its meaning whichever is loaded.
    return gEnvironmentAssets.mLoadedEnv != -1 && model >= 0 && model < kModelCount
               ? gEnvironmentAssets.mModels[model].getModelPtr()
               : nullptr;
}
CDeformableModel* VelbinEnvironmentAssets::get(EnvironmentAsset::AnimatedModel::EName model) {
    // Goes through getInstance so that the loaded and range tests stay in one place.
    CDeformableModelInstance* instance = getInstance(model);
    return instance ? instance->getModelPtr() : nullptr;
}
CDeformableModelInstance* VelbinEnvironmentAssets::getInstance(EnvironmentAsset::AnimatedModel::EName model) {
    return gEnvironmentAssets.mLoadedEnv != -1 && model >= 0 && model < kAnimatedModelCount
               ? &gEnvironmentAssets.mAnimatedModels[model]
               : nullptr;
}
textureStruct* VelbinEnvironmentAssets::get(EnvironmentAsset::Image::EName image) {
    return gEnvironmentAssets.mLoadedEnv != -1 && image >= 0 && image < kImageCount ? &gEnvironmentAssets.mImages[image]
                                                                                    : nullptr;
}
// Returns the set's own buffer, so a pointer kept by the caller reads as an empty string after a
// release and as another name after the next load. A valid slot without an effect gives an empty
// string, not null.
const char* VelbinEnvironmentAssets::getEffectName(EnvironmentAsset::Effect::EName effect) {
    return gEnvironmentAssets.mLoadedEnv != -1 && effect >= 0 && effect < kEffectCount
               ? gEnvironmentAssets.mEffects[effect]
               : nullptr;
}

// Level set.

bool VelbinLevelAssets::loadAssets(int levelIndex, String&, CStrList&) {
    // Comes before the range test, so a bad index still leaves no sprites of the previous level
    // behind.
    releaseAssets();
    if (levelIndex < 0 || levelIndex >= Velbin::LevelProperties.mCount) {
        return false;
    }
    const char* fileName = Velbin::LevelProperties[levelIndex].mFileName;
    // Written before the sprites are tried, so the level's file name is in place even when one of
    // them fails.
    std::snprintf(gLevelToLoad, sizeof(gLevelToLoad), "%s", fileName);
    // The base name drops the extension; a name too short to have one leaves nothing.
    char base[sizeof(Velbin::LevelProperty::mFileName)] = {};
    // The search stops one short of the field's size, so it stays inside the field and the base
    // always keeps a terminating zero.
    const int length = int(strnlen(fileName, sizeof(base) - 1));
    // Takes the extension to be a dot and three characters: "cave07.abc" has length 10, so 6
    // characters are copied and the base is "cave07". A name of four characters or fewer leaves
    // the base empty.
    if (length > 4) {
        std::memcpy(base, fileName, size_t(length - 4));
    }
    bool ok = true;
    for (int k = 0; k < kSpriteCount; ++k) {
        char file[128];
        // The files are numbered from 1 and the slots from 0: for "cave07", slot 0 gets
        // "cave07SA1.sa" and slot 3 "cave07SA4.sa".
        std::snprintf(file, sizeof(file), "%sSA%d.sa", base, k + 1);
        // The call stands left of the && on purpose: the other way round, the first failure would
        // keep the remaining sprites from being loaded.
        ok = loadLevelSprite(mSprites[k], file) && ok;
    }
    return ok;
}

void VelbinLevelAssets::releaseAssets() {
    // This set keeps no loaded mark, so kill also runs on sprites that were never loaded, as on
    // the first level load.
    releaseSprites(mSprites, kSpriteCount);
}

// Level loading.

void LoadAssetsForLevel(int levelIndex, String& err, CStrList& warnings) {
    // Tested before anything is unloaded, so an index outside the table leaves the current level
    // as it was.
    if (levelIndex < 0 || levelIndex >= Velbin::LevelProperties.mCount) {
        debugPrintf("LoadAssetsForLevel: no level %d in the table\n", levelIndex);
        return;
    }
    loadingTick();
    if (gGame) {
        // The level, portal set and navigation mesh go before the asset sets, so the old level is
        // no longer in place when its assets are released.
        gGame->unloadLevel();
    }
    loadingTick();
    if (gPortalSet) {
        gPortalSet->unload();
    }
    loadingTick();
    if (gNavMesh) {
        gNavMesh->empty();
    }
    LoadAssetSetsForLevel(levelIndex, err, warnings);
}

void LoadAssetSetsForLevel(int levelIndex, String& err, CStrList& warnings) {
    if (levelIndex < 0 || levelIndex >= Velbin::LevelProperties.mCount) {
        return;
    }
    const Velbin::LevelProperty& row = Velbin::LevelProperties[levelIndex];
    // The stress test releases four sets even when the next level could reuse them, so the loads
    // below do their full work each time. The global set stays loaded.
    if (gGame && gGame->isDebugFlagSet(eDebugFlagRunLevelLoadingStressTest)) {
        gMainMenuAssets.releaseAssets();
        loadingTick();
        gLevelAssets.releaseAssets();
        loadingTick();
        gEnvironmentAssets.releaseAssets();
        loadingTick();
        gGameTypeAssets.releaseAssets();
        loadingTick();
        gGame->resetUnused();
        char number[32];
        getLevelNumberInEnvDashLevelFormat(number, levelIndex);
        debugPrintf("LEVEL_LOAD_STRESS_TEST: Now loading level #%d - LevelPropsIndex:%d LevelNumber:%s "
                    "LevelName:%s FileName:%s\n",
                    ++gStressTestLoads, levelIndex, number,
                    static_cast<const char*>(Velbin::Text.translateSIDToLocalizedKAVString(row.mNameStringID)),
                    row.mFileName);
        // Taken after the releases and before the new loads, so the figures of successive rounds
        // can be compared: steady growth points to memory that is not given back.
        dumpHeapStats(&gOurHeap, 1, nullptr);
        dumpHeapStats(&gOurMem2Heap, 1, nullptr);
        if (gFlarion) {
            COutStreamDebug report;
            gFlarion->getMemoryUsageReport(report, false);
        }
        // Lists the textures still held once the four sets are gone, with their reference counts.
        // Slot 0 is left out, and slots with an empty name are skipped.
        for (int i = 1; i < slotCountUsed; ++i) {
            if (slotList[i].name[0]) {
                debugPrintf("LoadedTexture %d %s\n", int(slotList[i].referenceCount), slotList[i].name);
            }
        }
    } else {
        gLevelAssets.releaseAssets();
        loadingTick();
        gMainMenuAssets.releaseAssets();
        loadingTick();
        // A new game type drops the environment too, even an unchanged one: going from Tower to
        // Skydiving in the same environment reloads both sets, while a new environment under the
        // same type reloads only the environment. Releasing here and not leaving it to loadAssets
        // frees the old environment before the new game type is loaded, so the two are not in
        // memory together.
        if (gGameTypeAssets.mLoadedType != row.mGameType) {
            gGameTypeAssets.releaseAssets();
            loadingTick();
            gEnvironmentAssets.releaseAssets();
            loadingTick();
        } else if (gEnvironmentAssets.mLoadedEnv != row.mEnvType) {
            gEnvironmentAssets.releaseAssets();
        }
        loadingTick();
        if (gGame) {
            gGame->resetUnused();
        }
    }
    // For a set kept above this returns at once, because its key still matches the row.
    gGameTypeAssets.loadAssets(row.mGameType, err, warnings);
    gEnvironmentAssets.loadAssets(row.mEnvType, err, warnings);
    gLevelAssets.loadAssets(levelIndex, err, warnings);
}

void FlushEverythingAndLoadMinimumAssets(VelbinBaseScreen*, String& err, CStrList& warnings, bool withMainMenu) {
    // Besides freeing memory, the releases clear the loaded marks. Without that, the global load
    // below would return at once and leave the set pointing at what unloadEverything has removed.
    gGlobalAssets.releaseAssets();
    gGameTypeAssets.releaseAssets();
    gEnvironmentAssets.releaseAssets();
    gMainMenuAssets.releaseAssets();
    gLevelAssets.releaseAssets();
    // Without a game object the engine's part is skipped, but the sets below still load.
    if (gGame) {
        gGame->unloadEverything();
        gGame->createSpecialTextures();
        CMini3D::cache2DTextures();
        gGame->cacheFonts();
    }
    // Printed before any set is loaded, so it shows the free memory left beside the engine's own
    // basics.
    debugPrintf("Mem2 after loading barebones: %i\n", getAvailableMemoryOnMemBlockTwo());
    gGlobalAssets.loadAssets(err, warnings);
    if (withMainMenu) {
        gMainMenuAssets.loadAssets(err, warnings);
    }
}

// Meant to run while the texture cache and gFlarion still exist, since an effect is uncached only
// when gFlarion is there. The sets' destructors then find nothing left to release.
void ReleaseAllAssetSets() {
    gMainMenuAssets.releaseAssets();
    gGlobalAssets.releaseAssets();
    gGameTypeAssets.releaseAssets();
    gEnvironmentAssets.releaseAssets();
    gLevelAssets.releaseAssets();
}
