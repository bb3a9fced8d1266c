// The collectible counters: the statistic a hammered or netted model raises by the words in its
// name, one counter per statistic in the order included (and none without an icon), icons given
// back on reset, and the column as the renderer receives it: each icon at the right of the
// column with its all-player count beside it, an icon without a size taking no room.
#include "engine/ground/os/revision.h"
#include "engine/render/mini3d.h"
#include "game/core/material_textures.h"
#include "game/screens/stat_counters.h"
#include "tests/game/screens/hud_widget_fixture.h"
#include "tests/support/quad_catcher.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

TEST(StatCountersTest, AModelsNamePicksTheStatisticItsCatchRaises) {
    const struct {
        const char* name;
        int stat;
    } cases[] = {
        {"GoldFish.smf", 62},  {"pibbet_small", 23},
        {"ASTEROID3", 63},     {"seagullFlap.dfm", 64},
        {"Stingray.smf", 66},  {"VampireBat.smf", 67},
        {"butterfly.dfm", 68}, {"rock.smf", 75},
        {"batfish.smf", 62}, // the first word in the order wins
        {"fishbat.smf", 62},   {"", 75},
        {nullptr, 75},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(int(GetAllPlayerVelbinStatToIncIfModelIsHammeredOrNetted(c.name)), c.stat)
            << (c.name ? c.name : "(null)");
    }
}

class StatCounterCollectionTest : public CHudWidgetTest {
  protected:
    void SetUp() override {
        CHudWidgetTest::SetUp();
        addTexture("ui\\PibbetBonk.tga", 16, 8, 0xFF0000FFu);
        addTexture("ui\\CounterFish.tga", 32, 16, 0x00FF00FFu);
        gVelbinStatCounterCollection.resetVars();
    }
    static bool inCache(const char* name) {
        textureStruct probe;
        probe.setName(name);
        return CMini3D::isTextureInCache(&probe);
    }
    VelbinStatCounterCollection& mCounters = gVelbinStatCounterCollection;
};

TEST_F(StatCounterCollectionTest, EachStatisticHasOneCounterInTheOrderIncludedAndOnlyWithAnIcon) {
    mCounters.includeStat(eStatCreaturesKnockedOff); // the tower's setup
    mCounters.includeStat(eStatFishCaught);
    mCounters.includeStat(eStatCreaturesKnockedOff); // a spawner's: no second Pibbet counter
    mCounters.includeStat(eStatScore);               // no icon of its own
    mCounters.includeStat(EVelbinStat(kVelbinStatCount));
    mCounters.includeStat(eStatBatsCaught); // its icon is not on the disc: no counter
    ASSERT_EQ(mCounters.count(), 2);
    EXPECT_EQ(mCounters.entry(0).stat, eStatCreaturesKnockedOff);
    EXPECT_STREQ(mCounters.entry(0).icon.name, "ui\\PibbetBonk.tga");
    EXPECT_EQ(mCounters.entry(1).stat, eStatFishCaught);
    EXPECT_STREQ(mCounters.entry(1).icon.name, "ui\\CounterFish.tga");
    EXPECT_FALSE(inCache("ui\\CounterBat.tga"));
}

TEST_F(StatCounterCollectionTest, ResetGivesEveryIconBackAndKeepsOtherUsersTextures) {
    textureStruct mine = cacheImage("ui\\CounterFish.tga"); // another user of the fish icon
    mCounters.includeStat(eStatCreaturesKnockedOff);
    mCounters.includeStat(eStatFishCaught);
    ASSERT_EQ(mCounters.count(), 2);
    textureStruct held = mCounters.entry(0).icon; // bound to its slot: asking takes no reference
    ASSERT_TRUE(CMini3D::isTextureInCache(&held));

    // The 0.8 build leaves both icons in the cache: the test gives them back itself.
    textureStruct icons[] = {mCounters.entry(0).icon, mCounters.entry(1).icon};
    mCounters.resetVars();
    EXPECT_EQ(mCounters.count(), 0);
    // Asked through its bound copy, the icon takes no reference.
    EXPECT_EQ(CMini3D::isTextureInCache(&icons[0]), isEarlyRevision()) << "its last user gave it back";
    if (isEarlyRevision()) {
        for (textureStruct& icon : icons) {
            ReleaseTextureProperly(&icon);
        }
    }
    EXPECT_FALSE(inCache("ui\\PibbetBonk.tga"));
    EXPECT_TRUE(inCache("ui\\CounterFish.tga")) << "still the test's";
    int width = 0, height = 0;
    EXPECT_TRUE(CMini3D::getTextureWH(&mine, width, height));
    EXPECT_EQ(width, 32);

    // The next level includes its counters afresh.
    mCounters.includeStat(eStatFishCaught);
    EXPECT_EQ(mCounters.count(), 1);
    CMini3D::releaseTexture(&mine);
}

