// The translated message table: fixed English texts looked up in the current language, and
// the language and platform codes used in file names.
#pragma once

// The engine's languages; the values index the language-code table.
enum ELanguage : int {
    eLanguageUnknown = 0,
    eLanguageEnglish = 1,
};

// The platforms the engine's data names; this console is ePlatformWii.
enum EPlatform : int {
    ePlatformWii = 10,
};

// The translation of `key`, or the key itself when the table lacks it.
const char* messageLookup(const char* key);

// "en-US", "de", ...; "??" for values without a code.
const char* getLanguageCode(ELanguage language);
// The language of this run, from the console's language setting.
ELanguage getCurrentLanguage();
// "WII", "W32", ...; any other value is a fatal stop "Unknown platform".
const char* getPlatformCode(EPlatform platform);
const char* getPlatformName(EPlatform platform);
