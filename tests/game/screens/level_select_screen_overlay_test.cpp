// The level list of an environment: its items and their locks in single-player, co-op and party
// play, the right button's two ways (the level, or the handheld unlock screen), a locked chosen
// item, the records over the current players, what render shows of medals and times, and the
// ways the list closes.
#include "engine/files/stream/stream_memory.h"
#include "engine/files/text/language.h"
#include "engine/files/text/message_table.h"
#include "engine/ground/os/revision.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/render/font.h"
#include "engine/render/mini3d.h"
#include "engine/render/texture.h"
#include "engine/services/fonts/engine_fonts.h"
#include "game/core/asset_sets.h"
#include "game/screens/level_select_screen_overlay.h"
#include "game/screens/velbin_overlay.h"
#include "game/ui/language_str_map.h"
#include "tests/game/screens/level_select_fixture.h"
#include "tests/support/at_revision.h"
#include "tests/support/quad_catcher.h"
#include "tests/support/ui_test_font.h"
#include "tools/content/texture_asset_writer.h"
#include "tools/content/ui_file_writer.h"

#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using List = VelbinLevelSelectScreenOverlay;
constexpr int kGuruMedal = VelbinGlobalAsset::Image::UiStageSelectGuruTime;
constexpr int kGuruMedalGrey = VelbinGlobalAsset::Image::UiStageSelectGuruTimeGrey;

std::string whiteTexture() {
    return makeTexFile(3, {makeTestImage(8, 8, [](int, int) { return 0xFFFFFFFFu; })});
}

class LevelListTest : public CLevelSelectTest {
  protected:
    LevelListTest() : mScene(640, 480) {}
    void SetUp() override {
        CLevelSelectTest::SetUp();
        // Grass: two levels, a race level, two more, the last its handheld level; cavern: a
        // level, a boss level and the handheld level.
        setTable({levelRow(1, 0), levelRow(2, 0), levelRow(3, 0, true), levelRow(4, 0), levelRow(5, 0), levelRow(6, 1),
                  levelRow(176, 1), levelRow(8, 1)});
        for (const char* name : {"StageSelectGrass", "StageSelectCavern"}) {
            mScene.disc.add(std::string("art/ui/") + name + ".tex", whiteTexture());
        }
        mScene.disc.mount();
        mMgr->gotoNewOverlay(eScrLevelSelectOverlay, 0);
    }
    void TearDown() override {
        if (mList) {
            mList->kill();
            mList.reset();
        }
        CLevelSelectTest::TearDown();
    }
    bool open(int environment) {
        if (mList) {
            mList->kill();
        }
        mList = std::make_unique<List>();
        mList->mOwner = mMgr.get();
        mList->mGame = gGame;
        mMgr->mCurOverlay = mList.get();
        return mList->init(unsigned(environment));
    }
    std::vector<bool> locks() const {
        std::vector<bool> out;
        for (int i = 0; i < mList->mLevelMenu.mItemCount; ++i) {
            out.push_back(mList->mLevelMenu.mItems[i].mLocked);
        }
        return out;
    }
    // Controller 0 presses and releases over the item.
    void choose(int item) {
        for (int& state : mList->mHotspotStates) {
            state = -1;
        }
        mList->mHotspotStates[item] = 0;
        setActionButton(0, true);
        mList->update(kFrame, false);
        setActionButton(0, false);
        mList->update(kFrame, false);
    }
    int rightLabel() const { return mList->mBottomButtons[VelbinBaseScreen::eRightButton].mCaptionId; }

    CUiTestScene mScene;
    std::unique_ptr<List> mList;
};

TEST_F(LevelListTest, ItemsNumberTheEnvironmentsLevelsAndSkipRaceLevels) {
    ASSERT_TRUE(open(0));
    const VelbinMenu& menu = mList->mLevelMenu;
    ASSERT_EQ(menu.mItemCount, 4);
    const char* texts[] = {"1 - 1", "1 - 2", "1 - 3", "1 - 4"};
    const int levels[] = {0, 1, 3, 4};
    for (int i = 0; i < 4; ++i) {
        EXPECT_STREQ(menu.mItems[i].mText, texts[i]);
        EXPECT_EQ(menu.getMenuItemValue(i), levels[i]);
    }
    EXPECT_EQ(mList->mEnvironmentNameSID, 34);
    ASSERT_TRUE(open(1));
    EXPECT_STREQ(mList->mLevelMenu.mItems[0].mText, "2 - 1");
    EXPECT_EQ(mList->mEnvironmentNameSID, 32);
    EXPECT_STREQ(mList->mMapTex.name, "ui\\StageSelectCavern.tga");
    EXPECT_FALSE(open(2)) << "no picture for the ice on this disc";
    EXPECT_FALSE(open(11)) << "no such environment";
    gGame->setGameMode(3);
    ASSERT_TRUE(open(0));
    EXPECT_EQ(mList->mLevelMenu.mItemCount, 0) << "the race mode lists nothing here";
}

