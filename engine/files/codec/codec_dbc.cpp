// Block-wise best-of compressor and decompressor.
#include "engine/files/codec/codec_dbc.h"

#include "engine/files/codec/codec_huffman.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/diagnostics/fatal.h"

#include <cstring>

namespace {
// The order settles ties, since a later type must be strictly smaller to win. Type 3 is this block
// format itself and is left out.
constexpr int kCandidateTypes[] = {0, 1, 2, 4, 5, 6, 7};

inline void putLE(unsigned char* p, uint32_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}

// Assembled unsigned, so that shifting into the top bit is well defined. Bytes FF FF FF FF give
// -1, which the header check refuses as a type or a size.
inline int32_t getLE(const unsigned char* p) {
    return static_cast<int32_t>(uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) |
                                (uint32_t(p[3]) << 24));
}
} // namespace

CDBCCompress::CDBCCompress() {
    for (int type : kCandidateTypes) {
        mCandidates[type] = getCompressor(static_cast<ECompressionType>(type), true);
        // The extra 12 bytes lie in front of the data, so the winner's header can be filled in
        // later without moving its output.
        mOutputs[type] = static_cast<unsigned char*>(codecWorkAlloc(mBlockSize + kDBCHeaderSize, "Out of memory"));
    }
}

CDBCCompress::~CDBCCompress() {
    // Slot 3 is passed over by the constructor and stays null; codecHeapFree ignores null.
    for (int i = 0; i < kCandidates; i++) {
        releaseCodec(mCandidates[i]);
        codecHeapFree(mOutputs[i]);
    }
}

void CDBCCompress::start() {
    CCodec::start();
    mPending = nullptr;
    mPendingLength = 0;
}

// Runs every candidate over the same block, each into its own buffer, and leaves the smallest
// result pending. It overwrites those buffers, so the previous block must be fully written out
// first.
void CDBCCompress::compressBlock(const unsigned char* block, int size) {
    int winner = -1;
    int best = 0;
    for (int type : kCandidateTypes) {
        CCodec* codec = mCandidates[type];
        codec->start();
        // Both are set anew for each candidate because the conversion changes them. The size is
        // what it took from the room: 5,192 of 8,192 left means 3,000 bytes produced.
        int srcLength = size;
        int room = mBlockSize;
        // A candidate that fails or does not fit the block size is dropped.
        if (!codec->convertBufferToBuffer(block, srcLength, mOutputs[type] + kDBCHeaderSize, room, 1))
            continue;
        int produced = mBlockSize - room;
        if (winner < 0 || produced < best) {
            winner = type;
            best = produced;
        }
    }
    if (winner < 0)
        GTFO("Hell froze");
    unsigned char* out = mOutputs[winner];
    // For 8,192 bytes packed to 3,000 by type 4 the header holds 4, 3000 and 8192, and 3,012 bytes
    // become pending.
    putLE(out, static_cast<uint32_t>(winner));
    putLE(out + 4, static_cast<uint32_t>(best));
    putLE(out + 8, static_cast<uint32_t>(size));
    mPending = out;
    mPendingLength = best + kDBCHeaderSize;
}

int CDBCCompress::convertSpan(SCodecSpan& io) {
    for (;;) {
        // Pending bytes go first, because mPending points into a candidate's buffer that the next
        // block would overwrite. With 3,012 pending and room for 1,000, the call reports a full
        // output and the next one goes on with the other 2,012.
        if (mPendingLength) {
            int room = static_cast<int>(io.outEnd - io.out);
            int n = mPendingLength < room ? mPendingLength : room;
            if (n > 0)
                std::memcpy(io.out, mPending, static_cast<size_t>(n));
            io.out += n;
            mPending += n;
            mPendingLength -= n;
            if (mPendingLength)
                return kCodecOutputFull;
        }
        if (io.in == io.inEnd)
            return kCodecDone;
        // A block is what is available now, up to the block size.
        int n = static_cast<int>(io.inEnd - io.in);
        // A span of 20,000 bytes gives blocks of 8,192, 8,192 and 3,616.
        if (n > mBlockSize)
            n = mBlockSize;
        compressBlock(io.in, n);
        io.in += n;
    }
}

int CDBCCompress::inputChunk() const {
    return mBlockSize;
}

int CDBCCompress::endSpan(SCodecSpan& io) {
    // No input is held back for a fuller block, so ending only has to drain what is pending.
    return convertSpan(io);
}

// ---------------------------------------------------------------------------------------------

void CDBCDecompress::start() {
    CCodec::start();
    // Only the position is reset; mData and mDecoded keep their memory and mPlainBlocks its
    // setting.
    mState = eHeader;
    mGot = 0;
    mOutPos = 0;
}

