// Bringing a loaded level up (getReady: level-set data, packages, set, scene, scripts, actor
// set-up, caches) and taking it down (unloadLevel, unloadEverything), with the asset caches'
// wholesale and unused-only resets.
#include "engine/actors/actor.h"
#include "engine/actors/eventobj.h"
#include "engine/characters/ai/actor_group.h"
#include "engine/characters/ai/ai_classes.h"
#include "engine/characters/character_info.h"
#include "engine/characters/cinemat.h"
#include "engine/characters/streaming_cinemat.h"
#include "engine/console/console_services.h"
#include "engine/console/editor/editor_tools.h"
#include "engine/files/archive/file_info.h"
#include "engine/files/text/subtitles.h"
#include "engine/game/game.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/diagnostics/profile.h"
#include "engine/ground/strings/strlist.h"
#include "engine/level/debris_chunks.h"
#include "engine/level/portal_set.h"
#include "engine/media/anim/skeletal_sim_file_cache.h"
#include "engine/media/anim/skeletal_system.h"
#include "engine/media/effects/particle_fx.h"
#include "engine/media/sound/sound_engine.h"
#include "engine/objects/physobj/physics_file.h"
#include "engine/objects/physobj/physics_object.h"
#include "engine/physics/physics.h"
#include "engine/physics/sweep_objects.h"
#include "engine/render/font.h"
#include "engine/render/material.h"
#include "engine/render/mini3d.h"
#include "engine/render/model_cache.h"
#include "engine/render/texture.h"
#include "engine/scene/dynamic_light.h"
#include "engine/scene/game_view.h"
#include "engine/scene/overlay.h"
#include "engine/scene/post_process_fx.h"
#include "engine/script/kelvo.h"

namespace {
ProfileTag profileTag_CGameBase_getReady("CGameBase_getReady");

// Both operands become float before the division, so part seconds survive: an elapsed count of
// half kFrameTicksPerSecond gives 0.5, where integer division would give 0.
float readinessSecondsSince(unsigned start) {
    return float(getTime() - start) / float(kFrameTicksPerSecond);
}
} // namespace

// ---- Bringing a level up ---------------------------------------------------------------------------

bool CGameBase::getReady(CStrList& errors, CStrList& warnings) {
    // A false result comes about in two ways. A failed step that later ones build on returns at
    // once, while a failed level script or cache pass only clears the result and lets the run go
    // on, so that one attempt reports as many errors as it can.
    CEditorTools::beginBusy();
    ProfileScope profile(profileTag_CGameBase_getReady);
    debugPrintf("Getting ready for level...\n");
    debugPrintIndent(1);
    // Every early return leaves the bracket and the indentation as it found them.
    auto fail = [](bool result) {
        debugPrintIndent(-1);
        CEditorTools::endBusy();
        return result;
    };
    setupAI();
    mLetterboxMode = 0;
    mLetterboxPosition = 0.0f;
    mAllowHeroDamage = true;
    mAllowEnemyAttack = true;
    mAllowHeroControls = true;
    mMovieCapture = false;

    String error;
    int streamingHeapSize = 0;
    if (!gPortalSet->loadInitializationData(mSetName, &streamingHeapSize, &mWantsOutdoorShadowMaps, error)) {
        errors.addf("Can't load %s initialization data: %s", mSetName, static_cast<const char*>(error));
        return fail(false);
    }
    createSpecialTextures();
    // A size of zero means the level uses no streaming heap: none is set up and the loading flag
    // stays as it was.
    if (streamingHeapSize != 0) {
        if (!gPortalSet->initStreamingHeap(streamingHeapSize, error)) {
            errors.add(error);
            return fail(false);
        }
        gPortalSet->mLoadingIntoStreamingHeap = true;
    }
    loadLevelPackages();
    // A quit during package loading returns false without adding to errors, so callers can't take
    // an untouched list as a sign of success.
    if (gtfoCalled || gQuitFlag) {
        return fail(false);
    }
    if (!loadSet(error, warnings)) {
        errors.add(error);
        gPortalSet->mLoadingIntoStreamingHeap = false;
        return fail(false);
    }
    // The flag covers the package and set loading and goes down on both outcomes of loadSet, so
    // initScene and everything after it run with the flag off.
    gPortalSet->mLoadingIntoStreamingHeap = false;
    if (!gPortalSet->initScene(error)) {
        errors.add(error);
        return fail(false);
    }
    bool result = true;
    // Needs the set loaded first: exporting globals to the level program compares the portal set's
    // name with mSetName and calls GTFO when they differ. It also walks the actor list and the
    // actor groups, so an actor or group added after this point is not among the exported globals.
    if (!loadLevelScript(error)) {
        errors.addf("Can't load level script.  %s", static_cast<const char*>(error));
        result = false;
    }
    CParticleFx::resetEffectInstances();
    // Switched off only once the scripts have had their chance to load, and left off when getReady
    // returns.
    CEventBase::allowLateBinding = false;
    const unsigned start = getTime();
    // Unlike a script failure this ends the run: cinematics, events, debris and caches are not
    // attempted. The reasons come from setupActors itself, which was handed both lists.
    if (!setupActors(errors, warnings)) {
        return fail(false);
    }
    debugPrintf("Time to setup actors:  %.2fs\n", readinessSecondsSince(start));
    setupCinemats(errors, warnings);
    if (KelvoVirtualMachine::findExport("void main()")) {
        gPortalSet->setupEvents(warnings);
    }
    gChunks->reset();
    if (!cache(errors, warnings)) {
        result = false;
    }
    // The lambda only closes the busy bracket, restores the indentation and passes its argument
    // through, so it serves as the successful exit too.
    return fail(result);
}

