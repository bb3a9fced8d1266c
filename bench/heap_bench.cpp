// The engine heap against the host's malloc (glibc) on one mixed workload at three heap
// populations: random sizes of 16 to 4,096 bytes, one request in eight aligned to 64 .. 512
// bytes, and frees of random live blocks, holding about 100, 1,000 or 10,000 blocks (the
// benchmark's argument). Each operation list is made once from a fixed seed, so both sides
// replay exactly the same sequence. Results are kept in the slot table and freed from there,
// which keeps them observable (no DoNotOptimize on the table: with GCC its "+m,r" form can
// lose the store). The host side is mimalloc when it is preloaded:
//   LD_PRELOAD=/usr/lib/x86_64-linux-gnu/libmimalloc.so.2 build/bench/heap_bench
#include "engine/ground/memory/heap.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <map>
#include <random>
#include <vector>

namespace {

struct SOp {
    int slot;      // which live-block slot the operation uses
    int size;      // 0: free the slot
    int alignment; // 0: plain request
};

// Random slots of a table twice the wanted population: a slot is taken or freed with equal
// odds, so about half of them hold a block once the table has filled.
struct SWorkload {
    int slots;
    std::vector<SOp> ops;
};

constexpr int kOpsPerLiveBlock = 20;
constexpr int kHeapBytes = 64 * 1024 * 1024;

SWorkload makeWorkload(int liveBlocks) {
    SWorkload w;
    w.slots = 2 * liveBlocks;
    std::vector<bool> live(size_t(w.slots), false);
    std::mt19937 random(2024);
    for (int i = 0; i < kOpsPerLiveBlock * liveBlocks; ++i) {
        int slot = int(random() % unsigned(w.slots));
        if (live[size_t(slot)]) {
            w.ops.push_back({slot, 0, 0});
            live[size_t(slot)] = false;
            continue;
        }
        int size = 16 + int(random() % (4096 - 16 + 1));
        int alignment = random() % 8 == 0 ? 64 << (random() % 4) : 0;
        w.ops.push_back({slot, size, alignment});
        live[size_t(slot)] = true;
    }
    for (int slot = 0; slot < w.slots; ++slot) {
        if (live[size_t(slot)]) {
            w.ops.push_back({slot, 0, 0});
        }
    }
    return w;
}

const SWorkload& workload(int liveBlocks) {
    static std::map<int, SWorkload> made;
    auto it = made.find(liveBlocks);
    if (it == made.end()) {
        it = made.emplace(liveBlocks, makeWorkload(liveBlocks)).first;
    }
    return it->second;
}

void finish(benchmark::State& state, const SWorkload& w, int failures) {
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(w.ops.size()));
    if (failures) {
        state.SkipWithError("an allocation failed: the heap is too small for the workload");
    }
}

void BM_EngineHeap(benchmark::State& state) {
    // A heap of its own over MEM2, so the run measures the allocator and not the global lock.
    void* memory = ourMalloc2(kHeapBytes);
    SHeap heap;
    initHeap(&heap, kHeapBytes, memory);
    const SWorkload& w = workload(int(state.range(0)));
    std::vector<void*> slots(size_t(w.slots), nullptr);
    int failures = 0;
    for (auto _ : state) {
        for (const SOp& op : w.ops) {
            if (op.size == 0) {
                heapFree(&heap, slots[size_t(op.slot)]);
                slots[size_t(op.slot)] = nullptr;
            } else {
                void* p = heapAllocAligned(&heap, op.size, op.alignment ? op.alignment : 8);
                failures += p == nullptr;
                slots[size_t(op.slot)] = p;
            }
        }
    }
    finish(state, w, failures);
    ourFree(memory);
}
BENCHMARK(BM_EngineHeap)->Unit(benchmark::kMicrosecond)->Arg(100)->Arg(1000)->Arg(10000);

void BM_HostMalloc(benchmark::State& state) {
    const SWorkload& w = workload(int(state.range(0)));
    std::vector<void*> slots(size_t(w.slots), nullptr);
    int failures = 0;
    for (auto _ : state) {
        for (const SOp& op : w.ops) {
            void* p = nullptr;
            if (op.size == 0) {
                std::free(slots[size_t(op.slot)]);
            } else if (op.alignment) {
                // aligned_alloc wants a size that is a multiple of the alignment
                size_t size = (size_t(op.size) + size_t(op.alignment) - 1) & ~(size_t(op.alignment) - 1);
                p = std::aligned_alloc(size_t(op.alignment), size);
                failures += p == nullptr;
            } else {
                p = std::malloc(size_t(op.size));
                failures += p == nullptr;
            }
            slots[size_t(op.slot)] = p;
        }
    }
    finish(state, w, failures);
}
BENCHMARK(BM_HostMalloc)->Unit(benchmark::kMicrosecond)->Arg(100)->Arg(1000)->Arg(10000);

// The global entry points as the engine calls them: the same workload through the lock.
void BM_EngineGlobalEntryPoints(benchmark::State& state) {
    const SWorkload& w = workload(int(state.range(0)));
    std::vector<void*> slots(size_t(w.slots), nullptr);
    int failures = 0;
    for (auto _ : state) {
        for (const SOp& op : w.ops) {
            void* p = nullptr;
            if (op.size == 0) {
                ourFree(slots[size_t(op.slot)]);
            } else {
                p = op.alignment ? ourMemAlign(op.alignment, op.size) : ourMalloc(op.size);
                failures += p == nullptr;
            }
            slots[size_t(op.slot)] = p;
        }
    }
    finish(state, w, failures);
}
BENCHMARK(BM_EngineGlobalEntryPoints)->Unit(benchmark::kMicrosecond)->Arg(100)->Arg(1000)->Arg(10000);

} // namespace

BENCHMARK_MAIN();
