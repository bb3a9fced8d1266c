// Animated sprites from written ".sa" files: the header and every frame tag and table, files
// that break the tables' sizes or end early, the timeline's end, hold, loop and fade, the sound
// cues, the colour track, and the frame as the renderer receives it (place, size, blend of the
// switched properties, no image for texture 255, captions).
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/render/texture_cache.h"
#include "engine/render/vertex_types.h"
#include "game/ui/language_str_map.h"
#include "game/ui/sprite.h"
#include "tests/support/quad_catcher.h"
#include "tests/support/report_capture.h"
#include "tests/support/sound_cue_fixture.h"
#include "tests/support/ui_test_font.h"
#include "tools/content/texture_asset_writer.h"
#include "tools/content/ui_file_writer.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

// One clip of one 16 x 16 texture and the given frames, one hold layer over it; the canvas is
// the picture's 256 x 256, so layer coordinates are screen pixels.
STestSprite oneClip(const std::vector<STestFrame>& frames, float clipRate = 10.0f) {
    // The clip and the timeline both run at 10 frames a second by default, so one timeline frame
    // shows one clip frame. Tests that change one rate usually set the other to match.
    STestSprite s;
    STestClip clip;
    clip.framesPerSecond = clipRate;
    clip.textures = {"red"};
    clip.frames = frames;
    s.clips = {clip};
    s.framesPerSecond = 10.0f;
    s.frameCount = int16_t(frames.size());
    // The fields are the clip's index, x, y, start time, end time and play mode. The layer sits at
    // (100, 80) and lasts from 0 to 100 seconds, longer than the timelines used here, so it does
    // not end before they do.
    s.layers = {{0, 100.0f, 80.0f, 0.0f, 100.0f, 1}};
    s.canvasWidth = s.canvasHeight = 256;
    return s;
}

class SpriteTest : public ::testing::Test {
  protected:
    // The language map used for captions is global. Some tests load English into it, and it must
    // not carry over into the next test.
    void TearDown() override { Velbin::Text.kill(); }
    // Clears the log after mounting, so log() shows what this load reported. A new sprite is made
    // each time, so nothing read from an earlier file can make a later case pass.
    bool load(const STestSprite& sprite, bool cache = false, const char* name = "test.sa") {
        mDisc.add(std::string("data/") + name, makeSpriteFile(sprite));
        mDisc.mount();
        mReport.clear();
        mSprite = std::make_unique<Sprite>();
        return mSprite->load(name, cache);
    }
    // The log, with the last line ended (the sprite's messages have no line break).
    std::string log() {
        debugPrintf("\n");
        return mReport.text();
    }

    CFileSystemReset mFileSystem;
    CTempDisc mDisc;
    CReportCapture mReport;
    std::unique_ptr<Sprite> mSprite;
};

TEST_F(SpriteTest, HeaderFailuresAndEmptyNames) {
    Sprite sprite;
    // An absent name succeeds without loading anything, so a true result alone does not mean there
    // is a sprite; mLoaded tells the two apart.
    EXPECT_TRUE(sprite.load("", true)) << "no name: nothing to load";
    EXPECT_TRUE(sprite.load(nullptr, true));
    EXPECT_FALSE(sprite.mLoaded);
    EXPECT_FALSE(sprite.load("missing.sa", false));
    EXPECT_FALSE(sprite.mLoaded);
    EXPECT_EQ(log(), "DVD: no file data\\missing.sa on the disc\nFailed opening missing.sa\n");

    STestSprite old = oneClip({{}});
    old.version = 46;
    EXPECT_FALSE(load(old, false, "old.sa"));
    // The version message has no line break, so the general error follows directly on the same
    // line.
    EXPECT_EQ(log(), "Invalid Sprite Version! Please Re-exportError loading animated sprite old.sa\n");
    // mLoaded says the file's bytes were read, not that they made sense. It is true after a failed
    // parse and false when the file is missing or empty. No clips are read once the version is
    // refused.
    EXPECT_TRUE(mSprite->mLoaded) << "the file was read";
    EXPECT_EQ(mSprite->mClipCount, 0);

    STestSprite magic = oneClip({{}});
    magic.magic = "SASX";
    EXPECT_FALSE(load(magic));
    // A wrong magic fails without the version message, so the two header failures can be told
    // apart in the log.
    EXPECT_EQ(log(), "Error loading animated sprite test.sa\n");

    mDisc.add("data/empty.sa", "");
    mDisc.mount();
    EXPECT_FALSE(sprite.load("empty.sa", false));
    // A file that exists but holds no bytes is treated like a missing one.
    EXPECT_FALSE(sprite.mLoaded);
}

