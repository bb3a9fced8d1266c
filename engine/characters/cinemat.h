// Text cinematics: named, timed scenes a level file describes. The level loader creates each
// cinematic of the level's list, names it and lets it read its block: a "properties" block (skip
// subroutine, duration, event count) and one block per event, named after the event's class
// and holding its properties. Events are entities of their own registry (the cinematic event
// classes), kept sorted by time. Scripts begin and end a cinematic through the game object,
// whose frame runs the clock of each active one: every event runs once, when the clock reaches
// its time, until the clock passes the duration; the scene then holds until it is ended.
#pragma once

#include "engine/actors/entity.h"
#include "engine/actors/eventobj.h"
#include "engine/ground/strings/kvarray.h"

#include <cstdint>

class COutStream;
class CReader;
class String;

// The base of the cinematic event classes.
class CCinematEventBase : public CEntity {
  public:
    CCinematEventBase();
    CEntityClassType* getClassType() const override { return &registryEntry; }
    ~CCinematEventBase() override;
    virtual void copyMe(const CCinematEventBase& other);
    virtual int execute() = 0;
    virtual int process(float dt); // 3

    ENTITY_CLASS_MEMBERS();
    static int fileVersion;

    int32_t mFlags;
    float mEventTime; // seconds from the cinematic's start; the sort key
    float mDuration;
    float mParam;
};

// An event that calls a level script function: its "command", with no arguments.
class CCinematEventScript : public CCinematEventBase {
  public:
    CCinematEventScript();
    CEntityClassType* getClassType() const override { return &registryEntry; }
    ~CCinematEventScript() override;
    void copyMe(const CCinematEventBase& other) override;
    int execute() override; // calls the command without arguments; 3

    static CEntity* CreateFunc();
    ENTITY_CLASS_MEMBERS();
    static int fileVersion;

    CEventCommand mCommand;
};

// The cinematic event classes: the level loader creates events and checks their file versions
// through this pointer; start-up (registerCinematEventClasses) fills the registry behind it.
constexpr int kCinematEventRegistryCapacity = 10;
extern CEntityClassTypeRegistry theCinematEventRegistry;
extern CEntityClassTypeRegistry* gCinematEventRegistry;
// Enters the event classes afresh; the script event reads its "eventTime".
void registerCinematEventClasses();

// -1, 0 or 1 as the first event's time is smaller, equal or greater (for qsort).
int eventsCompareFunction(const CCinematEventBase** a, const CCinematEventBase** b);

class CCinemat {
  public:
    static constexpr int kNameLength = 64;
    static constexpr int kMaxEventClassNameLength = 32;

    CCinemat();
    ~CCinemat(); // frees the events
    CCinemat(const CCinemat&) = delete;
    CCinemat& operator=(const CCinemat&) = delete;

    // Reads the cinematic's block up to the end of the block named after it (not consumed) or
    // the end of the text; false with a message. The events read come out sorted by time.
    bool readText(CReader& reader, String& error);
    // Marks the start: the clock and the playback state cleared. True.
    bool begin(String& error);
    // Marks the end (a line in the log); the clock stops where it is. True.
    bool end(String& error);
    // One frame of an active cinematic: the clock advances by dt and every event whose time lies
    // from the clock before the step (included) to the clock after it (excluded) runs, in time
    // order, unless its time is past the duration (a duration of 0 lets every event run). The
    // number of events run.
    int process(float dt);
    // Clears the name and the skip subroutine, the clock, and deletes the events.
    void freeMemory();
    // The events' bytes; nothing is written.
    int getMemoryUsageReport(COutStream& out, bool detail);

    int getEventCount() const { return mEvents.mCount; }
    CCinematEventBase* getEvent(int i) const { return mEvents[i]; }

    char mName[kNameLength];
    Array<CCinematEventBase*> mEvents;
    float mTime;
    char mSkipSubroutine[kNameLength];
    float mDuration;
    int32_t mPlaybackState[2]; // [0]: the next event to run
    bool mPlaybackFlag;

  private:
    bool readProperty(CReader& reader, const char* tag, String& error);
    bool readEvent(CReader& reader, const char* tag, int& filled, String& error);
    void deleteEvents();
};
