// The script groups and entity classes of the level sets and portal world as the start-up
// registers them, and the static light record the set reads. Each script group exports its
// class and natives to the script machine when the start-up registers it.
#pragma once

#include "engine/ground/math/vector.h"
#include "engine/level/breaker.h"
#include "engine/level/room.h"
#include "engine/scene/dynamic_light.h"

#include <cstdint>

class CSetReader;

// A static light of the set: the engine's light record plus the rooms it reaches and its switch.
class CPortalLight : public CBasicLightInfo {
  public:
    static void initClass();
    static constexpr int kMaxRooms = 64;

    CPortalLight();
    ~CPortalLight();
    CPortalLight(const CPortalLight&) = delete;
    CPortalLight& operator=(const CPortalLight&) = delete;

    // One light record; false with the reader's message when it is damaged.
    bool loadBinary(CSetReader& in);

    int32_t mNumLitRooms = 0;
    int32_t mLitRoomIndices[kMaxRooms] = {};
    bool mEnabled = true;
};

class PortalGlobals {
  public:
    static void initClass();
};
