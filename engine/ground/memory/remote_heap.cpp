// The remote heap (see remote_heap.h): descriptor table, best-fit search, merging through the
// address chain, and the two red-black trees over descriptor indices.
#include "engine/ground/memory/remote_heap.h"

#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/diagnostics/profile.h"

#include <cstring>
#include <initializer_list>
#include <new>

namespace {

// Hands out address ranges of a region whose bytes it never touches: the bookkeeping lives in a
// separate array of descriptors that link to each other by 16-bit index. Used and free blocks
// alike sit in one chain in address order, through which freeMemory finds the neighbours to merge.
// Free blocks are also in a tree keyed by size, used ones in a tree keyed by address or, after
// indexUsedBlocks, in a table the caller supplies. A block must leave its tree before its key
// changes, so allocMemory and freeMemory remove, edit and insert in that order. Unneeded
// descriptors wait on a spare chain.
constexpr int16_t kRemoteBlack = 0;
constexpr int16_t kRed = 1;
// Kept in the size field of free blocks, so one word tells both size and state. Used blocks store
// the plain size, and spares and the sentinel store 0.
constexpr int32_t kRemoteFreeBit = int32_t(0x80000000u);
// The highest index is one less, 32766, which still fits an int16_t; the negative values stay
// available for -1, the end mark of the address and spare chains. The trees end in 0 instead.
constexpr int kMaxDescriptors = 32767; // 16-bit links

ProfileTag profileTag_CRemoteHeap_allocMemory("CRemoteHeap_allocMemory");
ProfileTag profileTag_CRemoteHeap_freeMemory("CRemoteHeap_freeMemory");

int32_t remoteBlockSize(const SRemoteHeapBlock& b) {
    return b.size & 0x7FFFFFFF;
}
bool isRemoteFree(const SRemoteHeapBlock& b) {
    return (b.size & kRemoteFreeBit) != 0;
}

} // namespace

// Must not go through kill, which would delete a pointer that has no value yet.
CRemoteHeap::CRemoteHeap() {
    clearFields();
}

CRemoteHeap::~CRemoteHeap() {
    kill();
}

// Only sets values and releases nothing, so kill deletes the descriptors first. The state it
// leaves is inert: with a size of 0 allocMemory gives 0, and without descriptors freeMemory
// returns at once.
void CRemoteHeap::clearFields() {
    mAlignment = 1;
    mDescriptorCount = 0;
    mBase = 0;
    mSize = 0;
    mDescriptors = nullptr;
    mFirstBlock = -1;
    mFirstSpare = -1;
    mUsedBytes = 0;
    mUsedBlocks = 0;
    mFreeBytes = 0;
    mFreeBlocks = 0;
    mSpareCount = 0;
    // The engine leaves the roots to reset; empty trees are the sound value until then.
    mUsedTreeRoot = 0;
    mFreeTreeRoot = 0;
    // The table belongs to the caller, so it is dropped here and not deleted.
    mUsedIndex = nullptr;
    mAlignShift = -1;
}

// Starts with kill, so a second init forgets all blocks and also the index table; indexUsedBlocks
// has to be called again after it.
void CRemoteHeap::init(unsigned int base, int size, int alignment, int maxBlocks) {
    kill();
    // 16-bit links cannot name more descriptors; a larger table would corrupt the trees.
    if (maxBlocks < 1 || maxBlocks + 1 > kMaxDescriptors) {
        GTFO("CRemoteHeap::init - %d blocks is outside 1 .. %d", maxBlocks, kMaxDescriptors - 1);
    }
    if (alignment < 1) {
        alignment = 1;
    }
    // One more than the blocks asked for, because descriptor 0 is the sentinel of both trees and
    // never describes a block.
    mDescriptorCount = maxBlocks + 1;
    mDescriptors = new (std::nothrow) SRemoteHeapBlock[mDescriptorCount];
    if (!mDescriptors) {
        gtfoSourceFile = "remheap";
        gtfoSourceLine = 75;
        reallyGTFO("out of memory");
    }
    mBase = base;
    mSize = size < 0 ? 0 : size;
    mAlignment = alignment;
    // For a power of two the count of trailing zero bits is its logarithm, so 32 gives 5. The
    // value -1 makes allocMemory round with a division and keeps indexUsedBlocks from accepting
    // the heap.
    mAlignShift = (alignment & (alignment - 1)) == 0 ? __builtin_ctz(unsigned(alignment)) : -1;
    reset();
}

