// HUD text blocks (see hud_text.h).
#include "game/ui/hud_text.h"

#include "engine/ground/diagnostics/debug_print.h"
#include "engine/render/font.h"
#include "game/ui/saved_font_state.h"

#include <cstring>
#include <new>

namespace {

constexpr float kDefaultFontSize = 6.0f;
// The most bytes looked at for one line, so a long run without a break still ends its line after
// 1024 bytes.
constexpr size_t kScanLimit = 1024;
constexpr int kOutlineDistance = 2;

// Pixel widths are rounded as w + 0.5 truncated toward zero.
int roundWidth(float w) {
    return int(w + 0.5f);
}

// Each byte is measured on its own.
float byteWidth(const CBitFont* font, char c) {
    const char one[4] = {c, 0, 0, 0};
    return font->getCharWidth(one);
}

// The first token whose whole tag starts at p, or null.
const STextToken* tokenAt(const char* p, const STextToken* tokens, int tokenCount) {
    // The order of the tokens matters: with tags "A" and "AB" in that order, the text "AB" matches
    // "A". Empty tags are skipped because they would match everywhere and move the callers on by 0
    // bytes.
    for (int t = 0; t < tokenCount; ++t) {
        const Str8& tag = tokens[t].tag;
        if (tag.length() > 0 && std::strncmp(p, tag.c_str(), tag.length()) == 0) {
            return &tokens[t];
        }
    }
    return nullptr;
}

bool isLineBreak(char c) {
    return c == '\r' || c == '\n';
}

} // namespace

// Lines are added to what the array already holds, so callers empty it first. Each round measures
// ahead to find how many bytes fit, then chooses two lengths: `take`, the bytes kept on the line,
// and `resume`, the bytes consumed from the text.
void SplitText(CBitFont* font, uint32_t, const char* text, int width, Array<Str8>& lines, float size) {
    if (!font || !text) {
        return;
    }
    SavedFontState saved(font);
    font->setFontSize(size == 0.0f ? kDefaultFontSize : size);
    const int spacing = roundWidth(float(font->charSpacing) * font->scale);
    const char* p = text;
    size_t remaining = std::strlen(text);
    while (remaining > 0) {
        // The break that ends a line of text is consumed with that line further down, so a "\n"
        // met here stands for an empty line.
        if (*p == '\n') {
            lines.add();
            ++p;
            --remaining;
            continue;
        }
        const size_t scanned = remaining < kScanLimit ? remaining : kScanLimit;
        int lineWidth = 0;
        size_t lastFit = 0;
        bool over = false;
        for (size_t i = 0; i < scanned; ++i) {
            const char c = p[i];
            if (c == '\n') {
                break;
            }
            if (c == '\r') {
                // Counts the "\r" of a "\r\n" into the line, where trim removes it. For "A\r\nB"
                // the line takes 2 bytes and the "\n" is skipped below, so the next line starts at
                // "B". The width test keeps out a "\r" that lies beyond the bytes that fit.
                if (lineWidth <= width && i + 1 < scanned && p[i + 1] == '\n') {
                    ++lastFit;
                }
                break;
            }
            // Spacing goes between bytes, so none is added before the first.
            if (i > 0) {
                lineWidth += spacing;
            }
            lineWidth += roundWidth(byteWidth(font, c));
            if (lineWidth <= width) {
                lastFit = i;
            } else {
                over = true;
            }
        }
        // At least one byte, so that a character wider than the box still moves on.
        const size_t count = lastFit + 1;
        size_t take = count, resume = count;
        if (count < scanned) {
            if (Str8::isWhiteSpace(p[count - 1]) || Str8::isWhiteSpace(p[count])) {
                // Only a line wrapped by width swallows the spaces after it. A line break behind
                // those spaces is then taken too, so it does not add an empty line.
                if (over) {
                    while (resume < remaining && p[resume] == ' ') {
                        ++resume;
                    }
                }
                if (resume < remaining && isLineBreak(p[resume])) {
                    // "\r\n" or "\n\r" counts as one break, "\n\n" as two. Reading one byte ahead
                    // is allowed because resume is below remaining, so at worst it meets the
                    // terminator.
                    const bool pair = isLineBreak(p[resume + 1]) && p[resume + 1] != p[resume];
                    resume += pair ? 2 : 1;
                }
            } else {
                // Inside a word: back to the nearest white space, else the word is cut.
                for (size_t k = count; k-- > 0;) {
                    // If "hello wo" fits out of "hello world", the search runs back from the "o"
                    // to the space at index 5: 6 bytes are taken, trimmed to "hello", and the next
                    // line starts at "world".
                    if (Str8::isWhiteSpace(p[k])) {
                        take = resume = k + 1;
                        break;
                    }
                }
            }
        }
        Str8& line = lines.add();
        line.set(p, uint32_t(take));
        line.trim();
        p += resume;
        remaining -= resume;
    }
}

