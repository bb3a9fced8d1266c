// The game's asset sets: five holders that each load one disc package ("WII_<name>.pkg") and then
// cache every asset their name tables (asset_names.h) list, kind by kind, into fixed arrays
// indexed by the tables' enumerations. The global set (with the language files) is loaded once
// after the splash screen; the main-menu set while the menus show; the game-type and
// environment sets are kept while levels of the same game type and environment follow each
// other; the level set holds a level's scripted 2D animations ("<level>SA1.sa" to "SA4.sa").
//
// A failing asset is logged ("Failed Loading <file>"), the rest still load and the set still
// counts as loaded, with a false result.
#pragma once

#include "engine/media/anim/deformable_model_instance.h"
#include "engine/media/sound/sound_classes.h"
#include "engine/render/model_instance.h"
#include "engine/render/texture_struct.h"
#include "game/core/asset_names.h"
#include "game/ui/sprite.h"

#include <cstdint>

constexpr int kEffectNameSize = 64;

class CDeformableModel;
class CModel;
class CStrList;
class CVector;
class String;
class VelbinBaseScreen;

class VelbinGlobalAssets {
  public:
    static constexpr int kSoundCount = VelbinGlobalAsset::Sound::Count;
    static constexpr int kImageCount = VelbinGlobalAsset::Image::Count;
    static constexpr int kSpriteCount = 6;
    static constexpr int kModelCount = VelbinGlobalAsset::Model::Count;

    VelbinGlobalAssets() = default;
    ~VelbinGlobalAssets();
    VelbinGlobalAssets(const VelbinGlobalAssets&) = delete;
    VelbinGlobalAssets& operator=(const VelbinGlobalAssets&) = delete;

    // True at once when loaded. The first load of the run also caches the three textures the
    // engine's effects cannot do without; one of them missing is a fatal stop.
    bool loadAssets(String& err, CStrList& warnings);
    void releaseAssets();
    bool isLoaded() const { return mLoaded; }

    // The language map from the console's language, English (United States) when that fails;
    // false when neither loads.
    static bool setTheLanguageAndLoadTheLanguageFiles();
    // Every loaded char map of every language gets its script's font (none for Russian).
    static void applyLoadedFontsToLangaugeCharacterMaps();

    // The loaded set's image by number; null outside the table, while the set is not loaded, or
    // when that image failed to load.
    static textureStruct* getImage(int image);
    static textureStruct* get(VelbinGlobalAsset::Image::EName image) { return getImage(image); }
    // The set's sound slot by number (uncached until the set loads it); null outside the table.
    static HSound* getSound(int sound);
    static HSound* get(VelbinGlobalAsset::Sound::EName sound) { return getSound(sound); }
    // Starts the cue once, playing on by itself; nothing when it is not cached.
    static void playSound(VelbinGlobalAsset::Sound::EName sound);
    // The model of the slot; null while not loaded or not cached.
    static CModel* get(VelbinGlobalAsset::Model::EName model);
    // Sprite 0..5 ("UIShapesComplete" x 5, "Credits"); null outside.
    static Sprite* getSprite(int sprite);

    bool mLoaded = false;
    HSound mSounds[kSoundCount];
    textureStruct mImages[kImageCount];
    bool mImageFailed[kImageCount] = {}; // the last load could not cache the image
    Sprite mSprites[kSpriteCount];
    CModelInstance mModels[kModelCount];
    int mMem2Used = 0;                      // MEM2 bytes the last load took
    bool mUngracefulTexturesCached = false; // once a run
};

class VelbinMainMenuAssets {
  public:
    static constexpr int kModelCount = 7;
    static constexpr int kImageCount = VelbinMainMenuAsset::Image::Count;
    static constexpr int kSpriteCount = VelbinMainMenuAsset::Sprite::Count;

    VelbinMainMenuAssets() = default;
    ~VelbinMainMenuAssets();
    VelbinMainMenuAssets(const VelbinMainMenuAssets&) = delete;
    VelbinMainMenuAssets& operator=(const VelbinMainMenuAssets&) = delete;

    bool loadAssets(String& err, CStrList& warnings);
    void releaseAssets();
    bool isLoaded() const { return mLoaded; }
    // The loaded set's model by number; null outside the table or while not loaded.
    static CModel* getModel(int model);

    bool mLoaded = false;
    CModelInstance mModels[kModelCount];
    textureStruct mImages[kImageCount];
    Sprite mSprites[kSpriteCount];
    int mMem2Used = 0;
};

// Sized for the larger of the two game types; the arrays hold the loaded type's tables.
class VelbinGameTypeAssets {
  public:
    static constexpr int kModelCount = TowerGameTypeAsset::Model::Count;
    static constexpr int kSoundCount = TowerGameTypeAsset::Sound::Count;
    static constexpr int kImageCount = TowerGameTypeAsset::Image::Count;
    static constexpr int kAnimatedModelCount = SkydivingGameTypeAsset::AnimatedModel::Count;
    static constexpr int kEffectCount = TowerGameTypeAsset::Effect::Count;

    VelbinGameTypeAssets() = default;
    ~VelbinGameTypeAssets();
    VelbinGameTypeAssets(const VelbinGameTypeAssets&) = delete;
    VelbinGameTypeAssets& operator=(const VelbinGameTypeAssets&) = delete;

    // True at once when this game type is loaded; another one is released first.
    bool loadAssets(Velbin::EGameType type, String& err, CStrList& warnings);
    void releaseAssets();