// Switches the lookup of used blocks from the address tree to a table with one entry per alignment
// unit. Blocks already in the tree would not be found through the table, hence the demand for an
// empty heap. The table needs indexEntries() elements and must outlive its use here.
void CRemoteHeap::indexUsedBlocks(int16_t* table) {
    if (mAlignShift < 0 || mUsedBlocks != 0 || !table) {
        GTFO("CRemoteHeap::indexUsedBlocks - needs a power-of-two alignment and an empty heap");
    }
    mUsedIndex = table;
    std::memset(mUsedIndex, 0, indexEntries() * sizeof(int16_t));
}

// Rounds up, so a partial unit at the end gets an entry too: 100 bytes at alignment 32 give (100 +
// 31) >> 5 = 4. Needs a power-of-two alignment, since the shift is -1 otherwise.
size_t CRemoteHeap::indexEntries() const {
    return (size_t(mSize) + size_t(mAlignment) - 1) >> mAlignShift;
}

// Forgets all blocks and makes the whole range one free block in descriptor 1. The descriptor
// array and an index table are kept and reused.
void CRemoteHeap::reset() {
    if (mSize == 0 || !mDescriptors) {
        return;
    }
    SRemoteHeapBlock* d = mDescriptors;
    // The sentinel stands for every missing child and for the parent of the root. It has to be
    // black, because the tree code reads its colour without first testing for index 0.
    d[0] = SRemoteHeapBlock{0xFFFFFFFFu, 0, -1, -1, 0, 0, 0, kRemoteBlack};
    d[1] = SRemoteHeapBlock{mBase, mSize | kRemoteFreeBit, -1, -1, 0, 0, 0, kRemoteBlack};
    mUsedTreeRoot = 0;
    mFreeTreeRoot = 1;
    mFirstBlock = 1;
    mFirstSpare = -1;
    // Each spare is pushed on the front, so the highest index is taken first: with 5 descriptors
    // the chain runs 4, 3, 2, -1.
    for (int i = 2; i < mDescriptorCount; ++i) {
        d[i] = SRemoteHeapBlock{0xFFFFFFFFu, 0, int16_t(mFirstSpare), -1, -1, -1, -1, kRemoteBlack};
        mFirstSpare = i;
    }
    mUsedBytes = 0;
    mUsedBlocks = 0;
    mFreeBytes = mSize;
    mFreeBlocks = 1;
    mSpareCount = mDescriptorCount - 2;
    if (mUsedIndex) {
        std::memset(mUsedIndex, 0, indexEntries() * sizeof(int16_t));
    }
}

void CRemoteHeap::kill() {
    delete[] mDescriptors;
    clearFields();
}

