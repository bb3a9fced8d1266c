// The asset build's dependency list (see asset_dependency_list.h).
#include "engine/files/archive/asset_dependency_list.h"

#include "engine/files/stream/stream.h"
#include "engine/ground/diagnostics/fatal.h"

namespace {

void skipBytes(CInStream& in, int n) {
    for (int i = 0; i < n && in.getChar() >= 0; i++) {
    }
}

// Reads a NUL-terminated name; true when it was not empty.
bool skipName(CInStream& in) {
    int length = 0;
    for (;;) {
        int c = in.getChar();
        if (c < 0) {
            GTFO("Corrupt skipping asset build dependency list");
        }
        if (c == 0) {
            return length > 0;
        }
        length++;
    }
}

} // namespace

void skipAssetBuildDependencyList(CInStream& in) {
    skipBytes(in, 16);
    while (skipName(in)) {
        skipBytes(in, 16);
    }
    for (int position = in.tell(); position >= 0 && position % 4 != 0; position = in.tell()) {
        if (in.getChar() < 0) {
            break;
        }
    }
}
