// The game's event bus (see velbin_events.h).
#include "game/core/velbin_events.h"

#include "engine/ground/diagnostics/debug_print.h"

// Constant-initialised: static listeners of any file find it ready, whatever the order of
// their construction.
constinit VelbinEventDispatcher gVelbinEvents;

VelbinEvent VelbinEvent::InstaWin(int player) {
    return VelbinEvent{eVelbinEventInstaWin, player, 0, 0, 0, 1};
}

VelbinEvent VelbinEvent::InstaLose(int player) {
    return VelbinEvent{eVelbinEventInstaLose, player, 0, 0, 0, 1};
}

// The listener enters the table before any derived constructor body runs, so no event may be
// raised until the overrides are in place: doEvent and allowEvent are pure virtual here.
VelbinEventListener::VelbinEventListener() {
    gVelbinEvents.registerListener(this);
}

// Runs after the derived destructors. Until then the listener can still be called, with the
// overrides of the class being destroyed at that moment.
VelbinEventListener::~VelbinEventListener() {
    gVelbinEvents.unregisterListener(this);
}

VelbinEventDispatcher::~VelbinEventDispatcher() {
    for (VelbinEventListener*& slot : mListeners) {
        slot = nullptr;
    }
}

void VelbinEventDispatcher::registerListener(VelbinEventListener* listener) {
    // The whole table is searched before a slot is taken, because a free slot may lie ahead of the
    // listener's own. With A, null, B in the table, a single pass would enter B a second time in
    // slot 1.
    for (const VelbinEventListener* slot : mListeners) {
        if (slot == listener) {
            return;
        }
    }
    for (VelbinEventListener*& slot : mListeners) {
        if (!slot) {
            slot = listener;
            return;
        }
    }
    debugPrintf("Could Not Register Listener! Not Enough Slots!\n");
}

void VelbinEventDispatcher::unregisterListener(VelbinEventListener* listener) {
    for (VelbinEventListener*& slot : mListeners) {
        if (slot == listener) {
            // The slot is emptied and the others stay where they are, so a scan under way neither
            // skips nor repeats a listener.
            slot = nullptr;
            return;
        }
    }
    debugPrintf("Could Not Find Listener! Not Removed!\n");
}

bool VelbinEventDispatcher::eventAllowed(const VelbinEvent& ev) {
    // Each slot is read when the scan reaches it: a handler raising events may change the table.
    for (int i = 0; i < kSlotCount; ++i) {
        VelbinEventListener* listener = mListeners[i];
        if (listener && !listener->allowEvent(ev)) {
            return false;
        }
    }
    return true;
}

bool VelbinEventDispatcher::triggerEvent(const VelbinEvent& ev, bool force) {
    if (!force && !eventAllowed(ev)) {
        return false;
    }
    // Delivery scans the table afresh, so a listener registered during the veto pass can receive
    // an event it was never asked about.
    for (int i = 0; i < kSlotCount; ++i) {
        VelbinEventListener* listener = mListeners[i];
        if (listener) {
            listener->doEvent(ev);
        }
    }
    // True means not vetoed; it comes back even when no listener is registered.
    return true;
}

bool VelbinEventDispatcher::validate() const {
    for (int i = 0; i < kSlotCount; ++i) {
        // Testing mListeners[i] in the loop condition skips free slots, whose nulls would
        // otherwise count as duplicates.
        for (int j = i + 1; mListeners[i] && j < kSlotCount; ++j) {
            if (mListeners[j] == mListeners[i]) {
                return false;
            }
        }
    }
    return true;
}
