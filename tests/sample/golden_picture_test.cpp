// The golden comparison's measure on small pictures: what it lets pass and what it catches.
#include "tests/support/golden_picture.h"
#include "tests/support/png_writer.h"
#include "tests/support/temp_disc.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace {

// A 100 x 100 picture: a grey ground with a white square at (x, y), 20 on a side.
SPngImage squarePicture(int x, int y) {
    SPngImage image;
    image.width = image.height = 100;
    // All three channels get the same value, 96, so the ground is grey. The loops then raise the
    // square's channels to 250. They don't clip, so x and y must be from 0 to 80.
    image.rgb.assign(100 * 100 * 3, 96);
    for (int row = y; row < y + 20; ++row) {
        for (int column = x; column < x + 20; ++column) {
            for (int c = 0; c < 3; ++c) {
                image.rgb[size_t(row * 100 + column) * 3 + c] = 250;
            }
        }
    }
    return image;
}

// One row of the table below: the label for the trace, the picture to compare and the verdict
// expected of the comparison.
struct SPictureCase {
    const char* what;
    SPngImage frame;
    bool matches;
};

TEST(GoldenPicture, TheMeasureAllowsRoundingAndCatchesAMovedOrRecolouredObject) {
    const std::filesystem::path dir = makeScratchDirectory("golden_");
    const std::filesystem::path reference = dir / "reference.png";
    ASSERT_TRUE(writePng(reference.string(), squarePicture(40, 40)));

    SPngImage rounded = squarePicture(40, 40);
    for (size_t i = 0; i < rounded.rgb.size(); i += 7) {
        // The step goes up from the dark ground and down from the bright square, so that the byte
        // doesn't wrap: 250 has only 5 left before 255.
        const int step = rounded.rgb[i] < 128 ? kGoldenChannelTolerance : -kGoldenChannelTolerance;
        rounded.rgb[i] = uint8_t(rounded.rgb[i] + step);
    }
    SPngImage edge = squarePicture(40, 40); // a few pixels of one edge lost: under the share
    for (int row = 40; row < 60; ++row) {
        // Only the red byte changes, from 250 to 96, in 20 of the 10,000 pixels.
        edge.rgb[size_t(row * 100 + 40) * 3] = 96;
    }
    SPngImage tinted = squarePicture(40, 40);
    // A stride of three from index 0 touches the red byte of each pixel, so the error is small but
    // covers the whole picture.
    for (size_t i = 0; i < tinted.rgb.size(); i += 3) {
        tinted.rgb[i] = uint8_t(tinted.rgb[i] - kGoldenChannelTolerance - 1);
    }
    SPngImage small;
    small.width = small.height = 50;
    small.rgb.assign(50 * 50 * 3, 96);

    // A move by two columns uncovers 2 * 20 pixels on one side and covers as many on the other: 80
    // of 10,000, against 20 for the edge case that must still pass.
    const SPictureCase cases[] = {
        {"the same picture", squarePicture(40, 40), true},
        {"every channel off by the tolerance", rounded, true},
        {"an edge's column of pixels", edge, true},
        {"the square moved by two pixels", squarePicture(42, 40), false},
        {"the red channel off by one more than the tolerance", tinted, false},
        {"another size", small, false},
    };
    for (const SPictureCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::filesystem::path frame = dir / "frame.png";
        ASSERT_TRUE(writePng(frame.string(), c.frame));
        // Images kept by the case before would otherwise upset the existence checks of this one.
        std::filesystem::remove_all("golden_failures");
        if (c.matches) {
            expectLooksLikePicture(frame, reference, "case");
            EXPECT_FALSE(std::filesystem::exists("golden_failures/case.png"));
        } else {
            // The macro catches the expected failure, so it doesn't fail this test, and requires
            // exactly one whose message contains the given text.
            EXPECT_NONFATAL_FAILURE(expectLooksLikePicture(frame, reference, "case"), "does not look like");
            // The failing frame is kept beside the test's output, with its difference when sizes agree.
            EXPECT_TRUE(std::filesystem::exists("golden_failures/case.png"));
            EXPECT_EQ(std::filesystem::exists("golden_failures/case_diff.png"), c.frame.width == 100);
        }
    }
    std::filesystem::remove_all("golden_failures");
}

// The frame exists and only the reference was never written, so the one failure expected must come
// from the reference and must name the script.
TEST(GoldenPicture, AMissingReferenceFailsAndNamesTheUpdateScript) {
    const std::filesystem::path dir = makeScratchDirectory("golden_");
    ASSERT_TRUE(writePng((dir / "frame.png").string(), squarePicture(0, 0)));
    EXPECT_NONFATAL_FAILURE(expectLooksLikePicture(dir / "frame.png", dir / "none.png", "none"), "update_golden.sh");
}

} // namespace
