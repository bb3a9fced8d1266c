// CSign: a scrolling text sign. A one-line message in the engine's matrix font, drawn as flat
// character quads on a 10 x 1 ft panel in one solid colour, scrolling sideways and wrapping
// without a seam (the text is laid out three times in a row). Scripts read and replace it.
#pragma once

#include "engine/actors/actor.h"
#include "engine/actors/entity_class_registry.h"

#include <cstdint>

struct SD3DLVertex;
struct SDisplayListCallbackInfo;

class CSign : public CActor {
  public:
    static constexpr int kMessageSize = 256; // 255 characters and the terminator
    static constexpr int kMaxQuads = 256;    // characters drawn per frame
    static constexpr int kMaxIndices = 6 * kMaxQuads;

    // The node's per-frame record.
    struct SRenderData {
        const CSign* sign;
        char message[kMessageSize];
        float scrollPos;
        float messageWidth;
        int messageLength;
    };

    CSign();
    ~CSign() override;

    CEntityClassType* getClassType() const override { return &registryEntry; }
    bool setup(String& error, CStrList& warnings) override;
    void process(float dt) override;
    void addToDisplayList(CDisplayList& list) override;

    // Lays out one character at the pen: a quad clipped to the panel, its texture cut to match;
    // a space or a glyph wholly off the panel only moves the pen.
    void addCharacter(char c, SD3DLVertex* verts, int& vertCount, unsigned short* indices, int& triCount) const;
    void renderData(const SRenderData* data) const;
    static void signRenderCallback(SDisplayListCallbackInfo* info);

    const char* getMessage() const { return message; }
    // The first 255 characters (null: empty); the width is recomputed, the scroll kept.
    void setMessage(const char* text);

    static CEntity* CreateFunc();
    ENTITY_CLASS_MEMBERS();
    static int fileVersion;

    // The matrix font's measures, shared by every sign (all panels have one height).
    static float maxCharWidth, maxCharHeight; // font pixels times the font's scale
    static float spaceWidth;                  // font pixels
    static float charScale;                   // feet per font pixel
    // The pen while a frame's quads are built.
    static float mx, my;
    static uint32_t clr; // ARGB

    float panelWidth;
    float panelHeight;
    char message[kMessageSize];
    float scrollX; // ft/s; negative moves the text left
    int red, green, blue;
    float scrollPos; // 0 <= scrollPos <= messageWidth
    float messageWidth;
    int messageLength;

  private:
    void measureMessage();
};

void CSign_getMessage_proxy(void* block);
void CSign_setMessage_proxy(void* block);