bool CGameBase::cache(CStrList& errors, CStrList& warnings) {
    CMini3D::cache2DTextures();
    // Every cache is tried, so that one pass lists every missing asset.
    bool ok = gPortalSet->cache(errors, warnings);
    // The call stands to the left of && so that it runs even when ok is already false. If the
    // portal set failed and this succeeds, true && false keeps ok false; with the operands swapped
    // the call would be skipped.
    ok = CBasicLightInfo::cacheDefaultLightTextures(errors, warnings) && ok;
    ok = CBaseView::cache(errors, warnings) && ok;
    return ok;
}

// Does nothing, and reports nothing, when the script function can't be set up or bound; the error
// text is dropped. The late binding switch is shared by all events, so its earlier value is put
// back whatever the outcome.
void CGameBase::activateWarpRoom() {
    const bool lateBinding = CEventBase::allowLateBinding;
    CEventBase::allowLateBinding = false;
    CEventCommand command("void activateWarpRoom()", 0);
    command.setData("activateWarpRoom");
    String error;
    if (command.setup(error) && command.isBound()) {
        command.call(nullptr, 0, nullptr);
    }
    CEventBase::allowLateBinding = lateBinding;
}

// ---- Taking a level down ----------------------------------------------------------------------------

void CGameBase::unloadLevel() {
    CEditorTools::beginBusy();
    unloadAllMissions();
    debugPrintf("CGameBase: unloadLevel(%s)\n", mLevelName);
    // exportGlobalsForScript gave the level program the addresses of these groups and of the
    // actors. That program is unloaded only after both are gone, so nothing in between should run
    // script.
    mActorGroups.n(0); // destroyed last first
    mActorGroups.allocate(0);
    // The streamed cinematics hand their actors back before the actors go.
    resetStreamingCinematCache();
    // Deleting an actor takes it off its list, so the heads move on.
    while (mActorListHead) {
        mActorListHead->deleteThis();
    }
    // As with the actor list, deleteThis has to move the head on, or this loop would never end.
    while (mRecyclerHead) {
        mRecyclerHead->deleteThis();
    }
    resetAI();
    buildSetActorList();
    unloadLevelScript();
    // The active list points into the level's cinematics: it goes with them.
    for (CCinemat*& active : mActiveCinemats) {
        active = nullptr;
    }
    mActiveCinematCount = 0;
    for (int i = mCinematCount - 1; i >= 0; --i) {
        mCinemats[i]->freeMemory();
        delete mCinemats[i];
    }
    // Clears the whole array, not just the first mCinematCount entries, so no slot keeps a pointer
    // to a deleted cinematic.
    for (CCinemat*& cinemat : mCinemats) {
        cinemat = nullptr;
    }
    mCinematCount = 0;
    mActorListChanged = true;
    mNameIndexCount = -1;
    mFallOutHeight = -999.9f;
    // Must come after unloadLevelScript, which finds the level's program by this name; with the
    // name already empty, that program would stay loaded.
    mLevelName[0] = 0;
    mLevelDescription[0] = 0;
    mLevelSectionCount = 0;
    for (auto& section : levelSections) {
        section[0] = 0; // a later level's section search must not find this level's names
    }
    // These globals and the hero list refer to actors, which have been deleted above, so they are
    // cleared before anything can follow them.
    CurrentGameTypeActor = nullptr;
    Current2ndPlayerGameTypeActor = nullptr;
    gHeroList[0] = gHeroList[1] = nullptr;
    gHeroCount = 0;
    resetPhysicsManager();
    gPortalSet->resetChunks();
    gSweepObjects->reset();
    gPhysics->makeSureWorldIsEmpty();
    gChunks->reset();
    // The effects the level started and did not end go with it: nothing past the level runs
    // them (released ones would fade out only in play), and those that followed its actors
    // point into what was just deleted.
    CParticleFx::resetEffectInstances();
    releaseAssets();
    // The staging area flag keeps sounds in place here, and in unloadEverything it skips
    // resetCaches altogether.
    if (!gUseStagingArea) {
        gSound->removeUnused();
    }
    CSkeletalSimFileCache::reset();
    CSubtitleCache::removeUnused(false);
    CEditorTools::endBusy();
}

