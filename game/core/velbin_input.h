// The game's remote input: the up to four remotes polled once per frame into game events 58 to
// 68 and 70, per-frame menu button flags, cursors and pointer rays, a shake meter per player,
// the in-game pointer tool, and the cursors drawn at the end of the frame.
#pragma once

#include "engine/ground/math/vector.h"
#include "game/core/asset_names.h"
#include "game/core/velbin_events.h"

#include <cstdint>

class CDisplayList;
struct textureStruct;

// The look of a player's menu cursor.
enum EUICursorState : int {
    eUICursorPoint = 0,
    eUICursorPress = 1,
    eUICursorOpen = 2,
    eUICursorGrab = 3,
    eUICursorHidden = 4, // nothing drawn; also the state of a player without a remote
    eUICursorDimmed = 5, // the open hand in the dimmed colours; the menu cursor draws nothing
};

// The shake detector on a remote's x axis.
enum EAxisStates : int {
    eAxisFalling = 0, // below the dead zone, waiting for the trough
    eAxisRest = 1,
    eAxisRising = 2, // above the dead zone, waiting for the peak
    eAxisPeaked = 3, // peak taken, waiting to come back into the dead zone
};

// Plain data, so that a copy holds the whole state; the bus reaches the one input through a
// listener of its own (velbin_input.cpp), so copies receive no events.
class VelbinInput {
  public:
    static constexpr int kPlayers = 4;
    static constexpr int kCursorHistory = 6;
    static constexpr int kMenuButtons = 10;

    // The menu buttons; 7 has no control and is never set.
    enum EMenuButtons : int {
        eMenuOk = 0,
        eMenuBack = 1,
        eMenuUp = 2,
        eMenuDown = 3,
        eMenuLeft = 4,
        eMenuRight = 5,
        eMenuStart = 6,
        eMenuOne = 8,
        eMenuTwo = 9,
    };

    VelbinInput() { resetVars(); }

    // Every field to its default for all four players; the flags cleared, not initialised. The
    // tool, the hidden-cursor word and the accelerations are left as they are.
    void resetVars();
    void finalizeInit() { mInitialised = true; }
    // Once a frame before the screens: reads every remote, raises the button and shake events.
    void pollInput(float dt);
    // Once a frame after the scene: the menu or in-game cursor of every player.
    void render();
    // The player's menu cursor, rotated by roll degrees; the override is used up.
    void renderUICursor(int player, float roll, float scale);
    // The input adds nothing to the display list: every cursor is drawn after the scene.
    void addToDisplayList(CDisplayList&) {}

    // Event 40 sets the pointer tool, 70 raises the shaker's spin rate, 19 clears all four.
    void doEvent(const VelbinEvent& ev);
    bool allowEvent(const VelbinEvent&) const { return true; } // the input vetoes nothing

    // The player's pointer on the 640 x 480 screen.
    float getX2D(int player) const { return mCursorX[player]; }
    float getY2D(int player) const { return mCursorY[player]; }
    // Entry framesAgo (0 to 5) of the player's cursor history, 0 the newest.
    float getCursorXHistory(int player, int framesAgo) const { return mCursorHistX[player][framesAgo]; }
    float getCursorYHistory(int player, int framesAgo) const { return mCursorHistY[player][framesAgo]; }
    // This frame's flags of a menu button; false for a button or player outside the table.
    bool isJustPressed(int button, int player) const;
    bool isJustReleased(int button, int player) const;
    // The pointer rays of all four players through their cursors, from the current camera.
    void setPointerRay();
    void getPointerRay(CVector& origin, CVector& direction, int player) const {
        origin = mRayOrigin[player];
        direction = mRayDir[player];
    }
    // The point of the player's ray at world height z; the ray's origin for a ray parallel to
    // that plane (which never reaches it).
    CVector getPointerPos(int player, float z) const;
    // Degrees in [0, 360) from the middle of the window to the cursor, 0 up, growing clockwise.
    float getPointerAngle(int player) const;
    // The cursor within the drawing window, edges included.
    bool isCursorOnScreen(int player) const;
    // Stores the look; a player whose remote is not connected is hidden with its cursor,
    // world point, pointer and accelerations zeroed.
    void setUICursor(int player, EUICursorState state);
    bool showOpenHandCursorPrevFrameIsSet(int player) const { return mOpenHandPrev[player]; }
    // The look the menu cursor shows this frame: the override's while the player points, else
    // the state's (hidden and dimmed draw nothing).
    EUICursorState uiCursorLook(int player) const;
    // 0 for a player outside 0..3.
    float getSpinRate(int player) const { return player >= 0 && player < kPlayers ? mSpinRate[player] : 0.0f; }
    // mOpenHand or mOpenHandPrev, or the game holding back pointer actions this frame; false for
    // a controller outside 0..3.
    bool isHandBusy(int controller) const;

