// Profiling tags, the event buffer and the clock (see profile.h).
#include "engine/ground/diagnostics/profile.h"

#include <ctime>

// Keeps a linked list of tags, a fixed buffer of timed events and a replaceable clock that both
// the events and ProfileTime read. profileStart() sets the status to 1, and a full buffer or
// profileStop() sets it to 2. All of this is plain shared state without locks, so concurrent
// callers need their own guard.
ProfileTag* profileTagListFirst = nullptr;
ProfileTag profileTag_profilerOverhead("profilerOverhead");
int gProfileStatus = 0;
ProfileEvent eventBuf[kProfileEventCapacity];
int bufferInfo = 0;
uint64_t lastCpuCycles = 0;
uint32_t overflowCount = 0;

namespace {

constexpr uint64_t kHostClockRate = 1000000000; // nanoseconds

uint64_t hostClock() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return uint64_t(now.tv_sec) * kHostClockRate + uint64_t(now.tv_nsec);
}

ProfileClockSource ourClockSource = hostClock;
uint64_t ourClockRate = kHostClockRate;

} // namespace

// Appends at the tail, and the id is the number of tags already there: the third gets 2. The list
// head is null before any constructor runs, so static tags in other files can link in first.
ProfileTag::ProfileTag(const char* name) : mName(name), mId(0), mNext(nullptr) {
    ProfileTag** link = &profileTagListFirst;
    while (*link) {
        link = &(*link)->mNext;
        ++mId;
    }
    *link = this;
}

uint64_t profileReadClock() {
    // A full 64-bit reading: a 32-bit product of ticks would wrap long before the high word
    // is counted, and the times would jump. A reading below the last one means a counter
    // that really wrapped.
    uint64_t now = ourClockSource();
    // For a 32-bit counter going from 0xFFFFFFF0 to 0x10, the count becomes 1 and the result
    // 0x100000010.
    if (now < lastCpuCycles) {
        ++overflowCount;
    }
    lastCpuCycles = now;
    return (uint64_t(overflowCount) << 32) + now;
}

uint64_t profileClockRate() {
    return ourClockRate;
}

void setProfileClockSource(ProfileClockSource source, uint64_t rate) {
    ourClockSource = source ? source : hostClock;
    ourClockRate = source ? rate : kHostClockRate;
    // A new source may start lower than the old one stopped, which would otherwise count as a
    // wrap.
    lastCpuCycles = 0;
    overflowCount = 0;
}

void profileLogEvent(int code) {
    int index = bufferInfo++;
    if (index >= kProfileEventCapacity) {
        gProfileStatus = 2;
        // Pinned at the capacity, so it remains the number of stored events.
        bufferInfo = kProfileEventCapacity;
        return;
    }
    uint64_t time = profileReadClock();
    eventBuf[index] = {uint32_t(time), uint32_t(time >> 32), uint32_t(code)};
}

void profileReset() {
    gProfileStatus = 0;
    bufferInfo = 0;
}

void profileStart() {
    gProfileStatus = 1;
    profileBegin(profileTag_profilerOverhead);
    profileEnd(profileTag_profilerOverhead);
}

void profileStop() {
    gProfileStatus = 2;
}

ProfileTime::ProfileTime(float* destination) : mStartLow(0), mStartHigh(0), mDestination(destination) {
    if (!mDestination) {
        return;
    }
    uint64_t now = profileReadClock();
    mStartLow = uint32_t(now);
    mStartHigh = uint32_t(now >> 32);
}

ProfileTime::~ProfileTime() {
    if (!mDestination) {
        return;
    }
    uint64_t start = (uint64_t(mStartHigh) << 32) | mStartLow;
    // At the host rate, 2,000,000 ticks come out as 2 milliseconds.
    uint64_t elapsed = profileReadClock() - start;
    *mDestination = float(1000.0 * double(elapsed) / double(ourClockRate));
}