// Returns the address of a best-fit block, or 0 on failure, in which case no block or counter has
// changed. The size is rounded up to the alignment, so each block that is split off starts at a
// multiple of it from the base.
unsigned int CRemoteHeap::allocMemory(int size) {
    ProfileScope profile(profileTag_CRemoteHeap_allocMemory);
    if (size < 1 || size > mSize || size > mFreeBytes || mFreeTreeRoot == 0) {
        return 0;
    }
    // The remainder by a power of two is a mask (size is positive here).
    int remainder = mAlignShift >= 0 ? size & (mAlignment - 1) : size % mAlignment;
    // With alignment 32 a request of 100 has remainder 4 and grows by 28 to 128; a request of 128
    // stays as it is.
    if (remainder > 0) {
        long long rounded = (long long)size + (mAlignment - remainder);
        if (rounded > mFreeBytes) {
            return 0; // cannot fit, and would overflow an int near the top of the range
        }
        size = int(rounded);
    }

    int best = -1;
    int bestSize = 0x7FFFFFFF;
    findSmallestFreeBlock(mFreeTreeRoot, size, best, bestSize);
    if (best == -1) {
        return 0;
    }
    SRemoteHeapBlock* d = mDescriptors;
    int blockBytes = remoteBlockSize(d[best]);
    // Only a split needs a second descriptor, so an exact fit still succeeds with no spares left.
    // The test comes before the first change to the heap.
    if (blockBytes > size && mSpareCount == 0) {
        debugPrintf("CRemoteHeap::allocMemory - out of blocks\n");
        return 0;
    }

    // Has to precede the change of size below, because the size is this tree's key.
    deleteBlockFromBinaryTree(best, mFreeTreeRoot);
    d[best].size = blockBytes;
    // Charges the whole block first; the split gives the rest back. A request of 128 served from
    // 256 adds 256 to the used bytes and then takes off 128.
    mUsedBytes += blockBytes;
    mUsedBlocks += 1;
    mFreeBytes -= blockBytes;
    mFreeBlocks -= 1;

    if (blockBytes > size) {
        int extra = blockBytes - size;
        int spare = mFirstSpare;
        mFirstSpare = d[spare].next;
        SRemoteHeapBlock& rest = d[spare];
        // The front of the block is handed out and the tail stays free under the spare descriptor,
        // linked right behind it in the address chain. The block after the tail, if there is one,
        // must point back to the tail, or later merges would follow a stale link.
        rest.address = d[best].address + unsigned(size);
        rest.size = extra | kRemoteFreeBit;
        rest.prev = int16_t(best);
        rest.next = d[best].next;
        if (rest.next != -1) {
            d[rest.next].prev = int16_t(spare);
        }
        d[best].next = int16_t(spare);
        d[best].size = size;
        mUsedBytes -= extra;
        mFreeBytes += extra;
        mSpareCount -= 1;
        mFreeBlocks += 1;
        insertBlockIntoBinaryTree(spare, false);
    }

    if (mUsedIndex) {
        // The entry number is the block's offset in alignment units: offset 96 at alignment 32 is
        // entry 3. Only the block's first unit gets an entry.
        mUsedIndex[(d[best].address - mBase) >> mAlignShift] = int16_t(best);
    } else {
        insertBlockIntoBinaryTree(best, true);
    }
    return d[best].address;
}

