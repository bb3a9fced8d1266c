// Videos, credits and cinematics of the game object: movies queued by scripts or game code play
// in a burst between frames with the music stopped around them; the level's cinematics start
// and stop by name, at most five at a time.
#include "engine/characters/cinemat.h"
#include "engine/console/console_services.h"
#include "engine/files/stream/async_load_manager.h"
#include "engine/game/game_base.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/path_utils.h"
#include "engine/ground/strings/string_utils.h"
#include "engine/ground/strings/strlist.h"
#include "engine/media/sound/sound_engine.h"
#include "engine/render/backend/wiirend.h"
#include "engine/render/mini3d.h"
#include "engine/scene/video.h"
#include "engine/script/kelvo.h"
#include "platform/os/os.h"

#include <algorithm>
#include <cstring>

namespace {
// The pause after each step of a playing movie: 16600 microseconds is 16.6 ms, so at most about
// sixty steps a second.
constexpr OSTime kVideoStepSleepMicroseconds = 16600;
} // namespace

// ---- Videos -----------------------------------------------------------------------------------

void CGameBase::queueVideo(const char* file) {
    if (mQueuedVideoCount >= kMaxQueuedVideos) {
        GTFO("CGame::queueVideo - too many");
    }
    char name[kPathBufferSize];
    char merged[kPathBufferSize];
    // Just the bare name is kept. The path is rebuilt with "video" as its directory, so a folder
    // or extension given by the caller does not reach the player.
    splitFilename(file, nullptr, nullptr, name, nullptr);
    mergeFilename(merged, nullptr, "video", name, nullptr);
    // A slot holds 64 characters: a longer name is cut rather than written past the slot.
    char* path = mQueuedVideos[mQueuedVideoCount];
    // One byte is held back for the terminator, which memcpy does not bring along: a longer path
    // keeps its first 63 characters.
    const size_t length = std::min(std::strlen(merged), size_t(kVideoPathLength - 1));
    std::memcpy(path, merged, length);
    path[length] = 0;
    debugPrintf("GAME: video queued '%s'\n", path);
    ++mQueuedVideoCount;
}

// Blocks until the queue is done, since playVideo() returns when its movie is over. An empty queue
// leaves the sound untouched. The count is read again on each pass, so a movie queued meanwhile is
// played too.
void CGameBase::playQueuedVideos() {
    for (int i = 0; i < mQueuedVideoCount; ++i) {
        gSound->stopMusic();
        gSound->stopAmbience();
        gSound->pause(true, true);
        playVideo(mQueuedVideos[i]);
        // playVideo()'s loop calls neither manager itself, so both get one pass here, the sound
        // with no time elapsed, before music and ambience start again.
        gAsyncLoadManager->process();
        gSound->process(0.0f);
        gSound->startMusic();
        gSound->startAmbience();
        gSound->pause(false, true);
    }
    // Cleared after the loop, because playVideo() reads its path straight from the queue slot.
    mQueuedVideoCount = 0;
}

void CGameBase::playVideo(const char* file) {
    CVideoPlayer player;
    String error;
    CStrList warnings;
    // A movie that cannot be opened is logged and passed over; the rest of the queue still plays.
    if (!player.open(file, error, warnings)) {
        debugPrintf("*** ERROR *** %s\n", static_cast<const char*>(error));
        return;
    }
    // Both flags are tested before each step, and leaving this way still reaches close(). Once one
    // is set, the movies left in the queue open and close without a step.
    while (!gtfoCalled && !gQuitFlag) {
        // 0 ends the movie, 1 means there is a picture to draw, and on other values the pass does
        // its idle work without drawing.
        const int result = player.process();
        if (result == 0) {
            break;
        }
        if (result == 1) {
            CMini3D::beginScene();
            CMini3D::setWindow(0.0f, 0.0f, float(PIXX), float(PIXY));
            player.render();
            CMini3D::toggle();
        } else {
            idleCheck();
        }
        OSSleepTicks(OSMicrosecondsToTicks(kVideoStepSleepMicroseconds));
    }
    player.close();
}

void CGameBase::queueCredits() {
    queueVideo("credits");
}

// ---- Cinematics -------------------------------------------------------------------------------

