// File-side services the start-up and shut-down orders call: the file system and archives, the
// message table, subtitles and the text depot (tweak variables: tweak_vars.h). The file system
// and archives do nothing yet.
#pragma once

#include "engine/files/message_table.h"
#include "engine/files/subtitles.h"
#include "engine/files/text_depot.h"
#include "engine/files/tweak_vars.h"

class CInStream;

void initFileSystem();
void killFileInfoCache();

class CPod {
public:
    void kill();
};
extern CPod* gPod;
extern bool gUsePods;
