// The movie reader over our container: a written movie opens with its header's values and
// decodes its frames in order, its sound comes out in order at the asked volume, and every kind
// of damaged file fails the open cleanly.
#include "platform/thp/thp_player.h"
#include "tests/support/temp_disc.h"
#include "tools/content/movie_writer.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Builds a movie whose content tells its place. The left sample counts up from 1 and the right is
// its negative, so a lost, repeated or swapped sample shows in the value itself.
SMovieDesc rampMovie(int frames, int samplesPerFrame) {
    SMovieDesc d;
    d.width = 20; // not a multiple of 4: rows are padded
    d.height = 10;
    d.frameRate = 25.0f;
    // The count runs on across frames: with 150 samples a frame, the second frame starts at 151.
    int next = 1;
    for (int f = 0; f < frames; ++f) {
        // The first value rises by 40 a frame and fits its byte up to frame 6 (240); a longer
        // movie would wrap.
        SMovieFrameDesc frame{uint8_t(40 * f), 100, 200, {}};
        for (int i = 0; i < samplesPerFrame; ++i, ++next) {
            frame.sound.push_back(int16_t(next));
            frame.sound.push_back(int16_t(-next));
        }
        d.frames.push_back(frame);
    }
    return d;
}

// Overwrites four bytes in place, lowest byte first: 1000 (0x3E8) becomes E8 03 00 00. The string
// must already reach at + 3.
void put32(std::string& s, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        s[at + size_t(i)] = char(uint8_t(v >> (8 * i)));
    }
}

class THPPlayerTest : public ::testing::Test {
  protected:
    void TearDown() override { THPSimpleQuit(); }
    // May be called again in one test: the path is reused with new bytes, then the disc is mounted
    // and the player initialised again before the open.
    bool openMovie(const std::string& bytes) {
        mDisc.add("movies/m.thp", bytes);
        mDisc.mount();
        THPSimpleInit();
        return THPSimpleOpen("movies/m.thp");
    }
    // Needs an open movie, since the buffer's size comes from it. A failed ASSERT here leaves just
    // this helper, and the calling test carries on.
    void startLoading() {
        // Rounding up to a 32-byte boundary skips at most 31 bytes, so the 32 spare ones keep the
        // full needed size behind the aligned start. The vector is a member because the player
        // goes on using the memory after this returns.
        mBuffer.assign(THPSimpleCalcNeedMemory() + 32, 0);
        uint8_t* aligned =
            reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(mBuffer.data()) + 31) & ~uintptr_t(31));
        ASSERT_TRUE(THPSimpleSetBuffer(aligned));
        ASSERT_TRUE(THPSimplePreLoad(false));
    }
    CTempDisc mDisc;
    std::vector<uint8_t> mBuffer;
};

TEST_F(THPPlayerTest, AWrittenMovieOpensAndDecodesItsFramesInOrder) {
    ASSERT_TRUE(openMovie(writeMovie(rampMovie(3, 100))));
    THPVideoInfo info;
    ASSERT_TRUE(THPSimpleGetVideoInfo(&info));
    EXPECT_EQ(info.xSize, 20u);
    EXPECT_EQ(info.ySize, 10u);
    EXPECT_EQ(THPSimpleGetFrameRate(), 25.0f);
    EXPECT_EQ(THPSimpleGetTotalFrame(), 3u);
    EXPECT_GT(THPSimpleCalcNeedMemory(), 20u * 10u * 4u);
    // Looping is not offered; nothing decodes before loading.
    EXPECT_EQ(THPSimpleDecode(), THP_DECODE_NO_READ_BUFFER);
    startLoading();
    for (int f = 0; f < 3; ++f) {
        EXPECT_EQ(THPSimpleDecode(), THP_DECODE_OK) << f;
    }
    EXPECT_EQ(THPSimpleDecode(), THP_DECODE_NO_READ_BUFFER) << "past the last frame";
    THPSimpleLoadStop();
    EXPECT_TRUE(THPSimpleClose());
    EXPECT_FALSE(THPSimpleClose());
}

