// A font's size and scale with their line metrics, put back as they were when the guard goes:
// the UI library's drawing and measuring change a font's size for a moment and must leave the
// font (which it never owns) as it found it.
#pragma once

#include "engine/render/font.h"

class SavedFontState {
  public:
    explicit SavedFontState(CBitFont* font)
        : mFont(font), mScale(font->scale), mLineHeight(font->lineHeight), mLineGap(font->lineGap) {}
    ~SavedFontState() {
        mFont->scale = mScale;
        mFont->lineHeight = mLineHeight;
        mFont->lineGap = mLineGap;
    }
    SavedFontState(const SavedFontState&) = delete;
    SavedFontState& operator=(const SavedFontState&) = delete;

  private:
    CBitFont* mFont;
    float mScale;
    int32_t mLineHeight, mLineGap;
};
