// Text cinematics and the cinematic event classes (see cinemat.h).
#include "engine/characters/cinemat.h"

#include "engine/files/text/reader.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/string_utils.h"

#include <cstdlib>
#include <cstring>
#include <new>

// ---- The event classes ------------------------------------------------------------------------

int CCinematEventBase::fileVersion = 1;
// The create function is null because execute() is pure virtual here: the base can be registered
// and inherited from, but never created from a block name.
ENTITY_CLASS_RECORD(CCinematEventBase, CEntity, nullptr, &CCinematEventBase::fileVersion, 1,
                    int(sizeof(CCinematEventBase)));

int CCinematEventScript::fileVersion = 1;
ENTITY_CLASS_RECORD(CCinematEventScript, CCinematEventBase, &CCinematEventScript::CreateFunc,
                    &CCinematEventScript::fileVersion, 1, int(sizeof(CCinematEventScript)));

// Registration fills this object directly, while readEvent() creates events through the pointer
// below.
CEntityClassTypeRegistry theCinematEventRegistry(kCinematEventRegistryCapacity);
CEntityClassTypeRegistry* gCinematEventRegistry = &theCinematEventRegistry;

// A time of 0 is the default, so an event whose block gives no "eventTime" runs in the first step
// with a positive dt.
CCinematEventBase::CCinematEventBase() : mFlags(0), mEventTime(0.0f), mDuration(0.0f), mParam(0.0f) {}

CCinematEventBase::~CCinematEventBase() = default;

// Copies the duration alone; the target keeps its own event time, flags and parameter.
void CCinematEventBase::copyMe(const CCinematEventBase& other) {
    mDuration = other.mDuration;
}

int CCinematEventBase::process(float) {
    return 3;
}

// The event classes are no script classes: they enter their registry and take their base's rows.
void CCinematEventBase::initClass(CEntityClassTypeRegistry* registry) {
    registry->registerEntityClassType(&registryEntry);
    registryEntry.inheritFromBase();
}

// The prototype takes no parameters, which matches the empty argument list execute() passes.
CCinematEventScript::CCinematEventScript() : mCommand("void <actor>_cinematEvent()", 0) {}

CCinematEventScript::~CCinematEventScript() = default;

CEntity* CCinematEventScript::CreateFunc() {
    return new (std::nothrow) CCinematEventScript;
}

// Accepts any event type. The type test guards the cast: from an event of another class only the
// base's duration is taken and the command here stays as it was.
void CCinematEventScript::copyMe(const CCinematEventBase& other) {
    if (other.isOfTypeHash(registryEntry.nameHash)) {
        mCommand = static_cast<const CCinematEventScript&>(other).mCommand;
    }
    CCinematEventBase::copyMe(other);
}

int CCinematEventScript::execute() {
    mCommand.call(nullptr, 0, nullptr);
    return 3;
}

void CCinematEventScript::initClass(CEntityClassTypeRegistry* registry) {
    registry->registerEntityClassType(&registryEntry);
    registryEntry.inheritFromBase();
    // The record is static and outlives a registry that is cleared and filled again, so each row
    // is looked up first and not added twice.
    if (!registryEntry.findProperty("eventTime")) {
        registryEntry.add(CEntityProperty::eDataFloat, "Event time", "eventTime",
                          ENTITY_MEMBER_OFFSET(CCinematEventScript, mEventTime), true, 4);
    }
    if (!registryEntry.findProperty("command")) {
        registryEntry.add(CEntityProperty::eDataEventCommand, "Command", "command",
                          ENTITY_MEMBER_OFFSET(CCinematEventScript, mCommand), true, int(sizeof(CEventCommand)));
    }
}

// May be run again, since the registry is emptied first. The base goes in before the script event
// because the latter takes its rows from the base's record.
void registerCinematEventClasses() {
    theCinematEventRegistry.clear();
    CCinematEventBase::initClass(&theCinematEventRegistry);
    CCinematEventScript::initClass(&theCinematEventRegistry);
}

int eventsCompareFunction(const CCinematEventBase** a, const CCinematEventBase** b) {
    const float ta = (*a)->mEventTime;
    const float tb = (*b)->mEventTime;
    // Compared rather than subtracted: a difference such as 1.7 - 1.2 would become 0 as an int and
    // make two distinct times look equal.
    return ta < tb ? -1 : ta > tb ? 1 : 0;
}

// ---- Cinematics -------------------------------------------------------------------------------

