// Debug log front ends, channel table and line assembler (see debug_print.h).
#include "engine/ground/diagnostics/debug_print.h"

#include "platform/os/os.h"

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>

const char* DEBUG_CHANNEL_GENERAL = "GENERAL";
const char* DEBUG_CHANNEL_SYSTEM = "SYSTEM";
const char* DEBUG_CHANNEL_AI = "AI";
const char* DEBUG_CHANNEL_NAVIGATION = "NAVIGATION";
const char* DEBUG_CHANNEL_SOUND = "SOUND";
const char* DEBUG_CHANNEL_CHARACTER = "CHARACTER";
const char* DEBUG_CHANNEL_MATERIAL = "MATERIAL";
const char* DEBUG_CHANNEL_TEXTURE = "TEXTURE";
const char* DEBUG_CHANNEL_FLARION = "FLARION";
const char* DEBUG_CHANNEL_MODEL = "MODEL";
const char* DEBUG_CHANNEL_SKELETON = "SKELETON";
const char* DEBUG_CHANNEL_SET = "SET";
const char* DEBUG_CHANNEL_SCRIPT = "SCRIPT";
const char* DEBUG_CHANNEL_FONT = "FONT";

int indentLevel = 0;

void osDebugPrint(const char* text) {
    OSReport("%s", text);
}

namespace {

constexpr int kMaxChannels = 20;
constexpr int kChannelNameSize = 32;
constexpr int kLineBufSize = 1024;
constexpr int kMaxLineChars = 1019;
constexpr int kFormatBufSize = 976;
constexpr int kSpacesPerIndent = 5;
// The deepest indentation a line shows: it leaves room for text, so a line that starts never
// fills with spaces alone. Deeper levels are still counted, so +1/-1 pairs stay balanced.
constexpr int kMaxShownIndent = (kMaxLineChars - 1) / kSpacesPerIndent;

struct SChannelStatus {
    char name[kChannelNameSize];
    int status;
};

SChannelStatus channelStatusList[kMaxChannels];
bool channelsInitialized = false;
char lineBuf[kLineBufSize];
int lineLength = 0;

void initChannels() {
    if (channelsInitialized) {
        return;
    }
    channelsInitialized = true;
    for (SChannelStatus& c : channelStatusList) {
        c.name[0] = 0;
        c.status = 3;
    }
}

SChannelStatus* findChannel(const char* name) {
    for (SChannelStatus& c : channelStatusList) {
        if (c.name[0] && std::strncmp(c.name, name, kChannelNameSize - 1) == 0 &&
            std::strlen(name) < kChannelNameSize) {
            return &c;
        }
    }
    return nullptr;
}

void feedLine(const char* channel, const char* text);

// The full-table message goes to GENERAL; when GENERAL itself is what cannot be added it goes
// straight to the report output, since sending it through GENERAL would try to add it again.
void reportTableFull(const char* name) {
    char message[kFormatBufSize];
    std::snprintf(message, sizeof(message),
                  "DEBUG CHANNELS ERROR: Debug channel status array is full!  Trying to add %s\n", name);
    if (findChannel(DEBUG_CHANNEL_GENERAL)) {
        feedLine(DEBUG_CHANNEL_GENERAL, message);
    } else {
        osDebugPrint(message);
    }
}

// Adds a channel with the given status; null when the table is full (the message is printed).
SChannelStatus* addChannel(const char* name, int status) {
    for (SChannelStatus& c : channelStatusList) {
        if (!c.name[0]) {
            std::snprintf(c.name, sizeof(c.name), "%s", name);
            c.status = status;
            return &c;
        }
    }
    reportTableFull(name);
    return nullptr;
}

void endLine(const char* channel) {
    lineBuf[lineLength++] = '\n';
    lineBuf[lineLength] = 0;
    if (channel) {
        SChannelStatus* c = findChannel(channel);
        if (c && (c->status & CHANNEL_STATUS_PRINT)) {
            osDebugPrint(lineBuf);
        }
    }
    lineLength = 0;
}

void feedLine(const char* channel, const char* text) {
    for (const char* p = text; *p; ++p) {
        char ch = *p;
        if (ch == '\r') {
            continue;
        }
        if (lineLength == 0) {
            int spaces = (indentLevel < kMaxShownIndent ? indentLevel : kMaxShownIndent) * kSpacesPerIndent;
            for (int i = 0; i < spaces; ++i) {
                lineBuf[lineLength++] = ' ';
            }
        }
        if (ch == '\n') {
            endLine(channel);
            continue;
        }
        if (lineLength >= kMaxLineChars) {
            // The pending character opens the next line.
            endLine(channel);
            --p;
            continue;
        }
        lineBuf[lineLength++] = ch;
    }
}

void formatTo(const char* channel, const char* function, const char* format, va_list args) {
    char buffer[kFormatBufSize];
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    buffer[kFormatBufSize - 1] = 0;
    debugPrintInternal(channel, function, buffer);
}

} // namespace

void setChannelStatus(const char* name, int status) {
    initChannels();
    if (!name) {
        return;
    }
    if (SChannelStatus* c = findChannel(name)) {
        c->status = status;
        return;
    }
    addChannel(name, status);
}

void debugPrintInternal(const char* channel, const char* /*function*/, const char* text) {
    initChannels();
    if (channel && !findChannel(channel)) {
        addChannel(channel, 3);
    }
    feedLine(channel, text);
}

void debugPrintIndent(int amount) {
    long long level = (long long)indentLevel + amount; // no wrap, however large the amount
    indentLevel = level < 0 ? 0 : level > INT_MAX ? INT_MAX : int(level);
}

void debugPrint(const char* text) {
    debugPrintInternal(DEBUG_CHANNEL_GENERAL, nullptr, text);
}

void debugPrintf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    formatTo(DEBUG_CHANNEL_GENERAL, nullptr, format, args);
    va_end(args);
}

void debugText(const char* channel, const char* format, ...) {
    va_list args;
    va_start(args, format);
    formatTo(channel, nullptr, format, args);
    va_end(args);
}

void debugTextFunc(const char* channel, const char* function, const char* format, ...) {
    va_list args;
    va_start(args, format);
    formatTo(channel, function, format, args);
    va_end(args);
}

void resetDebugChannels() {
    channelsInitialized = false;
    initChannels();
    lineLength = 0;
    indentLevel = 0;
}
