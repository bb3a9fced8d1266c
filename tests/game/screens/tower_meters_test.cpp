// The tower HUD meters driven by readings set by hand: the lose meter's pieces for full, empty
// and netted tubes, mirrored in the race and sliding in during start-up; the bonk indicator's
// four seconds; the guru timer's ticks, fade, time-out text and time-out; the reticle's shrink
// and tints; the slot selection ring's turn and its sparkles' whole-degree phases.
#include "engine/ground/os/revision.h"
#include "engine/render/font.h"
#include "engine/render/mini3d.h"
#include "engine/services/fonts/engine_fonts.h"
#include "game/core/asset_sets.h"
#include "game/screens/pibbet_bonk_indicator.h"
#include "game/screens/targeting_reticle.h"
#include "game/screens/tower_guru_time.h"
#include "game/screens/tower_lose_meter.h"
#include "game/screens/velbin_overlay.h"
#include "game/tower/velbin_ssr.h"
#include "game/ui/language_str_map.h"
#include "tests/game/screens/hud_widget_world.h"
#include "tests/support/ui_test_font.h"
#include "tools/content/ui_file_writer.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>

namespace {

using TowerImage = TowerGameTypeAsset::Image::EName;

// Base of the widget tests, built anew for each of them. A widget gets mTower through its
// mReadings pointer, so a reading changed in mTower counts at the widget's next call without
// initialising it again.
class TowerMetersTest : public ::testing::Test {
  protected:
    CHudWidgetWorld mWorld;
    CFakeTowerReadings mTower;
};

// The pieces of one image, in order.
std::vector<SLoseMeterPiece> metersPieces(const SLoseMeterLayout& l, TowerImage image) {
    std::vector<SLoseMeterPiece> out;
    // Entries past l.count are not looked at. The issue order is kept, so the net's tiles come out
    // top to bottom, which the tests rely on when they index the result.
    for (int i = 0; i < l.count; ++i) {
        if (l.pieces[i].image == image) {
            out.push_back(l.pieces[i]);
        }
    }
    return out;
}

TEST_F(TowerMetersTest, TheLoseMeterShowsTheLostAndNettedPartsOfItsTube) {
    // The body is 235 high and splits from the top into empty, net and full. For 0.6 lost and 0.2
    // netted the empty part is 0.4 * 235 = 94, the net 0.2 * 235 = 47 (one tile of 32 and one of
    // 15) and the full part the remaining 94. The net is held between 0 and the lost share: 0.8
    // over a loss of 0.5 gives 117.5 = 3 * 32 + 21.5.
    struct SCase {
        float lost, netted;
        float empty, full; // heights of the body's two parts
        int wholeTiles;
        float lastTile; // height of a last partial tile, 0 for none
    } cases[] = {
        {0.0f, 0.0f, 235.0f, 0.0f, 0, 0.0f},   // an empty tube
        {1.0f, 1.0f, 0.0f, 0.0f, 7, 11.0f},    // the whole body is net
        {0.5f, 0.8f, 117.5f, 0.0f, 3, 21.5f},  // more net than lost: only the lost part
        {0.6f, 0.2f, 94.0f, 94.0f, 1, 15.0f},  // net over the top of the fill, full below
        {0.4f, -0.5f, 141.0f, 94.0f, 0, 0.0f}, // no net below zero
    };
    VelbinTowerLoseMeter meter;
    meter.mReadings = &mTower;
    meter.finalizeInit(0);
    for (const SCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "lost " << c.lost << " netted " << c.netted);
        mTower.lose = c.lost;
        mTower.netted = c.netted;
        const SLoseMeterLayout l = meter.layout();
        EXPECT_FALSE(l.right);
        EXPECT_EQ(l.hAlign, eHAlignLeft);
        const auto top = metersPieces(l, TowerImage::UiTubeTop), bottom = metersPieces(l, TowerImage::UiTubeBottom);
        ASSERT_EQ(top.size(), 1u);
        ASSERT_EQ(bottom.size(), 1u);
        EXPECT_FLOAT_EQ(top[0].x, 30.0f) << "safe border 50 less 20";
        EXPECT_FLOAT_EQ(top[0].y, 101.0f);
        EXPECT_FLOAT_EQ(top[0].vTop, 0.0078125f);
        EXPECT_FLOAT_EQ(bottom[0].y, 375.0f);
        const auto empty = metersPieces(l, TowerImage::UiTubeEmpty), full = metersPieces(l, TowerImage::UiTubeFull);
        ASSERT_EQ(empty.size(), 1u) << "issued even with no height";
        ASSERT_EQ(full.size(), 1u);
        EXPECT_FLOAT_EQ(empty[0].x, 46.0f);
        EXPECT_FLOAT_EQ(empty[0].y, 165.0f);
        EXPECT_NEAR(empty[0].height, c.empty, 1e-3f);
        EXPECT_NEAR(full[0].height, c.full, 1e-3f);
        // The full part hangs on the bottom edge at 400 = 165 + 235, so its top moves with its
        // height; with no height it starts at 400 itself.
        EXPECT_NEAR(full[0].y + full[0].height, 400.0f, 1e-3f);
        const auto net = metersPieces(l, TowerImage::UiTubeNet);
        ASSERT_EQ(int(net.size()), c.wholeTiles + (c.lastTile > 0.0f ? 1 : 0));
        // The net starts where the empty part ends. With 94 empty that is 259: the whole tile runs
        // to 291, the tile of 15 to 306, and the full part of 94 from there to 400.
        float y = 165.0f + c.empty;
        for (size_t i = 0; i < net.size(); ++i) {
            EXPECT_NEAR(net[i].y, y, 1e-3f) << "tile " << i;
            const bool last = int(i) == c.wholeTiles;
            EXPECT_NEAR(net[i].height, last ? c.lastTile : 32.0f, 1e-3f);
            // A short tile is cropped and not squeezed: 15 of 32 units of height take 15 / 32 of
            // the texture.
            EXPECT_NEAR(net[i].vBottom, last ? c.lastTile / 32.0f : 1.0f, 1e-5f);
            y += 32.0f;
        }
    }
}

