// The game's remote input: polling, events and queries (see velbin_input.h; the cursors are
// drawn in velbin_input_cursors.cpp).
#include "game/core/velbin_input.h"

#include "engine/console/logical_controls.h"
#include "engine/game/game.h"
#include "engine/render/mini3d.h"
#include "engine/scene/game_view.h"
#include "game/core/logical_control.h"
#include "game/core/velbin_game.h"
#include "game/core/velbin_game_type.h"

#include <cmath>

namespace {

// Defined ahead of the listener on purpose of order: objects in one source file are constructed
// from top to bottom, so the input is fully reset before the listener that forwards events to it
// exists.
VelbinInput theVelbinInput;

// The input on the event bus from static initialisation on.
class VelbinInputListener : public VelbinEventListener {
  public:
    void doEvent(const VelbinEvent& ev) override { theVelbinInput.doEvent(ev); }
    bool allowEvent(const VelbinEvent& ev) override { return theVelbinInput.allowEvent(ev); }
};
VelbinInputListener theVelbinInputListener;

constexpr float kShakeDeadZone = 0.3f;
constexpr float kSpinPerShake = 12.5f;
// From zero, six shakes in quick succession fill the meter (6 x 12.5 = 75); left alone, a full
// meter takes 37.5 seconds to run down at 2 per second.
constexpr float kSpinMax = 75.0f;
constexpr float kSpinFallPerSecond = 2.0f;
constexpr float kPi = 3.14159265358979f;

// Controller indices of the remote reading (see controller_reading.h).
constexpr int kAxisAccelX = 2;
constexpr int kAxisPointerX = 8;
constexpr int kAxisPointerY = 9;
constexpr int kAxisPointerDist = 10;
// The first of three neighbouring axes: 15, 16 and 17 are read as x, y and z, as 2, 3 and 4 are
// for the acceleration.
constexpr int kAxisAccelDeltaX = 15;

void raiseInputEvent(int type, int player) {
    const VelbinEvent ev = {type, player, 0, 0, 0, 1};
    gVelbinEvents.triggerEvent(ev, false);
}

// The game type whose pointer depth the player's cursor takes: in the race the player's own
// tower (its hero), else the level's current game type.
VelbinGameType* inputGameTypeFor(int player) {
    // Stays null in the race for players 2 and 3 and for a player without a view. The cast passes
    // null on and also gives null for an actor of another class, so callers must test the result.
    CActor* actor = nullptr;
    if (gGame->getGameMode() == 3) {
        actor = player < gGameViewCount && player < 2 ? gHeroList[player] : nullptr;
    } else {
        actor = gGame->getCurrentGameTypeActor();
    }
    return dynamic_cast<VelbinGameType*>(actor);
}

} // namespace

// An address known before any constructor runs, so the pointer is never null, though the object
// behind it is ready only after its own construction.
VelbinInput* gVelbinInput = &theVelbinInput;

void VelbinInput::resetVars() {
    mInitialised = false;
    mCurPlayer = 0;
    for (int p = 0; p < kPlayers; ++p) {
        mRayOrigin[p] = CVector(0.0f, 0.0f, 0.0f);
        mRayDir[p] = CVector(1.0f, 0.0f, 0.0f);
        mPointerLost[p] = true;
        mCursorColour[p] = 0xFFFFFFFFu;
        mCursorSizeX[p] = mCursorSizeY[p] = 64.0f;
        // Outside the window, so isCursorOnScreen answers false until a pointer position has been
        // read.
        mCursorX[p] = mCursorY[p] = -128.0f;
        mCursorWorld[p] = CVector(0.0f, 0.0f, 0.0f);
        mPointerPosX[p] = mPointerPosY[p] = 0.0f;
        mPointerDist[p] = 1.0f;
        mConnected[p] = false;
        for (int i = 0; i < kCursorHistory; ++i) {
            mCursorHistX[p][i] = mCursorHistY[p][i] = 0.0f;
        }
        mInvertTurn[p] = false;
        mCursorTexture[p] = VelbinGlobalAsset::Image::UiCrosshair;
        mHammerTimer[p] = 0.0f;
        mShakeAxisState[p] = eAxisRest;
        mPrevAccelX[p] = 0.0f;
        // Zero means no peak yet. The sign test in captureGestureInformation fails against it, so
        // the first swing raises no shake.
        mLastPeak[p] = 0.0f;
        mSpinRate[p] = 0.0f;
        mUICursorState[p] = eUICursorPoint;
        mUICursorOverride[p] = eUICursorHidden;
        mOpenHand[p] = mOpenHandPrev[p] = false;
        for (int b = 0; b < kMenuButtons; ++b) {
            mJustPressed[b][p] = mJustReleased[b][p] = false;
        }
    }
}

