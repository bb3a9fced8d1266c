// The handheld unlock screen: while it is up the console talks to our program on a handheld
// over the download-play link, 16-byte messages each way. When the handheld sends the unlock
// reply, the handheld levels are unlocked and saved at once; once the handheld has been quiet
// for 3 s the screen returns to the one that opened it. A status line tells waiting, connected
// or unlocked.
#pragma once

#include "engine/render/texture_struct.h"
#include "game/screens/base_screen.h"
#include "game/ui/hud_text.h"

class VelbinDSUnlockScreen : public VelbinBaseScreen {
  public:
    static constexpr int kMessageSize = 16;
    static constexpr float kQuietTime = 3.0f;
    enum ELinkState : int { eWaiting = 0, eConnected = 1, eUnlocked = 2 };
    // The screen's two messages and the handheld program's reply, zero-padded to 16 bytes.
    static const char kIdleMessage[kMessageSize];
    static const char kDoneMessage[kMessageSize];
    static const char kUnlockReply[kMessageSize];

    ~VelbinDSUnlockScreen() override;
    bool init(unsigned param) override;
    bool kill() override;
    void update(float dt, bool covered) override;
    void render() override;
    EVelbinScreenType getType() const override { return eScrDSUnlock; }
    void leftSoftButtonPressed(int controller) override;

    // The status line's string id for the link state.
    static int statusStringId(int linkState);

    HUDText mInstructions;
    textureStruct mBackgroundTex;
    int mLinkState = eWaiting;
    float mQuietTime = 0.0f;
    bool mUnlocked = false;
};
