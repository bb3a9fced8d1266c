// The translated message table: the engine's and the game's fixed English texts looked up in
// the current language. Loaded once from "world\<language code>\msglist.txt"; a key the table
// lacks (or a missing table) stands for itself, so the English text shows.
//
// The file: six header lines (free text, version 0, free text, double-byte flag, free text,
// the double-byte font name in double quotes), then one entry a line: "key", "translation"
// with the escapes \t \n \' \\ \". At most 1,024 entries of at most 2,047 characters each.
#pragma once

#include "engine/files/text/language.h"

constexpr int kMaxMessages = 1024;
constexpr int kMaxMessageLength = 2048; // buffer size: 2,047 characters and the terminator

// Loads the table from `path` (below the disc root). False, with the table empty, when the file
// is missing, empty or cannot be opened; every format error is a fatal stop.
bool initMessage(const char* path);
// Frees the table; lookups return their keys again.
void killMessage();
// The translation of `key` (compared case-sensitively), or the key itself. The result lives
// until killMessage.
const char* messageLookup(const char* key);

// The header's double-byte fields, kept for the whole run.
int getMessageDoubleByteFlag();
const char* getMessageDoubleByteFont();
