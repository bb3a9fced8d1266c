// The sample disc from power-on: the splash pictures, then the title platform with its button;
// the cross pad turning the title's platform, and its OK taking the slot in front.
#include "tests/support/golden_picture.h"
#include "tests/support/ink_layout.h"
#include "tests/support/png_reader.h"
#include "tests/support/sample_run.h"

#include <gtest/gtest.h>
#include <string>

namespace {

const char* const kPowerOnInput = "0 remote 0 connect\n"
                                  "0 remote 0 extension stick\n"
                                  "150 remote 0 press a\n"
                                  "156 remote 0 release a\n";

TEST(SampleFrontEndRun, PowerOnShowsTheSplashAndComesToTheTitleMissingNoFile) {
    const SSampleRun run = runSampleGame("front_end", kPowerOnInput, 1200, 300);
    EXPECT_EQ(run.status, 0) << run.log;
    expectInOrder(run.log, {"CGame::init {", "VelbinSplashScreen ctor()", "Global Assets loaded ok!",
                            "Main Menu Assets loaded ok!", "OSShutdownSystem: power off"});
    expectNoFaultLines(run.log);
    // The menu music's base track, the first cue of the definitions, is cached before it starts.
    EXPECT_EQ(run.log.find("Can not play sample"), std::string::npos)
        << run.log.substr(run.log.find("Can not play sample"), 120);
    expectLooksLikeGolden(frameImage(run, 300), "front_end_splash");
    expectLooksLikeGolden(frameImage(run, 1200), "front_end_title");
}

// The label in front of the title's platform stands below the platform's centre, the one behind
// it above (at 640 x 448, the camera resting at the platform).
constexpr int kFrontLabelTop = 292, kFrontLabelBottom = 322, kBackLabelTop = 238, kBackLabelBottom = 262;

SPngImage titleFrame(const SSampleRun& run, int frame) {
    SPngImage image;
    EXPECT_TRUE(readPng(frameImage(run, frame).string(), image)) << frame;
    return image;
}

int frontGold(const SPngImage& image) {
    return highlightedLabelPixels(image.rgb, image.width, 200, kFrontLabelTop, 440, kFrontLabelBottom);
}

// The rows of the front label, as drawn.
std::string frontLabelRows(const SPngImage& image) {
    const size_t row = size_t(image.width) * 3;
    return std::string(reinterpret_cast<const char*>(image.rgb.data()) + row * kFrontLabelTop,
                       row * (kFrontLabelBottom - kFrontLabelTop + 1));
}

// Each press of the cross pad's right turns the title's platform a notch: the label in front,
// drawn highlighted, is another slot's; three turns bring the extras round, and OK takes them.
TEST(SampleFrontEndRun, TheCrossPadTurnsTheTitlesPlatformAndItsOkTakesTheSlotInFront) {
    std::string input = kPowerOnInput;
    for (int frame : {1210, 1270, 1330}) {
        input +=
            std::to_string(frame) + " remote 0 press right\n" + std::to_string(frame + 4) + " remote 0 release right\n";
    }
    input += "1386 remote 0 pointer 0.6719 0.7125\n1390 remote 0 press a\n1392 remote 0 release a\n";
    const SSampleRun run = runSampleGame("front_end_turns", input, 1470, 60);
    EXPECT_EQ(run.status, 0) << run.log;
    SPngImage before = titleFrame(run, 1200);
    ASSERT_GT(frontGold(before), 50) << "the front label is drawn highlighted";
    EXPECT_EQ(highlightedLabelPixels(before.rgb, before.width, 0, kBackLabelTop, 639, kBackLabelBottom), 0)
        << "only the front label";
    for (int frame : {1260, 1320, 1380}) {
        const SPngImage turned = titleFrame(run, frame);
        EXPECT_GT(frontGold(turned), 50) << frame;
        EXPECT_NE(frontLabelRows(turned), frontLabelRows(before)) << frame << ": the front label did not change";
        before = turned;
    }
    expectLooksLikeGolden(frameImage(run, 1470), "front_end_extras");
}

} // namespace
