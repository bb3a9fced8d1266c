// Character infos: the input is "data\fuzz.cib", asked for through the manager with animation
// names for its table, as a character asks for it. An info loads or is refused with its
// message, or ends in one of the stops its Part gives (a variant of another version, a material
// or decal that cannot be loaded); one that loads is used: its variants cached, found by index,
// name and at random, their parts asked for, and each applied to an instance of the figure.
// Whatever it took of the material and model caches it gives back with the manager's reset.
#include "engine/characters/character_info.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/media/anim/deformable_model.h"
#include "engine/media/anim/deformable_model_instance.h"
#include "engine/media/anim/skeletal_system.h"
#include "engine/render/material.h"
#include "tests/fuzz/fuzz_engine.h"
#include "tests/fuzz/fuzz_figure.h"
#include "tests/fuzz/fuzz_stops.h"
#include "tests/fuzz/fuzz_target.h"
#include "tools/content/character_info_writer.h"

#include <string>

namespace {

int ourMaterialsBefore = 0;

void initCharacterInfo() {
    fuzzStartMaterials();
    fuzzWriteFigure();
    ourMaterialsBefore = CMaterialCache::getUsedCount();
}

void releaseCharacterInfos() {
    CCharacterInfoManager::reset();
    CDeformableModelCache::removeUnused(false);
    CMaterialCache::removeUnused(false);
}

void useVariant(const CCharacterInfo& info, const CCharacterInfoVariant& variant) {
    String error;
    CStrList messages;
    variant.cache(error, messages);
    for (int part = -1; part <= variant.mParts.mCount; ++part) {
        variant.getParent(part);
        variant.getPartFxType(part);
        variant.getPartBleedType(part);
        variant.isDefinedPart(part);
    }
    for (const char* name : {"body", "hat", "nothing"}) {
        const int part = variant.getKeyPart(name, error);
        FUZZ_CHECK(part >= -1 && part < variant.mParts.mCount);
    }
    CDeformableModelInstance instance;
    instance.setModelName(kFuzzFigureModel);
    if (instance.cache(error, messages)) {
        info.setupVariantModelInstance(&variant, &instance, error);
    }
}

void runCharacterInfo(const uint8_t* data, size_t size) {
    fuzzDiscFile("data/fuzz.cib", std::string(reinterpret_cast<const char*>(data), size));
    // The mount cleared the file-name cache; the material cache keeps what it listed.
    String error;
    CStrList messages;
    const char* animations[] = {"idle", "wave", "absent", nullptr};
    CCharacterInfo* info = CCharacterInfoManager::getCharacterInfo("fuzz", animations, 4, error, messages);
    if (!info) {
        FUZZ_CHECK(error[0] != 0);
    } else {
        FUZZ_CHECK(info->mNumVariants >= 1);
        FUZZ_CHECK(info->mNumAnimations == 0 || info->mNumAnimations == 4);
        for (int slot = -1; slot <= 4; ++slot) {
            const int animation = info->getAnimation(slot);
            FUZZ_CHECK(animation >= -1 && (slot >= 0 && slot < info->mNumAnimations || animation == -1));
        }
        for (int i = -1; i <= info->mNumVariants && i < 8; ++i) {
            if (const CCharacterInfoVariant* variant = info->getVariant(i)) {
                useVariant(*info, *variant);
                FUZZ_CHECK(info->getVariant(static_cast<const char*>(variant->mVariantName)) != nullptr);
            }
        }
        FUZZ_CHECK(info->getVariant("RANDOM") != nullptr);
        // A second request finds the listed info.
        FUZZ_CHECK(CCharacterInfoManager::getCharacterInfo("fuzz", nullptr, 0, error, messages) == info);
    }
    releaseCharacterInfos();
    FUZZ_CHECK(CMaterialCache::getUsedCount() == ourMaterialsBefore);
    FUZZ_CHECK(CDeformableModelCache::cacheUsedCount == 0);
}

SCharacterInfoDesc figureInfo() {
    SCharacterInfoDesc desc;
    desc.name = "fuzz";
    desc.dependencies = {"skeletal\\props\\figure.bfm"};
    SCibVariantDesc v;
    v.modelName = kFuzzFigureModel;
    v.variantName = "plain";
    for (const char* part : {"body", "hat", "cap"}) {
        SCibPartDesc p;
        p.name = part;
        p.flags = 3;
        v.parts.push_back(p);
    }
    v.parts[2].parent = 1;
    v.voiceBone = "head";
    v.lipsync = "lips";
    v.materials = {{"skin", "skin"}, {"", "nothing"}};
    v.decals = {{"mud", "dirt"}};
    v.rules = {{1, {1, 2}, -1}, {3, {2}, 1}, {4, {0}, 1}, {2, {1, 2}, -1}};
    desc.variants = {v};
    return desc;
}

void seedsCharacterInfo(FuzzSeeds& out) {
    out.push_back({"figure", writeCharacterInfoFile(figureInfo())});
    SCharacterInfoDesc two = figureInfo();
    two.variants.push_back(two.variants[0]);
    two.variants[1].variantName = "other";
    two.variants[1].modelName = "props\\absent.dfm";
    two.variants[1].rules.clear();
    two.variants[1].materials.clear();
    out.push_back({"two_variants", writeCharacterInfoFile(two)});
}

// A variant of another version and a material or decal that cannot be loaded are meant to
// stop the program; so is a dependency list that runs off its end, and a material file that
// is itself damaged.
const char* const kCharacterInfoStops[] = {FUZZ_CHARACTER_INFO_STOPS, FUZZ_DEPENDENCY_STOPS, FUZZ_MATERIAL_STOPS,
                                           nullptr};
const SFuzzTarget kCharacterInfo = {"character_info",   initCharacterInfo,   runCharacterInfo,
                                    seedsCharacterInfo, kCharacterInfoStops, releaseCharacterInfos};
const CFuzzRegistration theCharacterInfo(kCharacterInfo);

} // namespace
