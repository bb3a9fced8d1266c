// velbin_mkdisc SOURCE_DIR OUT_DIR: writes the disc directory OUT_DIR from the readable sources
// in SOURCE_DIR (see converters.h for how sources are named). A fault in a source prints one
// line naming the source, the line or key, and what was expected, and exits with status 2,
// leaving OUT_DIR as it was.
//
// velbin_mkdisc --check OUT_DIR: loads every file of the disc through the program's own loaders
// (disc_check.h) and prints one line for each that does not load, naming the file and why;
// status 0 when every file loads, 1 when any does not, 2 when OUT_DIR is no folder.
//
// velbin_mkdisc --check-words OUT_DIR: every string the reachable screens and the levels'
// prompts name has a text in every language, every picture they name is on the disc
// (disc_words.h); one line for each that is not, statuses as for --check.
#include "platform/os/os.h"
#include "tools/mkdisc/disc_build.h"
#include "tools/mkdisc/disc_check.h"
#include "tools/mkdisc/disc_words.h"

#include <cstdio>
#include <cstring>

namespace {

// A check's report of a disc, in the check's own words; gives the exit status.
struct SCheckWords {
    const char* failure;                // before each failure
    const char *someBefore, *someAfter; // "N of M <before> DIR<after>" when any fails
    const char *allBefore, *allAfter;   // "all M <before> DIR<after>" when none does
};

int report(const SDiscCheckResult& result, const char* discDir, const SCheckWords& words) {
    if (!result.error.empty()) {
        std::fprintf(stderr, "velbin_mkdisc: %s\n", result.error.c_str());
        return 2;
    }
    for (const std::string& failure : result.failures) {
        std::fprintf(stderr, "velbin_mkdisc: %s: %s\n", words.failure, failure.c_str());
    }
    if (!result.ok) {
        std::fprintf(stderr, "velbin_mkdisc: %zu of %d %s %s%s\n", result.failures.size(), result.files,
                     words.someBefore, discDir, words.someAfter);
        return 1;
    }
    std::printf("velbin_mkdisc: all %d %s %s%s\n", result.files, words.allBefore, discDir, words.allAfter);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // The program's code linked in for the check logs as it runs and shuts down; the tool's own
    // lines are its output.
    OSSetReportHook([](const char*) {});
    if (argc == 3 && std::strcmp(argv[1], "--check") == 0) {
        return report(checkDisc(argv[2]), argv[2], {"does not load", "files in", " do not load", "files in", " load"});
    }
    if (argc == 3 && std::strcmp(argv[1], "--check-words") == 0) {
        return report(checkDiscWords(argv[2]), argv[2],
                      {"missing", "words and pictures the screens name are not on", "",
                       "words and pictures the screens name are on", ""});
    }
    if (argc != 3 || argv[1][0] == '-') {
        std::fprintf(stderr, "usage: velbin_mkdisc SOURCE_DIR OUT_DIR\n       velbin_mkdisc --check OUT_DIR\n"
                             "       velbin_mkdisc --check-words OUT_DIR\n");
        return 2;
    }
    const SDiscBuildResult result = buildDisc(argv[1], argv[2]);
    if (!result.ok) {
        std::fprintf(stderr, "velbin_mkdisc: %s\n", result.error.c_str());
        return 2;
    }
    std::printf("velbin_mkdisc: wrote %d files to %s\n", result.files, argv[2]);
    return 0;
}
