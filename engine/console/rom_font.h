// The console's built-in font for system messages that must show when nothing of the game can
// be trusted (disc and save-memory errors, fatal stops), with controller-button pictures put
// into the text by tokens such as "{A}". Loaded by static initialisation before the entry
// point. Also the message records that know their size and the balancing word-wrapper.
#pragma once

class CStrList;
struct OSFontHeader;

class CROMFont {
  public:
    ~CROMFont();

    // Once only: loads the font and sets the defaults below.
    void init();

    // Width of the widest line, in pixels at the current scale.
    float getTextWidth(const char* text) const;
    // Sets scale to 0.74 first; when text starts with a button token, the atlas rectangle
    // (divided by 255 and 127), scale times the token's size factor, and true.
    bool getButtonTex(const char* text, float& left, float& top, float& right, float& bottom, float& scale) const;
    // One button picture with its left edge at x on the line whose top is y; its width.
    float drawButton(float x, float y, float left, float top, float right, float bottom, float scale,
                     bool measureOnly) const;
    // Left-aligned text from its top left; the widest line that ended in a line break.
    float drawString(float x, float y, const char* text);
    // Each line centred on x; the width of the last line.
    float drawStringC(float x, float y, const char* text);
    void drawChar(float x, float y, int cellX, int cellY);

    // Texels from line to line, and above plus below the baseline, at scale 1.
    float leading() const;
    float lineHeight() const;

    OSFontHeader* mFont = nullptr;
    float mScale = 1.0f;
    unsigned mColor = 0xffffffffu;
    unsigned mShadowColor = 0; // 0: no shadow
    float mAlphaFactor = 1.0f;
    float mShadowOffsetX = 2.0f;
    float mShadowOffsetY = 2.0f;
    bool mInitialised = false;

    // Drawn cells and button pictures since start (for tests; drawing has no other trace yet).
    int mCellsDrawn = 0;
    int mButtonsDrawn = 0;
};

extern CROMFont* gROMFont;

// A line of text with its size measured at font scale 1.
class CMessage {
  public:
    enum { kCentred = 2, kVerticalCentre = 4 };

    CMessage() = default;
    ~CMessage();
    CMessage(const CMessage&) = delete;
    CMessage& operator=(const CMessage&) = delete;

    void setText(const char* text);

    float mWidth = 0.0f;
    float mHeight = 0.0f;
    char* mText = nullptr;
    unsigned mFlags = 0;
};

// At most 255 characters of UTF-8 as ISO 8859-1, terminated; dst holds 256 bytes.
void ConvertUTF8ToISO8859_1(const char* src, char* dst);
// The wrapped lines of text at most `width` wide, balanced so the last is not much shorter.
void wrapText(const char* text, CStrList& lines, float width);

// Button token constants.
extern const char* const kWiiDPADUpButton;
extern const char* const kWiiDPADDownButton;
extern const char* const kWiiDPADLeftButton;
extern const char* const kWiiDPADRightButton;
extern const char* const kWiiAButton;
extern const char* const kWiiBButton;
extern const char* const kWii1Button;
extern const char* const kWii2Button;
extern const char* const kWiiPlusButton;
extern const char* const kWiiMinusButton;
extern const char* const kWiiCButton;
extern const char* const kWiiZButton;
extern const char* const kWiiCCAButton;
extern const char* const kWiiCCBButton;
extern const char* const kWiiCCXButton;
extern const char* const kWiiCCYButton;
extern const char* const kWiiCCLButton;
extern const char* const kWiiCCRButton;
extern const char* const kWiiCCZLButton;
extern const char* const kWiiCCZRButton;
extern const char* const kWiiGCAButton;
extern const char* const kWiiGCBButton;
extern const char* const kWiiGCXButton;
extern const char* const kWiiGCYButton;
extern const char* const kWiiGCZButton;
extern const char* const kWiiGCLButton;
extern const char* const kWiiGCRButton;
