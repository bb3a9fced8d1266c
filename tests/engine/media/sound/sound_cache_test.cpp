// The sound definition file and the cue cache: the header's tables and their limits, every cue
// field and nested sound trees as written, damaged files, lookups by name, short name and
// prefix, caching and giving back samples, loops and lengths, and the language rule.
#include "engine/files/stream/stream_memory.h"
#include "engine/media/sound/sound_cache.h"
#include "tests/engine/media/sound/sound_engine_fixture.h"
#include "tests/support/report_capture.h"

#include <cstring>

namespace {

class SoundCacheTest : public SoundEngineFixture {};

SSoundNodeDesc leaf(const std::string& name, bool loop = false) {
    SSoundNodeDesc n;
    n.type = 1;
    n.name = name;
    n.loop = loop;
    return n;
}

// Outside the fixture: no disc thread runs while the death test forks.
TEST(SoundDefinitionDeathTest, AWrongVersionIsAFatalStop) {
    SSoundDefinitionDesc desc;
    desc.version = 10;
    const std::string bytes = soundDefinitionBytes(desc);
    EXPECT_DEATH(
        {
            CInStreamMemory in(bytes.data(), int(bytes.size()));
            String error;
            CStrList warnings;
            gSound->loadBinary(in, error, warnings);
        },
        "Wrong sound binary version 10, should be 11");
}

TEST_F(SoundCacheTest, AMissingFileFailsTheStartWithItsMessage) {
    CReportCapture report;
    EXPECT_FALSE(gSound->init("nothere", false));
    EXPECT_NE(report.text().find("Encountered an error while loading 'sound\\nothere.snb'"), std::string::npos);
    EXPECT_NE(report.text().find("ERROR: Can't open sound binary file 'sound\\nothere.snb'"), std::string::npos)
        << report.text();
}

// Every field lands where it belongs: the header's tables, each cue field (the speaker volumes
// in the file's order 0-3, 6, 7, 4, 5) and a tree of every node kind.
TEST_F(SoundCacheTest, EveryFieldOfTheFileIsRead) {
    SSoundDefinitionDesc desc;
    desc.dependencies = {"sources/sounds.xml", "sources/mix.xml"};
    desc.channels = {{7, "Effects", 0.5f, 0.25f}, {9, "Dialog", 0.75f, 1.0f}};
    desc.priorityFadeTime = 0.5f;
    desc.priorities = {{1, "Low", 0.2f}, {0, "High", 0.0f}};
    SSoundCueDesc c;
    c.name = "ambient/wind";
    c.limiterType = 0;
    c.limit = 3;
    c.channel = 1;
    c.priority = 1;
    c.spatial = true;
    c.volume = 0.9f;
    c.randomVolume = 0.1f;
    c.pitch = 1.5f;
    c.randomPitch = 0.25f;
    c.fadeIn = 0.3f;
    c.fadeOut = 0.4f;
    c.stopWhenSilent = false;
    for (int i = 0; i < 8; ++i) {
        c.speakerVolumes[i] = 0.1f * float(i + 1);
    }
    c.minDist = 5.0f;
    c.maxDist = 50.0f;
    SSoundNodeDesc crossfade;
    crossfade.crossfade = true;
    crossfade.crossfadeTime = 2.5f;
    crossfade.children = {leaf("wind_a", true), leaf("wind_b", true)};
    SSoundNodeDesc sum;
    sum.type = 2;
    SSoundNodeDesc inner; // a longest-child group inside a sum group
    inner.type = 0;
    inner.children = {leaf("gust")};
    sum.children = {inner, leaf("howl", true)};
    sum.children[1].cacheControl = 2;
    c.sounds = {crossfade, sum};
    desc.cues = {c};
    ASSERT_TRUE(start(desc));

    EXPECT_EQ(gSound->mChannelCount, 2);
    EXPECT_EQ(gSound->mChannels[1].mId, 9);
    EXPECT_STREQ(gSound->mChannels[1].mName, "Dialog");
    EXPECT_EQ(gSound->mChannels[0].mMixVolume, 0.5f);
    EXPECT_EQ(gSound->mChannels[0].mDefaultVolume, 0.25f);
    EXPECT_EQ(gSound->mPriorityFadeTime, 0.5f);
    ASSERT_EQ(gSound->mPriorityCount, 2);
    EXPECT_EQ(gSound->mPriorities[0].mRank, 1);
    EXPECT_STREQ(gSound->mPriorities[1].mName, "High");
    EXPECT_FLOAT_EQ(gSound->mPriorities[0].mCurrentVolume, 0.8f); // 1 - its duck amount

    ASSERT_EQ(gSoundCache->getCount(), 1);
    const CSoundCue& cue = *gSoundCache->getCue(0);
    EXPECT_STREQ(cue.mName, "ambient/wind");
    EXPECT_STREQ(cue.mShortName, "wind");
    EXPECT_EQ(cue.mLimit, 3);
    EXPECT_EQ(cue.mChannel, 1);
    EXPECT_EQ(cue.mPriority, 1);
    EXPECT_TRUE(cue.mSpatial);
    const float floats[] = {cue.mVolume, cue.mRandomVolume, cue.mPitch,   cue.mRandomPitch,
                            cue.mFadeIn, cue.mFadeOut,      cue.mMinDist, cue.mMaxDist};
    const float expected[] = {0.9f, 0.1f, 1.5f, 0.25f, 0.3f, 0.4f, 5.0f, 50.0f};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(floats[i], expected[i]) << i;
        EXPECT_FLOAT_EQ(cue.mSpeakerVolumes[i], 0.1f * float(i + 1)) << i;
    }
    EXPECT_FALSE(cue.mStopWhenSilent);
    ASSERT_EQ(cue.mSounds.mCount, 2);
    const CSound& first = cue.mSounds[0];
    EXPECT_EQ(first.mType, eSoundType_Crossfade);
    EXPECT_TRUE(first.mCrossfade);
    EXPECT_EQ(first.mCrossfadeTime, 2.5f);
    EXPECT_TRUE(first.mLoop) << "every child loops";
    ASSERT_EQ(first.mSounds.mCount, 2);
    EXPECT_STREQ(first.mSounds[1].mName, "wind_b");
    const CSound& second = cue.mSounds[1];
    EXPECT_EQ(second.mType, eSoundType_Sum);
    EXPECT_FALSE(second.mLoop) << "the inner group's only child is a one-shot";
    EXPECT_EQ(second.mSounds[0].mType, eSoundType_Longest);
    EXPECT_STREQ(second.mSounds[0].mSounds[0].mName, "gust");
    EXPECT_EQ(second.mSounds[1].mCacheControl, eSampleCacheControl_Demand);
    EXPECT_EQ(second.mSounds[1].mLastSelected, -1);
}

