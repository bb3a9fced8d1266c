// The structured text reader (see reader.h).
#include "engine/files/text/reader.h"

#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/string_utils.h"

#include <cstring>

namespace {

bool isSpace(int c) {
    return c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == ' ';
}

bool isNameChar(int c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == '.' || c == '[' || c == ']';
}

// Trims whitespace at both ends in place; returns the new start.
char* trim(char* s) {
    while (isSpace(static_cast<unsigned char>(*s))) {
        s++;
    }
    int n = int(std::strlen(s));
    while (n > 0 && isSpace(static_cast<unsigned char>(s[n - 1]))) {
        s[--n] = 0;
    }
    return s;
}

// Copies the run of characters from p up to (not including) any of `stops` into name; false
// when the run is empty. Runs longer than a name are copied far enough to fail the name test.
bool scanName(const char* p, const char* stops, char* name, int size) {
    int n = 0;
    while (*p && !std::strchr(stops, *p)) {
        if (n < size - 1) {
            name[n++] = *p;
        }
        p++;
    }
    name[n] = 0;
    return n > 0;
}

const char* skipSpaces(const char* p) {
    while (isSpace(static_cast<unsigned char>(*p))) {
        p++;
    }
    return p;
}

} // namespace

// The 64-character limit is a memory rule too: beginBlock copies the name into a 65-byte slot
// without a further check. A 64-character name passes; a 65th character is met with n at 64 and
// fails.
bool isValidReaderTagName(const char* name) {
    if (!name) {
        return false;
    }
    int n = 0;
    for (; name[n]; n++) {
        if (n >= kReaderMaxNameLength || !isNameChar(static_cast<unsigned char>(name[n]))) {
            return false;
        }
    }
    return n > 0;
}

// The source is held by reference and never closed here, so it must outlive the reader. Zeroed
// names make getBlockName give an empty string for a level not yet opened.
CReader::CReader(CInStream& source) : mBlockNames(), mDepth(0), mPropertyOpen(false), mSource(source) {}

CReader::~CReader() {
    mValue.close();
}

void CReader::skipWhitespace() {
    while (isSpace(mSource.peek())) {
        mSource.getChar();
    }
}

// Needs mDepth of at least 1: endBlock tests for it, and skip calls this after its own beginBlock.
// Clearing the slot keeps the names of closed levels empty.
void CReader::popBlock() {
    mDepth--;
    mBlockNames[mDepth][0] = 0;
}

// Reads up to the first '=' or '>' and leaves the source just behind it, where readValue expects
// the value to start. Blank lines before the tag are skipped. While a property is open nothing is
// read, so the source cannot move under the caller who holds the value.
int CReader::readTag(String& tag, String& err) {
    if (mPropertyOpen) {
        err = "Property stream already in use";
        return eReaderPropertyInUse;
    }
    int end = mSource.eof();
    if (end != 0) {
        err = end > 0 ? "End of file" : "Stream is empty";
        return eReaderEndOfFile;
    }
    skipWhitespace();
    // Tested again because the skip may have used up trailing blank lines. That is an ordinary end
    // of file, while a negative result here is an error.
    end = mSource.eof();
    if (end > 0) {
        err = "End of file";
        return eReaderEndOfFile;
    }
    if (end < 0) {
        err = "Stream error";
        return eReaderError;
    }

    char line[kReaderLineSize + 1];
    int n = 0;
    for (;;) {
        int c = mSource.getChar();
        if (c < 0) {
            break;
        }
        line[n++] = char(c);
        if (n >= kReaderLineSize) {
            err.printf("Line too long. %d characters allowed.", kReaderLineSize);
            return eReaderLineTooLong;
        }
        if (c == '=' || c == '>') {
            break;
        }
    }
    line[n] = 0;
    char* text = trim(line);

    char name[kReaderLineSize];
    int kind = eReaderError;
    // For "</a>" the first scan stops at once on '/' with an empty run, which leaves the tag to
    // the second scan. In "<a >" the space stays in the run, so the name test below refuses it; in
    // "a =" the space ends the run.
    if (text[0] == '<') {
        // "< %[^/>] >", then "</ %[^>] >": only the name has to be found.
        if (scanName(skipSpaces(text + 1), "/>", name, sizeof(name))) {
            kind = eReaderBlockStart;
        } else if (text[1] == '/' && scanName(skipSpaces(text + 2), ">", name, sizeof(name))) {
            kind = eReaderBlockEnd;
        }
    } else if (scanName(text, " =", name, sizeof(name))) {
        kind = eReaderProperty; // "%[^ =] ="
    }
    if (kind == eReaderError) {
        err.printf("No valid tag information found on the line (%s).", text);
        tag = "";
        return eReaderError;
    }
    if (!isValidReaderTagName(name)) {
        err.printf("Invalid character in tag (%s).", name);
        tag = "";
        return eReaderError;
    }
    tag = name;
    return kind;
}