void VelbinInput::pollInput(float dt) {
    // The flags last one poll. They are cleared before the debug menu test, so a button pressed
    // just before the menu opened does not read as pressed for as long as it stays open.
    for (int b = 0; b < kMenuButtons; ++b) {
        for (int p = 0; p < kPlayers; ++p) {
            mJustPressed[b][p] = mJustReleased[b][p] = false;
        }
    }
    if (gGame->isDebugMenuOpen()) {
        return;
    }
    for (int p = 0; p < kPlayers; ++p) {
        // Tells readWiiMote which player to read; it must be set before that call.
        mCurPlayer = p;
        readWiiMote();
        if (VelbinGameType* type = inputGameTypeFor(p)) {
            CVector depthPoint;
            if (type->getCursorDepthPoint(depthPoint)) {
                // The third value is the straight distance from the eye to the depth point, which
                // gives the flat cursor position a depth to be turned back into a world point.
                // Without a game type or depth point, mCursorWorld keeps its last value.
                const float screen[3] = {mCursorX[p], mCursorY[p], (depthPoint - CMini3D::getViewPosition()).length()};
                float world[3] = {};
                CMini3D::screenToWorld(screen, world);
                mCursorWorld[p] = CVector(world[0], world[1], world[2]);
            }
        }
        // Must follow readWiiMote, which stores the acceleration this step compares with the
        // previous read.
        captureGestureInformation(p, dt);
        checkConnections();
        pollButtons(p);
        mSpinRate[p] -= kSpinFallPerSecond * dt;
        if (mSpinRate[p] < 0.0f) {
            mSpinRate[p] = 0.0f;
        }
    }
}

void VelbinInput::readWiiMote() {
    const int p = mCurPlayer;
    SControlInstance* controls = gGame->getControlInstance(p);
    SController* c = controls ? controls->getPhysicalController() : nullptr;
    if (!c) {
        // Only the lost flag changes here: cursor, pointer and acceleration keep their last
        // values, and the history below still moves on.
        mPointerLost[p] = true;
    } else {
        if (!c->isPointerOn()) {
            c->setPointerOn(true);
        }
        float x = 0.0f, y = 0.0f;
        if (c->getPointerXY(x, y)) {
            mCursorX[p] = x;
            mCursorY[p] = y;
            mPointerLost[p] = false;
        } else {
            // The cursor stays where it was last seen, so users of the position must look at
            // mPointerLost to know whether it is current.
            mPointerLost[p] = true;
        }
        mPointerPosX[p] = c->mAxis[kAxisPointerX];
        mPointerPosY[p] = c->mAxis[kAxisPointerY];
        mPointerDist[p] = c->mAxis[kAxisPointerDist];
        mAccelX[p] = c->mAxis[kAxisAccelX];
        mAccelY[p] = c->mAxis[kAxisAccelX + 1];
        mAccelZ[p] = c->mAxis[kAxisAccelX + 2];
        mAccelDeltaX[p] = c->mAxis[kAxisAccelDeltaX];
        mAccelDeltaY[p] = c->mAxis[kAxisAccelDeltaX + 1];
        mAccelDeltaZ[p] = c->mAxis[kAxisAccelDeltaX + 2];
        // A reading of three zeros gets the same distance as resetVars gives, so the distance is
        // not left at zero.
        if (mPointerPosX[p] == 0.0f && mPointerPosY[p] == 0.0f && mPointerDist[p] == 0.0f) {
            mPointerDist[p] = 1.0f;
        }
    }
    // Runs from the oldest entry down so that each value is copied before it is overwritten. A
    // cursor that stands still fills all six entries after six reads.
    for (int i = kCursorHistory - 1; i > 0; --i) {
        mCursorHistX[p][i] = mCursorHistX[p][i - 1];
        mCursorHistY[p][i] = mCursorHistY[p][i - 1];
    }
    mCursorHistX[p][0] = mCursorX[p];
    mCursorHistY[p][0] = mCursorY[p];
}