TEST_F(TowerMetersTest, TheEarlyBuildsNetScrollsHalfATileASecond) {
    VelbinTowerLoseMeter meter;
    meter.mReadings = &mTower;
    meter.finalizeInit(0);
    mTower.lose = 0.5f;
    mTower.netted = 0.2f; // one whole tile and one of 15
    // The scroll is the fraction of half the clock: 1.5 s give 0.75, and 2.5 s give 1.25, which
    // wraps to 0.25.
    const struct {
        float clock;
        float scroll; // of the 0.8 build; none in the others
    } cases[] = {{0.0f, 0.0f}, {0.5f, 0.25f}, {1.5f, 0.75f}, {2.5f, 0.25f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.clock);
        // Each case starts from a reset meter, so one update leaves exactly the case's time on the
        // clock and nothing carries over from the case before.
        meter.resetVars();
        meter.finalizeInit(0);
        meter.update(c.clock);
        EXPECT_EQ(meter.mClock, c.clock);
        const auto net = metersPieces(meter.layout(), TowerImage::UiTubeNet);
        ASSERT_EQ(net.size(), 2u);
        const float scroll = isEarlyRevision() ? c.scroll : 0.0f;
        EXPECT_NEAR(net[0].vTop, scroll, 1e-5f);
        // Both texture edges move by the same scroll, so a tile keeps its share of the texture. At
        // 0.75 the whole tile spans 0.75 to 1.75 and the tile of 15 spans 0.75 to 1.21875.
        EXPECT_NEAR(net[0].vBottom, scroll + 1.0f, 1e-5f);
        EXPECT_NEAR(net[1].vTop, scroll, 1e-5f);
        EXPECT_NEAR(net[1].vBottom, scroll + 15.0f / 32.0f, 1e-4f);
    }
}