// Tables larger than the engine's, and ranks that name no position, refuse the file.
TEST_F(SoundCacheTest, TablesBeyondEightAndRanksOutsideTheTableRefuseTheFile) {
    struct {
        int channels, priorities, badRank;
        const char* message;
    } cases[] = {
        {9, 1, -1, "Sound binary has 9 channels, at most 8 are allowed"},
        {4, 9, -1, "Sound binary has 9 priorities, at most 8 are allowed"},
        {4, 3, 3, "Priority 'p2' has rank 3, outside 0 to 2"},
        {4, 3, -2, "Priority 'p2' has rank -2, outside 0 to 2"},
    };
    for (const auto& c : cases) {
        SSoundDefinitionDesc desc;
        desc.channels.resize(size_t(c.channels));
        desc.priorities.clear();
        for (int i = 0; i < c.priorities; ++i) {
            desc.priorities.push_back({i, "p" + std::to_string(i), 0.0f});
        }
        if (c.badRank != -1) {
            desc.priorities[2].rank = c.badRank;
        }
        const std::string bytes = soundDefinitionBytes(desc);
        CInStreamMemory in(bytes.data(), int(bytes.size()));
        String error;
        CStrList warnings;
        EXPECT_FALSE(gSound->loadBinary(in, error, warnings)) << c.message;
        EXPECT_STREQ(error, c.message);
        EXPECT_LE(gSound->mChannelCount, 8);
        EXPECT_LE(gSound->mPriorityCount, 8);
    }
}