// Follows one swing at a time and reports its turning point once, as the mean of the two reads
// around it. Reads of 0.5, 0.9 and 0.7 from rest give 0, 0 and 0.8: the first passes 0.3 and
// starts the rise, the third is lower than the one before. The caller keeps both the state and the
// previous read between calls.
float detectMaxAxisAcceleration(EAxisStates& state, float prev, float cur) {
    switch (state) {
    case eAxisRest:
        if (cur > kShakeDeadZone) {
            state = eAxisRising;
        } else if (cur < -kShakeDeadZone) {
            state = eAxisFalling;
        }
        return 0.0f;
    case eAxisRising:
        // Strictly greater, so two equal reads at the top do not end the swing; the next lower one
        // does.
        if (prev > cur) {
            state = eAxisPeaked;
            return (prev + cur) * 0.5f;
        }
        return 0.0f;
    case eAxisFalling:
        if (prev < cur) {
            state = eAxisPeaked;
            return (prev + cur) * 0.5f;
        }
        return 0.0f;
    case eAxisPeaked:
        // Nothing more is reported until a read falls strictly inside the dead zone, so jitter
        // around the top of one swing cannot count as several peaks. A later swing starts from
        // rest again.
        if (cur > -kShakeDeadZone && cur < kShakeDeadZone) {
            state = eAxisRest;
        }
        return 0.0f;
    }
    return 0.0f;
}

void VelbinInput::captureGestureInformation(int player, float) {
    const float cur = mAccelX[player];
    const float peak = detectMaxAxisAcceleration(mShakeAxisState[player], mPrevAccelX[player], cur);
    if (peak != 0.0f) {
        // A swing one way followed by a swing the other way; the first peak only arms.
        if ((peak > 0.0f && mLastPeak[player] < 0.0f) || (peak < 0.0f && mLastPeak[player] > 0.0f)) {
            raiseInputEvent(eVelbinEventShake, player);
        }
        // Stored for every peak, whether or not it raised an event, so a swing back is compared
        // with the latest one. Peaks of 0.8, 0.6 and -0.7 raise a single shake, at the third.
        mLastPeak[player] = peak;
    }
    mPrevAccelX[player] = cur;
}

void VelbinInput::checkConnections() {
    for (int p = 0; p < kPlayers; ++p) {
        SControlInstance* controls = gGame->getControlInstance(p);
        const SController* c = controls ? controls->getPhysicalController() : nullptr;
        // A controller object alone is not enough; one whose type is 0 counts as absent.
        const bool connected = c && c->mType != 0;
        if (connected && !mConnected[p]) {
            // Set before setUICursor, which would otherwise treat the player as absent and hide
            // the cursor. As this happens only on the change to connected, later calls leave a
            // look chosen by a menu alone.
            mConnected[p] = true;
            setUICursor(p, eUICursorPoint);
        } else if (!connected) {
            mConnected[p] = false;
        }
    }
}

