// Language and platform codes (see language.h).
#include "engine/files/text/language.h"

#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/os/os_services.h"

namespace {

const char* const kLanguageCodes[] = {
    "??", "en-US", "??", "??", "it",    "de",    "ja",    "pt",    "nl",    "ko",    "cs",
    "hu", "pl",    "ru", "ch", "en-US", "en-GB", "fr-FR", "fr-CA", "es-MX", "es-ES",
};
constexpr int kLanguageCodeCount = int(sizeof(kLanguageCodes) / sizeof(kLanguageCodes[0]));

struct SPlatformRow {
    const char* code;
    const char* name;
};
const SPlatformRow kPlatforms[] = {
    {"W32", "Microsoft Windows PC"},      {"MAC", "Apple Mac OS"},
    {"PS2", "Sony PlayStation 2"},        {"XBX", "Microsoft Xbox"},
    {"GCB", "Nintendo GameCube"},         {"XB2", "Microsoft Xbox 360"},
    {"PSP", "Sony PlayStation Portable"}, {"EDT", "Vantorel Engine Editor"},
    {"PS3", "Sony PlayStation 3"},        {"WII", "Nintendo Wii"},
};
constexpr int kPlatformCount = int(sizeof(kPlatforms) / sizeof(kPlatforms[0]));

const SPlatformRow& platformRow(EPlatform platform) {
    // Platform values start at 1 and rows at 0: 10 selects the last row, index 9, while 0 becomes
    // -1 and is caught below.
    int index = int(platform) - 1;
    if (index < 0 || index >= kPlatformCount) {
        GTFO("Unknown platform");
    }
    return kPlatforms[index];
}

} // namespace

const char* getLanguageCode(ELanguage language) {
    int index = int(language);
    // Both bounds are tested because the enum can carry any int, such as a console setting cast
    // without a check.
    return index >= 0 && index < kLanguageCodeCount ? kLanguageCodes[index] : "??";
}

ELanguage getCurrentLanguage() {
    // Read on first use rather than during static start-up: the console setting comes from
    // the program's settings, which are parsed after static initialisation.
    static ELanguage currentLanguage = ELanguage(getInitialLanguage());
    return currentLanguage;
}

const char* getPlatformCode(EPlatform platform) {
    return platformRow(platform).code;
}
const char* getPlatformName(EPlatform platform) {
    return platformRow(platform).name;
}
