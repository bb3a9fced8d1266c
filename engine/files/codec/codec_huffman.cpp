// Adaptive Huffman tree and its compressor and decompressor. The exchange rules decide every
// code, so both sides must follow them step for step.
#include "engine/files/codec/codec_huffman.h"

#include <cstring>

CHuffmanTree::CHuffmanTree() {
    reset();
}

CHuffmanTree::~CHuffmanTree() = default;

void CHuffmanTree::setValNode(unsigned char, unsigned short) {}

void CHuffmanTree::reset() {
    std::memset(mParent, 0, sizeof(mParent));
    std::memset(mWeight, 0, sizeof(mWeight));
    std::memset(mChild, 0, sizeof(mChild));
    mEscape = kRoot;
    // All weight words are 0: one block from node 0 to the root.
    std::memset(mBlockOf, 0, sizeof(mBlockOf));
    mBlockTop[0] = kRoot;
    mFreeBlockCount = 0;
    for (int b = kNodes - 1; b >= 1; b--)
        mFreeBlocks[mFreeBlockCount++] = static_cast<uint16_t>(b);
}

int CHuffmanTree::newBlock() {
    // There are never more blocks than the 512 nodes, so the stack cannot run dry.
    return mFreeBlocks[--mFreeBlockCount];
}

// Takes a node with an even weight word out of its block, before the word changes.
inline void CHuffmanTree::leaveBlock(int node) {
    const uint32_t w = mWeight[node];
    const int block = mBlockOf[node];
    const bool below = node > 0 && mWeight[node - 1] == w;
    const bool above = node < kRoot && mWeight[node + 1] == w;
    if (above && below) {
        // Out of the middle: the nodes above form a block of their own.
        const int upper = newBlock();
        const int top = mBlockTop[block];
        for (int n = node + 1; n <= top; n++)
            mBlockOf[n] = static_cast<uint16_t>(upper);
        mBlockTop[upper] = static_cast<uint16_t>(top);
        mBlockTop[block] = static_cast<uint16_t>(node - 1);
    } else if (below) {
        mBlockTop[block] = static_cast<uint16_t>(node - 1);
    } else if (!above) {
        mFreeBlocks[mFreeBlockCount++] = static_cast<uint16_t>(block);
    }
}

// Puts a node with an even weight word into the block of its equal neighbours, after the word
// changed.
inline void CHuffmanTree::joinBlock(int node) {
    const uint32_t w = mWeight[node];
    const bool below = node > 0 && mWeight[node - 1] == w;
    const bool above = node < kRoot && mWeight[node + 1] == w;
    if (above) {
        const int block = mBlockOf[node + 1];
        mBlockOf[node] = static_cast<uint16_t>(block);
        if (below) {
            // Two blocks become one: the lower one is renumbered.
            mFreeBlocks[mFreeBlockCount++] = mBlockOf[node - 1];
            for (int n = node - 1; n >= 0 && mWeight[n] == w; n--)
                mBlockOf[n] = static_cast<uint16_t>(block);
        }
    } else if (below) {
        const int block = mBlockOf[node - 1];
        mBlockOf[node] = static_cast<uint16_t>(block);
        mBlockTop[block] = static_cast<uint16_t>(node);
    } else {
        const int block = newBlock();
        mBlockOf[node] = static_cast<uint16_t>(block);
        mBlockTop[block] = static_cast<uint16_t>(node);
    }
}

// The general path, off the hot loops.
__attribute__((noinline)) void CHuffmanTree::setWeight(int node, uint32_t word) {
    if (mWeight[node] == word)
        return;
    if (!(mWeight[node] & 1))
        leaveBlock(node);
    mWeight[node] = word;
    if (!(word & 1))
        joinBlock(node);
}

// A leaf at the top of its block gains one in weight. Mostly it keeps or starts a block of
// its own, or joins the bottom of the block above; other cases take the general path.
inline void CHuffmanTree::raiseLeaf(int node) {
    const uint32_t w = mWeight[node];
    const uint32_t raised = w + 2;
    const uint32_t lower = mWeight[node - 1];
    const uint32_t upper = node < kRoot ? mWeight[node + 1] : 1;
    if (upper == w || lower == raised) {
        setWeight(node, raised);
        return;
    }
    mWeight[node] = raised;
    int block = mBlockOf[node];
    if (lower == w) {
        // The nodes below keep the block.
        mBlockTop[block] = static_cast<uint16_t>(node - 1);
        if (upper == raised) {
            block = mBlockOf[node + 1];
        } else {
            block = newBlock();
            mBlockTop[block] = static_cast<uint16_t>(node);
        }
        mBlockOf[node] = static_cast<uint16_t>(block);
    } else if (upper == raised) {
        mFreeBlocks[mFreeBlockCount++] = static_cast<uint16_t>(block);
        mBlockOf[node] = mBlockOf[node + 1];
    }
    // Otherwise the node was a block of its own and stays one.
}

