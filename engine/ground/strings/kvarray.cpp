// The non-template parts of the container templates (see kvarray.h).
#include "engine/ground/strings/kvarray.h"

#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/memory/heap.h"

// Stops of the containers report the source name "kvarray".
#define KVARRAY_GTFO(...) (gtfoSourceFile = "kvarray", gtfoSourceLine = __LINE__, reallyGTFO(__VA_ARGS__))

namespace kvarray {

void* resize(void* data, int count, int elementSize) {
    if (count < 1) {
        ourFree(data);
        return nullptr;
    }
    int64_t bytes = int64_t(count) * elementSize;
    void* storage = nullptr;
    // A size the allocator cannot even be asked for is as fatal as one it refuses.
    if (bytes <= 0x7FFFFFFF) {
        storage = data ? ourRealloc(data, int(bytes)) : ourMalloc(int(bytes));
    }
    if (!storage) {
        KVARRAY_GTFO("Out of memory");
    }
    return storage;
}

int growthMargin(int k, int elementSize) {
    int g = k / 3 + 1;
    int least = 256 / elementSize + 1;
    int most = 4194304 / elementSize + 1;
    if (g < least) {
        g = least;
    }
    if (g > most) {
        g = most;
    }
    return g;
}

void growBeyondMax(int maxAllocation) {
    KVARRAY_GTFO("Attempt to grow array beyond max allowed allocation size of %d", maxAllocation);
}

void badRemove(int index, int count, int arrayCount) {
    KVARRAY_GTFO("Array::remove - run of %d at %d lies outside the array of %d", count, index, arrayCount);
}

void badCount(int count) {
    KVARRAY_GTFO("Array::n - negative count %d", count);
}

} // namespace kvarray
