// The effects manager's memory report, debug overlay and "_qfx" package handler (see
// flarion.h).
#include "engine/files/stream/stream.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/diagnostics/profile.h"
#include "engine/media/effects/effect.h"
#include "engine/media/effects/effect_instance.h"
#include "engine/media/effects/flarion.h"
#include "engine/media/effects/flarion_pool.h"
#include "engine/render/font.h"
#include "engine/scene/display_list.h"
#include "engine/scene/display_list_prims.h"
#include "engine/scene/safe_area.h"
#include "engine/services/fonts/engine_fonts.h"

#include <cstdarg>
#include <cstdio>

namespace {

ProfileTag profileTag_packageHandler("PACKAGE_qfx");

constexpr unsigned kLabelColour = 0xFF2040F0u;
constexpr unsigned kValueColour = 0xFFFFFFFFu;
constexpr unsigned kNameColour = 0xFFFFFF80u;
constexpr unsigned kShadowColour = 0xFF000000u;
constexpr int kMaxOverlayInstances = 22;

// Indexed by state + 1.
const char* const kStateNames[] = {"Invalid", "Inactive", "Released", "Active", "Hibernating"};
const unsigned kStateColours[] = {0xFFFF80FFu, 0x80808080u, 0xFFF02020u, 0xFF20F040u, 0xFF2040F0u};

} // namespace

int CFlarion::cachedEffectBytes() const {
    int bytes = 0;
    for (int i = 0; i < cachedEffects.mCount; ++i) {
        bytes += cachedEffects[i]->getMemorySizeInBytes();
    }
    return bytes;
}

void CFlarion::getMemoryUsageReport(COutStream& out, bool detailed) {
    if (detailed) {
        out.printf("-- Flarion ---------------------------------------\n");
        out.printf("%-40s  %10s\n", "Name", "Bytes");
    }
    int total = 0;
    for (int i = 0; i < cachedEffects.mCount; ++i) {
        const int bytes = cachedEffects[i]->getMemorySizeInBytes();
        total += bytes;
        if (detailed) {
            out.printf("%-40s  %8.2fK\n", static_cast<const char*>(cachedEffects[i]->mEffectName), bytes / 1024.0);
        }
    }
    if (detailed) {
        out.printf("--------------\n");
    }
    char label[64];
    std::snprintf(label, sizeof(label), "Total for %d Flarion (.QFX) particle effects", cachedEffects.mCount);
    out.printf("%-40s  %8.2fKB\n", label, total / 1024.0);
}

void CFlarion::renderText(CDisplayList* list, int x, int y, CBitFont* font, unsigned colour, unsigned shadowColour,
                          const char* format, ...) {
    char text[CDisplayListPrim_Text2D::kTextSize];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    if (list) {
        CDisplayListPrim_Text2D prim;
        prim.mKind = CDisplayListPrim_Text2D::kKind;
        prim.setDefaults();
        prim.mFont = font;
        prim.mColor = colour;
        prim.mShadowColor = shadowColour;
        prim.mX = x;
        prim.mY = y;
        std::snprintf(prim.mText, sizeof(prim.mText), "%s", text);
        list->addPrim2D(prim, 10000);
    } else if (font) {
        font->drawText(x, y, colour, shadowColour, text);
    }
}