int CHuffmanTree::add(unsigned char value) {
    int e = mEscape;
    if (e == 0)
        return 0;
    if (e == 1) {
        // The 256th value takes the escape leaf itself: no escape is needed any more.
        mChild[1] = value;
        mEscape = 0;
        setValNode(value, 1);
        return 1;
    }
    setWeight(e, 1);
    mChild[e] = static_cast<uint16_t>(e - 1);
    mParent[e - 1] = static_cast<uint16_t>(e);
    setWeight(e - 1, 0);
    mChild[e - 1] = value;
    mParent[e - 2] = static_cast<uint16_t>(e);
    setWeight(e - 2, 0);
    mChild[e - 2] = 0;
    mEscape = static_cast<uint16_t>(e - 2);
    setValNode(value, static_cast<unsigned short>(e - 1));
    return e - 1;
}

inline void CHuffmanTree::nodeMoved(int node) {
    if (isInternal(node)) {
        int hi = mChild[node];
        mParent[hi] = static_cast<uint16_t>(node);
        mParent[hi - 1] = static_cast<uint16_t>(node);
    } else if (mReportsLeaves) {
        setValNode(static_cast<unsigned char>(mChild[node]), static_cast<unsigned short>(node));
    }
}

inline int CHuffmanTree::makeLeader(int leaf) {
    int leader = leaf;
    if (mPlainLeaderSearch) {
        while (leader < kRoot && mWeight[leader + 1] == mWeight[leaf])
            leader++;
    } else {
        leader = this->leader(leaf);
    }
    if (leader != leaf) {
        // Equal weight words mean both are leaves: swapping their values is enough.
        uint16_t v = mChild[leaf];
        mChild[leaf] = mChild[leader];
        mChild[leader] = v;
        nodeMoved(leaf);
        nodeMoved(leader);
    }
    return leader;
}

// Exchanges the contents of two positions apart from the weight words; each position keeps its
// own parent number.
inline void CHuffmanTree::exchange(int a, int b) {
    const uint16_t c = mChild[a];
    mChild[a] = mChild[b];
    mChild[b] = c;
    nodeMoved(a);
    nodeMoved(b);
}

int CHuffmanTree::slideNode(int node) {
    const uint32_t w = mWeight[node];
    int i;
    if (!(w & 1)) {
        i = node + 1;
        setWeight(node, mWeight[i]);
        setWeight(i, w);
    } else {
        // The last of the consecutive nodes above with smaller weight words; a block of leaves
        // is passed in one step, to its top.
        i = node;
        while (i < kRoot && mWeight[i + 1] < w) {
            i++;
            if (!(mWeight[i] & 1))
                i = mBlockTop[mBlockOf[i]];
        }
        const uint32_t passed = mWeight[i];
        if (!(passed & 1) && mWeight[node + 1] == passed && mBlockOf[node + 1] == mBlockOf[i] &&
            mWeight[node - 1] != passed) {
            // An internal node passes one block of leaves, whose top it takes: the block moves
            // down by one.
            const int block = mBlockOf[i];
            mWeight[node] = passed;
            mWeight[i] = w;
            mBlockOf[node] = static_cast<uint16_t>(block);
            mBlockTop[block] = static_cast<uint16_t>(i - 1);
        } else {
            setWeight(node, passed);
            setWeight(i, w);
        }
    }
    exchange(node, i);
    return i;
}

