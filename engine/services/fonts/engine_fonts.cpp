// The engine fonts (see engine_fonts.h); the game object fills them (engine/game/game_fonts.cpp).
#include "engine/services/fonts/engine_fonts.h"

// Defines the shared font pointers, which stay null until the game object fills them, together
// with the font names and the scale.
CBitFont* gRomanFont = nullptr;
CBitFont* gTraditionalChineseFonts = nullptr;
CBitFont* gKoreanFonts = nullptr;
CBitFont* gJapaneseFonts = nullptr;
CBitFont* gDebugFont = nullptr;
CBitFont* gTitleFont = nullptr;
CBitFont* gHudFont = nullptr;
CBitFont* gMediumFont = nullptr;
CBitFont* gSmallFont = nullptr;
CBitFont* gMatrixFont = nullptr;
CBitFont* gEdFont = nullptr;

// Only the characters are const; the pointer itself can be redirected at run time.
const char* kRomanFontName = "ui\\FontRoman";
const char* kTraditionalChineseFontName = "ui\\FontChinese";
const char* kKoreanFontName = "ui\\FontKorean";
const char* kJapaneseFontName = "ui\\FontJapanese";

float gFontScale = 1.0f;
