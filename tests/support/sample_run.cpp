// Runs of the built game on the sample disc (see sample_run.h).
#include "tests/support/sample_run.h"

#include "tests/support/command_run.h"
#include "tests/support/sample_disc_levels.h"
#include "tests/support/sky_run_input.h"
#include "tests/support/temp_disc.h"
#include "tests/support/wav_measures.h"
#include "tools/content/music_score.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <limits>
#include <sstream>

// Starts the built game as a separate program on the sample disc, then judges the run by what it
// left behind. The input and save files go into a scratch directory first; the result carries the
// log, the exit status and the paths. The input helpers edit timed text before a run, by the frame
// number at the head of each line. The readers and expect helpers open images, sound and save file
// through those paths afterwards, so the scratch directory must still be there. Failures go to
// GoogleTest.
SSampleRun runSampleGame(const std::string& name, const std::string& input, int frames, int frameEvery,
                         const std::string& extraSettings) {
    return runSampleGameFromSave(name, {}, input, frames, frameEvery, extraSettings);
}

// Everything the program reads is on disk before the command starts, and the status and log are
// copied out whatever they are: a run that failed or was stopped is not reported here, so the
// caller checks the status.
SSampleRun runSampleGameFromSave(const std::string& name, const std::map<std::string, std::string>& saveFiles,
                                 const std::string& input, int frames, int frameEvery, const std::string& extraSettings,
                                 const std::string& program) {
    SSampleRun run;
    run.dir = makeScratchDirectory(("sample_" + name + "_").c_str());
    run.frames = run.dir / "frames";
    run.audio = run.dir / "audio.wav";
    std::filesystem::create_directories(run.frames);
    // An ofstream does not make directories, so the save memory's has to exist before the loop
    // writes into it.
    std::filesystem::create_directories(run.dir / "nand");
    for (const auto& [file, bytes] : saveFiles) {
        std::ofstream(run.dir / "nand" / file, std::ios::binary) << bytes;
    }
    const std::filesystem::path inputFile = run.dir / "input.txt";
    // The temporary stream closes at the end of this statement, which flushes the text before the
    // program opens the file.
    std::ofstream(inputFile, std::ios::binary) << input;
    // A run that never ends is stopped (status 124) rather than holding the test up for good; the
    // sanitizer build runs the same frames several times slower. The coverage build's unoptimised
    // runs side by side take longer still and set their own limit (VELBIN_RUN_SECONDS).
    const char* limit = std::getenv("VELBIN_RUN_SECONDS");
    // The limit is used when it is all digits, so "1800" is taken and "30m" falls back to 900. An
    // empty value would pass the digit test (0 == 0), hence the check of its first character.
    const std::string seconds =
        limit != nullptr && std::strspn(limit, "0123456789") == std::strlen(limit) && *limit != 0 ? std::string(limit)
                                                                                                  : std::string("900");
    const std::string command = "timeout " + seconds + " " VELBIN_BINARY_DIR "/app/" + program +
                                " --disc=" VELBIN_BINARY_DIR "/disc --time=virtual --video=none --audio=none --nand=" +
                                (run.dir / "nand").string() + " --input=" + inputFile.string() +
                                " --frames=" + std::to_string(frames) + " --frame-images=" + run.frames.string() +
                                " --frame-every=" + std::to_string(frameEvery) + " --audio-out=" + run.audio.string() +
                                " " + extraSettings;
    const SCommandRun result = runCommand(command);
    run.log = result.output;
    run.status = result.status;
    return run;
}

std::string sampleRunInput(const std::string& name) {
    std::ifstream in(std::filesystem::path(VELBIN_SOURCE_DIR) / "tests" / "sample" / "input" / (name + ".txt"));
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // EXPECT rather than ASSERT, which cannot be used in a function that returns a value: the test
    // is marked failed and goes on with an empty input.
    EXPECT_FALSE(text.empty()) << "no input " << name;
    return text;
}