TEST_F(TowerMetersTest, TheRacesSecondMeterMirrorsTheFirstAndBothSlideInAtStartUp) {
    mWorld.players(3, true);
    mTower.lose = 0.5f;
    VelbinTowerLoseMeter left, right;
    left.mReadings = right.mReadings = &mTower;
    left.finalizeInit(0);
    right.finalizeInit(1);
    SLoseMeterLayout l = left.layout(), r = right.layout();
    EXPECT_FALSE(l.right);
    EXPECT_TRUE(r.right);
    EXPECT_EQ(r.hAlign, eHAlignRight);
    ASSERT_EQ(l.count, r.count);
    for (int i = 0; i < l.count; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(r.pieces[i].x, 640.0f - l.pieces[i].x) << "right-aligned at the mirrored place";
        EXPECT_FLOAT_EQ(r.pieces[i].y, l.pieces[i].y);
        EXPECT_FLOAT_EQ(r.pieces[i].height, l.pieces[i].height);
    }
    // The cap lands at 640 - 30 = 610 and the body at 640 - 46 = 594. With right alignment no
    // piece's width enters the sum.
    EXPECT_FLOAT_EQ(r.pieces[0].x, 610.0f);
    EXPECT_FLOAT_EQ(r.pieces[1].x, 594.0f) << "the body shifted -16";

    // State 0 is the start-up. A quarter of a second in, both meters stand 48 units outside their
    // places, the left one at -18 and the right one at 658, so the slide's sign depends on the
    // side.
    mTower.state = 0;
    mTower.stateTime = 0.25f;
    l = left.layout();
    r = right.layout();
    EXPECT_FLOAT_EQ(l.pieces[0].x, 30.0f - 48.0f);
    EXPECT_FLOAT_EQ(r.pieces[0].x, 610.0f + 48.0f);
    mTower.stateTime = 3.0f;
    EXPECT_FLOAT_EQ(left.layout().pieces[0].x, 30.0f) << "in by the end of the first second";

    // Outside the race the second controller's meter stays on the left.
    mWorld.players(0, true);
    // The same meter, still initialised for controller 1, changes sides here: the side is decided
    // in layout and not in finalizeInit.
    EXPECT_FALSE(right.layout().right);
}

TEST_F(TowerMetersTest, TheBonkIndicatorShowsForFourSecondsAfterTheLastBonk) {
    VelbinPibbetBonkIndicator bonk;
    bonk.update(0.5f);
    EXPECT_EQ(bonk.mVisibility, 0.0f);
    gVelbinStats.setStat(eStatAllPlayerCountThisFrame, 1, 0);
    bonk.update(0.5f);
    // A non-zero statistic sets the time to 4 s, and the same update then takes its own step off:
    // 4 - 0.5 = 3.5. The next update refills it first, or it would show 3.0.
    EXPECT_FLOAT_EQ(bonk.mVisibility, 3.5f);
    bonk.update(0.5f);
    EXPECT_FLOAT_EQ(bonk.mVisibility, 3.5f) << "retriggered while the statistic stays non-zero";
    // The time runs down only once the statistic is back at 0: 3.5 - 2 = 1.5, and a further 2 s
    // would give -0.5, which is held at 0.
    gVelbinStats.setStat(eStatAllPlayerCountThisFrame, 0, 0);
    bonk.update(2.0f);
    EXPECT_FLOAT_EQ(bonk.mVisibility, 1.5f);
    bonk.update(2.0f);
    EXPECT_EQ(bonk.mVisibility, 0.0f) << "not below 0";
}

TEST(TowerGuruTickTest, OneTickPerWholeSecondCrossedFromFiveDown) {
    // A second s from 5 to 1 ticks when remaining - dt < s <= remaining, so the frame that starts
    // on the second has it and the frame that ends on it does not. When several are crossed the
    // lowest is returned: 7.0 less 2.5 passes 7, 6 and 5 and gives 5. A result of 0 means no tick.
    struct SCase {
        float remaining, dt;
        int tick;
    } cases[] = {
        {5.0f, 0.01f, 5}, {4.99f, 0.01f, 0}, {4.0f, 0.016f, 4}, {1.0f, 0.5f, 1},
        {3.01f, 1.5f, 2}, // crosses 3 and 2: one tick
        {6.0f, 0.5f, 0},  {5.2f, 0.5f, 5},   {0.5f, 0.6f, 0},   {7.0f, 2.5f, 5},
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(VelbinTowerGuruTime::tickCrossed(c.remaining, c.dt), c.tick) << c.remaining << " " << c.dt;
    }
    // A countdown in frames of 1/64 s (exact in binary) ticks five times.
    int ticks = 0;
    // The 640 frames are 10 s, from 8 down to -2, so the seconds above 5 and the time past zero
    // are covered too. A second counted by both frames that touch it would push the total over
    // five.
    for (int f = 0; f < 640; ++f) {
        ticks += VelbinTowerGuruTime::tickCrossed(8.0f - float(f) / 64.0f, 1.0f / 64.0f) != 0 ? 1 : 0;
    }
    EXPECT_EQ(ticks, 5);
}

