// File-side services (see file_services.h).
#include "engine/files/file_services.h"

namespace {
CGlobalVarTable ourGVars;
} // namespace

CGlobalVarTable* gGVars = &ourGVars;

void initMessage(const char*) {}
void killMessage() {}

void CGlobalVarTable::init() {}
void CGlobalVarTable::kill() {}
void CGlobalVarTable::loadIni() {}
void CSubtitleCache::init() {}
void CSubtitleCache::kill() {}
void CSubtitleCache::packageHandler__sub(int, const char*, CInStream&) {}
void CTextDepot::init() {}
void CTextDepot::kill() {}
