// The game base's natives for level scripts (see runtime_classes.h): actor and group lookups,
// level sections, animation caching, the letterbox, profiling, tweak variables, videos,
// cinematics and the play switches; also the damage record's script constructor.
#include "engine/actors/actor.h"
#include "engine/characters/ai/actor_group.h"
#include "engine/game/game_base.h"
#include "engine/game/runtime_classes.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/string_utils.h"
#include "engine/ground/strings/strlist.h"
#include "engine/media/anim/skeletal_animation.h"
#include "engine/media/anim/skeletal_system.h"
#include "engine/render/render_classes.h"
#include "engine/scene/scene_classes.h"
#include "engine/script/kelvo.h"
#include "engine/script/kelvo_native.h"
#include "engine/script/tweak_var_natives.h"

#include <cstdio>
#include <cstring>

namespace {

// Loads the file and drops the reference again: it stays cached until unused assets go.
bool cacheAnimationFile(const char* file, String& error) {
    // The list gathers what the loader reports and is dropped on return. Callers learn of a
    // failure only through the false result and the text in `error`.
    CStrList messages;
    CSkeletalAnimationFile* loaded = CSkeletalAnimationFileCache::load(file, error, messages);
    if (!loaded) {
        return false;
    }
    // Reached only after a successful load, so the one reference taken above is the one given
    // back. A failed load leaves nothing to release.
    CSkeletalAnimationFileCache::removeReference(loaded);
    return true;
}

// Hands the text to the virtual machine as a native exception. Callers must not count on it to end
// the C++ function: cacheSkeletalAnimationByName returns by itself after raising, or it would go
// on to use a null animation.
void raise(const String& text) {
    KelvoVirtualMachine::nativeFunctionException(text, eKelvoNativeException);
}

// The block holds the result first and the arguments after it. A pointer result takes bytes 0 to
// 3, so the name is read at 4; a native that returns nothing has its first argument at 0.
void GameBaseGlobals_findActorByName_proxy(void* block) {
    kelvoSetPointer(block, 0, static_cast<const void*>(gGameBase->findActorByName(kelvoArgString(block, 4))));
}

// Runs the same lookup as findActorByName, and neither proxy raises an exception itself, so a
// script gets the same answer from both names.
void GameBaseGlobals_tryFindActorByName_proxy(void* block) {
    kelvoSetPointer(block, 0, static_cast<const void*>(gGameBase->findActorByName(kelvoArgString(block, 4))));
}

void GameBaseGlobals_findActorsByWildcard_proxy(void* block) {
    // The script passes its group variable by handle, and the size of the native type goes along
    // with the request. The handle fills one 4-byte slot, which puts the pattern at 8.
    auto* group = static_cast<CActorGroup*>(kelvoArgVariable(block, 4, int(sizeof(CActorGroup))));
    const char* pattern = kelvoArgString(block, 8);
    // Without a usable group the search is skipped and the script reads 0, the same number as for
    // a search that finds nobody.
    kelvoSetInt(block, 0, group ? gGameBase->findActorsByWildcard(group, pattern) : 0);
}

// The script receives the address of the game's own group entry, or null when no name matches. It
// is not a copy, so changes made through it reach the game's group.
void GameBaseGlobals_findActorGroupByName_proxy(void* block) {
    kelvoSetPointer(block, 0, gGameBase->findActorGroupByName(kelvoArgString(block, 4)));
}

void GameBaseGlobals_enableActorsInLevelSection_proxy(void* block) {
    gGameBase->enableActorsInLevelSection(kelvoArgString(block, 0), kelvoArgBool(block, 4));
}

void GameBaseGlobals_cacheSkeletalAnimation_proxy(void* block) {
    String error;
    if (!cacheAnimationFile(kelvoArgString(block, 0), error)) {
        String text;
        // The cast is needed because a String object cannot travel through a printf-style argument
        // list; %s expects a plain character pointer.
        text.printf("Error in cacheSkeletalAnimation_proxy: %s", static_cast<const char*>(error));
        raise(text);
    }
}

// Calls the global function further down, which raises its own exceptions, so there is no result
// to check here.
void GameBaseGlobals_cacheSkeletalAnimationByName_proxy(void* block) {
    cacheSkeletalAnimationByName(kelvoArgString(block, 0));
}

void GameBaseGlobals_letterbox_proxy(void* block) {
    // A cinematic thread switching the bars would fight the level's main thread over them.
    if (KelvoVirtualMachine::currentThreadIndex != 0) {
        // Thread 0 is the main thread. From any other thread the call is logged and dropped, with
        // no exception raised, and the letterbox mode stays as it was.
        debugPrintf("ERROR: letterBox() can only be called from the main thread.\n");
        return;
    }
    gGameBase->setLetterboxMode(kelvoArgBool(block, 0) ? 1 : 0);
}

void GameBaseGlobals_snapProfile_proxy(void*) {
    gGameBase->requestProfile();
    debugPrintf("******* snapProfile requested - PROFILE TAKEN\n");
}

// Does nothing and leaves the message unread. The entry in the table still lets scripts that call
// pauseEditor find a native of that name.
void GameBaseGlobals_pauseEditor_proxy(void*) {}

void GameBaseGlobals_setLevelDescription_proxy(void* block) {
    gGameBase->setLevelDescription(kelvoArgString(block, 0));
}

void GameBaseGlobals_queueVideo_proxy(void* block) {
    gGameBase->queueVideo(kelvoArgString(block, 0));
}

// A shorthand for queueVideo with the fixed name "credits"; scripts see it as rollCredits, without
// the prefix this function's name carries.
void GameBaseGlobals_kelvo_rollCredits_proxy(void*) {
    gGameBase->queueVideo("credits");
}

void GameBaseGlobals_allowEnemyAttack_proxy(void* block) {
    gGameBase->setAllowEnemyAttackEnable(kelvoArgBool(block, 0));
}

void GameBaseGlobals_allowHeroControls_proxy(void* block) {
    gGameBase->setAllowHeroControlsEnable(kelvoArgBool(block, 0));
}

void GameBaseGlobals_allowHeroDamage_proxy(void* block) {
    gGameBase->setAllowHeroDamageEnable(kelvoArgBool(block, 0));
}

// A cinematic that cannot start is only logged, unlike a failed animation load, which raises an
// exception. The script carries on with its next statement, and endCinemat treats failure the same
// way.
void GameBaseGlobals_beginCinemat_proxy(void* block) {
    String error;
    if (!gGameBase->playCinemat(kelvoArgString(block, 0), error)) {
        debugPrintf("%s\n", static_cast<const char*>(error));
    }
}

void GameBaseGlobals_endCinemat_proxy(void* block) {
    String error;
    if (!gGameBase->stopCinemat(kelvoArgString(block, 0), error)) {
        debugPrintf("%s\n", static_cast<const char*>(error));
    }
}

// The answer is fixed, so scripts that branch on it take their false path on every call.
void GameBaseGlobals_isRunningOnGen3Platform_proxy(void* block) {
    kelvoSetBool(block, 0, false);
}

void GameBaseGlobals_setMovieCaptureEnable_proxy(void* block) {
    gGameBase->setMovieCaptureEnable(kelvoArgBool(block, 0));
}

// Ties a script declaration to the function that serves it. The declaration fixes the block
// layout, so a parameter added, removed or retyped there means changing the offsets in the proxy
// as well.
struct SNative {
    const char* prototype;
    KelvoNativeFunction proxy;
};

} // namespace

