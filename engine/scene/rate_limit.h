// Warnings of full pools and repeating conditions are printed at most once a second of the
// engine clock, so one bad frame does not flood the log.
#pragma once

struct SOnceASecond {
    static constexpr unsigned kTicks = 1179648; // one second of the engine clock

    // True when the warning may be printed now. The clock starts on first use; when
    // firstPrints is false that first use is silent. A clock found ahead of now restarts.
    bool due(bool firstPrints);

    bool started = false;
    unsigned last = 0;
};