TEST_F(SpriteTest, EveryFrameTagAndTableIsRead) {
    // Has to exist before the load, because the load turns cue names into sounds.
    CSoundCueSetup cues({"Chime", "Pop"});
    STestFrame frame;
    frame.x = 3.5f;
    frame.y = -2.0f;
    frame.texture = 0;
    frame.tags = saColour(0x80FF0033u) + saFloat('I', 2.0f) + saFloat('J', 0.5f) + saFloat('R', 45.0f) +
                 saFloat('U', 0.25f) + saFloat('V', 0.75f) + saFlag('M') + saFlag('F') + saAnchor(512) +
                 saFloat('X', -10.0f) + saFloat('Y', -5.0f) + saFloat('x', 10.0f) + saFloat('y', 5.0f) +
                 saWord('Q', 1) + saWord('P', 2) + saWord('O', 3);
    STestSprite s = oneClip({frame, {}});
    s.clips[0].valueA = -7;
    s.clips[0].valueB = 9;
    // 0x15 is 1 + 4 + 16. The bits 2 and 8 are clear, so rotation and scale hold their frame's
    // value.
    s.clips[0].interpolation = 0x15; // position, colour, texture offset
    s.clips.push_back(s.clips[0]);
    s.clips[1].textures = {"green", "", "blue"};
    // The last number is the play mode as the file writes it. 2 and 3 are loop and ping-pong, and
    // 9 stands for any value that is not known.
    s.layers = {{1, 5.0f, 6.0f, 0.5f, 2.0f, 2}, {0, 0, 0, 0, 0, 3}, {0, 0, 0, 0, 0, 9}};
    s.colourKeys = {{0.0f, 0xFF0000FFu}, {1.0f, 0x00FFFFFFu}};
    // The letter marks a looping cue when it is 'L'; another letter, here 'x', leaves the mark at
    // 0.
    s.cues = {{0.5f, 'L', "Chime"}, {1.0f, 'x', "Pop"}};
    s.canvasWidth = 320;
    s.canvasHeight = 200;
    ASSERT_TRUE(load(s)) << log();
    const Sprite& sp = *mSprite;
    ASSERT_EQ(sp.mClipCount, 2);
    const Sprite::Clip& clip = sp.mClips[0];
    EXPECT_EQ(clip.mValueA, -7);
    EXPECT_EQ(clip.mValueB, 9);
    EXPECT_FLOAT_EQ(clip.mFramesPerSecond, 10.0f);
    EXPECT_TRUE(clip.mInterpPosition);
    EXPECT_FALSE(clip.mInterpRotation);
    EXPECT_TRUE(clip.mInterpColour);
    EXPECT_FALSE(clip.mInterpScale);
    EXPECT_TRUE(clip.mInterpOffset);
    EXPECT_EQ(clip.mOwner, mSprite.get());
    ASSERT_EQ(clip.mFrameCount, 2);
    const Sprite::Clip::Frame& f = clip.mFrames[0];
    EXPECT_FLOAT_EQ(f.x, 3.5f);
    EXPECT_FLOAT_EQ(f.y, -2.0f);
    EXPECT_EQ(f.textureIndex, 0);
    EXPECT_FLOAT_EQ(f.colour.r, 1.0f);
    EXPECT_FLOAT_EQ(f.colour.g, 0.0f);
    EXPECT_FLOAT_EQ(f.colour.b, 0.2f);
    EXPECT_FLOAT_EQ(f.colour.a, 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(f.scaleX, 2.0f);
    EXPECT_FLOAT_EQ(f.scaleY, 0.5f);
    EXPECT_FLOAT_EQ(f.rotation, 45.0f);
    EXPECT_FLOAT_EQ(f.offsetU, 0.25f);
    EXPECT_FLOAT_EQ(f.offsetV, 0.75f);
    EXPECT_TRUE(f.mirror);
    EXPECT_TRUE(f.flip);
    // 512 is the file's form of the anchor; the caption test below goes through the whole mapping.
    EXPECT_EQ(f.captionAnchor, 66);
    // Without a caption tag the id stays -1, which no string has.
    EXPECT_EQ(f.captionId, -1);
    EXPECT_FLOAT_EQ(f.boxLeft, -10.0f);
    EXPECT_FLOAT_EQ(f.boxTop, -5.0f);
    EXPECT_FLOAT_EQ(f.boxRight, 10.0f);
    EXPECT_FLOAT_EQ(f.boxBottom, 5.0f);
    EXPECT_EQ(f.captionValues[0], 1u);
    EXPECT_EQ(f.captionValues[2], 3u);
    const Sprite::Clip::Frame& plain = clip.mFrames[1];
    EXPECT_FLOAT_EQ(plain.scaleX, 1.0f) << "defaults";
    EXPECT_FLOAT_EQ(plain.colour.a, 1.0f);
    EXPECT_FALSE(plain.mirror);

    EXPECT_STREQ(clip.mTextures[0].name, "red.tga");
    EXPECT_EQ(clip.mTextures[0].slot, 0) << "not cached when the sprite does not cache";
    // Textures are numbered straight through the clips: 0 is the first clip's "red", and 1 to 3
    // are the second clip's "green", the unnamed one and "blue". Hence 4 is the first index out of
    // range.
    EXPECT_EQ(sp.getNumTextures(), 4);
    // getTextureName gives the name as the file has it, while the name inside the texture has
    // ".tga" added. An empty name gets no extension.
    EXPECT_STREQ(sp.getTextureName(1), "green");
    EXPECT_STREQ(sp.getTextureName(2), "");
    EXPECT_EQ(const_cast<Sprite&>(sp).getTexture(2)->name[0], 0) << "an empty name leaves it unnamed";
    EXPECT_STREQ(const_cast<Sprite&>(sp).getTexture(3)->name, "blue.tga");
    EXPECT_EQ(sp.getTextureName(4), nullptr);
    EXPECT_EQ(sp.getTextureName(-1), nullptr);

    ASSERT_EQ(sp.mLayerCount, 3);
    EXPECT_EQ(sp.mLayers[0].clipIndex, 1);
    EXPECT_FLOAT_EQ(sp.mLayers[0].x, 5.0f);
    EXPECT_FLOAT_EQ(sp.mLayers[0].startTime, 0.5f);
    EXPECT_FLOAT_EQ(sp.mLayers[0].endTime, 2.0f);
    EXPECT_EQ(sp.mLayers[0].playMode, 1) << "file 2: loop";
    EXPECT_EQ(sp.mLayers[1].playMode, 2) << "file 3: ping-pong";
    EXPECT_EQ(sp.mLayers[2].playMode, 0) << "any other: hold";
    EXPECT_EQ(sp.mColorLayer.count, 2);
    // 0xFF0000FF has a full blue byte, and the second key, 0x00FFFFFF, has no alpha.
    EXPECT_FLOAT_EQ(sp.mColorLayer.keys[0].b, 1.0f);
    EXPECT_FLOAT_EQ(sp.mColorLayer.keys[1].a, 0.0f);
    EXPECT_EQ(sp.mSoundLayer.count, 2);
    EXPECT_EQ(sp.mSoundLayer.loopMarks[0], 1);
    EXPECT_EQ(sp.mSoundLayer.loopMarks[1], 0);
    HSound chime, pop;
    ASSERT_TRUE(chime.find("Chime"));
    ASSERT_TRUE(pop.find("Pop"));
    EXPECT_EQ(sp.mSoundLayer.sounds[0], chime) << "the cue is cached at once";
    EXPECT_EQ(sp.mSoundLayer.sounds[1], pop);
    EXPECT_FLOAT_EQ(sp.mSoundLayer.times[0], 0.5f);
    EXPECT_FLOAT_EQ(sp.mSoundLayer.times[1], 1.0f);
    EXPECT_EQ(sp.mCanvasWidth, 320);
    EXPECT_EQ(sp.mCanvasHeight, 200);
    EXPECT_FLOAT_EQ(sp.mScale, 1.0f);
}

TEST_F(SpriteTest, CaptionAnchorsAndNamesMapAsTheFileSays) {
    STestStringMap english;
    english.strings = {{"STR_A", "a"}, {"STR_B", "b"}, {"STR_C", "c"}};
    mDisc.add(lsmDiscPath(gLangFileNames[eLangEnglishUS]), makeLsmFile(english));
    mDisc.mount();
    // Caption names become string ids while the sprite loads, so the English strings must be there
    // first.
    ASSERT_TRUE(Velbin::Text.init());
    const uint16_t grids[] = {1, 2, 4, 16, 32, 64, 256, 512, 1024, 0, 3, 8, 2048};
    // A valid value has one bit set, whose place gives a row (16, 32 or 64) and a column (1, 2 or
    // 4) that are added: 1 gives 16 + 1 = 17, 32 gives 32 + 2 = 34, and 1024 gives 64 + 4 = 68. No
    // bit, two bits as in 3, or a bit outside the grid as in 8 and 2048 give 0.
    const uint16_t anchors[] = {17, 18, 20, 33, 34, 36, 65, 66, 68, 0, 0, 0, 0};
    std::vector<STestFrame> frames;
    for (uint16_t grid : grids) {
        STestFrame f;
        f.tags = saAnchor(grid);
        frames.push_back(f);
    }
    const char* names[] = {"STR_C", "", "str_c", "STR_NONE"};
    // "STR_C" is the third string, id 2. The search is case-sensitive, so "str_c" is as unknown as
    // "STR_NONE", and neither one fails the load.
    const int ids[] = {2, -1, -1, -1};
    for (const char* name : names) {
        STestFrame f;
        f.tags = saCaption(name);
        frames.push_back(f);
    }
    ASSERT_TRUE(load(oneClip(frames))) << log();
    const Sprite::Clip& clip = mSprite->mClips[0];
    for (size_t i = 0; i < std::size(grids); ++i) {
        EXPECT_EQ(clip.mFrames[i].captionAnchor, anchors[i]) << grids[i];
    }
    for (size_t i = 0; i < std::size(names); ++i) {
        // The caption frames come after the anchor frames, so their index starts at the number of
        // grids.
        EXPECT_EQ(clip.mFrames[std::size(grids) + i].captionId, ids[i]) << names[i];
    }
}

TEST_F(SpriteTest, TheLayerTableKeepsItsDefaultsForValuesOutOfRange) {
    struct Case {
        float rate;
        int16_t frames;
        // An unusable rate becomes 1 and a negative frame count 0. The rate must stay above zero
        // because frame counts are divided by it to get times. 998,000 is still taken while
        // 999,999 is not.
        float keptRate;
        int keptFrames;
    } cases[] = {
        {0.0f, 0, 1.0f, 0},   {-5.0f, -3, 1.0f, 0},         {999999.0f, 12, 1.0f, 12},
        {25.0f, 7, 25.0f, 7}, {998000.0f, 1, 998000.0f, 1},
    };
    for (const Case& c : cases) {
        STestSprite s = oneClip({{}});
        s.framesPerSecond = c.rate;
        s.frameCount = c.frames;
        ASSERT_TRUE(load(s)) << c.rate << log();
        EXPECT_FLOAT_EQ(mSprite->mFramesPerSecond, c.keptRate) << c.rate;
        EXPECT_EQ(mSprite->mFrameCount, c.keptFrames) << c.frames;
    }
    // A sprite without layers is valid: it loads and has nothing to draw.
    STestSprite none = oneClip({{}});
    none.layers.clear();
    ASSERT_TRUE(load(none));
    EXPECT_EQ(mSprite->mLayerCount, 0);
}

// A caption box and a layer's point become whole pixels, a cue's time a frame number: a value
// beyond any screen's or timeline's (or no number at all) fails the load and is not kept.
TEST_F(SpriteTest, OffsetsAndTimesBeyondAnyScreenOrTimelineFailTheLoad) {
    CSoundCueSetup cues({"Chime"});
    const float huge = 1e10f;
    struct Case {
        // Each failing case spoils one value and leaves the others at 0, so a failure points to
        // the check that caught it. The last case shows that 999,999 itself is accepted with
        // either sign.
        const char* what;
        std::string tags;
        float layerX, layerY, cueTime;
        bool ok;
    } cases[] = {
        {"box left", saFloat('X', huge), 0, 0, 0, false},
        {"box top", saFloat('Y', -huge), 0, 0, 0, false},
        {"box right", saFloat('x', NAN), 0, 0, 0, false},
        {"box bottom", saFloat('y', INFINITY), 0, 0, 0, false},
        {"layer x", "", huge, 0, 0, false},
        {"layer y", "", 0, NAN, 0, false},
        {"cue time", "", 0, 0, 1e30f, false},
        {"cue time not a number", "", 0, 0, NAN, false},
        {"the largest values", saFloat('X', -999999.0f) + saFloat('y', 999999.0f), 999999.0f, -999999.0f, 999999.0f,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        STestFrame f;
        f.tags = c.tags;
        STestSprite s = oneClip({f});
        s.layers[0].x = c.layerX;
        s.layers[0].y = c.layerY;
        s.cues = {{c.cueTime, 0, "Chime"}};
        EXPECT_EQ(load(s), c.ok) << log();
        // A failed load still leaves the clip, the layer and the cue in place, so their values can
        // be read here.
        const Sprite::Clip::Frame& frame = mSprite->mClips[0].mFrames[0];
        for (float v : {frame.boxLeft, frame.boxTop, frame.boxRight, frame.boxBottom, mSprite->mLayers[0].x,
                        mSprite->mLayers[0].y, mSprite->mSoundLayer.times[0]}) {
            // Both comparisons are false for a value that is not a number, so this also catches a
            // NaN that was kept.
            EXPECT_TRUE(v >= -999999.0f && v <= 999999.0f) << v;
        }
        EXPECT_EQ(mSprite->mSoundLayer.count, 1) << "the cue is kept, at a time that is no frame's";
    }
}

// Frame numbers past an int's range name no frame: a cue so late, or a rate so slow that the
// timeline's end is at no time, fires nothing.
TEST_F(SpriteTest, FrameNumbersBeyondAnIntFireNoCue) {
    CSoundCueSetup cues({"Chime"});
    struct Case {
        // In the first case the frame is 998,000 x 999,000, about 10^12, far above the largest int
        // of about 2 x 10^9. In the second the end is 28 / 1e-40 seconds, too large for a float.
        float rate, cueTime, time;
    } cases[] = {
        {998000.0f, 999000.0f, 999000.0f}, // the cue's frame, and the time's, beyond an int
        {1e-40f, 0.0f, -1.0f},             // stopped: drawn at its last frame, at no time
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        STestSprite s = oneClip({{}});
        s.framesPerSecond = c.rate;
        s.frameCount = 30;
        s.cues = {{c.cueTime, 0, "Chime"}};
        ASSERT_TRUE(load(s)) << log();
        // The case proves nothing unless the odd rate survives the load. 1e-40 is tiny but above
        // zero, so it is not replaced by 1.
        ASSERT_EQ(mSprite->mFramesPerSecond, c.rate);
        // Compares the number of live sounds before and after the render, so sounds started
        // earlier do not matter.
        const int before = CSoundCueSetup::liveInstancesOf(mSprite->mSoundLayer.sounds[0]);
        mSprite->renderScene(c.time, 1.0f);
        EXPECT_EQ(CSoundCueSetup::liveInstancesOf(mSprite->mSoundLayer.sounds[0]), before);
    }
}

TEST_F(SpriteTest, AnUnknownTagFailsTheLoadButTheRestIsRead) {
    STestFrame odd;
    // The unknown letter comes before a valid tag: the reader passes over the letter alone, so the
    // scale after it is still found.
    odd.tags = "Z" + saFloat('I', 3.0f);
    STestSprite s = oneClip({odd, {}});
    s.canvasWidth = 123;
    EXPECT_FALSE(load(s));
    EXPECT_EQ(log(), "Error loading animated sprite test.sa\n");
    EXPECT_TRUE(mSprite->mLoaded);
    ASSERT_EQ(mSprite->mClips[0].mFrameCount, 2);
    EXPECT_FLOAT_EQ(mSprite->mClips[0].mFrames[0].scaleX, 3.0f) << "reading went on after the letter";
    EXPECT_EQ(mSprite->mLayerCount, 1);
    EXPECT_EQ(mSprite->mCanvasWidth, 123);
}

// Files that break the tables: each fails the load without writing past a table, and the
// sprite keeps what it read before.
TEST_F(SpriteTest, CountsNamesAndIndicesBeyondTheTablesFailTheLoad) {
    auto withFrameTags = [](const std::string& tags) {
        STestFrame f;
        f.tags = tags;
        return oneClip({f});
    };
    STestSprite keys = oneClip({{}});
    // One fixture for each table: the counts here are too many for the sprite's fixed arrays,
    // whose sizes the loop below reads from kMaxColorKeys and kMaxSoundCues.
    keys.colourKeys.assign(129, {0.0f, 0xFFFFFFFFu});
    STestSprite cues = oneClip({{}});
    cues.cues.assign(17, {0.0f, 0, "Chime"});
    STestSprite longTexture = oneClip({{}});
    longTexture.clips[0].textures = {std::string(60, 't')};
    STestSprite texture59 = oneClip({{}});
    // The longest texture name tried that still loads: 59 bytes, the four of ".tga" and a
    // terminator make 64.
    texture59.clips[0].textures = {std::string(59, 't')};
    STestSprite longSound = oneClip({{}});
    longSound.cues = {{0.0f, 0, std::string(256, 's')}};
    STestSprite badLayer = oneClip({{}});
    badLayer.layers = {{1, 0, 0, 0, 0, 1}};
    STestSprite negativeLayer = oneClip({{}});
    negativeLayer.layers = {{-1, 0, 0, 0, 0, 1}};
    STestSprite manyClips = oneClip({{}});
    // The overrides change the stated count and add no records, so the file claims far more than
    // it holds. A count like this must be refused before it is used to size or fill a table.
    manyClips.clipCountOverride = 0x7FFFFFFF;
    STestSprite manyFrames = oneClip({{}});
    manyFrames.clips[0].frameCountOverride = 30000;
    STestSprite negativeFrames = oneClip({{}});
    negativeFrames.clips[0].frameCountOverride = -2;
    STestSprite manyLayers = oneClip({{}});
    manyLayers.layerCountOverride = 999998;
    STestSprite negativeKeys = oneClip({{}});
    // The count is read as a signed 16-bit number, so 0xFFFF is -1.
    negativeKeys.keyCountOverride = 0xFFFF;
    struct Case {
        const char* what;
        STestSprite sprite;
        bool ok;
    } cases[] = {
        {"129 colour keys", keys, false},
        {"17 sound cues", cues, false},
        {"a texture name of 60 bytes", longTexture, false},
        {"a texture name of 59 bytes", texture59, true},
        {"a caption name of 256 bytes", withFrameTags(saCaption(std::string(256, 'c'))), false},
        {"a caption name of 255 bytes", withFrameTags(saCaption(std::string(255, 'c'))), true},
        {"a sound name of 256 bytes", longSound, false},
        {"a layer naming clip 1 of 1", badLayer, false},
        {"a layer naming clip -1", negativeLayer, false},
        {"2^31 clips", manyClips, false},
        {"30,000 frames", manyFrames, false},
        {"-2 frames", negativeFrames, false},
        {"999,998 layers", manyLayers, false},
        {"-1 colour keys", negativeKeys, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(load(c.sprite), c.ok) << c.what << ": " << log();
        EXPECT_TRUE(mSprite->mLoaded) << c.what;
        EXPECT_LE(mSprite->mColorLayer.count, Sprite::kMaxColorKeys) << c.what;
        EXPECT_LE(mSprite->mSoundLayer.count, Sprite::kMaxSoundCues) << c.what;
        for (int i = 0; i < mSprite->mLayerCount; ++i) {
            // A layer whose clip index was refused has -1, meaning no clip, so drawing never
            // indexes the clips with a bad number.
            const int clip = mSprite->mLayers[i].clipIndex;
            EXPECT_TRUE(clip == -1 || (clip >= 0 && clip < mSprite->mClipCount)) << c.what;
        }
    }
    // The sprite is now the one from the last case: a count of -1 was stored as no keys rather
    // than as a negative number.
    EXPECT_EQ(mSprite->mColorLayer.count, 0);
}

TEST_F(SpriteTest, AFileCutAnywhereFailsWithoutReadingPastItsEnd) {
    STestFrame f;
    // Mixes tags with a colour, a text, a word and a float, so that the cuts below also fall
    // inside values of each kind.
    f.tags = saColour(0xFFFFFFFFu) + saCaption("NAME") + saAnchor(32) + saFloat('X', 1.0f);
    STestSprite s = oneClip({f, f});
    s.colourKeys = {{0.0f, 0xFFFFFFFFu}};
    s.cues = {{0.1f, 'L', "Chime"}};
    const std::string whole = makeSpriteFile(s);
    // Starts at 1 because an empty file leaves mLoaded false, while each cut file here was read
    // and then found too short.
    for (size_t cut = 1; cut < whole.size(); ++cut) {
        mDisc.add("data/cut.sa", whole.substr(0, cut));
        mDisc.mount();
        Sprite sprite;
        EXPECT_FALSE(sprite.load("cut.sa", false)) << "cut at " << cut;
        EXPECT_TRUE(sprite.mLoaded) << cut;
    }
    mDisc.add("data/cut.sa", whole);
    mDisc.mount();
    Sprite sprite;
    // The uncut file loads, so the failures above come from the cuts alone. No sound cue is set up
    // in this test, which shows that a cue name without a sound does not fail a load.
    EXPECT_TRUE(sprite.load("cut.sa", false));
}

TEST_F(SpriteTest, TheTimelineStopsHoldsOrLoopsTwoFramesShortOfItsEnd) {
    STestSprite s = oneClip(std::vector<STestFrame>(10)); // 10 frames at 10 frames a second
    ASSERT_TRUE(load(s));
    Sprite& sp = *mSprite;
    EXPECT_FLOAT_EQ(sp.mTime, -1.0f) << "stopped until played";
    // The arguments are loop, fade time in seconds, speed and hold at the end.
    sp.play(false, 0.0f, 1.0f, false);
    EXPECT_TRUE(sp.update(0.8f));
    EXPECT_FLOAT_EQ(sp.mTime, 0.8f) << "not past 0.8";
    sp.update(0.01f);
    EXPECT_FLOAT_EQ(sp.mTime, -1.0f) << "past (10 - 2) / 10: stopped";

    sp.play(false, 0.0f, 1.0f, true);
    sp.update(0.85f);
    // 0.85 is past the end at 0.8, and holding sets the time to the last frame, (10 - 1) / 10,
    // even though the time had not reached it.
    EXPECT_FLOAT_EQ(sp.mTime, 0.9f) << "held at the last frame";
    sp.update(0.5f);
    EXPECT_FLOAT_EQ(sp.mTime, 0.9f);

    sp.play(true, 0.0f, 2.0f, false);
    sp.update(0.3f);
    EXPECT_FLOAT_EQ(sp.mTime, 0.6f) << "at twice the speed";
    // 0.6 + 0.15 x 2 = 0.9, past 0.8. The loop starts again at exactly 0; the part beyond the end
    // is not carried over.
    sp.update(0.15f);
    EXPECT_FLOAT_EQ(sp.mTime, 0.0f) << "looped";

    // A fade after the end: the alpha runs down with the remaining time, then the sprite goes.
    sp.play(false, 1.0f, 1.0f, false);
    // This update runs past the end and stops the timeline without using up any of the one-second
    // fade. The next one takes 0.25 from it and leaves 0.75, and the last takes more than is left,
    // which ends the fade.
    sp.update(0.9f);
    ASSERT_LT(sp.mTime, 0.0f);
    sp.update(0.25f);
    EXPECT_FLOAT_EQ(sp.mFadeRemaining, 0.75f);
    sp.update(0.8f);
    EXPECT_FLOAT_EQ(sp.mFadeDuration, -1.0f) << "faded out";

    Sprite empty;
    EXPECT_FALSE(empty.update(0.1f)) << "nothing loaded";
}

TEST_F(SpriteTest, ASoundCueFiresWhenItsFrameIsRenderedAndAgainAfterALoop) {
    CSoundCueSetup cues({"Chime"});
    STestSprite s = oneClip({{}});
    // Without layers there is nothing to draw, so render can be called here without a scene and
    // just plays the cue.
    s.layers.clear();
    s.framesPerSecond = 30.0f;
    s.frameCount = 30;
    s.cues = {{0.5f, 0, "Chime"}};
    ASSERT_TRUE(load(s));
    Sprite& sp = *mSprite;
    const HSound& cue = sp.mSoundLayer.sounds[0];
    sp.play(true, 0.0f, 1.0f, false);
    std::vector<int> firedAt;
    // The loop restarts once the time is past (30 - 2) / 30, about 29 steps a pass. Sixty steps
    // reach frame 15 twice, and a third pass does not get that far.
    for (int frame = 0; frame < 60; ++frame) {
        const int before = CSoundCueSetup::liveInstancesOf(cue);
        // Render comes before update: the cue fires on rendering its frame, so each step must be
        // drawn before the time moves on.
        sp.render(1.0f);
        if (CSoundCueSetup::liveInstancesOf(cue) != before) {
            // Adding 1/30 again and again can end just under a whole frame; the 0.001 keeps frame
            // 15 from being rounded down to 14.
            firedAt.push_back(int(std::floor(sp.mTime * 30.0f + 0.001f)));
        }
        sp.update(1.0f / 30.0f);
    }
    ASSERT_EQ(firedAt.size(), 2u) << "once a pass";
    EXPECT_EQ(firedAt[0], 15);
    EXPECT_EQ(firedAt[1], 15) << "again after the loop restart";
    // A sprite updated but not rendered plays no cue; sounds can be switched off.
    const int count = CSoundCueSetup::liveInstancesOf(cue);
    // Twenty updates carry the time past the cue at 0.5 seconds, about 0.67, but nothing is
    // rendered.
    sp.play(false, 0.0f, 1.0f, false);
    for (int frame = 0; frame < 20; ++frame) {
        sp.update(1.0f / 30.0f);
    }
    sp.mSoundsEnabled = false;
    // Draws exactly the cue's frame, so the switch is the one reason for silence.
    sp.renderScene(0.5f, 1.0f);
    EXPECT_EQ(CSoundCueSetup::liveInstancesOf(cue), count);
}

TEST_F(SpriteTest, TheColourTrackTakesTheNearestKeyOnEachSide) {
    Sprite::ColorLayer layer;
    // Keys 1 and 2 share a time, to show which one wins. Looking back from 1.5, both are equally
    // near and key 1 is returned. Where no key lies on the side asked for, the result is -1:
    // nothing after 2.5, nothing before -1.
    const float times[] = {0.0f, 1.0f, 1.0f, 2.0f};
    layer.count = 4;
    for (int i = 0; i < 4; ++i) {
        layer.times[i] = times[i];
    }
    struct Case {
        float time;
        bool before;
        int key;
    } cases[] = {
        {0.5f, true, 0},   {0.5f, false, 1},  {1.0f, true, 1}, {1.0f, false, 1}, // exact: the first match
        {1.5f, true, 1},                                                         // ties keep the earlier key
        {2.5f, false, -1}, {-1.0f, true, -1}, {3.0f, true, 3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(layer.getEntry(c.time, c.before), c.key) << c.time << (c.before ? " before" : " after");
    }
}

// As the renderer receives it.
class SpriteDrawTest : public SpriteTest {
  protected:
    SpriteDrawTest() : mScene(256, 256) {
        // The picture is 16 x 8, so width and height cannot be mixed up in the size checks. It is
        // plain white, as the tests read the tint from the vertices.
        mScene.disc.add("art/red.tex", makeTexFile(3, {makeTestImage(16, 8, [](int, int) { return 0xFFFFFFFFu; })}));
        mScene.disc.mount();
    }
    // Writes to the scene's disc, where the texture is, and loads with caching on, without which
    // the clips would hold no texture to draw.
    bool loadCached(const STestSprite& s) {
        mScene.disc.add("data/test.sa", makeSpriteFile(s));
        mScene.disc.mount();
        mSprite = std::make_unique<Sprite>();
        return mSprite->load("test.sa", true);
    }
    struct SQuad {
        float left, top, right, bottom;
        uint32_t colour;
        float u0, v0;
    };
    // The first four vertices are one quad. The edges are taken as the smallest and largest
    // positions, so their order does not matter; colour and texture coordinates are those of the
    // first vertex.
    static SQuad quadOf(const std::vector<SD3DTLVertex>& list) {
        SQuad q{list[0].sx, list[0].sy, list[0].sx, list[0].sy, list[0].color, list[0].u, list[0].v};
        for (int i = 0; i < 4; ++i) {
            q.left = std::min(q.left, list[i].sx);
            q.right = std::max(q.right, list[i].sx);
            q.top = std::min(q.top, list[i].sy);
            q.bottom = std::max(q.bottom, list[i].sy);
        }
        return q;
    }
    CUiTestScene mScene;
};

TEST_F(SpriteDrawTest, AFrameIsCentredOnItsPlaceAtItsTexturesSize) {
    STestFrame f;
    f.x = 4.0f;
    f.y = -6.0f;
    f.tags = saFloat('I', 2.0f);
    ASSERT_TRUE(loadCached(oneClip({f, f})));
    EXPECT_GT(textureCacheReferenceCount("red.tga"), 0);
    // A sprite is stopped until played, and render would then have no frame to show.
    mSprite->play(false, 0.0f, 1.0f, true);
    CQuadListCatcher catcher;
    mSprite->render(1.0f);
    ASSERT_EQ(catcher.screenLists.size(), 1u);
    SQuad q = quadOf(catcher.screenLists[0]);
    EXPECT_FLOAT_EQ((q.left + q.right) / 2.0f, 104.0f) << "layer 100 + frame 4";
    // The layer's 80 plus the frame's -6.
    EXPECT_FLOAT_EQ((q.top + q.bottom) / 2.0f, 74.0f);
    EXPECT_FLOAT_EQ(q.right - q.left, 32.0f) << "16 wide at scale 2";
    // The tag 'I' scales the width alone, so the height stays that of the texture.
    EXPECT_FLOAT_EQ(q.bottom - q.top, 8.0f);
    EXPECT_EQ(q.colour, 0xFFFFFFFFu);
    EXPECT_EQ(mSprite->mClips[0].mFrames[0].textureWidth, 16) << "sizes read at the first render";

    // Scaled half, the alpha halved.
    catcher.screenLists.clear();
    // The sprite's scale multiplies the frame's: 16 x 2 x 0.5 = 16. The alpha is 255 x 0.5,
    // rounded to 128.
    mSprite->mScale = 0.5f;
    mSprite->render(0.5f);
    ASSERT_EQ(catcher.screenLists.size(), 1u);
    q = quadOf(catcher.screenLists[0]);
    EXPECT_FLOAT_EQ(q.right - q.left, 16.0f);
    EXPECT_EQ(q.colour >> 24, 128u);

    mSprite->kill();
    // Caching took a reference at load. kill has to return it, or the texture would stay in the
    // cache after the sprite is gone.
    EXPECT_EQ(textureCacheReferenceCount("red.tga"), 0) << "the clip gave its texture back";
}

TEST_F(SpriteDrawTest, SwitchedPropertiesBlendAndTheOthersHoldTheirFrame) {
    STestFrame a, b;
    a.x = 0.0f;
    b.x = 20.0f;
    a.tags = saColour(0xFF000000u);
    b.tags = saColour(0xFFFFFFFFu);
    // 1 blends the position and 4 the colour; 0 blends nothing.
    for (uint8_t interpolation : {uint8_t(0), uint8_t(1 | 4)}) {
        STestSprite s = oneClip({a, b}, 1.0f); // a clip of one frame a second
        s.clips[0].interpolation = interpolation;
        s.framesPerSecond = 1.0f;
        ASSERT_TRUE(loadCached(s));
        CQuadListCatcher catcher;
        // At one frame a second, 0.25 is a quarter of the way from a to b: x is 100 + 20 x 0.25 =
        // 105, and each colour byte is 255 x 0.25 = 63.75, rounded to 64 or 0x40.
        mSprite->renderScene(0.25f, 1.0f);
        ASSERT_EQ(catcher.screenLists.size(), 1u);
        SQuad q = quadOf(catcher.screenLists[0]);
        const float x = (q.left + q.right) / 2.0f;
        if (interpolation == 0) {
            EXPECT_FLOAT_EQ(x, 100.0f) << "the position holds";
            EXPECT_EQ(q.colour, 0xFF000000u);
        } else {
            EXPECT_FLOAT_EQ(x, 105.0f) << "a quarter of the way";
            EXPECT_EQ(q.colour, 0xFF404040u);
        }
    }
}

// The colour track blends only from the key before to the key after: past the timeline's end
// it holds the end's white instead of running on, and a key at no finite time gives its colour.
TEST_F(SpriteDrawTest, TheColourTrackNeverRunsPastItsKeys) {
    struct Case {
        float keyTime;
        uint32_t key;
        float time;
        uint32_t drawn;
    } cases[] = {
        {0.0f, 0xFF000000u, 1.0f, 0xFF808080u}, // half way to the end's white
        {0.0f, 0xFF000000u, 5.0f, 0xFFFFFFFFu}, // past the end (2 s): white, not 2.5 times the way
        {-INFINITY, 0xFF000000u, 1.0f, 0xFF000000u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        // Two frames at one a second end at 2 seconds, where the track turns white if no key
        // follows. From black at 0, one second is half way: 127.5, drawn as 0x80.
        STestSprite s = oneClip({{}, {}}, 1.0f);
        s.framesPerSecond = 1.0f;
        s.colourKeys = {{c.keyTime, c.key}};
        ASSERT_TRUE(loadCached(s));
        CQuadListCatcher catcher;
        // Draws at a given time without play, so the times past the end are not stopped or looped
        // first.
        mSprite->renderScene(c.time, 1.0f);
        ASSERT_EQ(catcher.screenLists.size(), 1u);
        EXPECT_EQ(quadOf(catcher.screenLists[0]).colour, c.drawn);
    }
}

TEST_F(SpriteDrawTest, TextureIndex255DrawsNeitherImageNorCaption) {
    STestStringMap english;
    english.strings = {{"STR_CAP", "Cap"}};
    mScene.disc.add(lsmDiscPath(gLangFileNames[eLangEnglishUS]), makeLsmFile(english));
    mScene.disc.mount();
    ASSERT_TRUE(Velbin::Text.init());
    // A caption is drawn in the font of its string's char map, so the scene's font has to be
    // attached to English.
    Velbin::Text.setCharMapFont(eLangEnglishUS, 0, &mScene.font);
    STestFrame none, shown;
    none.texture = 255;
    // The box is relative to the sprite's point: 50 to either side and 30 down. Both frames carry
    // the same caption and box, so the texture index is all that differs.
    const std::string box = saFloat('X', -50.0f) + saFloat('Y', 0.0f) + saFloat('x', 50.0f) + saFloat('y', 30.0f);
    none.tags = saCaption("STR_CAP") + box;
    shown.tags = saCaption("STR_CAP") + box;
    ASSERT_TRUE(loadCached(oneClip({none, shown}, 1.0f)));
    CQuadListCatcher catcher;
    mSprite->renderScene(0.0f, 1.0f);
    EXPECT_TRUE(catcher.screenLists.empty()) << "frame 0 has no image";
    // The clip runs at one frame a second, so time 1 is the second frame.
    mSprite->renderScene(1.0f, 1.0f);
    ASSERT_EQ(catcher.screenLists.size(), 2u) << "the image, then the caption";
    // Eight outline copies and the text make 9, with three glyphs of four vertices each. The
    // outline comes first and the text last, so the first vertex has the outline's colour and the
    // last the text's.
    EXPECT_EQ(catcher.screenLists[1].size(), 9u * 3 * 4) << "\"Cap\" with its outline";
    EXPECT_EQ(catcher.screenLists[1].back().color, 0xFFFE8828u);
    EXPECT_EQ(catcher.screenLists[1][0].color, 0xFF591129u);
}

TEST_F(SpriteDrawTest, ASpriteWhoseLoadFailedStillShowsWhatItRead) {
    STestFrame odd;
    odd.tags = "Z";
    EXPECT_FALSE(loadCached(oneClip({odd})));
    // The load returned false, yet the clip and layer read before the error are kept and can be
    // played.
    mSprite->play(false, 0.0f, 1.0f, false);
    CQuadListCatcher catcher;
    mSprite->render(1.0f);
    EXPECT_EQ(catcher.screenLists.size(), 1u);
}

TEST_F(SpriteDrawTest, MirrorAndFlipSwapTheTextureCoordinates) {
    STestFrame f;
    // Both tags together turn the picture by half, so a single corner is enough to check both
    // axes.
    f.tags = saFlag('M') + saFlag('F');
    ASSERT_TRUE(loadCached(oneClip({f})));
    CQuadListCatcher catcher;
    mSprite->renderScene(0.0f, 1.0f);
    ASSERT_EQ(catcher.screenLists.size(), 1u);
    const auto& v = catcher.screenLists[0];
    // The top-left corner shows the texture's bottom right.
    EXPECT_FLOAT_EQ(v[0].u, 1.0f);
    EXPECT_FLOAT_EQ(v[0].v, 1.0f);
}

} // namespace