// A cue of four sounds would reach a fourth voice slot: it is left out with a warning and the
// file loads on; damaged counts and trees refuse the file; a count beyond the data stops at its
// end.
TEST_F(SoundCacheTest, DamagedCuesAndCountsAreRefusedAndTruncatedDataEnds) {
    SSoundDefinitionDesc desc;
    desc.cues = {cue("a", {"x"}), cue("b", {"x"}), cue("c", {"x"})};
    desc.cues[1].sounds.resize(4, soundOfSamples({"x"}));
    ASSERT_TRUE(start(desc));
    ASSERT_EQ(gSoundCache->getCount(), 2);
    EXPECT_EQ(gSoundCache->find("b"), -1);
    EXPECT_EQ(gSoundCache->find("c"), 1);
    ASSERT_EQ(gSound->mWarnings.count(), 1);
    EXPECT_STREQ(gSound->mWarnings.get(0), "Cue 'b' has 4 sounds, at most 3 can play: the cue is left out");

    struct {
        const char* what;
        std::string bytes;
        bool ok;
        int cues;
    } cases[] = {
        {"negative cue count", "\xFF\xFF\xFF\xFF", false, 0},
        {"count beyond the data", std::string("\x10\x00\x00\x00", 4) + "only\0", true, 1},
    };
    for (auto& c : cases) {
        gSoundCache->init();
        CInStreamMemory in(c.bytes.data(), int(c.bytes.size()));
        String error;
        CStrList warnings;
        EXPECT_EQ(gSoundCache->loadBinary(in, error, warnings), c.ok) << c.what;
        EXPECT_EQ(gSoundCache->getCount(), c.cues) << c.what;
    }
    // A tree nested deeper than any sound needs.
    SSoundNodeDesc deep = leaf("x");
    for (int i = 0; i < kMaxSoundTreeDepth + 1; ++i) {
        SSoundNodeDesc group;
        group.children = {deep};
        deep = group;
    }
    SSoundDefinitionDesc nested;
    nested.cues = {cue("deep", {"x"})};
    nested.cues[0].sounds = {deep};
    const std::string bytes = soundDefinitionBytes(nested);
    CInStreamMemory in(bytes.data(), int(bytes.size()));
    String error;
    CStrList warnings;
    EXPECT_FALSE(gSound->loadBinary(in, error, warnings));
    EXPECT_STREQ(error, "Sound tree nests deeper than 16 levels");
}

// Names are found ignoring case and the "dovra/" prefix; dialog cues also by their short name.
TEST_F(SoundCacheTest, CuesAreFoundByNamePrefixAndDialogShortName) {
    SSoundDefinitionDesc desc;
    desc.cues = {cue("Foo", {"x"}), cue("dialog/intro/line_01", {"x"}), cue("other/line_02", {"x"}), cue("bar", {"x"}),
                 cue("zed", {"x"})};
    desc.cues[1].channel = 1;
    ASSERT_TRUE(start(desc));
    const int foo = gSoundCache->find("Foo");
    ASSERT_GE(foo, 0);
    EXPECT_EQ(gSoundCache->find("FOO"), foo);
    EXPECT_EQ(gSoundCache->find("dovra/foo"), foo);
    const int line = gSoundCache->find("dialog/intro/line_01");
    ASSERT_GE(line, 0);
    EXPECT_EQ(gSoundCache->find("LINE_01"), line);
    EXPECT_EQ(gSoundCache->find("line_02"), -1) << "a short name on another channel is no tag";
    EXPECT_GE(gSoundCache->find("other/line_02"), 0);
    EXPECT_EQ(gSoundCache->find(""), -1);
    EXPECT_EQ(gSoundCache->find(nullptr), -1);
    EXPECT_EQ(gSoundCache->find("nothing"), -1);
}

