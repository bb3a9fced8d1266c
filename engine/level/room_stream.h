// Streamed room geometry: each room's render packet data and large textures stand in one block
// of the set file and are read on demand into one compacting heap of fixed size. A per-frame
// pass ranks the rooms the views see or may soon see, frees the least wanted blocks and starts
// at most one read at a time; a camera jump turns it into a blocking demand pass. The
// CPortalSet and CRoom members that drive it live in room_stream.cpp.
#pragma once

#include <cstdint>

class CGarbageHeap;
class CRoom;

constexpr int kStreamingBlockAlignment = 64;     // heap blocks and textures inside a block
constexpr int kStreamingBlockSizeStep = 32;      // a block's size
constexpr int kStreamingHeapExtraBytes = 131072; // added to the set's need
constexpr int kStreamingHeapMaxBlocks = 512;

// Lays a block that has just been read out over the room's parts and textures and registers
// them. A layout whose size differs from the room's stream size is a fatal stop.
void finishedStreamingRoom(CRoom* room);
// The index of a loaded, unlocked room whose block may be freed, of the lowest priority below
// `limit` and the farthest among equals; -1 when none.
int findRoomToFree(int limit);
// The heap's report of a moved block: the room holding it is laid out again at the new address.
void garbageMan(uintptr_t oldAddress, uintptr_t newAddress);

// Streaming state, readable for tests and tools.
CGarbageHeap* streamingHeapForDebug(); // null while there is no heap
int streamingHeapSizeForDebug();
bool isStreamingGeometryEnabled();
int streamingRoomPriority(int room); // 0 to 5, as the last pass ranked it
int currentStreamingRoomForDebug();  // -1 while no read runs