    // The loaded set's entries; null (an uncached sound) when the set of that game type is not
    // the one loaded.
    static CModel* get(TowerGameTypeAsset::Model::EName model);
    static CModel* get(SkydivingGameTypeAsset::Model::EName model);
    static textureStruct* get(TowerGameTypeAsset::Image::EName image);
    static textureStruct* get(SkydivingGameTypeAsset::Image::EName image);
    static CDeformableModelInstance* getAnimatedModel(Velbin::EGameType type, int model);
    static const HSound& getSound(TowerGameTypeAsset::Sound::EName sound);
    static const HSound& getSound(SkydivingGameTypeAsset::Sound::EName sound);
    // Starts the sound once, unpositioned (or at a copy of `position`); nothing starts when the
    // set of that game type is not loaded.
    static HSoundInstance playSound(TowerGameTypeAsset::Sound::EName sound);
    static HSoundInstance playSound(SkydivingGameTypeAsset::Sound::EName sound);
    static HSoundInstance playSound(TowerGameTypeAsset::Sound::EName sound, const CVector& position);
    static HSoundInstance playSound(SkydivingGameTypeAsset::Sound::EName sound, const CVector& position);

    Velbin::EGameType mLoadedType = Velbin::EGameType(-1);
    CModelInstance mModels[kModelCount];
    HSound mSounds[kSoundCount];
    textureStruct mImages[kImageCount];
    CDeformableModelInstance mAnimatedModels[kAnimatedModelCount];
    char mEffects[kEffectCount][kEffectNameSize] = {}; // the cached effects' names, for their release
    int mMem2Used = 0;
};

class VelbinEnvironmentAssets {
  public:
    static constexpr int kModelCount = EnvironmentAsset::Model::Count;
    static constexpr int kSoundCount = 1;
    static constexpr int kImageCount = EnvironmentAsset::Image::Count;
    static constexpr int kAnimatedModelCount = EnvironmentAsset::AnimatedModel::Count;
    static constexpr int kEffectCount = EnvironmentAsset::Effect::Count;

    VelbinEnvironmentAssets() = default;
    ~VelbinEnvironmentAssets();
    VelbinEnvironmentAssets(const VelbinEnvironmentAssets&) = delete;
    VelbinEnvironmentAssets& operator=(const VelbinEnvironmentAssets&) = delete;

    bool loadAssets(Velbin::EEnvironmentType env, String& err, CStrList& warnings);
    void releaseAssets();

    // The loaded environment's entries; null while none is loaded.
    static CModel* get(EnvironmentAsset::Model::EName model);
    static CDeformableModel* get(EnvironmentAsset::AnimatedModel::EName model);
    static CDeformableModelInstance* getInstance(EnvironmentAsset::AnimatedModel::EName model);
    static textureStruct* get(EnvironmentAsset::Image::EName image);
    static const char* getEffectName(EnvironmentAsset::Effect::EName effect);

    Velbin::EEnvironmentType mLoadedEnv = Velbin::EEnvironmentType(-1);
    CModelInstance mModels[kModelCount];
    HSound mSounds[kSoundCount];
    textureStruct mImages[kImageCount];
    CDeformableModelInstance mAnimatedModels[kAnimatedModelCount];
    char mEffects[kEffectCount][kEffectNameSize] = {};
    int mMem2Used = 0;
};

// A level's scripted 2D animations 1 to 4.
class VelbinLevelAssets {
  public:
    static constexpr int kSpriteCount = 4;

    // Kills the sprites, then loads every "<base>SA<k>.sa" the disc's "data" has, the base being
    // the level's file name without its extension. Missing files are skipped; false when one
    // that exists fails to load or when the level is not in the table.
    bool loadAssets(int levelIndex, String& err, CStrList& warnings);
    void releaseAssets();

    Sprite mSprites[kSpriteCount];
};

extern VelbinGlobalAssets gGlobalAssets;
extern VelbinMainMenuAssets gMainMenuAssets;
extern VelbinGameTypeAssets gGameTypeAssets;
extern VelbinEnvironmentAssets gEnvironmentAssets;
extern VelbinLevelAssets gLevelAssets;

// The set's package "WII_<name>.pkg" from "package", handed chunk by chunk to the registered
// handlers: true when it was there and whole. A damaged package is logged ("Error loading
// <file>: <why>") after the chunks before the damage were handled; loading goes on. An empty
// name (a set without a package, as the minigames' game type) loads nothing and is false.
bool loadAssetSetPackage(const char* name);
// Before a level of the table loads: the engine's level, level set and navigation mesh go, the
// main-menu set and the level sprites are released, the game-type and environment sets are kept
// when the level's match, and the level's sets are loaded. Failures show in `err`, `warnings`
// and the debug output.
void LoadAssetsForLevel(int levelIndex, String& err, CStrList& warnings);
// Its part after the engine's unloading: the sets released or kept, then loaded.
void LoadAssetSetsForLevel(int levelIndex, String& err, CStrList& warnings);
// Releases every set and the engine's caches, recreates the engine's basic textures and fonts
// and loads the global set (and the main-menu set with `withMainMenu`). `screen` is not used.
void FlushEverythingAndLoadMinimumAssets(VelbinBaseScreen* screen, String& err, CStrList& warnings, bool withMainMenu);
// Releases all five sets (program end).
void ReleaseAllAssetSets();
