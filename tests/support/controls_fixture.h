// A test base for the engine's controller reading on the virtual clock: a fresh input source
// and frame clock, the controls started over a written input script, and one presented frame
// as the idle step polls it. The same as a member (CScriptedControls) for fixtures that derive
// from another base.
#pragma once

#include <gtest/gtest.h>
#include <string>

class CInputScriptWriter;

class CScriptedControls {
  public:
    // A fresh input source and controllers; a fresh frame clock too unless told to keep the one
    // running (a renderer brought up over it keeps its retrace callback).
    void setUp(bool freshClock = true);
    // The controls stopped, the players' ports and the input source put back.
    void tearDown();

    // Loads the script, then starts the controls: their first poll applies frame 0.
    void start(const CInputScriptWriter& script);
    // The same from an input file as the setting "input" names it.
    void startFromFile(const std::string& path);
    // One retrace, then the poll of the idle step.
    static void frame();
    static void frames(int n);
    // Player k's controls read remote k with the default mapping; put back at tear-down.
    void bindPlayersToRemotes();

    bool mStarted = false; // tests that stop the controls themselves clear it
    bool mPlayersBound = false;
    int mSavedPlayerPorts[4] = {};
};

class CControlsTest : public ::testing::Test {
  protected:
    void SetUp() override { mControls.setUp(); }
    void TearDown() override { mControls.tearDown(); }

    void start(const CInputScriptWriter& script) { mControls.start(script); }
    static void frame() { CScriptedControls::frame(); }
    static void frames(int n) { CScriptedControls::frames(n); }
    void bindPlayersToRemotes() { mControls.bindPlayersToRemotes(); }

    CScriptedControls mControls;
    bool& mStarted = mControls.mStarted;
};
