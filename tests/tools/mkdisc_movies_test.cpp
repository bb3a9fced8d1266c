// The disc tool's movies: a movie source's shots become the frames its writer writes, the box
// sliding from its start to its end, each frame carrying the tone of its own span of time (or
// silence); faulty movies fail with one line and leave no disc.
#include "tests/support/temp_disc.h"
#include "tests/tools/mkdisc_checks.h"
#include "tools/content/movie_writer.h"
#include "tools/content/sample_writer.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// An 8 x 4 picture of `ground` with a 2 x 2 box of `box` at (x, y).
std::vector<uint8_t> moviesPicture(int x, int y, uint8_t ground, uint8_t box) {
    std::vector<uint8_t> rgb(8 * 4 * 3, ground);
    for (int row = y; row < y + 2; ++row) {
        for (int column = x; column < x + 2; ++column) {
            for (int c = 0; c < 3; ++c) {
                rgb[size_t((row * 8 + column) * 3 + c)] = box;
            }
        }
    }
    return rgb;
}

// Left and right alike, samples [begin, end) of `tone`, or silence without one.
std::vector<int16_t> moviesStereo(const std::vector<int16_t>& tone, size_t begin, size_t end) {
    std::vector<int16_t> out;
    for (size_t i = begin; i < end; ++i) {
        out.push_back(tone.empty() ? int16_t(0) : tone[i]);
        out.push_back(tone.empty() ? int16_t(0) : tone[i]);
    }
    return out;
}

TEST(MkdiscMoviesTest, ShotsBecomeFramesOfASlidingBoxWithTheirToneInStep) {
    const fs::path scratch = makeScratchDirectory("mkdisc_movies_");
    const fs::path src = writeLoadableSources(
        scratch, {{"video/intro.thp.json", R"({"width": 8, "height": 4, "framesPerSecond": 30, "shots": [
            {"frames": 3, "ground": [10, 10, 10], "box": [200, 200, 200], "boxSize": [2, 2],
             "from": [0, 0], "to": [6, 2], "tone": 1000, "amplitude": 0.5},
            {"frames": 1, "ground": [90, 90, 90], "box": [30, 30, 30], "boxSize": [2, 2],
             "from": [3, 1], "to": [5, 1]}]})"}});
    ASSERT_TRUE(writeCheckedDisc(src, scratch));

    // At 30 frames a second each frame holds 1066 or 1067 of the 32 kHz samples: frame k starts
    // at the nearest whole sample to k × 32000 / 30, so four frames hold 4267 in all.
    const std::vector<int16_t> tone = sineTone(1000.0, 0.5 * 32767.0, 3200);
    SMovieDesc movie;
    movie.width = 8;
    movie.height = 4;
    movie.frameRate = 30.0f;
    movie.frames = {
        {0, 0, 0, moviesStereo(tone, 0, 1067), moviesPicture(0, 0, 10, 200)},
        {0, 0, 0, moviesStereo(tone, 1067, 2133), moviesPicture(3, 1, 10, 200)},
        {0, 0, 0, moviesStereo(tone, 2133, 3200), moviesPicture(6, 2, 10, 200)},
        // a shot of one frame shows the box at its start; silent, in a movie with sound
        {0, 0, 0, moviesStereo({}, 3200, 4267), moviesPicture(3, 1, 90, 30)},
    };
    EXPECT_EQ(readDiscFile(scratch / "disc" / "video" / "intro.thp"), writeMovie(movie));

    // A movie whose shots are all silent declares no sound.
    const fs::path quiet = writeLoadableSources(
        scratch / "quiet", {{"video/q.thp.json", R"({"width": 8, "height": 4, "framesPerSecond": 15, "shots": [
            {"frames": 1, "ground": [1, 2, 3], "box": [4, 5, 6], "boxSize": [2, 2], "from": [1, 2], "to": [1, 2]}]})"}});
    ASSERT_TRUE(writeCheckedDisc(quiet, scratch / "quiet"));
    SMovieDesc silent;
    silent.width = 8;
    silent.height = 4;
    silent.frameRate = 15.0f;
    silent.sound = false;
    std::vector<uint8_t> picture(8 * 4 * 3);
    for (size_t i = 0; i < picture.size(); ++i) {
        const size_t texel = i / 3, row = texel / 8, column = texel % 8;
        picture[i] = uint8_t(row >= 2 && column >= 1 && column < 3 ? 4 + i % 3 : 1 + i % 3);
    }
    silent.frames = {{0, 0, 0, {}, picture}};
    EXPECT_EQ(readDiscFile(scratch / "quiet" / "disc" / "video" / "q.thp"), writeMovie(silent));
}

