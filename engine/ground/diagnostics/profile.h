// Event-trace profiling: code that wants to be measured owns a static named tag and logs a
// begin event (tag id | kProfileBeginEvent) on entry and an end event (id | kProfileEndEvent)
// on exit while gProfileStatus is 1. The events, stamped with a 64-bit clock, go into one
// fixed buffer; a dump writes the tag names and the events to a little-endian trace file.
// ProfileTime is a separate scoped timer that measures one block in milliseconds.
#pragma once

#include <cstdint>

class ProfileTag {
  public:
    // Appends the tag to the list; its id is its position there. Static initialisers only.
    explicit ProfileTag(const char* name);

    const char* mName;
    int mId;
    ProfileTag* mNext;
};

constexpr int kProfileBeginEvent = 0x8000;
constexpr int kProfileEndEvent = 0x4000;
constexpr int kProfileEventCapacity = 30000;

// One recorded event: the 64-bit time in two words and the event code.
struct ProfileEvent {
    uint32_t mTimeLow;
    uint32_t mTimeHigh;
    uint32_t mCode;
};

extern ProfileTag* profileTagListFirst;
extern ProfileTag profileTag_profilerOverhead; // "profilerOverhead": the cost of one event pair
extern int gProfileStatus;                     // 0 reset, 1 recording, 2 stopped
extern ProfileEvent eventBuf[kProfileEventCapacity];
extern int bufferInfo; // events in eventBuf

// The clock: the last raw reading and the high word added for every time the counter wrapped.
// The host counter is read in 64 bits and never wraps in practice; the bookkeeping stays for a
// source that does.
extern uint64_t lastCpuCycles;
extern uint32_t overflowCount;

// Appends one event; a full buffer ends recording (status 2) and drops the event.
void profileLogEvent(int code);

// The 64-bit time now, in clock counts, and the clock's rate in counts per second.
uint64_t profileReadClock();
uint64_t profileClockRate();

// Test support: a different counter and its rate (null: the host's monotonic nanoseconds).
// The bookkeeping words start again from zero.
typedef uint64_t (*ProfileClockSource)();
void setProfileClockSource(ProfileClockSource source, uint64_t rate);

void profileReset();
void profileStart();
void profileStop();
// Writes the trace file; the writer lives above the ground floor beside the file streams.
void profileDumpFilename(const char* name);

// Start-up and shut-down of profiling: the buffer is static, so there is nothing to do.
#define PROFILE_INIT() ((void)0)
#define PROFILE_KILL() ((void)0)
#define PROFILE_DUMP() ((void)0)
#define PROFILE_RESET() profileReset()
#define PROFILE_START() profileStart()
#define PROFILE_STOP() profileStop()
#define PROFILE_DUMP_FILENAME(name) profileDumpFilename(name)

// The instrumented code's side: the status test, then the event.
inline void profileBegin(const ProfileTag& tag) {
    if (gProfileStatus == 1) {
        profileLogEvent(tag.mId | kProfileBeginEvent);
    }
}
inline void profileEnd(const ProfileTag& tag) {
    if (gProfileStatus == 1) {
        profileLogEvent(tag.mId | kProfileEndEvent);
    }
}

// The tag's begin event now and its end event on every way out of the enclosing scope.
class ProfileScope {
  public:
    explicit ProfileScope(const ProfileTag& tag) : mTag(tag) { profileBegin(mTag); }
    ~ProfileScope() { profileEnd(mTag); }
    ProfileScope(const ProfileScope&) = delete;
    ProfileScope& operator=(const ProfileScope&) = delete;

  private:
    const ProfileTag& mTag;
};

// Measures the enclosing block: on exit the elapsed milliseconds overwrite *destination (a
// null destination measures nothing).
class ProfileTime {
  public:
    explicit ProfileTime(float* destination);
    ~ProfileTime();
    ProfileTime(const ProfileTime&) = delete;
    ProfileTime& operator=(const ProfileTime&) = delete;

  private:
    uint32_t mStartLow;
    uint32_t mStartHigh;
    float* mDestination;
};
