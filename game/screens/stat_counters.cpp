// The HUD's collectible counters (see stat_counters.h).
#include "game/screens/stat_counters.h"

#include "engine/game/game_base.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/os/revision.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/string_utils.h"
#include "engine/ground/strings/strlist.h"
#include "engine/render/mini3d.h"
#include "engine/services/fonts/engine_fonts.h"
#include "game/core/draw_2d.h"
#include "game/core/material_textures.h"

#include <cstdio>

VelbinStatCounterCollection gVelbinStatCounterCollection;

namespace {

// One row ties a name pattern to its statistic and its icon. Both lookup functions below read the
// same table, so a new counter needs just one new row.
struct SCounterRule {
    const char* pattern;
    EVelbinStat stat;
    const char* icon;
};
// In the order the names are tried: a name holding two words counts as the first.
const SCounterRule kCounterRules[] = {
    {"*fish*", eStatFishCaught, "ui\\CounterFish.tga"},
    {"*pibbet*", eStatCreaturesKnockedOff, "ui\\PibbetBonk.tga"},
    {"*asteroid*", eStatAsteroidsCaught, "ui\\CounterMeteor.tga"},
    {"*seagull*", eStatSeagullsCaught, "ui\\CounterSeagull.tga"},
    {"*stingray*", eStatStingraysCaught, "ui\\CounterRay.tga"},
    {"*bat*", eStatBatsCaught, "ui\\CounterBat.tga"},
    {"*butterfly*", eStatButterfliesCaught, "ui\\CounterBFly.tga"},
};

constexpr unsigned kCounterTextColour = 0xFFECAF78u;
constexpr unsigned kCounterShadowColour = 0xFF751729u;

} // namespace

VelbinStatCounterCollection::VelbinStatCounterCollection() = default;

VelbinStatCounterCollection::~VelbinStatCounterCollection() {
    // Must come before the memory is freed, since the icons are released through the entries that
    // hold them.
    resetVars();
    mStats.freeMemory();
}

void VelbinStatCounterCollection::includeStat(EVelbinStat stat) {
    // Many actors of one kind may ask for the same counter; the first adds it and the others end
    // here, before a second texture is cached.
    for (int i = 0; i < mStats.mCount; ++i) {
        if (mStats[i].stat == stat) {
            return;
        }
    }
    const char* name = GetStatCounterIconName(stat);
    if (!name) {
        return;
    }
    StatInfo info;
    info.stat = stat;
    info.icon.setName(name);
    // The engine's ungraceful caching stops the program on a missing file; a missing counter
    // icon only costs the level its counter.
    String error;
    CStrList messages;
    // A reported success with a slot below 1 counts as a failure too, so every stored entry has an
    // icon with a valid slot.
    if (!CMini3D::cacheTexture(&info.icon, error, messages) || info.icon.slot < 1) {
        debugPrintf("TEXTURE: **WARNING** no counter icon %s: %s\n", name, static_cast<const char*>(error));
        return;
    }
    // The entry takes over the cached icon, which is why it is not released here; resetVars does
    // that later.
    mStats.add(info);
}

void VelbinStatCounterCollection::resetVars() {
    // The 0.8 build left the icons in the texture cache.
    for (int i = isEarlyRevision() ? -1 : mStats.mCount - 1; i >= 0; --i) {
        ReleaseTextureProperly(&mStats[i].icon);
    }
    // Runs for every revision, including the one for which the loop above starts at -1 and
    // releases nothing.
    mStats.remove(0, mStats.mCount);
}

void VelbinStatCounterCollection::render(float alpha, int yOffset) {
    // This is the icons' right edge, with the counts to the right of it. A border of 32 puts it at
    // 548.
    const float x = 640.0f - float(CGameBase::getSafeAreaBorderX() + 60);
    float y = float(CGameBase::getSafeAreaBorderY() + yOffset);
    const unsigned colour = AlphaColor(alpha, kCounterTextColour);
    const unsigned shadow = AlphaColor(alpha, kCounterShadowColour);
    for (int i = 0; i < mStats.mCount; ++i) {
        StatInfo& info = mStats[i];
        int width = 0, height = 0;
        if (!CMini3D::getTextureWH(&info.icon, width, height)) {
            continue;
        }
        DrawQuad(info.icon, x, y, float(width), float(height), AlphaColor(alpha, 0xFFFFFFFFu), eHAlignRight, eVAlignTop,
                 0.0f, true);
        char text[32];
        // The buffer is ample: "x ", at most 11 characters for a 32-bit number and the terminator
        // make 14.
        std::snprintf(text, sizeof(text), "x %d", gVelbinStats.getStat(info.stat, -1));
        DrawUnlocalizedTextWithShadow(gRomanFont, text, x + 4.0f, y + float(height / 2), colour, shadow, 6.0f,
                                      eAnchorMiddleLeft, 2);
        // Rows follow without a gap, each as high as its own icon: after icons of 40 and 32 the
        // third starts 72 below the first.
        y += float(height);
    }
}

EVelbinStat GetAllPlayerVelbinStatToIncIfModelIsHammeredOrNetted(const char* modelName) {
    if (modelName) {
        for (const SCounterRule& rule : kCounterRules) {
            // The word may stand anywhere in the name, so "wombat" counts as a bat. "batfish"
            // counts as a fish, because that row is tried first.
            if (simplePatternMatch(rule.pattern, modelName, false)) {
                return rule.stat;
            }
        }
    }
    // This value has no row in the table, so includeStat finds no icon for it and adds nothing;
    // the result can be handed on without a test.
    return EVelbinStat(kVelbinStatCount);
}

const char* GetStatCounterIconName(EVelbinStat stat) {
    // Each statistic has a single row, so the order of the table does not matter for this lookup.
    for (const SCounterRule& rule : kCounterRules) {
        if (rule.stat == stat) {
            return rule.icon;
        }
    }
    return nullptr;
}
