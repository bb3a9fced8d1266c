// The turntables of the 3D menus. A platform hangs at a point below the menu rail and carries up
// to eight slots on its rim; each slot has a label drawn beside it, an optional description laid
// out at the bottom of the screen, and the platform it leads to. The player turns the platform a
// notch at a time to bring a slot to the front, or points at a slot and clicks it
// (MenuSlotPointing). Kinds of platform derive from MenuPlatform.
#pragma once

#include "engine/ground/math/vector.h"
#include "game/core/draw_2d.h"
#include "game/core/notch_rotation.h"
#include "game/core/velbin_input.h"
#include "game/screens/menu_camera_rail.h"
#include "game/ui/hud_text.h"

class CModel;

// A platform's kind, also where a slot leads: 0 to 5 the main menu's platforms, 6 and 8 keep the
// current platform.
enum EMenuPlatformType : int {
    eMenuPlatformMain = 0,
    eMenuPlatformWhoIsPlaying = 1,
    eMenuPlatformGameMode = 2,
    eMenuPlatformSettings = 3,
    eMenuPlatformExtraOptions = 4,
    eMenuPlatformDifficulty = 5,
    eMenuPlatformStay = 6,
    eMenuPlatformPause = 7,
    eMenuPlatformNone = 8,
};

struct MenuSlot {
    CVector mPos;  // world position, follows the turning
    bool mHovered; // a pointer is over it
    int mLabelId;  // 0 or -1: no label
    int mDescId;   // -1: no description
    int mTarget;   // EMenuPlatformType
    bool mEnabled; // shown and choosable
};

class MenuPlatform {
  public:
    static constexpr int kMaxSlots = 8;
    static constexpr float kSlotRadius = 3.725f;

    MenuPlatform() = default;
    virtual ~MenuPlatform() = default;
    MenuPlatform(const MenuPlatform&) = delete;
    MenuPlatform& operator=(const MenuPlatform&) = delete;

    // May run again on a live platform: every slot is disabled and the description dropped.
    // The model follows the notch count, from the current environment inside the platform
    // pause overlay, from the main-menu set elsewhere.
    void init(CVector pos, int notches, MenuCameraRail* rail, float railDistance, CVector camOffset);
    // Every frame for every platform: the turning, the slots and the description.
    void update(float dt);
    // Only for the current platform: the turning controls, while the camera rests at it.
    virtual void updateWhenPlatformIsSelected(float dt);
    // The model, every frame for every platform.
    virtual void render();
    virtual void renderWhenPlatformIsSelected() {}
    virtual int getPlatformType() const { return eMenuPlatformNone; }
    // The description and the labels (the kinds that show labels call it).
    void renderSlots();

    // The slot in front.
    int getSelectedNotch() const { return mNotches.mCurNotch; }
    EAnchorPoint getAnchorForTextOnSlot(int slot) const;
    // The drawn angle taken into 0..359.
    int getWrappedAngle() const;
    // Slot i's world position for the drawn angle.
    CVector computeSlotPos(int slot) const;
    // Whether the world point projects onto the screen, and where.
    static bool projectToScreen(const CVector& point, float& x, float& y);

    CModel* mModel = nullptr; // not owned
    MenuCameraRail* mRail = nullptr;
    MenuSlot mSlots[kMaxSlots] = {};
    NotchRotatingAspect mNotches = {};
    CVector mPos = kZeroVector;
    CVector mCamOffset = kZeroVector;
    float mRailDistance = 0.0f;
    int mModelYaw = 0;
    TextParams mTextParams;
    HUDText mDescText;
    int mDescSlot = -1;
    bool mAwaitingFirstView = true;

  protected:
    // Whether slot i shows its description: on screen, labelled, described and enabled.
    bool slotShowsDescription(int slot) const;
};

// Sets a controller's pointer-cursor state as the menus do: through the input's setter, which
// hides the cursor of a disconnected remote, or in the 0.8 build straight into the state.
void SetMenuCursor(int controller, EUICursorState state);

// A player's turn presses this frame: either of the two controls of each way.
struct MenuTurnPresses {
    bool left = false, right = false;
};
MenuTurnPresses GetMenuTurnPresses(int player);

// The menus' text block: centred, white on a dark shadow, scaled 0.4, in the given font and box.
TextParams MenuTextParams(CBitFont* font, float fontSize, int left, int top, int right, int bottom);

// One frame of the rail for the screen's current and previous platform: the target at the
// current platform's rail distance, the camera approaching the current and backing off from the
// previous one.
void DriveMenuRail(MenuCameraRail& rail, const MenuPlatform& current, const MenuPlatform& previous, float dt);

// Pointing at the slots of the current platform and choosing one with the action button. The
// screen runs, for each frame, begin(), pointFor each controller, then finish(); a choice needs
// the slot to have been hovered in the previous frame too.
class MenuSlotPointing {
  public:
    void begin();
    void pointFor(const MenuPlatform& platform, int controller);
    // The hover sounds and rumble for slots hovered newly, and the hovered flags stored.
    void finish(MenuPlatform& platform);

    bool mHoveredNow[MenuPlatform::kMaxSlots] = {};
    int mLastHoveringController = -1;
    bool mSelected = false;
    int mSelectedSlot = -1;
    int mSelectingController = -1;
};
