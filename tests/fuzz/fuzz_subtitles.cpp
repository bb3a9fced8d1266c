// Subtitles: the input is a set's file. It loads or fails with a message (a wrong version or a
// damaged dependency list is meant to stop the program); a set that loads is taken from the cache by an instance, which
// is stepped over every frame at which a line starts or ends and over the extreme frames.
#include "engine/files/stream/stream_memory.h"
#include "engine/files/text/subtitles.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "tests/fuzz/fuzz_target.h"
#include "tests/support/subtitle_writer.h"

#include <climits>

namespace {

constexpr int kLinesStepped = 64;

void show(CSubtitleSetInstance& instance, int frame) {
    instance.update(frame);
    float duration = -1.0f;
    const char* tag = instance.getCurrentDbTag(&duration);
    FUZZ_CHECK((tag == nullptr) == (instance.getCurrent() < 0));
}

void run(const uint8_t* data, size_t size) {
    String err;
    CSubtitleSet* set = CSubtitleCache::allocFromCache(err);
    FUZZ_CHECK(set != nullptr);
    CInStreamMemory in(data, int(size));
    if (!set->loadBinary(in, "fuzz", err)) {
        FUZZ_CHECK(err[0] != 0);
        CSubtitleCache::removeUnused(false);
        return;
    }
    CSubtitleSetInstance instance;
    CStrList errors;
    FUZZ_CHECK(instance.cache("FUZZ", err, errors));
    for (int i = 0; i < set->subtitles.mCount && i < kLinesStepped; ++i) {
        const CSubtitleSet::SSubtitle& line = set->subtitles[i];
        show(instance, line.start);
        show(instance, line.end);
        show(instance, line.end - (line.end > INT_MIN ? 1 : 0));
    }
    for (int frame : {INT_MIN, -1, 0, 1, INT_MAX}) {
        show(instance, frame);
    }
    instance.freeMemory();
    FUZZ_CHECK(CSubtitleCache::find("fuzz") == nullptr);
}

void restart() {
    CSubtitleCache::kill();
    CSubtitleCache::init();
}

void seeds(FuzzSeeds& out) {
    out.push_back({"two_lines", makeSubtitleFile({{"A", 0, 60}, {"B", 60, 90}})});
    out.push_back({"dependencies", makeSubtitleFile({{"intro_line_one", 5, 100}, {"x", 100, 101}, {"", 0, 0}}, 1,
                                                    {"dialog\\intro.txt", "sound\\intro.wav"})});
    out.push_back({"empty", makeSubtitleFile({})});
}

// A set of another version, or one whose dependency list runs off its end, is meant to stop
// the program.
const char* const kStops[] = {"CSubtitleSet::loadBinary - Bad version", "Corrupt skipping asset build dependency list",
                              nullptr};
const SFuzzTarget kTarget = {"subtitles", CSubtitleCache::init, run, seeds, kStops, restart};
const CFuzzRegistration theRegistration(kTarget);

} // namespace