namespace {

// The limit itself is allowed: 1024 events pass, 1025 do not. It also bounds what a count in the
// text can make the list allocate.
constexpr int kMaxEvents = 1024; // more than any scene holds; a count beyond it is refused

// The array holds pointers, so a and b point at list entries, not at the events themselves. Both
// entries must be non-null, since the comparison reads through them.
int compareEvents(const void* a, const void* b) {
    // qsort hands out const pointers to the entries; the comparison takes the entries' type.
    auto* x = const_cast<const CCinematEventBase**>(static_cast<const CCinematEventBase* const*>(a));
    auto* y = const_cast<const CCinematEventBase**>(static_cast<const CCinematEventBase* const*>(b));
    return eventsCompareFunction(x, y);
}

bool is(const char* a, const char* b) {
    return __kav_stricmp(a, b) == 0;
}

} // namespace

CCinemat::CCinemat()
    : mName{}, mTime(0.0f), mSkipSubroutine{}, mDuration(0.0f), mPlaybackState{0, 0}, mPlaybackFlag(false) {}

CCinemat::~CCinemat() {
    deleteEvents();
}

// Sole place where the list's events are deleted. Entries never filled are null, and deleting null
// does nothing, so a partly read list can be dropped as well.
void CCinemat::deleteEvents() {
    for (int i = 0; i < mEvents.mCount; ++i) {
        delete mEvents[i];
        mEvents[i] = nullptr;
    }
    mEvents.freeMemory();
}

// The playback position is not touched here; begin() is what sets it back to the first event.
void CCinemat::freeMemory() {
    mName[0] = 0;
    mSkipSubroutine[0] = 0;
    mTime = 0.0f;
    deleteEvents();
}

// Only the clock and position are reset and the events stay loaded, so the same cinematic can be
// played again from its first event. The error string is unused.
bool CCinemat::begin(String&) {
    mTime = 0.0f;
    mPlaybackState[0] = mPlaybackState[1] = 0;
    mPlaybackFlag = false;
    debugPrintf("Cinemat %s begins\n", mName);
    return true;
}

bool CCinemat::end(String&) {
    debugPrintf("Cinemat %s ends at %.2f s\n", mName, double(mTime));
    return true;
}

// Walks on from the stored position instead of searching by time, which relies on the list being
// sorted: the first event that is not due ends the loop. With the clock at 1.0 and a dt of 0.5, an
// event at 1.25 runs now and one at 1.5 waits for the next step.
int CCinemat::process(float dt) {
    const float until = mTime + dt;
    int run = 0;
    int& next = mPlaybackState[0];
    while (next >= 0 && next < mEvents.mCount) {
        CCinematEventBase* event = mEvents[next];
        const float at = event->mEventTime;
        // An event exactly at the duration still runs. A later one stops the walk for good, as the
        // position never moves past it.
        if (at >= until || (mDuration > 0.0f && at > mDuration)) {
            break;
        }
        ++next; // first, so that an event whose script ends the scene does not run again
        event->execute();
        ++run;
    }
    // Set after the loop, so scripts called by the events still see the clock as it stood before
    // this step.
    mTime = until;
    return run;
}

int CCinemat::getMemoryUsageReport(COutStream&, bool) {
    int bytes = 0;
    for (int i = 0; i < mEvents.mCount; ++i) {
        // Entries stay null when reading stopped before every counted event was filled.
        if (mEvents[i]) {
            bytes += mEvents[i]->getMemorySizeInBytes();
        }
    }
    return bytes;
}

// Handles one entry of the "properties" block; names are matched without regard to case. An
// unknown name is an error, not skipped, so a misspelt property fails the whole cinematic.
bool CCinemat::readProperty(CReader& reader, const char* tag, String& error) {
    String why;
    bool ok = true;
    if (is(tag, "skipSubroutine")) {
        ok = reader.read_cstring(nullptr, mSkipSubroutine, kNameLength, why);
    } else if (is(tag, "duration")) {
        ok = reader.read_float(nullptr, &mDuration, why);
    } else if (is(tag, "autoComputeDurationBasedOnLastEvent")) {
        // The value has to be read to move past it, but it has no effect on mDuration.
        bool ignored = false;
        ok = reader.read_bool(nullptr, &ignored, why);
    } else if (is(tag, "previewSetupSubroutine")) {
        ok = reader.skip(why);
    } else if (is(tag, "numEvents")) {
        int count = 0;
        ok = reader.read_int(nullptr, &count, why);
        if (ok && (count < 0 || count > kMaxEvents)) {
            error.printf("Cinemat (%s) can't hold %d events", mName, count);
            return false;
        }
        if (ok) {
            // A second count starts the list again.
            deleteEvents();
            mEvents.n(count);
            // Nulled at once, because deleteEvents() and the memory report may meet the list
            // before all of its events are read.
            for (int i = 0; i < count; ++i) {
                mEvents[i] = nullptr;
            }
        }
    } else {
        error = "Unknown Cinemat Property";
        return false;
    }
    if (!ok) {
        error.printf("Failed to read cinemat property (%s). %s", tag, static_cast<const char*>(why));
    }
    return ok;
}