// Adds what the timer's texts need: a string table, a font and the overlay queue they land in.
// Some of this is global, so the destructor has to undo what the constructor set.
class GuruTimeTest : public TowerMetersTest {
  protected:
    GuruTimeTest() : mScene(64, 64) {
        STestStringMap english;
        // String 69 alone differs, so finding "time up" on the overlay proves that the timer asked
        // for that very id.
        for (int i = 0; i < 70; ++i) {
            english.strings.push_back({"STR_" + std::to_string(i), i == 69 ? "time up" : "x"});
        }
        // The language file has to be on the mounted disc before Text.init can load it.
        mScene.disc.add(lsmDiscPath(gLangFileNames[eLangEnglishUS]), makeLsmFile(english));
        mScene.disc.mount();
        EXPECT_TRUE(Velbin::Text.init());
        Velbin::Text.setCharMapFont(eLangEnglishUS, 0, &mScene.font);
        mSavedRoman = gRomanFont;
        gRomanFont = &mScene.font;
        mGuru.mReadings = &mTower;
        // With a par of 60 the time remaining in these tests is 60 - playTime.
        mTower.parTime = 60.0f;
    }
    ~GuruTimeTest() override {
        gVelbinOverlay->init();
        // The font belongs to mScene, which is destroyed after this body, so the global must let
        // go of it here or it would dangle.
        gRomanFont = mSavedRoman;
        Velbin::Text.kill();
    }
    // The last queued text (the text over its outline copies).
    const SOverlayText& lastText() const { return gVelbinOverlay->mTexts[gVelbinOverlay->mTexts.mCount - 1]; }

    CUiTestScene mScene;
    CBitFont* mSavedRoman = nullptr;
    VelbinTowerGuruTime mGuru;
};

TEST_F(GuruTimeTest, TheDigitFadesOverTheLastSecondAndReddensOverTheLastFive) {
    mGuru.finalizeInit(true);
    // The text is the remaining time cut to whole seconds. Over the last five the colour goes in a
    // straight line from ECAF78 to FF0000: with 2.5 s left EC has moved half-way to FF, F5, while
    // AF and 78 have halved to 57 and 3C. The alpha is what remains of the last second, so 0.5 s
    // give 127, 7F.
    struct SCase {
        float played;
        const char* text;
        unsigned colour;
    } cases[] = {
        {30.0f, "30", 0xFFECAF78u},
        {57.5f, "2", 0xFFF5573Cu}, // half-way red
        {59.5f, "0", 0x7FFF0000u | 0x00000000u},
        {60.0f, "0", 0x00FF0000u}, // exactly 0: the digit is there, fully transparent
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.played);
        // Emptied for each case, because a render adds to the queue and the count of nine would
        // not hold.
        gVelbinOverlay->init();
        mTower.playTime = c.played;
        mGuru.render(1.0f);
        ASSERT_EQ(gVelbinOverlay->mTexts.mCount, 9) << "eight outline copies and the digit";
        EXPECT_STREQ(lastText().text, c.text);
        EXPECT_EQ(lastText().colour >> 24, c.colour >> 24);
        // In the last second the alpha alone is compared: with 0.5 s left the blend is nine tenths
        // of the way, not yet the table's pure red.
        if (c.played < 59.0f) {
            EXPECT_EQ(lastText().colour, c.colour);
        }
    }
    // In start-up the par time shows, slid up by the start-up slide.
    gVelbinOverlay->init();
    mTower.state = 0;
    mTower.stateTime = 0.5f;
    mTower.playTime = 0.0f;
    mGuru.render(1.0f);
    EXPECT_STREQ(lastText().text, "60");
    // Outside start-up and the active play states nothing shows.
    gVelbinOverlay->init();
    // The play time is still 0, with the whole par left, so it is the state alone that keeps the
    // timer away.
    mTower.state = 10;
    mGuru.render(1.0f);
    EXPECT_EQ(gVelbinOverlay->mTexts.mCount, 0);
}

