// The engine heap against the host's malloc on one mixed workload: random sizes of 16 to 4,096
// bytes, one request in eight aligned to 64 .. 512 bytes, and frees of random live blocks,
// holding about 1,000 blocks. The operation list is made once from a fixed seed, so both sides
// replay exactly the same sequence. Results are kept in the slot table and freed from there,
// which keeps them observable (no DoNotOptimize on the table: with GCC its "+m,r" form can
// lose the store).
#include "engine/runtime/memory/heap.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

struct SOp {
    int slot;      // which live-block slot the operation uses
    int size;      // 0: free the slot
    int alignment; // 0: plain request
};

constexpr int kSlots = 2000;
constexpr int kOps = 20000;
constexpr int kHeapBytes = 32 * 1024 * 1024;

const std::vector<SOp>& workload() {
    static const std::vector<SOp> ops = [] {
        std::vector<SOp> list;
        std::vector<bool> live(kSlots, false);
        std::mt19937 random(2024);
        for (int i = 0; i < kOps; ++i) {
            int slot = int(random() % kSlots);
            if (live[slot]) {
                list.push_back({slot, 0, 0});
                live[slot] = false;
                continue;
            }
            int size = 16 + int(random() % (4096 - 16 + 1));
            int alignment = random() % 8 == 0 ? 64 << (random() % 4) : 0;
            list.push_back({slot, size, alignment});
            live[slot] = true;
        }
        for (int slot = 0; slot < kSlots; ++slot) {
            if (live[slot]) {
                list.push_back({slot, 0, 0});
            }
        }
        return list;
    }();
    return ops;
}

void BM_EngineHeap(benchmark::State& state) {
    // A heap of its own over MEM2, so the run measures the allocator and not the global lock.
    void* memory = ourMalloc2(kHeapBytes);
    SHeap heap;
    initHeap(&heap, kHeapBytes, memory);
    std::vector<void*> slots(kSlots, nullptr);
    const std::vector<SOp>& ops = workload();
    for (auto _ : state) {
        for (const SOp& op : ops) {
            if (op.size == 0) {
                heapFree(&heap, slots[op.slot]);
                slots[op.slot] = nullptr;
            } else {
                slots[op.slot] = heapAllocAligned(&heap, op.size, op.alignment ? op.alignment : 8);
            }
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(ops.size()));
    ourFree(memory);
}
BENCHMARK(BM_EngineHeap)->Unit(benchmark::kMicrosecond);

void BM_HostMalloc(benchmark::State& state) {
    std::vector<void*> slots(kSlots, nullptr);
    const std::vector<SOp>& ops = workload();
    for (auto _ : state) {
        for (const SOp& op : ops) {
            if (op.size == 0) {
                std::free(slots[op.slot]);
                slots[op.slot] = nullptr;
            } else if (op.alignment) {
                // aligned_alloc wants a size that is a multiple of the alignment
                size_t size = (size_t(op.size) + size_t(op.alignment) - 1) & ~(size_t(op.alignment) - 1);
                slots[op.slot] = std::aligned_alloc(size_t(op.alignment), size);
            } else {
                slots[op.slot] = std::malloc(size_t(op.size));
            }
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(ops.size()));
}
BENCHMARK(BM_HostMalloc)->Unit(benchmark::kMicrosecond);

// The global entry point as the engine calls it: the same workload through the lock.
void BM_EngineGlobalEntryPoints(benchmark::State& state) {
    std::vector<void*> slots(kSlots, nullptr);
    const std::vector<SOp>& ops = workload();
    for (auto _ : state) {
        for (const SOp& op : ops) {
            if (op.size == 0) {
                ourFree(slots[op.slot]);
                slots[op.slot] = nullptr;
            } else {
                slots[op.slot] = op.alignment ? ourMemAlign(op.alignment, op.size) : ourMalloc(op.size);
            }
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(ops.size()));
}
BENCHMARK(BM_EngineGlobalEntryPoints)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
