// Program settings: the input, cut at NUL bytes, is the command line's words after the program
// name. It parses or is refused with a message that fits its buffer; every setting then reads.
#include "platform/settings/settings.h"
#include "tests/fuzz/fuzz_target.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr size_t kMaxWords = 64;
const char* const kNames[] = {"help",       "mem1",        "mem2",   "time",         "log",         "disc",
                              "nand",       "frames",      "input",  "frame-images", "frame-every", "language",
                              "sound-mode", "progressive", "aspect", "audio-out",    "unknown"};

void run(const uint8_t* data, size_t size) {
    std::vector<std::string> words = fuzzSplit(data, size, kMaxWords);
    std::vector<const char*> argv = {"velbin"};
    for (const std::string& w : words) {
        argv.push_back(w.c_str());
    }
    char error[64];
    std::memset(error, 'x', sizeof(error));
    if (!PlatformParseSettings(int(argv.size()), argv.data(), error, int(sizeof(error)))) {
        FUZZ_CHECK(std::memchr(error, 0, sizeof(error)) != nullptr);
        FUZZ_CHECK(error[0] != 0);
    }
    for (const char* name : kNames) {
        PlatformGetSetting(name);
        bool ok = true;
        PlatformGetSettingInt(name, 7, &ok);
        PlatformSettingIs(name, "1");
    }
    // Back to the defaults before the words go.
    PlatformParseSettings(1, argv.data(), error, int(sizeof(error)));
}

void seeds(FuzzSeeds& out) {
    out.push_back({"typical", fuzzJoin({"--frames=600", "--time=virtual", "--disc=build/disc", "--language=2"})});
    out.push_back({"help", "--help"});
    out.push_back({"numbers", fuzzJoin({"--mem1=0x4000000", "--mem2=67108864", "--frame-every=1", "--aspect=1",
                                        "--progressive=0", "--sound-mode=2"})});
    out.push_back({"refused", fuzzJoin({"--frames", "--bogus=1", "plain"})});
}

const SFuzzTarget kTarget = {"settings", nullptr, run, seeds, nullptr, nullptr};
const CFuzzRegistration theRegistration(kTarget);

} // namespace
