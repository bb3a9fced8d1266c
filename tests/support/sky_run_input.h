// Input files of the sky-diving sample runs: events at frames of the run, written out in frame
// order; the front end from power-on to a level of an environment's level list; the stick held
// toward angles round the ring over a level's play time; the fire button pressed over spans of it.
#pragma once

#include <map>
#include <string>
#include <vector>

// A place on the map or a screen as the pointer gives it: -1 to 1 across, -1 to 1 down.
struct SSkyPointer {
    double x;
    double y;
};

// The angle round the ring (degrees, unwrapped: a spiral goes on past -180) the player is to
// stand at when the level's play time reaches t seconds; the stick aims between them.
struct SSkyHeading {
    double t;
    double angle;
};

// A span of play time (seconds) the fire button is pressed through.
struct SSkyFiring {
    double from;
    double to;
};

class CSkyRunInput {
  public:
    // The first level the front end below starts opens on this frame of the run (its play time
    // 0, its tutorial up); its tutorial is let go on kTutorialLetGo frames later.
    static constexpr int kFirstLevelFrame = 1750;
    static constexpr int kTutorialLetGo = 152;

    // "remote 0 ..." at the frame; events of one frame keep the order they were added in.
    void add(int frame, const std::string& event);
    // The pointer at the place, then A pressed and let go on it.
    void click(int frame, SSkyPointer at);
    // From power-on through the title and the saved profile to the map, the environment's area
    // chosen, the level in the list's slot chosen and played, and its tutorial let go.
    void frontEndToLevel(SSkyPointer area, int listSlot);
    // A level that opened on `levelFrame` (its play time 0): its tutorial let go.
    void letGoOfTheTutorial(int levelFrame);
    // Every sixth frame of play time `from` to `to`, the stick toward the angle the headings give
    // `lead` seconds later (the player turns after its stick).
    void steer(const std::vector<SSkyHeading>& headings, double from, double to, int levelFrame, double lead);
    // A shape fired every fourth frame from play time `from` to `to`.
    void fire(double from, double to, int levelFrame);

    std::string text() const;

    // The frame of the level's play time t.
    static int frameAt(int levelFrame, double t);
    // The list slot's place in an environment's level list (slots fill columns of seven).
    static SSkyPointer levelListSlot(int slot);

  private:
    std::multimap<int, std::string> mEvents;
};

// The sample disc's sky levels as their runs play them from power-on, on a console that has
// played up to each: the level, its environment's area on the map, and its play: the stick's
// headings and the fire button's spans over the play time of the level as it opens on
// `levelFrame`. The course is first lost with no hand on the stick, and played when it opens
// again from its results' Restart.
struct SSkyLevelPlay {
    const char* levelFile;
    SSkyPointer area;
    int levelFrame;
    std::vector<SSkyHeading> headings;
    double lead; // seconds the stick leads the headings
    std::vector<SSkyFiring> firing;
    // The course's loss: its results' Restart clicked on this frame (0: none).
    int restartFrame = 0;
};
extern const SSkyLevelPlay kSkyCoursePlay;
extern const SSkyLevelPlay kSkyZeppelinPlay;
extern const SSkyLevelPlay kSkyAirplanePlay;
extern const SSkyLevelPlay kSkyPrincePlay;

// The whole input of that level's run from power-on, its level in the list's slot.
std::string skyLevelRunInput(const SSkyLevelPlay& play, int listSlot);