TEST_F(LevelListTest, LocksFollowProgressInSinglePlayerAndBossesInCoopAndParty) {
    using Locks = std::vector<bool>;
    const Locks none3 = {false, false, false}, none4 = {false, false, false, false};
    // The 0.8 build's debug flag opens every co-op and party level, bosses too; the interim
    // build's list switches the flag on itself.
    const struct {
        const char* what;
        int mode;
        std::vector<int> completed;
        bool unlockAll;
        int environment;
        Locks release, interim, early;
    } cases[] = {
        {"a fresh profile: the first level and the handheld level",
         0,
         {},
         false,
         0,
         {false, true, true, false},
         none4,
         {false, true, true, false}},
        {"the first done opens the second",
         0,
         {0},
         false,
         0,
         {false, false, true, false},
         none4,
         {false, false, true, false}},
        {"the second done opens the third past the race level", 0, {0, 1}, false, 0, none4, none4, none4},
        {"earlier levels of another environment lock it",
         0,
         {0, 1},
         false,
         1,
         {true, true, false},
         none3,
         {true, true, false}},
        {"all done but the handheld level", 0, {0, 1, 3}, false, 1, {false, true, false}, none3, {false, true, false}},
        {"the debug flag opens everything", 0, {}, true, 1, none3, none3, none3},
        {"co-op locks the boss level",
         1,
         {},
         false,
         1,
         {false, true, false},
         {false, true, false},
         {false, true, false}},
        {"party play locks it too", 2, {}, false, 0, none4, none4, none4},
        {"with the debug flag exactly the bosses", 2, {}, true, 1, {false, true, false}, {false, true, false}, none3},
        {"the debug flag in co-op", 1, {}, true, 1, {false, true, false}, {false, true, false}, none3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        setPlayers({0});
        for (int level : c.completed) {
            complete(0, {level});
        }
        gGame->setGameMode(c.mode);
        gGame->clearAllDebugFlags();
        if (c.unlockAll) {
            gGame->toggleDebugFlag(eDebugFlagUnlockAllLevels);
        }
        ASSERT_TRUE(open(c.environment));
        EXPECT_EQ(locks(), atRevision(c.release, c.interim, c.early));
    }
}

TEST_F(LevelListTest, TheInterimListSwitchesBothUnlockFlagsOnOnce) {
    const struct {
        const char* what;
        bool allBefore, handheldBefore;
    } cases[] = {
        {"both off: both switched on, the handheld levels unlocked", false, false},
        {"both on already: left alone", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        gGame->clearAllDebugFlags();
        gGame->getSaveSettings().mHandheldUnlocked = 0;
        if (c.allBefore) {
            gGame->toggleDebugFlag(eDebugFlagUnlockAllLevels);
        }
        if (c.handheldBefore) {
            gGame->toggleDebugFlag(eDebugFlagUnlockWIIDSLevels);
        }
        ASSERT_TRUE(open(0));
        ASSERT_TRUE(open(0)) << "a second opening switches nothing back";
        const bool interim = isInterimRevision();
        EXPECT_EQ(gGame->isDebugFlagSet(eDebugFlagUnlockAllLevels), interim || c.allBefore);
        EXPECT_EQ(gGame->isDebugFlagSet(eDebugFlagUnlockWIIDSLevels), interim || c.handheldBefore);
        EXPECT_EQ(gGame->getSaveSettings().mHandheldUnlocked != 0, interim || c.handheldBefore);
    }

    // The flag on but the handheld levels locked: the interim list still starts the handheld
    // level straight away.
    gGame->getSaveSettings().mHandheldUnlocked = 0;
    ASSERT_TRUE(open(0));
    choose(3);
    EXPECT_EQ(mList->mNeedsHandheldUnlock, !isInterimRevision());
    EXPECT_EQ(rightLabel(), isInterimRevision() ? 236 : 254);
    mList->rightSoftButtonPressed(0);
    EXPECT_EQ(top().mType, isInterimRevision() ? eScrGameLoading : eScrDSUnlock);
}

TEST_F(LevelListTest, SinglePlayerProgressComesFromTheFirstControllersPlayerOrInTheEarlyBuildTheFirstPlayer) {
    // Slot 0 has done nothing, slot 1 the grass's first two levels (which opens all four).
    const std::vector<bool> fresh = {false, true, true, false}, twoDone = {false, false, false, false};
    const struct {
        const char* what;
        int excludedController; // the first player controller is the last other one with a profile
        std::vector<bool> release, early;
    } cases[] = {
        {"the first player controller with the first slot", 1, fresh, fresh},
        {"the first player controller with the second slot", -1, twoDone, fresh},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        setPlayers({0, 1});
        complete(1, {0, 1});
        gGame->resetFirstPlayerController(c.excludedController);
        gGame->clearAllDebugFlags();
        ASSERT_TRUE(open(0));
        EXPECT_EQ(locks(), atRevision(c.release, twoDone, c.early)) << "the interim list opens everything";
    }
}

TEST_F(LevelListTest, WithoutAProfileOnlyTheFirstLevelAndHandheldLevelsOpen) {
    setPlayers({0, 1});
    gGame->getCurrentPlayerInfo(0).mProfile = -1;
    complete(1, {0, 1, 3});
    gGame->resetFirstPlayerController(1); // the profile player gave up the first controller
    ASSERT_TRUE(open(0));
    const std::vector<bool> firstAndHandheld = {false, true, true, false}, all = {false, false, false, false};
    EXPECT_EQ(locks(), atRevision(firstAndHandheld, all, firstAndHandheld));
}

TEST_F(LevelListTest, TheRightButtonStartsTheChosenLevelOrLeadsToTheHandheldUnlock) {
    complete(0, {0});
    ASSERT_TRUE(open(0));
    mList->update(kFrame, false);
    EXPECT_EQ(mList->mChosenLevel, 0);
    EXPECT_EQ(rightLabel(), 236);
    // The 0.8 build fits both buttons to their labels.
    for (int button : {VelbinBaseScreen::eLeftButton, VelbinBaseScreen::eRightButton}) {
        EXPECT_EQ(mList->mBottomButtons[button].mWidth, isEarlyRevision() ? 110.0f : 160.0f);
    }
    // Nothing is locked in the interim list.
    choose(2);
    EXPECT_EQ(mList->mChosenLevel, atRevision(0, 3, 0)) << "a locked item is never chosen";
    EXPECT_EQ(plays(VelbinGlobalAsset::Sound::MenuOkPressed), atRevision(0, 1, 0));
    choose(1);
    EXPECT_EQ(mList->mChosenLevel, 1);
    EXPECT_EQ(mList->mChosenNameSID, 2);
    EXPECT_EQ(plays(VelbinGlobalAsset::Sound::MenuOkPressed), atRevision(1, 2, 1)) << "released on the chosen item";
    EXPECT_EQ(mList->mLevelMenu.mLockedColour, 0xFF9C8F87u);

    // The handheld level: label 254 until unlocked, and the button leads to the unlock screen,
    // leaving the environment for the map that comes back (the 0.8 build's map keeps none).
    // The interim list unlocked the handheld levels when it opened.
    const bool interim = isInterimRevision();
    choose(3);
    EXPECT_EQ(mList->mNeedsHandheldUnlock, !interim);
    EXPECT_EQ(rightLabel(), interim ? 236 : 254);
    mList->rightSoftButtonPressed(0);
    EXPECT_EQ(top().mType, interim ? eScrGameLoading : eScrDSUnlock);
    EXPECT_EQ(game().mPendingEnvironment, atRevision(0, -1, -1));
    mMgr->gotoPrevScreen();
    EXPECT_EQ(top().mOverlayCount, 1) << "the list's entry stays on the map's context";

    gGame->getSaveSettings().mHandheldUnlocked = 1;
    mList->update(kFrame, false);
    EXPECT_EQ(rightLabel(), 236);
    mList->rightSoftButtonPressed(0);
    EXPECT_EQ(top().mType, eScrGameLoading);
    EXPECT_EQ(top().mParam, 4u);
}

TEST_F(LevelListTest, ALockedFirstItemKeepsTheRightButtonIdle) {
    ASSERT_TRUE(open(1)); // the cavern's first level is locked for a fresh profile, but in the interim list
    mList->update(kFrame, false);
    mList->rightSoftButtonPressed(0);
    EXPECT_EQ(top().mType, atRevision(eScrEnvironmentSelect, eScrGameLoading, eScrEnvironmentSelect));
    EXPECT_EQ(plays(VelbinGlobalAsset::Sound::MenuOkPressed), atRevision(0, 1, 0));
    if (top().mType == eScrGameLoading) {
        EXPECT_EQ(top().mParam, 5u);
        mMgr->gotoPrevScreen();
    }
    gGame->getSaveSettings().mHandheldUnlocked = 1;
    choose(2);
    mList->rightSoftButtonPressed(0);
    EXPECT_EQ(top().mType, eScrGameLoading);
    EXPECT_EQ(top().mParam, 7u);
}

TEST_F(LevelListTest, RecordsComeFromEveryCurrentPlayersProfile) {
    setPlayers({0, 1, 2});
    gGame->getCurrentPlayerInfo(2).mProfile = -1; // a guest: its slot's profile counts for nothing
    CGame::PlayerProfile& a = gGame->getProfile(0);
    CGame::PlayerProfile& b = gGame->getProfile(1);
    CGame::PlayerProfile& guestSlot = gGame->getProfile(2);
    const struct {
        const char* what;
        int timeA, timeB;
        unsigned scoreA, scoreB;
        bool guruA, accuracyB;
        int bestTime;
        unsigned bestScore;
    } cases[] = {
        {"the smaller time, the larger score, either's medals", 95, 80, 1200, 300, true, true, 80, 1200},
        {"a zero time is none", 0, 80, 0, 0, false, false, 80, 0},
        {"nothing recorded", 0, 0, 0, 0, false, false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        a.mLevelLow[3] = c.timeA;
        b.mLevelLow[3] = c.timeB;
        a.mLevelHigh[3] = c.scoreA;
        b.mLevelHigh[3] = c.scoreB;
        a.mLevelFlagA[3] = c.guruA;
        b.mLevelFlagB[3] = c.accuracyB;
        guestSlot.mLevelLow[3] = 5;
        guestSlot.mLevelHigh[3] = 99999;
        const List::LevelRecords records = List::getRecords(3);
        EXPECT_EQ(records.mBestTime, c.bestTime);
        EXPECT_EQ(records.mBestScore, c.bestScore);
        EXPECT_EQ(records.mGuruTime, c.guruA);
        EXPECT_EQ(records.mAccuracy, c.accuracyB);
    }
    EXPECT_EQ(List::getRecords(CGame::kProfileLevels).mBestTime, 0) << "beyond what a profile records";
}

TEST_F(LevelListTest, RenderHidesTheGuruMedalOfSkyDivingLevelsAndDrawsATimeOnlyWhenThereIsOne) {
    // A tower level, a sky-diving level, a tower level, a shape-collecting level.
    setTable({levelRow(1, 0), levelRow(2, 0, false, Velbin::eGameTypeSkydiving), levelRow(3, 0), levelRow(88, 0)});
    complete(0, {0, 1, 2});
    // The medals from a global set that counts as loaded for the test.
    killTexture();
    initTexture(64);
    CMini3D::cache2DTextures();
    mScene.font.cache();
    for (int image : {kGuruMedal, kGuruMedalGrey}) {
        mScene.disc.add(std::string("art/") + (image == kGuruMedal ? "medal" : "grey") + ".tex", whiteTexture());
    }
    mScene.disc.mount();
    // Put back however the test ends.
    struct SGlobalsBack {
        bool loaded = gGlobalAssets.mLoaded;
        CBitFont* roman = gRomanFont;
        ~SGlobalsBack() {
            gGlobalAssets.mImages[kGuruMedal] = textureStruct();
            gGlobalAssets.mImages[kGuruMedalGrey] = textureStruct();
            gGlobalAssets.mLoaded = loaded;
            gRomanFont = roman;
        }
    } back;
    VelbinGlobalAssets& set = gGlobalAssets;
    set.mLoaded = true;
    set.mImages[kGuruMedal].setName("medal");
    set.mImages[kGuruMedalGrey].setName("grey");
    String error;
    CStrList warnings;
    ASSERT_TRUE(CMini3D::cacheTexture(&set.mImages[kGuruMedal], error, warnings));
    ASSERT_TRUE(CMini3D::cacheTexture(&set.mImages[kGuruMedalGrey], error, warnings));
    gRomanFont = &mScene.font;
    ASSERT_TRUE(open(0));
    auto drawn = [this](int item) {
        mList->mLevelMenu.mChosen = item;
        mList->update(kFrame, false);
        CQuadListCatcher catcher;
        mList->render();
        bool medal = false, time = false;
        for (const auto& list : catcher.screenLists) {
            medal = medal || (list.size() == 4 && list[0].sx == 382.0f && list[0].sy == 359.0f);
            time = time || (list.size() > 4 && list[0].sy > 330.0f && list[0].sy < 360.0f && list[0].sx < 567.0f);
        }
        return std::make_pair(medal, time);
    };
    EXPECT_EQ(drawn(0), std::make_pair(true, false)) << "a tower level, no time";
    gGame->getProfile(0).mLevelLow[1] = 95;
    EXPECT_EQ(drawn(1), std::make_pair(false, true)) << "sky-diving: no guru medal; 1:35";
    EXPECT_EQ(drawn(3), std::make_pair(isEarlyRevision(), false))
        << "shape collecting: no guru medal either, but in the 0.8 build";
    EXPECT_EQ(drawn(2), std::make_pair(true, false)) << "the next tower level has its medal again";
}

TEST_F(LevelListTest, ItemsAreDrawnInTheColourOfTheirState) {
    complete(0, {0}); // the first done: the second open, the third locked, the handheld level open
    // The items are laid out and queued in the roman font; their icons stay undrawn.
    struct SRomanBack {
        CBitFont* roman = gRomanFont;
        bool globals = gGlobalAssets.mLoaded;
        ~SRomanBack() {
            gRomanFont = roman;
            gGlobalAssets.mLoaded = globals;
        }
    } back;
    gRomanFont = &mScene.font;
    gGlobalAssets.mLoaded = false;
    ASSERT_TRUE(open(0));
    mList->update(kFrame, false);
    gVelbinOverlay->mTexts.n(0);
    mList->mLevelMenu.render();
    // Each item's text is queued after its eight outline copies: its last record is the text's.
    auto colourOf = [](const char* text) {
        uint32_t colour = 0;
        for (int i = 0; i < gVelbinOverlay->mTexts.mCount; ++i) {
            if (std::strcmp(gVelbinOverlay->mTexts[i].text, text) == 0) {
                colour = gVelbinOverlay->mTexts[i].colour;
            }
        }
        return colour;
    };
    const struct {
        const char* text;
        uint32_t colour;
    } cases[] = {
        {"1 - 1", 0xFFF9FF41u}, // chosen
        {"1 - 2", 0xFFFB7B24u},
        {"1 - 3", atRevision(0xFF9C8F87u, 0xFFFB7B24u, 0xFF9C8F87u)}, // locked, but in the interim list
        {"1 - 4", 0xFFFB7B24u},                                       // the handheld level, open
    };
    for (const auto& c : cases) {
        EXPECT_EQ(colourOf(c.text), c.colour) << c.text;
    }
}

// A roman font as the sample disc draws it: every glyph a whole 52-pixel cell on its line, so that
// at the list's size 5 a caption stands 22 pixels high, far more than the size itself.
bool loadTallRomanFont(CBitFont& font) {
    STestFont tall = uiTestFont();
    tall.lineHeight = tall.maxGlyphHeight = 52;
    tall.maxGlyphWidth = 31;
    for (STestGlyph& glyph : tall.glyphs) {
        glyph.width = 31;
        glyph.height = 52;
    }
    const std::string bytes = makeFntFile(3, tall);
    CInStreamMemory in(bytes.data(), int(bytes.size()));
    String error;
    CStrList warnings;
    return font.loadFnt(in, "tall.fnt", error, warnings);
}

// The rows stand a caption apart whatever height the font's captions have: no row's text reaches
// into the next one's, and a pointer on a row's text is on that row's hotspot alone (in the 0.8
// build an item is as tall as a localized one, reaching the next by the spacing).
TEST_F(LevelListTest, RowsStandACaptionApartSoThePointerPicksTheRowItIsOn) {
    CBitFont tall;
    ASSERT_TRUE(loadTallRomanFont(tall));
    struct SRomanBack {
        CBitFont* roman = gRomanFont;
        ~SRomanBack() { gRomanFont = roman; }
    } back;
    gRomanFont = &tall;
    ASSERT_TRUE(open(0));
    const VelbinMenu& menu = mList->mLevelMenu;
    ASSERT_EQ(menu.mItemCount, 4);
    tall.setFontSize(menu.mHighlightedSize);
    for (int k = 0; k + 1 < menu.mItemCount; ++k) {
        SCOPED_TRACE(menu.mItems[k].mText);
        const VelbinMenu::Item& row = menu.mItems[k];
        const VelbinMenu::Item& next = menu.mItems[k + 1];
        const float caption = float(tall.getTextHeight(row.mText));
        ASSERT_GE(caption, 20.0f);
        EXPECT_GT(next.mTop - row.mTop, caption) << "the captions touch";
        if (!isEarlyRevision()) {
            EXPECT_LE(row.mBottom, next.mTop) << "the hotspots overlap";
        }
    }
}

TEST_F(LevelListTest, TheListClosesByTheLeftButtonAndAfterAFinishedEnvironment) {
    ASSERT_TRUE(open(0));
    mList->leftSoftButtonPressed(0);
    EXPECT_EQ(top().mOverlayCount, 0);
    EXPECT_EQ(top().mType, eScrEnvironmentSelect) << "the map stays";

    mMgr->gotoNewOverlay(eScrLevelSelectOverlay, 0);
    game().setEnvironmentFinished(true);
    mList->update(kFrame, false);
    EXPECT_EQ(top().mOverlayCount, 0);
    EXPECT_TRUE(game().isEnvironmentFinished()) << "the map clears it when its walk ends";
}

// The caption under the map names the row under the pointer, in the normal colour, while the
// chosen row keeps the record and Play; with no row under the pointer, or the chosen one, it names
// the chosen row in the chosen colour.
TEST_F(LevelListTest, TheCaptionNamesTheRowUnderThePointerAndOtherwiseTheChosenOne) {
    complete(0, {0, 1, 3}); // every grass row open
    // The grass rows' names (ids 1, 2, 4 and 5) as many letters long as their id.
    STestStringMap strings;
    for (int id = 0; id <= 5; ++id) {
        strings.strings.push_back({"S" + std::to_string(id), std::string(size_t(id), 'N')});
    }
    mScene.disc.add(lsmDiscPath(gLangFileNames[eLangEnglishUS]), makeLsmFile(strings));
    mScene.disc.mount();
    ASSERT_TRUE(open(0));
    mScene.font.cache();
    ASSERT_TRUE(Velbin::Text.init());
    Velbin::Text.setCharMapFont(eLangEnglishUS, 0, &mScene.font);
    struct STextBack {
        ~STextBack() {
            Velbin::Text.kill();
            killMessage();
        }
    } back;
    // The caption's letters: the quads of its fill about line 410 (its outline's come first in
    // the font's one list), counted by colour.
    auto caption = [this](int hovered) {
        for (int& state : mList->mHotspotStates) {
            state = -1;
        }
        if (hovered >= 0) {
            mList->mHotspotStates[hovered] = 0;
        }
        mList->update(kFrame, false);
        CQuadListCatcher catcher;
        mList->render();
        std::pair<int, int> letters{0, 0}; // chosen colour, normal colour
        for (const auto& list : catcher.screenLists) {
            for (size_t k = 0; k + 4 <= list.size(); k += 4) {
                if (list[k].sy < 380.0f || list[k].sy > 430.0f) {
                    continue;
                }
                letters.first += list[k].color == 0xFFF9FF41u ? 1 : 0;
                letters.second += list[k].color == 0xFFFB7B24u ? 1 : 0;
            }
        }
        return letters;
    };
    const struct {
        int hovered;   // the item under the pointer, -1 none
        int chosenSet; // the item chosen before
        std::pair<int, int> letters;
        const char* what;
    } cases[] = {
        {-1, 0, {1, 0}, "nothing under the pointer: the chosen first row's name"},
        {2, 0, {0, 4}, "the third row under the pointer: its name, not the chosen one's"},
        {0, 0, {1, 0}, "the chosen row under the pointer: its name in the chosen colour"},
        {-1, 3, {5, 0}, "the fourth row chosen, the pointer gone: its name again"},
        {1, 3, {0, 2}, "the second row under the pointer while the fourth is chosen"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        mList->mLevelMenu.mChosen = c.chosenSet;
        EXPECT_EQ(caption(c.hovered), c.letters);
        EXPECT_EQ(mList->mChosenLevel, c.chosenSet == 3 ? 4 : 0) << "the record and Play stay on the chosen row";
    }
}

} // namespace