// Accepts only the exact start of a used block. Address 0, an address outside the range, one
// inside a block and one already freed are ignored without a message.
void CRemoteHeap::freeMemory(unsigned int address) {
    ProfileScope profile(profileTag_CRemoteHeap_freeMemory);
    if (address == 0 || !mDescriptors) {
        return;
    }
    SRemoteHeapBlock* d = mDescriptors;
    int block = 0;
    if (mUsedIndex) {
        const uint32_t offset = address - mBase; // addresses below the base wrap to large offsets
        if (offset >= uint32_t(mSize) || (offset & uint32_t(mAlignment - 1)) != 0) {
            return;
        }
        int16_t& entry = mUsedIndex[offset >> mAlignShift];
        block = entry;
        if (block == 0) {
            return;
        }
        // Clearing the entry makes a second free of the same address find 0 and return.
        entry = 0;
    } else {
        block = mUsedTreeRoot;
        while (block != 0 && d[block].address != address) {
            block = address < d[block].address ? d[block].left : d[block].right;
        }
        if (block == 0) {
            return;
        }
        deleteBlockFromBinaryTree(block, mUsedTreeRoot);
    }
    int size = remoteBlockSize(d[block]);
    mUsedBytes -= size;
    mUsedBlocks -= 1;
    // Only the freed block's own bytes are added, since its free neighbours are counted already.
    // The block count is corrected by deleteFreeBlock for each neighbour absorbed: with free
    // blocks on both sides it goes from 2 to 3, then 2, then 1.
    mFreeBytes += size;
    mFreeBlocks += 1;

    int next = d[block].next;
    if (next != -1 && isRemoteFree(d[next])) {
        size += remoteBlockSize(d[next]);
        // The neighbour leaves the size tree while its size is still intact, as deleteFreeBlock
        // sets it to 0. That call also relinks the chain, so the freed block's own links are right
        // again afterwards.
        deleteBlockFromBinaryTree(next, mFreeTreeRoot);
        deleteFreeBlock(next);
    }
    int prev = d[block].prev;
    if (prev != -1 && isRemoteFree(d[prev])) {
        size += remoteBlockSize(d[prev]);
        // The merged block starts where the preceding one did. This must be copied before
        // deleteFreeBlock overwrites that address. Freeing 32 bytes at offset 64 between free
        // blocks of 64 and 160 leaves one block of 256 at offset 0.
        d[block].address = d[prev].address;
        deleteBlockFromBinaryTree(prev, mFreeTreeRoot);
        deleteFreeBlock(prev);
    }
    d[block].size = size | kRemoteFreeBit;
    // Inserted once, with the final size; no other free block touches it now.
    insertBlockIntoBinaryTree(block, false);
}

int CRemoteHeap::largestFreeBlock() const {
    // Sizes never fall to the right in the size tree, so its last node is a largest block.
    int node = mFreeTreeRoot;
    while (node != 0 && mDescriptors[node].right != 0) {
        node = mDescriptors[node].right;
    }
    return node != 0 ? remoteBlockSize(mDescriptors[node]) : 0;
}

// The caller passes -1 and the largest int as starting values, and -1 remains when nothing fits.
// With 128 at the root, 64 and 256 below it and a request of 96, the root becomes the best, 64 on
// its left is too small, and the walk ends with 128.
void CRemoteHeap::findSmallestFreeBlock(int node, int size, int& best, int& bestSize) {
    // The engine's recursive walk as a loop: the recursion never takes both children of a node
    // (going left needs the node's size above the request, and then the node is the best so far
    // or no better than it, so the right child is not taken), so it is one path from the root,
    // and the block chosen is the same (ties: nearest the root).
    const SRemoteHeapBlock* d = mDescriptors;
    while (node != 0) {
        const SRemoteHeapBlock& b = d[node];
        const int s = remoteBlockSize(b);
        if (s >= size && s < bestSize) {
            best = node;
            bestSize = s;
        }
        if (size < s) {
            node = b.left;
        } else if (s < bestSize) {
            node = b.right;
        } else {
            node = 0;
        }
    }
}

// Takes a block out of the address chain and puts its descriptor on the spare chain. The caller
// must already have removed it from the size tree and added its bytes to the surviving neighbour.
void CRemoteHeap::deleteFreeBlock(int block) {
    SRemoteHeapBlock* d = mDescriptors;
    SRemoteHeapBlock& b = d[block];
    if (b.prev != -1) {
        d[b.prev].next = b.next;
    } else {
        mFirstBlock = b.next;
    }
    if (b.next != -1) {
        d[b.next].prev = b.prev;
    }
    b.size = 0;
    // Size 0 together with this address marks a spare, and validate checks for both.
    b.address = 0xFFFFFFFFu;
    b.prev = -1;
    b.next = int16_t(mFirstSpare);
    mFirstSpare = block;
    mFreeBlocks -= 1;
    mSpareCount += 1;
}

// ---- Red-black trees --------------------------------------------------------------------