// Needs the whole block gathered in mData and leaves mOutData at its plain bytes. Stored blocks
// are written straight from mData, the others from mDecoded, so neither buffer may be reused until
// eOutput has finished.
bool CDBCDecompress::decodeBlock() {
    if (mType == 0) {
        mOutData = mData.data();
        return true;
    }
    if (!mDecoded.reserve(mUncompressed))
        GTFO("Out of memory");
    CCodec* codec = getCompressor(static_cast<ECompressionType>(mType), false);
    codec->start();
    // Decoded without the fatal overrun check of the buffer path, so that a damaged block fails
    // the conversion rather than writing past the block or leaving part of it undefined.
    // Adaptive Huffman blocks, most of most files, take the decoder's whole-block path.
    auto* huffman = mType == eCompressionHuffman ? static_cast<CHuffmanDecompress*>(codec) : nullptr;
    // The pointer is cleared after the setting is made, which sends the block through
    // convertBufferExactly below.
    if (huffman && mPlainBlocks) {
        huffman->setStepwiseClimb(true);
        huffman = nullptr;
    }
    bool ok = huffman ? huffman->decodeExactly(mData.data(), mBlockBytes, mDecoded.data(), mUncompressed)
                      : codec->convertBufferExactly(mData.data(), mBlockBytes, mDecoded.data(), mUncompressed);
    // Released before the result is looked at, so that a failed block does not keep its codec in
    // the code heap.
    releaseCodec(codec);
    if (!ok) {
        debugPrintf("DBC block of type %d did not decode to %d bytes\n", mType, mUncompressed);
        return false;
    }
    mOutData = mDecoded.data();
    return true;
}

// Runs the states in a loop until input runs out, output is full or a block fails. All progress is
// in members, so a block may be spread over many calls.
int CDBCDecompress::convertSpan(SCodecSpan& io) {
    unsigned char* const out0 = io.out;
    for (;;) {
        switch (mState) {
        case eHeader: {
            // The header is read whole: one cut short stays in the input for the next call.
            if (io.inEnd - io.in < kDBCHeaderSize)
                return kCodecDone;
            int32_t type = getLE(io.in);
            int32_t blockBytes = getLE(io.in + 4);
            int32_t uncompressed = getLE(io.in + 8);
            // Beyond the stored checks, a block never holds more than the block size, and
            // stored data is exactly its own size: anything else would read or write outside
            // the block.
            bool valid = static_cast<uint32_t>(type) <= 7 && blockBytes >= 0 && blockBytes <= uncompressed &&
                         uncompressed <= kDBCBlockSize && (type != 0 || blockBytes == uncompressed);
            if (!valid) {
                debugPrintf("Invalid DBC Header!\ncompressionType = %d\nblockSize = %d\nuncompressedSize = %d\n", type,
                            blockBytes, uncompressed);
                return kCodecFailed;
            }
            io.in += kDBCHeaderSize;
            mType = type;
            mBlockBytes = blockBytes;
            mUncompressed = uncompressed;
            mGot = 0;
            mOutPos = 0;
            // Bytes already written in this call count against the budget. With 10,000 to skip and
            // an 8,192-byte block, the block is passed over, 1,808 remain, and the output is cut
            // to 1,808 bytes. A block as large as the budget or larger is decoded.
            const int budget = io.skipBudget - static_cast<int>(io.out - out0);
            if (budget > uncompressed) {
                // The caller throws this block away: pass its data over without decoding it.
                io.skipBudget -= uncompressed;
                io.skipped += uncompressed;
                if (io.outEnd - io.out > budget - uncompressed)
                    io.outEnd = io.out + (budget - uncompressed);
                mState = eSkipData;
                break;
            }
            // At least one byte is reserved, so data() is not null even for an empty block.
            if (!mData.reserve(blockBytes > 0 ? blockBytes : 1))
                GTFO("Out of memory");
            mState = eData;
            break;
        }
        case eData:
        case eSkipData: {
            // mGot counts compressed bytes in both states, while the skip counters above count
            // unpacked ones. A 3,000-byte block may come as 2,048 and then 952; an empty one
            // passes through at once.
            int n = static_cast<int>(io.inEnd - io.in);
            if (n > mBlockBytes - mGot)
                n = mBlockBytes - mGot;
            if (mState == eData && n > 0)
                std::memcpy(mData.data() + mGot, io.in, static_cast<size_t>(n));
            io.in += n;
            mGot += n;
            if (mGot < mBlockBytes)
                return kCodecDone;
            if (mState == eSkipData) {
                mState = eHeader;
                break;
            }
            if (!decodeBlock())
                return kCodecFailed;
            mState = eOutput;
            break;
        }
        case eOutput: {
            int room = static_cast<int>(io.outEnd - io.out);
            int n = mUncompressed - mOutPos;
            if (n > room)
                n = room;
            if (n > 0)
                std::memcpy(io.out, mOutData + mOutPos, static_cast<size_t>(n));
            io.out += n;
            mOutPos += n;
            // A block that exactly fills the output is not reported as full here: the loop goes on
            // to the next header and stops once there are more bytes to write.
            if (mOutPos < mUncompressed)
                return kCodecOutputFull;
            mState = eHeader;
            break;
        }
        }
    }
}

int CDBCDecompress::endSpan(SCodecSpan& io) {
    // A full output or a failure is handed back with the state untouched, so after a full output
    // the caller can make room and call again.
    int r = convertSpan(io);
    if (r != kCodecDone)
        return r;
    // A block cut short by the end of the data is dropped.
    mState = eHeader;
    mGot = 0;
    return kCodecDone;
}

bool CDBCDecompress::convertBufferToBuffer(const void* src, int& srcLength, void* dst, int& dstRoom, int end) {
    return convertBufferToBufferBounded(src, srcLength, dst, dstRoom, end,
                                        "CDBCDecompress::convertBufferToBuffer decompressed %d too many bytes");
}
