// The cost of profiling a small function: a begin/end event pair while recording, beside a
// bare pair of clock reads and the pair's status tests alone while not recording.
#include "engine/ground/diagnostics/profile.h"

#include <benchmark/benchmark.h>

namespace {

ProfileTag profileTag_benchPair("benchPair");

void BM_ClockReadPair(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(profileReadClock());
        benchmark::DoNotOptimize(profileReadClock());
    }
}
BENCHMARK(BM_ClockReadPair);

void BM_EventPairRecording(benchmark::State& state) {
    PROFILE_RESET();
    PROFILE_START();
    for (auto _ : state) {
        // Keeps the buffer from filling: past the last slot a pair would cost only the check.
        if (bufferInfo >= kProfileEventCapacity - 2) {
            state.PauseTiming();
            PROFILE_RESET();
            PROFILE_START();
            state.ResumeTiming();
        }
        ProfileScope scope(profileTag_benchPair);
        benchmark::ClobberMemory();
    }
    PROFILE_RESET();
}
BENCHMARK(BM_EventPairRecording);

void BM_EventPairNotRecording(benchmark::State& state) {
    PROFILE_RESET();
    for (auto _ : state) {
        ProfileScope scope(profileTag_benchPair);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_EventPairNotRecording);

} // namespace

BENCHMARK_MAIN();
