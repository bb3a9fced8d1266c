// The structured text writer (see writer.h).
#include "engine/files/text/writer.h"

#include "engine/files/text/reader.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/strings/kstring.h"

#include <cstring>

namespace {

// Builds indented structured text on an output stream from nested blocks and single properties.
// Blocks and the one open property share a stack of names, with mDepth counting both, so a block
// cannot be opened or closed while a property is open. A property goes through two stages:
// beginProperty hands out mValue to collect raw text, then endProperty encodes that text and sends
// the finished line or lines to the destination. Once mFailed is set, the begin and end calls
// refuse to work, and the caller has to check each result.
constexpr int kWriterMaxDepth = 16;

bool isWriterSpace(int c) {
    return c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == ' ';
}

} // namespace

CWriter::CWriter(COutStream& destination)
    : mNames(), mDepth(0), mPropertyOpen(false), mFailed(false), mDestination(destination) {}

CWriter::~CWriter() {
    if (mDepth >= 1) {
        GTFO("Not all blocks were closed before dying.");
    }
    mValue.close();
}

// Returns false so that a caller can fail in one statement; beginProperty ignores the result
// because it has to return a null stream instead.
bool CWriter::failWith(String& err, const char* message) {
    err = message;
    mFailed = true;
    return false;
}

void CWriter::writeIndent(COutStream& out, int depth) {
    for (int i = 0; i < depth; i++) {
        out.putChar('\t');
    }
}

bool CWriter::beginBlock(const char* name, String& err) {
    if (mFailed) {
        err = "The stream failed on previous call";
        return false;
    }
    // The strcpy below has no bound of its own, so a name has to pass this test before it is
    // copied into its 65-byte entry.
    if (!isValidReaderTagName(name)) {
        err.printf("Invalid tag (%.*s).", 1024, name ? name : "");
        mFailed = true;
        return false;
    }
    // Tested before mNames[mDepth] is written: at depth 15 the last of the 16 entries is still
    // free, at 16 there is none.
    if (mDepth >= kWriterMaxDepth) {
        return failWith(err, "Hierarchy is too deep. Please reconsider organization.");
    }
    if (mPropertyOpen) {
        return failWith(err, "Previous property wasn't closed");
    }
    writeIndent(mDestination, mDepth);
    mDestination.printf("<%s>\n", name);
    std::strcpy(mNames[mDepth], name);
    mDepth++;
    return true;
}

bool CWriter::endBlock(String& err) {
    if (mFailed) {
        err = "The stream failed on previous call";
        return false;
    }
    if (mDepth < 1) {
        return failWith(err, "No block to close");
    }
    // The top entry is the open property's name, not a block: closing it would write a
    // block end for the property.
    if (mPropertyOpen) {
        return failWith(err, "Previous property wasn't closed");
    }
    // Lowered first, so that mDepth is both the index of the block being closed and the indent its
    // opening line had.
    mDepth--;
    writeIndent(mDestination, mDepth);
    mDestination.printf("</%s>\n", mNames[mDepth]);
    mNames[mDepth][0] = 0;
    return true;
}

COutStream* CWriter::beginProperty(const char* name, String& err) {
    if (mFailed) {
        err = "The stream failed on previous call";
        return nullptr;
    }
    if (mDepth >= kWriterMaxDepth) {
        failWith(err, "Hierarchy too deep. Please reconsider organization");
        return nullptr;
    }
    if (mPropertyOpen) {
        failWith(err, "Please property was never closed");
        return nullptr;
    }
    if (!isValidReaderTagName(name)) {
        err.printf("Invalid tag (%.*s).", 1024, name ? name : "");
        mFailed = true;
        return nullptr;
    }
    // Nothing reaches the destination yet. The name waits on the stack until endProperty knows
    // whether the value takes one line or several.
    mPropertyOpen = true;
    std::strcpy(mNames[mDepth], name);
    mDepth++;
    // The same stream serves every property, so it is emptied before the caller gets it. The
    // writer keeps ownership, and the text lasts only until endProperty.
    mValue.close();
    return &mValue;
}

// Writes one encoded line into the value stream, in double quotes when the reader's trimming
// would eat its edges, or when, in a multi-line value, it ends in '>' (the reader would take it
// for the closing line).
void CWriter::writeEncodedLine(const char* line, int length, bool multiLine) {
    // Tests the encoded text, not the raw text. An empty line is quoted before either end is
    // looked at, so line[length - 1] is not read at length 0. A raw tab at an edge is already a
    // backslash and a t and needs no quotes, while a leading space does.
    bool quote = length == 0 || isWriterSpace(static_cast<unsigned char>(line[0])) ||
                 isWriterSpace(static_cast<unsigned char>(line[length - 1])) || (multiLine && line[length - 1] == '>');
    if (quote) {
        mValue.putChar('"');
    }
    if (length > 0) {
        mValue.write(line, length);
    }
    if (quote) {
        mValue.putChar('"');
    }
}

