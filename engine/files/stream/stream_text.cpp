// The line-by-line text reader (see stream_text.h).
#include "engine/files/stream/stream_text.h"

#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/strings/string_utils.h"

#include <cstring>
#include <new>

namespace {

// Turns a source stream into cleaned lines and hands them out character by character. nextLine
// fills the single line buffer, replacing the line before it; peek calls it once the current line
// is used up, and getChar and read are built on peek. eof and getLineNumber may load a line as
// well, so they too can advance the source. The source must stay alive while this stream is open,
// since only a pointer to it is kept.
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

} // namespace

CInStreamText::CInStreamText() = default;
CInStreamText::CInStreamText(CInStream& source, int flags, int bufferSize) {
    open(source, flags, bufferSize);
}
CInStreamText::~CInStreamText() {
    close();
}

void CInStreamText::open(CInStream& source, int flags, int bufferSize) {
    close();
    // Room for at least one character, the line feed and the terminator.
    if (bufferSize < 3) {
        bufferSize = 3;
    }
    mLine = new (std::nothrow) char[size_t(bufferSize)];
    if (!mLine) {
        GTFO("CInStreamText::open - out of memory for %d-byte line buffer", bufferSize);
    }
    mSource = &source;
    mFlags = flags;
    mLineBufferSize = bufferSize;
    mLine[0] = 0;
    mLineLength = 0;
    mLinePosition = 0;
    mLineNumber = 1;
}

int CInStreamText::close() {
    delete[] mLine;
    mLine = nullptr;
    mSource = nullptr;
    mFlags = 0;
    mLineBufferSize = 0;
    mLineNumber = 0;
    mLinePosition = 0;
    mLineLength = 0;
    return 1;
}

int CInStreamText::nextLine() {
    for (;;) {
        mLinePosition = 0;
        // One byte is kept back for the line feed put on again below.
        int r = mSource->getLine(mLine, mLineBufferSize - 1);
        // The emptied line counts as used up, so a later call asks the source again.
        if (r < 0) {
            mLine[0] = 0;
            mLineLength = 0;
            return r == -1 ? -1 : -2;
        }
        // Comments go before trimming, so blanks in front of one are trimmed as well, and a line
        // holding only a comment can be skipped as blank.
        if (mFlags & eTextStripComments) {
            removeCPlusPlusComments(mLine);
        }
        int length = int(std::strlen(mLine));
        if (mFlags & eTextTrimTrailing) {
            while (length > 0 && isBlank(mLine[length - 1])) {
                --length;
            }
            mLine[length] = 0;
        }
        if (mFlags & eTextTrimLeading) {
            int start = 0;
            while (start < length && isBlank(mLine[start])) {
                ++start;
            }
            // The extra 1 moves the terminator too: for two blanks and "ab", 3 bytes move and
            // length becomes 2.
            std::memmove(mLine, mLine + start, size_t(length - start + 1));
            length -= start;
        }
        if (length == 0 && (mFlags & eTextSkipBlankLines)) {
            // A skipped line's feed never reaches getChar, so it is counted here.
            ++mLineNumber;
            continue;
        }
        mLine[length++] = '\n';
        mLine[length] = 0;
        mLineLength = length;
        return 0;
    }
}

int CInStreamText::peek() {
    if (!mSource || !mLine) {
        return -2;
    }
    if (mLinePosition >= mLineLength) {
        int r = nextLine();
        if (r < 0) {
            return r;
        }
    }
    // The cast keeps bytes above 127 from looking like negative result codes.
    return (unsigned char)mLine[mLinePosition];
}

int CInStreamText::getChar() {
    int c = peek();
    if (c >= 0) {
        ++mLinePosition;
        // Counted once the feed is consumed, so the feed itself still belongs to its own line.
        if (c == '\n') {
            ++mLineNumber;
        }
    }
    return c;
}

int CInStreamText::read(void* dst, int n) {
    auto* out = static_cast<unsigned char*>(dst);
    int count = 0;
    while (count < n) {
        int c = getChar();
        if (c == -1) {
            break;
        }
        // An error discards the count, even if characters were already copied; an end after some
        // characters returns them.
        if (c < -1) {
            return -2;
        }
        if (out) {
            out[count] = (unsigned char)c;
        }
        ++count;
    }
    return count == 0 && n > 0 ? -1 : count;
}

int CInStreamText::ungetChar(int) {
    // Only the current line is held. A feed just read can still be put back, until peek, eof or
    // getLineNumber loads the next line. The character passed in is ignored.
    if (mLinePosition <= 0) {
        GTFO("CInStreamText::ungetChar- not supported at end of line");
    }
    --mLinePosition;
    if (mLine[mLinePosition] == '\n') {
        --mLineNumber;
    }
    return 1;
}

int CInStreamText::getCharAt(int) {
    GTFO("CInStreamText::getCharAt not supported");
}
int CInStreamText::seek(int, int) {
    GTFO("seek/tell not supported for CInStreamText");
}
int CInStreamText::tell() {
    GTFO("seek/tell not supported for CInStreamText");
}

bool CInStreamText::ok() {
    return mSource && mLine && mSource->ok();
}

int CInStreamText::eof() {
    if (!ok()) {
        return -1;
    }
    // Unread characters must be ruled out first, as nextLine would overwrite them.
    if (mLinePosition < mLineLength) {
        return 0;
    }
    int r = nextLine();
    return r == 0 ? 0 : r == -1 ? 1 : -1;
}

int CInStreamText::getLineNumber() {
    // Loading first counts skipped blank lines: with "a", a blank and "b", the number after "a"
    // and its feed goes from 2 to 3.
    if (mLine && mSource && mLinePosition >= mLineLength) {
        nextLine();
    }
    return mLineNumber;
}
