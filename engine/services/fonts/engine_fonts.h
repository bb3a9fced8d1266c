// The fonts the engine and the game draw text with, owned by the game object: the Roman font,
// the Asian font of the user-interface language (when it is one), and seven aliases of the
// Roman font by use. CGame loads them at start-up and frees them at shut-down.
#pragma once

class CBitFont;

extern CBitFont* gRomanFont;
extern CBitFont* gTraditionalChineseFonts;
extern CBitFont* gKoreanFonts;
extern CBitFont* gJapaneseFonts;
extern CBitFont* gDebugFont;
extern CBitFont* gTitleFont;
extern CBitFont* gHudFont;
extern CBitFont* gMediumFont;
extern CBitFont* gSmallFont;
extern CBitFont* gMatrixFont;
extern CBitFont* gEdFont;

// Names under "data", without ".fnt"; the Asian fonts add their page number 1.
extern const char* kRomanFontName;
extern const char* kTraditionalChineseFontName;
extern const char* kKoreanFontName;
extern const char* kJapaneseFontName;

extern float gFontScale; // the scale last applied to the fonts; 1.0 at start

// User-interface languages that choose a font of their own; every other value reads Roman.
constexpr int kUILanguageTraditionalChinese = 0;
constexpr int kUILanguageJapanese = 7;
constexpr int kUILanguageKorean = 8;