void CRemoteHeap::rotateLeft(int x, int& root) {
    SRemoteHeapBlock* d = mDescriptors;
    int y = d[x].right;
    if (y == 0) {
        return;
    }
    d[x].right = d[y].left;
    // The sentinel's parent must not be written here: while repairAfterDelete runs, it may hold
    // the only record of where the missing node was.
    if (d[y].left != 0) {
        d[d[y].left].parent = int16_t(x);
    }
    int p = d[x].parent;
    d[y].parent = int16_t(p);
    if (p == 0) {
        root = y;
    } else if (d[p].left == x) {
        d[p].left = int16_t(y);
    } else {
        d[p].right = int16_t(y);
    }
    d[y].left = int16_t(x);
    d[x].parent = int16_t(y);
}

void CRemoteHeap::rotateRight(int x, int& root) {
    SRemoteHeapBlock* d = mDescriptors;
    int y = d[x].left;
    if (y == 0) {
        return;
    }
    d[x].left = d[y].right;
    if (d[y].right != 0) {
        d[d[y].right].parent = int16_t(x);
    }
    int p = d[x].parent;
    d[y].parent = int16_t(p);
    if (p == 0) {
        root = y;
    } else if (d[p].right == x) {
        d[p].right = int16_t(y);
    } else {
        d[p].left = int16_t(y);
    }
    d[y].right = int16_t(x);
    d[x].parent = int16_t(y);
}

// Links the block in as a red leaf, then restores the colour rules on the way up. Equal keys go to
// the right, so free blocks of the same size can coexist.
void CRemoteHeap::insertBlockIntoBinaryTree(int z, bool byAddress) {
    SRemoteHeapBlock* d = mDescriptors;
    int& root = byAddress ? mUsedTreeRoot : mFreeTreeRoot;
    // Both size keys carry bit 31, which cancels in the difference.
    auto key = [&](int i) { return byAddress ? d[i].address : uint32_t(d[i].size); };
    uint32_t k = key(z);
    int parent = 0;
    bool goLeft = false;
    for (int node = root; node != 0;) {
        parent = node;
        // The sign of the difference gives the order as long as two keys are less than 2 GB apart,
        // which holds because the range size is an int.
        goLeft = int32_t(k - key(node)) < 0;
        node = goLeft ? d[node].left : d[node].right;
    }
    d[z].parent = int16_t(parent);
    d[z].left = 0;
    d[z].right = 0;
    if (parent == 0) {
        root = z;
        d[z].color = kRemoteBlack;
        return;
    }
    if (goLeft) {
        d[parent].left = int16_t(z);
    } else {
        d[parent].right = int16_t(z);
    }
    d[z].color = kRed;

    int x = z;
    // Ends at the root at the latest, whose parent is the black sentinel. A red parent cannot be
    // the root, so the grandparent is a real node.
    while (d[d[x].parent].color == kRed) {
        int p = d[x].parent;
        int g = d[p].parent;
        if (p == d[g].left) {
            int uncle = d[g].right;
            if (d[uncle].color == kRed) {
                d[p].color = kRemoteBlack;
                d[uncle].color = kRemoteBlack;
                d[g].color = kRed;
                x = g;
                continue;
            }
            // An inner grandchild is first turned into an outer one, since the single rotation
            // below only balances the outer shape.
            if (x == d[p].right) {
                x = p;
                rotateLeft(x, root);
                p = d[x].parent;
            }
            d[p].color = kRemoteBlack;
            d[g].color = kRed;
            rotateRight(g, root);
        } else {
            int uncle = d[g].left;
            if (d[uncle].color == kRed) {
                d[p].color = kRemoteBlack;
                d[uncle].color = kRemoteBlack;
                d[g].color = kRed;
                x = g;
                continue;
            }
            if (x == d[p].left) {
                x = p;
                rotateRight(x, root);
                p = d[x].parent;
            }
            d[p].color = kRemoteBlack;
            d[g].color = kRed;
            rotateLeft(g, root);
        }
    }
    // Recolouring may have carried red up to the root.
    d[root].color = kRemoteBlack;
}

