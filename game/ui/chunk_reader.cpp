// The chunk container's reader (see chunk_reader.h).
#include "game/ui/chunk_reader.h"

#include "engine/files/stream/stream_file.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/math/byte_order.h"
#include "game/ui/str8.h"

#include <cstring>
#include <new>

namespace {

// Also the net for wrapped sizes: the buffer size is computed unsigned, so a stated total under 5
// turns into a value above this limit.
constexpr uint32_t kLargestBuffer = 4000000000u;

// A read counts only when it delivers every byte asked for.
bool readAll(CInStreamRawFile& file, void* dst, int n) {
    return file.read(dst, n) == n;
}

// Printed through "%s", so a percent sign in a file name is not taken as a format. Returns false
// so that load can close, log and leave in one statement.
bool fail(CInStreamRawFile& file, const char* message) {
    debugPrintf("%s", message);
    file.close();
    return false;
}

} // namespace

bool ChunkReader::load(const char* directory, const char* fileName) {
    CInStreamRawFile file;
    if (!file.open(directory, fileName)) {
        debugPrintf("File does not exist\n");
        return false;
    }
    if (!readAll(file, &mPlatform, 1)) {
        return fail(file, "Wrong operating system specified, or the file is corrupt, empty, or has wrong extension.\n");
    }
    if (mPlatform != kChunkFilePlatform) {
        Str8 head, name, tail;
        head.set("Failed loading ");
        name.set(fileName);
        tail.set(" because it is for a different platform.");
        return fail(file, (head + name + tail).c_str());
    }
    if (!readAll(file, &mVersion, 1)) {
        return fail(file, "Couldn't read the version of the file. The file is corrupt, or has wrong extension.\n");
    }
    if (!readAll(file, &mTotalSize, 4)) {
        return fail(file,
                    "Could not read the total file size from the file. The file is corrupt, or has wrong extension.\n");
    }
    FixBytesBE<uint32_t>(mTotalSize);
    // The total less the 6 header bytes, plus 1 for the end byte: a total of 20 gives 15, of which
    // 14 come from the file. A total of 3 wraps to 4294967294 and is refused by the next test.
    const uint32_t bufferSize = mTotalSize - 5;
    if (bufferSize > kLargestBuffer) {
        return fail(file, "Invalid chunk detected trying to allocate over 4000000000 bytes.\n");
    }
    if (bufferSize == 1) {
        return fail(file, "No chunks found in the file, only the header\n");
    }
    // A total of 5 leaves no room for the end byte, and the size field must not make us
    // allocate more than the file holds.
    file.seek(0, 2);
    // The position after seeking to the end is the file's length. The seek that follows returns to
    // the first chunk byte, where the read below must start.
    const uint32_t fileSize = uint32_t(file.tell());
    file.seek(kChunkFileHeaderSize, 0);
    if (bufferSize == 0 || mTotalSize > fileSize) {
        return fail(file, "The file is corrupt\n");
    }
    freeData();
    mData = new (std::nothrow) uint8_t[bufferSize];
    if (!mData) {
        file.close();
        return false;
    }
    mData[bufferSize - 1] = 0;
    if (!readAll(file, mData, int(bufferSize - 1))) {
        return fail(file, "The file is corrupt\n");
    }
    file.close();
    return true;
}

bool ChunkReader::nextChunk(uint32_t& cursor, Chunk& chunk) {
    const uint32_t size = chunkBytes();
    if (!mData || cursor >= size || mData[cursor] == 0) {
        return false;
    }
    // Cannot wrap, because the cursor was found to be below size just above.
    if (size - cursor < uint32_t(kChunkHeaderSize)) {
        mCorrupt = true;
        return false;
    }
    const uint8_t* p = mData + cursor;
    uint32_t length;
    // The length sits 2 bytes into the header, at an address that need not be aligned, hence the
    // copy.
    std::memcpy(&length, p + 2, 4);
    FixBytesBE<uint32_t>(length);
    // Compared with the room left instead of adding to the cursor, since a huge length could wrap
    // the sum. With size 20 and cursor 4, at most 10 data bytes are accepted.
    if (length > size - cursor - kChunkHeaderSize) {
        mCorrupt = true;
        return false;
    }
    chunk.id = p[0];
    chunk.reserved = p[1];
    chunk.length = length;
    chunk.data = p + kChunkHeaderSize;
    cursor += kChunkHeaderSize + length;
    return true;
}

void ChunkReader::freeData() {
    delete[] mData;
    mData = nullptr;
}
