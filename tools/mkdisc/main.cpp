// velbin_mkdisc SOURCE_DIR OUT_DIR: writes the disc directory OUT_DIR from the readable sources
// in SOURCE_DIR (see converters.h for how sources are named). A fault in a source prints one
// line naming the source, the line or key, and what was expected, and exits with status 2,
// leaving OUT_DIR as it was.
#include "tools/mkdisc/disc_build.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc != 3 || argv[1][0] == '-') {
        std::fprintf(stderr, "usage: velbin_mkdisc SOURCE_DIR OUT_DIR\n");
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
