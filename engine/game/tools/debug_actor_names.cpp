// Debug actor names (see debug_actor_names.h).
#include "engine/game/tools/debug_actor_names.h"

#include "engine/actors/actor.h"
#include "engine/characters/character_classes.h"
#include "engine/game/game_base.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/math/bbox.h"
#include "engine/ground/math/matrix.h"
#include "engine/render/font.h"
#include "engine/render/mini3d.h"
#include "engine/render/quad_builder.h"
#include "engine/render/vertex_types.h"
#include "engine/scene/display_list.h"
#include "engine/services/fonts/engine_fonts.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kVisibleFlags = 0x42;
// Drawn blended, unlit, with the other debug drawing.
constexpr int kNameNodeFlags = kNodeTransparent | kNodeUnlit | kNodeDebugPrim;
constexpr float kLabelRise = 0.75f;   // above the top of the actor's box
constexpr float kLabelHeight = 0.75f; // world units per text line
constexpr unsigned kLabelGreen = 0xFF00FF00u;
constexpr unsigned kLabelBacking = 0x88000000u; // black at alpha 136
const ETextureStage kStage0 = ETextureStage(0);

SActorNameDisplayListData theActorNames;

CBoundingBox3D worldBoxOf(const CActor* actor) {
    CBoundingBox3D box;
    for (int c = 0; c < 8; ++c) {
        box.add(actor->pos + actor->bodyMatrix.xformB2I(actor->boundingBox.corner(c)));
    }
    return box;
}

// One textured quad: corners in the buffer order the polygon list used, top-left first.
void addQuad(CQuadBuilder& quads, const CVector& corner, const CVector& right, const CVector& up, unsigned colour,
             float u0, float v0, float u1, float v1) {
    // Corner n reaches the buffer at position 3 − n.
    const CVector at[4] = {corner, corner + right, corner + up + right, corner + up};
    const float us[4] = {u0, u1, u1, u0};
    const float vs[4] = {v1, v1, v0, v0};
    for (int n = 0; n < 4; ++n) {
        quads.position(n, at[n]);
        quads.color(n, colour);
        quads.uv(n, us[n], vs[n]);
    }
    quads.end(false);
}

// One label: the backing quad, then the glyphs page by page. The line is centred on the label's
// point; the backing reaches over any glyph that stands out of the line.
void drawLabel(const CBitFont& font, const SActorNameDisplayListEntry& entry, const CVector& right, const CVector& up) {
    const float lineHeight = float(font.lineHeight > 0 ? font.lineHeight : font.maxGlyphHeight);
    if (lineHeight <= 0.0f) {
        return;
    }
    const float unit = kLabelHeight / lineHeight; // world units per font pixel
    // Font pixels from the bottom of the line, y up.
    float width = 0.0f;
    float low = 0.0f;
    float high = lineHeight;
    for (const char* p = entry.name; *p; p += font.getCharBytes(p)) {
        const SCharInfo* glyph = font.getCharInfo(p);
        if (!glyph) {
            width += float(font.spaceWidth);
            continue;
        }
        const float top = lineHeight - float(glyph->yOffset);
        low = std::min(low, top - float(glyph->height));
        high = std::max(high, top);
        width += float(glyph->width + font.charSpacing);
    }
    const CVector origin = entry.position - right * (0.5f * width * unit) - up * (0.5f * kLabelHeight);

    CQuadBuilder quads;
    CMini3D::selectWhiteTexture(kStage0);
    addQuad(quads, origin + up * (low * unit), right * (width * unit), up * ((high - low) * unit), kLabelBacking, 0.0f,
            0.0f, 1.0f, 1.0f);
    quads.allDone();
    for (int page = 0; page < kFontPageCount; ++page) {
        bool selected = false;
        float pen = 0.0f;
        for (const char* p = entry.name; *p; p += font.getCharBytes(p)) {
            const SCharInfo* glyph = font.getCharInfo(p);
            if (!glyph) {
                pen += float(font.spaceWidth);
                continue;
            }
            if (glyph->page == page && glyph->width > 0 && glyph->height > 0) {
                if (!selected) {
                    font.selectTexture(page);
                    selected = true;
                }
                const float bottom = lineHeight - float(glyph->yOffset) - float(glyph->height);
                addQuad(quads, origin + right * (pen * unit) + up * (bottom * unit),
                        right * (float(glyph->width) * unit), up * (float(glyph->height) * unit), entry.colour,
                        glyph->uMin, glyph->vMin, glyph->uMax, glyph->vMax);
            }
            pen += float(glyph->width + font.charSpacing);
        }
        quads.allDone();
    }
}

} // namespace

