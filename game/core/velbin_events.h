// The game's event bus: every object taking part in play talks to the others through one
// synchronous dispatcher. A raiser fills a VelbinEvent on its stack and hands it to
// gVelbinEvents, which first lets every listener veto it and then, unless one did (or the raiser
// forced it), delivers it to every listener in slot order before returning. There is no queue.
#pragma once

#include <cstdint>

// Event types: the numbers are those the game's actors, levels and tests agree on. Types 0, 44,
// 56, 69 and 71 to 73 are raised by nothing.
enum EVelbinEventType : int32_t {
    eVelbinEventNone = 0,
    eVelbinEventChuteSpawnTick = 1,         // every frame of the chute-active state
    eVelbinEventChuteDroppedStack = 2,      // the chute dropped a stack
    eVelbinEventOpenTrapdoor = 3,           // p0 platform, p1 slot; also the bonus shot
    eVelbinEventDropChuteStack = 4,         // p1 slot of the chute platform
    eVelbinEventStackDroppedThrough = 5,    // p0 stack
    eVelbinEventPrepareTrapdoors = 6,       // every frame of the dropping state
    eVelbinEventOpenTrapdoors = 7,          // every frame of the prepare state
    eVelbinEventStartDropping = 8,          // every frame of the chute-active state
    eVelbinEventReturnToChute = 9,          // p0 platform in play
    eVelbinEventReloadChute = 10,           // and enter the chute-active state
    eVelbinEventPlatformDropRequest = 11,   // p0 platform
    eVelbinEventPostGameTick = 12,          // p0 platform; every platform vetoes it
    eVelbinEventStackTriesToLand = 13,      // p0 stack, p1 platform, p2 ring position
    eVelbinEventStackLosesLowestShape = 14, // p0 stack, p1 what was hit (1 to 7)
    eVelbinEventRandomPlatformTurn = 15,    // p0 platform
    eVelbinEventShapeLost = 16,             // p0 platform, p1 slot, p2 what was hit
    eVelbinEventLevelWon = 17,              // player: the winner
    eVelbinEventLevelLost = 18,             // player: the loser
    eVelbinEventStackLanded = 19,           // p0 stack, p1 platform, p2 slot
    eVelbinEventGameplayStarts = 20,
    eVelbinEventShapeKindComplete = 21,     // p0 shape, p1 shape set
    eVelbinEventTurnPlatformInPlay = 22,    // player: controller; p0 direction +1 or -1
    eVelbinEventDropRequest = 23,           // player: controller or the computer player
    eVelbinEventTurnPlatformByNotches = 24, // p0 platform, p1 notches, p2 1 plays the sound
    eVelbinEventSelfTurnToMatch = 25,       // p0 platform
    eVelbinEventTurnToNeighbour = 26,       // p0 platform, p1 neighbour platform
    eVelbinEventTerminalStackSinks = 27,    // p0 platform, p1 slot
    eVelbinEventPlatformInPlayChanged = 28, // p0 new platform
    eVelbinEventStartRising = 29,           // p0 platform in play
    eVelbinEventStackLiftedBack = 30,       // p0 stack
    eVelbinEventEndRising = 31,             // every frame of the rising state
    eVelbinEventStackPassesSlot = 32,       // p0 stack
    eVelbinEventStackMovedUp = 33,
    eVelbinEventStackMovedDown = 34,
    eVelbinEventStackAtTrampolineStop = 35, // p0 stack
    eVelbinEventRisingStackLanded = 36,     // p0 stack
    eVelbinEventReleaseRisingStacks = 37,   // p0 platform
    eVelbinEventButterflyGoes = 38,         // p0 platform, p1 ring position
    eVelbinEventButterflyLetsGo = 39,       // p0 platform, p1 ring position
    eVelbinEventSelectPointerTool = 40,     // p0 tool: 0 cursor, 1 open hand, 2 keep, 3 net
    eVelbinEventPlaceCreature = 41,         // p0 platform, p1 slot
    eVelbinEventCreatureKnockedOff = 42,    // p0 platform, p1 slot
    eVelbinEventQueueCreatureAttack = 43,   // p0 platform, p1 slot
    eVelbinEventUnused44 = 44,
    eVelbinEventStackKeepsLowest = 45, // p0 stack, p1 shapes kept, p2 1 twirled or 4 volume
    eVelbinEventTowerCollapses = 46,
    eVelbinEventAfterCollapse = 47,
    eVelbinEventInstaWin = 48,
    eVelbinEventInstaLose = 49,
    eVelbinEventBoidNetted = 50,   // p0 boid
    eVelbinEventBoidHammered = 51, // p0 boid
    eVelbinEventSelfTurnAway = 52, // p0 platform
    eVelbinEventLoseMeterFull = 53,
    eVelbinEventFireRaceAttack = 54, // player: controller
    eVelbinEventSkyFireShape = 55,   // player: controller
    eVelbinEventUnused56 = 56,
    eVelbinEventThrowHammer = 57,
    eVelbinEventAltActionPressed = 58, // player: controller, for this and the controls below
    eVelbinEventPrimaryActionPressed = 59,
    eVelbinEventLeftActionPressed = 60,
    eVelbinEventDownActionPressed = 61,
    eVelbinEventRightActionPressed = 62,
    eVelbinEventUpActionPressed = 63,
    eVelbinEventAction5Pressed = 64,
    eVelbinEventAction6Pressed = 65,
    eVelbinEventAction1Pressed = 66,
    eVelbinEventAction2Pressed = 67,
    eVelbinEventStartPressed = 68,
    eVelbinEventUnused69 = 69,
    eVelbinEventShake = 70, // a shake of the player's remote; drilling
    eVelbinEventUnused71 = 71,
    eVelbinEventUnused72 = 72,
    eVelbinEventUnused73 = 73,
    eVelbinEventScriptTurnNotches = 74, // p0 platform, p1 +1 or -1, p2 notches
    eVelbinEventNetCaught = 75,         // p0 object id in the nettable pool
};

