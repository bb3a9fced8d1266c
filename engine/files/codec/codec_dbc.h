// Block-wise best of several (codec 9, compression type 3): every block of up to 8,192 bytes is
// compressed by each simple compressor and stored with the smallest result behind a 12-byte
// little-endian header (type, compressed size, uncompressed size).
#pragma once

#include "engine/files/codec/codec.h"
#include "engine/files/codec/codec_heap.h"

constexpr int kDBCBlockSize = 8192;
constexpr int kDBCHeaderSize = 12;

class CDBCCompress : public CCodec {
  public:
    static constexpr int kCandidates = 8; // slot = compression type; types 3 and above 7 unused

    CDBCCompress();
    ~CDBCCompress() override;
    void start() override;
    int convertSpan(SCodecSpan& io) override;
    int endSpan(SCodecSpan& io) override;
    int inputChunk() const override; // a block is what one read of up to the block size returns

  private:
    void compressBlock(const unsigned char* block, int size);

    int mBlockSize = kDBCBlockSize;
    CCodec* mCandidates[kCandidates] = {};
    unsigned char* mOutputs[kCandidates] = {}; // header + at most the block size of data
    const unsigned char* mPending = nullptr;   // chosen candidate's bytes still to write
    int mPendingLength = 0;
};

class CDBCDecompress : public CCodec {
  public:
    void start() override;
    // Tests: blocks are decoded by their codecs' plain paths (the exact buffer conversion and
    // the tree's one-by-one exchanges), so that both ways can be compared.
    void setPlainBlocks(bool plain) { mPlainBlocks = plain; }
    bool convertBufferToBuffer(const void* src, int& srcLength, void* dst, int& dstRoom, int end) override;
    int convertSpan(SCodecSpan& io) override;
    int endSpan(SCodecSpan& io) override;

  private:
    enum EState { eHeader, eData, eSkipData, eOutput };
    bool decodeBlock();

    EState mState = eHeader;
    int mType = 0;
    int mBlockBytes = 0;   // compressed bytes of the current block
    int mUncompressed = 0; // its uncompressed size
    int mGot = 0;          // data bytes gathered or skipped
    int mOutPos = 0;       // decoded bytes written
    const unsigned char* mOutData = nullptr;
    CStreamBufferDynamic mData;    // the block's compressed bytes (grows to the largest block)
    CStreamBufferDynamic mDecoded; // the block decoded
    bool mPlainBlocks = false;
};