// For native callers, who may ask before the game object exists and then get null. The script
// proxies above use gGameBase without this test.
CActor* findActorByName(const char* name) {
    return gGameBase ? gGameBase->findActorByName(name) : nullptr;
}

void cacheSkeletalAnimationByName(const char* name) {
    // Scripts give an animation's name, not its file. The skeletons' cache turns the name into the
    // animation record, whose mFileName is what gets loaded.
    CSkeletalAnimation* animation = CSkeletonCache::getSkeletalAnimation(name);
    String text;
    if (!animation) {
        text.printf("cacheSkeletalAnimationByName: %s not found in any skeleton", name);
        raise(text);
        return;
    }
    String error;
    if (!cacheAnimationFile(animation->mFileName, error)) {
        text.printf("cacheSkeletalAnimationByName: %s", static_cast<const char*>(animation->mFileName));
        raise(text);
    }
}

// Gives a script's damage record its starting values. When the block yields no variable, nothing
// is written.
void SDamageInfo_constructor_proxy(void* block) {
    // Script variables are only 4-byte aligned: the record is reset aside and copied in.
    if (void* info = kelvoArgVariable(block, 0, int(sizeof(SDamageInfo)))) {
        SDamageInfo fresh;
        fresh.reset();
        std::memcpy(info, &fresh, sizeof(SDamageInfo));
    }
}

