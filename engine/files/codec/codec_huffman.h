// One-pass adaptive Huffman coding (codec 10, compression type 4) with implicit node numbering:
// 512 numbered node records, 511 the root, weights non-decreasing with the number. A byte seen
// for the first time is sent as the escape leaf's code followed by its 8 raw bits.
#pragma once

#include "engine/files/codec/bitstream.h"
#include "engine/files/codec/codec.h"

class CHuffmanTree {
  public:
    static constexpr int kNodes = 512;
    static constexpr int kRoot = 511;

    CHuffmanTree();
    virtual ~CHuffmanTree();
    // Records that the leaf for a byte value now lives at a node (the compressor's map).
    virtual void setValNode(unsigned char value, unsigned short node);

    void reset();
    // Gives a byte value a leaf split off the escape leaf; the leaf's number, or 0 when no
    // value can be added any more.
    int add(unsigned char value);
    // Raises the weight of a leaf and restores the numbering order up to the root.
    void increment(int leaf);
    // The code of a node: its path from the root, root first at bit 0, and its length; false
    // when the path has 32 or more levels.
    bool code(int node, uint32_t& bits, int& length) const;
    // Walks the whole tree and checks every invariant, the block index's too (tests).
    bool validate() const;

    // The leader of a leaf's block: the highest-numbered node of the run of consecutive leaves
    // with the leaf's weight. Constant time, from the block index.
    int leader(int leaf) const { return mBlockTop[mBlockOf[leaf]]; }
    // Tests: makeLeader walks up the tree for the leader instead of asking the index (the index
    // is kept all the same), so that both answers can be compared.
    void setPlainLeaderSearch(bool plain) { mPlainLeaderSearch = plain; }
    // Tests: a leaf climbs past internal nodes by one exchange each, as the rules state,
    // instead of past a whole run at once, so that both can be compared.
    void setStepwiseClimb(bool stepwise) { mStepwiseClimb = stepwise; }

    int escape() const { return mEscape; }
    bool isInternal(int node) const { return (mWeight[node] & 1) != 0; }
    int higherChild(int node) const { return mChild[node]; }
    unsigned char value(int node) const { return static_cast<unsigned char>(mChild[node]); }
    uint32_t weightWord(int node) const { return mWeight[node]; }

  private:
    int makeLeader(int leaf);
    int slideNode(int node);
    void nodeMoved(int node);
    void exchange(int a, int b);
    void raiseLeaf(int node);
    void setWeight(int node, uint32_t word);
    void leaveBlock(int node);
    void joinBlock(int node);
    int newBlock();
    bool validateBlocks() const;

    uint16_t mParent[kNodes];
    uint32_t mWeight[kNodes]; // twice the weight, plus 1 for an internal node
    uint16_t mChild[kNodes];  // internal: higher child (lower = higher - 1); leaf: byte value
    uint16_t mEscape = kRoot; // 0 once all 256 values have leaves

    // The block index: every run of consecutive nodes with one even weight word, that is of
    // leaves of one weight, is a block with its own number and its top node, the leader. Node
    // 0 (weight word 0, never changed) counts as a member of the block of weight 0 below the
    // escape. Nodes of internal weight words belong to no block (their entry is stale).
    uint16_t mBlockOf[kNodes];
    uint16_t mBlockTop[kNodes];
    uint16_t mFreeBlocks[kNodes];
    int mFreeBlockCount = 0;
    bool mPlainLeaderSearch = false;
    bool mStepwiseClimb = false;

  protected:
    // Whether setValNode must hear of every leaf that moves (the compressor's map); the plain
    // tree and the decompressor ignore it, so their updates skip the call.
    bool mReportsLeaves = false;
};

class CHuffmanCompress : public CCodec, public CHuffmanTree {
  public:
    CHuffmanCompress();
    void setValNode(unsigned char value, unsigned short node) override;
    void start() override;
    int convertSpan(SCodecSpan& io) override;
    int endSpan(SCodecSpan& io) override;

  private:
    // Fills the last byte's unused bits so that the decoder, which has no end code, cannot
    // read a symbol out of them.
    void padFinalByte();

    uint16_t mLeafOf[256]; // 0: value not seen yet
    CBitStream mBits;
    bool mPadded = false; // the final byte's padding is in the bit stream
};

class CHuffmanDecompress : public CCodec, public CHuffmanTree {
  public:
    CHuffmanDecompress();
    void start() override;
    // convertBufferExactly of a whole block, from a fresh start, without the streaming path's
    // bookkeeping per symbol: the same result and the same bytes.
    bool decodeExactly(const unsigned char* src, int srcLength, unsigned char* dst, int dstLength);
    bool convertBufferToBuffer(const void* src, int& srcLength, void* dst, int& dstRoom, int end) override;
    int convertSpan(SCodecSpan& io) override;
    int endSpan(SCodecSpan& io) override;

  protected:
    bool pendingIsPadding() const override;

  private:
    // One symbol from the root, as convertSpan decodes it when there is room for it: 1 with the
    // byte, 0 when the input ends inside its code, -1 on a failure.
    int decodeSymbol(CBitStream& bits, const unsigned char*& in, const unsigned char* inEnd, unsigned char& c);

    CBitStream mBits;
    int mNode = kRoot;      // where the walk for the next symbol stands
    int mPending = -1;      // decoded byte the output refused
    bool mFromTail = false; // the walk began on the last input byte's remaining bits
};