namespace {

// Calls `take` with each stamped line of an input's text and its frame (comments and blank lines
// left out).
template <typename F> void forEachStampedLine(const std::string& input, F take) {
    // Each line is handed over with its newline, so callers can join the ones they keep as they
    // are. A last line without a newline runs to the end of the text.
    for (size_t at = 0; at < input.size();) {
        size_t end = input.find('\n', at);
        end = end == std::string::npos ? input.size() : end + 1;
        const std::string line = input.substr(at, end - at);
        at = end;
        // The cast matters for bytes above 127: isdigit is undefined for a negative char. A line
        // counts as stamped when its very first character is a digit, so an indented one is left
        // out.
        if (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0]))) {
            // stoi stops at the first character that is no digit: "120 remote 0 ..." gives 120.
            take(line, std::stoi(line));
        }
    }
}

} // namespace

// The stamp must be below the frame, so a line stamped exactly at it is dropped. Comments and
// blank lines do not survive either, as in the other helpers that rebuild the text line by line.
std::string inputBefore(const std::string& input, int frame) {
    std::string kept;
    forEachStampedLine(input, [&](const std::string& line, int stamp) {
        if (stamp < frame) {
            kept += line;
        }
    });
    return kept;
}

std::string inputShifted(const std::string& input, int fromFrame, int by) {
    std::string moved;
    forEachStampedLine(input, [&](const std::string& line, int stamp) {
        // Only the stamp is rewritten; the rest is kept from the first space on. With 30 frames
        // added, "120 remote 0 ..." becomes "150 remote 0 ...". A stamped line needs that space:
        // without it find gives npos and substr throws.
        moved += stamp < fromFrame ? line : std::to_string(stamp + by) + line.substr(line.find(' '));
    });
    return moved;
}

// Appends a copy of the lines from `fromFrame` on, its frame `fromFrame` falling `gap` frames
// after the last stamp. Stamps 100, 160 and 200 with `fromFrame` 160 and `gap` 60 gain copies at
// 260 and 300.
std::string inputRepeated(const std::string& input, int fromFrame, int gap) {
    int last = 0;
    forEachStampedLine(input, [&](const std::string&, int stamp) { last = stamp; });
    // Without the added newline the first copied line would run on from the last line of the
    // original.
    return input + (input.empty() || input.back() == '\n' ? "" : "\n") +
           inputBetween(input, fromFrame, std::numeric_limits<int>::max(), last + gap);
}

// Cuts out the lines from `fromFrame` up to but not including `toFrame`, and restamps them so that
// `fromFrame` falls on `at`: from 100 to 500, a line at 130 lands on 530.
std::string inputBetween(const std::string& input, int fromFrame, int toFrame, int at) {
    std::string moved;
    forEachStampedLine(input, [&](const std::string& line, int stamp) {
        if (stamp >= fromFrame && stamp < toFrame) {
            moved += std::to_string(stamp - fromFrame + at) + line.substr(line.find(' '));
        }
    });
    return moved;
}

std::string skyDiveSteering(int firstRingFrame, int fromFrame, int toFrame) {
    // The chains spiral down from 20 degrees a third of the way to the second ring, 25 degrees
    // less at each shape, three shapes a ring, one ring every 1.5 s: the player's place follows
    // 45 - 50 t degrees. A stick the game reads at d degrees asks for 270 - d; the controller
    // hands the game the Nunchuk stick's y negated.
    std::string lines;
    char line[96];
    // One line every 6 frames, a tenth of a second, in which the wanted angle turns by 5 degrees.
    for (int frame = fromFrame; frame <= toFrame; frame += 6) {
        const double t = (frame - firstRingFrame) / 60.0;
        // Three shapes of 25 degrees in 1.5 s make the 50 degrees a second. The upper clamp holds
        // 30 degrees until 0.3 s after the first ring, also for frames before it where t is
        // negative; the lower one holds -200 from 4.9 s on.
        const double angle = std::max(-200.0, std::min(30.0, 45.0 - 50.0 * t));
        const double stick = (270.0 - angle) * 3.14159265358979 / 180.0;
        // At 30 degrees the stick angle is 240, which gives x -0.5000 and, with y negated, 0.8660.
        std::snprintf(line, sizeof line, "%d remote 0 stick %.4f %.4f\n", frame, std::cos(stick), -std::sin(stick));
        lines += line;
    }
    return lines;
}

