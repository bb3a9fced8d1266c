// Movies (".thp", under video/, where the game's queued videos are looked for) from JSON,
// written through the content library's movie writer:
//   {"width": 160, "height": 120, "framesPerSecond": 30,
//    "shots": [{"frames": 30, "ground": [10, 40, 90], "box": [230, 200, 40], "boxSize": [32, 24],
//               "from": [8, 40], "to": [120, 40], "tone": 440, "amplitude": 0.25}]}
// Each shot is "frames" pictures of one ground colour with a box of another colour sliding in a
// straight line from "from" to "to" (its top-left corner, in texels; the box stays inside the
// picture), and, when it names a "tone", a sine of that frequency (Hz, peak "amplitude" of full
// scale, default 0.25) on both channels for its length. A movie whose shots are all silent
// declares no sound. Each frame carries the samples of its own span of time at the player's
// 32 kHz, so the sound keeps step with the pictures whatever the frame rate.
#include "tools/content/movie_writer.h"
#include "tools/content/sample_writer.h"
#include "tools/mkdisc/converters.h"
#include "tools/mkdisc/json_source.h"
#include "tools/mkdisc/source_error.h"

#include <cmath>

namespace {

// The player's limits (platform/thp/thp_player.h).
constexpr int kMovieLargestSide = 1024;
constexpr int kMovieMostFrames = 100000;
constexpr int kMovieSampleRate = 32000;
constexpr size_t kMovieMostShots = 256;

struct SMovieShot {
    int frames = 0;
    uint8_t ground[3] = {};
    uint8_t box[3] = {};
    int boxSize[2] = {};
    int from[2] = {};
    int to[2] = {};
    float tone = 0.0f; // 0: silent
    float amplitude = 0.25f;
};

void movieColour(const CJsonValue& value, uint8_t out[3]) {
    const std::vector<CJsonValue> parts = value.items(3);
    if (parts.size() != 3) {
        value.fail("a colour of three parts, red, green and blue, 0 to 255");
    }
    for (int c = 0; c < 3; ++c) {
        out[c] = uint8_t(parts[size_t(c)].integer(0, 255));
    }
}

void moviePair(const CJsonValue& value, const char* what, int min0, int max0, int min1, int max1, int out[2]) {
    const std::vector<CJsonValue> parts = value.items(2);
    if (parts.size() != 2) {
        value.fail(std::string("two numbers, ") + what);
    }
    out[0] = parts[0].integer(min0, max0);
    out[1] = parts[1].integer(min1, max1);
}

SMovieShot movieShot(const CJsonValue& shot, int width, int height) {
    shot.allowOnly({"frames", "ground", "box", "boxSize", "from", "to", "tone", "amplitude"});
    SMovieShot s;
    s.frames = shot.at("frames", "the shot's length in frames").integer(1, kMovieMostFrames);
    movieColour(shot.at("ground", "the ground's colour"), s.ground);
    movieColour(shot.at("box", "the box's colour"), s.box);
    moviePair(shot.at("boxSize", "the box's width and height in texels"), "the box's width and height", 1, width, 1,
              height, s.boxSize);
    // The box's corner keeps the whole box inside the picture at both ends of its slide.
    const char* const corner = "the box's top-left corner, inside the picture with the box";
    moviePair(shot.at("from", "where the box starts"), corner, 0, width - s.boxSize[0], 0, height - s.boxSize[1],
              s.from);
    moviePair(shot.at("to", "where the box ends"), corner, 0, width - s.boxSize[0], 0, height - s.boxSize[1], s.to);
    if (shot.has("tone")) {
        const CJsonValue tone = shot.at("tone", "");
        s.tone = tone.number();
        if (!(s.tone >= 20.0f && s.tone < float(kMovieSampleRate) / 2.0f)) {
            tone.fail("a frequency from 20 Hz to below half the rate, " + std::to_string(kMovieSampleRate / 2));
        }
    }
    s.amplitude = shot.numberOr("amplitude", s.amplitude);
    if (!(s.amplitude > 0.0f && s.amplitude <= 1.0f)) {
        shot.at("amplitude", "").fail("a peak more than 0 and at most 1 (full scale)");
    }
    return s;
}

// One frame of a shot, `t` from 0 (its first) to 1 (its last).
std::vector<uint8_t> moviePicture(const SMovieShot& s, int width, int height, float t) {
    std::vector<uint8_t> rgb(size_t(width) * size_t(height) * 3);
    const int x0 = int(std::lround(float(s.from[0]) + float(s.to[0] - s.from[0]) * t));
    const int y0 = int(std::lround(float(s.from[1]) + float(s.to[1] - s.from[1]) * t));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool inBox = x >= x0 && x < x0 + s.boxSize[0] && y >= y0 && y < y0 + s.boxSize[1];
            const uint8_t* colour = inBox ? s.box : s.ground;
            uint8_t* texel = &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3];
            texel[0] = colour[0];
            texel[1] = colour[1];
            texel[2] = colour[2];
        }
    }
    return rgb;
}

