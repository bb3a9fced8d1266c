// Our home-button menu: choosing with the cross pad, the pointer and the buttons, the labels it
// reads from its configuration, and the overlay it draws.
#include "platform/gx/gx.h"
#include "platform/hbm/hbm.h"
#include "platform/mtx/mtx.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// One remote's sample with the given presses (and holds), optionally a valid pointer.
struct SInput {
    uint32_t trig;
    bool pointer;
    float x, y;
};

// The menu is global state: each test starts with a new one that has no configuration, so its
// labels are empty, and steps it through HBMCalc. Tests that need words call createWithWords,
// which creates the menu again over this one.
class HomeMenuTest : public ::testing::Test {
  protected:
    void SetUp() override {
        HBMDataInfo info;
        std::memset(&info, 0, sizeof(info));
        info.cursor = 1;
        HBMCreate(&info);
        HBMInit();
    }
    // The label test has already deleted the menu when this runs, so HBMDelete has to bear a
    // second call in a row.
    void TearDown() override { HBMDelete(); }

    // One menu step with remote `channel` giving `in` and the others absent.
    static int step(const SInput& in, int channel = 0, uint32_t devType = 0) {
        // The record holds only the sample's address, so the sample is static and stays valid
        // after the return. Clearing it in each call keeps one step's presses out of the next.
        static KPADStatus sample;
        std::memset(&sample, 0, sizeof(sample));
        sample.trig = in.trig;
        // A fresh press shows in both trig and hold; a button in hold alone was pressed earlier,
        // and the menu must ignore it.
        sample.hold = in.trig;
        sample.dev_type = devType;
        sample.dpd_valid_fg = in.pointer ? 1 : 0;
        sample.pos = {in.x, in.y};
        HBMControllerData data;
        // Zeroing leaves the other remotes' kpad null, which is how an absent remote looks to
        // HBMCalc.
        std::memset(&data, 0, sizeof(data));
        data.wiiCon[channel].kpad = &sample;
        // The position goes into the sample and the record alike, so a step works whichever of the
        // two the menu reads for the device type.
        data.wiiCon[channel].pos = {in.x, in.y};
        return HBMCalc(&data);
    }
};

TEST_F(HomeMenuTest, CrossPadPointerAndButtonsChoose) {
    struct SCase {
        const char* what;
        std::vector<SInput> steps;
        int choice;
    };
    // The entries run back, menu, reset from the top, and the cursor starts on back. In the case
    // of the last entry, three downs go 1, 2, 2 and the up returns to 1, the menu entry; a cursor
    // that wrapped round would be on 0 after the third down and could not end there.
    const SCase cases[] = {
        {"A at once goes back", {{KPAD_BUTTON_A, false, 0, 0}}, HBM_SELECT_BACK},
        {"down twice and A resets",
         {{KPAD_BUTTON_DOWN, false, 0, 0}, {KPAD_BUTTON_DOWN, false, 0, 0}, {KPAD_BUTTON_A, false, 0, 0}},
         HBM_SELECT_RESET},
        {"the cursor stops at the last entry",
         {{KPAD_BUTTON_DOWN, false, 0, 0},
          {KPAD_BUTTON_DOWN, false, 0, 0},
          {KPAD_BUTTON_DOWN, false, 0, 0},
          {KPAD_BUTTON_UP, false, 0, 0},
          {KPAD_BUTTON_A, false, 0, 0}},
         HBM_SELECT_MENU},
        {"the pointer on the middle entry and A",
         {{0, true, 0.1f, 0.0f}, {KPAD_BUTTON_A, true, 0.1f, 0.0f}},
         HBM_SELECT_MENU},
        {"Home goes back from anywhere",
         {{KPAD_BUTTON_DOWN, false, 0, 0}, {KPAD_BUTTON_HOME, false, 0, 0}},
         HBM_SELECT_BACK},
        {"B goes back", {{KPAD_BUTTON_DOWN, false, 0, 0}, {KPAD_BUTTON_B, false, 0, 0}}, HBM_SELECT_BACK},
        {"a pointer off the entries moves nothing",
         {{KPAD_BUTTON_DOWN, false, 0, 0}, {0, true, 0.9f, 0.0f}, {KPAD_BUTTON_A, true, 0.9f, 0.0f}},
         HBM_SELECT_MENU},
    };
    for (const SCase& c : cases) {
        // Puts the cursor back on the top entry and forgets the last choice, so the cases do not
        // depend on their order.
        HBMInit();
        int result = HBM_SELECT_NULL;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            // Each step comes from the next remote, so the cases also show that all four share one
            // cursor: with "down twice and A resets", remotes 0 and 1 move it and remote 2
            // chooses.
            result = step(c.steps[i], int(i % 4));
            // Only the last step may choose; a choice made earlier would otherwise be hidden by
            // the later results.
            if (i + 1 < c.steps.size()) {
                EXPECT_EQ(result, HBM_SELECT_NULL) << c.what << ", step " << i;
            }
        }
        EXPECT_EQ(result, c.choice) << c.what;
        // The choice must also stay readable after the step that made it.
        EXPECT_EQ(HBMGetSelectBtnNum(), c.choice) << c.what;
    }
}