std::string savedUpToLevel(int level) {
    // The same file name that savedLevel reads back after a run; at() throws if the console has no
    // such file.
    return consolePlayedUpTo(level).at("Velbin");
}

int sampleDiscLevelIndex(const std::string& fileName) {
    return discLevelIndex(VELBIN_BINARY_DIR "/disc", fileName);
}

int sampleDiscLevelListSlot(const std::string& fileName) {
    return discLevelListSlot(VELBIN_BINARY_DIR "/disc", fileName);
}

std::string levelListSlotPointer(int frame, const std::string& fileName) {
    const SSkyPointer slot = CSkyRunInput::levelListSlot(sampleDiscLevelListSlot(fileName));
    char line[80];
    std::snprintf(line, sizeof line, "%d remote 0 pointer %.4f %.4f\n", frame, slot.x, slot.y);
    return line;
}

std::filesystem::path sampleDiscDirectory() {
    return VELBIN_BINARY_DIR "/disc";
}

std::filesystem::path frameImage(const SSampleRun& run, int frame) {
    char name[32];
    // The number is padded to six digits: frame 90 is frame_000090.png. The path is put together
    // without looking whether the file exists.
    std::snprintf(name, sizeof name, "frame_%06d.png", frame);
    return run.frames / name;
}

std::string runFileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A stream that failed to open yields the end iterator at once, so an unreadable file and an
    // empty one look alike to the caller.
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::map<std::string, std::string> sampleFrameImages(const SSampleRun& run) {
    std::map<std::string, std::string> images;
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(run.frames)) {
        // Keyed by the bare file name, not the path, so that two runs in different scratch
        // directories can be compared.
        images[entry.path().filename().string()] = runFileBytes(entry.path());
    }
    return images;
}

std::vector<int16_t> runAudio(const SSampleRun& run, int first, int last) {
    const SWavData wav = readWav(run.audio.string());
    // A file that is not stereo gives an empty result too, since the indexing below counts on two
    // words a sample.
    if (!wav.ok || wav.channels != 2 || last < first) {
        return {};
    }
    // Stereo words from the frame's start: a frame is a sixtieth of the rate's samples.
    const size_t from = size_t(first) * wav.rate / 60 * 2, to = size_t(last) * wav.rate / 60 * 2;
    std::vector<int16_t> left;
    // Doubling after the division keeps the start even, on a left word: at 32000 Hz frame 5 gives
    // 160000 / 60 = 2666, then 5332, where doubling first would give 5333, a right word. Frame
    // `last` itself is not included, and a sound that ends early just gives fewer samples.
    for (size_t i = from; i < to && i < wav.samples.size(); i += 2) {
        left.push_back(wav.samples[i]);
    }
    return left;
}

void expectHeard(const SSampleRun& run, int first, int last, double hertz, const std::string& what) {
    const std::vector<int16_t> heard = runAudio(run, first, last);
    // ASSERT leaves this helper, not the test that called it. It has to come first, as the
    // measures below need samples.
    ASSERT_FALSE(heard.empty()) << what << ": no sound from frame " << first << " to " << last << " in " << run.audio;
    // The sounds checked peak at a quarter of full scale or more: an RMS of some 1900 and up.
    EXPECT_GT(measureRms(heard), 300.0) << what << ": silence from frame " << first << " to " << last;
    // The search spans an octave either way, for 440 Hz from 220 to 880, and the result may then
    // be off by 8.8 Hz. The 32000 is the sample rate the sound is taken to have.
    const int pitch = dominantFrequency(heard, 32000, int(hertz / 2.0), int(hertz * 2.0));
    EXPECT_NEAR(pitch, hertz, hertz * 0.02) << what << " from frame " << first << " to " << last;
}