// Reads one event block, whose tag is the class name to create. The caller's filled index is both
// the next free entry and the number stored so far.
bool CCinemat::readEvent(CReader& reader, const char* tag, int& filled, String& error) {
    String why;
    if (!reader.beginBlock(nullptr, why)) {
        error.printf("Failed to start block (%s). %s", tag, static_cast<const char*>(why));
        return false;
    }
    const int length = int(std::strlen(tag));
    // A name of 32 characters passes, one of 33 is refused.
    if (length > kMaxEventClassNameLength) {
        error.printf("Event class name length (%s) too long expected %d found %d characters. %s", tag,
                     kMaxEventClassNameLength, length, static_cast<const char*>(why));
        return false;
    }
    // Every event needs the entry "numEvents" made for it.
    if (filled >= mEvents.mCount) {
        error.printf("Cinemat (%s) has more event blocks than its %d events", mName, mEvents.mCount);
        return false;
    }
    CEntity* entity = gCinematEventRegistry->createByClassName(tag, error);
    if (!entity) {
        return false;
    }
    // The registry hands back a plain CEntity, so its type must be proved before the cast below.
    // Until it is stored in the list, the entity has to be deleted here.
    if (!entity->isOfTypeHash(CCinematEventBase::registryEntry.nameHash)) {
        error.printf("Class %s is no cinemat event", tag);
        delete entity;
        return false;
    }
    auto* event = static_cast<CCinematEventBase*>(entity);
    // Stored before its text is read: if reading fails, the list already owns the event and
    // deletes it later.
    mEvents[filled++] = event;
    if (!event->readText(reader, error)) {
        return false;
    }
    if (!reader.endBlock(why)) {
        error.printf("Failed at end block (%s). %s", tag, static_cast<const char*>(why));
        return false;
    }
    return true;
}

// Looks at the next item without consuming it and lets the matching branch read it. Properties
// count only inside the "properties" block, which must come before the events because "numEvents"
// makes their entries. For a cinematic called "intro", the end of block "intro" finishes the loop.
bool CCinemat::readText(CReader& reader, String& error) {
    bool inProperties = false;
    int filled = 0; // events are stored in order: entries [0, filled) are set
    bool ok = true;
    String tag;
    for (bool done = false; ok && !done;) {
        String why;
        const int kind = reader.peek(tag, why);
        if (kind == eReaderProperty) {
            if (!inProperties) {
                error = "Unknown Cinemat Property";
                ok = false;
            } else {
                ok = readProperty(reader, tag, error);
            }
        } else if (kind == eReaderBlockStart) {
            if (!inProperties && is(tag, "properties")) {
                ok = reader.beginBlock(nullptr, why);
                if (!ok) {
                    error.printf("Failed to start block (%s). %s", static_cast<const char*>(tag),
                                 static_cast<const char*>(why));
                }
                inProperties = ok;
            } else {
                ok = readEvent(reader, tag, filled, error);
            }
        } else if (kind == eReaderBlockEnd) {
            if (inProperties && is(tag, "properties")) {
                ok = reader.endBlock(why);
                if (!ok) {
                    error.printf("Failed at end block (%s). %s", static_cast<const char*>(tag),
                                 static_cast<const char*>(why));
                }
                inProperties = false;
            } else if (!inProperties && is(tag, mName)) {
                done = true; // the caller leaves the block
            } else {
                // The caller would close the wrong block.
                error.printf("Unexpected end of block (%s) in cinemat (%s)", static_cast<const char*>(tag), mName);
                ok = false;
            }
        } else if (kind == eReaderEndOfFile) {
            error = "";
            done = true;
        } else {
            error = why;
            ok = false;
        }
    }
    // Too many blocks are refused in readEvent(); this catches too few, such as 2 blocks after a
    // count of 3, which would leave null entries for process() to run into.
    if (ok && filled < mEvents.mCount) {
        error.printf("Cinemat (%s) has %d of its %d events", mName, filled, mEvents.mCount);
        ok = false;
    }
    // Sorts only the filled entries, so the comparison never meets a null. The order of events
    // with equal times is unspecified, as qsort is not stable.
    if (filled >= 2) {
        std::qsort(&mEvents[0], size_t(filled), sizeof(mEvents[0]), compareEvents);
    }
    return ok;
}