// Removes z by index. With two children, its successor y, the leftmost node of the right subtree,
// is first cut out of its own place and then put in z's. Such a y has at most one child, x, which
// moves up.
void CRemoteHeap::deleteBlockFromBinaryTree(int z, int& root) {
    SRemoteHeapBlock* d = mDescriptors;
    int y = z;
    if (d[z].left != 0 && d[z].right != 0) {
        y = d[z].right;
        while (d[y].left != 0) {
            y = d[y].left;
        }
    }
    int x = d[y].left != 0 ? d[y].left : d[y].right;
    // Read before y takes over z's colour, because the tree loses the colour at y's old place.
    int removedColor = d[y].color;

    // careful: x may be the sentinel, whose parent link the repair below relies on
    int yParent = d[y].parent;
    d[x].parent = int16_t(yParent);
    if (yParent == 0) {
        root = x;
    } else if (d[yParent].left == y) {
        d[yParent].left = int16_t(x);
    } else {
        d[yParent].right = int16_t(x);
    }

    if (y != z) {
        // Descriptors move as wholes: the address chain names them by index.
        int zParent = d[z].parent;
        d[y].parent = int16_t(zParent);
        if (zParent == 0) {
            root = y;
        } else if (d[zParent].left == z) {
            d[zParent].left = int16_t(y);
        } else {
            d[zParent].right = int16_t(y);
        }
        d[y].left = d[z].left;
        if (d[y].left != 0) {
            d[d[y].left].parent = int16_t(y);
        }
        d[y].right = d[z].right;
        if (d[y].right != 0) {
            d[d[y].right].parent = int16_t(y);
        }
        d[y].color = d[z].color;
        // Matters when y was z's direct right child and had no child of its own: x is then the
        // sentinel, still pointing at z, which is no longer in the tree.
        if (d[x].parent == z) {
            d[x].parent = int16_t(y);
        }
    }

    if (removedColor == kRemoteBlack) {
        repairAfterDelete(x, root);
    }
    d[z].parent = 0;
    d[z].left = 0;
    d[z].right = 0;
    // Puts the shared sentinel back to its resting state, as the other tree uses it too.
    d[0].parent = 0;
    d[0].color = kRemoteBlack;
}

// The paths through x are one black node short. Each round either moves the shortage up to the
// parent or ends it with rotations. The sibling w is a real node, because its side has the extra
// black node.
void CRemoteHeap::repairAfterDelete(int x, int& root) {
    SRemoteHeapBlock* d = mDescriptors;
    while (x != root && d[x].color == kRemoteBlack) {
        int p = d[x].parent;
        if (x == d[p].left) {
            int w = d[p].right;
            // A red sibling is rotated above the parent, which gives x a black sibling and leads
            // to one of the cases below.
            if (d[w].color == kRed) {
                d[w].color = kRemoteBlack;
                d[p].color = kRed;
                rotateLeft(p, root);
                w = d[p].right;
            }
            if (d[d[w].left].color == kRemoteBlack && d[d[w].right].color == kRemoteBlack) {
                // Takes one black off the sibling's side as well, so the whole subtree at p is now
                // short. If p is red, the loop ends and the last line makes it black, which
                // settles it.
                d[w].color = kRed;
                x = p;
                continue;
            }
            // Only the near child is red here; the rotation moves red to the far side, where the
            // final rotation needs it.
            if (d[d[w].right].color == kRemoteBlack) {
                d[d[w].left].color = kRemoteBlack;
                d[w].color = kRed;
                rotateRight(w, root);
                w = d[p].right;
            }
            d[w].color = d[p].color;
            d[p].color = kRemoteBlack;
            d[d[w].right].color = kRemoteBlack;
            rotateLeft(p, root);
            // The shortage is gone, and setting x to the root ends the loop.
            x = root;
        } else {
            int w = d[p].left;
            if (d[w].color == kRed) {
                d[w].color = kRemoteBlack;
                d[p].color = kRed;
                rotateRight(p, root);
                w = d[p].left;
            }
            if (d[d[w].right].color == kRemoteBlack && d[d[w].left].color == kRemoteBlack) {
                d[w].color = kRed;
                x = p;
                continue;
            }
            if (d[d[w].left].color == kRemoteBlack) {
                d[d[w].right].color = kRemoteBlack;
                d[w].color = kRed;
                rotateLeft(w, root);
                w = d[p].left;
            }
            d[w].color = d[p].color;
            d[p].color = kRemoteBlack;
            d[d[w].left].color = kRemoteBlack;
            rotateRight(p, root);
            x = root;
        }
    }
    // Absorbs the shortage when x is red, and keeps the root black.
    d[x].color = kRemoteBlack;
}