namespace {

// Means of `factor` samples at a time.
std::vector<double> decimated(const std::vector<double>& samples, size_t factor) {
    // Samples left over at the end are dropped: 100 samples by 16 give 6 means, and fewer than 16
    // give none. Averaging, unlike picking each 16th sample, damps the high tones that would
    // otherwise fold down into the low ones.
    std::vector<double> out(samples.size() / factor);
    for (size_t i = 0; i < out.size(); ++i) {
        double sum = 0.0;
        for (size_t k = 0; k < factor; ++k) {
            sum += samples[i * factor + k];
        }
        out[i] = sum / double(factor);
    }
    return out;
}

// The best normalised correlation of `heard` with any stretch of the same length of `loop`,
// read round from its end to its start.
double bestLoopCorrelation(const std::vector<double>& heard, const std::vector<double>& loop) {
    const size_t n = heard.size(), m = loop.size();
    // Also keeps the remainders by m below from dividing by zero.
    if (n == 0 || m == 0) {
        return 0.0;
    }
    double heardPower = 0.0;
    for (double v : heard) {
        heardPower += v * v;
    }
    // The stretch's power slides along with it.
    double stretchPower = 0.0;
    for (size_t i = 0; i < n; ++i) {
        // The index wraps because the heard sound may be longer than the loop.
        stretchPower += loop[i % m] * loop[i % m];
    }
    // Starting from 0 means the result is never negative, which expectMusicHeard relies on to tell
    // a poor match from a layer it did not find.
    double best = 0.0;
    for (size_t lag = 0; lag < m; ++lag) {
        double sum = 0.0;
        // Tries the loop from each starting sample, n times m products in all, which is why the
        // callers thin out the samples first.
        for (size_t i = 0, at = lag; i < n; ++i, at = at + 1 == m ? 0 : at + 1) {
            sum += heard[i] * loop[at];
        }
        if (stretchPower > 0.0 && heardPower > 0.0) {
            // Dividing by both powers takes the volume out: the same shape at half the loudness
            // still scores 1. The check above it avoids dividing by zero on silence.
            best = std::max(best, sum / std::sqrt(heardPower * stretchPower));
        }
        // Moves the window one sample on without summing it again: with n = 3, m = 5 and lag 0 it
        // covers 0 to 2, so sample 0 leaves and sample 3 enters.
        const double leaving = loop[lag], entering = loop[(lag + n) % m];
        stretchPower += entering * entering - leaving * leaving;
    }
    return best;
}

} // namespace

void expectMusicHeard(const SSampleRun& run, int first, int last, const std::string& piece, const std::string& layer,
                      const std::string& what) {
    const std::vector<int16_t> heard = runAudio(run, first, last);
    ASSERT_FALSE(heard.empty()) << what << ": no sound from frame " << first << " to " << last << " in " << run.audio;
    std::ifstream in(std::filesystem::path(VELBIN_SOURCE_DIR) / "data" / "sample_src" / "sound" / (piece + ".score"));
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    SMusicScore score;
    SScoreFault fault;
    ASSERT_TRUE(readMusicScore(text, score, fault)) << piece << " line " << fault.line << ": " << fault.expected;
    // At 2 kHz: the bass, the chords and the tunes, and few enough samples to try every stretch.
    constexpr size_t kFactor = 16;
    // The sound and the rendered layers must go through the same factor from the same rate, or
    // their samples would not line up in time.
    const std::vector<double> sound = decimated(std::vector<double>(heard.begin(), heard.end()), kFactor);
    std::string scores;
    // -1 lies below any correlation, so it marks "not seen". For a piece with a single layer
    // `others` stays there and the last comparison holds.
    double named = -1.0, others = -1.0;
    for (size_t i = 0; i < score.layers.size(); ++i) {
        const std::vector<float> mix = renderScoreLayer(score, i, 32000);
        const double match =
            bestLoopCorrelation(sound, decimated(std::vector<double>(mix.begin(), mix.end()), kFactor));
        // Collects each layer's match, so that a failure shows which layer was heard instead.
        scores += " " + score.layers[i].sample + " " + std::to_string(match);
        if (score.layers[i].sample == layer) {
            named = match;
        } else {
            others = std::max(others, match);
        }
    }
    ASSERT_GE(named, 0.0) << piece << " has no layer " << layer;
    EXPECT_GE(named, 0.8) << what << " from frame " << first << " to " << last << ":" << scores;
    // Strictly greater: a tie with another layer fails, even when both match well.
    EXPECT_GT(named, others) << what << " from frame " << first << " to " << last << ":" << scores;
}

