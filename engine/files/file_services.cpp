// File-side services (see file_services.h).
#include "engine/files/file_services.h"

#include "engine/runtime/console_services.h"

namespace {
CPod ourPod;
} // namespace

CPod* gPod = &ourPod;
bool gUsePods = false;

void initFileSystem() {}
void killFileInfoCache() {}
void CPod::kill() {}
void initMessage(const char*) {}
void killMessage() {}
int getCurrentLanguage() { return getInitialLanguage(); }

const char* getLanguageCode(int language) {
    // The codes of the languages the two regions map to.
    switch (language) {
    case 4: return "it";
    case 5: return "de";
    case 6: return "ja";
    case 8: return "nl";
    case 15: return "en-US";
    case 16: return "en-GB";
    case 17: return "fr-FR";
    case 18: return "fr-CA";
    case 19: return "es-MX";
    case 20: return "es-ES";
    default: return "en-US";
    }
}

void CSubtitleCache::init() {}
void CSubtitleCache::kill() {}
void CSubtitleCache::packageHandler__sub(int, const char*, CInStream&) {}
void CTextDepot::init() {}
void CTextDepot::kill() {}