TEST(MkdiscMoviesTest, FaultyMoviesFailWithOneLine) {
    auto movie = [](const std::string& shot, const std::string& head = R"("width": 8, "height": 4)") {
        return "{" + head + R"(, "framesPerSecond": 30, "shots": [)" + shot + "]}";
    };
    const std::string box = R"("ground": [0, 0, 0], "box": [9, 9, 9], "boxSize": [2, 2])";
    const std::vector<SMkdiscFault> faults = {
        {"art/a.thp.json", movie(R"({"frames": 1, )" + box + R"(, "from": [0, 0], "to": [0, 0]})"),
         "art/a.thp.json: expected a movie under video/, where the game looks for its videos"},
        {"video/a.thp.json", movie(R"({"frames": 1, )" + box + R"(, "from": [0, 0], "to": [7, 0]})"),
         "video/a.thp.json: key shots[0].to[0]: expected a whole number from 0 to 6"},
        {"video/a.thp.json", movie(R"({"frames": 1, )" + box + R"(, "from": [0, 0], "to": [0]})"),
         "video/a.thp.json: key shots[0].to: expected two numbers, the box's top-left corner, inside the "
         "picture with the box"},
        {"video/a.thp.json",
         movie(R"({"frames": 1, "ground": [0, 0, 0], "box": [9, 9, 9], "boxSize": [9, 2], "from": [0, 0],)"
               R"( "to": [0, 0]})"),
         "video/a.thp.json: key shots[0].boxSize[0]: expected a whole number from 1 to 8"},
        {"video/a.thp.json", movie(R"({"frames": 1, )" + box + R"(, "from": [0, 0], "to": [0, 0], "tone": 16000})"),
         "video/a.thp.json: key shots[0].tone: expected a frequency from 20 Hz to below half the rate, 16000"},
        {"video/a.thp.json", movie(R"({"frames": 1, )" + box + R"(, "from": [0, 0], "to": [0, 0], "amplitude": 2})"),
         "video/a.thp.json: key shots[0].amplitude: expected a peak more than 0 and at most 1 (full scale)"},
        {"video/a.thp.json", movie(R"({"frames": 0, )" + box + R"(, "from": [0, 0], "to": [0, 0]})"),
         "video/a.thp.json: key shots[0].frames: expected a whole number from 1 to 100000"},
        {"video/a.thp.json", movie(""), "video/a.thp.json: key shots: expected 1 to 100000 frames in all"},
        {"video/a.thp.json",
         movie(R"({"frames": 60000, )" + box + R"(, "from": [0, 0], "to": [0, 0]}, {"frames": 60000, )" + box +
               R"(, "from": [0, 0], "to": [0, 0]})"),
         "video/a.thp.json: key shots: expected 1 to 100000 frames in all"},
        {"video/a.thp.json",
         movie(R"({"frames": 1, )" + box + R"(, "from": [0, 0], "to": [0, 0]})", R"("width": 2000, "height": 4)"),
         "video/a.thp.json: key width: expected a whole number from 1 to 1024"},
        {"video/a.thp.json", movie(R"({"frames": 1, )" + box + R"(, "from": [0, 0], "to": [0, 0], "loop": 1})"),
         "video/a.thp.json: key shots[0].loop: expected one of the keys frames, ground, box, boxSize, from, to, "
         "tone, amplitude"},
    };
    expectEachFaultFails(faults, {});
}

} // namespace