namespace {
// The first match in list order wins, so a later entry with an equal name is not found. Returns
// null when there is none.
CCinemat* findCinematByName(CCinemat* const* list, int count, const char* name) {
    for (int i = 0; i < count; ++i) {
        if (__kav_stricmp(list[i]->mName, name) == 0) {
            return list[i];
        }
    }
    return nullptr;
}
} // namespace

bool CGameBase::playCinemat(const char* name, String& error) {
    // The limit is tested before the name, so a full list gives this error even for an unknown or
    // already active cinematic.
    if (mActiveCinematCount >= kMaxActiveCinemats) {
        error.printf("CGameBase::playCinemat() failed - Too Many active cinemats, max is %d. Can't start '%s'",
                     kMaxActiveCinemats, name);
        return false;
    }
    CCinemat* cinemat = findCinematByName(mCinemats, mCinematCount, name);
    if (!cinemat) {
        error.printf("CGameBase::playCinemat() failed - cinemat \"%s\" not found", name);
        return false;
    }
    for (int i = 0; i < mActiveCinematCount; ++i) {
        if (mActiveCinemats[i] == cinemat) {
            error.printf("CGameBase::playCinemat() failed - cinemat \"%s\" already active", name);
            return false;
        }
    }
    // Listed before begin() runs, so a stopCinemat() made from inside begin() finds it active.
    mActiveCinemats[mActiveCinematCount++] = cinemat;
    return cinemat->begin(error);
}

bool CGameBase::stopCinemat(const char* name, String& error) {
    CCinemat* cinemat = findCinematByName(mCinemats, mCinematCount, name);
    if (!cinemat) {
        error.printf("CGameBase::endCinemat() failed - cinemat \"%s\" not found", name);
        return false;
    }
    int at = 0;
    while (at < mActiveCinematCount && mActiveCinemats[at] != cinemat) {
        ++at;
    }
    if (at == mActiveCinematCount) {
        error.printf("CGameBase::endCinemat() failed - cinemat \"%s\" not active", name);
        return false;
    }
    // Close the gap: the others keep the order they were started in.
    std::memmove(&mActiveCinemats[at], &mActiveCinemats[at + 1],
                 sizeof(mActiveCinemats[0]) * size_t(mActiveCinematCount - at - 1));
    // Stopping B in A B C moves one pointer, giving A C C; then the count drops to 2 and the stale
    // third slot is nulled. The entry has left the list before end() runs.
    mActiveCinemats[--mActiveCinematCount] = nullptr;
    return cinemat->end(error);
}

void CGameBase::endActiveCinemats() {
    for (int i = 0; i < mActiveCinematCount; ++i) {
        // end() needs somewhere to put its error text; here it is dropped and the loop goes on to
        // the next scene.
        String ignored;
        mActiveCinemats[i]->end(ignored);
        mActiveCinemats[i] = nullptr;
    }
    mActiveCinematCount = 0;
}

void CGameBase::processActiveCinemats(float dt) {
    // An event's script may end its own scene (or another): the list can shrink while it runs.
    for (int i = 0; i < mActiveCinematCount; ++i) {
        CCinemat* cinemat = mActiveCinemats[i];
        cinemat->process(dt);
        // If A in A B C stops itself, B slides into slot 0, and stepping back lets it run this
        // frame too. The count test comes first so that a removed last entry is not compared past
        // the end.
        if (i < mActiveCinematCount && mActiveCinemats[i] != cinemat) {
            --i;
        }
    }
}

bool CGameBase::canSkipCinematic() {
    return mLetterboxMode != 0;
}

bool CGameBase::skipCinematic() {
    if (!canSkipCinematic()) {
        return false;
    }
    // The level script's cinematic runs on its main thread: unwind it to its handler.
    KelvoVirtualMachine::selectThread(0);
    String error;
    const EProcessTickResult result = KelvoVirtualMachine::handleExceptionOnCurrentThread(error);
    // Either a negative result or a non-empty text counts as a failure. It is just logged: the
    // caller is still told that the skip was carried out.
    if (result < 0 || static_cast<const char*>(error)[0] != 0) {
        debugPrintf("WARNING: Error skipping thread. %s\n", static_cast<const char*>(error));
    }
    return true;
}
