// File-side services the start-up and shut-down orders call: the file system and archives
// (from their own headers), the message table, tweak variables, subtitles and the text depot.
// Those declared here do nothing yet.
#pragma once

#include "engine/files/file_info.h"
#include "engine/files/message_table.h"
#include "engine/files/pod_archive.h"
#include "engine/files/staging.h"

class CInStream;

void initMessage(const char* fileName);
void killMessage();

class CGlobalVarTable {
public:
    void init();
    void kill();
    void loadIni();
};
extern CGlobalVarTable* gGVars;

class CSubtitleCache {
public:
    static void init();
    static void kill();
    static void packageHandler__sub(int size, const char* name, CInStream& stream);
};

class CTextDepot {
public:
    static void init();
    static void kill();
};