const SActorNameDisplayListData& setupActorNameDisplayListData(CDisplayList& list) {
    theActorNames.count = 0;
    for (CActor* actor = gGameBase->getFirstActor(); actor && theActorNames.count < kMaxActorNameLabels;
         actor = actor->getNextActorInSituation()) {
        const CBoundingBox3D box = worldBoxOf(actor);
        // The unlit bit always comes back: only a pass bit says the box can be seen.
        if ((list.checkBox(box, kVisibleFlags) & kNodeAnyPass) == 0) {
            continue;
        }
        SActorNameDisplayListEntry& entry = theActorNames.entries[theActorNames.count++];
        std::snprintf(entry.name, sizeof(entry.name), "%s", actor->getName());
        entry.position = CVector(actor->pos.x, box.max.y + kLabelRise, actor->pos.z);
        entry.colour = kLabelGreen;
        if (actor->isOfTypeHash(CSplinePath::registryEntry.nameHash)) {
            entry.colour = static_cast<CSplinePath*>(actor)->getRenderLineColor();
        }
    }
    return theActorNames;
}

void CGameBase::addDebugActorName3DToDisplayList(CDisplayList& list) {
    const SActorNameDisplayListData& names = setupActorNameDisplayListData(list);
    if (names.count == 0) {
        return;
    }
    CBoundingBox3D box;
    for (int i = 0; i < names.count; ++i) {
        box.add(names.entries[i].position);
    }
    const int bytes =
        int(offsetof(SActorNameDisplayListData, entries) + sizeof(SActorNameDisplayListEntry) * size_t(names.count));
    void* data = list.allocUserData(bytes);
    if (!data) {
        return; // the frame's arena is full: no labels this frame
    }
    std::memcpy(data, &names, size_t(bytes));
    if (CDisplayListNode* node =
            list.addNodeNoTrivialReject(box, actorNameDisplayListCallback, kNameNodeFlags, 0, data)) {
        node->userData = data;
    }
}

void actorNameDisplayListCallback(SDisplayListCallbackInfo* info) {
    renderActorNameDebug3d(static_cast<const SActorNameDisplayListData*>(info->node->userData));
}

void renderActorNameDebug3d(const SActorNameDisplayListData* data) {
    if (!data || !gDebugFont) {
        return;
    }
    CMatrix view;
    CMini3D::getViewOrientation(&view);
    // The viewer's own axes: a label in their plane faces the viewer.
    const CVector right = view.xformB2I(CVector(1.0f, 0.0f, 0.0f));
    const CVector up = view.xformB2I(CVector(0.0f, 1.0f, 0.0f));
    const int savedBlend = CMini3D::blendFlag;
    const int savedPoly = CMini3D::polyFlag;
    const int savedDestBlend = CMini3D::destBlendFlag;
    const ESourceBlend savedSrcBlend = CMini3D::srcBlend;
    CMini3D::blendFlag = 1;
    CMini3D::polyFlag = 0x40; // depth-tested, not written: labels never hide each other
    CMini3D::setSrcBlend(ESourceBlend(0));
    CMini3D::setDestBlend(0);
    for (int i = 0; i < data->count; ++i) {
        drawLabel(*gDebugFont, data->entries[i], right, up);
    }
    CMini3D::blendFlag = savedBlend;
    CMini3D::polyFlag = savedPoly;
    CMini3D::setSrcBlend(savedSrcBlend);
    CMini3D::setDestBlend(savedDestBlend);
    CMini3D::setupFlags();
}