// Adds byte by byte and tests the width before the next byte, so a line is wound back only after
// it has gone over. A line that goes over with its last byte before a line break or the end of the
// text therefore stays as it is. The line holds exactly the text's bytes from lineStart on, tags
// included, which lets an offset in the line serve as an offset in the text.
void SplitText(CBitFont* font, uint32_t, const char* text, int width, const STextToken* tokens, int tokenCount,
               Array<Str8>& lines, float) {
    if (!font) {
        return;
    }
    if (!text) {
        text = "";
    }
    const char* lineStart = text;
    Str8* line = &lines.add();
    line->set("");
    int lineWidth = 0;
    auto nextLine = [&](const char* start) {
        lineStart = start;
        line = &lines.add();
        line->set("");
        lineWidth = 0;
    };
    for (const char* p = text; *p;) {
        if (isLineBreak(*p)) {
            line->append("\n");
            nextLine(p + 1);
            ++p;
            continue;
        }
        // The length test lets an empty line take a byte even when the width is negative; without
        // it the loop would add empty lines forever.
        if (lineWidth > width && line->length() > 0) {
            // Back to the last white space of the line, the current byte included; without
            // one the line keeps its first half (at least one byte, so reading moves on).
            uint32_t keep;
            const char* resume;
            if (Str8::isWhiteSpace(*p)) {
                keep = line->length();
                resume = p + 1;
            } else {
                uint32_t k = line->length();
                while (k > 0 && !Str8::isWhiteSpace(line->c_str()[k - 1])) {
                    --k;
                }
                if (k > 0) {
                    // Line "one tw" with "o" next: k stops at 4, so "one" is kept without its
                    // space and reading resumes at "two".
                    keep = k - 1;
                    resume = lineStart + k;
                } else {
                    // "abcde" without white space keeps "ab" and resumes at "c".
                    keep = line->length() / 2 > 0 ? line->length() / 2 : 1;
                    resume = lineStart + keep;
                }
            }
            // The line must be shortened before nextLine, which points `line` at a new entry.
            line->set(line->c_str(), keep);
            nextLine(resume);
            p = resume;
            continue;
        }
        if (const STextToken* token = tokenAt(p, tokens, tokenCount)) {
            line->append(token->tag.c_str());
            // The insert's width counts, not the width of the tag's characters.
            lineWidth += token->width;
            p += token->tag.length();
            continue;
        }
        const char one[2] = {*p, 0};
        line->append(one);
        lineWidth += roundWidth(byteWidth(font, *p));
        ++p;
    }
}

HUDText::HUDText() {
    mParams = TextParams();
}

HUDText::~HUDText() {
    freeTokens();
}

void HUDText::freeTokens() {
    delete[] mTokens;
    mTokens = nullptr;
    mTokenCount = 0;
}

// The old tokens are freed first, so `tokens` must not point at this block's own mTokens. If the
// copies cannot be allocated, the text is still laid out, as plain text. mCurrentPage is left
// alone, so a page set by the owner survives a new init.
bool HUDText::init(const char* text, const TextParams& params, const STextToken* tokens, int tokenCount, float value) {
    freeTokens();
    bool ok = true;
    if (tokens && tokenCount > 0) {
        mTokens = new (std::nothrow) STextToken[size_t(tokenCount)];
        if (mTokens) {
            mTokenCount = tokenCount;
            for (int i = 0; i < tokenCount; ++i) {
                mTokens[i].tag.set(tokens[i].tag.c_str(), tokens[i].tag.length());
                mTokens[i].word1 = tokens[i].word1;
                mTokens[i].width = tokens[i].width;
                mTokens[i].word2 = tokens[i].word2;
            }
        } else {
            ok = false;
        }
    }
    mText.set(text);
    mParams = params;
    mValue = value;
    mLines.n(0);
    mLinesPerPage = 1;
    mPageCount = 0;
    CBitFont* font = mParams.font;
    if (!font) {
        return ok; // nothing can be measured: no lines
    }
    SavedFontState saved(font);
    mSavedScale = font->scale;
    if (mParams.scaleX != 0.0f && mParams.scaleY != 0.0f) {
        font->setScale(mParams.scaleX);
    }
    const int width = mParams.right - mParams.left;
    // The choice also decides an empty text: with tokens it gives one empty line and so one page,
    // without them no line and no page.
    if (mTokenCount > 0) {
        SplitText(font, mParams.reserved, mText.c_str(), width, mTokens, mTokenCount, mLines, mParams.fontSize);
    } else {
        SplitText(font, mParams.reserved, mText.c_str(), width, mLines, mParams.fontSize);
    }
    const int lineHeight = font->lineHeight;
    mLinesPerPage = lineHeight > 0 ? (mParams.bottom - mParams.top) / lineHeight : 1;
    // Keeps the division below from dividing by 0 when the box is lower than one line.
    if (mLinesPerPage < 1) {
        mLinesPerPage = 1;
    }
    // Rounds up: 7 lines at 3 a page give 6 / 3 + 1 = 3 pages.
    mPageCount = mLines.mCount > 0 ? (mLines.mCount - 1) / mLinesPerPage + 1 : 0;
    return ok;
}

