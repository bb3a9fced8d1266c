// Sound handles: instance handles name exactly one start (slot and serial, stale after the
// slot's next start, never live for slots past the table or small values), the serial counter's
// wrap, and cue handles' references through construction, assignment and release.
#include "engine/media/sound/sound_cache.h"
#include "engine/media/sound/sound_classes.h"
#include "tests/engine/media/sound/sound_engine_fixture.h"

namespace {

class SoundHandlesTest : public SoundEngineFixture {
  protected:
    void SetUp() override {
        SoundEngineFixture::SetUp();
        addTone("t");
        SSoundDefinitionDesc desc;
        for (const char* name : {"a", "b", "c", "d", "e"}) {
            desc.cues.push_back(cue(name, {"t"}));
        }
        ASSERT_TRUE(start(desc));
    }
    static int references(int cue) { return gSoundCache->getCue(cue)->mReferenceCount; }
};

TEST_F(SoundHandlesTest, StartsTakeTheLastFreeSlotAndTheNextSerial) {
    HSoundInstance::nextUid = 1;
    HSound a = cached("a");
    HSoundInstance first = a.start(nullptr, nullptr, 0, false);
    EXPECT_EQ(first.mHandle, 0x10FFu);
    HSoundInstance second = a.start(nullptr, nullptr, 0, false);
    EXPECT_EQ(second.mHandle, 0x20FEu);
    EXPECT_TRUE(first);
    EXPECT_TRUE(first.isActive());
    EXPECT_EQ(first.dereference(), &gSound->instance(255));
}

// Only a handle whose slot holds exactly it is live: not 0, not all ones, nothing below 4096,
// no slot past the table, nothing after the slot's next start.
TEST_F(SoundHandlesTest, OnlyTheHandleOfTheRunningStartIsLive) {
    HSound a = cached("a");
    HSoundInstance old = a.start(nullptr, nullptr, 0, false);
    ASSERT_TRUE(old);
    const uint32_t slot = old.mHandle & 0xFFF;
    const uint32_t serial = old.mHandle & ~0xFFFu;
    for (uint32_t value : {0u, 0xFFFFFFFFu, slot, 4095u, serial | 0x100u, serial | 0x1FFu, serial | 0xFFFu}) {
        EXPECT_EQ(HSoundInstance(int(value)).dereference(), nullptr) << std::hex << value;
    }
    old.stop(true);
    HSoundInstance fresh = a.start(nullptr, nullptr, 0, false);
    ASSERT_EQ(fresh.mHandle & 0xFFF, slot) << "the slot is reused";
    ASSERT_NE(fresh.mHandle, old.mHandle);
    old.setVolume(3.0f);
    old.keyOff();
    EXPECT_EQ(fresh.dereference()->mVolume, 1.0f);
    EXPECT_EQ(fresh.dereference()->mFlags, kCueInstanceActive);
    EXPECT_FALSE(old);
    EXPECT_FALSE(old.isActive());
    EXPECT_EQ(old.getPlaybackTime(), 0.0f);
    EXPECT_EQ(old.getPlaybackPercent(), 0.0f);
}

TEST_F(SoundHandlesTest, TheSerialWrapsToOneAndNeverGivesZero) {
    HSoundInstance::nextUid = 0xFFFFE;
    HSoundInstance h;
    EXPECT_EQ(h.generateHandle(5), 0xFFFFE005u);
    EXPECT_EQ(HSoundInstance::nextUid, 1u);
    EXPECT_EQ(h.generateHandle(5), 0x1005u);
    EXPECT_EQ(HSoundInstance::nextUid, 2u);
}

// Every valid handle holds one reference; an invalid one holds none.
TEST_F(SoundHandlesTest, CueHandlesCountTheirReferences) {
    {
        HSound outside(7); // five cues
        EXPECT_FALSE(outside);
        EXPECT_EQ(outside.getLengthInSeconds(), 0.0f);
        EXPECT_FALSE(outside.isOneshot());
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(references(i), 0);
        }
    }
    HSound h(2);
    EXPECT_EQ(references(2), 1);
    {
        HSound copy(h);
        EXPECT_EQ(references(2), 2);
        copy = h; // unchanged: no drop to zero in between
        EXPECT_EQ(references(2), 2);
        copy = 3;
        EXPECT_EQ(references(2), 1);
        EXPECT_EQ(references(3), 1);
    }
    EXPECT_EQ(references(3), 0);
    h = -1;
    EXPECT_EQ(references(2), 0);
    EXPECT_EQ(h.mIndex, -1);
    h = 4;
    h.release();
    EXPECT_EQ(references(4), 0);
    EXPECT_EQ(h.mIndex, HSound::kInvalidHandle);
}

TEST_F(SoundHandlesTest, NoNameLeavesTheHandleAlone) {
    HSound h(1);
    EXPECT_FALSE(h.find(""));
    EXPECT_FALSE(h.find(nullptr));
    EXPECT_FALSE(h.cache("", false));
    EXPECT_FALSE(h.cache(nullptr, true));
    EXPECT_EQ(h.mIndex, 1);
    EXPECT_FALSE(h.find("zzz"));
    EXPECT_EQ(h.mIndex, -1);
    EXPECT_EQ(references(1), 0);
}

} // namespace