// Reads the file itself because it needs both channels. Unlike runAudio it insists that the whole
// stretch was recorded.
void expectPannedTo(const SSampleRun& run, int first, int last, bool left, double decibels, const std::string& what) {
    const SWavData wav = readWav(run.audio.string());
    ASSERT_TRUE(wav.ok && wav.channels == 2) << run.audio;
    const size_t from = size_t(first) * wav.rate / 60 * 2, to = size_t(last) * wav.rate / 60 * 2;
    ASSERT_LE(to, wav.samples.size()) << what << ": the sound ends before frame " << last;
    double power[2] = {};
    for (size_t i = from; i < to; ++i) {
        // Words alternate left and right, and the start is even, so the index's parity names the
        // channel: 0 left, 1 right.
        power[i % 2] += double(wav.samples[i]) * wav.samples[i];
    }
    // The product is zero when either channel is, and the ratio below would then have no finite
    // logarithm.
    ASSERT_GT(power[0] * power[1], 0.0) << what << ": a silent channel from frame " << first << " to " << last;
    // A ratio of powers, hence 10 and not 20: four times the power is about 6 dB. For a sound
    // expected on the right the sign is turned round before comparing.
    const double leftOverRight = 10.0 * std::log10(power[0] / power[1]);
    EXPECT_GE(left ? leftOverRight : -leftOverRight, decibels)
        << what << " from frame " << first << " to " << last << ": the left channel is " << leftOverRight
        << " dB over the right";
}

// Each text is searched for as a part of the log, with anything allowed in between. The first one
// missing ends the check, as the later ones would have no place to start from.
void expectInOrder(const std::string& log, std::initializer_list<std::string> lines) {
    size_t at = 0;
    for (const std::string& line : lines) {
        const size_t found = log.find(line, at);
        if (found == std::string::npos) {
            // The log's tail shows where the run went instead.
            const size_t tail = log.size() > 6000 ? log.size() - 6000 : 0;
            ADD_FAILURE() << "missing after offset " << at << ": " << line << "\n...\n" << log.substr(tail);
            return;
        }
        // One past the start of the match, so the same text given twice needs two occurrences.
        at = found + 1;
    }
}

void expectNoMissingFile(const std::string& log) {
    size_t at = log.find("DVD: no file");
    if (at != std::string::npos) {
        // Reports the first such line. If it has no newline, find gives npos and substr stops at
        // the end of the log.
        ADD_FAILURE() << "the run missed a file: " << log.substr(at, log.find('\n', at) - at);
    }
}