// Caching loads each child's sample; a missing one is one error and the cue is still returned.
TEST_F(SoundCacheTest, CachingReportsEachMissingSampleAndReturnsTheCue) {
    addTone("present");
    SSoundDefinitionDesc desc;
    desc.cues = {cue("mixed", {"present", "absent"})};
    ASSERT_TRUE(start(desc));
    String error;
    CStrList errors;
    EXPECT_EQ(gSoundCache->cache("mixed", error, errors), 0);
    ASSERT_EQ(errors.count(), 1);
    EXPECT_STREQ(errors.get(0), "Unable to cache sample 'absent' for cue 'mixed'");
    EXPECT_TRUE(gSoundCache->getCue(0)->mSounds[0].mSounds[0].mSample.valid());

    errors.removeAll();
    EXPECT_EQ(gSoundCache->cache("unknown", error, errors), -1);
    EXPECT_STREQ(error, "Could not find sound definition 'unknown'");
    const std::string longName(65, 'n');
    EXPECT_EQ(gSoundCache->cache(longName.c_str(), error, errors), -1);
    EXPECT_EQ(std::string(static_cast<const char*>(error)), "Could not find sound definition '" + longName + "'");
}

// removeUnused gives back the samples of cues nothing holds; a held cue keeps them.
TEST_F(SoundCacheTest, RemoveUnusedKeepsTheSamplesOfHeldCues) {
    addTone("t");
    SSoundDefinitionDesc desc;
    desc.cues = {cue("held", {"t"})};
    ASSERT_TRUE(start(desc));
    HSound held = cached("held");
    {
        CReportCapture report;
        gSound->removeUnused();
        EXPECT_NE(report.text().find("Sound cue 'held' has a reference count of 1"), std::string::npos);
    }
    const HSample& sample = gSoundCache->getCue(0)->mSounds[0].mSounds[0].mSample;
    ASSERT_TRUE(sample.valid());
    EXPECT_STREQ(sample.getName(), "t.smp");
    held.release();
    gSound->removeUnused();
    EXPECT_FALSE(sample.valid());
    EXPECT_EQ(gSampleCache->mSamples[0].mName[0], 0) << "the sample's slot is free";
    EXPECT_EQ(gSoundCache->getCount(), 1) << "the cue stays defined";
}

// Loops: a group loops when every child does. Lengths: a cue sums its sounds, a sum group its
// children, the other groups take the longest child.
TEST_F(SoundCacheTest, LoopsAndLengthsFollowTheTree) {
    addTone("one", 32000);
    addTone("half", 16000);
    addTone("loop", 8000, true);
    SSoundDefinitionDesc desc;
    SSoundCueDesc looping = cue("looping", {});
    looping.sounds = {soundOfSamples({"loop", "loop"}, true)};
    SSoundCueDesc lengths = cue("lengths", {"one", "half"}); // longest: 1 s
    SSoundNodeDesc sum = soundOfSamples({"one", "half"});    // sum: 1.5 s
    sum.type = 2;
    lengths.sounds.push_back(sum);
    desc.cues = {looping, lengths};
    ASSERT_TRUE(start(desc));
    HSound l = cached("looping");
    EXPECT_TRUE(l.dereference()->mSounds[0].mLoop);
    EXPECT_FALSE(l.isOneshot());
    HSound n = cached("lengths");
    EXPECT_TRUE(n.isOneshot());
    EXPECT_FLOAT_EQ(n.getLengthInSeconds(), 2.5f);
}

TEST(LanguageRule, TheWholeEnglishPrefixBecomesTheWholeCodeInLowerCase) {
    struct {
        const char* name;
        const char* code;
        const char* expected;
    } cases[] = {
        {"en-US\\dialog\\x", "de", "de\\dialog\\x"},
        {"EN-us\\music\\a", "en-GB", "en-gb\\music\\a"},
        {"en-US\\dialog\\x", "fr-FR", "fr-fr\\dialog\\x"},
        {"music\\en-US", "de", "music\\en-US"},
        {"en-U", "de", "en-U"},
    };
    for (const auto& c : cases) {
        DynamicString name;
        name = c.name;
        localizeSampleName(name, c.code);
        EXPECT_STREQ(name, c.expected) << c.name << " " << c.code;
    }
}

} // namespace
