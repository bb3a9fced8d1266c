// The game's asset packages: the input is "package\WII_Fuzz.pkg", loaded as an asset set loads
// its package, through every chunk handler the game registers (textures, models, skeletons and
// animations, samples, materials, streamed cinematics, character infos, physics objects,
// subtitles, effects, skeletal simulations), each over its cache. A damaged package is reported
// and left; a chunk ends in what its handler makes of it, one of the stops the handlers' file
// formats end in included. Afterwards the caches let go of what the package brought, as
// between two levels.
#include "engine/characters/character_info.h"
#include "engine/characters/streaming_cinemat.h"
#include "engine/files/archive/package.h"
#include "engine/files/stream/async_disc.h"
#include "engine/files/text/subtitles.h"
#include "engine/game/game.h"
#include "engine/media/anim/skeletal_sim_file_cache.h"
#include "engine/media/anim/skeletal_system.h"
#include "engine/media/effects/flarion.h"
#include "engine/media/sound/sample_cache.h"
#include "engine/media/sound/wii_sound_device.h"
#include "engine/render/backend/api_table.h"
#include "engine/render/backend/texture_table.h"
#include "engine/render/material.h"
#include "engine/render/model_cache.h"
#include "engine/render/texture.h"
#include "game/core/asset_sets.h"
#include "platform/os/os.h"
#include "tests/fuzz/fuzz_engine.h"
#include "tests/fuzz/fuzz_figure.h"
#include "tests/fuzz/fuzz_stops.h"
#include "tests/fuzz/fuzz_target.h"
#include "tools/content/character_info_writer.h"
#include "tools/content/cinemat_writer.h"
#include "tools/content/material_writer.h"
#include "tools/content/package_writer.h"
#include "tools/content/sample_writer.h"
#include "tools/content/skeletal_writer.h"
#include "tools/content/texture_asset_writer.h"

#include <string>

namespace {

CGame* ourPackageGame = nullptr;
int ourPackageMaterials = 0;

void initGamePackage() {
    OSSetVirtualTime(true);
    initAsyncIO();
    String error;
    loadDLL(error);
    APImode = 1;
    initTexture(64);
    CModelCache::init();
    fuzzStartMaterials();
    fuzzWriteFigure();
    FUZZ_CHECK(wiiSoundDevice.init());
    gSampleCache->init();
    CSubtitleCache::init();
    static CGame theGame;
    ourPackageGame = &theGame;
    ourPackageMaterials = CMaterialCache::getUsedCount();
}

void releasePackageAssets() {
    ourPackageGame->resetUnused();
    // The character infos let their materials go after the material cache's pass.
    CMaterialCache::removeUnused(false);
    gSampleCache->removeUnused();
    CSkeletalSimFileCache::reset();
    gFlarion->resetEffectCache();
}

void runGamePackage(const uint8_t* data, size_t size) {
    fuzzDiscFile("package/WII_Fuzz.pkg", std::string(reinterpret_cast<const char*>(data), size));
    // The mount forgot the handlers, as a new start-up would.
    ourPackageGame->registerPackageLoadHandlers();
    loadAssetSetPackage("Fuzz");
    releasePackageAssets();
    FUZZ_CHECK(CMaterialCache::getUsedCount() == ourPackageMaterials);
    FUZZ_CHECK(gStreamingCinematCount == 0 && CCharacterInfoManager::infoCount == 0);
}

void seedsGamePackage(FuzzSeeds& out) {
    CPackageWriter p;
    p.addChunk("1tex", "art\\red.tga",
               makeTexFile(3, {makeTestImage(8, 8, [](int x, int) { return x < 4 ? 0xFF0000FFu : 0xFFFFFFFFu; })}));
    SMaterialAsset material;
    material.diffuse[0] = "red.tga";
    addMaterialChunk(p, "materials\\paint.mtb", material);
    p.addChunk("_smp", "sound\\tone", sampleChunkBytes(sineTone(1000.0, 8000.0, 280)));
    p.addChunk("dsmp", "sound\\later", sampleChunkBytes(sineTone(500.0, 8000.0, 280)));
    SCinematDesc scene;
    scene.elements = {{"camera", {}}};
    scene.frames.resize(2);
    addCinematChunk(p, "cinemats\\intro.cinemat", scene);
    SCharacterInfoDesc info;
    info.name = "guard";
    SCibVariantDesc variant;
    variant.modelName = kFuzzFigureModel;
    variant.variantName = "plain";
    variant.parts = {SCibPartDesc{"body"}};
    variant.materials = {{"skin", "skin"}};
    info.variants = {variant};
    addCharacterInfoChunk(p, "guard", info);
    p.addEnd();
    out.push_back({"textures_samples_scenes_infos", p.bytes()});

    CPackageWriter skeletal;
    SSkeletonDesc skeleton;
    SBoneDesc root;
    root.name = "root";
    skeleton.bones = {root};
    skeletal.addChunk("_skl", "skeletal\\rig.skl", writeSkeletonFile(skeleton));
    SAnimFileDesc animation;
    animation.frames = 3;
    skeletal.addChunk("_ani", "animations\\walk.ani", writeAnimationFile(animation));
    skeletal.addEnd();
    out.push_back({"skeleton_and_animation", skeletal.bytes()});

    CPackageWriter empty;
    empty.addEnd();
    out.push_back({"empty", empty.bytes()});
}

// The stops the handlers' formats end in: textures, models and their meshes and collision,
// skeletons, animations and skinned models, materials, streamed cinematic headers, character
// infos, physics objects, subtitles, skeletal simulations, and the dependency list they share.
const char* const kGamePackageStops[] = {"Unable to read optimized texture.",
                                         "CModel::loadHeader - Streaming",
                                         "CModel::allocMemory - ",
                                         "CModel::allocCollisionMemory - ",
                                         "CSkeleton::loadStreamBinary - ",
                                         "CSkeletalAnimation::loadStreamBinary - ",
                                         "CUserDataList - ",
                                         "CDeformableModel::loadHeader - ",
                                         "CDeformableModel::allocMemory - ",
                                         "Too many parts in CDeformableModel::allocMemory.",
                                         "Too many LODs in CDeformableModel::allocMemory.",
                                         "CBonePacket::loadHeader - ",
                                         "**ERROR** Failed to load animation ",
                                         "Model '",
                                         "Error caching model ",
                                         "Error caching material.  ",
                                         "Could not load cinemat ",
                                         "Old streaming cinemat ",
                                         "Character info manager - can't load ",
                                         "Can't load ", // a subtitle set
                                         "Can't cache physics object ",
                                         "CSubtitleSet::loadBinary - Bad version",
                                         "Incorrect skeletal sim file package header version",
                                         "Error reading file",
                                         FUZZ_CHARACTER_INFO_STOPS,
                                         FUZZ_PACKET_STOPS,
                                         FUZZ_COLLISION_MESH_STOPS,
                                         FUZZ_MATERIAL_STOPS,
                                         FUZZ_DEPENDENCY_STOPS,
                                         nullptr};
const SFuzzTarget kGamePackage = {"game_package",   initGamePackage,   runGamePackage,
                                  seedsGamePackage, kGamePackageStops, releasePackageAssets};
const CFuzzRegistration theGamePackage(kGamePackage);

} // namespace
