// File-side services (see file_services.h).
#include "engine/files/file_services.h"

#include "engine/runtime/console_services.h"

namespace {
CPod ourPod;
CGlobalVarTable ourGVars;
} // namespace

CPod* gPod = &ourPod;
bool gUsePods = false;
CGlobalVarTable* gGVars = &ourGVars;

void initFileSystem() {}
void killFileInfoCache() {}
void CPod::kill() {}
void CGlobalVarTable::init() {}
void CGlobalVarTable::kill() {}
void CGlobalVarTable::loadIni() {}
