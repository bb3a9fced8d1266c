// The engine's languages and platforms, with the codes that file names carry ("en-GB",
// "WII"). The language of a run comes from the console's language setting.
#pragma once

// Values index the language-code table; 2, 3 and 21 on have no code ("??").
enum ELanguage : int {
    eLanguageUnknown = 0,
    eLanguageEnglish = 1, // "en-US": the fallback of localized data
    eLanguageItalian = 4,
    eLanguageGerman = 5,
    eLanguageJapanese = 6,
    eLanguagePortuguese = 7,
    eLanguageDutch = 8,
    eLanguageKorean = 9,
    eLanguageCzech = 10,
    eLanguageHungarian = 11,
    eLanguagePolish = 12,
    eLanguageRussian = 13,
    eLanguageChinese = 14,
    eLanguageEnglishUS = 15,
    eLanguageEnglishUK = 16,
    eLanguageFrenchFrance = 17,
    eLanguageFrenchCanada = 18,
    eLanguageSpanishMexico = 19,
    eLanguageSpanishSpain = 20,
};

enum EPlatform : int {
    ePlatformWindows = 1,
    ePlatformMac = 2,
    ePlatformPS2 = 3,
    ePlatformXbox = 4,
    ePlatformGameCube = 5,
    ePlatformXbox360 = 6,
    ePlatformPSP = 7,
    ePlatformEditor = 8,
    ePlatformPS3 = 9,
    ePlatformWii = 10, // this console
};

// "en-US", "de", ...; "??" for values without a code.
const char* getLanguageCode(ELanguage language);
// The language of this run, read once from the console's language setting and fixed after.
ELanguage getCurrentLanguage();
// "WII", "W32", ... and "Nintendo Wii", ...; any other value is the fatal stop
// "Unknown platform".
const char* getPlatformCode(EPlatform platform);
const char* getPlatformName(EPlatform platform);
