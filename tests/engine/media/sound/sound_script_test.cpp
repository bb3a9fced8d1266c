// The sound script functions and handle classes, from assembled programs: starts by name and
// their handles, the SSfxInfo steps and speaker routing, positions a script hands over, the
// HSound and HSoundInstance classes; and a streamed sample started from a script heard whole
// through the mixer.
#include "engine/media/sound/sample_stream.h"
#include "engine/media/sound/sound_cache.h"
#include "engine/media/sound/sound_classes.h"
#include "engine/media/sound/wii_sound_device.h"
#include "engine/script/kelvo.h"
#include "engine/script/kelvo_globals.h"
#include "engine/script/kelvo_native.h"
#include "platform/pad/input.h"
#include "platform/pad/wpad.h"
#include "tests/engine/media/sound/sound_engine_fixture.h"
#include "tools/content/kelvo_asm.h"

#include <cmath>
#include <cstring>

namespace {

class SoundScriptTest : public SoundEngineFixture {
  protected:
    void SetUp() override {
        SoundEngineFixture::SetUp();
        KelvoVirtualMachine::init();
        KelvoGlobals::initClass();
        SoundGlobals::initClass();
        HSound::initClass();
        HSoundInstance::initClass();
        SSfxInfo::initClass();
    }
    void TearDown() override {
        KelvoVirtualMachine::kill();
        SoundEngineFixture::TearDown();
    }
    // The cues "beep" (2D), "placed" (3D) and "music" (a streamed one-shot at half volume).
    void startCues(uint32_t musicSamples = 3200) {
        addTone("beep");
        addSample("music", sineTone(1000.0, 8000.0, musicSamples));
        SSoundDefinitionDesc desc;
        desc.cues = {cue("beep", {"beep"}), cue("placed", {"beep"}), cue("music", {})};
        desc.cues[1].spatial = true;
        desc.cues[1].minDist = 1.0f;
        desc.cues[2].volume = 0.5f;
        desc.cues[2].sounds = {soundOfSamples({"music"}, false, eSampleCacheControl_Stream)};
        ASSERT_TRUE(start(desc));
    }
    // Loads the program and runs "void main()" until it ends or idles; its result.
    EProcessTickResult run(const std::string& source, int* slot = nullptr) {
        std::string asmError;
        mProgram = kelvoLoadSource("sfx", nullptr, source, asmError);
        EXPECT_NE(mProgram, nullptr) << asmError;
        if (!mProgram) {
            return eKelvoThreadError;
        }
        String error;
        const int thread = KelvoVirtualMachine::createThread("void main()", 0, mProgram, error);
        EXPECT_GE(thread, 0) << static_cast<const char*>(error);
        if (slot) {
            *slot = thread;
        }
        mResult = KelvoVirtualMachine::processThreadSynchronously(thread, error);
        mError = static_cast<const char*>(error);
        return mResult;
    }
    // The program's data at `offset` (strings take 4 bytes each, globals follow).
    uint8_t* data(int offset) const { return KelvoVirtualMachine::dataMemory() + mProgram->mDataBase + offset; }
    int32_t word(int offset) const { return kelvoArgInt(data(offset), 0); }