TEST_F(THPPlayerTest, SoundComesOutInOrderOnceStartedAtTheAskedVolume) {
    ASSERT_TRUE(openMovie(writeMovie(rampMovie(2, 150))));
    startLoading();
    // Frames decoded before the sound starts give none.
    ASSERT_EQ(THPSimpleDecode(), THP_DECODE_OK);
    // Room for 400 stereo pairs. The output call counts pairs, not single int16_t values.
    int16_t out[2 * 400] = {};
    EXPECT_EQ(THPSimpleAudioOutput(out, 400, 127), 0);
    ASSERT_TRUE(THPSimpleAudioStart());
    ASSERT_EQ(THPSimpleDecode(), THP_DECODE_OK);
    // Second frame: samples 151 .. 300, mixed into what is there.
    out[0] = 1000;
    // Takes 100 of the second frame's 150 pairs and leaves 50 for the next call. The first pair
    // adds 151 to the 1000 already there, and the hundredth is 151 + 99 = 250.
    EXPECT_EQ(THPSimpleAudioOutput(out, 100, 127), 100);
    EXPECT_EQ(out[0], 1151);
    EXPECT_EQ(out[1], -151);
    EXPECT_EQ(out[2 * 99], 250);
    std::memset(out, 0, sizeof out);
    EXPECT_EQ(THPSimpleAudioOutput(out, 400, 0), 50) << "only what was decoded";
    EXPECT_EQ(out[0], 0) << "volume 0 adds nothing";

    // Saturation at the 16-bit range.
    THPSimpleAudioStop();
    SMovieDesc loud;
    loud.width = 8;
    loud.height = 8;
    loud.frames.push_back(SMovieFrameDesc{1, 2, 3, {30000, -30000}});
    THPSimpleClose();
    ASSERT_TRUE(openMovie(writeMovie(loud)));
    startLoading();
    THPSimpleAudioStart();
    ASSERT_EQ(THPSimpleDecode(), THP_DECODE_OK);
    // 10000 + 30000 is 40000, past 32767, so the sum must clamp; plain 16-bit addition would wrap
    // to a negative value.
    int16_t mix[2] = {10000, -10000};
    EXPECT_EQ(THPSimpleAudioOutput(mix, 1, 127), 1);
    EXPECT_EQ(mix[0], 32767);
    EXPECT_EQ(mix[1], -32768);
}

TEST_F(THPPlayerTest, DamagedMoviesFailTheOpenCleanly) {
    // Each damaged case starts from this good movie and spoils one thing, so a failure points at a
    // single check.
    const std::string good = writeMovie(rampMovie(2, 10));
    struct SCase {
        const char* what;
        std::string bytes;
    };
    std::vector<SCase> cases;
    cases.push_back({"empty file", ""});
    cases.push_back({"short header", good.substr(0, 40)});
    std::string magic = good;
    magic[0] = 'X';
    cases.push_back({"magic", magic});
    std::string zeroFrames = good;
    put32(zeroFrames, kMovieFrameCountOffset, 0);
    cases.push_back({"no frames", zeroFrames});
    std::string manyFrames = good;
    put32(manyFrames, kMovieFrameCountOffset, 1000);
    cases.push_back({"index past the end", manyFrames});
    std::string indexFar = good;
    // So near the top of 32 bits that adding 16 wraps to 0. A bounds check on a 32-bit sum would
    // let it through.
    put32(indexFar, kMovieIndexOffsetOffset, 0xfffffff0u);
    cases.push_back({"index offset", indexFar});
    std::string entryFar = good;
    // The frame's start still lies inside the file, four bytes before the end, but its data does
    // not. Checking the start alone would miss this.
    put32(entryFar, kMovieFirstEntryOffset, uint32_t(good.size()) - 4);
    cases.push_back({"frame past the end", entryFar});
    std::string badRate = good;
    // This offset, like the 8 used for the width, is a plain number, so a change to the header
    // layout must be repeated here.
    put32(badRate, 28, 44100);
    cases.push_back({"sound format", badRate});
    std::string zeroWidth = good;
    put32(zeroWidth, 8, 0);
    cases.push_back({"width", zeroWidth});
    cases.push_back({"truncated frames", good.substr(0, good.size() - 20)});
    for (const SCase& c : cases) {
        EXPECT_FALSE(openMovie(c.bytes)) << c.what;
        // A failed open must leave no frame count behind. The quit then lets the next case
        // initialise afresh.
        EXPECT_EQ(THPSimpleGetTotalFrame(), 0u) << c.what;
        THPSimpleQuit();
    }
    // The loop ended with a quit, so the player is initialised again. The last case's disc is
    // still mounted, so here it is the file that is absent.
    THPSimpleInit();
    EXPECT_FALSE(THPSimpleOpen("movies/missing.thp"));
    // A good movie still opens after all that.
    EXPECT_TRUE(openMovie(good));
}

TEST_F(THPPlayerTest, ADamagedPictureFailsItsDecode) {
    std::string bytes = writeMovie(rampMovie(2, 0));
    // Overwrite the second frame's JPEG body (past its markers) with noise-free garbage.
    uint32_t second = 0;
    // Reads the second frame's offset back, lowest byte first, the reverse of put32. Index entries
    // are 16 bytes apart, and the offset is an entry's first field.
    for (int i = 0; i < 4; ++i) {
        second |= uint32_t(uint8_t(bytes[size_t(kMovieFirstEntryOffset + 16 + i)])) << (8 * i);
    }
    for (size_t i = second; i < second + 8; ++i) {
        bytes[i] = 0;
    }
    // The open still succeeds because the header and index are intact; the damage shows when the
    // second frame is decoded.
    ASSERT_TRUE(openMovie(bytes));
    startLoading();
    EXPECT_EQ(THPSimpleDecode(), THP_DECODE_OK);
    EXPECT_EQ(THPSimpleDecode(), THP_DECODE_FAILED);
}

} // namespace
