// The scratch stack and the compacting heap against the host's malloc/free.
// Scratch: a deep routine's pattern, nested pushes of a query-sized block (688 bytes) and
// a few depth arrays of 64 .. 1,024 bytes, popped in reverse order.
// Compacting heap: a streaming-like workload over a 4 MB range with alignment 64 and 512
// blocks, as room geometry streams: blocks of 2 to 64 KB come in and mostly the oldest go out,
// sometimes a random one, holding about 60 blocks. The operation list is made once from a
// fixed seed and both sides replay it.
#include "engine/ground/memory/garbage_heap.h"
#include "engine/ground/memory/heap.h"
#include "engine/ground/memory/scratch_memory.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <deque>
#include <random>
#include <vector>

namespace {

constexpr int kScratchSizes[] = {688, 256, 1024, 64, 688, 512};
constexpr int kScratchDepth = int(sizeof(kScratchSizes) / sizeof(kScratchSizes[0]));

void BM_ScratchPushPop(benchmark::State& state) {
    initScratchMemory();
    for (auto _ : state) {
        void* blocks[kScratchDepth];
        for (int i = 0; i < kScratchDepth; ++i) {
            blocks[i] = pushScratchMemoryFunction(kScratchSizes[i], __FILE__, __LINE__);
            static_cast<char*>(blocks[i])[0] = char(i);
        }
        benchmark::DoNotOptimize(blocks[kScratchDepth - 1]);
        for (int i = kScratchDepth - 1; i >= 0; --i) {
            popScratchMemoryFunction(kScratchSizes[i], __FILE__, __LINE__);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kScratchDepth);
    killScratchMemory();
}
BENCHMARK(BM_ScratchPushPop);

void BM_ScratchHostMalloc(benchmark::State& state) {
    for (auto _ : state) {
        void* blocks[kScratchDepth];
        for (int i = 0; i < kScratchDepth; ++i) {
            blocks[i] = std::malloc(size_t(kScratchSizes[i]));
            static_cast<char*>(blocks[i])[0] = char(i);
        }
        benchmark::DoNotOptimize(blocks[kScratchDepth - 1]);
        for (int i = kScratchDepth - 1; i >= 0; --i) {
            std::free(blocks[i]);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kScratchDepth);
}
BENCHMARK(BM_ScratchHostMalloc);

constexpr int kRangeBytes = 4 * 1024 * 1024;
constexpr int kLiveBlocks = 60;
constexpr int kOps = 20000;

struct SOp {
    int slot; // which live slot
    int size; // 0: free the slot
};

const std::vector<SOp>& streamingWorkload() {
    static std::vector<SOp> ops;
    if (!ops.empty()) {
        return ops;
    }
    std::mt19937 random(133);
    std::deque<int> live;
    std::vector<int> freeSlots;
    for (int i = 2 * kLiveBlocks - 1; i >= 0; --i) {
        freeSlots.push_back(i);
    }
    for (int i = 0; i < kOps; ++i) {
        if (int(live.size()) >= kLiveBlocks || (!live.empty() && random() % 3 == 0)) {
            // Mostly the oldest room leaves; one time in four any room.
            size_t at = random() % 4 == 0 ? random() % live.size() : 0;
            int slot = live[at];
            live.erase(live.begin() + long(at));
            ops.push_back({slot, 0});
            freeSlots.push_back(slot);
        } else {
            int slot = freeSlots.back();
            freeSlots.pop_back();
            ops.push_back({slot, 2048 + int(random() % (62 * 1024))});
            live.push_back(slot);
        }
    }
    for (int slot : live) {
        ops.push_back({slot, 0});
    }
    return ops;
}

void BM_GarbageHeapStreaming(benchmark::State& state) {
    void* range = ourMalloc2(kRangeBytes);
    CGarbageHeap heap;
    heap.init(reinterpret_cast<uintptr_t>(range), kRangeBytes, 64, 512);
    const std::vector<SOp>& ops = streamingWorkload();
    std::vector<uintptr_t> slots(2 * kLiveBlocks, 0);
    int failures = 0;
    for (auto _ : state) {
        for (const SOp& op : ops) {
            if (op.size == 0) {
                heap.freeMemory(slots[size_t(op.slot)]);
                slots[size_t(op.slot)] = 0;
            } else {
                uintptr_t address = heap.allocMemory(op.size);
                failures += address == 0;
                slots[size_t(op.slot)] = address;
            }
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(ops.size()));
    if (failures) {
        state.SkipWithError("an allocation failed: the range is too small for the workload");
    }
    heap.kill();
    ourFree(range);
}
BENCHMARK(BM_GarbageHeapStreaming)->Unit(benchmark::kMicrosecond);

void BM_GarbageHostMalloc(benchmark::State& state) {
    const std::vector<SOp>& ops = streamingWorkload();
    std::vector<void*> slots(2 * kLiveBlocks, nullptr);
    for (auto _ : state) {
        for (const SOp& op : ops) {
            if (op.size == 0) {
                std::free(slots[size_t(op.slot)]);
                slots[size_t(op.slot)] = nullptr;
            } else {
                // The compacting heap's blocks are 64-aligned; so are these.
                size_t size = (size_t(op.size) + 63) & ~size_t(63);
                slots[size_t(op.slot)] = std::aligned_alloc(64, size);
            }
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(ops.size()));
}
BENCHMARK(BM_GarbageHostMalloc)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