    KelvoProgram* mProgram = nullptr;
    EProcessTickResult mResult = eKelvoFinished;
    std::string mError;
};

// startSfx needs cached samples: before cacheSfx it answers 0; then it plays, isSfxActive sees
// it and killSfx stops it. Handle 0 does nothing.
TEST_F(SoundScriptTest, ScriptsStartQueryAndKillCuesByName) {
    startCues();
    ASSERT_EQ(run(R"K(
        .extern N cacheSfx "bool cacheSfx(string)"
        .extern N startSfx "int startSfx(string)"
        .extern N isActive "bool isSfxActive(int)"
        .extern N killSfx "void killSfx(int)"
        .string beep "beep"
        .global before 4
        .global cached 4
        .global handle 4
        .global active 4
        .global killed 4
        .global zero 4
        .func main "void main()"
            cstr [20]
            movs [20], @beep
            call #startSfx, zero, #16
            mov @before, [16]
            call #cacheSfx, zero, #16
            mov @cached, [16]
            call #startSfx, zero, #16
            mov @handle, [16]
            mov [28], @handle
            call #isActive, zero, #24
            mov @active, [24]
            mov [32], @handle
            call #killSfx, zero, #32
            call #isActive, zero, #24
            mov @killed, [24]
            mov [32], zero
            call #killSfx, zero, #32
            mov [28], zero
            call #isActive, zero, #24
            mov @zero, [24]
            ret
    )K"),
              eKelvoFinished)
        << mError;
    EXPECT_EQ(word(4), 0) << "the samples were never cached";
    EXPECT_EQ(word(8), 1);
    EXPECT_GE(uint32_t(word(12)), 4096u);
    EXPECT_EQ(word(16), 1);
    EXPECT_EQ(word(20), 0);
    EXPECT_EQ(word(24), 0);
    EXPECT_FALSE(HSoundInstance(word(12)));
}

// eControllerSpeaker_1 and eControllerSpeaker_Only: the sound is heard on controller 1's
// speaker and not on the television.
TEST_F(SoundScriptTest, AnInfoWithControllerOneOnlyPlaysOnItsSpeaker) {
    char error[256];
    ASSERT_TRUE(PlatformInputLoadText("0 remote 0 connect\n", "remotes", error, sizeof error)) << error;
    startCues();
    HSound beep = cached("beep");
    ASSERT_EQ(run(R"K(
        .extern N setInfo "void setSfxInfo(@SSfxInfo,string)"
        .extern N addSpeaker "void addSfxControllerSpeakerInfo(@SSfxInfo,EControllerSpeaker)"
        .extern N startInfo "int startSfxInfo(@SSfxInfo)"
        .string beep "beep"
        .global info 20
        .global handle 4
        .func main "void main()"
            lea [16], @info
            cstr [20]
            movs [20], @beep
            call #setInfo, zero, #16
            lea [24], @info
            mov [28], #2
            call #addSpeaker, zero, #24
            mov [28], #32
            call #addSpeaker, zero, #24
            lea [36], @info
            call #startInfo, zero, #32
            mov @handle, [32]
            ret
    )K"),
              eKelvoFinished)
        << mError;
    EXPECT_EQ(word(4 + 8), 34) << "the struct's speaker bits";
    HSoundInstance h(word(24));
    ASSERT_TRUE(h);
    const auto* voice = static_cast<const CWiiVoice*>(h.dereference()->mVoices[0].mVoice);
    EXPECT_EQ(voice->mModeFlags & (kVoiceModeRemoteMask | kVoiceModeMain), 1u << kVoiceModeRemoteShift);
    runFrames(6);
    EXPECT_GT(PlatformWPADSpeakerPacketCount(0), 0);
    EXPECT_EQ(measureRms(output(0)), 0.0);
    EXPECT_EQ(measureRms(output(1)), 0.0);
}

// The SSfxInfo steps: the last of spatialized and tracked wins; spatialized is read once at the
// start, tracked follows the script's vector with its user data.
TEST_F(SoundScriptTest, TheLastPositionStepDecidesTheStart) {
    startCues();
    HSound placed = cached("placed");
    const std::string head = R"K(
        .extern N setInfo "void setSfxInfo(@SSfxInfo,string)"
        .extern N spatial "void setSfxSpatializedInfo(@SSfxInfo,@CVector)"
        .extern N tracked "void setSfxTrackedInfo(@SSfxInfo,@CVector,@void)"
        .extern N startInfo "int startSfxInfo(@SSfxInfo)"
        .string placed "placed"
        .global info 20
        .global handle 4
        .global first 12
        .global second 12
        .func main "void main()"
            mov @first, #f:1
            mov @second, #f:2
            lea [16], @info
            cstr [20]
            movs [20], @placed
            call #setInfo, zero, #16
    )K";
    const std::string spatialStep = R"K(
            lea [24], @info
            lea [28], @second
            call #spatial, zero, #24
    )K";
    const std::string trackedStep = R"K(
            lea [32], @info
            lea [36], @first
            mov [40], #L:0x5150
            call #tracked, zero, #32
    )K";
    const std::string tail = R"K(
            lea [48], @info
            call #startInfo, zero, #44
            mov @handle, [44]
            ret
    )K";
    ASSERT_EQ(run(head + trackedStep + spatialStep + tail), eKelvoFinished) << mError;
    CSoundCueInstance* instance = HSoundInstance(word(24)).dereference();
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(word(4 + 4), int(kSfxInfoSpatialized));
    EXPECT_EQ(instance->mPosition, CVector(2.0f, 0.0f, 0.0f));
    EXPECT_EQ(instance->mTrackedPosition, nullptr);
    instance->stop(true);
    KelvoVirtualMachine::unloadProgramByName("sfx");

    ASSERT_EQ(run(head + spatialStep + trackedStep + tail), eKelvoFinished) << mError;
    instance = HSoundInstance(word(24)).dereference();
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(word(4 + 4), int(kSfxInfoTracked));
    EXPECT_EQ(instance->mTrackedPosition, reinterpret_cast<const CVector*>(data(28)));
    EXPECT_EQ(instance->mUserData, reinterpret_cast<void*>(uintptr_t(0x5150)));
}

// A position a script hands over lies in its memory: it is followed while the thread that
// started the sound runs, and no longer once that thread has ended.
TEST_F(SoundScriptTest, AScriptsTrackedPositionIsFollowedWhileItsThreadLives) {
    startCues();
    HSound placed = cached("placed");
    int thread = -1;
    ASSERT_EQ(run(R"K(
        .extern N tracked "int startSfxTracked(string,@CVector,@void)"
        .extern N idle "void idle()"
        .string placed "placed"
        .global handle 4
        .global pos 12
        .func main "void main()"
            mov @pos, #f:5
            cstr [20]
            movs [20], @placed
            lea [24], @pos
            mov [28], zero
            call #tracked, zero, #16
            mov @handle, [16]
        again:
            call #idle
            jeqi again, zero, zero
    )K",
                  &thread),
              eKelvoIdle)
        << mError;
    HSoundInstance h(word(4));
    ASSERT_TRUE(h);
    const auto* voice = static_cast<const CWiiVoice*>(h.dereference()->mVoices[0].mVoice);
    auto setPos = [this](float x) { std::memcpy(data(8), &x, 4); };
    setPos(9.0f);
    runFrames(1);
    EXPECT_EQ(voice->mPosition, CVector(9.0f, 0.0f, 0.0f));
    KelvoVirtualMachine::killThread(thread);
    setPos(7.0f);
    runFrames(1);
    EXPECT_EQ(voice->mPosition, CVector(9.0f, 0.0f, 0.0f)) << "the thread has ended";
    EXPECT_EQ(h.dereference()->mTrackedPosition, nullptr);
}

