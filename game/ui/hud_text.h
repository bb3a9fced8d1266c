// HUD text blocks: a text laid out in a box on screen. The text is split into lines that fit
// the box's width, the lines are grouped into pages that fit its height, and the lines of the
// current page are drawn with an outline, a colour, a font size and an anchor, each line about
// the box's horizontal centre. Screens build a block on the stack, `init` it with a translated
// text and `render` it in the same frame; layout runs again at every `init`.
//
// A text may carry tokens: tags inside it that stand for a fixed-width insert. A line holding
// token characters is queued on the game overlay byte by byte instead of drawn at once.
#pragma once

#include "engine/ground/strings/kvarray.h"
#include "game/core/draw_2d.h"
#include "game/ui/str8.h"

#include <cstdint>

class CBitFont;

// How a block is laid out and drawn.
struct TextParams {
    CBitFont* font = nullptr; // not owned
    uint32_t reserved = 0;    // handed to the splitter, which ignores it
    EAnchorPoint anchor = eAnchorTopLeft;
    float fontSize = 0.0f; // 0 means 6.0
    uint32_t colour = 0xFFFFFFFFu;
    uint32_t shadowColour = 0xFFFFFFFFu;
    // When both are non-zero the font's scale is set to scaleX while the block measures and draws.
    float scaleX = 0.0f, scaleY = 0.0f;
    // The wrap width is right - left, the page height bottom - top.
    int32_t left = 0, top = 0, right = 65536, bottom = 65536;
};

struct STextToken {
    STextToken() = default;
    Str8 tag;           // marks the token in a text; never empty
    uint32_t word1 = 0; // copied, never read
    int32_t width = 0;  // pixels the token takes on its line
    uint32_t word2 = 0; // copied, never read
};

class HUDText {
  public:
    HUDText();
    ~HUDText();
    HUDText(const HUDText&) = delete;
    HUDText& operator=(const HUDText&) = delete;

    // Copies the tokens, the text (null counts as "") and the params and lays the text out.
    // False only when the token copies cannot be allocated (the block then has none).
    bool init(const char* text, const TextParams& params, const STextToken* tokens, int tokenCount, float value);
    // Draws the lines of the current page.
    void render();
    // Queues one line that may hold tokens on the game overlay and moves y down one line.
    void renderLineWithTokens(const Str8& line, int& y);
    // Empties the text and the lines; page 0 of 0.
    void clear();

    Array<Str8> mLines;
    Str8 mText;
    TextParams mParams;
    STextToken* mTokens = nullptr; // owned copies
    int mTokenCount = 0;
    int mCurrentPage = 0; // the owner may set it
    int mLinesPerPage = 1;
    int mPageCount = 0;
    float mSavedScale = 0.0f;
    float mOpacity = 1.0f; // multiplies the alpha of both colours when drawing
    float mValue = 1.0f;   // kept from init, not used

  private:
    void freeTokens();
    float drawSize() const;
    uint32_t withOpacity(uint32_t colour) const;
    bool hasTokenCharacter(const Str8& line) const;
};

// Lines that fit `width` at the font size (6.0 when 0), breaking after white space where it
// can, inside a word where it must; every line trimmed. An empty text gives no line.
void SplitText(CBitFont* font, uint32_t reserved, const char* text, int width, Array<Str8>& lines, float size);
// The same with tokens, at the font's current size and without character spacing. Line breaks
// stay on their lines as "\n"; an empty text gives one empty line.
void SplitText(CBitFont* font, uint32_t reserved, const char* text, int width, const STextToken* tokens, int tokenCount,
               Array<Str8>& lines, float size);

// The game overlay's queue of outlined raw text, which the overlay batch defines: token lines
// are queued there byte by byte.
void queueOverlayTextWithShadow(CBitFont* font, const char* text, float x, float y, unsigned colour,
                                unsigned shadowColour, float size, EAnchorPoint anchor, int distance);
