// The asynchronous load manager: background loads of file ranges into caller memory. Only the
// per-frame step exists so far; it does nothing until the manager is built.
#pragma once

class CAsyncLoadManager {
public:
    // Advances one of the active requests.
    void process();
};

extern CAsyncLoadManager* gAsyncLoadManager;