void VelbinInput::pollButtons(int p) {
    SControlInstance* controls = gGame->getControlInstance(p);
    if (!controls) {
        return;
    }
    // A release sets its flag and discards a press latched with it.
    auto release = [&](int control, EMenuButtons button) {
        if (controls->justReleased(control)) {
            mJustReleased[button][p] = true;
            controls->debounce(control);
        }
    };
    // Raises the event and sets the menu flag from the same latched press, so both users see the
    // same presses. A negative button raises the event only.
    auto press = [&](int control, int event, int button) {
        if (controls->debounce(control)) {
            raiseInputEvent(event, p);
            if (button >= 0) {
                mJustPressed[button][p] = true;
            }
        }
    };
    // Releases of these two controls come before their presses: a press latched together with its
    // release is discarded and raises no event. Changing the order would let such a press through.
    release(eControlActionBtn, eMenuOk);
    release(eControlAltAction, eMenuBack);
    press(eControlAltAction, eVelbinEventAltActionPressed, eMenuBack);
    press(eControlActionBtn, eVelbinEventPrimaryActionPressed, eMenuOk);
    press(eControlActionLeft, eVelbinEventLeftActionPressed, eMenuLeft);
    press(eControlActionDown, eVelbinEventDownActionPressed, eMenuDown);
    // For down and up the press is taken first, so a quick tap that is pressed and released
    // between two polls can still raise its event and set both flags.
    release(eControlActionDown, eMenuDown);
    press(eControlActionRight, eVelbinEventRightActionPressed, eMenuRight);
    press(eControlActionUp, eVelbinEventUpActionPressed, eMenuUp);
    release(eControlActionUp, eMenuUp);
    press(eControlAction5, eVelbinEventAction5Pressed, -1);
    press(eControlAction6, eVelbinEventAction6Pressed, -1);
    press(eControlAction1, eVelbinEventAction1Pressed, eMenuOne);
    press(eControlAction2, eVelbinEventAction2Pressed, eMenuTwo);
    press(eControlStart, eVelbinEventStartPressed, eMenuStart);
}

void VelbinInput::doEvent(const VelbinEvent& ev) {
    switch (ev.type) {
    case eVelbinEventSelectPointerTool: {
        const int p = ev.player;
        // Both values index or select below, so an event with a player outside 0 to 3 or a tool
        // outside 0 to 3 is dropped whole, before anything is stored.
        if (p < 0 || p >= kPlayers || ev.p0 < 0 || ev.p0 > 3) {
            return;
        }
        mTool[p] = ev.p0;
        mHideCursor[p] = ev.p0 == 3 ? 1 : 0;
        // Tools 2 and 3 leave the texture of the tool before them in place.
        if (ev.p0 == 0) {
            mCursorTexture[p] = VelbinGlobalAsset::Image::UiCrosshair;
        } else if (ev.p0 == 1) {
            mCursorTexture[p] = VelbinGlobalAsset::Image::UiCursorOpen;
        }
        // Tool 3 brings the net, model kind 2; choosing any other tool takes the model away.
        setInputModel(p, ev.p0 == 3 ? 2 : 0);
        break;
    }
    case eVelbinEventShake:
        if (ev.player >= 0 && ev.player < kPlayers) {
            // The cap applies after the addition: 70 plus 12.5 would be 82.5 and is stored as 75.
            mSpinRate[ev.player] = std::fmin(mSpinRate[ev.player] + kSpinPerShake, kSpinMax);
        }
        break;
    case eVelbinEventStackLanded:
        for (float& rate : mSpinRate) {
            rate = 0.0f;
        }
        break;
    default:
        break;
    }
}

bool VelbinInput::isJustPressed(int button, int player) const {
    return button >= 0 && button < kMenuButtons && player >= 0 && player < kPlayers && mJustPressed[button][player];
}

bool VelbinInput::isJustReleased(int button, int player) const {
    return button >= 0 && button < kMenuButtons && player >= 0 && player < kPlayers && mJustReleased[button][player];
}

