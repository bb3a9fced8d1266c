// Archives: the input mounted from memory, by name and by hash; whatever mounts describes only
// bytes the archive has. An archive that mounts is then put on the disc as a set and its
// members are read by name through the lookup chain, compressed members decoded on the way.
#include "engine/files/archive/file_info.h"
#include "engine/files/archive/pod_archive.h"
#include "engine/files/stream/stream_file.h"
#include "engine/files/stream/stream_memory.h"
#include "tests/fuzz/fuzz_target.h"
#include "tests/support/file_system_reset.h"
#include "tests/support/pod_writer.h"

#include <cstdint>
#include <string>

namespace {

constexpr int kMembersRead = 8;
constexpr int kMemberReadLimit = 1 << 18;

void checkMounted(const CPodFile& pod, size_t size) {
    FUZZ_CHECK(pod.mEntryCount >= 0);
    for (int i = 0; i < pod.mEntryCount; ++i) {
        const fileEntryStruct& e = pod.mEntries[i];
        FUZZ_CHECK(e.dataOffset >= 0 && e.size >= 0);
        FUZZ_CHECK(int64_t(e.dataOffset) + e.size <= int64_t(size));
        if (!pod.mHashed) {
            FUZZ_CHECK(e.name != nullptr);
            FUZZ_CHECK(pod.find(e.name) >= 0);
        }
    }
}

void readMembers(const CPodFile& pod, const std::string& bytes) {
    fuzzDiscFile("FUZZ.POD", bytes);
    char error[kPodErrorSize] = "";
    if (!gPod->mountPodSet("FUZZ.POD", error, false)) {
        return;
    }
    addGetFileInfoHook(getFileInfoPod);
    static char buffer[4096];
    for (int i = 0; i < pod.mEntryCount && i < kMembersRead; ++i) {
        CInStreamFile file;
        if (!file.open(pod.mEntries[i].name, eFileModeBinary)) {
            continue;
        }
        int total = 0;
        for (int n; total < kMemberReadLimit && (n = file.read(buffer, sizeof(buffer))) > 0;) {
            total += n;
        }
        file.seek(0, 0);
        file.getChar();
        file.seek(-1, 2);
        file.getChar();
        file.close();
    }
    CFileSystemReset::reset();
}

void run(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    for (bool hashed : {false, true}) {
        CInStreamMemory stream(bytes.data(), int(bytes.size()));
        CPodFile pod;
        pod.mHashed = hashed;
        char error[kPodErrorSize] = "";
        if (pod.mount(stream, int(bytes.size()), error)) {
            checkMounted(pod, size);
            if (!hashed) {
                readMembers(pod, bytes);
            }
        } else {
            FUZZ_CHECK(error[0] != 0);
        }
    }
}

void seeds(FuzzSeeds& out) {
    const std::vector<SPodWriterEntry> entries = {
        {"World\\Level.txt", "level data", 0, -1},
        {"a.txt", "aaaa", 0, -1},
        {"textures\\sky.tex", std::string(64, 's'), 0, -1},
        {"empty", "", 0, -1},
    };
    for (int version : {300, 400, 500}) {
        SPodWriterOptions options;
        options.version = version;
        if (version == 500) {
            options.nextPod = "FUZZ.POD";
        }
        out.push_back({"pod" + std::to_string(version), writePod(entries, options)});
    }
    out.push_back({"pod_one_member", writePod({{"x", "y", 0, -1}})});
}

const SFuzzTarget kTarget = {"pod", nullptr, run, seeds, nullptr, nullptr};
const CFuzzRegistration theRegistration(kTarget);

} // namespace