// ---- Validation -------------------------------------------------------------------------
namespace {

// Checks one tree in key order, carrying the last key and the node count across the recursion; the
// count is compared with the heap's counters afterwards.
struct STreeCheck {
    const SRemoteHeapBlock* d;
    int limit; // descriptors in the table, bounds every walk
    bool byAddress;
    int count = 0;
    bool haveLast = false;
    uint32_t last = 0;
    const char* problem = nullptr;

    uint32_t key(int i) const { return byAddress ? d[i].address : uint32_t(remoteBlockSize(d[i])); }

    // Returns the black height of the subtree (sentinel counts 1), or -1 on a fault.
    int walk(int node, int parent) {
        if (node == 0) {
            return 1;
        }
        // Counting each visit bounds the recursion even if links form a cycle.
        if (node < 0 || node >= limit || ++count > limit) {
            problem = "tree link out of range or cycle";
            return -1;
        }
        const SRemoteHeapBlock& b = d[node];
        if (b.parent != parent) {
            problem = "tree parent link does not match";
            return -1;
        }
        // The address tree may hold used blocks only, the size tree free ones only. A spare has no
        // free bit and would pass as used, hence the test for size 0.
        if (byAddress == isRemoteFree(b) || b.size == 0) {
            problem = byAddress ? "address tree holds a free or spare block" : "size tree holds a used or spare block";
            return -1;
        }
        if (b.color == kRed && (d[b.left].color == kRed || d[b.right].color == kRed)) {
            problem = "red node with a red child";
            return -1;
        }
        int leftHeight = walk(b.left, node);
        if (leftHeight < 0) {
            return -1;
        }
        // Equal keys pass, as free blocks may share a size.
        if (haveLast && key(node) < last) {
            problem = "tree keys out of order";
            return -1;
        }
        haveLast = true;
        last = key(node);
        int rightHeight = walk(b.right, node);
        if (rightHeight < 0) {
            return -1;
        }
        if (leftHeight != rightHeight) {
            problem = "black heights differ";
            return -1;
        }
        // A black leaf gives 2 and a red leaf 1, as the sentinel below them counts 1.
        return leftHeight + (b.color == kRemoteBlack ? 1 : 0);
    }
};

} // namespace