bool VelbinInput::isHandBusy(int controller) const {
    return controller >= 0 && controller < kPlayers &&
           (mOpenHand[controller] || mOpenHandPrev[controller] || ArePointerActionsBlocked());
}

void VelbinInput::setPointerRay() {
    for (int p = 0; p < kPlayers; ++p) {
        CMini3D::screenToRay(mCursorX[p], mCursorY[p], &mRayOrigin[p], &mRayDir[p]);
    }
}

// Uses the ray stored by the last setPointerRay, not the live cursor, so that call must come
// first. With origin (0, 0, 10), direction (1, 0, -2) and z 0, the factor is -10 / -2 = 5 and the
// point (5, 0, 0). The direction need not have unit length; a plane behind the origin gives a
// negative factor and a point behind it.
CVector VelbinInput::getPointerPos(int player, float z) const {
    const CVector& origin = mRayOrigin[player];
    const CVector& dir = mRayDir[player];
    if (dir.z == 0.0f) {
        return origin; // a ray along the plane never meets it
    }
    return origin + dir * ((z - origin.z) / dir.z);
}

float VelbinInput::getPointerAngle(int player) const {
    float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
    CMini3D::getWindow(&left, &top, &right, &bottom);
    // Half the window's size, since cursor positions are taken as counted from the window's
    // corner, as in isCursorOnScreen.
    const float cx = 0.5f * (right - left);
    const float cy = 0.5f * (bottom - top);
    // Screen y grows downwards, hence the minus; subtracting from 90 puts zero at the top and
    // turns the sense clockwise. A cursor straight right of the middle gives 90 - 0 = 90, one
    // straight below gives 90 - (-90) = 180.
    float a = 90.0f - std::atan2(-(mCursorY[player] - cy), mCursorX[player] - cx) * (180.0f / kPi);
    while (a < 0.0f) {
        a += 360.0f;
    }
    // Also needed after the loop above: a tiny negative angle plus 360 can round to exactly 360,
    // which has to become 0.
    while (a >= 360.0f) {
        a -= 360.0f;
    }
    return a;
}

bool VelbinInput::isCursorOnScreen(int player) const {
    float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
    CMini3D::getWindow(&left, &top, &right, &bottom);
    const float x = mCursorX[player], y = mCursorY[player];
    // Tests the position only; a lost pointer whose last position lies inside still counts as on
    // screen.
    return x >= 0.0f && x <= right - left && y >= 0.0f && y <= bottom - top;
}

void VelbinInput::setUICursor(int player, EUICursorState state) {
    // The requested look is not remembered for an absent player; checkConnections gives the
    // pointing look when the remote appears.
    if (!mConnected[player]) {
        mUICursorState[player] = eUICursorHidden;
        mCursorX[player] = mCursorY[player] = 0.0f;
        mCursorWorld[player] = CVector(0.0f, 0.0f, 0.0f);
        mPointerPosX[player] = mPointerPosY[player] = mPointerDist[player] = 0.0f;
        mAccelX[player] = mAccelY[player] = mAccelZ[player] = 0.0f;
        mAccelDeltaX[player] = mAccelDeltaY[player] = mAccelDeltaZ[player] = 0.0f;
        return;
    }
    mUICursorState[player] = state;
}

void setInputModel(int player, int kind) {
    if (player < 0 || player >= VelbinInput::kPlayers || gGame->getGameMode() == 3) {
        return;
    }
    // The cast yields null when there is no current game type or the actor is of another class,
    // and the request is then dropped.
    if (VelbinGameType* type = dynamic_cast<VelbinGameType*>(gGame->getCurrentGameTypeActor())) {
        type->setInputModelKind(player, kind);
    }
}

void setNetModel(int player) {
    setInputModel(player, 2);
}

void setNoModel(int player) {
    setInputModel(player, 0);
}