TEST_F(HomeMenuTest, HeldButtonsWithoutAPressDoNothingAndAbsentRemotesAreSkipped) {
    HBMControllerData data;
    std::memset(&data, 0, sizeof(data));
    // All four kpad pointers are null here, so the menu must check each before reading it.
    EXPECT_EQ(HBMCalc(&data), HBM_SELECT_NULL);
    KPADStatus held;
    std::memset(&held, 0, sizeof(held));
    held.hold = KPAD_BUTTON_HOME | KPAD_BUTTON_A; // the press that opened the menu, still held
    data.wiiCon[1].kpad = &held;
    EXPECT_EQ(HBMCalc(&data), HBM_SELECT_NULL);
    EXPECT_EQ(HBMGetSelectBtnNum(), HBM_SELECT_NULL);
}

// The menu's configuration as the disc's config.txt gives it: English and German words, and a
// Dutch line of its own for one entry.
const char kMenuWords[] = "# comment\n"
                          "1 back Back to the game\r\n"
                          "1 menu Console menu\n"
                          "1 reset Reset\n"
                          "2 back Zur\xC3\xBC"
                          "ck zum Spiel\n"
                          "2 menu Konsolenmen\xC3\xBC\n"
                          "2 reset Neu starten\n"
                          "\n"
                          "6 reset Opnieuw starten\n"
                          "9 back not a language\n"
                          "1 quit not an entry\n";

// The size travels apart from the words because they may be cut short or hold a zero byte.
// HBMCreate runs without an HBMDelete before it, so each call must replace the labels of the menu
// already there.
void createWithWords(const char* words, uint32_t size, int language) {
    HBMDataInfo info;
    std::memset(&info, 0, sizeof(info));
    info.configBuf = const_cast<char*>(words);
    info.configBufSize = size;
    info.language = language;
    HBMCreate(&info);
}

