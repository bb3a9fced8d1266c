// A level's game type: the game actor that holds the rules of play (the tower, sky-diving, the
// pirate joust). It serves one local player or all, places the gameplay camera, may draw last
// over the HUD, and carries the level's evolving music. Every concrete game type makes itself a
// current game type in its set-up and gives the place up when it is removed.
#pragma once

#include "engine/ground/math/vector.h"
#include "game/core/evolving_music.h"
#include "game/core/velbin_actor.h"

#include <cstdint>

class CGameView;

class VelbinGameType : public VelbinActor {
  public:
    // Destroys the music's instance handles, which stops nothing: the owner kills the music.
    ~VelbinGameType() override;
    CEntityClassType* getClassType() const override { return &registryEntry; }
    int getLocalPlayerIndex() const override { return mLocalPlayerIndex; }
    void setLocalPlayerIndex(int index) override { mLocalPlayerIndex = index; }

    // The gameplay camera for this frame; every game type places its own.
    virtual CVector getViewPos() const = 0;
    virtual CEulerAngles getViewOrient() const = 0;
    // Drawn by the tower's HUD screen over everything else; nothing by default.
    virtual void renderLast();
    // The world point at whose depth the players' cursors are placed (the tower's current
    // platform); false when the game type has none.
    virtual bool getCursorDepthPoint(CVector&) const { return false; }
    // Sets the pointer model (0 none, 1 hammer, 2 net) of the player's input-model actor; nothing
    // for a game type without them.
    virtual void setInputModelKind(int, int) {}

    // The game view whose camera the cine-camera moves start from: view 1 for the second
    // player's game type of a two-tower race (its name begins with "MP"), else view 0.
    CGameView* getCurrentViewForCineCams() const;
    // Puts an actor (a level's camera-attached emitter) at that view's eye, turned as the view;
    // nothing without the actor or the view.
    void placeAtCurrentView(CActor* actor) const;
    // The scripted camera moves every game type offers its level script: cut or blend to a
    // cine camera (an actor that is none is ignored), blend the recording camera to a pose,
    // and hand the view back to gameplay through the view's cine camera.
    void jumpToCineCam(CActor* newCam);
    void lerpToCineCam(CActor* newCam, float duration, bool shouldSmooth);
    void lerpToRecordedCam(const CVector& position, const CEulerAngles& orientation, float duration);
    void jumpToGameplayCam();
    void lerpToGameplayCam(float duration, bool shouldSmooth);

    // No local player, no play time, the reset words cleared and the HUD's per-level
    // collectible counters removed. Each concrete game type's constructor calls it first.
    void resetVars();

    int32_t mLocalPlayerIndex = -1; // the local player served; -1 serves all
    float mPlayTime = 0.0f;         // seconds, advanced by the concrete game type
    int32_t mCursorMode = 0;        // how the remote input draws the cursor: 0, 1 or 2
    int32_t mTypeWords[2] = {};     // the concrete game type's own; resetVars leaves them
    int32_t mResetWords[2] = {};    // cleared at construction and by resetVars
    int32_t mCameraWords[6] = {};   // cleared at construction
    VelbinEvolvingBackgroundMusic mMusic;
    CGameView* mView = nullptr; // the game view that follows this game type

    ENTITY_CLASS_MEMBERS();
};

// The script global "bool isPartyPlay()".
class VelbinGameTypeGlobals {
  public:
    static void initClass();
    // True exactly in game mode 2, where the players take turns.
    static bool isPartyPlay();
};
