// File-side services the start-up and shut-down orders call: the file system and archives, the
// message table, tweak variables, subtitles and the text depot. The file system, archives and
// tweak variables do nothing yet.
#pragma once

#include "engine/files/message_table.h"
#include "engine/files/subtitles.h"
#include "engine/files/text_depot.h"

class CInStream;

void initFileSystem();
void killFileInfoCache();

class CPod {
public:
    void kill();
};
extern CPod* gPod;
extern bool gUsePods;

class CGlobalVarTable {
public:
    void init();
    void kill();
    void loadIni();
};
extern CGlobalVarTable* gGVars;

