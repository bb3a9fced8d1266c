// The engine's own HUD overlay: a tree of HUD elements that the game loop advances and that is
// drawn once per frame after the game's views. The tree holds the root and, inside it, the
// HUD-model element that scripts show through the overlay's global natives. The overlay's two
// model slots are never filled, so the element has nothing to draw; each frame the overlay
// clears the depth plane and flushes the queued font text around its tree.
#pragma once

#include "engine/ground/math/vector.h"
#include "engine/ground/strings/kvarray.h"

class CModelInstance;
class CStrList;
class String;

class CHudElement {
  public:
    enum EState : int {
        eInactive = 0,
        eActivating = 1,
        eActive = 2,
        eDeactivating = 3,
    };

    CHudElement();
    virtual ~CHudElement();
    CHudElement(const CHudElement&) = delete;
    CHudElement& operator=(const CHudElement&) = delete;

    // Resets the children, then forgets them and the parent: active, no transition.
    virtual void reset();
    // A time of 0 or less switches at once; a running opposite transition reverses from
    // where it has got to.
    virtual void activate(float time);
    virtual void deactivate(float time);
    virtual void enter(EState state, float time);
    virtual void leave(EState state, float time);
    // Children first; a finished transition completes before this call's countdown.
    virtual void process(float dt);
    virtual void render();

    // The child's index among the children.
    int addChild(CHudElement* child);

  private:
    // From `from` (or back from `reversing`) towards `to`, through `moving` when time > 0.
    void transition(EState from, EState reversing, EState moving, EState to, float time);

  public:
    EState mState;
    float mStateTime;     // seconds left of the transition
    float mStateDuration; // seconds the transition lasts
    CHudElement* mParent;
    Array<CHudElement*> mChildren; // not owned
};

class CHudModel : public CHudElement {
  public:
    static constexpr int kLights = 3;

    CHudModel();
    void reset() override;
    using CHudElement::activate;
    // `time2` is not used.
    void activate(float time, float time2, float displayTime);
    void process(float dt) override;
    void render() override;
    virtual void setupLight(CVector dir, float r, float g, float b, int index);
    // False, with a debug message, when the window is refused.
    bool setHudModelWindowPosition(float x1, float y1, float x2, float y2);

    float mDisplayTime;
    CModelInstance* mModel; // one of the overlay's slots, or null
    CVector mLightDir[kLights];
    float mLightColor[kLights][3];
    float mAmbient[3];
    float mWindowX1, mWindowX2, mWindowY1, mWindowY2; // fractions of the current window
};

class CHudRootElement : public CHudElement {
  public:
    // The HUD-model element comes back inactive and attached.
    void reset() override;

    CHudModel mHudModel;
};

enum EHudModel : int {
    eHudModelItem_Test1 = 0,
    eHudModelItem_Test2 = 1,
    eHudModelItem_Max = 2,
};

enum EHudMessage : int {};

class COverlay {
  public:
    COverlay();
    ~COverlay();
    COverlay(const COverlay&) = delete;
    COverlay& operator=(const COverlay&) = delete;

    bool mEnabled; // first member: read and written directly by the game loop
    CHudRootElement mRoot;
    int mNumHudModels;
    CModelInstance* mHudModels[eHudModelItem_Max];

    void init();
    void kill();
    // Only while the game loop runs.
    void process(float dt);
    // Only in a game loop, and only while the scripts have not hidden the HUD.
    bool isShown() const;
    void render();
    void onGameLoopStart();
    void onGameLoopStop();
    // Caches the filled model slots; false at the first failure.
    bool cache(String& error, CStrList& warnings);
    void releaseAssets();
    void displayMessage(EHudMessage message, const char* text, float time);
};

extern COverlay* gOverlay;

// The scripts' HUD switch as the overlay reads it of the game object, which defines it
// (engine/game/game_object_calls.cpp): non-zero while the overlay draws nothing; 0 without one.
int getHudHidden();

void OverlayGlobals_displayHudModel_proxy(void* block);
void OverlayGlobals_setHudModelLight_proxy(void* block);
void OverlayGlobals_setHudModelAmbient_proxy(void* block);
void OverlayGlobals_setHudModelWindowPosition_proxy(void* block);
