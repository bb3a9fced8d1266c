// VelbinLightPool: the level lights registered this simulation step, in registration order.
// The engine empties it at the start of every step, each switched-on light enters its record
// while it is processed, and the renderer's basic lighting set-up copies the records into the
// hardware light slots that follow its own.
#pragma once

#include <cstdint>

class CBasicLightInfo;

class VelbinLightPool {
  public:
    static constexpr int kEntries = 8; // the last one is never filled: at most 7 lights a step
    static constexpr int kHardwareSlots = 8;

    // No records: `count` 0, every entry null.
    static void clear();
    // Adds the record unless it is in the pool already; an eighth light is left out with a
    // debug line. Play goes on either way.
    static void add(CBasicLightInfo* light);
    // Takes the record out (the last entry moves into its place); absent records are ignored.
    static void remove(const CBasicLightInfo* light);
    // `slot` is the last hardware slot the caller filled itself. Fills the following slots from
    // the pool and leaves `slot` one past the last one filled; records beyond slot 7 are dropped
    // with a debug line.
    static void setMini3DLightsFromPool(char& slot);

    static CBasicLightInfo* lights[kEntries];
    static int8_t count;
};