TEST_F(StatCounterCollectionTest, TheColumnStandsAtTheRightWithEachSharedCountBesideItsIcon) {
    mCounters.includeStat(eStatCreaturesKnockedOff);
    mCounters.includeStat(eStatFishCaught);
    gVelbinStats.setStat(eStatCreaturesKnockedOff, 7, -1);
    gVelbinStats.setStat(eStatFishCaught, 12, -1);

    CQuadListCatcher catcher;
    mCounters.render(1.0f, 50);
    // Per counter: the icon, then eight shadow copies of the text and the text in one list.
    ASSERT_EQ(catcher.screenLists.size(), 4u);
    const float right = 640.0f - (50.0f + 60.0f);
    const struct {
        size_t list;
        float top, width, height;
        int glyphs; // the space takes room and draws nothing
    } rows[] = {{0, 46.0f + 50.0f, 16.0f, 8.0f, 3}, {2, 46.0f + 50.0f + 8.0f, 32.0f, 16.0f, 4}};
    for (const auto& row : rows) {
        const SQuadBounds icon = boundsOf(catcher.screenLists[row.list]);
        EXPECT_FLOAT_EQ(icon.right, right) << row.list;
        EXPECT_FLOAT_EQ(icon.left, right - row.width) << row.list;
        EXPECT_FLOAT_EQ(icon.top, row.top) << row.list << ": below the row before";
        EXPECT_FLOAT_EQ(icon.bottom, row.top + row.height) << row.list;
        EXPECT_EQ(catcher.screenLists[row.list][0].color, 0xFFFFFFFFu);
        // "x 7", "x 12": 5-pixel glyphs from 4 right of the column, about the icon's middle.
        const auto& copies = catcher.screenLists[row.list + 1];
        ASSERT_EQ(copies.size(), 9 * size_t(row.glyphs - 1) * 4) << row.list;
        const std::vector<SD3DTLVertex> text(copies.end() - (row.glyphs - 1) * 4, copies.end());
        const SQuadBounds t = boundsOf(text);
        EXPECT_NEAR(t.left, right + 4.0f, 0.5f) << row.list;
        EXPECT_NEAR(t.right, right + 4.0f + 5.0f * float(row.glyphs), 0.5f) << row.list;
        EXPECT_NEAR((t.top + t.bottom) / 2.0f, row.top + row.height / 2.0f, 1.5f) << row.list;
        EXPECT_EQ(text[0].color, 0xFFECAF78u);
        EXPECT_EQ(copies[0].color, 0xFF751729u) << "the shadow first";
    }
}

TEST_F(StatCounterCollectionTest, AtAlphaZeroOnlyTransparentTextIsIssuedAndAnIconWithoutASizeTakesNoRoom) {
    mCounters.includeStat(eStatCreaturesKnockedOff);
    mCounters.includeStat(eStatFishCaught);
    {
        CQuadListCatcher catcher;
        mCounters.render(0.0f, 0);
        ASSERT_EQ(catcher.screenLists.size(), 2u) << "the icons are skipped, the texts issued";
        for (const auto& list : catcher.screenLists) {
            EXPECT_EQ(list[0].color >> 24, 0u);
        }
    }
    // The Pibbet icon leaves the cache under the collection: its row goes, the fish moves up.
    textureStruct pibbet;
    pibbet.setName("ui\\PibbetBonk.tga");
    CMini3D::removeTextureFromCache(&pibbet);
    CQuadListCatcher catcher;
    mCounters.render(1.0f, 0);
    ASSERT_EQ(catcher.screenLists.size(), 2u);
    EXPECT_FLOAT_EQ(boundsOf(catcher.screenLists[0]).top, 46.0f);
    EXPECT_FLOAT_EQ(boundsOf(catcher.screenLists[0]).left, 530.0f - 32.0f);
}

} // namespace
