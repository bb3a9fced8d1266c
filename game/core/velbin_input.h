// The game's remote input: the remotes polled once per frame into game events and cursors,
// bound to the level when play starts, and the cursors drawn at the end of the frame. Nothing
// is read or drawn yet; the cursor records the menus read are kept here, filled by the poll
// once it reads the remotes.
#pragma once

#include "engine/math/vector.h"

// The look of a player's menu cursor.
enum EUICursorState : int {
    eUICursorPoint = 0,
    eUICursorPress = 1,
    eUICursorOpen = 2,
    eUICursorGrab = 3,
    eUICursorHidden = 4, // nothing drawn; also the state of a player without a remote
    eUICursorDimmed = 5,
};

class VelbinInput {
  public:
    static constexpr int kPlayers = 4;

    // The menu buttons: each stands for a logical control of the controller's player.
    enum EMenuButtons : int { eMenuConfirm = 0, eMenuBack = 1, eMenuUp = 2, eMenuDown = 3, eMenuPause = 6 };
    static constexpr int kCursorHistory = 6;

    void pollInput(float dt);
    void finalizeInit();
    void render(); // the remote cursors

    // The player's pointer on the 640 x 480 screen.
    float getX2D(int player) const { return mCursorX[player]; }
    float getY2D(int player) const { return mCursorY[player]; }
    // Entry framesAgo (0 to 5) of the player's cursor history, 0 the newest.
    float getCursorXHistory(int player, int framesAgo) const { return mCursorHistX[player][framesAgo]; }
    float getCursorYHistory(int player, int framesAgo) const { return mCursorHistY[player][framesAgo]; }
    // The frame in which controller c's menu button went down or came up; false for a button
    // outside the table or a controller without controls.
    bool isJustPressed(int button, int controller) const;
    bool isJustReleased(int button, int controller) const;
    // The pointer rays from the current camera (the remotes are not read yet: nothing to aim).
    void setPointerRay();
    // The player's pointer ray as the last setPointerRay left it (a unit direction).
    void getPointerRay(CVector& origin, CVector& direction, int player) const {
        origin = mPointerRayOrigin[player];
        direction = mPointerRayDir[player];
    }
    // Stores the look; a player whose remote is not connected is hidden with its cursor zeroed.
    void setUICursor(int player, EUICursorState state);

    float mCursorX[kPlayers] = {-128.0f, -128.0f, -128.0f, -128.0f};
    float mCursorY[kPlayers] = {-128.0f, -128.0f, -128.0f, -128.0f};
    float mCursorHistX[kPlayers][kCursorHistory] = {};
    float mCursorHistY[kPlayers][kCursorHistory] = {};
    bool mConnected[kPlayers] = {};
    CVector mPointerRayOrigin[kPlayers] = {
        {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
    CVector mPointerRayDir[kPlayers] = {{0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f}};
    EUICursorState mUICursorState[kPlayers] = {eUICursorPoint, eUICursorPoint, eUICursorPoint, eUICursorPoint};
    // A one-frame look a menu widget asks for; hidden means none.
    EUICursorState mUICursorOverride[kPlayers] = {eUICursorHidden, eUICursorHidden, eUICursorHidden, eUICursorHidden};
    // The player's shake meter, the drilling speed on a drillable platform; shakes are not read
    // yet, so it stays 0.
    float mSpinRate[kPlayers] = {};
    // 0 for a player outside 0..3.
    float getSpinRate(int player) const { return player >= 0 && player < kPlayers ? mSpinRate[player] : 0.0f; }
    // The controller's turn controls turn the other way; nothing sets it yet.
    bool mInvertTurn[kPlayers] = {};
    // A grabbable object under the player's pointer this frame (and the frame before): the hand
    // is busy, so no hammer leaves it.
    bool mOpenHand[kPlayers] = {};
    bool mOpenHandPrev[kPlayers] = {};
    // Seconds the player's pointer shows no net model after a hammer throw.
    float mHammerTimer[kPlayers] = {};
    // mOpenHand or mOpenHandPrev; false for a controller outside 0..3.
    bool isHandBusy(int controller) const {
        return controller >= 0 && controller < kPlayers && (mOpenHand[controller] || mOpenHandPrev[controller]);
    }
};

extern VelbinInput* gVelbinInput;