TEST_F(HomeMenuTest, TheLabelsAreTheConfigurationsWordsInTheConsolesLanguage) {
    struct SCase {
        const char* what;
        std::string words;
        int language;
        const char* labels[3];
    };
    // These words also hold what the reader must pass over: a comment, an empty line, an unknown
    // language 9 and an unknown entry "quit". The first label's line ends in \r\n, and the \r must
    // not end up in the label.
    const std::string all = kMenuWords;
    // Labels come out in ISO 8859-1: the bytes C3 BC carry the bits 00011 and 111100, which make
    // FC. The fallback to English works entry by entry, as Dutch shows with its single word. A
    // label keeps 20 characters, so "One two three four five six" ends after the first f of
    // "five". A lead byte without its second byte gives one ?, and the line end after it still
    // counts; the three bytes of a character beyond ISO 8859-1 also give a single ?.
    const SCase cases[] = {
        {"English", all, 1, {"Back to the game", "Console menu", "Reset"}},
        {"German, in ISO 8859-1",
         all,
         2,
         {"Zur\xFC"
          "ck zum Spiel",
          "Konsolenmen\xFC", "Neu starten"}},
        {"Dutch gives one entry; English the others", all, 6, {"Back to the game", "Console menu", "Opnieuw starten"}},
        {"Japanese gives none", all, 0, {"Back to the game", "Console menu", "Reset"}},
        {"a language outside 0 to 6 counts as English", all, 7, {"Back to the game", "Console menu", "Reset"}},
        {"read no further than the size given", all.substr(0, all.find("1 menu")), 1, {"Back to the game", "", ""}},
        {"nor past a zero byte",
         all.substr(0, all.find("1 reset")) + '\0' + "1 reset Reset\n",
         1,
         {"Back to the game", "Console menu", ""}},
        {"a label keeps what a box holds; a broken character shows as ?",
         "1 back One two three four five six\n1 menu Caf\xC3\n1 reset \xE2\x82\xAC uro\n",
         1,
         {"One two three four f", "Caf?", "? uro"}},
        {"no configuration", "", 1, {"", "", ""}},
    };
    for (const SCase& c : cases) {
        // An empty string stands for no configuration at all: a null buffer of size 0.
        createWithWords(c.words.empty() ? nullptr : c.words.data(), uint32_t(c.words.size()), c.language);
        for (int entry = 0; entry < 3; ++entry) {
            EXPECT_STREQ(PlatformHBMEntryLabel(entry), c.labels[entry]) << c.what << ", entry " << entry;
        }
    }
    HBMDelete();
    EXPECT_STREQ(PlatformHBMEntryLabel(0), "");
}

TEST_F(HomeMenuTest, AClassicControllerPointsWithTheRecordsPosition) {
    SInput in{0, true, 0.0f, 0.3f}; // the reset entry, given in the record's position
    step(in, 2, 2);
    // No button was pressed: pointing alone moves the cursor.
    EXPECT_EQ(PlatformHBMCursor(), HBM_SELECT_RESET);
    // The boxes reach about 0.16 above and below their middles and 0.57 to each side. The top one,
    // with its middle at -0.4, therefore holds -0.5 but not -0.7, and x 0.7 misses them all.
    EXPECT_EQ(PlatformHBMEntryAt(0.0f, -0.7f), HBM_SELECT_NULL);
    EXPECT_EQ(PlatformHBMEntryAt(0.0f, -0.5f), HBM_SELECT_BACK);
    EXPECT_EQ(PlatformHBMEntryAt(0.7f, 0.0f), HBM_SELECT_NULL);
}

struct SRgbPixel {
    int r, g, b;
};

SRgbPixel pixel(int x, int y) {
    uint8_t rgb[3];
    GXHostReadEFB(rgb, x, y, 1, 1);
    return {rgb[0], rgb[1], rgb[2]};
}