void expectPlayedAlike(const SSampleRun& run, const SSampleRun& again, size_t frameImages) {
    ASSERT_EQ(again.status, 0) << again.log;
    // EXPECT_TRUE on the comparison keeps both whole logs out of the failure, where EXPECT_EQ
    // would print them.
    EXPECT_TRUE(run.log == again.log) << "the logs differ";
    const std::map<std::string, std::string> a = sampleFrameImages(run), b = sampleFrameImages(again);
    EXPECT_EQ(a.size(), frameImages);
    // With equal counts, finding each name of the one run in the other proves that both wrote the
    // same set.
    ASSERT_EQ(a.size(), b.size());
    for (const auto& [name, bytes] : a) {
        EXPECT_TRUE(b.count(name) && b.at(name) == bytes) << name << " differs";
    }
}

void expectNoFaultLines(const std::string& log) {
    expectNoMissingFile(log);
    // A full effect heap drops effects the play asks for: the sample content is sized to fit it.
    for (const char* fault :
         {"FATAL", "Out of memory", "Unable to allocate", "Effect heap full", "Flarion heap full"}) {
        const size_t at = log.find(fault);
        if (at != std::string::npos) {
            // Walks back to the start of the line, so the message shows all of it; with no newline
            // before it, the line is the log's first. Each fault text is reported once, at its
            // first occurrence.
            const size_t start = log.rfind('\n', at);
            const size_t from = start == std::string::npos ? 0 : start + 1;
            ADD_FAILURE() << "the run logged a fault: " << log.substr(from, log.find('\n', at) - from);
        }
    }
}

std::vector<std::vector<int>> resultsRows(const std::string& log, const std::string& label) {
    std::vector<std::vector<int>> rows;
    const std::string key = "Results row '" + label + "':";
    for (size_t at = log.find(key); at != std::string::npos; at = log.find(key, at + 1)) {
        // Cut at the line's end because >> skips newlines and would read on into numbers of the
        // next line. A row without numbers still adds an empty list, so the rows keep count of the
        // screens.
        std::istringstream values(log.substr(at + key.size(), log.find('\n', at) - at - key.size()));
        std::vector<int> row;
        for (int value = 0; values >> value;) {
            row.push_back(value);
        }
        rows.push_back(row);
    }
    return rows;
}

SSavedLevel savedLevel(const SSampleRun& run, int level, int profile) {
    const std::string bytes = runFileBytes(run.dir / "nand" / "Velbin");
    // The file's header, the payload's magic, version and settings, then the profiles one after
    // another: per level the done flags at 24, the two record flags at 115 and 206, the highs at
    // 300 and the lows at 664, 91 levels each, big-endian words (tools/content/save_file_writer.cpp).
    constexpr size_t kProfileSize = 1284, kProfiles = 8;
    constexpr size_t kLevels = 91;
    // Profile 0 starts at byte 2588 and profile 1 at 3872.
    const size_t kProfile = 2560 + 28 + kProfileSize * size_t(profile);
    SSavedLevel record;
    // The size test reaches the end of the profile's last table, so each read below stays inside
    // the file: profile 0 needs 3616 bytes. On failure the caller gets a record with nothing done
    // and zero values.
    if (level < 0 || size_t(level) >= kLevels || profile < 0 || size_t(profile) >= kProfiles ||
        bytes.size() < kProfile + 664 + 4 * kLevels) {
        ADD_FAILURE() << "no record of level " << level << " of profile " << profile << " in a save file of "
                      << bytes.size() << " bytes";
        return record;
    }
    auto word = [&](size_t at) {
        uint32_t w = 0;
        for (size_t i = 0; i < 4; ++i) {
            // The cast to uint8_t stops a byte above 127 from being sign-extended over the bytes
            // already read. The bytes 00 00 01 2C give 300.
            w = w << 8 | uint8_t(bytes[at + i]);
        }
        return w;
    };
    const size_t l = size_t(level);
    record.done = bytes[kProfile + 24 + l] == 1;
    record.flagA = bytes[kProfile + 115 + l] == 1;
    record.flagB = bytes[kProfile + 206 + l] == 1;
    // Entries are 4 bytes wide here, against single bytes in the flag tables above.
    record.high = word(kProfile + 300 + 4 * l);
    record.low = int32_t(word(kProfile + 664 + 4 * l));
    return record;
}

