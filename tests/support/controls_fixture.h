// The engine's controller reading on the virtual clock: a fresh input source and frame clock,
// the controls started over a written input script, and one presented frame as the idle step
// polls it. CScriptedControls serves fixtures of any base, which set it up and put it back
// themselves; CControlsTest is the test base that does both.
#pragma once

#include <gtest/gtest.h>

class CInputScriptWriter;

class CScriptedControls {
  public:
    void setUpControls();
    void tearDownControls();

    // Loads the script, then starts the controls: their first poll applies frame 0.
    void start(const CInputScriptWriter& script);
    // One retrace, then the poll of the idle step.
    static void frame();
    static void frames(int n);
    // Player k's controls read remote k with the default mapping; put back at tear-down.
    void bindPlayersToRemotes();

    bool mStarted = false;
    bool mPlayersBound = false;
    int mSavedPlayerPorts[4] = {};
};

class CControlsTest : public ::testing::Test, public CScriptedControls {
  protected:
    void SetUp() override { setUpControls(); }
    void TearDown() override { tearDownControls(); }
};