TEST_F(GuruTimeTest, PastZeroTheTimeOutTextShowsAndTheTimeOutFollowsOnlyWhenEnabled) {
    for (bool enabled : {true, false}) {
        SCOPED_TRACE(enabled);
        mGuru.resetVars();
        mGuru.finalizeInit(enabled);
        mTower.playTime = 61.4f;
        gVelbinOverlay->init();
        mGuru.render(1.0f);
        if (enabled) {
            ASSERT_EQ(gVelbinOverlay->mTexts.mCount, 9);
            EXPECT_STREQ(lastText().text, "time up");
        } else {
            EXPECT_EQ(gVelbinOverlay->mTexts.mCount, 0) << "nothing below 0 with the mode off";
        }
        // The two play times bracket the delay of the time-out, between 1.4 and 1.6 s past zero.
        // triggerTimeOut works from the readings itself, so no render is needed between them.
        EXPECT_FALSE(mGuru.triggerTimeOut()) << "1.4 s past zero";
        mTower.playTime = 61.6f;
        EXPECT_EQ(mGuru.triggerTimeOut(), enabled);
    }
}

TEST_F(TowerMetersTest, TheReticleShrinksOntoItsTargetAndTintsTheLayersByTheirSmallestSize) {
    const bool savedLoaded = gGlobalAssets.mLoaded;
    const float savedScreen = CMini3D::screenSizeX;
    gGlobalAssets.mLoaded = true; // the layers' images exist, uncached
    CMini3D::screenSizeX = 320.0f;
    VelbinTargetingReticle reticle;
    // The smallest scales leave both layers equally wide: 0.4 * 64 / 128 = 0.2 for an outer image
    // of 128. The tint follows that scale, so an outer layer that also ends at 0.4 has the inner's
    // tint.
    struct SCase {
        int outerWidth, innerWidth;
        float outerMin;
        unsigned outerTint;
    } cases[] = {
        {64, 64, 0.4f, 0xD8BDDA80u},  // as wide as the inner: the inner's size and tint
        {128, 64, 0.2f, 0xD8EFDD93u}, // twice as wide
        {0, 64, 0.4f, 0xD8BDDA80u},   // a size not read: 64 for both widths
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.outerWidth);
        reticle.initAndResizeBig(c.outerWidth, 32, c.innerWidth, 32);
        EXPECT_EQ(reticle.mOuter.mMinScale, c.outerMin);
        // On a screen of 320 this is 2.5 * 320 / 64 = 12.5, and 6.25 for an image of 128, which
        // needs half the scale for the same size.
        const float big = 2.5f * CMini3D::screenSizeX / float(c.outerWidth ? c.outerWidth : 64);
        EXPECT_FLOAT_EQ(reticle.mOuter.mCurScale, big) << "two and a half screens wide";
        EXPECT_EQ(reticle.mInner.mCurScale, 0.4f);
        gVelbinOverlay->init();
        reticle.updateShrinkAndRender(0.01f, CVector2D(100.0f, 50.0f));
        EXPECT_LT(reticle.mOuter.mCurScale, big);
        EXPECT_GT(reticle.mOuter.mCurScale, c.outerMin);
        ASSERT_EQ(gVelbinOverlay->mImages.mCount, 2);
        EXPECT_EQ(gVelbinOverlay->mImages[0].colour, c.outerTint) << "the outer first";
        EXPECT_EQ(gVelbinOverlay->mImages[1].colour, 0xD8BDDA80u);
        EXPECT_EQ(gVelbinOverlay->mImages[0].x, 100.0f);
        EXPECT_EQ(gVelbinOverlay->mImages[0].alignX, eHAlignCenter);
        // A long frame lands on the smallest size instead of passing it.
        reticle.updateShrinkAndRender(1.0f, CVector2D(100.0f, 50.0f));
        EXPECT_EQ(reticle.mOuter.mCurScale, c.outerMin);
    }
    // The 0.8 build's layers never turn.
    const bool turns = !isEarlyRevision();
    // The three cases have turned the layer for 1.01 s each, about 100 degrees in all, so the next
    // step is measured as a difference from here.
    const float angle = reticle.mInner.mAngle;
    EXPECT_EQ(angle != 0.0f, turns);
    reticle.initAndResizeBig(64, 64, 64, 64);
    EXPECT_EQ(reticle.mInner.mAngle, angle) << "the turn goes on across restarts";
    gVelbinOverlay->init();
    reticle.updateShrinkAndRender(0.5f, CVector2D(0.0f, 0.0f));
    // The turn is 33 degrees a second, held in radians: half a second adds 16.5 degrees, about
    // 0.288.
    EXPECT_NEAR(reticle.mInner.mAngle - angle, turns ? 0.5f * 33.0f * 3.14159265f / 180.0f : 0.0f, 1e-5f);
    ASSERT_EQ(gVelbinOverlay->mImages.mCount, 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(gVelbinOverlay->mImages[i].rotation, turns ? reticle.mInner.mAngle : 0.0f) << "layer " << i;
    }
    CMini3D::screenSizeX = savedScreen;
    gGlobalAssets.mLoaded = savedLoaded;
}

