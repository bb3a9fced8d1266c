// Tweak variables: the input, cut at the first NUL, is the tweak text and a list of
// registrations made before it is applied, one a line: "i", "f", "b" (persistent int, float,
// bool) or "r" (remove), then the group and the name. The table stays consistent through
// all of it and the text sets only what it names.
#include "engine/files/stream/stream_memory.h"
#include "engine/files/text/tweak_vars.h"
#include "tests/fuzz/fuzz_target.h"

#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kSlots = 64;
int ourInts[kSlots];
float ourFloats[kSlots];
bool ourBools[kSlots];

void registerLines(const std::string& lines) {
    std::istringstream in(lines);
    std::string line;
    for (int slot = 0; std::getline(in, line) && slot < 4 * kSlots; ++slot) {
        std::istringstream words(line);
        std::string op, group, name;
        words >> op >> group >> name;
        const int i = slot % kSlots;
        if (op == "i") {
            gGVars->insert(group.c_str(), name.c_str(), &ourInts[i], eGlobalVarInt, -100.0f, 100.0f, 1.0f, true);
        } else if (op == "f") {
            gGVars->insertPersistentFloat(group.c_str(), name.c_str(), &ourFloats[i], -1.0f, 1.0f, 0.1f);
        } else if (op == "b") {
            gGVars->insert(group.c_str(), name.c_str(), &ourBools[i], eGlobalVarBool, 0.0f, 1.0f, 1.0f, true);
        } else if (op == "r") {
            gGVars->remove(group.c_str(), name.c_str());
        }
    }
}

void checkTable() {
    const char* problem = nullptr;
    if (!gGVars->validate(&problem)) {
        fuzzCheckFailed(problem, __FILE__, __LINE__);
    }
}

void run(const uint8_t* data, size_t size) {
    std::vector<std::string> parts = fuzzSplit(data, size, 2);
    parts.resize(2);
    registerLines(parts[1]);
    checkTable();
    CInStreamMemory in(parts[0].data(), int(parts[0].size()));
    gGVars->loadIni(in);
    checkTable();
    gGVars->removeAll(true);
    checkTable();
}

void seeds(FuzzSeeds& out) {
    out.push_back({"groups", fuzzJoin({"[Camera]\nfov = 0.5\n  speed=3\n[Game]\nlives = 7\ncheat = 1\nunknown = 2\n",
                                       "f Camera fov\ni Camera speed\ni Game lives\nb Game cheat\nr Game none\n"})});
    out.push_back({"extremes", fuzzJoin({"[g]\na = 1e40\nb = -1e40\nc = nan\n[]\n[h\n", "i g a\ni g b\nf g c\n"})});
}

const SFuzzTarget kTarget = {"tweaks", nullptr, run, seeds, nullptr, nullptr};
const CFuzzRegistration theRegistration(kTarget);

} // namespace
