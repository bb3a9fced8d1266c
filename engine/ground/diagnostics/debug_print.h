// The engine's debug log: printf-style front ends over named channels. Lines are assembled,
// indented five spaces per level and sent to the console's report output for channels whose
// status has bit 0 set. Nothing here allocates, so out-of-memory paths can log.
#pragma once

extern const char* DEBUG_CHANNEL_GENERAL;
extern const char* DEBUG_CHANNEL_SYSTEM;
extern const char* DEBUG_CHANNEL_AI;
extern const char* DEBUG_CHANNEL_NAVIGATION;
extern const char* DEBUG_CHANNEL_SOUND;
extern const char* DEBUG_CHANNEL_CHARACTER;
extern const char* DEBUG_CHANNEL_MATERIAL;
extern const char* DEBUG_CHANNEL_TEXTURE;
extern const char* DEBUG_CHANNEL_FLARION;
extern const char* DEBUG_CHANNEL_MODEL;
extern const char* DEBUG_CHANNEL_SKELETON;
extern const char* DEBUG_CHANNEL_SET;
extern const char* DEBUG_CHANNEL_SCRIPT;
extern const char* DEBUG_CHANNEL_FONT;

constexpr int CHANNEL_STATUS_PRINT = 1;
constexpr int CHANNEL_STATUS_SEND = 2; // kept per channel; the line assembler does not read it

// 0 or more; five spaces a level. A line shows at most 203 levels (1,015 spaces), so that it
// keeps room for text however deep the level goes.
extern int indentLevel;

// Passes text unchanged to the report output; every debug channel ends here.
void osDebugPrint(const char* text);
void debugPrintIndent(int amount);
void debugPrint(const char* text);
void debugPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void debugText(const char* channel, const char* format, ...) __attribute__((format(printf, 2, 3)));
void debugTextFunc(const char* channel, const char* function, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// The channel output behind the front ends.
void setChannelStatus(const char* name, int status);
void debugPrintInternal(const char* channel, const char* function, const char* text);

// Test support: forget every channel and any partial line, indentation back to 0.
void resetDebugChannels();
