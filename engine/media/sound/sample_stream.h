// Sample streaming: samples cached with the control "stream" are too long to keep resident.
// While one plays, its data flows from its ".smp" file through a ring of at most two buffers
// of kStreamingBufferSize bytes in the device's sample heap: the voice plays the ring in a
// loop, a finished disc read fills the next buffer, and each buffer the voice leaves is
// refilled. The stream manager owns six streams and a queue of 24 commands; everything that
// changes a stream (requests of cue instances, finished reads, buffers the voice has left) is
// queued and carried out by pollStreams in the sound engine's frame step.
//
// No command is ever lost: one that finds the queue full is held on its stream (a bit per
// command, a count of consumed buffers) and runs after the queue in the same poll. Commands
// from a full queue are always later than every queued one, and a held close makes the held
// buffer commands of its stream moot.
#pragma once

#include "engine/files/archive/file_info.h"
#include "engine/media/sound/sample_cache.h"

#include <cstdint>

class CDisplayList;

enum EStreamCommand : int32_t {
    eStreamCommand_None = 0,
    eStreamCommand_OpenStream = 1,
    eStreamCommand_BeginStreaming = 2,
    eStreamCommand_BufferLoaded = 3,
    eStreamCommand_BufferConsumed = 4,
    eStreamCommand_CloseStream = 5,
};

// Bits of a stream's mFlags; a stream is free when they are 0.
constexpr uint32_t kStreamOpenRequested = 0x1;
constexpr uint32_t kStreamOpen = 0x2;
constexpr uint32_t kStreamStreaming = 0x4; // reads may be issued
constexpr uint32_t kStreamReading = 0x8;   // a read is in flight

class CSampleStream {
  public:
    CSampleStream();
    // Every counter and flag back to 0, the sample released, the file name emptied.
    void reset();
    // Issues the next disc read; false (and streaming stops) when the read is refused.
    bool read();

    uint32_t mFlags;
    int32_t mOffset;      // file offset of the next read
    int32_t mFilled;      // bytes already in the buffer being filled
    int32_t mBufferIndex; // buffer being filled, 0 or 1
    int32_t mBufferSize;
    int32_t mBufferCount; // buffers in the ring, 1 or 2
    int32_t mBuffersFree; // buffers that may be filled
    int32_t mBytesRead;   // size of the read in flight
    HSample mSample;      // holds one reference while the stream is in use
    SFileInfo mFileInfo;
    bool mLoop;
    // Commands that found the queue full: a bit per command, and the count of consumed buffers.
    uint32_t mHeldCommands;
    int32_t mHeldConsumed;
};

struct SStreamCommand {
    EStreamCommand mCommand = eStreamCommand_None;
    CSampleStream* mStream = nullptr;
};

class CStreamManager {
  public:
    static constexpr int kMaxStreams = 6;
    static constexpr int kMaxCommands = 24;

    CStreamManager();
    bool openStream(HSample sample);
    bool beginStreaming(HSample sample, bool loop);
    bool closeStream(HSample sample);
    // The callbacks of every read: they queue BufferLoaded and BufferConsumed.
    static void bufferLoaded(void* stream);
    static void bufferConsumed(void* stream);
    CSampleStream* findStreamForSample(const HSample& sample);
    bool queueCommand(EStreamCommand command, CSampleStream* stream);
    // Runs the queued commands in the order they were queued, then the held ones.
    void pollStreams();
    // Runs what is queued, then closes every stream and empties the queue (the sample cache's
    // kill: the samples go away).
    void kill();
    void renderDebug(CDisplayList* list);

    bool mDebug; // pollStreams prints a trace
    CSampleStream mStreams[kMaxStreams];
    SStreamCommand mCommands[kMaxCommands];

  private:
    void runCommand(EStreamCommand command, CSampleStream* stream);
    void runHeldCommands(CSampleStream& stream);
    void trace(const char* format, ...) __attribute__((format(printf, 2, 3)));
};

extern CStreamManager* gStreamManager;
