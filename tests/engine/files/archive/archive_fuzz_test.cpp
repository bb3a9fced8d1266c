// Truncated and bit-flipped archives and packages: every one mounts or loads, or fails with a
// message; none reads outside its data (run under the sanitizer build too).
#include "engine/files/archive/package.h"
#include "engine/files/archive/pod_archive.h"
#include "engine/files/stream/stream.h"
#include "engine/files/stream/stream_memory.h"
#include "tests/support/file_system_reset.h"
#include "tests/support/pod_writer.h"
#include "tools/content/package_writer.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Damaged copies of a fixture: every truncation length, and a fixed-seed set of bit flips.
std::vector<std::string> damagedCopies(const std::string& good) {
    std::vector<std::string> out;
    // Cuts at each length from 0 through 400, then at every seventh (407, 414 and so on). The
    // empty string is the first copy, and the full length is left out because n stays below
    // good.size().
    for (size_t n = 0; n < good.size(); n += (n < 400 ? 1 : 7)) {
        out.push_back(good.substr(0, n));
    }
    uint32_t seed = 12345;
    for (int i = 0; i < 600; ++i) {
        std::string bytes = good;
        // Copies cycle through one, two and three flips. Two flips of the same bit cancel out, so
        // a copy may come out undamaged.
        for (int flips = 1 + i % 3; flips > 0; --flips) {
            seed = seed * 1103515245u + 12345u;
            // The low four bits of this kind of generator repeat quickly, so they are shifted
            // away. Bit 19, for example, lands in byte 2 under mask 1 << 3. The fixture must not
            // be empty, or the modulo divides by zero.
            size_t bit = (seed >> 4) % (bytes.size() * 8);
            bytes[bit / 8] = char(bytes[bit / 8] ^ (1 << (bit % 8)));
        }
        out.push_back(bytes);
    }
    return out;
}

TEST(ArchiveFuzzTest, DamagedArchivesMountOrFailCleanly) {
    CFileSystemReset reset;
    for (int version : {300, 400, 500}) {
        SPodWriterOptions options;
        options.version = version;
        options.nextPod = "NEXT.POD";
        std::string good = writePod(
            {{"World\\Level.txt", "level", 0, -1}, {"b.bin", std::string(40, 'b'), 2, 90}, {"c", "", 0, -1}}, options);
        int mounted = 0;
        for (const auto& bytes : damagedCopies(good)) {
            for (bool hashed : {false, true}) {
                CPodFile pod;
                char error[kPodErrorSize];
                if (mountPodBytes(bytes, hashed, pod, error)) {
                    ++mounted;
                    // Whatever mounted describes only bytes that exist.
                    ASSERT_TRUE(podEntriesInside(pod, int64_t(bytes.size())));
                    for (int i = 0; i < pod.mEntryCount; ++i) {
                        const fileEntryStruct& e = pod.mEntries[i];
                        // Accepting -1 as well as any index means the lookup is there to walk the
                        // damaged tables, not to find a particular entry. A null entry name is
                        // searched as an empty string.
                        ASSERT_GE(pod.find(hashed ? "b.bin" : (e.name ? e.name : "")), -1);
                    }
                    EXPECT_LT(int(pod.mNextPodName[kPodTextSize - 1]), 1);
                } else {
                    EXPECT_NE(error[0], 0) << "a failure always says why";
                }
            }
        }
        // Without this count, a reader that turned down every copy would pass the loop above.
        EXPECT_GT(mounted, 0) << "flips in member data still mount";
    }
}

// Reads a fixed 24 bytes whatever the chunk holds. Against the fixture's 100, 20 and 30 bytes of
// data, that leaves some unread twice and asks for too much once. It accepts each chunk it is
// given.
bool consumingHandler(int, const char*, CInStream& stream, String&) {
    char buffer[24];
    stream.read(buffer, sizeof(buffer));
    return true;
}

TEST(ArchiveFuzzTest, DamagedPackagesLoadOrFailCleanly) {
    CFileSystemReset reset;
    addPackageLoadHandler("1tex", consumingHandler);
    addPackageLoadHandler("_smf", consumingHandler);
    CPackageWriter writer;
    writer.addChunk("1tex", "textures\\a.tex", std::string(100, 'a'));
    writer.addChunk("_smf", "models\\b.smf", std::string(20, 'b'));
    // A second chunk of an already used type, with a 116-character name, puts damage into long
    // names and repeated handler calls too.
    writer.addChunk("1tex", std::string(116, 'c'), std::string(30, 'c'));
    writer.addEnd();
    int loaded = 0;
    for (const auto& bytes : damagedCopies(writer.bytes())) {
        CInStreamMemory stream(bytes.data(), int(bytes.size()));
        char error[kPackageErrorSize];
        if (loadPackage(stream, error)) {
            ++loaded;
        } else {
            EXPECT_NE(error[0], 0) << "a failure always says why";
        }
    }
    EXPECT_GT(loaded, 0);
}

} // namespace
