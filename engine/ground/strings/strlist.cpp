// The string list (see strlist.h).
#include "engine/ground/strings/strlist.h"

#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/memory/heap.h"
#include "engine/ground/strings/string_utils.h"

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Stops of the list report the source name "strlist".
#define STRLIST_GTFO(...) (gtfoSourceFile = "strlist", gtfoSourceLine = __LINE__, reallyGTFO(__VA_ARGS__))

namespace {

// Keeps an array of pointers to separately allocated string copies and grows it in steps. Both
// ways of adding go through insert, which makes room, shifts later pointers and stores the copy.
// Sorting and swapping move only the pointers, so a string stays at its address until removeAll
// frees it. qsort hands this comparison the addresses of array slots, hence the extra dereference.
int compareIgnoringCase(const void* a, const void* b) {
    return __kav_stricmp(*static_cast<char* const*>(a), *static_cast<char* const*>(b));
}

} // namespace

CStrList::CStrList() : mCount(0), mCapacity(0), mData(nullptr) {}

CStrList::~CStrList() {
    // In a destructor this virtual call runs CStrList's own version, not an override.
    removeAll();
}

void CStrList::removeAll() {
    for (int i = 0; i < mCount; ++i) {
        ourFree(mData[i]);
    }
    ourFree(mData);
    // Resetting all three fields lets the list be filled again and makes a second removeAll free
    // no string twice.
    mData = nullptr;
    mCount = 0;
    mCapacity = 0;
}

int CStrList::add(const char* s) {
    return insert(mCount, s);
}

int CStrList::addf(const char* fmt, ...) {
    char buffer[1024];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(buffer, sizeof(buffer), fmt, args);
    va_end(args);
    buffer[sizeof(buffer) - 1] = 0;
    // insert copies the text, so the stack buffer may go out of scope.
    return insert(mCount, buffer);
}

int CStrList::insert(int index, const char* s) {
    if (mCount < 0) {
        STRLIST_GTFO("CStrList::insert - invalid index");
    }
    ++mCount;
    if (mCapacity < mCount) {
        if (mCount > INT_MAX - 20) {
            STRLIST_GTFO("CStrList::allocate - Can't shrink list!");
        }
        // The first string allocates 21 slots; the 22nd grows the array to 42.
        int capacity = mCount + 20;
        int64_t bytes = int64_t(capacity) * int64_t(sizeof(char*));
        void* grown = bytes <= INT_MAX ? ourRealloc(mData, int(bytes)) : nullptr;
        if (!grown) {
            STRLIST_GTFO("CStrList::insert - out of memory");
        }
        mData = static_cast<char**>(grown);
        mCapacity = capacity;
    }
    // Zero when appending. Inserting at 1 in a list that held 4 moves three pointers.
    int moved = mCount - 1 - index;
    if (moved > 0) {
        std::memmove(mData + index + 1, mData + index, size_t(moved) * sizeof(char*));
    }
    size_t length = std::strlen(s);
    char* copy = length < size_t(INT_MAX) ? static_cast<char*>(ourMalloc(int(length + 1))) : nullptr;
    if (!copy) {
        STRLIST_GTFO("CStrList::insert - out of memory");
    }
    std::memcpy(copy, s, length + 1);
    mData[index] = copy;
    return index;
}

void CStrList::sortRange(int first, int last) {
    // Tested before the range check, so (0, count() - 1) is accepted on an empty list.
    if (first >= last) {
        return;
    }
    if (first < 0 || last >= mCount) {
        STRLIST_GTFO("CStrList::sort - invalid range!");
    }
    // qsort is not stable: strings differing only in case may end in either order.
    std::qsort(mData + first, size_t(last - first + 1), sizeof(char*), compareIgnoringCase);
}

void CStrList::swap(int i, int j) {
    if (i < 0 || i >= mCount || j < 0 || j >= mCount) {
        STRLIST_GTFO("CStrList::swap - invalid indices");
    }
    char* keep = mData[i];
    mData[i] = mData[j];
    mData[j] = keep;
}
