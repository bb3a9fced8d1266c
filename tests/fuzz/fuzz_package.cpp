// Packages: the input loaded as a package from memory, its chunks handed to handlers that read
// less, exactly or more than a chunk holds. A package loads or fails with a message.
#include "engine/files/archive/package.h"
#include "engine/files/stream/stream.h"
#include "engine/files/stream/stream_memory.h"
#include "tests/fuzz/fuzz_target.h"
#include "tests/support/file_system_reset.h"
#include "tools/content/package_writer.h"

#include <cstring>
#include <string>

namespace {

// Reads a length word and then that many bytes (at most 64 KB).
bool sizedHandler(int, const char* name, CInStream& stream, String&) {
    FUZZ_CHECK(std::strlen(name) < 116);
    unsigned char word[4] = {};
    stream.read(word, 4);
    // Only the low two bytes count, low byte first: 0x64 0x00 gives 100. The largest length,
    // 65535, still fits the buffer of 65536.
    int length = (word[0] | word[1] << 8) & 0xffff;
    static char buffer[0x10000];
    stream.read(buffer, length);
    return true;
}

// Looks at the chunk without consuming it, so the loader has to get past the whole body by itself.
bool peekingHandler(int, const char*, CInStream& stream, String&) {
    stream.peek();
    return true;
}

bool greedyHandler(int, const char*, CInStream& stream, String&) {
    static char buffer[4096];
    stream.read(buffer, sizeof(buffer));
    return true;
}

int ourCallbacks = 0;
void progress(float, const char*) {
    ++ourCallbacks;
}

void init() {
    CFileSystemReset::reset();
    addPackageLoadHandler("1tex", sizedHandler);
    addPackageLoadHandler("_smf", peekingHandler);
    addPackageLoadHandler("_ani", greedyHandler);
    gLoadCallback = progress;
}

void run(const uint8_t* data, size_t size) {
    CInStreamMemory stream(data, int(size));
    char error[kPackageErrorSize];
    if (!loadPackage(stream, error)) {
        // A refused package must come with a message. One that loads needs no further check here,
        // since its chunks went through the handlers during the load.
        FUZZ_CHECK(error[0] != 0);
    }
}

// Builds a body in the layout sizedHandler reads: a length word, then that many bytes. An empty
// body gives a word of zero and nothing after it.
std::string sized(const std::string& body) {
    std::string data;
    fuzzPutWord(data, uint32_t(body.size()));
    return data + body;
}

void seeds(FuzzSeeds& out) {
    CPackageWriter full;
    full.addChunk("1tex", "textures\\a.tex", sized(std::string(100, 'a')));
    full.addChunk("_smf", "models\\b.smf", std::string(20, 'b'));
    // The body is 904 bytes longer than the 4096 greedyHandler asks for, so its tail stays unread.
    full.addChunk("_ani", std::string(116, 'c'), std::string(5000, 'c'));
    full.addChunk("1tex", "", sized(""));
    full.addEnd();
    out.push_back({"three_handlers", full.bytes()});

    CPackageWriter empty;
    empty.addEnd();
    out.push_back({"empty", empty.bytes()});

    CPackageWriter claiming;
    // The chunk is given a size of 4000, although its body is just a length word and two
    // characters.
    claiming.addChunkClaiming("1tex", "short", 4000, sized("xy"));
    claiming.addEnd();
    out.push_back({"claims_more", claiming.bytes()});
}

const SFuzzTarget kTarget = {"package", init, run, seeds, nullptr, nullptr};
const CFuzzRegistration theRegistration(kTarget);

} // namespace
