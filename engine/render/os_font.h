// The interface of a text renderer on the console's system font. Nothing draws with it: bitmap
// fonts reach it only through their alternate-font switch, which nothing sets.
#pragma once

class COSFont {
  public:
    int DrawText(const char* text, int x, int y, unsigned colour, unsigned shadowColour); // 0
    void flush();
};
