// See pod_writer.h.
#include "tests/support/pod_writer.h"

#include "engine/files/archive/pod_archive.h"
#include "engine/files/stream/stream_memory.h"

// Mounts an archive from a byte string and checks that its entries lie within a given size.
bool mountPodBytes(const std::string& bytes, bool hashed, CPodFile& pod, char* error) {
    CInStreamMemory stream(bytes.data(), int(bytes.size()));
    pod.mHashed = hashed;
    error[0] = 0;
    return pod.mount(stream, int(bytes.size()), error);
}

bool podEntriesInside(const CPodFile& pod, int64_t size) {
    for (int i = 0; i < pod.mEntryCount; ++i) {
        const fileEntryStruct& e = pod.mEntries[i];
        // The sum is made in 64 bits so it cannot wrap; an entry ending exactly at size passes.
        if (e.dataOffset < 0 || e.size < 0 || int64_t(e.dataOffset) + e.size > size) {
            return false;
        }
    }
    // A negative count skips the loop and fails here.
    return pod.mEntryCount >= 0;
}
