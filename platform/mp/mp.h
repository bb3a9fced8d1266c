// The console's wireless library for the handheld console (MP) and its data-sharing layer
// (MPDS), on the host. There is no radio: start-up takes the library's working memory through
// the caller's allocator and logs, clean-up gives it back and logs, and a data-sharing step
// never receives anything. Tests inject step results and delivered data.
#pragma once

#include <cstdint>

typedef void* (*MPAllocFunc)(unsigned long size);
typedef void (*MPFreeFunc)(void* block);

// The port configuration, in the order the caller fills it.
struct MPConfig {
    MPAllocFunc alloc;
    MPFreeFunc free;
    uint32_t threadPriority;
    uint32_t mode;
    uint32_t ggid; // the game's group id
    uint32_t tgid;
    uint32_t channel;
    uint32_t beaconPeriod; // milliseconds
    uint32_t maxNodes;
    uint32_t parentMaxSize;
    uint32_t childMaxSize;
    uint32_t entryFlag;
    uint32_t multiBootFlag;
    uint32_t frequency;
    uint32_t lifetime;
    uint32_t security;
    uint32_t reserved;
};

// The data-sharing configuration, in the order the caller fills it.
struct MPDSConfig {
    uint32_t dataSize;
    uint32_t port;
    uint32_t priority;
    uint32_t isParent;
    uint32_t aidBits;
    uint32_t isDoubleMode;
    uint32_t isAutoStart;
    uint32_t reserved;
};

struct MPDSContext {
    MPDSConfig config;
    MPConfig* portConfig;
};

// What one data-sharing step received: up to 512 bytes, with the bytes delivered per node.
struct MPDSDataSet {
    uint8_t data[512];
};

constexpr int MP_RESULT_OK = 0;
constexpr int MPDS_RESULT_NOT_READY = -234; // no exchange this time: try again later

int MPDSInit(MPDSContext* context, const MPDSConfig* config);
int MPDSSetupPortConfig(MPDSContext* context, MPConfig* config);
int MPStartup(const MPConfig* config);
int MPDisconnectAll();
int MPCleanup();
bool MPIsStarted();

// One exchange: sends `sendData`, fills `received`. Returns 0 or an error result.
int MPDSTryStep(MPDSContext* context, const void* sendData, MPDSDataSet* received);
// The data node `aid` delivered in the last step and its length in `length`; null when none.
const void* MPDSGetData(const MPDSContext* context, const MPDSDataSet* received, uint32_t aid, uint32_t* length);

// ---- Test hooks ---------------------------------------------------------------------------
// The result the next steps return (0 until set), and data node `aid` delivers from then on
// (null: nothing). The host radio never receives anything by itself.
void MPTestSetStepResult(int result);
void MPTestSetDelivered(uint32_t aid, const void* data, uint32_t length);
