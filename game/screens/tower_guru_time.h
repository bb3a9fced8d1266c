// The guru-time countdown: the tower's par time less its play time, at the top left of the HUD,
// turning red over its last five seconds with a tick at each of them, and the time-out text once
// it has run out; the HUD asks triggerTimeOut() when to end the level.
#pragma once

class VelbinTowerReadings;

class VelbinTowerGuruTime {
  public:
    static constexpr float kTimeOutDelay = 1.5f;

    VelbinTowerGuruTime() { resetVars(); }
    void resetVars();
    void finalizeInit(bool enabled) {
        mActive = true;
        mEnabled = enabled;
    }
    void update(float dt);
    // 1.5 s after the countdown passed zero, while the mode is on.
    bool triggerTimeOut() const;
    void render(float alpha);
    void drawGuruTimer(float remaining, float alpha);

    // Seconds left: the first player's tower's par time less its play time.
    float remaining() const;
    // The whole second from 5 down to 1 that a frame of dt ending at `remaining` crossed, the
    // lowest when it crossed two; 0 for none.
    static int tickCrossed(float remaining, float dt);

    bool mActive;
    bool mEnabled;
    bool mPosOverride;
    float mOverrideX, mOverrideY;
    // Not owned; the level's towers unless a caller sets other readings.
    const VelbinTowerReadings* mReadings = nullptr;

  private:
    const VelbinTowerReadings& readings() const;
};
