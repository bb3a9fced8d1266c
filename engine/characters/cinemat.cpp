// Cinematics (see cinemat.h).
#include "engine/characters/cinemat.h"

#include "engine/files/strings/kstring.h"
#include "engine/files/text/reader.h"

CCinemat::CCinemat() {
    mName[0] = 0;
}

bool CCinemat::readText(CReader& reader, String& error) {
    String tag;
    for (;;) {
        const int kind = reader.peek(tag, error);
        if (kind == eReaderBlockEnd || kind == eReaderEndOfFile) {
            return true;
        }
        if (kind < 0 || !reader.skip(error)) {
            return false;
        }
    }
}

bool CCinemat::begin(String&) {
    return true;
}

bool CCinemat::end(String&) {
    return true;
}

void CCinemat::freeMemory() {}