// The handle classes: cache with an empty name keeps the cue; a start through the instance
// class plays, its stop ends it; natives on no object raise the script exception.
TEST_F(SoundScriptTest, TheHandleClassesCacheStartAndStop) {
    startCues();
    const std::string head = R"K(
        .extern N ctor "void HSound::constructor{@HSound}()"
        .extern N cache "bool HSound::cache{@HSound}(String)"
        .extern N ictor "void HSoundInstance::constructor{@HSoundInstance}()"
        .extern N start "void HSoundInstance::start{@HSoundInstance}(@HSound,@Vector)"
        .extern N stop "void HSoundInstance::stop{@HSoundInstance}()"
        .string beep "beep"
        .string empty ""
        .global h 4
        .global r1 4
        .global r2 4
        .global i 4
        .func main "void main()"
            lea [16], @h
            call #ctor, zero, #16
            lea [16], @i
            call #ictor, zero, #16
            lea [24], @h
            cstr [28]
            movs [28], @beep
            call #cache, zero, #20
            mov @r1, [20]
            movs [28], @empty
            call #cache, zero, #20
            mov @r2, [20]
            lea [32], @i
            lea [36], @h
            mov [40], zero
            call #start, zero, #32
    )K";
    ASSERT_EQ(run(head + "            ret\n"), eKelvoFinished) << mError;
    EXPECT_EQ(word(12), 1);
    EXPECT_EQ(word(16), 0);
    EXPECT_EQ(word(8), gSoundCache->find("beep")) << "the empty name kept the cue";
    EXPECT_EQ(gSoundCache->getCue(word(8))->mReferenceCount, 2) << "the script's handle and the instance's";
    HSoundInstance started(word(20));
    EXPECT_TRUE(started.isActive());
    KelvoVirtualMachine::unloadProgramByName("sfx");

    ASSERT_EQ(run(head + R"K(
            lea [44], @i
            call #stop, zero, #44
            mov [24], zero
            call #cache, zero, #20
            ret
    )K"),
              eKelvoNativeException);
    EXPECT_NE(mError.find("HSound::cache - called on a NULL object"), std::string::npos) << mError;
    EXPECT_FALSE(HSoundInstance(word(20))) << "stopped";
}

// End to end on the virtual clock: a written definition and a streamed 1 kHz sample of three
// buffers and more, started from a script, are heard through the mixer at the cue's volume
// for the sample's length, with no gap where the voice moves from buffer to buffer.
TEST_F(SoundScriptTest, AStreamedSampleStartedFromAScriptIsHeardWhole) {
    const uint32_t samples = 150000; // 85,720 bytes: the ring is refilled twice
    startCues(samples);
    ASSERT_EQ(run(R"K(
        .extern N cacheSfx "bool cacheSfx(string)"
        .extern N startSfx "int startSfx(string)"
        .string music "music"
        .global handle 4
        .func main "void main()"
            cstr [20]
            movs [20], @music
            call #cacheSfx, zero, #16
            call #startSfx, zero, #16
            mov @handle, [16]
            ret
    )K"),
              eKelvoFinished)
        << mError;
    HSoundInstance h(word(4));
    ASSERT_TRUE(h);
    EXPECT_TRUE(h.dereference()->mVoices[0].mStreaming);
    runFrames(60 * 5 + 30);
    EXPECT_FALSE(h) << "the one-shot ended and its stream was closed";
    EXPECT_EQ(gStreamManager->mStreams[0].mFlags, 0u);
    const std::vector<int16_t> left = trimSilence(output(0), 200);
    EXPECT_NEAR(double(left.size()), double(samples), 3.0 * 96);
    EXPECT_NEAR(measureFrequency(left, 32000), 1000.0, 2.0);
    // Cue volume 0.5 is -3.0 dB on the voice, and the centre's pan another -3 dB.
    const double expected = 8000.0 * std::pow(10.0, -3.0 / 20.0) * 0.7071 / std::sqrt(2.0);
    EXPECT_NEAR(measureRms(left), expected, expected * 0.05);
    // Every 10 ms of it carries the tone: buffer changes leave no gap.
    for (size_t at = 0; at + 320 <= left.size(); at += 320) {
        const std::vector<int16_t> window(left.begin() + long(at), left.begin() + long(at + 320));
        ASSERT_NEAR(measureRms(window), expected, expected * 0.1) << "at sample " << at;
    }
}

} // namespace
