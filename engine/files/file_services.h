// File-side services the start-up and shut-down orders call: the file system and archives, the
// message table, tweak variables, subtitles and the text depot. Each does nothing yet.
#pragma once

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

