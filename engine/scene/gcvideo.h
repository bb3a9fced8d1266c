// The movie back end over the console's simple THP player: frames paced by the time base,
// decoded and drawn full screen, and the sound streamed through the audio DMA's double buffer
// (AudioCallback). One movie at a time: the decode buffer and the saved callback are module
// state.
#pragma once

#include "engine/scene/video.h"

#include <cstdint>

class CTHPVideo : public CVideo {
  public:
    CTHPVideo();
    ~CTHPVideo() override;

    bool open(const char* path, String& error, CStrList& warnings) override;
    void close() override;
    unsigned getFrame() const override { return 0; }
    float getTime() const override { return 0.0f; }
    unsigned getLengthInFrames() const override { return 0; }
    float getLengthInSeconds() const override { return 0.0f; }
    bool setFrame(unsigned) override { return false; }
    bool setTime(float) override { return false; }
    bool canSeek() const override { return false; }
    bool isLooping() const override { return false; }
    bool setLooping(bool) override { return false; }
    float getFramesPerSecond() const override { return 0.0f; }
    float getVolume() const override { return 0.0f; }
    bool setVolume(float) override { return false; }
    int process() override;
    void render() override;
    void selectTextures(int, int, int) override {}
    void doneUsingTextures(int, int, int) override {}
    bool isValid() const override { return true; }

    bool mOpened;
    bool mAudioStarted;
    bool mLoading;
    int32_t mCurrentFrame; // number of the frame last drawn
    int32_t mBufferSize;   // decode memory the player asked for
    int32_t mLastFrame;    // frame count - 1
    int32_t mFramePeriod;  // one frame in time-base ticks
    int32_t mFrameTick;    // time-base tick at which the frame last shown was due
    bool mSavedLockTo30Hz;
};
