// Asynchronous load manager placeholder (see async_load_manager.h).
#include "engine/files/async_load_manager.h"

namespace {
CAsyncLoadManager ourAsyncLoadManager;
}

CAsyncLoadManager* gAsyncLoadManager = &ourAsyncLoadManager;

void CAsyncLoadManager::process() {}
