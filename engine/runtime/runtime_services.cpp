// Runtime services of the game object (see runtime_services.h).
#include "engine/runtime/runtime_services.h"

#include "engine/runtime/memory/heap.h"

#include <cstring>

namespace {
CChunks ourChunks;
CEditorTools ourEditorTools;
CMenuController ourMenuController;
CKeyTable ourKeyTable;
} // namespace

CChunks* gChunks = &ourChunks;
CEditorTools* gEd = &ourEditorTools;
CMenuController* gMenuController = &ourMenuController;
CKeyTable* gKey = &ourKeyTable;

void CChunks::init() {}
void CChunks::kill() {}
void CChunks::process(float) {}
void CJobQueue::init() {}
void CJobQueue::kill() {}
void CJobListener::waitUntilAllJobsFinished() {}
void initFloat() {}
void killFloat() {}
void CEditorTools::processQueuedRenderCalls() {}
void CEditorTools::getMemUsageInfo(char* out) {
    // The heaps keep no per-allocation debug records in this build.
    std::strcpy(out, "No memory debug info available for this compiler.");
}
void CEditorTools::initClass() {}
void initDebugInfo() {}
void updateDebugMenu(float) {}
void initControls() {}
void killControls() {}
void clearInput() {}
void resetIdleControlTimers() {}
void setMenuControlMode(int) {}
void CKeyTable::allowExtendedKeys(int) {}
void CKeyTable::clear() {}
void initScratchMemory() {}
void killScratchMemory() {}
void GameGlobals::initClass() {}
void GamesysGlobals::initClass() {}
void GameBaseGlobals::initClass() {}

int getLargestAvailableMemoryBlock(int minimum) {
    // Trial allocations, to 1 KB: the heap's own answer, fragmentation included. The upper
    // bound (512 MB) lies beyond any real heap.
    int lo = minimum < 1024 ? 1024 : minimum;
    int hi = 0x20000000;
    int best = 0;
    while (lo + 1024 < hi) {
        int mid = (int((static_cast<long long>(lo) + hi) / 2) + 512) & ~1023;
        if (void* p = ourMalloc(mid)) {
            ourFree(p);
            best = mid;
            lo = mid;
        } else {
            hi = mid;
        }
    }
    return best;
}