void CHuffmanTree::increment(int leaf) {
    int cur;
    if (mParent[leaf] == leaf + 1) {
        // Directly below its parent, the leaf is the top of its block.
        raiseLeaf(leaf);
        cur = mParent[leaf];
        mWeight[cur] += 2;
    } else {
        cur = makeLeader(leaf);
        const int parent = mParent[cur];
        if (parent != 0 && cur < kRoot && mWeight[cur] + 2 > mWeight[cur + 1]) {
            // The leader leaves the block index while it climbs: it passes internal nodes,
            // which belong to no block, and joins the block of its new weight where it stops.
            leaveBlock(cur);
            mWeight[cur] += 2;
            while (cur < kRoot && mWeight[cur] > mWeight[cur + 1]) {
                if ((mWeight[cur + 1] & 1) && mStepwiseClimb) {
                    // Past an internal node: a plain exchange.
                    const uint32_t passed = mWeight[cur + 1];
                    mWeight[cur + 1] = mWeight[cur];
                    mWeight[cur] = passed;
                    exchange(cur, cur + 1);
                    cur++;
                } else if (mWeight[cur + 1] & 1) {
                    // Past a run of internal nodes: the exchanges one by one would carry the
                    // leaf up through every position; each internal node moves down by one (its
                    // children follow it) and the leaf lands once, above the run.
                    const uint32_t w = mWeight[cur];
                    const uint16_t v = mChild[cur];
                    int k = cur + 1;
                    do {
                        const uint16_t hi = mChild[k];
                        mWeight[k - 1] = mWeight[k];
                        mChild[k - 1] = hi;
                        mParent[hi] = static_cast<uint16_t>(k - 1);
                        mParent[hi - 1] = static_cast<uint16_t>(k - 1);
                        k++;
                    } while (k <= kRoot && w > mWeight[k] && (mWeight[k] & 1));
                    cur = k - 1;
                    mWeight[cur] = w;
                    mChild[cur] = v;
                    if (mReportsLeaves) {
                        setValNode(static_cast<unsigned char>(v), static_cast<unsigned short>(cur));
                    }
                } else {
                    joinBlock(cur);
                    cur = slideNode(cur);
                    leaveBlock(cur);
                }
            }
            joinBlock(cur);
        } else {
            raiseLeaf(cur);
            if (parent == 0)
                return;
        }
        cur = isInternal(cur) ? parent : mParent[cur];
        mWeight[cur] += 2;
    }
    // Every later node is a parent: internal, in no block, and followed by its own parent
    // wherever it slides (keeping its weight word, held here).
    uint32_t w = mWeight[cur];
    for (;;) {
        const int parent = mParent[cur];
        if (parent == 0)
            return; // the root
        while (cur < kRoot && w > mWeight[cur + 1])
            cur = slideNode(cur);
        cur = parent;
        w = mWeight[cur] + 2;
        mWeight[cur] = w;
    }
}

bool CHuffmanTree::code(int node, uint32_t& bits, int& length) const {
    uint32_t up = 0; // leaf-first
    int n = 0;
    while (node != kRoot) {
        if (n >= 31)
            return false;
        int parent = mParent[node];
        up |= uint32_t(mChild[parent] == node ? 1 : 0) << n;
        n++;
        node = parent;
    }
    uint32_t down = 0;
    for (int i = 0; i < n; i++)
        down |= ((up >> i) & 1) << (n - 1 - i);
    bits = down;
    length = n;
    return true;
}

bool CHuffmanTree::validate() const {
    // Walk from the root; every reached node must have a consistent parent and weight, and
    // weight words must not decrease with the node number over the nodes in use.
    int lowest = kRoot;
    int stack[kNodes];
    int depth = 0;
    stack[depth++] = kRoot;
    int seen = 0;
    while (depth > 0) {
        int n = stack[--depth];
        if (++seen > kNodes)
            return false;
        if (n < lowest)
            lowest = n;
        if (isInternal(n)) {
            int hi = mChild[n];
            if (hi < 2 || hi >= n || mParent[hi] != n || mParent[hi - 1] != n)
                return false;
            uint32_t sum = (mWeight[hi] >> 1) + (mWeight[hi - 1] >> 1);
            if ((mWeight[n] >> 1) != sum)
                return false;
            stack[depth++] = hi;
            stack[depth++] = hi - 1;
        }
    }
    for (int n = lowest; n < kRoot; n++) {
        if (mWeight[n] > mWeight[n + 1])
            return false;
    }
    if (mEscape != 0 && (isInternal(mEscape) || mWeight[mEscape] != 0 || mEscape != lowest))
        return false;
    return validateBlocks();
}

