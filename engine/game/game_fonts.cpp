// The game object loads, caches, scales and frees the engine fonts (engine/services/fonts/engine_fonts.h).
#include "engine/game/game.h"
#include "engine/game/game_hooks.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/render/backend/wiirend.h"
#include "engine/render/font.h"
#include "engine/services/fonts/engine_fonts.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <new>

namespace {

// The Asian font of a language: the name with its page number 1.
CBitFont* loadPagedFont(CGame& game, const char* name) {
    // A base name of "Font" becomes "Font1", and loadFont then adds the extension to that.
    char paged[64];
    std::snprintf(paged, sizeof paged, "%s%i", name, 1);
    return game.loadFont(paged);
}

} // namespace

void CGame::initFonts() {
    // The language must be known before any font is loaded, as it decides which Asian font, if
    // any, joins the Roman one.
    int language = gGameHooks->setTheLanguageAndLoadTheLanguageFiles();
    gRomanFont = loadFont(kRomanFontName);
    gTraditionalChineseFonts =
        language == kUILanguageTraditionalChinese ? loadPagedFont(*this, kTraditionalChineseFontName) : nullptr;
    gKoreanFonts = language == kUILanguageKorean ? loadPagedFont(*this, kKoreanFontName) : nullptr;
    gJapaneseFonts = language == kUILanguageJapanese ? loadPagedFont(*this, kJapaneseFontName) : nullptr;
    // These seven are further names for the one Roman font, not fonts of their own, so only
    // gRomanFont may be deleted.
    gDebugFont = gTitleFont = gHudFont = gMediumFont = gSmallFont = gMatrixFont = gEdFont = gRomanFont;
    gGameHooks->applyLoadedFontsToLanguageCharacterMaps();
}

// The caller owns the returned font; killFonts deletes those loaded at start-up. The lines after
// each GTFO use the font without another test, so they count on that call not returning.
CBitFont* CGame::loadFont(const char* name) {
    char file[128];
    std::snprintf(file, sizeof file, "%s.fnt", name);
    CBitFont* font = new (std::nothrow) CBitFont;
    if (!font) {
        GTFO("Could not allocate memory for font %s.", file);
    }
    String error;
    CStrList warnings;
    if (!font->loadFnt(file, error, warnings)) {
        GTFO("Could not load font %s.", file);
    }
    font->setSpaceWidth(15);
    return font;
}

void CGame::killFonts() {
    // The addresses are noted before anything is deleted, so the aliases can be compared with
    // them. An alias pointing at a font outside this list is not matched.
    CBitFont* const loaded[] = {gRomanFont, gTraditionalChineseFonts, gKoreanFonts, gJapaneseFonts};
    // Every alias of a deleted font goes too, not only the ones the start-up's order names: a
    // later cacheFonts() or drawing through a stale alias would reach freed memory.
    for (CBitFont** alias : {&gDebugFont, &gTitleFont, &gHudFont, &gMediumFont, &gSmallFont, &gMatrixFont, &gEdFont}) {
        if (std::find(std::begin(loaded), std::end(loaded), *alias) != std::end(loaded)) {
            *alias = nullptr;
        }
    }
    for (CBitFont** f : {&gRomanFont, &gTraditionalChineseFonts, &gKoreanFonts, &gJapaneseFonts}) {
        delete *f;
        *f = nullptr;
    }
    gMediumFont = nullptr;
    gEdFont = nullptr;
}

void CGame::cacheFonts() {
    // The Asian fonts not chosen are null and skipped. After initFonts the debug font is the Roman
    // font, so that object is visited twice.
    for (CBitFont* f : {gDebugFont, gRomanFont, gKoreanFonts, gTraditionalChineseFonts, gJapaneseFonts}) {
        if (f) {
            f->cache();
        }
    }
    scaleFontsToScreenResolution();
}

void CGame::scaleFontsToScreenResolution() {
    // The smaller ratio wins, so text laid out for 640 by 360 fits both ways: 1280 by 720 gives 2,
    // while 640 by 480 gives min(1, 1.33) = 1. The casts keep the division from dropping its
    // fraction.
    gFontScale = std::min(float(PIXX) / 640.0f, float(PIXY) / 360.0f);
    for (CBitFont* f : {gTitleFont, gHudFont, gMediumFont, gSmallFont, gMatrixFont, gDebugFont, gRomanFont}) {
        if (f) {
            f->setScale(gFontScale);
        }
    }
}
