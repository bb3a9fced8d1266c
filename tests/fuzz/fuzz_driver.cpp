// The libFuzzer entry points shared by every target (see fuzz_target.h).
//
// The engine heaps serve global new here as everywhere, so the sanitizer sees the engine's
// blocks through the heap's own poisoning. A fatal stop normally ends the process; here it
// unwinds back to the driver as an exception, destructors running on the way, so that a stop
// a target accepts (a damaged file the loader is meant to refuse that way) ends only its
// input. Memory a stopped load holds without an owner stays lost: a long run shows such a leak
// as the heap's "out of memory" stop.
#include "engine/files/codec/codec.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/memory/heap.h"
#include "platform/os/os.h"
#include "tests/fuzz/fuzz_target.h"
#include "tests/support/file_system_reset.h"
#include "tests/support/temp_disc.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

constexpr int kMaxTargets = 128;
const SFuzzTarget* ourTargets[kMaxTargets];
int ourTargetCount = 0;
const SFuzzTarget* ourTarget = nullptr;

struct SFatalStop {};

void throwOnStop(const char*, bool) {
    throw SFatalStop();
}

// The report output goes nowhere unless VELBIN_FUZZ_REPORT is set: a fuzzer runs thousands of
// inputs a second and most of them are refused with a message.
void discardReport(const char*) {}

bool stopIsAccepted(const char* report) {
    const char* message = std::strncmp(report, "Msg: ", 5) == 0 ? report + 5 : report;
    for (const char* const* p = ourTarget->acceptedStops; p && *p; ++p) {
        if (std::strncmp(message, *p, std::strlen(*p)) == 0) {
            return true;
        }
    }
    return false;
}

void writeSeeds(const char* dir) {
    FuzzSeeds seeds;
    ourTarget->seeds(seeds);
    std::filesystem::create_directories(dir);
    for (const SFuzzSeed& seed : seeds) {
        std::ofstream out(std::filesystem::path(dir) / seed.name, std::ios::binary | std::ios::trunc);
        out.write(seed.bytes.data(), std::streamsize(seed.bytes.size()));
        if (!out) {
            std::fprintf(stderr, "cannot write seed %s in %s\n", seed.name.c_str(), dir);
            std::exit(1);
        }
    }
    std::printf("%zu seeds written to %s\n", seeds.size(), dir);
}

CTempDisc* ourDisc = nullptr;

CTempDisc& disc() {
    if (!ourDisc) {
        static CTempDisc theDisc; // removed with its directory when the run ends
        ourDisc = &theDisc;
    }
    return *ourDisc;
}

const SFuzzTarget* findTarget(const char* name) {
    for (int i = 0; i < ourTargetCount; ++i) {
        if (std::strcmp(ourTargets[i]->name, name) == 0) {
            return ourTargets[i];
        }
    }
    return nullptr;
}

void listTargets(FILE* out) {
    for (int i = 0; i < ourTargetCount; ++i) {
        std::fprintf(out, "%s\n", ourTargets[i]->name);
    }
}

// The target of this run: named by the environment, else by the program's name.
const SFuzzTarget* chooseTarget(const char* program) {
    const char* name = std::getenv("VELBIN_FUZZ_TARGET");
    if (!name || !*name) {
        const char* slash = std::strrchr(program, '/');
        name = slash ? slash + 1 : program;
        if (std::strncmp(name, "fuzz_", 5) == 0) {
            name += 5;
        }
    }
    const SFuzzTarget* target = findTarget(name);
    if (!target) {
        std::fprintf(stderr,
                     "no fuzz target '%s'; start the program as fuzz_<target> or set VELBIN_FUZZ_TARGET to one of:\n",
                     name);
        listTargets(stderr);
        std::exit(2);
    }
    return target;
}

} // namespace

CFuzzRegistration::CFuzzRegistration(const SFuzzTarget& target) {
    if (ourTargetCount == kMaxTargets) {
        std::abort();
    }
    ourTargets[ourTargetCount++] = &target;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    for (int i = 1; i < *argc; ++i) {
        if (std::strcmp((*argv)[i], "--list") == 0) {
            OSSetReportHook(discardReport); // the shut-down lines would join the list
            listTargets(stdout);
            std::exit(0);
        }
    }
    ourTarget = chooseTarget((*argv)[0]);
    initPlatformHeap();
    if (!std::getenv("VELBIN_FUZZ_REPORT")) {
        OSSetReportHook(discardReport);
    }
    setGTFOReportErrorHook(throwOnStop);
    for (int i = 1; i < *argc; ++i) {
        if (std::strncmp((*argv)[i], "--seeds=", 8) == 0) {
            writeSeeds((*argv)[i] + 8);
            std::exit(0);
        }
    }
    if (ourTarget->init) {
        ourTarget->init();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        ourTarget->run(data, size);
    } catch (const SFatalStop&) {
        if (!stopIsAccepted(gtfoReportText())) {
            std::fprintf(stderr, "fatal stop on fuzz input:\n%s\n", gtfoReportText());
            std::abort();
        }
        gtfoCalled = 0;
        if (ourTarget->afterStop) {
            ourTarget->afterStop();
        }
    }
    return 0;
}

// ---- Helpers for targets -----------------------------------------------------------------------

void fuzzCheckFailed(const char* condition, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: fuzz check failed: %s\n", file, line, condition);
    std::abort();
}

void fuzzPutWord(std::string& bytes, uint32_t word) {
    for (int i = 0; i < 4; ++i) {
        bytes.push_back(char((word >> (8 * i)) & 0xff));
    }
}

std::vector<std::string> fuzzSplit(const uint8_t* data, size_t size, size_t maxParts) {
    std::vector<std::string> parts(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0 && parts.size() < maxParts) {
            parts.emplace_back();
        } else {
            parts.back().push_back(char(data[i]));
        }
    }
    return parts;
}

std::string fuzzJoin(const std::vector<std::string>& parts) {
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) {
            out.push_back('\0');
        }
        out += parts[i];
    }
    return out;
}

int fuzzDecodeWhole(CCodec& codec, const uint8_t* data, size_t size, size_t limit, std::string& out) {
    static std::string scratch; // kept: clearing a fresh buffer per input would cost more than the decode
    if (scratch.size() < limit) {
        scratch.resize(limit);
    }
    unsigned char* base = reinterpret_cast<unsigned char*>(scratch.data());
    SCodecSpan io{data, data + size, base, base + limit, 0, 0};
    int r = codec.convertSpan(io);
    if (r == kCodecDone) {
        r = codec.endSpan(io);
    }
    out.assign(scratch.data(), size_t(io.out - base));
    return r;
}

void fuzzDiscWrite(const std::string& discPath, const std::string& bytes) {
    disc().add(discPath, bytes);
}

void fuzzDiscMount() {
    disc().mount();
    CFileSystemReset::reset();
}

void fuzzDiscFile(const std::string& discPath, const std::string& bytes) {
    fuzzDiscWrite(discPath, bytes);
    fuzzDiscMount();
}
