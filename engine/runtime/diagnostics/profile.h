// Event-trace profiling: code that wants to be measured owns a static named tag and logs a
// begin event (tag id | kProfileBeginEvent) on entry and an end event (id | kProfileEndEvent)
// on exit while gProfileStatus is 1. Only the tags and the status exist so far; the event
// buffer and the trace file come with the profiler itself, so nothing is recorded yet.
#pragma once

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

extern ProfileTag* profileTagListFirst;
extern int gProfileStatus; // 0 reset, 1 recording, 2 stopped

void profileLogEvent(int code);

// Start-up and shut-down of profiling: the trace buffer is made when a capture starts, so
// there is nothing to set up or tear down here.
#define PROFILE_INIT() ((void)0)
#define PROFILE_KILL() ((void)0)
// Writes the recorded trace to a file; no events are recorded yet, so there is nothing to write.
#define PROFILE_DUMP_FILENAME(name) ((void)(name))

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