// Nothing to undo: the constructor only copies bytes into storage that the script owns.
void SDamageInfo_destructor_proxy(void*) {}

// A linear search in array order, so with two groups of equal name the first one wins. The result
// points into mActorGroups itself and is good only while that entry stays in place.
CActorGroup* CGameBase::findActorGroupByName(const char* name) {
    for (int i = 0; i < mActorGroups.mCount; ++i) {
        if (__kav_stricmp(mActorGroups[i].mName, name) == 0) {
            return &mActorGroups[i];
        }
    }
    return nullptr;
}

void CGameBase::setLevelDescription(const char* text) {
    // Text longer than the buffer is cut to fit and still ends in a zero. Passing it through "%s"
    // keeps a percent sign in the description from being read as a format.
    std::snprintf(mLevelDescription, sizeof(mLevelDescription), "%s", text);
}

// Makes the material system visible to scripts as a global variable, then registers the functions.
void GameBaseGlobals::initClass() {
    KelvoVirtualMachine::exportGlobalVariable("CMaterialSystem gMaterialSystem", &gMaterialSystem, nullptr, nullptr);
    initClass_IMPL();
}

void GameBaseGlobals::initClass_IMPL() {
    // The table is needed only while the loop below runs. The tweak variable entries take their
    // declarations from tweak_var_natives.h, so those texts are changed there and not here.
    const SNative natives[] = {
        {"@CActor findActorByName(string actorName)", GameBaseGlobals_findActorByName_proxy},
        {"@CActor tryFindActorByName(string actorName)", GameBaseGlobals_tryFindActorByName_proxy},
        {"int findActorsByWildcard(@CActorGroup groupName, string wildcard)",
         GameBaseGlobals_findActorsByWildcard_proxy},
        {"@CActorGroup findActorGroupByName(string groupName)", GameBaseGlobals_findActorGroupByName_proxy},
        {"void enableActorsInLevelSection(string levelSection, bool flag)",
         GameBaseGlobals_enableActorsInLevelSection_proxy},
        {"void cacheSkeletalAnimation(string animationName)", GameBaseGlobals_cacheSkeletalAnimation_proxy},
        {"void cacheSkeletalAnimationByName(string animationName)", GameBaseGlobals_cacheSkeletalAnimationByName_proxy},
        {"void letterbox(bool flag)", GameBaseGlobals_letterbox_proxy},
        {"void snapProfile()", GameBaseGlobals_snapProfile_proxy},
        {"void pauseEditor(string msg)", GameBaseGlobals_pauseEditor_proxy},
        {kInsertTweakVarIntPrototype, GameBaseGlobals_insertTweakVarInt_proxy},
        {kInsertTweakVarFloatPrototype, GameBaseGlobals_insertTweakVarFloat_proxy},
        {kInsertTweakVarBoolPrototype, GameBaseGlobals_insertTweakVarBool_proxy},
        {kRemoveTweakVarPrototype, GameBaseGlobals_removeTweakVar_proxy},
        {"void setLevelDescription(string name)", GameBaseGlobals_setLevelDescription_proxy},
        {"void queueVideo(string name)", GameBaseGlobals_queueVideo_proxy},
        {"void rollCredits()", GameBaseGlobals_kelvo_rollCredits_proxy},
        {"void allowEnemyAttack(bool flag)", GameBaseGlobals_allowEnemyAttack_proxy},
        {"void allowHeroControls(bool flag)", GameBaseGlobals_allowHeroControls_proxy},
        {"void allowHeroDamage(bool flag)", GameBaseGlobals_allowHeroDamage_proxy},
        {"void beginCinemat(string name)", GameBaseGlobals_beginCinemat_proxy},
        {"void endCinemat(string name)", GameBaseGlobals_endCinemat_proxy},
        {"bool isRunningOnGen3Platform()", GameBaseGlobals_isRunningOnGen3Platform_proxy},
        {"void setMovieCaptureEnable(bool flag)", GameBaseGlobals_setMovieCaptureEnable_proxy},
    };
    for (const SNative& native : natives) {
        KelvoVirtualMachine::exportNativeFunction(nullptr, native.prototype, native.proxy);
    }
}
