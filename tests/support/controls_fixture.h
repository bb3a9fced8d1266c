// A test base for the engine's controller reading on the virtual clock: a fresh input source
// and frame clock, the controls started over a written input script, and one presented frame
// as the idle step polls it.
#pragma once

#include <gtest/gtest.h>

class CInputScriptWriter;

class CControlsTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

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
