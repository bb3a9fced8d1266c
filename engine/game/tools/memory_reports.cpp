// Memory usage reports of the game object: both banks against their budgets, then a section
// per asset family, the actors by class and the cinematics.
#include "engine/game/tools/memory_reports.h"

#include "engine/actors/actor.h"
#include "engine/actors/entity_class_registry.h"
#include "engine/characters/cinemat.h"
#include "engine/characters/streaming_cinemat.h"
#include "engine/console/controller_reading.h"
#include "engine/files/archive/file_info.h"
#include "engine/files/archive/pod_archive.h"
#include "engine/files/codec/codec_heap.h"
#include "engine/files/stream/stream.h"
#include "engine/files/stream/stream_file.h"
#include "engine/files/text/language.h"
#include "engine/game/game.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/memory/garbage_heap.h"
#include "engine/ground/memory/heap.h"
#include "engine/ground/memory/memory_budget.h"
#include "engine/ground/memory/remote_heap.h"
#include "engine/ground/memory/scratch_memory.h"
#include "engine/ground/strings/string_heap.h"
#include "engine/level/portal_set.h"
#include "engine/level/room_stream.h"
#include "engine/media/anim/skeletal_system.h"
#include "engine/media/effects/flarion.h"
#include "engine/media/effects/particle_fx.h"
#include "engine/media/sound/sound_engine.h"
#include "engine/media/sound/wii_sound_device.h"
#include "engine/render/backend/wiirend.h"
#include "engine/render/font.h"
#include "engine/render/model_cache.h"
#include "engine/render/texture_cache.h"
#include "engine/script/kelvo.h"

#include <cstdio>

// Gathers memory figures from the engine's heaps and asset systems and writes them as text. One
// path sends a line for each heap to the debug log. The other writes a report to a stream: CGame
// prints a banner, then CGameBase prints the two banks and calls the section reports in turn,
// handing on a flag that chooses detail or summary. dumpMemoryReports runs the detailed form into
// a text file named after the level. The bank figures are weighed against budgets through
// budgetFreeBytes and budgetUsedBytes, using the free blocks measured at start-up as well as those
// of the moment.
int gStackTraceSizeInBytes = 0;

namespace {

constexpr float kToK = 1.0f / 1024.0f;

// Gives a double because that is what %.1f takes: 1536 bytes become 1.5.
double kilobytes(int bytes) {
    return double(float(bytes) * kToK);
}

void printBank1(COutStream& out, bool detail) {
    if (detail) {
        out.printf("\n-- Memory 1 Stats ----------------------------------\n");
    }
    // Measured once, so that the block printed in the summary and the budget figure below come
    // from the same reading.
    int largest = getLargestAvailableMemoryBlock(0x8000);
    if (detail) {
        dumpMemoryFragmentationReport(out, 0x8000);
    } else {
        out.printf("Largest available block: %.1fK\n", kilobytes(largest));
    }
    // A negative result means the budget is exceeded, and its sign is turned for printing: -2048
    // appears as 2.0K over budget, while 0 counts as available. The 24 in the text is only a
    // label, so it must be kept in step with the budget that budgetFreeBytes uses.
    int available = budgetFreeBytes(1, largest);
    if (available < 0) {
        out.printf("OVER BUDGET (%dMB budget): %.1fK\n", 24, kilobytes(-available));
    } else {
        out.printf("Actual available memory (%dMB budget): %.1fK\n", 24, kilobytes(available));
    }
    out.printf("Largest available block at program startup: %.1f K\n",
               kilobytes(gLargestAvailableMemoryBlockAtProgramStartup));
    out.printf("Code, stack, static data, OS overhead, etc: %.1fK\n",
               kilobytes(budgetUsedBytes(1, gLargestAvailableMemoryBlockAtProgramStartup)));
}

void printBank2(COutStream& out, bool detail) {
    if (detail) {
        out.printf("\n-- Memory 2 Stats ----------------------------------\n");
    }
    // Same sign rule as for bank 1. The 64MB is written into the format strings, so a changed
    // budget has to be changed there too.
    int available = budgetFreeBytes(2, getLargestAvailableMemoryBlockOnMem2(0x8000));
    if (available < 0) {
        out.printf("OVER BUDGET (64MB budget) (MEM2): %.1fK\n", kilobytes(-available));
    } else {
        out.printf("Actual available memory (64MB budget) (MEM2): %.1fK\n", kilobytes(available));
    }
    out.printf("Largest available block at program startup (MEM2): %.1f K\n",
               kilobytes(budgetFreeBytes(2, gLargestAvailableMemoryBlockAtProgramStartupMem2)));
}

} // namespace