// The first sample of frame `frame`: frames split the time evenly, whole samples each.
long long movieFrameStart(long long frame, float framesPerSecond) {
    return std::llround(double(frame) * double(kMovieSampleRate) / double(framesPerSecond));
}

} // namespace

std::vector<SDiscFile> convertMovie(const std::string& source, const std::string& discPath, const std::string& text) {
    if (discPath.rfind("video/", 0) != 0) {
        throw CSourceError(source, "", "a movie under video/, where the game looks for its videos");
    }
    const nlohmann::json doc = parseJsonSource(source, text);
    const CJsonValue root(source, "", doc);
    root.allowOnly({"width", "height", "framesPerSecond", "shots"});
    SMovieDesc movie;
    movie.width = root.at("width", "the pictures' width in texels").integer(1, kMovieLargestSide);
    movie.height = root.at("height", "the pictures' height in texels").integer(1, kMovieLargestSide);
    movie.frameRate = float(root.at("framesPerSecond", "the frames shown a second").integer(1, 120));
    std::vector<SMovieShot> shots;
    long long total = 0;
    for (const CJsonValue& shot : root.at("shots", "the movie's shots").items(kMovieMostShots)) {
        shots.push_back(movieShot(shot, movie.width, movie.height));
        total += shots.back().frames;
    }
    if (shots.empty() || total > kMovieMostFrames) {
        root.at("shots", "").fail("1 to " + std::to_string(kMovieMostFrames) + " frames in all");
    }
    movie.sound = false;
    for (const SMovieShot& s : shots) {
        movie.sound = movie.sound || s.tone > 0.0f;
    }
    long long frame = 0;
    for (const SMovieShot& s : shots) {
        const long long shotStart = movieFrameStart(frame, movie.frameRate);
        const long long shotEnd = movieFrameStart(frame + s.frames, movie.frameRate);
        // One tone over the whole shot, so its phase runs on from frame to frame.
        const std::vector<int16_t> tone =
            s.tone > 0.0f ? sineTone(s.tone, s.amplitude * 32767.0, uint32_t(shotEnd - shotStart), kMovieSampleRate)
                          : std::vector<int16_t>();
        for (int k = 0; k < s.frames; ++k, ++frame) {
            SMovieFrameDesc f{};
            const float t = s.frames > 1 ? float(k) / float(s.frames - 1) : 0.0f;
            f.rgb = moviePicture(s, movie.width, movie.height, t);
            if (movie.sound) {
                const long long begin = movieFrameStart(frame, movie.frameRate) - shotStart;
                const long long end = movieFrameStart(frame + 1, movie.frameRate) - shotStart;
                for (long long i = begin; i < end; ++i) {
                    const int16_t v = tone.empty() ? int16_t(0) : tone[size_t(i)];
                    f.sound.push_back(v);
                    f.sound.push_back(v);
                }
            }
            movie.frames.push_back(std::move(f));
        }
    }
    return {{discPath, writeMovie(movie)}};
}