TEST_F(TowerMetersTest, TheSlotRingTurnsOnlyWhileActiveAndSetsItsSparklesInWholeDegrees) {
    VelbinSSR ring;
    ring.update(1.0f);
    EXPECT_EQ(ring.drawValues().mAngle, 0.0f) << "inactive until finalizeInit";
    ring.finalizeInit();
    // The ring turns 30 degrees a second: 11 s make 330, and the twelfth reaches 360, which has to
    // come out as 0.
    ring.update(11.0f);
    EXPECT_FLOAT_EQ(ring.drawValues().mAngle, 330.0f);
    ring.update(1.0f);
    EXPECT_NEAR(ring.drawValues().mAngle, 0.0f, 1e-4f) << "wrapped into [0, 360)";

    VelbinSSR::SDrawValues v = ring.drawValues();
    v.mPos = CVector(1.0f, 2.0f, 3.0f);
    v.mAxis = CVector(0.0f, 1.0f, 0.0f);
    v.mOffset = CVector(0.0f, 0.5f, 0.0f);
    v.mAngle = 359.0f;
    VelbinSSR::SDrawValues w = v;
    w.mAngle = 336.0f;
    // Sparkles stand 22.5 degrees apart, so number 15 leads by 337.5. With the ring at 359 that
    // makes 696.5, less 360 is 336.5, cut to 336, where sparkle 0 of a ring at 336 stands.
    const CVector a = VelbinSSR::sparklePos(v, 15), b = VelbinSSR::sparklePos(w, 0);
    EXPECT_NEAR(a.x, b.x, 1e-4f) << "696.5 wraps to 336.5, drawn at 336";
    EXPECT_NEAR(a.z, b.z, 1e-4f);
    for (const CVector& axis : {CVector(0.0f, 1.0f, 0.0f), CVector(1.0f, 0.0f, 0.0f), CVector(0.0f, 0.6f, 0.8f)}) {
        v.mAxis = axis;
        for (int k = 0; k < VelbinSSR::kSparkles; ++k) {
            // Taking off the position and the offset leaves the arm from the ring's centre. The
            // product of two vectors is their dot product, so d * d is the squared length, and d *
            // axis is 0 for an arm at right angles to the axis.
            const CVector d = VelbinSSR::sparklePos(v, k) - v.mPos - v.mOffset;
            EXPECT_NEAR(std::sqrt(d * d), 2.15f, 1e-4f) << "on the ring's radius";
            EXPECT_NEAR(d * axis, 0.0f, 1e-4f) << "in the ring's plane";
        }
    }
    ring.resetVars();
    EXPECT_FALSE(ring.drawValues().mActive);
    EXPECT_EQ(ring.drawValues().mRadius, 2.15f) << "the radius stays";
}

} // namespace