TEST_F(HomeMenuTest, DrawsBackdropAndHighlightsTheCursorsEntry) {
    // The buffer is never freed, so an address that GXInit keeps stays valid after the test ends.
    static std::vector<uint8_t>* fifo = new std::vector<uint8_t>(0x10000);
    GXInit(fifo->data(), uint32_t(fifo->size()));
    ASSERT_TRUE(GXHostHasContext()) << "no EGL context: Mesa's surfaceless platform is required";
    // The state the engine sets up for the menu, over a 608 x 456 viewport.
    GXSetViewport(0, 0, 608, 456, 0, 1);
    GXSetScissor(0, 0, 608, 456);
    GXClearVtxDesc();
    GXSetVtxAttrFmt(GX_VTXFMT4, GX_VA_POS, GX_POS_XY, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT4, GX_VA_CLR0, GX_CLR_RGB, GX_RGB8, 0);
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
    GXSetNumChans(1);
    // With lighting off and the stage below passing the colour through, a pixel holds exactly the
    // colour given at the vertices, which lets the test compare for equality.
    GXSetChanCtrl(GX_COLOR0A0, false, GX_SRC_VTX, GX_SRC_VTX, 0, GX_DF_NONE, GX_AF_NONE);
    GXSetNumTexGens(0);
    GXSetNumTevStages(1);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
    GXSetTevOp(GX_TEVSTAGE0, GX_PASSCLR);
    GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_NOOP);
    // Without a depth test, what is drawn later covers what came before: boxes over the backdrop,
    // words over boxes.
    GXSetZMode(false, GX_ALWAYS, false);
    Mtx44 ortho;
    // One unit is one pixel, with the origin in the middle of the screen and y up, while pointer
    // positions have y down.
    C_MTXOrtho(ortho, 228.0f, -228.0f, -304.0f, 304.0f, 0.0f, 500.0f);
    GXSetProjection(ortho, GX_ORTHOGRAPHIC);

    HBMDraw(); // cursor on "back", the top entry

    auto expectRGB = [](SRgbPixel got, SRgbPixel want, const char* where) {
        EXPECT_EQ(got.r, want.r) << where;
        EXPECT_EQ(got.g, want.g) << where;
        EXPECT_EQ(got.b, want.b) << where;
    };
    // Entry k's middle lies at pointer y -0.4 + 0.4 k, pixel row 228 + y * 228 (y down).
    expectRGB(pixel(304, 137), {0xE0, 0xE0, 0xE0}, "back entry under the cursor");
    // Rows are 228 - 91.2, 228 and 228 + 91.2, rounded to 137, 228 and 319. The middles show the
    // plain box colour only because this menu has no labels.
    expectRGB(pixel(304, 228), {0x60, 0x60, 0x60}, "console-menu entry");
    expectRGB(pixel(304, 319), {0x60, 0x60, 0x60}, "reset entry");
    expectRGB(pixel(10, 10), {0x20, 0x20, 0x40}, "backdrop");
    HBMStartBlackOut();
    HBMDraw();
    expectRGB(pixel(304, 228), {0, 0, 0}, "blacked out");

    // Labelled: each box's words in the label colour, centred, and the box around them.
    createWithWords(kMenuWords, uint32_t(sizeof(kMenuWords) - 1), 1);
    // Creating the menu again has also ended the black-out and left the cursor on the top entry.
    HBMDraw();
    struct SBoxLabel {
        int top, bottom;
        SRgbPixel box, words;
    };
    // Each box spans 36 rows either side of its middle, such as 137 - 36 = 101 to 137 + 36 = 173.
    // The cursor's box is light with dark words, the others the reverse.
    const SBoxLabel boxes[] = {{101, 173, {0xE0, 0xE0, 0xE0}, {0x20, 0x20, 0x20}},
                               {192, 264, {0x60, 0x60, 0x60}, {0xFF, 0xFF, 0xFF}},
                               {283, 355, {0x60, 0x60, 0x60}, {0xFF, 0xFF, 0xFF}}};
    for (int k = 0; k < 3; ++k) {
        // The start values lie outside the picture, so the first word pixel sets both ends. With
        // no such pixel the sum is 607 and would pass the centring check; the count of word pixels
        // is what catches a missing label.
        int words = 0, box = 0, left = 608, right = -1;
        for (int y = boxes[k].top; y <= boxes[k].bottom; ++y) {
            for (int x = 130; x < 478; ++x) {
                const SRgbPixel p = pixel(x, y);
                if (p.r == boxes[k].words.r && p.g == boxes[k].words.g && p.b == boxes[k].words.b) {
                    ++words;
                    left = std::min(left, x);
                    right = std::max(right, x);
                } else if (p.r == boxes[k].box.r && p.g == boxes[k].box.g && p.b == boxes[k].box.b) {
                    ++box;
                }
            }
        }
        EXPECT_GT(words, 150) << "entry " << k << "'s words";
        EXPECT_GT(box, 10 * words) << "entry " << k << "'s box";
        // The sum of the ends is twice their middle, so a tolerance of 4 lets the words sit up to
        // two pixels off centre.
        EXPECT_NEAR(left + right, 2 * 304, 4) << "entry " << k << "'s words are centred";
    }
}

} // namespace