float HUDText::drawSize() const {
    return mParams.fontSize == 0.0f ? kDefaultFontSize : mParams.fontSize;
}

// The colour's own top byte is discarded and the opacity alone sets the alpha: 0.5 gives 128, or
// 0x80. Values outside 0 to 1 are clamped.
uint32_t HUDText::withOpacity(uint32_t colour) const {
    int alpha = int(255.0f * mOpacity + 0.5f);
    alpha = alpha < 0 ? 0 : alpha > 255 ? 255 : alpha;
    return (colour & 0x00FFFFFFu) | (uint32_t(alpha) << 24);
}

// Tests for single characters of a tag, not whole tags: with a tag "[A]" the line "Ammo" also
// counts. Such a line takes the token path, where its characters are queued as ordinary text.
bool HUDText::hasTokenCharacter(const Str8& line) const {
    for (int t = 0; t < mTokenCount; ++t) {
        if (mTokens[t].tag.length() > 0 && std::strpbrk(line.c_str(), mTokens[t].tag.c_str())) {
            return true;
        }
    }
    return false;
}

void HUDText::render() {
    CBitFont* font = mParams.font;
    if (!font) {
        return;
    }
    SavedFontState saved(font);
    font->setFontSize(drawSize());
    if (mLines.mCount == 0) {
        return;
    }
    if (mParams.scaleX != 0.0f && mParams.scaleY != 0.0f) {
        font->setScale(mParams.scaleX);
    }
    const int first = mCurrentPage * mLinesPerPage;
    const int end = first + mLinesPerPage < mLines.mCount ? first + mLinesPerPage : mLines.mCount;
    const int centreX = mParams.left + (mParams.right - mParams.left) / 2;
    int y = mParams.top;
    // A negative page starts at `end` and draws nothing. A page past the last one draws nothing
    // either: page 5 at 3 lines a page starts at 15, above the end of 7 lines.
    for (int i = first < 0 ? end : first; i < end; ++i) {
        // Pages are counted with the font's lineHeight, but y moves by measured heights, so a full
        // page can still run out of the box. A line that starts exactly at the bottom is drawn.
        if (y > mParams.bottom) {
            debugPrintf("Could not fit all lines in current page of HUDText");
            break;
        }
        const Str8& line = mLines[i];
        if (hasTokenCharacter(line)) {
            renderLineWithTokens(line, y);
            continue;
        }
        DrawUnlocalizedTextWithShadow(font, line.c_str(), float(centreX), float(y), withOpacity(mParams.colour),
                                      withOpacity(mParams.shadowColour), drawSize(), mParams.anchor, kOutlineDistance);
        y += font->getTextHeight("Ty");
    }
}

void HUDText::renderLineWithTokens(const Str8& line, int& y) {
    CBitFont* font = mParams.font;
    if (!font) {
        return;
    }
    const int lineWidth = roundWidth(float(font->getTextWidth(line.c_str())));
    int x = mParams.left;
    // The anchor is tested as bits; with neither bit set the line starts at the left edge.
    if (mParams.anchor & eAnchorHCenter) {
        x = mParams.left + (mParams.right - mParams.left) / 2 - lineWidth / 2;
    } else if (mParams.anchor & eAnchorRight) {
        x = mParams.right - lineWidth;
    }
    for (const char* p = line.c_str(); *p;) {
        // Nothing is drawn for a token: its width is left as a gap on the line.
        if (const STextToken* token = tokenAt(p, mTokens, mTokenCount)) {
            x += token->width;
            p += token->tag.length();
            continue;
        }
        const char one[2] = {*p, 0};
        queueOverlayTextWithShadow(font, one, float(x), float(y), withOpacity(mParams.colour),
                                   withOpacity(mParams.shadowColour), drawSize(), mParams.anchor, kOutlineDistance);
        x += roundWidth(byteWidth(font, *p));
        ++p;
    }
    y += roundWidth(float(font->maxGlyphHeight) * font->scale);
}

// The tokens, the params and the font stay, and so does mLinesPerPage.
void HUDText::clear() {
    mText.clear();
    mLines.n(0);
    mCurrentPage = 0;
    mPageCount = 0;
}