void CGameBase::unloadEverything() {
    unloadLevel();
    gPortalSet->unload();
    gNavMesh->empty();
    if (!gUseStagingArea) {
        resetCaches();
    }
    // unloadLevel drops only the program named like the level. "global" outlives it, and
    // loadScript returns early when it finds a program already loaded, so this is what makes the
    // next level load "global" afresh.
    KelvoVirtualMachine::unloadAllUserPrograms();
}

void CGameBase::resetCaches() {
    debugPrintf("CGameBase: Resetting caches\n");
    debugPrintIndent(1);
    resetPhysicsManager();
    CParticleFx::resetEffectCache();
    // The false passed here and below marks the wholesale reset; resetUnused passes true to the
    // same model, skeleton, animation and material caches.
    CModelCache::removeUnused(false);
    CDeformableModelCache::removeUnused(false);
    CSkeletonCache::removeUnused(false);
    CSkeletalAnimationFileCache::removeUnused(false);
    CFontCache::removeUnused(false);
    CSkeletalSimFileCache::reset();
    resetStreamingCinematCache();
    CMaterialCache::removeUnused(false);
    gSound->removeUnused();
    gEd->clearQueuedRenderCalls();
    CCharacterInfoManager::reset();
    CMini3D::resetTextureCache();
    CMini3D::freeSpecialTextures();
    debugPrintIndent(-1);
}

// Leaves the particle effect, font and skeletal simulation caches alone, and goes through the
// textures slot by slot instead of resetting the texture cache.
void CGameBase::resetUnused() {
    debugPrintf("CGameBase: Resetting caches\n");
    debugPrintIndent(1);
    resetPhysicsManager();
    CModelCache::removeUnused(true);
    CDeformableModelCache::removeUnused(true);
    CSkeletonCache::removeUnused(true);
    CSkeletalAnimationFileCache::removeUnused(true);
    resetStreamingCinematCache();
    CMaterialCache::removeUnused(true);
    gSound->removeUnused();
    gEd->clearQueuedRenderCalls();
    CCharacterInfoManager::reset();
    CMini3D::freeSpecialTextures();
    CSubtitleCache::removeUnused(false);
    // Named slots nothing holds any more; removing the last slot shortens the used count.
    for (int i = 1; slotList && i < slotCountUsed; ++i) {
        const STextureEntry& entry = slotList[i];
        if (entry.name[0] && entry.referenceCount < 1) {
            // Removal takes a handle rather than an index, so one is built from the entry's name
            // and slot. The entry refers into the slot list and is not read again after the
            // removal.
            textureStruct handle;
            handle.setName(entry.name);
            handle.slot = i;
            CMini3D::removeTextureFromCache(&handle);
        }
    }
    debugPrintIndent(-1);
}

// ---- The engine game object's additions --------------------------------------------------------------

bool CGame::getReady(CStrList& errors, CStrList& warnings) {
    cacheFonts();
    // On failure the steps below are skipped, so the render queue, post-processing and attack
    // history keep their state, though the fonts have already been cached.
    if (!CGameBase::getReady(errors, warnings)) {
        return false;
    }
    gEd->clearQueuedRenderCalls();
    gPostProcessFx->reset();
    debugAI();
    resetActorAttackHistory();
    return true;
}

bool CGame::cache(CStrList& errors, CStrList& warnings) {
    // Both resetCaches and resetUnused free the special textures, so a cache pass that follows
    // either one has to create them again.
    createSpecialTextures();
    bool ok = CGameBase::cache(errors, warnings);
    String error;
    // The overlay hands back a single error string instead of filling the list, so it is added
    // here by hand.
    if (!gOverlay->cache(error, warnings)) {
        errors.add(error);
        ok = false;
    }
    ok = CGameView::cache(errors, warnings) && ok;
    // Gives no result to check, so it can't make the pass fail.
    CPhysicsObject::cache();
    return ok;
}

// Lets go of what the overlay cached in CGame::cache, after the base class has released its own
// assets.
void CGame::releaseAssets() {
    CGameBase::releaseAssets();
    gOverlay->releaseAssets();
}

// This override and the two after it only forward; changes to how a level is taken down belong in
// CGameBase.
void CGame::unloadLevel() {
    CGameBase::unloadLevel();
}

void CGame::unloadEverything() {
    CGameBase::unloadEverything();
}

void CGame::resetCaches() {
    CGameBase::resetCaches();
}