std::vector<SHeapReport> heapReports(const std::string& log) {
    std::vector<SHeapReport> reports;
    const std::string unload = "CGameBase: unloadLevel(", heading = "Engine heaps:\n", heap = "Heap '";
    // Where the search for unload lines starts; it moves past each report so that a level is not
    // credited to the next one as well.
    size_t from = 0;
    for (size_t at = log.find(heading); at != std::string::npos; at = log.find(heading, at + 1)) {
        SHeapReport report;
        // The last level unloaded since the report before (an unload of no level names none).
        for (size_t u = log.find(unload, from); u != std::string::npos && u < at; u = log.find(unload, u + 1)) {
            const size_t name = u + unload.size();
            const size_t end = log.find(')', name);
            if (end != std::string::npos && end > name) {
                // Later lines overwrite earlier ones, which leaves the last named level before the
                // report.
                report.levelLeft = log.substr(name, end - name);
            }
        }
        size_t line = at + heading.size();
        // Heap lines follow the heading directly, so the first line that starts otherwise ends the
        // report.
        while (log.compare(line, heap.size(), heap) == 0) {
            const size_t end = log.find('\n', line);
            const size_t quote = log.find('\'', line + heap.size());
            SHeapFigures figures;
            // Scanning starts at the quote that closes the heap's name. A line whose two figures
            // do not both read is passed over, and the loop goes on with the next.
            if (quote != std::string::npos &&
                std::sscanf(log.c_str() + quote, "': %d bytes free, largest free block %d bytes", &figures.freeBytes,
                            &figures.largestFreeBlock) == 2) {
                report.heaps[log.substr(line + heap.size(), quote - line - heap.size())] = figures;
            }
            if (end == std::string::npos) {
                break;
            }
            line = end + 1;
        }
        reports.push_back(report);
        from = at + 1;
    }
    return reports;
}

size_t logLinesOf(const std::string& text, const std::string& line) {
    size_t count = 0;
    // Counts occurrences, wherever they stand in a line, so two in one line count twice.
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) {
        ++count;
    }
    return count;
}

int expectTheWinsResults(const SSampleRun& run, int level) {
    const size_t won = run.log.find("**** PlayTime = ");
    // The second search starts at the win's line, so that an earlier mention of lost shapes is not
    // taken.
    const size_t lostAt = won == std::string::npos ? won : run.log.find("Shapes Lost = ", won);
    if (lostAt == std::string::npos) {
        ADD_FAILURE() << "no win's line \"**** PlayTime = <s>, Shapes Lost = <n>\"";
        return -1;
    }
    auto onlyRow = [&](const char* label) {
        const std::vector<std::vector<int>> rows = resultsRows(run.log, label);
        EXPECT_EQ(rows.size(), 1u) << label;
        // -1 stands for a row that is missing, repeated or not a single value, which then fails
        // the comparison with the logged number too.
        return rows.size() == 1 && rows[0].size() == 1 ? rows[0][0] : -1;
    };
    const int lost = std::atoi(run.log.c_str() + lostAt + std::strlen("Shapes Lost = "));
    EXPECT_EQ(onlyRow("Shapes lost"), lost);
    // The row shows the play time's whole seconds; the record keeps the time the tower rounded.
    const float playTime = float(std::atof(run.log.c_str() + won + std::strlen("**** PlayTime = ")));
    // A play time of 12.7 shows as 12 on the screen, while the record checked below holds
    // int(13.2) = 13.
    EXPECT_EQ(onlyRow("Time"), int(playTime));
    const SSavedLevel record = savedLevel(run, level);
    EXPECT_TRUE(record.done);
    EXPECT_EQ(int(record.high), onlyRow("Score"));
    EXPECT_EQ(record.low, int(playTime + 0.5f));
    return lost;
}
