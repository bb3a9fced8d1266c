// The level's two script programs: "global", shared by every level, and the level's own, named
// like the level and child of "global". The level program sees the level's actors, the set's
// objects and the actor groups as script globals; getting a level going runs its
// "void setupLevel()" to the end and starts "void main()".
#include "engine/actors/actor.h"
#include "engine/characters/ai/actor_group.h"
#include "engine/console/console_services.h"
#include "engine/console/editor/editor_tools.h"
#include "engine/game/game_base.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/diagnostics/profile.h"
#include "engine/ground/strings/string_utils.h"
#include "engine/level/portal_set.h"
#include "engine/script/kelvo.h"

#include <cstdio>
#include <cstring>

namespace {
ProfileTag profileTag_CGameBase_loadScript("CGameBase_loadScript");
ProfileTag profileTag_CGameBase_exportGlobalsForScript("CGameBase_exportGlobalsForScript");

constexpr const char* kGlobalProgramName = "global";
constexpr int kExportErrorLength = 256;

// Exports one level object to the level program; false with the machine's message.
bool exportObject(const char* declaration, void* address, KelvoProgram* program, String& error) {
    char message[kKelvoErrorTextSize];
    message[0] = 0;
    if (!KelvoVirtualMachine::exportGlobalVariable(declaration, address, program, message, sizeof(message))) {
        error.printf("%.*s", kExportErrorLength, message);
        return false;
    }
    return true;
}

KelvoProgram* programOfIndex(int index) {
    for (int i = 0; i < KelvoVirtualMachine::programCount; ++i) {
        if (KelvoVirtualMachine::programList[i]->mIndex == index) {
            return KelvoVirtualMachine::programList[i];
        }
    }
    return nullptr;
}
} // namespace

bool CGameBase::loadLevelScript(String& error) {
    String why;
    if (!loadScript(kGlobalProgramName, why)) {
        error.printf("Can't load global script.  %s", static_cast<const char*>(why));
        return false;
    }
    if (!loadScript(mLevelName, why)) {
        error.printf("Can't load script '%s'.  %s", mLevelName, static_cast<const char*>(why));
        return false;
    }
    return true;
}

bool CGameBase::loadScript(const char* name, String& error) {
    ProfileScope profile(profileTag_CGameBase_loadScript);
    if (KelvoVirtualMachine::findProgramByName(name) >= 0) {
        return true; // "global" stays loaded from level to level
    }
    CEditorTools::beginBusy();
    const unsigned start = getTime();
    KelvoProgram* program = createProgram(name, error);
    bool loaded = program && exportGlobalsForScript(program, error, false) && program->load(error);
    if (loaded) {
        const float seconds = float(getTime() - start) / float(kFrameTicksPerSecond);
        if (seconds > 0.0f) {
            debugPrintf("Time to compile script '%s': %.2fs\n", name, seconds);
        }
    }
    CEditorTools::endBusy();
    return loaded;
}

KelvoProgram* CGameBase::createProgram(const char* name, String& error) {
    KelvoVirtualMachine::unloadProgramByName(name);
    const char* parent = __kav_stricmp(name, mLevelName) == 0 ? kGlobalProgramName : "";
    return KelvoVirtualMachine::createProgram(name, parent, error);
}

bool CGameBase::exportGlobalsForScript(KelvoProgram* program, String& error, bool) {
    ProfileScope profile(profileTag_CGameBase_exportGlobalsForScript);
    CEditorTools::beginBusy();
    const bool exported = [&] {
        if (!program->loadDialogDatabase(error)) {
            return false;
        }
        if (__kav_stricmp(program->mName, mLevelName) != 0) {
            return true; // only the level program sees the level's objects
        }
        char declaration[2 * CActorBase::kNameLength + 64];
        for (CActor* actor = mActorListHead; actor; actor = actor->nextInList) {
            std::snprintf(declaration, sizeof(declaration), "%s %s", actor->getClassName(), actor->name);
            if (!exportObject(declaration, actor, program, error)) {
                return false;
            }
        }
        if (__kav_stricmp(gPortalSet->getName(), mSetName) != 0) {
            GTFO("CGame::exportGlobalsForScript - set isn't loaded");
        }
        // The set's rooms, lights and breakables follow here once the level set keeps them.
        for (int i = 0; i < mActorGroups.mCount; ++i) {
            std::snprintf(declaration, sizeof(declaration), "CActorGroup %s", mActorGroups[i].mName);
            if (!exportObject(declaration, &mActorGroups[i], program, error)) {
                return false;
            }
        }
        return true;
    }();
    CEditorTools::endBusy();
    return exported;
}

bool CGameBase::scriptInitializeLevel(String& error) {
    debugPrintf("Executing script to initialize level...\n");
    debugPrintIndent(1);
    KelvoVirtualMachine::killAllThreads();
    if (const KelvoExport* setup = KelvoVirtualMachine::findExport("void setupLevel()")) {
        const int thread =
            KelvoVirtualMachine::createThread(setup->value, 0, programOfIndex(setup->programIndex), error);
        if (thread < 0) {
            debugPrintIndent(-1);
            return false;
        }
        for (;;) {
            const int result = KelvoVirtualMachine::processThreadSynchronously(thread, error);
            if (result == eKelvoIdle) {
                continue; // it idled before finishing: run it on
            }
            KelvoVirtualMachine::killThread(thread);
            if (result != eKelvoFinished) {
                debugPrintIndent(-1);
                return false;
            }
            break;
        }
    } else {
        debugPrintf("setupLevel() not found.  No script initialization.\n");
    }
    // The native program comes first: "global" is the first loaded program, the level's the
    // second.
    if (KelvoVirtualMachine::programCount >= 3) {
        String why;
        if (KelvoVirtualMachine::createThread("void main()", 0, KelvoVirtualMachine::programList[2], why) < 0) {
            debugPrintf("SCRIPT: Can't begin main() thread.  %s\n", static_cast<const char*>(why));
        }
    }
    debugPrintIndent(-1);
    return true;
}

void CGameBase::unloadLevelScript() {
    KelvoVirtualMachine::unloadProgramByName(mLevelName);
}

void CGameBase::reportScriptException(String& text) {
    if (!mFatalMessagePending) {
        setPendingFatalMessage(text);
    }
}

bool CGameBase::loadMission(const char*, String&) {
    GTFO("CGameBase::loadMission - missions not yet supported");
}

void CGameBase::unloadAllMissions() {}