// Decodes one value line into out. closing: the line ended a multi-line value; taken: a line
// has been taken before (the next one starts with a line break).
bool CReader::decodeValueLine(char* line, bool multiLine, bool& closing, bool& taken, COutStreamMemory& out,
                              String& err) {
    // The order matters: the closing '>' goes first, then the edge spaces, then the quotes, and
    // escapes are decoded last. So "  a\=b " with its quotes gives two spaces, a=b and one space.
    int n = int(std::strlen(line));
    // The closing '>' is the very last character, before any trimming.
    closing = multiLine && n > 0 && line[n - 1] == '>';
    if (closing) {
        line[n - 1] = 0;
    }
    char* text = trim(line);
    n = int(std::strlen(text));
    // Must come before the general quote case, which would strip the line to nothing and drop it
    // as blank. Unlike a blank line, this one sets taken.
    if (n == 2 && text[0] == '"' && text[1] == '"') {
        if (taken) {
            out.putChar('\n');
        }
        taken = true;
        return true;
    }
    if (n >= 2 && text[0] == '"' && text[n - 1] == '"') {
        text[n - 1] = 0;
        text++;
        n -= 2;
    }
    if (n == 0) {
        return true; // blank lines add nothing, not even a break
    }
    if (taken && !closing) {
        out.putChar('\n');
    }
    taken = true;
    for (int i = 0; i < n; i++) {
        char c = text[i];
        if (c == '\\') {
            if (i + 1 >= n) {
                break; // a backslash at the very end is dropped
            }
            char e = text[++i];
            if (e == 't') {
                c = '\t';
            } else if (e == '"' || e == '\\' || e == '/' || e == '<' || e == '>' || e == '=') {
                c = e;
            } else {
                err.printf("Invalid escape character (%c).", e);
                return false;
            }
        } else if (c == '<' || c == '=' || c == '>' || c == '"' || c == '\t' || c == '\n') {
            // These characters carry meaning in the format, so a bare one is refused. A '/' may
            // stand with or without its backslash.
            err = "Unexpected character in value";
            return false;
        }
        out.putChar(static_cast<unsigned char>(c));
    }
    return true;
}

bool CReader::readValue(String& err) {
    // The end is tested before and after the skip, since spaces alone are no value. The skip also
    // crosses line breaks, so an empty value has to be written as two double quotes; otherwise the
    // next line would be taken as the value.
    for (int pass = 0; pass < 2; pass++) {
        int end = mSource.eof();
        if (end != 0) {
            err = end > 0 ? "End of file." : "Stream error.";
            return false;
        }
        if (pass == 0) {
            skipWhitespace();
        }
    }
    bool multiLine = false;
    // Spaces and line breaks after '<' are skipped, so the text may start on the same line or
    // further down.
    if (mSource.peek() == '<') {
        mSource.getChar();
        skipWhitespace();
        multiLine = true;
    }

    COutStreamMemory decoded;
    // One byte more than a line may hold, so that an over-long line shows.
    char line[kReaderLineSize + 1];
    bool taken = false;
    for (;;) {
        int n = mSource.getLine(line, sizeof(line));
        if (n < -1) {
            err = "Stream error.";
            return false;
        }
        if (n == -1) {
            if (multiLine) {
                // The closing line never came: fail rather than wait for more lines.
                err = "End of file before the end of the multi-line value.";
                return false;
            }
            line[0] = 0; // an empty read at the end gives an empty line
        }
        if (n >= kReaderLineSize) {
            err.printf("Too may chars on a single line. %d chars allowed.", kReaderLineSize);
            return false;
        }
        bool closing = false;
        if (!decodeValueLine(line, multiLine, closing, taken, decoded, err)) {
            return false;
        }
        if (!multiLine || closing) {
            break;
        }
    }
    decoded.detachToInStreamMemory(mValue);
    return true;
}

// The position is put back whatever readTag returned, so even a failed look moves nothing. err is
// filled as by a real read.
int CReader::peek(String& tag, String& err) {
    int position = mSource.tell();
    int kind = readTag(tag, err);
    mSource.seek(position, 0);
    return kind;
}

// The tag is consumed before the checks, so after a mismatch or at a seventeenth level the source
// is already past it. The push comes last: a failure leaves mDepth and the names as they were.
bool CReader::beginBlock(const char* name, String& err) {
    String tag;
    int kind = readTag(tag, err);
    if (kind != eReaderBlockStart) {
        if (kind == eReaderBlockEnd || kind == eReaderProperty) {
            err.printf("Expected block start but instead found '%s'", static_cast<const char*>(tag));
        }
        return false;
    }
    // The name stack has room for 16 open blocks.
    if (mDepth >= kReaderMaxDepth) {
        err = "Hierarchy is too deep. Please reconsider organization.";
        return false;
    }
    if (name && __kav_stricmp(name, tag) != 0) {
        err.printf("Expected block '%s' but found block '%s'", name, static_cast<const char*>(tag));
        return false;
    }
    std::strcpy(mBlockNames[mDepth], tag);
    mDepth++;
    return true;
}

