// Input files of the sky-diving sample runs (see sky_run_input.h).
#include "tests/support/sky_run_input.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr double kSkyInputPi = 3.14159265358979;
constexpr int kSkySteerEvery = 6;
constexpr int kSkyFireEvery = 4;
// The level list's first slot, the middle of its caption, and its steps: the list's rows stand
// the sample font's 52-line cell at the list's size 5 (21.67 lines) and the spacing 5.5 apart
// from line 153 of the 480, its columns 128 pixels of the 640.
constexpr double kSkyFirstSlotX = -0.5844;
constexpr double kSkyFirstSlotY = (164.0 - 240.0) / 240.0;
constexpr double kSkySlotRowStep = (52.0 * 5.0 / 12.0 + 5.5) / 240.0;
constexpr double kSkySlotColumnStep = 128.0 / 320.0;
constexpr int kSkySlotsPerColumn = 7;
const SSkyPointer kSkyOk = {0.6719, 0.7125};
const SSkyPointer kSkyPlay = {0.62, 0.7125};
const SSkyPointer kSkyRestart = {0.0, 0.714}; // the results' middle button

std::string skyInputEvent(const char* pattern, double a, double b) {
    char text[96];
    std::snprintf(text, sizeof(text), pattern, a, b);
    return text;
}

} // namespace

void CSkyRunInput::add(int frame, const std::string& event) {
    mEvents.emplace(frame, event);
}

void CSkyRunInput::click(int frame, SSkyPointer at) {
    add(frame, skyInputEvent("remote 0 pointer %.4f %.4f", at.x, at.y));
    add(frame + 4, "remote 0 press a");
    add(frame + 6, "remote 0 release a");
}

void CSkyRunInput::frontEndToLevel(SSkyPointer area, int listSlot) {
    add(0, "remote 0 connect");
    add(0, "remote 0 extension stick");
    add(150, "remote 0 press a"); // the title
    add(156, "remote 0 release a");
    click(1140, kSkyOk);
    // the saved profile's sign carried to the first picture box
    add(1200, "remote 0 pointer 0.0 0.0");
    add(1204, "remote 0 press a");
    add(1210, "remote 0 pointer -0.3 -0.3");
    add(1216, "remote 0 pointer -0.6 -0.6");
    add(1222, "remote 0 pointer -0.7375 -0.75");
    add(1230, "remote 0 release a");
    click(1280, kSkyOk);
    click(1520, kSkyOk); // Play: the map
    click(1620, area);
    click(1700, levelListSlot(listSlot));
    click(1740, kSkyPlay);
    letGoOfTheTutorial(kFirstLevelFrame);
}

void CSkyRunInput::letGoOfTheTutorial(int levelFrame) {
    add(levelFrame + kTutorialLetGo - 2, "remote 0 press a");
    add(levelFrame + kTutorialLetGo, "remote 0 release a");
}

void CSkyRunInput::steer(const std::vector<SSkyHeading>& headings, double from, double to, int levelFrame,
                         double lead) {
    if (headings.empty()) {
        return;
    }
    for (int frame = frameAt(levelFrame, from); frame <= frameAt(levelFrame, to); frame += kSkySteerEvery) {
        const double t = (frame - levelFrame) / 60.0 + lead;
        double angle = t <= headings.front().t ? headings.front().angle : headings.back().angle;
        for (size_t i = 0; i + 1 < headings.size(); ++i) {
            const SSkyHeading& a = headings[i];
            const SSkyHeading& b = headings[i + 1];
            if (a.t <= t && t <= b.t) {
                angle = b.t > a.t ? a.angle + (b.angle - a.angle) * (t - a.t) / (b.t - a.t) : b.angle;
                break;
            }
        }
        // A stick the game reads at d degrees asks for 270 - d; the controller hands the game
        // the Nunchuk stick's y negated.
        const double stick = (270.0 - angle) * kSkyInputPi / 180.0;
        add(frame, skyInputEvent("remote 0 stick %.4f %.4f", std::cos(stick), -std::sin(stick)));
    }
}