void logEngineHeapFigures() {
    debugPrintf("Engine heaps:\n");
    // One format for all heaps, so that every line of the log reads alike.
    auto line = [](const char* name, int freeBytes, int largest) {
        debugPrintf("Heap '%s': %d bytes free, largest free block %d bytes\n", name, freeBytes, largest);
    };
    // `unit`: the bytes of one unit the heap counts in.
    auto remote = [&line](const char* name, const CRemoteHeap* heap, int unit = 1) {
        // A heap that does not exist yet is passed as null and logged with 0 for both figures,
        // which keeps its line in the log. Both figures are multiplied by the unit, so 100 free
        // units of 4 bytes would read as 400.
        line(name, heap ? heap->mFreeBytes * unit : 0, heap ? heap->largestFreeBlock() * unit : 0);
    };
    for (int bank = 1; bank <= 2; ++bank) {
        int freeBytes = 0;
        int largest = 0;
        ourHeapFreeFigures(bank, &freeBytes, &largest);
        line(bank == 1 ? "MEM1" : "MEM2", freeBytes, largest);
    }
    remote("codec", codecHeapForReports());
    remote("strings", &getFastStringHeap());
    // The code heap counts in words rather than bytes, hence the unit; without it this line could
    // not be compared with the others.
    remote("script code", &kelvoCodeHeapForReports(), KELVO_CODE_WORD_BYTES);
    remote("script data", &kelvoDataHeapForReports());
    remote("sound samples", &CWiiSoundDevice::sampleHeap);
    remote("skinned vertices", &skeletalRenderCacheHeap());
    remote("cinematic streams", &streamBufferHeap);
    line("effects", gFlarionHeap.totalFreeBytes(), gFlarionHeap.largestFreeBlock());
    // The streamed geometry heap may be absent, so the pointer is tested before either figure is
    // read.
    const CGarbageHeap* geometry = streamingHeapForDebug();
    line("streamed geometry", geometry ? geometry->totalFreeBytes() : 0, geometry ? geometry->largestFreeBlock() : 0);
    remote("remotes", &wpadHeap);
    // The scratch memory is used as a stack, so what is free is one piece above the stack pointer:
    // with 1000 bytes in use, kScratchMemorySize - 1000 is both the total and the largest block.
    // Without scratch memory the subtraction is skipped and 0 is logged.
    const int scratchFree = gScratchMemory ? kScratchMemorySize - int(gScratchMemoryStackPtr - gScratchMemory) : 0;
    line("scratch", scratchFree, scratchFree);
}

void CGame::getMemoryUsageReport(COutStream& out, bool detail) {
    out.printf("****************************************************\n");
    out.printf("\n");
    out.printf(detail ? " Memory usage detail\n" : " Memory usage summary\n");
    out.printf("\n");
    out.printf("****************************************************\n");
    // The class name is needed here: a plain call would find this method again and never return.
    CGameBase::getMemoryUsageReport(out, detail);
}

void CGameBase::getMemoryUsageReport(COutStream& out, bool detail) {
    out.printf("\n");
    printBank1(out, detail);
    printBank2(out, detail);
    // Prints section headings in the detailed form only; the section reports themselves run in
    // both forms. The text goes through %s so that a heading is never read as a format string.
    auto header = [&out, detail](const char* line) {
        if (detail) {
            out.printf("%s", line);
        }
    };
    header("\n-- Set geometry ------------------------------------\n");
    // Used without a test, as gSound is further down, so both must exist before a report is asked
    // for.
    gPortalSet->getMemoryUsageReport(out, detail);
    header("\n-- Textures ----------------------------------------\n");
    textureMemoryUsageReport(out, !detail); // its flag asks for the brief form
    header("\n-- Skeletal models and animations ------------------\n");
    skeletalModelMemoryUsageReport(out, detail);
    header("\n-- Simple models -----------------------------------\n");
    CModelCache::memoryUsageReport(out, detail);
    header("\n-- Actors ------------------------------------------\n");
    getActorMemoryUsageReport(out, detail);
    header("\n-- Particle FX effects --------------------------------\n");
    CParticleFx::getMemoryUsageReport(out, detail);
    header("\n-- POD ---------------------------------------------\n");
    // The archive is optional. Without it the section stays empty, though the detailed form still
    // shows its heading.
    if (gUsePods && gPod) {
        gPod->getMemoryUsageReport(out, detail);
    }
    header("\n-- Sound -------------------------------------------\n");
    gSound->memoryUsageReport(out, detail);
    header("\n-- Cinemat -----------------------------------------\n");
    getCinematMemoryUsageReport(out, detail);
    header("\n-- Fonts -----------------------------------\n");
    CFontCache::memoryUsageReport(out, detail);
    header("\n-- Misc --------------------------------------------\n");
    out.printf("Stack Trace: %d bytes, %.1fK\n", gStackTraceSizeInBytes, kilobytes(gStackTraceSizeInBytes));
}

