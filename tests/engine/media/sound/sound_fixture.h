// The sound tests' common set-up: the console device and the sample cache started on the
// virtual clock over a scratch disc, the main output going to a scratch WAV file; everything
// is put back afterwards (device, cache, speakers, remotes, settings, the disk flag). The
// engine's tests start the whole sound engine instead (sound_engine_fixture.h).
#pragma once

#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/media/sound/sample_cache.h"
#include "engine/media/sound/wii_sound_device.h"
#include "tests/support/file_system_reset.h"
#include "tests/support/temp_disc.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

class SoundFixture : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    // What runs on the clock and the disc: here the device and the sample cache.
    virtual void startSound();
    virtual void stopSound();
    // One frame's step of what runs: here the device's.
    virtual void step(float dt);

    // A static sample cached from a package chunk of the tone; its slot.
    int cacheTone(const char* name, const std::vector<int16_t>& pcm, bool loop = true);
    // A voice on a cached static sample, routed by the five speaker volumes.
    CWiiVoice* voiceFor(int slot, const float* speakerVolumes = nullptr);
    // Advances the clock by `frames` video frames of 1/60 s, with a step after each.
    void runFrames(int frames);
    // The main output written so far (the file is finished first).
    std::vector<int16_t> output(int channel);

    CFileSystemReset mFileSystem;
    std::unique_ptr<CTempDisc> mDisc;
    std::string mWav;
    String mError;
    CStrList mErrors;
};
