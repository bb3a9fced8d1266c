// Profiling tags (see profile.h).
#include "engine/runtime/diagnostics/profile.h"

ProfileTag* profileTagListFirst = nullptr;
int gProfileStatus = 0;

ProfileTag::ProfileTag(const char* name) : mName(name), mId(0), mNext(nullptr) {
    ProfileTag** link = &profileTagListFirst;
    while (*link) {
        link = &(*link)->mNext;
        ++mId;
    }
    *link = this;
}

void profileLogEvent(int) {}