// Walks the whole actor list once for each registered class, so the cost is classes times actors.
// An actor counts under its exact class, not under a parent class, and one whose class is not
// registered is left out of the totals too.
void CGameBase::getActorMemoryUsageReport(COutStream& out, bool detail) {
    if (detail) {
        out.printf("Memory usage for actors by type\n");
    }
    int allActors = 0;
    int allBytes = 0;
    for (int i = 0; i < gActorClassRegistry.getCount(); ++i) {
        const CEntityClassType* type = gActorClassRegistry.getClassType(i);
        int count = 0;
        int bytes = 0;
        for (CActor* actor = mActorListHead; actor; actor = actor->nextInList) {
            if (actor->getClassType() == type) {
                ++count;
                bytes += actor->getMemorySizeInBytes();
            }
        }
        // The count test also guards the division. Three actors of 400, 400 and 500 bytes print as
        // 433 each, rounded down, and 1300 in all.
        if (count > 0 && detail) {
            out.printf("%-30s%5d @ %6dea = %7d bytes\n", type->className, count, bytes / count, bytes);
        }
        // Added outside the test above, because the summary form needs the totals although it
        // prints no class lines.
        allActors += count;
        allBytes += bytes;
    }
    if (detail) {
        out.printf("---------------------------------------\n");
        out.printf("%-30s%5d              %7d bytes\n", "TOTAL", allActors, allBytes);
    } else {
        out.printf("%d actors: %.1fK\n", allActors, kilobytes(allBytes));
    }
}

void CGameBase::getCinematMemoryUsageReport(COutStream& out, bool detail) {
    if (detail) {
        out.printf("Memory usage for cinemats\n");
    }
    const int count = mCinematCount;
    int bytes = 0;
    for (int i = 0; i < count; ++i) {
        // This call both prints the cinematic's own part and returns its size, so it must run in
        // the summary form as well. The first mCinematCount entries must not be null.
        bytes += mCinemats[i]->getMemoryUsageReport(out, detail);
    }
    if (detail) {
        out.printf("---------------------------------------\n");
        out.printf("%-30s%5d              %7d bytes\n", "TOTAL", count, bytes);
    } else {
        out.printf("%d cinemats: %.1fK\n", count, kilobytes(bytes));
    }
}

void CGame::getFixedMemoryOverhead(int count, int* total, int* staticPart) const {
    CGameBase::getFixedMemoryOverhead(count, total, staticPart);
}

// The unnamed count has no effect on the result. Either pointer may be null to skip its figure:
// staticPart comes from the free block measured at program start, total from the one available
// now, so total follows what has been allocated since.
void CGameBase::getFixedMemoryOverhead(int, int* total, int* staticPart) const {
    if (staticPart) {
        *staticPart = budgetUsedBytes(1, gLargestAvailableMemoryBlockAtProgramStartup);
    }
    if (total) {
        *total = budgetUsedBytes(1, getLargestAvailableMemoryBlock(0x8000));
    }
}

void CGameBase::createMemoryUsageHeader() {}

// Returns false, with no report made, when the file can't be opened.
bool CGameBase::dumpMemoryReports(const char* suffix) {
    char reportName[160];
    // A null suffix also drops the underscore: level "cave" with suffix "end" gives "cave_end",
    // without one just "cave". An empty suffix is not null and gives "cave_".
    if (suffix) {
        std::snprintf(reportName, sizeof(reportName), "%s_%s", mLevelName, suffix);
    } else {
        std::snprintf(reportName, sizeof(reportName), "%s", mLevelName);
    }
    char fileName[200];
    // The report name is cut to 159 characters at most. With the fixed parts that makes 174, so a
    // platform code of up to 25 characters still leaves room for the .txt ending.
    std::snprintf(fileName, sizeof(fileName), "level_mem_%s_%s.txt", getPlatformCode(ePlatformWii), reportName);
    COutStreamFile out;
    if (!out.open(fileName, "wt")) {
        return false;
    }
    getMemoryUsageReport(out, true);
    out.close();
    return true;
}