// Checks the address chain first, then spares, index and trees, and stops at the first fault. A
// heap without descriptors or with size 0 counts as valid.
bool CRemoteHeap::validate(const char** problem) const {
    auto fail = [&](const char* why) {
        if (problem) {
            *problem = why;
        }
        return false;
    };
    if (!mDescriptors || mSize == 0) {
        return true;
    }
    const SRemoteHeapBlock* d = mDescriptors;
    if (d[0].color != kRemoteBlack) {
        return fail("sentinel is not black");
    }

    // Address chain: gap-free coverage of the range and the counters.
    int usedBlocks = 0, freeBlocks = 0, visited = 0;
    long long usedBytes = 0, freeBytes = 0;
    uint32_t expect = mBase;
    int prev = -1;
    for (int i = mFirstBlock; i != -1; i = d[i].next) {
        if (i <= 0 || i >= mDescriptorCount || ++visited >= mDescriptorCount) {
            return fail("address chain link out of range or cycle");
        }
        const SRemoteHeapBlock& b = d[i];
        if (b.prev != prev) {
            return fail("address chain prev link does not match");
        }
        // Each block must start where the one before ended, so gaps and overlaps both show up
        // here.
        if (b.address != expect) {
            return fail("address chain has a gap or overlap");
        }
        if (remoteBlockSize(b) <= 0 || remoteBlockSize(b) % mAlignment != 0) {
            return fail("block size not a positive multiple of the alignment");
        }
        if (isRemoteFree(b)) {
            if (prev != -1 && isRemoteFree(d[prev])) {
                return fail("two free blocks are neighbours");
            }
            ++freeBlocks;
            freeBytes += remoteBlockSize(b);
        } else {
            ++usedBlocks;
            usedBytes += remoteBlockSize(b);
        }
        expect += uint32_t(remoteBlockSize(b));
        prev = i;
    }
    if (expect != mBase + uint32_t(mSize)) {
        return fail("address chain does not cover the range");
    }
    if (usedBlocks != mUsedBlocks || freeBlocks != mFreeBlocks || usedBytes != mUsedBytes || freeBytes != mFreeBytes) {
        return fail("counters do not match the blocks");
    }
    if ((long long)mUsedBytes + mFreeBytes != mSize) {
        return fail("used plus free bytes is not the range size");
    }

    int spares = 0;
    for (int i = mFirstSpare; i != -1; i = d[i].next) {
        if (i <= 0 || i >= mDescriptorCount || ++spares >= mDescriptorCount) {
            return fail("spare chain link out of range or cycle");
        }
        if (d[i].size != 0 || d[i].address != 0xFFFFFFFFu) {
            return fail("spare descriptor in use");
        }
    }
    // Every descriptor but the sentinel is used, free or spare: right after a reset with 9
    // descriptors that is 0 + 1 + 7 = 8.
    if (spares != mSpareCount || mUsedBlocks + mFreeBlocks + mSpareCount != mDescriptorCount - 1) {
        return fail("descriptor counts do not add up");
    }

    if (mUsedIndex) {
        if (mUsedTreeRoot != 0) {
            return fail("address tree in use beside the index");
        }
        int indexed = 0;
        for (size_t i = 0; i < indexEntries(); ++i) {
            const int block = mUsedIndex[i];
            if (block == 0) {
                continue;
            }
            ++indexed;
            if (block < 0 || block >= mDescriptorCount || isRemoteFree(d[block]) || d[block].size == 0 ||
                d[block].address != mBase + (uint32_t(i) << mAlignShift)) {
                return fail("index entry does not name the used block starting there");
            }
        }
        // Each entry was matched to a different start address, so equal counts mean that no used
        // block is missing.
        if (indexed != mUsedBlocks) {
            return fail("index does not hold every used block");
        }
    }
    for (bool byAddress : {true, false}) {
        if (byAddress && mUsedIndex) {
            continue;
        }
        int root = byAddress ? mUsedTreeRoot : mFreeTreeRoot;
        STreeCheck check{d, mDescriptorCount, byAddress};
        if (root != 0 && (d[root].parent != 0 || d[root].color != kRemoteBlack)) {
            return fail("tree root has a parent or is red");
        }
        if (check.walk(root, 0) < 0) {
            return fail(check.problem);
        }
        // Catches blocks that are in the chain but were never inserted, which the walk itself
        // cannot notice.
        if (check.count != (byAddress ? mUsedBlocks : mFreeBlocks)) {
            return fail("tree does not hold every block of its kind");
        }
    }
    return true;
}
