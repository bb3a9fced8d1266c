// The loader of each kind of disc file, as the disc check runs it (see disc_check.h). The
// program's own entry points are called, with what they log caught: a loader that says no
// gives its error text or, when it only logs, its last line.
#include "engine/characters/character_info.h"
#include "engine/characters/streaming_cinemat.h"
#include "engine/files/archive/file_info.h"
#include "engine/files/archive/package.h"
#include "engine/files/archive/pod_archive.h"
#include "engine/files/stream/stream_file.h"
#include "engine/files/text/dialog_database.h"
#include "engine/files/text/language.h"
#include "engine/files/text/message_table.h"
#include "engine/files/text/tweak_vars.h"
#include "engine/game/class_registration.h"
#include "engine/game/save/save_memory.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/level/portal_set.h"
#include "engine/level/water.h"
#include "engine/media/anim/cloth_sim.h"
#include "engine/media/anim/deformable_model.h"
#include "engine/media/anim/deformable_model_instance.h"
#include "engine/media/anim/ragdoll.h"
#include "engine/media/anim/skeletal_animation.h"
#include "engine/media/anim/skeletal_animation_file.h"
#include "engine/media/anim/skeletal_system.h"
#include "engine/media/effects/effect.h"
#include "engine/media/sound/sample_cache.h"
#include "engine/media/sound/sound_engine.h"
#include "engine/media/sound/wii_sound_device.h"
#include "engine/objects/physobj/physics_file.h"
#include "engine/render/font.h"
#include "engine/render/material.h"
#include "engine/render/model.h"
#include "engine/render/texture.h"
#include "engine/script/kelvo.h"
#include "game/core/level_table.h"
#include "game/ui/language_str_map.h"
#include "game/ui/sprite.h"
#include "platform/os/os.h"
#include "platform/thp/thp_player.h"
#include "tools/content/save_file_writer.h"
#include "tools/mkdisc/disc_check.h"
#include "tools/mkdisc/level_text.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

