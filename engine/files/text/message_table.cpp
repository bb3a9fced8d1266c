// The translated message table (see message_table.h).
#include "engine/files/text/message_table.h"

#include "engine/files/archive/file_info.h"
#include "engine/files/stream/stream_file.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/diagnostics/fatal.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace {

const char* tagList[kMaxMessages];
const char* textList[kMaxMessages];
int messageCount = 0;
char* memBlock = nullptr;
int doubleByteFlag = 0;
char doubleByteFont[256] = {};

constexpr int kFirstEntryLine = 7;

bool isMessageSpace(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

void skipWhitespace(CInStream& in) {
    while (isMessageSpace(in.peek())) {
        in.getChar();
    }
}

// One quoted string of an entry into buffer (size bytes); returns the closing quote.
int readString(CInStreamFile& file, char* buffer, int size, int line) {
    skipWhitespace(file);
    if (file.getChar() != '"') {
        GTFO("Error reading message file on line %d", line);
    }
    int length = 0;
    for (;;) {
        int c = file.getChar();
        if (c < 32) { // the end of the data (negative) or a control character
            GTFO("Error reading message file on line %d", line);
        }
        if (c == '"') {
            break;
        }
        if (c == '\\') {
            int e = file.getChar();
            switch (e) {
            case 't':
                c = '\t';
                break;
            case 'n':
                c = '\n';
                break;
            case '\'':
            case '\\':
            case '"':
                c = e;
                break;
            default:
                GTFO("Unknown character escape sequence \\%c in message file on line %d", e < 0 ? '?' : e, line);
            }
        }
        if (length >= size - 1) {
            GTFO("Message too long on line %d", line);
        }
        buffer[length++] = char(c);
    }
    buffer[length] = 0;
    return '"';
}

// The separator between key and text: a comma directly after the key, then optional
// whitespace. A missing comma is allowed (whitespace alone separates).
void skipSeparator(CInStream& in) {
    if (in.peek() == ',') {
        in.getChar();
        skipWhitespace(in);
    }
}

// A header line holding a decimal integer; false when it holds none.
bool readHeaderInt(CInStream& in, int* out) {
    char line[256];
    if (in.getLine(line, sizeof(line)) < 0) {
        return false;
    }
    return std::sscanf(line, "%d", out) == 1;
}

// The font name between double quotes, cut to the field's 255 characters.
void readHeaderFont(CInStream& in) {
    char line[kMaxMessageLength];
    doubleByteFont[0] = 0;
    if (in.getLine(line, sizeof(line)) < 0) {
        return;
    }
    const char* open = std::strchr(line, '"');
    if (!open) {
        return;
    }
    const char* close = std::strchr(open + 1, '"');
    if (!close || close == open + 1) {
        return; // the scan needs at least one character between the quotes
    }
    size_t n = size_t(close - open - 1);
    if (n > sizeof(doubleByteFont) - 1) {
        n = sizeof(doubleByteFont) - 1;
    }
    std::memcpy(doubleByteFont, open + 1, n);
    doubleByteFont[n] = 0;
}

// One pass over the entries. Pass 0 counts and sums the bytes; pass 1 stores.
int readEntries(CInStreamFile& file, int start, int end, int pass, const char* path, char* key, char* text) {
    file.seek(start, 0);
    int count = 0;
    int total = 0;
    char* out = memBlock;
    for (;;) {
        skipWhitespace(file);
        int position = file.tell();
        if (position < 0 || position >= end || file.peek() < 0) {
            break;
        }
        if (count >= kMaxMessages) {
            GTFO("Too many messages in %s", path);
        }
        int line = kFirstEntryLine + count;
        readString(file, key, kMaxMessageLength, line);
        skipSeparator(file);
        readString(file, text, kMaxMessageLength, line);
        int keyLength = int(std::strlen(key));
        int textLength = int(std::strlen(text));
        if (pass == 0) {
            total += keyLength + textLength + 2;
        } else {
            std::memcpy(out, key, size_t(keyLength) + 1);
            tagList[messageCount] = out;
            out += keyLength + 1;
            std::memcpy(out, text, size_t(textLength) + 1);
            textList[messageCount] = out;
            out += textLength + 1;
            messageCount++;
        }
        count++;
    }
    return total;
}

// Ascending byte order; entries with equal keys stay.
void sortEntries() {
    for (int i = 0; i < messageCount - 1; i++) {
        for (int j = i + 1; j < messageCount; j++) {
            if (std::strcmp(tagList[i], tagList[j]) > 0) {
                const char* t = tagList[i];
                tagList[i] = tagList[j];
                tagList[j] = t;
                t = textList[i];
                textList[i] = textList[j];
                textList[j] = t;
            }
        }
    }
}

} // namespace

bool initMessage(const char* path) {
    // The fatal stop sits below the text layer: it asks for its one translation through a hook.
    setGTFOMessageLookupHook(messageLookup);
    killMessage();
    int length = dosFileLength(nullptr, path);
    if (length < 1) {
        return false;
    }
    CInStreamFile file;
    if (!file.open(path, eFileModeBinary)) {
        return false;
    }
    debugPrintf("Loading localized string table %s...\n", path);
    int end = file.tell() + length;

    char line[256];
    int version = -1;
    file.getLine(line, 255);
    bool versionRead = readHeaderInt(file, &version);
    file.getLine(line, 255);
    readHeaderInt(file, &doubleByteFlag);
    if (!versionRead || version != 0) {
        GTFO("Unknown message file version");
    }
    file.getLine(line, 255);
    readHeaderFont(file);
    int start = file.tell();

    // Key and text buffers are too big for the stack of a console thread; the holder frees
    // them on every way out, a fatal stop unwinding through here included.
    std::unique_ptr<char[]> buffers(new (std::nothrow) char[kMaxMessageLength * 2]);
    if (!buffers) {
        GTFO("Out of memory");
    }
    char* key = buffers.get();
    char* text = key + kMaxMessageLength;

    int total = readEntries(file, start, end, 0, path, key, text);
    // A table with no entries needs no block (and a zero-size request would be refused).
    if (total > 0) {
        memBlock = new (std::nothrow) char[total];
        if (!memBlock) {
            GTFO("Out of memory");
        }
        readEntries(file, start, end, 1, path, key, text);
    }
    file.close();
    debugPrintf("    Loaded %d strings from %s OK.\n", messageCount, path);
    sortEntries();
    return true;
}

void killMessage() {
    delete[] memBlock;
    memBlock = nullptr;
    messageCount = 0;
    doubleByteFlag = 0;
}

const char* messageLookup(const char* key) {
    if (!key) {
        return key;
    }
    int low = 0;
    int high = messageCount - 1;
    while (low <= high) {
        int middle = (low + high) / 2;
        int c = std::strcmp(key, tagList[middle]);
        if (c == 0) {
            return textList[middle];
        }
        if (c < 0) {
            high = middle - 1;
        } else {
            low = middle + 1;
        }
    }
    return key;
}

int getMessageDoubleByteFlag() {
    return doubleByteFlag;
}
const char* getMessageDoubleByteFont() {
    return doubleByteFont;
}