bool CHuffmanTree::validateBlocks() const {
    // Each run of equal even weight words has one block of its own whose top is the run's
    // last node; every other block number is free exactly once.
    bool used[kNodes] = {};
    int live = 0;
    for (int n = 0; n < kNodes;) {
        int end = n;
        while (end + 1 < kNodes && mWeight[end + 1] == mWeight[n])
            end++;
        if (!(mWeight[n] & 1)) {
            const int block = mBlockOf[n];
            if (used[block] || mBlockTop[block] != end)
                return false;
            for (int k = n; k <= end; k++)
                if (mBlockOf[k] != block)
                    return false;
            used[block] = true;
            live++;
        }
        n = end + 1;
    }
    if (live + mFreeBlockCount != kNodes)
        return false;
    for (int i = 0; i < mFreeBlockCount; i++) {
        if (used[mFreeBlocks[i]])
            return false;
        used[mFreeBlocks[i]] = true;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------

CHuffmanCompress::CHuffmanCompress() {
    std::memset(mLeafOf, 0, sizeof(mLeafOf));
    mReportsLeaves = true;
}

void CHuffmanCompress::setValNode(unsigned char value, unsigned short node) {
    mLeafOf[value] = node;
}

void CHuffmanCompress::start() {
    CCodec::start();
    reset();
    std::memset(mLeafOf, 0, sizeof(mLeafOf));
    mBits.reset();
    mPadded = false;
}

int CHuffmanCompress::convertSpan(SCodecSpan& io) {
    for (;;) {
        if (!mBits.flushBytes(io.out, io.outEnd))
            return kCodecOutputFull;
        if (io.in == io.inEnd)
            return kCodecDone;
        unsigned char c = *io.in;
        int leaf = mLeafOf[c];
        uint32_t bits;
        int length;
        if (leaf) {
            if (!code(leaf, bits, length))
                return kCodecFailed;
            mBits.add(length, bits);
        } else {
            if (!code(escape(), bits, length))
                return kCodecFailed;
            leaf = add(c);
            if (!leaf)
                return kCodecFailed;
            mBits.add(length, bits);
            mBits.add(8, c);
        }
        increment(leaf);
        io.in++;
    }
}

// Zero padding is what the format writes, but the zero path from the root can end in a leaf
// within the padding's few bits; the decoder would then append that byte (and, inside a pipe,
// hand it to the next codec as data). When it would, the padding follows the escape leaf's
// code instead (the 8 raw bits after it never arrive), or, with no escape left, the start of
// a code longer than the padding.
void CHuffmanCompress::padFinalByte() {
    const int pad = (8 - mBits.bitCount() % 8) % 8;
    if (pad == 0) {
        return;
    }
    int node = kRoot;
    for (int i = 0; i < pad && isInternal(node); ++i) {
        node = higherChild(node) - 1;
    }
    if (isInternal(node) || weightWord(node) == 0) {
        return; // the zeros stop inside a code or at the escape: they decode to nothing
    }
    int target = escape();
    uint32_t bits = 0;
    int length = 0;
    if (target == 0) {
        for (int n = 1; n < kNodes; ++n) {
            if (!isInternal(n) && code(n, bits, length) && length > pad) {
                target = n;
                break;
            }
        }
    }
    if (target == 0 || !code(target, bits, length)) {
        return; // no such code: cannot happen with 256 leaves, which need codes of 8 bits
    }
    if (length >= pad) {
        mBits.add(pad, bits);
    } else {
        mBits.add(length, bits);
        mBits.add(pad - length, 0);
    }
}

int CHuffmanCompress::endSpan(SCodecSpan& io) {
    if (!mPadded) {
        padFinalByte();
        mPadded = true;
    }
    return mBits.flushAll(io.out, io.outEnd) ? kCodecDone : kCodecOutputFull;
}

// ---------------------------------------------------------------------------------------------

CHuffmanDecompress::CHuffmanDecompress() = default;

void CHuffmanDecompress::start() {
    CCodec::start();
    reset();
    mBits.reset();
    mNode = kRoot;
    mPending = -1;
    mFromTail = false;
}

int CHuffmanDecompress::convertSpan(SCodecSpan& io) {
    // The bit buffer and the span pointers live in locals for the loop: stores through the
    // output's byte pointer could otherwise alias them and force reloads on every bit.
    CBitStream bits = mBits;
    const unsigned char* in = io.in;
    const unsigned char* const inEnd = io.inEnd;
    unsigned char* out = io.out;
    unsigned char* const outEnd = io.outEnd;
    int node = mNode;
    int result;
    for (;;) {
        if (mPending >= 0) {
            if (out == outEnd) {
                result = kCodecOutputFull;
                break;
            }
            *out++ = static_cast<unsigned char>(mPending);
            mPending = -1;
        }
        if (node == kRoot)
            mFromTail = in == inEnd && bits.bitCount() < 8;
        bool starved = false;
        while (isInternal(node)) {
            if (bits.bitCount() == 0 && !bits.fill(1, in, inEnd)) {
                starved = true;
                break;
            }
            int bit = static_cast<int>(bits.peekBits(1));
            bits.dropBits(1);
            node = higherChild(node) - 1 + bit;
            if (node <= 0)
                break;
        }
        if (starved) {
            result = kCodecDone; // the partial code waits for more input
            break;
        }
        if (node <= 0) {
            node = kRoot;
            result = kCodecFailed;
            break;
        }
        int leaf = node;
        unsigned char c;
        if (weightWord(node) == 0) {
            if (!bits.fill(8, in, inEnd)) {
                result = kCodecDone;
                break;
            }
            c = static_cast<unsigned char>(bits.peekBits(8));
            bits.dropBits(8);
            leaf = add(c);
            if (!leaf) {
                node = kRoot;
                result = kCodecFailed;
                break;
            }
        } else {
            c = value(node);
        }
        increment(leaf);
        node = kRoot;
        if (out == outEnd) {
            mPending = c;
            result = kCodecOutputFull;
            break;
        }
        *out++ = c;
    }
    mNode = node;
    mBits = bits;
    io.in = in;
    io.out = out;
    return result;
}

inline int CHuffmanDecompress::decodeSymbol(CBitStream& bits, const unsigned char*& in, const unsigned char* inEnd,
                                            unsigned char& c) {
    int node = kRoot;
    while (isInternal(node)) {
        // Whole bytes are taken ahead (up to four at once); a code that needs a bit after the
        // last one is cut short.
        if (bits.bitCount() == 0 && !bits.fill(32, in, inEnd) && bits.bitCount() == 0) {
            return 0;
        }
        const int bit = static_cast<int>(bits.peekBits(1));
        bits.dropBits(1);
        node = higherChild(node) - 1 + bit;
        if (node <= 0) {
            return -1;
        }
    }
    int leaf = node;
    if (weightWord(node) == 0) {
        if (!bits.fill(8, in, inEnd)) {
            return 0;
        }
        c = static_cast<unsigned char>(bits.peekBits(8));
        bits.dropBits(8);
        leaf = add(c);
        if (!leaf) {
            return -1;
        }
    } else {
        c = value(node);
    }
    increment(leaf);
    return 1;
}

bool CHuffmanDecompress::decodeExactly(const unsigned char* src, int srcLength, unsigned char* dst, int dstLength) {
    start();
    CBitStream bits;
    const unsigned char* in = src;
    const unsigned char* const inEnd = src + srcLength;
    for (int n = 0; n < dstLength; n++) {
        // A block that cannot give all its bytes has failed, as the exact conversion would.
        if (decodeSymbol(bits, in, inEnd, dst[n]) != 1)
            return false;
    }
    // After the last byte, the exact conversion goes on at the root with no room left.
    mBits = bits;
    mNode = kRoot;
    mPending = -1;
    unsigned char* const end = dst + dstLength;
    SCodecSpan io{in, inEnd, end, end, 0, 0};
    int r = convertSpan(io);
    if (r == kCodecDone)
        r = endSpan(io);
    if (r == kCodecOutputFull && io.in == io.inEnd && pendingIsPadding())
        r = kCodecDone;
    return r == kCodecDone;
}

int CHuffmanDecompress::endSpan(SCodecSpan& io) {
    int r = convertSpan(io);
    if (r != kCodecDone)
        return r;
    mBits.reset();
    mNode = kRoot;
    return kCodecDone;
}

bool CHuffmanDecompress::pendingIsPadding() const {
    return mPending >= 0 && mFromTail;
}

bool CHuffmanDecompress::convertBufferToBuffer(const void* src, int& srcLength, void* dst, int& dstRoom, int end) {
    return convertBufferToBufferBounded(src, srcLength, dst, dstRoom, end,
                                        "CHuffmanDecompress::convertBufferToBuffer decompressed %d too many bytes");
}