// Properties are read and dropped, and inner blocks go to skip, which takes their ends with them,
// so the first end seen here belongs to the innermost open block. A caller may therefore stop
// reading a block between any two items. Reaching the end of the file first is a failure.
bool CReader::endBlock(String& err) {
    if (mPropertyOpen) {
        err = "Property stream already in use";
        return false;
    }
    if (mDepth < 1) {
        err = "No block to close";
        return false;
    }
    String tag;
    for (;;) {
        int kind = peek(tag, err);
        if (kind == eReaderProperty) {
            if (!beginProperty(err) || !endProperty(err)) {
                return false;
            }
        } else if (kind == eReaderBlockStart) {
            if (!skip(err)) {
                return false;
            }
        } else if (kind == eReaderBlockEnd) {
            readTag(tag, err);
            popBlock();
            return true;
        } else {
            return false;
        }
    }
}

// The returned stream is the reader's single mValue, so only one property can be open at a time.
// mPropertyOpen is set only once the value is decoded: after a null return there is nothing to
// end.
CInStream* CReader::beginProperty(String& err) {
    if (mPropertyOpen) {
        err = "Property stream already in use";
        return nullptr;
    }
    String tag;
    if (readTag(tag, err) != eReaderProperty) {
        err = "Next thing is not a property";
        return nullptr;
    }
    String valueErr;
    if (!readValue(valueErr)) {
        err.printf("Failed to read value for tag \"%s\". %s", static_cast<const char*>(tag),
                   static_cast<const char*>(valueErr));
        return nullptr;
    }
    mPropertyOpen = true;
    return &mValue;
}

bool CReader::endProperty(String& err) {
    if (!mPropertyOpen) {
        err = "Wasn't reading a property";
        return false;
    }
    mValue.close();
    mPropertyOpen = false;
    return true;
}

// mPropertyOpen stays unset; the value simply waits in mValue for the read_ methods. A name
// mismatch is noticed after the tag was consumed and before the value is read, so a caller unsure
// of the next name has to peek first.
bool CReader::expectPropertyTag(const char* name, String& err) {
    String tag;
    String local;
    if (readTag(tag, local) != eReaderProperty) {
        err.printf("Parse error. Next item is not a property. %s", static_cast<const char*>(local));
        return false;
    }
    if (name && __kav_stricmp(name, tag) != 0) {
        err.printf("Tag mis-match, found (\"%s\"), expecting (\"%s\")", static_cast<const char*>(tag), name);
        return false;
    }
    if (!readValue(local)) {
        err.printf("Failed to parse the value. %s", static_cast<const char*>(local));
        return false;
    }
    return true;
}

// Calls itself for each nested block. Every level goes through beginBlock, so the limit of 16 open
// blocks also bounds the recursion. Skipped values are still decoded, and a bad escape in one of
// them fails the skip.
bool CReader::skip(String& err) {
    String tag;
    int kind = peek(tag, err);
    if (kind == eReaderProperty) {
        return beginProperty(err) && endProperty(err);
    }
    if (kind != eReaderBlockStart) {
        err = "Next item is neither a block start nor a property";
        return false;
    }
    if (!beginBlock(nullptr, err)) {
        return false;
    }
    for (;;) {
        kind = peek(tag, err);
        if (kind == eReaderProperty) {
            if (!beginProperty(err) || !endProperty(err)) {
                return false;
            }
        } else if (kind == eReaderBlockStart) {
            if (!skip(err)) {
                return false;
            }
        } else if (kind == eReaderBlockEnd) {
            readTag(tag, err);
            popBlock();
            return true;
        } else if (kind == eReaderEndOfFile) {
            return true;
        } else {
            return false;
        }
    }
}

// The pattern of all read_ methods: the conversion runs only after the tag and value were read, so
// a wrong tag leaves out untouched.
bool CReader::read_int(const char* name, int* out, String& err) {
    return expectPropertyTag(name, err) && readText_int(mValue, out, err);
}

bool CReader::read_float(const char* name, float* out, String& err) {
    return expectPropertyTag(name, err) && readText_float(mValue, out, err);
}

bool CReader::read_bool(const char* name, bool* out, String& err) {
    return expectPropertyTag(name, err) && readText_bool(mValue, out, err);
}

bool CReader::read_cstring(const char* name, char* out, int capacity, String& err) {
    return expectPropertyTag(name, err) && readText_cstring(mValue, out, capacity, err);
}

bool CReader::read_HActor(const char* name, CEntityHandle<CActor>* out, String& err) {
    return expectPropertyTag(name, err) && readText_HActor(mValue, out, err);
}

bool CReader::read_String(const char* name, String* out, String& err) {
    return expectPropertyTag(name, err) && readText_String(mValue, out, err);
}

bool CReader::read_CVector(const char* name, CVector* out, String& err) {
    return expectPropertyTag(name, err) && readText_CVector(mValue, out, err);
}

bool CReader::read_CEulerAngles(const char* name, CEulerAngles* out, String& err, bool wrap) {
    return expectPropertyTag(name, err) && readText_CEulerAngles(mValue, out, err, wrap);
}