void CFlarion::addDebugToDisplayList(CDisplayList& list) {
    if (!mShowDebug) {
        return;
    }
    CBitFont* font = gDebugFont;
    const int line = font ? int(float(font->lineHeight) * font->scale) : 16;
    const int column = font ? int(float(font->maxGlyphWidth) * font->scale) : 8;
    const int x = kSafeAreaBorderX;
    int y = kSafeAreaBorderY;

    int live = 0;
    int heapBytes = 0;
    for (CEffectInstance* i = effectInstances.getFirst(); i; i = effectInstances.getNext(i)) {
        if (i->mGroup == 0 && i->mSerial != 0) {
            ++live;
            if (i->mUseEffectHeap) {
                heapBytes += i->getInstanceMemoryUsed();
            }
        }
    }

    renderText(&list, x, y, font, kLabelColour, kShadowColour, "Cached effects");
    renderText(&list, x + 200, y, font, kValueColour, kShadowColour, "%d (%.2fKB)", cachedEffects.mCount,
               cachedEffectBytes() / 1024.0);
    renderText(&list, 750, y, font, kLabelColour, kShadowColour, "Process");
    renderText(&list, 900, y, font, kValueColour, kShadowColour, "%0.4f ms", double(mProcessTime));
    y += line;
    renderText(&list, x, y, font, kLabelColour, kShadowColour, "Active effects");
    renderText(&list, x + 200, y, font, kValueColour, kShadowColour, "%d (%.2fKB of %.2fKB)", live, heapBytes / 1024.0,
               200.0);
    renderText(&list, 750, y, font, kLabelColour, kShadowColour, "Render");
    renderText(&list, 900, y, font, kValueColour, kShadowColour, "%0.4f ms", double(mRenderTime));
    y += 2 * line;
    renderText(&list, x, y, font, kLabelColour, kShadowColour, "Handle");
    renderText(&list, x + 6 * column, y, font, kLabelColour, kShadowColour, "Name");
    renderText(&list, x + 22 * column, y, font, kLabelColour, kShadowColour, "State");
    renderText(&list, x + 28 * column, y, font, kLabelColour, kShadowColour, "Age (s)");
    renderText(&list, x + 34 * column, y, font, kLabelColour, kShadowColour, "Position");

    int shown = 0;
    for (CEffectInstance* i = effectInstances.getFirst(); i && shown < kMaxOverlayInstances;
         i = effectInstances.getNext(i)) {
        if (i->mGroup != 0 || i->mSerial == 0) {
            continue;
        }
        ++shown;
        y += line;
        const int state = int(i->mState) + 1 >= 0 && int(i->mState) + 1 < 5 ? int(i->mState) + 1 : 0;
        renderText(&list, x, y, font, kValueColour, kShadowColour, "%08X", unsigned(handleOf(i)));
        renderText(&list, x + 6 * column, y, font, kNameColour, kShadowColour, "%s",
                   static_cast<const char*>(i->mEffect->mEffectName));
        renderText(&list, x + 22 * column, y, font, kStateColours[state], kShadowColour, "%s", kStateNames[state]);
        renderText(&list, x + 28 * column, y, font, kValueColour, kShadowColour, "%.1f", double(i->mAge));
        renderText(&list, x + 34 * column, y, font, kValueColour, kShadowColour, "%.1f, %.1f, %.1f",
                   double(i->mPosition.x), double(i->mPosition.y), double(i->mPosition.z));
    }
}

bool packageHandler__qfx(int, const char* name, CInStream& stream, String&) {
    ProfileScope scope(profileTag_packageHandler);
    if (gFlarion->getEffect(name)) {
        debugTextFunc(DEBUG_CHANNEL_FLARION, "packageHandler__qfx",
                      "Effect %s in package was already loaded in cache\n", name);
        return true;
    }
    if (cachedEffects.mCount >= CFlarion::kMaxCachedEffects) {
        debugTextFunc(DEBUG_CHANNEL_FLARION, "packageHandler__qfx", "FLARION: Too many effects already cached (%d)",
                      CFlarion::kMaxCachedEffects);
        return true;
    }
    CEffect* effect = new CEffect;
    String refusal;
    // A chunk that ends early or whose module tree cannot run is dropped rather than kept half-read.
    if (!effect->loadBinary(stream, refusal)) {
        debugTextFunc(DEBUG_CHANNEL_FLARION, "packageHandler__qfx", "FLARION: Effect %s in package refused: %s\n", name,
                      static_cast<const char*>(refusal));
        delete effect;
        return true;
    }
    effect->mEffectName = name;
    cachedEffects.add(effect);
    return true;
}
