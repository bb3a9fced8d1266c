// Archives: the input mounted from memory, by name and by hash; whatever mounts describes only
// bytes the archive has. An archive that mounts is then put on the disc as a set and its
// members are read by name through the lookup chain, compressed members decoded on the way
// (a member that fails to decode is meant to stop the program).
#include "engine/files/archive/file_info.h"
#include "engine/files/archive/pod_archive.h"
#include "engine/files/stream/stream_file.h"
#include "tests/fuzz/fuzz_target.h"
#include "tests/support/compressed_writer.h"
#include "tests/support/file_system_reset.h"
#include "tests/support/pod_writer.h"

#include <cstdint>
#include <string>

namespace {

constexpr int kMembersRead = 8;
constexpr int kMemberReadLimit = 1 << 18;

void checkMounted(const CPodFile& pod, size_t size) {
    FUZZ_CHECK(podEntriesInside(pod, int64_t(size)));
    for (int i = 0; i < pod.mEntryCount && !pod.mHashed; ++i) {
        FUZZ_CHECK(pod.mEntries[i].name != nullptr);
        FUZZ_CHECK(pod.find(pod.mEntries[i].name) >= 0);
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
        CPodFile pod;
        char error[kPodErrorSize];
        if (!mountPodBytes(bytes, hashed, pod, error)) {
            FUZZ_CHECK(error[0] != 0);
            continue;
        }
        checkMounted(pod, size);
        if (!hashed) {
            readMembers(pod, bytes);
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
    // Members stored with every compression type, read back through the decoders.
    const ByteVector text = makeTextCorpus(3000);
    std::vector<SPodWriterEntry> packed;
    for (int type = 1; type < eCompressionTypeCount; ++type) {
        ByteVector data = compressWithType(ECompressionType(type), text);
        packed.push_back(
            {"packed" + std::to_string(type), std::string(data.begin(), data.end()), type, int(text.size())});
    }
    out.push_back({"pod_compressed", writePod(packed)});
}

void cleanUp() {
    CFileSystemReset::reset();
}

// A damaged compressed member is meant to stop the program when it is read.
const char* const kStops[] = {"Codec failure in CInStreamPipe", nullptr};
const SFuzzTarget kTarget = {"pod", nullptr, run, seeds, kStops, cleanUp};
const CFuzzRegistration theRegistration(kTarget);

} // namespace
