// User data (see user_data.h).
#include "engine/files/text/user_data.h"

#include "engine/files/stream/stream.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/memory/heap.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/string_utils.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

// Reads a binary block into an array of keyed items and answers lookups by the hash of a name.
// loadBinary() grows the array through n() as items arrive, and n() is also the one place where
// items leave it, so the freeing of strings is settled there. Each item owns its string, while its
// type says whether the value word is a string pointer at all; the two must always change
// together. Lookups compare hashes only and take the first match.
constexpr unsigned kUserDataVersion = 1;
// Items beyond this count could not be addressed by the allocator's int size.
constexpr int kMaxItems = int(0x7fffffff / sizeof(CUserDataItem));

// Items are made as their bytes arrive, this many at a time at first, so a count larger than
// the block holds costs no more memory than the block itself.
constexpr int kFirstItems = 16;

// A block cut short is read as far as it goes: the items read whole are kept, the one cut is
// dropped, and nothing past the data is taken for zeros. The owner's own reads after the block
// meet the same end and report it.
void blockEndsEarly(CUserDataList& list, int read, uint32_t count) {
    debugPrintf("CUserDataList - the block ends in item %d of its %u\n", read + 1, count);
    list.n(read);
}

} // namespace

// ---- CUserDataItem --------------------------------------------------------------------------

void CUserDataItem::reset() {
    mKey = 0;
    mType = eUserDataInt;
    // The pointer is the widest member where pointers have 8 bytes; setting mInt alone would leave
    // half of it as it was.
    mString = nullptr; // clears the whole value
    mInt = 0;
}

// The type is checked first because the value shares its storage with numbers, and an int's bits
// must not be freed as a pointer. Clearing the pointer makes a second call harmless.
void CUserDataItem::freeString() {
    if (mType == eUserDataString && mString) {
        ourFree(mString);
    }
    mString = nullptr;
}

// The old string is freed before the new text is read, so text must not point into the string this
// item holds.
void CUserDataItem::setString(const char* text) {
    freeString();
    if (!text) {
        text = "";
    }
    int length = int(std::strlen(text));
    char* copy = static_cast<char*>(ourMalloc(length + 1));
    if (!copy) {
        GTFO("CUserDataItem::setString - out of memory");
    }
    std::memcpy(copy, text, size_t(length) + 1);
    // Type and pointer are set only once the copy exists, so the item never claims a string it
    // doesn't have.
    mType = eUserDataString;
    mString = copy;
}

// ---- CUserDataList --------------------------------------------------------------------------

CUserDataList::CUserDataList() : mCount(0), mItems(nullptr) {}

CUserDataList::~CUserDataList() {
    empty();
}

void CUserDataList::empty() {
    n(0);
}

void CUserDataList::n(int count) {
    if (count == mCount) {
        return;
    }
    if (count < 0 || count > kMaxItems) {
        GTFO("CUserDataList::n - bad count %d", count);
    }
    // Zero is handled apart from the resizing below, so ourRealloc() is never asked for a block of
    // no bytes.
    if (count == 0) {
        for (int i = 0; i < mCount; ++i) {
            mItems[i].freeString();
        }
        ourFree(mItems);
        mItems = nullptr;
        mCount = 0;
        return;
    }
    // Strings of the items to be cut off are freed while those items can still be reached; after
    // the reallocation their pointers would be lost.
    for (int i = mCount - 1; i >= count; --i) {
        mItems[i].freeString();
        mItems[i].reset();
    }
    // Items may be moved to a new address here, so pointers and references to them taken earlier
    // are no longer good.
    void* grown = ourRealloc(mItems, count * int(sizeof(CUserDataItem)));
    if (!grown) {
        GTFO("CUserDataList::n - out of memory");
    }
    mItems = static_cast<CUserDataItem*>(grown);
    // Added memory holds no items yet. The constructor gives each one key 0 and int 0, so a later
    // freeString() finds nothing to free.
    for (int i = mCount; i < count; ++i) {
        new (&mItems[i]) CUserDataItem();
    }
    mCount = count;
}

void CUserDataList::loadBinary(CInStream& stream) {
    empty();
    uint32_t version = 0;
    if (!readLittleEndianWord(stream, &version) || version != kUserDataVersion) {
        GTFO("CUserDataList - Bad file version");
    }
    uint32_t count = 0;
    if (!readLittleEndianWord(stream, &count)) {
        debugPrintf("CUserDataList - the block ends before its item count\n");
        return;
    }
    if (count > uint32_t(kMaxItems)) {
        GTFO("CUserDataList - Bad item count %u", count);
    }
    for (int i = 0; i < int(count); ++i) {
        if (i == mCount) {
            // The capacity doubles but stops at count: 100 items grow the list to 16, 32, 64 and
            // then 100, and 5 items to 5 at once. After a full read mCount therefore equals count.
            // The 64-bit arithmetic keeps the doubling from overflowing.
            n(int(std::min<int64_t>(count, std::max<int64_t>(kFirstItems, int64_t(mCount) * 2))));
        }
        // The reference is taken after the growth above, which may have moved the array.
        CUserDataItem& item = mItems[i];
        uint32_t type = 0;
        if (!readLittleEndianWord(stream, &item.mKey) || !readLittleEndianWord(stream, &type)) {
            blockEndsEarly(*this, i, count);
            return;
        }
        item.mType = int(type);
        switch (item.mType) {
        case eUserDataInt:
        case eUserDataFloat: {
            uint32_t word = 0;
            if (!readLittleEndianWord(stream, &word)) {
                blockEndsEarly(*this, i, count);
                return;
            }
            // The word's bits are copied unchanged for both types: 0x3F800000 is 1065353216 in an
            // int item and 1.0 in a float item.
            std::memcpy(&item.mInt, &word, 4);
            break;
        }
        case eUserDataString: {
            // The type already says string, so the pointer has to be null before setString() or a
            // shortened list calls freeString() on it.
            item.mString = nullptr;
            FastString text;
            if (!text.readBinary(stream, -4)) {
                blockEndsEarly(*this, i, count);
                return;
            }
            item.setString(text);
            break;
        }
        // An item of another type has no value bytes in the block; the next item's key follows its
        // type directly.
        default:
            break;
        }
    }
}

// A linear search in block order. Two names with the same hash can't be told apart, and the
// earlier item wins.
const CUserDataItem* CUserDataList::find(const char* name) const {
    unsigned key = computeStringHashIgnoreCase(name, 0);
    for (int i = 0; i < mCount; ++i) {
        if (mItems[i].mKey == key) {
            return &mItems[i];
        }
    }
    return nullptr;
}

// The pointer belongs to the list and is good only until the item is removed or the list is
// emptied or reloaded.
const char* CUserDataList::getString(const char* name) const {
    const CUserDataItem* item = find(name);
    return item && item->mType == eUserDataString ? item->mString : nullptr;
}

bool CUserDataList::getFloat(const char* name, float* out) const {
    const CUserDataItem* item = find(name);
    if (!item) {
        return false;
    }
    switch (item->mType) {
    case eUserDataString: {
        float value;
        // The number has to open the text, but what follows it is ignored: "12abc" gives 12 and
        // "abc" gives false.
        if (!item->mString || std::sscanf(item->mString, "%f", &value) != 1) {
            return false;
        }
        *out = value;
        return true;
    }
    case eUserDataInt:
        *out = float(item->mInt);
        return true;
    case eUserDataFloat:
        *out = item->mFloat;
        return true;
    default:
        return false;
    }
}
