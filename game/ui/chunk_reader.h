// The UI library's chunk container (the language maps' files): a big-endian header (platform
// byte 206, a version byte, the total size of the file) and then chunks of an id byte, a
// reserved byte, a big-endian length and that many data bytes, up to the end of the file or a
// zero id. The reader loads the chunks into one buffer, followed by a zero byte that reads as
// the end of the list, and walks them without ever leaving the buffer.
#pragma once

#include <cstdint>

constexpr uint8_t kChunkFilePlatform = 206;
constexpr int kChunkFileHeaderSize = 6;
constexpr int kChunkHeaderSize = 6;

// One chunk: a view into the reader's buffer.
struct Chunk {
    uint8_t id = 0;
    uint8_t reserved = 0; // copied, never interpreted
    uint32_t length = 0;
    const uint8_t* data = nullptr;
};

class ChunkReader {
  public:
    ChunkReader() = default;
    ~ChunkReader() { freeData(); }
    ChunkReader(const ChunkReader&) = delete;
    ChunkReader& operator=(const ChunkReader&) = delete;

    // Reads "directory\fileName" into the buffer. False with one line in the debug log (none
    // when the buffer cannot be allocated); a total size below 7 or beyond the file's length is
    // refused before anything is allocated.
    bool load(const char* directory, const char* fileName);
    // The chunk at the cursor (0 for the first one), and the cursor moved past it. False at the
    // end of the list, and at a chunk whose header or data would run past the buffer, which
    // marks the file corrupt.
    bool nextChunk(uint32_t& cursor, Chunk& chunk);
    bool corrupt() const { return mCorrupt; }
    void freeData();

    uint8_t mPlatform = 255;
    uint8_t mVersion = 255;
    uint32_t mTotalSize = 0;
    uint8_t* mData = nullptr; // total size - 6 chunk bytes and a zero byte; owned

  private:
    uint32_t chunkBytes() const { return mData ? mTotalSize - kChunkFileHeaderSize : 0; }

    bool mCorrupt = false;
};