void CSkyRunInput::fire(double from, double to, int levelFrame) {
    for (int frame = frameAt(levelFrame, from); frame <= frameAt(levelFrame, to); frame += kSkyFireEvery) {
        add(frame, "remote 0 press a");
        add(frame + 1, "remote 0 release a");
    }
}

std::string CSkyRunInput::text() const {
    std::string text;
    for (const auto& [frame, event] : mEvents) {
        text += std::to_string(frame) + " " + event + "\n";
    }
    return text;
}

int CSkyRunInput::frameAt(int levelFrame, double t) {
    return levelFrame + int(std::lround(60.0 * t));
}

SSkyPointer CSkyRunInput::levelListSlot(int slot) {
    return {kSkyFirstSlotX + kSkySlotColumnStep * (slot / kSkySlotsPerColumn),
            kSkyFirstSlotY + kSkySlotRowStep * (slot % kSkySlotsPerColumn)};
}

// The course: the shapes spiral down 25 degrees a shape (the angles run on past -180); the
// player shoots the mine at 6 o'clock of the fourth ring, the ring Pibbet nearing 6 o'clock and
// the door behind it, the falling Pibbet as its circling brings it ahead, and the formation's
// Pibbets at 126 and then 54 degrees once the bomb the second dropped has gone past.
const SSkyLevelPlay kSkyCoursePlay = {
    "SampleSkyCourse.lvl",
    {0.219, -0.146},
    3461,
    {{2.6, -95},   {3.79, -95},  {4.92, -170}, {5.29, -195},  {6.42, -270}, {6.79, -295}, {7.92, -370}, {8.42, -420},
     {8.92, -445}, {9.42, -470}, {9.92, -480}, {10.42, -480}, {10.9, -360}, {12.2, -360}, {12.6, -270}, {14.0, -270},
     {15.8, -90},  {21.3, -90},  {21.8, -234}, {22.6, -234},  {23.2, -306}, {24.9, -306}, {25.3, -450}, {26.0, -450}},
    0.25,
    {{7.85, 8.05}, {11.9, 13.6}, {20.9, 21.35}, {22.0, 22.5}, {24.3, 24.8}},
    3420};
// Each boss presents its parts in turn at their shares of the ring round from 6 o'clock
// (angle 0): the player turns to each as the one before comes off. Once the zeppelin is down the
// player keeps firing at 270 degrees, across which a balloon Pibbet flies out to its place.
const SSkyLevelPlay kSkyZeppelinPlay = {
    "SampleZeppelin.lvl",
    {0.219, -0.146},
    CSkyRunInput::kFirstLevelFrame,
    {{2.6, 0}, {6.7, 0}, {7.1, 90}, {9.8, 90}, {10.2, 180}, {12.8, 180}, {13.2, 270}, {19.0, 270}},
    0.15,
    {{4.6, 19.0}}};
const SSkyLevelPlay kSkyAirplanePlay = {
    "SampleAirplane.lvl",
    {0.281, -0.625},
    CSkyRunInput::kFirstLevelFrame,
    {{2.6, 0}, {6.1, 0}, {6.5, 90}, {9.1, 90}, {9.5, 180}, {12.1, 180}, {12.5, 270}, {16.0, 270}},
    0.15,
    {{4.5, 15.0}}};
const SSkyLevelPlay kSkyPrincePlay = {"SamplePrince.lvl",
                                      {0.641, 0.5},
                                      CSkyRunInput::kFirstLevelFrame,
                                      {{2.6, 0}, {9.5, 0}, {9.9, 180}, {16.6, 180}},
                                      0.15,
                                      {{4.5, 15.6}}};

std::string skyLevelRunInput(const SSkyLevelPlay& play, int listSlot) {
    CSkyRunInput input;
    input.frontEndToLevel(play.area, listSlot);
    if (play.restartFrame) {
        input.click(play.restartFrame, kSkyRestart);
        input.letGoOfTheTutorial(play.levelFrame);
    }
    input.steer(play.headings, play.headings.front().t, play.headings.back().t, play.levelFrame, play.lead);
    for (const SSkyFiring& span : play.firing) {
        input.fire(span.from, span.to, play.levelFrame);
    }
    return input.text();
}
