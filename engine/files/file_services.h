// File-side services the start-up and shut-down orders call: the file system and archives, the
// message table, subtitles and the text depot (tweak variables: tweak_vars.h). Each does nothing yet.
#pragma once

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

void initMessage(const char* fileName);
void killMessage();
int getCurrentLanguage();
const char* getLanguageCode(int language);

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

