// Tagged text: message and HUD text with inline tags between double at-signs ("@@nl@@", the
// glyph of the control a logical control is mapped to, ...). A parser lays one string out into
// text pieces and glyph images no wider than a given width, places them in a box and draws
// them.
#pragma once

#include "engine/ground/strings/kvarray.h"
#include "engine/render/texture_struct.h"

#include <cstdint>

class CBitFont;

enum ETextAlignX : int { eTextAlignX_Left = 0, eTextAlignX_Center = 1, eTextAlignX_Right = 2 };
enum ETextAlignY : int { eTextAlignY_Top = 0, eTextAlignY_Center = 1, eTextAlignY_Bottom = 2 };

constexpr int kTaggedTextMaxChars = 127;  // characters of one element's text
constexpr int kTaggedTextErrorSize = 256; // the error buffer parse writes into by default
constexpr int kTaggedTextMaxTagName = 63; // characters of a tag name

class CTaggedTextElement {
  public:
    CTaggedTextElement();
    void render() const;

    int x, y;
    int width, height;
    int line;
    int type; // 0 text, 1 image
    uint32_t colour;
    float opacity; // multiplies the alpha of colour and shadow colour
    // Text elements.
    CBitFont* font;
    uint32_t shadowColour; // 0 for none
    char text[kTaggedTextMaxChars + 1];
    // Image elements.
    textureStruct texture;
    float u0, v0, u1, v1;
    uint8_t arrows[4]; // overlay arrows: up, down, left, right
};

class CTaggedTextParser {
  public:
    CTaggedTextParser();

    void setFont(CBitFont* f) { font = f; }
    void setOpacity(float o) { opacity = o; }
    void setColor(unsigned c) { colour = c; }
    void setShadowColor(unsigned c) { shadowColour = c; }

    // Appends the elements of `text` in lines no wider than `width`; false with a message in
    // `error` (cut to errorSize bytes) on a syntax error, an unknown tag or a word that cannot
    // be placed. Line indices start at 0 in every call.
    bool parse(const char* text, int width, char* error, int errorSize = kTaggedTextErrorSize);
    void position(int x, int y, int width, ETextAlignX alignX, ETextAlignY alignY);
    void render();
    // The glyph of a physical button or axis; "???" in the parser's font when there is none.
    bool fillInPhysicalButtonElement(int button, CTaggedTextElement* element);
    bool fillInPhysicalAxisElement(int axis, CTaggedTextElement* element);

    Array<CTaggedTextElement> elements;
    CBitFont* font;
    float opacity;
    uint32_t colour;
    uint32_t shadowColour;

  private:
    CTaggedTextElement& newElement();
    void setText(CTaggedTextElement& e, const char* text);
};

// The glyph atlas of the controller icons; nothing in the system loads it, so glyph images draw
// as plain colour.
extern textureStruct controllerIconsTexture;

// The pad axis or button a logical control (by its parser tag) is mapped to for a player, as the
// text's control glyphs ask the game object, which defines these
// (engine/game/game_object_calls.cpp); -1 for none, and without a game object.
int getAxisMappingForLogicalControl(const char* tag, int player);
int getButtonMappingForLogicalControl(const char* tag, int player);
