// What showing a frame in the window adds to a frame, beside the same frame without it, in one
// run on the virtual clock under a private Xvfb: the graphics back end's frame (a clear of the
// EFB, the frame end with its display copy and retrace), then, as the retrace does when the
// window is open, the shown frame read back from the GPU and presented straight into the
// window's surface, or handed to the window's presenting thread, which uploads, blits and swaps
// with vsync as on the real clock (Xvfb has no retrace to wait for, so this measures the work,
// never a wait). Mesa's llvmpipe draws GX. CPU time is the frame thread's; the counter
// "process_ms" is the whole process's (llvmpipe's threads, the presenting thread and SDL's
// included); the X server's own work shows in the wall time only.
#include "engine/render/backend/wiirend.h"
#include "platform/gx/gx.h"
#include "platform/os/os.h"
#include "platform/settings/settings.h"
#include "platform/vi/vi.h"
#include "platform/vi/vi_window.h"
#include "tests/support/xvfb_display.h"

#include <benchmark/benchmark.h>
#include <ctime>
#include <memory>

namespace {

std::unique_ptr<CXvfbDisplay> ourPresentDisplay;

bool bringUpPresent() {
    static bool up = false;
    if (!up) {
        up = true;
        ourPresentDisplay = std::make_unique<CXvfbDisplay>();
        OSSetVirtualTime(true);
        // The retraces present nothing by themselves: each benchmark presents as it measures.
        PlatformOverrideSetting("video", "none");
        VIInit();
        setupScreen();
    }
    return ourPresentDisplay->available();
}

// The whole process's CPU time across a benchmark's loop, as milliseconds a frame.
class CProcessCpu {
  public:
    CProcessCpu() { clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &mStart); }
    void report(benchmark::State& state) const {
        timespec end;
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &end);
        double ms = double(end.tv_sec - mStart.tv_sec) * 1e3 + double(end.tv_nsec - mStart.tv_nsec) / 1e6;
        state.counters["process_ms"] = benchmark::Counter(ms, benchmark::Counter::kAvgIterations);
    }

  private:
    timespec mStart;
};

void frame(uint32_t colour) {
    APIDLLclear(3, colour);
    APIDLLtoggle();
}

// The shown frame to the window, as a retrace with the window open does it.
void present() {
    const GXRenderModeObj* mode = VIGetConfiguredMode();
    int width = (mode->fbWidth + 15) / 16 * 16;
    int height = mode->xfbHeight;
    void* xfb = VIGetNextFrameBuffer();
    GXHostFinishCopies(xfb, uint32_t(width) * uint32_t(height) * 2);
    VIHostPresent(xfb, width, height);
}

// Opens the window with the present of that clock.
bool openWindow(bool realClock) {
    VIHostCloseWindow();
    OSSetVirtualTime(!realClock);
    present();
    OSSetVirtualTime(true);
    return VIHostWindowIsOpen() && VIHostWindowHasVsync() == realClock;
}

// The pause between paced frames, outside their time: as the wait for the next retrace at 60 Hz,
// long enough for the presenting thread to finish a frame before the next comes. Waking from it
// costs a frame its warm caches, with the window or without, so paced rows compare with each
// other.
void pause(benchmark::State& state) {
    state.PauseTiming();
    VIHostFinishPresents();
    const timespec wait{0, 2000000};
    nanosleep(&wait, nullptr);
    state.ResumeTiming();
}

// `readBack`: the frame's pixels read back from the GPU, as presenting needs them, but no window:
// what of the window's cost is the read-back.
void headlessFrames(benchmark::State& state, bool readBack, bool paced) {
    if (!bringUpPresent()) {
        state.SkipWithError("no Xvfb");
        return;
    }
    VIHostCloseWindow();
    uint32_t n = 0;
    CProcessCpu cpu;
    for (auto _ : state) {
        frame(0xFF000000u | (n++ * 0x10204u));
        if (readBack) {
            const GXRenderModeObj* mode = VIGetConfiguredMode();
            GXHostFinishCopies(VIGetNextFrameBuffer(), uint32_t((mode->fbWidth + 15) / 16 * 16) * mode->xfbHeight * 2);
        }
        if (paced) {
            pause(state);
        }
    }
    cpu.report(state);
}

void BM_Frame_Headless(benchmark::State& state) {
    headlessFrames(state, false, false);
}
BENCHMARK(BM_Frame_Headless)->Unit(benchmark::kMicrosecond);

void BM_Frame_HeadlessPaced(benchmark::State& state) {
    headlessFrames(state, false, true);
}
BENCHMARK(BM_Frame_HeadlessPaced)->Unit(benchmark::kMicrosecond);

void BM_Frame_ReadBack(benchmark::State& state) {
    headlessFrames(state, true, false);
}
BENCHMARK(BM_Frame_ReadBack)->Unit(benchmark::kMicrosecond);

void BM_Frame_ReadBackPaced(benchmark::State& state) {
    headlessFrames(state, true, true);
}
BENCHMARK(BM_Frame_ReadBackPaced)->Unit(benchmark::kMicrosecond);

// How a benchmark's frames follow each other on the presenting thread.
enum class EPresents {
    Overlapping, // back to back: the thread is still busy with one frame as the next comes
    Shown,       // each waited for, inside the frame, until the window shows it
    Paced,       // each followed by pause(), as at 60 Hz, where a frame takes far longer than
                 // its present and the thread is idle when the next comes
};

void presentedFrames(benchmark::State& state, bool vsync, EPresents presents) {
    if (!bringUpPresent() || !openWindow(vsync)) {
        state.SkipWithError("no window");
        return;
    }
    uint32_t n = 0;
    CProcessCpu cpu;
    for (auto _ : state) {
        frame(0xFF000000u | (n++ * 0x10204u));
        present();
        if (presents == EPresents::Shown) {
            VIHostFinishPresents();
        } else if (presents == EPresents::Paced) {
            pause(state);
        }
    }
    cpu.report(state);
    VIHostCloseWindow();
}

void BM_Frame_Window(benchmark::State& state) {
    presentedFrames(state, false, EPresents::Overlapping);
}
BENCHMARK(BM_Frame_Window)->Unit(benchmark::kMicrosecond);

void BM_Frame_WindowVsync(benchmark::State& state) {
    presentedFrames(state, true, EPresents::Overlapping);
}
BENCHMARK(BM_Frame_WindowVsync)->Unit(benchmark::kMicrosecond);

void BM_Frame_WindowVsyncPaced(benchmark::State& state) {
    presentedFrames(state, true, EPresents::Paced);
}
BENCHMARK(BM_Frame_WindowVsyncPaced)->Unit(benchmark::kMicrosecond);

// The same, each frame waited for until the presenting thread has swapped it: the frame and its
// present one after the other, as if the frame thread still presented it itself.
void BM_Frame_WindowVsyncShown(benchmark::State& state) {
    presentedFrames(state, true, EPresents::Shown);
}
BENCHMARK(BM_Frame_WindowVsyncShown)->Unit(benchmark::kMicrosecond);

// What handing the shown frame to the presenting thread costs the frame thread alone (the
// thread swaps what it can of them; the newest replaces one not yet taken).
void BM_Present_Hand(benchmark::State& state) {
    if (!bringUpPresent() || !openWindow(true)) {
        state.SkipWithError("no window");
        return;
    }
    frame(0xFF00FF00u);
    CProcessCpu cpu;
    for (auto _ : state) {
        present();
    }
    cpu.report(state);
    VIHostCloseWindow();
}
BENCHMARK(BM_Present_Hand)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