// One event, copied by value; nothing keeps it after delivery. A parameter the type does not
// carry is 0. fieldCount says how many fields after `type` the raiser filled with meaning (1:
// player only, 4: all); nobody reads it.
struct VelbinEvent {
    int32_t type;
    int32_t player; // the raiser's local player index (-1: none) or a controller, by type
    int32_t p0;
    int32_t p1;
    int32_t p2;
    uint8_t fieldCount;

    // The debug flags' instant win and loss of a player's stage (events 48 and 49).
    static VelbinEvent InstaWin(int player);
    static VelbinEvent InstaLose(int player);
};

// A listener registers with gVelbinEvents when constructed and leaves when destroyed, so the bus
// needs no other bookkeeping.
class VelbinEventListener {
  public:
    VelbinEventListener();
    virtual ~VelbinEventListener();
    VelbinEventListener(const VelbinEventListener&) = delete;
    VelbinEventListener& operator=(const VelbinEventListener&) = delete;

    virtual void doEvent(const VelbinEvent& ev) = 0;
    // False vetoes the event for every listener.
    virtual bool allowEvent(const VelbinEvent& ev) = 0;
};

// 512 listener slots, null when free; a listener occurs at most once. Delivery re-reads each
// slot when it reaches it, so handlers may raise events (delivered whole before the outer scan
// goes on), destroy listeners (a later one then misses the event) or make new ones (which take
// the lowest free slot and see the event only if that slot lies ahead of the scan).
class VelbinEventDispatcher {
  public:
    static constexpr int kSlotCount = 512;

    // Constant: the table is empty before any static listener is constructed.
    constexpr VelbinEventDispatcher() : mListeners{} {}
    ~VelbinEventDispatcher();
    VelbinEventDispatcher(const VelbinEventDispatcher&) = delete;
    VelbinEventDispatcher& operator=(const VelbinEventDispatcher&) = delete;

    // Nothing for a listener already registered; the lowest free slot otherwise, or a debug line
    // when all are taken (the listener then neither receives nor vetoes anything).
    void registerListener(VelbinEventListener* listener);
    // Frees the first slot holding the listener; a debug line when none does.
    void unregisterListener(VelbinEventListener* listener);
    // Asks the listeners in slot order; false at the first veto (later ones are not asked).
    bool eventAllowed(const VelbinEvent& ev);
    // The veto pass unless forced (forced: no allowEvent is called), then delivery to every
    // listener in slot order. False, delivering nothing, when vetoed.
    bool triggerEvent(const VelbinEvent& ev, bool force);

    // The listener in a slot, or null.
    VelbinEventListener* getListener(int slot) const { return mListeners[slot]; }
    // True when no listener occurs twice.
    bool validate() const;

  private:
    VelbinEventListener* mListeners[kSlotCount];
};

extern VelbinEventDispatcher gVelbinEvents;