namespace {

std::string theLog;

void catchReport(const char* text) {
    theLog += text;
}

// The last line the loader logged that says something.
std::string lastLogLine() {
    size_t end = theLog.size();
    while (end > 0) {
        while (end > 0 && (theLog[end - 1] == '\n' || theLog[end - 1] == ' ')) {
            --end;
        }
        const size_t start = theLog.rfind('\n', end == 0 ? 0 : end - 1);
        const size_t from = start == std::string::npos ? 0 : start + 1;
        std::string line = theLog.substr(from, end - from);
        line.erase(0, line.find_first_not_of(' '));
        if (!line.empty()) {
            return line;
        }
        end = from;
    }
    return "";
}

std::string refused(const String& error) {
    const char* text = error;
    if (text && *text) {
        return text;
    }
    const std::string line = lastLogLine();
    return line.empty() ? "the loader refused it" : line;
}

// The disc's own spelling of a path: folders separated by '\'.
std::string discName(const std::string& path) {
    std::string name = path;
    std::replace(name.begin(), name.end(), '/', '\\');
    return name;
}

std::string leafOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string loadTexture(const std::string& path) {
    CInStreamFile file;
    if (!file.open(discName(path).c_str(), eFileModeBinary)) {
        return "it cannot be opened";
    }
    STextureEntry entry{};
    const bool ok = entry.loadOptimized(leafOf(path).c_str(), file, false, false);
    entry.empty();
    return ok ? "" : refused(String());
}

// A package's chunks go through the package reader; each texture chunk is loaded as the
// texture cache loads it, and the first that fails fails the package.
std::string thePackageFault;

bool checkPackageTexture(int, const char* name, CInStream& stream, String& error) {
    STextureEntry entry{};
    const bool ok = entry.loadOptimized(name, stream, false, false);
    entry.empty();
    if (!ok) {
        const std::string fault = std::string("its texture ") + name + " does not load: " + refused(String());
        if (thePackageFault.empty()) {
            thePackageFault = fault;
        }
        error = fault.c_str();
    }
    return ok;
}

std::string loadPackage(const std::string& path) {
    if (path.rfind("package/", 0) != 0 || path.find('/', 8) != std::string::npos) {
        return "packages are read from package/";
    }
    CInStreamFile file;
    if (!file.open(discName(path).c_str(), eFileModeBinary)) {
        return "it cannot be opened";
    }
    addPackageLoadHandler("1tex", checkPackageTexture);
    char error[kPackageErrorSize];
    const bool read = loadPackage(file, error);
    // A texture that fails may also have read past its chunk: its own fault says more.
    return !thePackageFault.empty() ? thePackageFault : read ? "" : error;
}

std::string loadMaterial(const std::string& path) {
    CInStreamFile file;
    if (!file.open(discName(path).c_str(), eFileModeBinary)) {
        return "it cannot be opened";
    }
    CMaterial material;
    return material.loadBinary(file) ? "" : refused(String());
}

// A model is read as the game reads it, its materials and their textures through the caches
// the game starts, and cached as a model instance caches it: a texture or material it names
// that does not load fails it too.
std::string loadModel(const std::string& path) {
    if (path.rfind("models/", 0) != 0) {
        return "models are read from models/";
    }
    initTexture(768);
    CMaterialCache::init();
    theLog.clear();
    // By the name the game gives it: its folders below models/ and its leaf.
    std::string name = path.substr(7);
    std::replace(name.begin(), name.end(), '/', '\\');
    CModel model;
    String error;
    CStrList warnings;
    if (!model.load(name.c_str(), error, warnings) || !model.cache(error, warnings)) {
        return refused(error);
    }
    return "";
}

// A physics definition is loaded and cached as a transient object's definition is, its models
// (and their materials and textures) through the caches the game starts.
std::string loadPhysics(const std::string& path) {
    if (path.rfind("physics/", 0) != 0 || path.find('/', 8) != std::string::npos) {
        return "physics definitions are read from physics/";
    }
    initTexture(768);
    CMaterialCache::init();
    theLog.clear();
    const std::string leaf = leafOf(path);
    String error;
    CStrList warnings;
    // The game names them ".phys2"; the loader finds the ".phys2b" file.
    const std::string name = leaf.substr(0, leaf.size() - 1);
    return getPhysicsObjectDefinition(name.c_str(), error, warnings) ? "" : refused(error);
}

std::string loadFont(const std::string& path) {
    if (path.rfind("data/", 0) != 0) {
        return "fonts are read from under data/";
    }
    CBitFont font;
    String error;
    CStrList warnings;
    const bool ok = font.loadFnt(discName(path.substr(5)).c_str(), error, warnings);
    font.kill();
    return ok ? "" : refused(error);
}

std::string loadSoundDefinition(const std::string& path) {
    CInStreamFile file;
    if (!file.open(discName(path).c_str(), eFileModeBinary)) {
        return "it cannot be opened";
    }
    String error;
    CStrList warnings;
    return gSound->loadBinary(file, error, warnings) ? "" : refused(error);
}

// A string map file is loaded as the game loads its language: English first (every language
// is measured against it), then the language the file belongs to, all its files together.
std::string loadStringMap(const std::string& path) {
    const std::string leaf = leafOf(path);
    if (path != "data/" + leaf) {
        return "string maps are read from data/";
    }
    const std::string stem = leaf.substr(0, leaf.size() - 4);
    int language = -1;
    for (int i = 0; i < eVelbinLanguageCount && language < 0; ++i) {
        const std::string base = gLangFileNames[i];
        if (stem.rfind(base, 0) != 0) {
            continue;
        }
        const std::string number = stem.substr(base.size());
        const bool numbered = LanguageStrMap::hasNumberedFiles(EVelbinLanguage(i));
        if (numbered ? number.size() == 1 && number[0] >= '1' && number[0] <= '8' : number.empty()) {
            language = i;
        }
    }
    if (language < 0) {
        return "no language reads a string map of this name";
    }
    LanguageStrMap map;
    if (!map.init()) {
        return "English (United States) does not load: " + refused(String());
    }
    if (language != eLangEnglishUS && !map.load(EVelbinLanguage(language))) {
        return refused(String());
    }
    return "";
}

// The level table names its levels by string keys: the strings are loaded first, and a key
// they lack fails the table as a row cut short does.
std::string loadLevelTable(const std::string& path) {
    if (path != "data/levelprops.dat") {
        return "the level table is read from data/levelprops.dat";
    }
    Velbin::Text.init();
    theLog.clear();
    Velbin::LoadLevelProperties();
    const size_t unknown = theLog.find("failed finding string ID");
    if (unknown != std::string::npos) {
        return lastLogLine();
    }
    CInStreamFile file;
    unsigned char count = 0;
    if (!file.open("data", "levelprops.dat", eFileModeBinary) || file.read(&count, 1) != 1) {
        return "it holds no level count";
    }
    if (Velbin::LevelProperties.mCount != count) {
        return std::to_string(Velbin::LevelProperties.mCount) + " of its " + std::to_string(count) +
               " levels are whole";
    }
    return "";
}

// A sprite is read as the game reads it (its captions looked up in the English strings), and
// each texture its clips name must be on the disc.
std::string loadSprite(const std::string& path) {
    if (path.rfind("data/", 0) != 0 || path.find('/', 5) != std::string::npos) {
        return "sprites are read from data/";
    }
    Velbin::Text.init();
    theLog.clear();
    Sprite sprite;
    if (!sprite.load(path.substr(5).c_str(), false)) {
        return refused(String());
    }
    for (int i = 0; i < sprite.getNumTextures(); ++i) {
        const std::string name = sprite.getTextureName(i);
        CInStreamFile texture;
        if (!name.empty() && !texture.open(("art\\" + name + ".tex").c_str(), eFileModeBinary)) {
            return "its texture " + name + " is not on the disc";
        }
    }
    return "";
}

std::string loadAnimation(const std::string& path) {
    if (path.rfind("animations/", 0) != 0 || path.find('/', 11) != std::string::npos) {
        return "animations are read from animations/";
    }
    CSkeletalAnimationFile file;
    String error;
    return file.loadBinary(leafOf(path).c_str(), error) ? "" : refused(error);
}

// A skeleton is loaded through the skeleton cache as a model loads it, which caches each of its
// animations' files: one that does not load fails the skeleton.
std::string loadSkeleton(const std::string& path) {
    if (path.rfind("skeletal/", 0) != 0 || path.find('/', 9) != std::string::npos) {
        return "skeletons are read from skeletal/";
    }
    initSkeletalSystem();
    const std::string leaf = leafOf(path);
    String error;
    CStrList messages;
    CSkeleton* skeleton = CSkeletonCache::load(leaf.substr(0, leaf.size() - 4).c_str(), error, messages);
    if (!skeleton) {
        return refused(error);
    }
    for (int a = 0; a < skeleton->mNumAnimations; ++a) {
        const CSkeletalAnimation& animation = skeleton->mAnimations[a];
        if (!animation.mBlendNode && !animation.mFile) {
            return "its animation " + std::string(static_cast<const char*>(animation.mName)) +
                   " does not load: " + refused(String());
        }
    }
    return "";
}

// A skinned model is loaded and cached as a model instance caches it: its skeleton (with that
// skeleton's animations) and its materials' textures must load too.
std::string loadSkinnedModel(const std::string& path) {
    if (path.rfind("skeletal/", 0) != 0) {
        return "skinned models are read from under skeletal/";
    }
    initSkeletalSystem();
    initTexture(768);
    CMaterialCache::init();
    theLog.clear();
    CDeformableModel model;
    String error;
    CStrList messages;
    if (!model.load(discName(path.substr(9)).c_str(), error) || !model.cache(false, error, messages)) {
        return refused(error);
    }
    return "";
}

// A rag-doll definition is read as a character builds its rag-doll from it (through the bone
// simulation's file cache, by its name under skeletal/).
std::string loadRagdoll(const std::string& path) {
    if (path.rfind("skeletal/", 0) != 0) {
        return "rag-dolls are read from under skeletal/";
    }
    CSoftBodySim ragdoll;
    String error;
    return ragdoll.load(discName(path.substr(9)).c_str(), error) ? "" : refused(error);
}

// A cloth definition is read as a bone-simulated prop builds its cloth from it (through the same
// file cache, by its name under skeletal/).
std::string loadCloth(const std::string& path) {
    if (path.rfind("skeletal/", 0) != 0) {
        return "cloth definitions are read from under skeletal/";
    }
    CClothSim cloth;
    String error;
    return cloth.load(discName(path.substr(9)).c_str(), error) ? "" : refused(error);
}

// A character info is read as a character asks the manager for it (by its name with ".cit"),
// and each variant dresses an instance of the skinned model it names, whose parts its part
// table must follow one for one.
std::string loadCharacterInfo(const std::string& path) {
    if (path.rfind("data/", 0) != 0 || path.find('/', 5) != std::string::npos) {
        return "character infos are read from data/";
    }
    initSkeletalSystem();
    initTexture(768);
    CMaterialCache::init();
    theLog.clear();
    const std::string leaf = leafOf(path);
    String error;
    CStrList messages;
    const CCharacterInfo* info = CCharacterInfoManager::getCharacterInfo(
        (leaf.substr(0, leaf.size() - 4) + ".cit").c_str(), nullptr, 0, error, messages);
    std::string reason = info ? "" : refused(error);
    for (int v = 0; info && v < info->mNumVariants && reason.empty(); ++v) {
        const CCharacterInfoVariant* variant = info->getVariant(v);
        CDeformableModelInstance instance;
        instance.setModelName(variant->mModelName);
        if (!instance.cache(error, messages, true)) {
            reason = "variant " + std::string(static_cast<const char*>(variant->mVariantName)) + ": " + refused(error);
        } else if (instance.getPartCount() != variant->mParts.mCount) {
            reason = "variant " + std::string(static_cast<const char*>(variant->mVariantName)) + " has " +
                     std::to_string(variant->mParts.mCount) + " parts, its model " +
                     std::to_string(instance.getPartCount());
        } else if (!info->setupVariantModelInstance(variant, &instance, error)) {
            reason = "variant " + std::string(static_cast<const char*>(variant->mVariantName)) + ": " + refused(error);
        }
    }
    CCharacterInfoManager::reset();
    return reason;
}

// A streamed cinematic's header is read as a script caches the scene; no level is loaded, so its
// elements stay unbound.
std::string loadCinemat(const std::string& path) {
    if (path.rfind("cinemats/", 0) != 0 || path.find('/', 9) != std::string::npos) {
        return "streamed cinematics are read from cinemats/";
    }
    CStreamingCinemat scene;
    char error[256] = "";
    const std::string leaf = leafOf(path);
    if (scene.load(leaf.substr(0, leaf.size() - 8).c_str(), error)) {
        return "";
    }
    return error[0] ? std::string(error) : refused(String());
}

// A sample is cached as a cue caches a resident one: its header read and its data handed to the
// sound device.
std::string loadSample(const std::string& path) {
    if (path.rfind("sound/", 0) != 0) {
        return "samples are read from under sound/";
    }
    if (!wiiSoundDevice.init()) {
        return "the sound device does not start";
    }
    gSampleCache->init();
    String error;
    CStrList errors;
    const int slot = gSampleCache->cache(discName(path.substr(6)).c_str(), eSampleCacheControl_Static, error, errors);
    return slot >= 0 ? "" : refused(error);
}

// A script is loaded as a level loads it: into the script machine with every class and native
// the program registers, as a child of "global" when the disc has that program.
std::string loadScript(const std::string& path) {
    if (path.rfind("world/", 0) != 0 || path.find('/', 6) != std::string::npos) {
        return "scripts are read from world/";
    }
    KelvoVirtualMachine::init();
    registerStartUpClasses();
    const std::string leaf = leafOf(path);
    const std::string name = leaf.substr(0, leaf.size() - 6);
    String error;
    std::string parent;
    if (name != "global") {
        CInStreamFile global;
        if (global.open("world", "global.kelvo", eFileModeText)) {
            global.close();
            KelvoProgram* program = KelvoVirtualMachine::createProgram("global", "", error);
            if (!program || !program->load(error)) {
                return "its parent global does not load: " + refused(error);
            }
            parent = "global";
        }
    }
    KelvoProgram* program = KelvoVirtualMachine::createProgram(name.c_str(), parent.c_str(), error);
    return program && program->load(error) ? "" : refused(error);
}

// A level set is loaded as a level loads its set: every table read and checked, its materials
// (and their textures) through the caches the game starts.
std::string loadLevelSet(const std::string& path) {
    if (path.rfind("sets/", 0) != 0 || path.find('/', 5) != std::string::npos) {
        return "level sets are read from sets/";
    }
    initTexture(768);
    CMaterialCache::init();
    theLog.clear();
    const std::string leaf = leafOf(path);
    String error;
    CStrList messages;
    const bool ok = gPortalSet->load(leaf.substr(0, leaf.size() - 4).c_str(), error, messages);
    gPortalSet->unload();
    return ok ? "" : refused(error);
}

// The level water's animation is read as the water reads it, beside its set.
std::string loadWaterAnimation(const std::string& path) {
    if (path.rfind("sets/", 0) != 0 || path.find('/', 5) != std::string::npos) {
        return "water animations are read from sets/";
    }
    CInStreamFile stream;
    if (!stream.open(discName(path).c_str(), eFileModeBinary)) {
        return "it does not open";
    }
    String error;
    const bool ok = gWater.loadBinary(stream, error);
    gWater.kill();
    return ok ? "" : refused(error);
}

// Level text is walked whole by the engine's reader, and the set a level names must load.
std::string loadLevelText(const std::string& path) {
    if (path.rfind("world/", 0) != 0 || path.find('/', 6) != std::string::npos) {
        return "levels and sections are read from world/";
    }
    CInStreamFile file;
    if (!file.open(discName(path).c_str(), eFileModeBinary)) {
        return "it cannot be opened";
    }
    std::string text(size_t(std::max(file.length(), 0)), '\0');
    if (file.read(text.data(), int(text.size())) != int(text.size())) {
        return "it cannot be read whole";
    }
    const SLevelTextWalk walk = walkLevelText(text);
    if (!walk.ok) {
        return "line " + std::to_string(walk.line) + ": expected " + walk.expected;
    }
    if (path.ends_with(".lvl")) {
        const std::string set = walk.setName.substr(0, walk.setName.find('.'));
        if (set.empty()) {
            return "it names no set";
        }
        const std::string reason = loadLevelSet("sets/" + set + ".bst");
        if (!reason.empty()) {
            return "its set " + set + " does not load: " + reason;
        }
    }
    return "";
}

std::string loadMessageTable(const std::string& path) {
    const bool ok = initMessage(discName(path).c_str());
    killMessage();
    return ok ? "" : refused(String());
}

std::string loadTweakFile(const std::string&) {
    gGVars->loadIni();
    return gTweakFileInUse ? "" : refused(String());
}

// The save memory copies a banner picture's texels into the banner: all of them must be there.
std::string loadBannerPicture(const std::string& path) {
    const bool icon = path == "icon.tga";
    const int size = 2 * (icon ? kBannerIconWidth * kBannerIconHeight : kBannerPictureWidth * kBannerPictureHeight);
    std::string texels(size_t(size), '\0');
    const int delivered = getTgaTexData(discName(path).c_str(), texels.data(), unsigned(size));
    if (delivered < 0) {
        return "the save memory reads no texel block from it";
    }
    if (delivered < size) {
        return "its texel block holds " + std::to_string(delivered) + " bytes, not the " + std::to_string(size) +
               " of the " + (icon ? "icon" : "banner");
    }
    return "";
}

// Their presence is what the program reads.
std::string markerFile(const std::string&) {
    return "";
}

// An archive is read as the game's start-up mounts one: its header and directory, each member
// inside the archive (its members are then checked one by one under their own names).
std::string loadArchive(const std::string& path) {
    if (path.find('/') != std::string::npos) {
        return "archives are mounted from the disc's root";
    }
    CPodFile pod;
    char error[kPodErrorSize] = {};
    if (pod.mount(path.c_str(), error)) {
        return "";
    }
    return error[0] ? std::string(error) : "the archive does not mount";
}

// An effect is read as the effect cache reads one, whole, its module tree checked.
std::string loadEffect(const std::string& path) {
    if (path.rfind("fx/", 0) != 0) {
        return "effects are read from under fx/";
    }
    CInStreamFile stream;
    if (!stream.open(discName(path).c_str(), eFileModeBinary)) {
        return "it does not open";
    }
    CEffect effect;
    String error;
    const bool ok = effect.loadBinary(stream, error);
    stream.close();
    return ok ? "" : refused(error);
}

// A level's dialog lines ("world/<language>/<program>.txt"). The database reads the check's own
// language (NOE's English, en-GB), falling back to English (en-US), so the copies of those two
// are read line by line; another language's copy is checked for its folder.
std::string loadDialogLines(const std::string& path) {
    const size_t slash = path.find('/', 6);
    if (path.rfind("world/", 0) != 0 || slash == std::string::npos || path.find('/', slash + 1) != std::string::npos) {
        return "dialog lines are read from world/<language>/";
    }
    const std::string language = path.substr(6, slash - 6);
    bool known = false;
    for (int code = eLanguageEnglish; code <= eLanguageSpanishSpain; ++code) {
        known = known || language == getLanguageCode(ELanguage(code));
    }
    if (!known) {
        return "dialog lines are read from the folder of a language code";
    }
    const std::string program = leafOf(path).substr(0, leafOf(path).size() - 4);
    CDialogDatabase database;
    String error;
    return database.load(program.c_str(), error) ? "" : refused(error);
}

// A movie is opened and every frame decoded by the movie player, as the game's movie back end
// plays it.
std::string loadMovie(const std::string& path) {
    if (path.rfind("video/", 0) != 0) {
        return "movies are read from video/";
    }
    THPSimpleInit();
    std::string reason;
    if (!THPSimpleOpen(path.c_str())) {
        reason = "the movie player does not open it";
    } else {
        std::vector<uint8_t> buffer(THPSimpleCalcNeedMemory() + 32);
        uint8_t* aligned = buffer.data() + (32 - reinterpret_cast<uintptr_t>(buffer.data()) % 32) % 32;
        THPSimpleSetBuffer(aligned);
        if (!THPSimplePreLoad(false)) {
            reason = "the movie player does not start reading it";
        }
        for (uint32_t frame = 0; reason.empty() && frame < THPSimpleGetTotalFrame(); ++frame) {
            if (THPSimpleDecode() != THP_DECODE_OK) {
                reason = "its frame " + std::to_string(frame) + " does not decode";
            }
        }
        THPSimpleLoadStop();
        THPSimpleClose();
    }
    THPSimpleQuit();
    return reason;
}

// The home menu's data files: the engine reads each whole when the menu opens; what they hold is
// the platform menu's, which reads its words from the configuration and nothing of the others
// (platform/hbm/README.md).
std::string loadHomeMenuFile(const std::string& path) {
    CInStreamFile file;
    if (!file.open(discName(path).c_str(), eFileModeBinary)) {
        return "it cannot be opened";
    }
    std::string bytes(size_t(std::max(file.length(), 0)), '\0');
    return file.read(bytes.data(), int(bytes.size())) == int(bytes.size()) ? "" : "it cannot be read whole";
}

struct SLoader {
    // A whole path when it has no leading '.' or '/', else the end of a name; a '*' stands for
    // what lies between a start and an end.
    const char* name;
    std::string (*load)(const std::string& path);
};

const SLoader kLoaders[] = {
    {".tex", loadTexture},
    {".mtb", loadMaterial},
    {".smb", loadModel},
    {".phys2b", loadPhysics},
    {".fnt", loadFont},
    {".snb", loadSoundDefinition},
    {".lsm", loadStringMap},
    {".sa", loadSprite},
    {".pkg", loadPackage},
    {".ani", loadAnimation},
    {".skb", loadSkeleton},
    {".bfm", loadSkinnedModel},
    {".sbs", loadRagdoll},
    {".jug", loadCloth},
    {".cib", loadCharacterInfo},
    {".cinemat", loadCinemat},
    {".smp", loadSample},
    {".kelvo", loadScript},
    {".bst", loadLevelSet},
    {".lvl", loadLevelText},
    {".sec", loadLevelText},
    {"data/levelprops.dat", loadLevelTable},
    {"data/tweak.txt", loadTweakFile},
    {"/msglist.txt", loadMessageTable},
    {"banner.tga", loadBannerPicture},
    {"icon.tga", loadBannerPicture},
    {".POD", loadArchive},
    {"staging.yes", markerFile},
    {"skipmip.yes", markerFile},
    {".qfb", loadEffect},
    {".wdf", loadWaterAnimation},
    {"world/*.txt", loadDialogLines},
    {".thp", loadMovie},
    {"HomeButton2/*", loadHomeMenuFile},
};

} // namespace

std::string loadDiscFile(const std::string& path) {
    for (const SLoader& loader : kLoaders) {
        const std::string name = loader.name;
        const size_t star = name.find('*');
        const bool byEnd = name[0] == '.' || name[0] == '/';
        const bool matches = star != std::string::npos
                                 ? path.size() > name.size() - 1 && path.starts_with(name.substr(0, star)) &&
                                       path.ends_with(name.substr(star + 1))
                             : byEnd ? path.ends_with(name)
                                     : path == name;
        if (matches) {
            theLog.clear();
            OSSetReportHook(catchReport);
            // The reason is one line: the child's last is what the check reports, and a reason
            // ending in a line feed (as the engine's messages often do) would leave that line
            // empty, a failure read as a load.
            const std::string given = loader.load(path);
            std::string reason = given;
            std::replace(reason.begin(), reason.end(), '\n', ' ');
            reason.erase(reason.find_last_not_of(' ') + 1);
            reason.erase(0, reason.find_first_not_of(' '));
            return given.empty() ? "" : reason.empty() ? "the loader refused it" : reason;
        }
    }
    return "no loader of the program reads a file of this kind";
}