    bool mInitialised = false;
    int32_t mCurPlayer = 0;
    CVector mRayOrigin[kPlayers];
    CVector mRayDir[kPlayers];
    bool mPointerLost[kPlayers];
    int32_t mTool[kPlayers] = {};
    uint32_t mCursorColour[kPlayers];
    float mCursorSizeX[kPlayers];
    float mCursorSizeY[kPlayers];
    float mCursorX[kPlayers];
    float mCursorY[kPlayers];
    CVector mCursorWorld[kPlayers];
    float mPointerPosX[kPlayers];
    float mPointerPosY[kPlayers];
    float mPointerDist[kPlayers];
    float mAccelX[kPlayers] = {};
    float mAccelY[kPlayers] = {};
    float mAccelZ[kPlayers] = {};
    float mAccelDeltaX[kPlayers] = {};
    float mAccelDeltaY[kPlayers] = {};
    float mAccelDeltaZ[kPlayers] = {};
    bool mConnected[kPlayers];
    float mCursorHistX[kPlayers][kCursorHistory];
    float mCursorHistY[kPlayers][kCursorHistory];
    // The controller's turn controls turn the other way; nothing sets it.
    bool mInvertTurn[kPlayers];
    // The global image drawn as the in-game cursor (looked up when drawn: the set loads later).
    VelbinGlobalAsset::Image::EName mCursorTexture[kPlayers];
    // 1 while the net model stands in for the 2D cursor.
    int32_t mHideCursor[kPlayers] = {};
    // Seconds the player's pointer shows no net model after a hammer throw.
    float mHammerTimer[kPlayers];
    EAxisStates mShakeAxisState[kPlayers];
    float mPrevAccelX[kPlayers];
    float mLastPeak[kPlayers];
    // The shake meter: +12.5 per shake up to 75, -2 per second; the drilling speed.
    float mSpinRate[kPlayers];
    bool mJustPressed[kMenuButtons][kPlayers];
    bool mJustReleased[kMenuButtons][kPlayers];
    EUICursorState mUICursorState[kPlayers];
    // A one-frame look a menu widget asks for; hidden means none.
    EUICursorState mUICursorOverride[kPlayers];
    // A grabbable object under the player's pointer this frame (and the frame before).
    bool mOpenHand[kPlayers];
    bool mOpenHandPrev[kPlayers];
    // A frost widget wants this player's pointer drawn as the scrubbing cursor this frame;
    // cleared once the cursors are drawn.
    bool mScrubCursor[kPlayers] = {};

  private:
    void readWiiMote();
    void captureGestureInformation(int player, float dt);
    void checkConnections();
    void pollButtons(int player);
};

// The shake detector's step: the peak or trough taken this read, else 0.
float detectMaxAxisAcceleration(EAxisStates& state, float prev, float cur);

// The pointer model (0 none, 1 hammer, 2 net) of the player's input-model actor, through the
// current game type; nothing in the race or for a player outside 0..3.
void setInputModel(int player, int kind);
void setNetModel(int player);
void setNoModel(int player);

extern VelbinInput* gVelbinInput;