bool CWriter::endProperty(String& err) {
    if (mFailed) {
        err = "The stream failed on previous call";
        return false;
    }
    if (mDepth < 1) {
        return failWith(err, "No property to end");
    }
    if (!mPropertyOpen) {
        return failWith(err, "Property was never started");
    }
    mDepth--;
    mPropertyOpen = false;
    // Points into the stack entry, which is why that entry is cleared only after the property has
    // been written out.
    const char* name = mNames[mDepth];

    CInStreamMemory raw;
    // The raw text moves to its own stream, leaving mValue free to take the encoded form of the
    // same value.
    mValue.detachToInStreamMemory(raw);
    bool multiLine = false;
    int rawLength = 0;
    // The whole value is scanned before any encoding, because the quoting of the first line
    // already depends on whether a line break comes later.
    for (int i = 0; raw.getCharAt(i) >= 0; i++) {
        multiLine = multiLine || raw.getCharAt(i) == '\n';
        rawLength++;
    }

    // Encode line by line into the value stream; each line is assembled first so that its
    // quoting can look at both of its ends.
    COutStreamMemory line;
    auto flushLine = [&]() {
        writeEncodedLine(reinterpret_cast<const char*>(line.getBuffer()), line.getLength(), multiLine);
        line.close();
    };
    for (int i = 0; i < rawLength; i++) {
        int c = raw.getCharAt(i);
        // These characters have a meaning in the format, so they get a backslash. A bare quote at
        // the edge of a line is therefore one that writeEncodedLine added.
        if (c == '<' || c == '=' || c == '>' || c == '\\' || c == '"') {
            line.putChar('\\');
            line.putChar(static_cast<unsigned char>(c));
        } else if (c == '\t') {
            line.putChar('\\');
            line.putChar('t');
        } else if (c == '\n') {
            // Indents the next line one level deeper than the property, outside any quotes, so the
            // indent is not part of the value.
            flushLine();
            mValue.putChar('\n');
            writeIndent(mValue, mDepth + 1);
        } else {
            line.putChar(static_cast<unsigned char>(c));
        }
    }
    // The last line has no line break to flush it. For an empty value this is the only flush, and
    // it gives a pair of quotes.
    flushLine();
    raw.close();

    writeIndent(mDestination, mDepth);
    // At depth 0 a property p holding a, a line break and b comes out as "p = <", then a and b on
    // lines of their own with one tab each, then ">" alone.
    if (multiLine) {
        mDestination.printf("%s = <\n", name);
        writeIndent(mDestination, mDepth + 1);
    } else {
        mDestination.printf("%s = ", name);
    }
    if (mValue.getLength() > 0) {
        mDestination.write(mValue.getBuffer(), mValue.getLength());
    }
    if (multiLine) {
        mDestination.putChar('\n');
        writeIndent(mDestination, mDepth);
        mDestination.putChar('>');
    }
    mDestination.putChar('\n');
    mNames[mDepth][0] = 0;
    mValue.close();
    return true;
}

// Like the other typed writers, opens the property, converts the value and closes it. The && chain
// stops at the first failure, so a null stream is never dereferenced and endProperty runs only
// after a successful conversion.
bool CWriter::write_int(const char* name, const int* value, String& err) {
    COutStream* out = beginProperty(name, err);
    return out && writeText_int(*out, value, err) && endProperty(err);
}

bool CWriter::write_float(const char* name, const float* value, String& err) {
    COutStream* out = beginProperty(name, err);
    return out && writeText_float(*out, value, err) && endProperty(err);
}

bool CWriter::write_bool(const char* name, const bool* value, String& err) {
    COutStream* out = beginProperty(name, err);
    return out && writeText_bool(*out, value, err) && endProperty(err);
}

bool CWriter::write_String(const char* name, const String* value, String& err) {
    COutStream* out = beginProperty(name, err);
    return out && writeText_String(*out, value, err) && endProperty(err);
}

bool CWriter::write_CVector(const char* name, const CVector* value, String& err) {
    COutStream* out = beginProperty(name, err);
    return out && writeText_CVector(*out, value, err) && endProperty(err);
}

bool CWriter::write_CEulerAngles(const char* name, const CEulerAngles* value, String& err) {
    COutStream* out = beginProperty(name, err);
    return out && writeText_CEulerAngles(*out, value, err) && endProperty(err);
}

bool CWriter::write_textureStruct(const char* name, const textureStruct* value, String& err) {
    COutStream* out = beginProperty(name, err);
    return out && writeText_textureStruct(*out, value, err) && endProperty(err);
}
