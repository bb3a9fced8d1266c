// Menu platforms, the rail drive and slot pointing (see menu_platform.h).
#include "game/screens/menu_platform.h"

#include "engine/console/logical_controls.h"
#include "engine/game/game.h"
#include "engine/ground/math/matrix.h"
#include "engine/ground/math/quat.h"
#include "engine/ground/os/revision.h"
#include "engine/ground/strings/kstring.h"
#include "engine/render/mini3d.h"
#include "engine/render/model.h"
#include "engine/render/vertex_types.h"
#include "engine/services/fonts/engine_fonts.h"
#include "game/core/asset_sets.h"
#include "game/core/level_helpers.h"
#include "game/core/logical_control.h"
#include "game/core/velbin_game.h"
#include "game/core/velbin_input.h"
#include "game/screens/menu_ids.h"
#include "game/screens/screen_mgr.h"
#include "game/ui/language_str_map.h"

#include <cmath>

namespace {

// Keeps a turntable's slots, description, labels and pointer hits in step with one drawn angle.
// MenuPlatform::update advances that angle and stores each slot's world position; drawing and
// MenuSlotPointing then project those stored positions to the screen. The rail gates the rest:
// turning needs its resting state, labels need its distance near the platform's. Hovering runs
// through two frames: finish() stores the flags that the next update uses to pick the described
// slot and the next pointFor needs to accept a choice.
constexpr float kPi = 3.14159265358979f;
// Labels beside the two side slots of a four-notch platform stand off the rim by this much.
constexpr float kSideLabelShift = 23.0f;
constexpr float kEarlySideLabelShift = 15.0f; // the 0.8 build's nudge
constexpr float kLabelRailTolerance = 1.0f;   // feet of rail from the platform's own distance
constexpr float kLabelMaxWidth = 210.0f;
constexpr float kFrontLabelScale = 5.5f, kOtherLabelScale = 4.5f;
constexpr unsigned kFrontLabelColour = 0xFFFEE63B, kFrontLabelShadow = 0xFF703924;
constexpr unsigned kOtherLabelColour = 0xFFFF8E33, kOtherLabelShadow = 0xFF531B1C;
constexpr float kPointLabelScale = 3.5f;
constexpr float kModelBoxReach = 1.1f; // feet from the slot either way along the box diagonal

// init() and update() both start from this block, so a font picked for one description does not
// carry over to the next. The box is 300 wide and 60 high.
TextParams descriptionDefaults() {
    return MenuTextParams(gRomanFont, 3.7f, 170, 375, 470, 435);
}

CMatrix yawMatrix(float degrees) {
    CMatrix m;
    m.fromQuatL2P(quatRotAxis(degrees * kPi / 180.0f, kUnitVectorY));
    return m;
}

// The platform's model and the yaw that lines its notches up with the slots.
void chooseModel(int notches, CModel*& model, int& yaw) {
    model = nullptr;
    yaw = 0;
    // The overlay is looked at only here, during init(), so a platform keeps its model until it is
    // initialised again.
    const VelbinBaseScreen* overlay = gVelbinScreenMgr ? gVelbinScreenMgr->getCurrentOverlay() : nullptr;
    if (overlay && overlay->getType() == eScrPlatformPause) {
        // Inside the pause overlay other notch counts leave the model null, and render() then
        // draws nothing.
        if (notches == 4) {
            model = VelbinEnvironmentAssets::get(EnvironmentAsset::Model::Plat4);
        } else if (notches == 3) {
            model = VelbinEnvironmentAssets::get(EnvironmentAsset::Model::Plat3);
            yaw = 60;
        }
        return;
    }
    // The main-menu set's models 2 to 6 by notch count.
    struct Choice {
        int model, yaw;
    };
    static const Choice kByNotches[] = {{2, 180}, {3, 0}, {4, 60}, {5, 0}, {6, 36}};
    // Counts of 1 or less share the first row and counts of 5 or more the last. With 3 notches the
    // index is 2, which gives model 4 turned by 60 degrees.
    const Choice& c = kByNotches[notches >= 5 ? 4 : notches <= 1 ? 0 : notches - 1];
    model = VelbinMainMenuAssets::getModel(c.model);
    yaw = c.yaw;
}

} // namespace

// A player without a control instance gets both flags false, so callers can loop over all the
// players without a check of their own.
MenuTurnPresses GetMenuTurnPresses(int player) {
    MenuTurnPresses presses;
    if (const SControlInstance* controls = gGame->getControlInstance(player)) {
        presses.left = controls->justPressed(eRotPlatformLeft) || controls->justPressed(eControlActionLeft);
        presses.right = controls->justPressed(eRotPlatformRight) || controls->justPressed(eControlActionRight);
    }
    return presses;
}

TextParams MenuTextParams(CBitFont* font, float fontSize, int left, int top, int right, int bottom) {
    TextParams p;
    p.font = font;
    p.reserved = 0;
    p.anchor = eAnchorCentre;
    p.fontSize = fontSize;
    p.colour = 0xFFFEFFFFu;
    p.shadowColour = 0xFF342C2Au;
    p.scaleX = p.scaleY = 0.4f;
    p.left = left;
    p.top = top;
    p.right = right;
    p.bottom = bottom;
    return p;
}

// Uses whatever view the renderer holds at the time. On false x and y are left unwritten, so
// callers must test the result before reading them.
bool MenuPlatform::projectToScreen(const CVector& point, float& x, float& y) {
    // The origin goes to zero so that the point is taken as a world position; this stays set after
    // the call.
    CMini3D::setOrigin(kZeroVector);
    STVertex v;
    const float p[3] = {point.x, point.y, point.z};
    CMini3D::rotatePoint(p, &v);
    if (v.code != 0) {
        return false;
    }
    x = v.sx;
    y = v.sy;
    return true;
}

int MenuPlatform::getWrappedAngle() const {
    // The remainder keeps the sign of the angle, so a platform turned to -90 gives -90 here and
    // the loop lifts it to 270.
    int a = mNotches.mCurAngle % 360;
    while (a < 0) {
        a += 360;
    }
    return a;
}

CVector MenuPlatform::computeSlotPos(int slot) const {
    const int n = mNotches.mNumNotches > 0 ? mNotches.mNumNotches : 1;
    // Slots are spread evenly and numbered against the direction of a growing angle. With 4
    // notches at angle 0, slot 0 gets heading 180, which puts it 3.725 feet toward negative z, and
    // slot 1 gets heading 90. A notch count of zero is taken as 1 to keep the division valid.
    const float heading = float(getWrappedAngle()) + 180.0f - float(slot) * (360.0f / float(n));
    return mPos + yawMatrix(heading).xformB2I(CVector(0.0f, 0.0f, kSlotRadius));
}

void MenuPlatform::init(CVector pos, int notches, MenuCameraRail* rail, float railDistance, CVector camOffset) {
    mPos = pos;
    mCamOffset = camOffset;
    mRailDistance = railDistance;
    // The position and the notches must be set before the slot loop, because computeSlotPos reads
    // both.
    mNotches.init(notches);
    mRail = rail;
    mDescSlot = -1;
    mAwaitingFirstView = true;
    // Label, description and target ids are not touched here. The caller fills them in and enables
    // the slots after init(), as GameModePlatform does.
    for (int i = 0; i < kMaxSlots; ++i) {
        mSlots[i].mPos = computeSlotPos(i);
        mSlots[i].mHovered = false;
        mSlots[i].mEnabled = false;
    }
    mDescText.clear();
    mTextParams = descriptionDefaults();
    mDescText.init(nullptr, mTextParams, nullptr, 0, 1.0f);
    chooseModel(notches, mModel, mModelYaw);
}

bool MenuPlatform::slotShowsDescription(int slot) const {
    const MenuSlot& s = mSlots[slot];
    float x, y;
    return s.mLabelId != -1 && s.mDescId != -1 && s.mEnabled && projectToScreen(s.mPos, x, y);
}

void MenuPlatform::update(float dt) {
    const VelbinGame* game = dynamic_cast<VelbinGame*>(gGame);
    if (game && gVelbinScreenMgr) {
        gVelbinScreenMgr->mMainMenuState = game->mMainMenuState;
    }
    // The angle moves first, so the slot positions below belong to the angle drawn this frame.
    mNotches.update(dt);
    int hovered = -1;
    for (int i = 0; i < mNotches.mNumNotches && i < kMaxSlots; ++i) {
        mSlots[i].mPos = computeSlotPos(i);
        // The lowest-numbered hovered slot wins; with none hovered the front slot is described.
        if (hovered == -1 && mSlots[i].mHovered) {
            hovered = i;
        }
    }
    const int described = hovered != -1 ? hovered : mNotches.mCurNotch;
    // The text is laid out only when the described slot changes. Until the platform has been on
    // screen once, mDescSlot stays -1; otherwise the slot could be recorded while it is still off
    // screen and its text skipped.
    if (described != mDescSlot && !mAwaitingFirstView) {
        mDescSlot = described;
        if (described != -1 && slotShowsDescription(described)) {
            mTextParams = descriptionDefaults();
            mTextParams.font = Velbin::Text.getFont(mSlots[described].mDescId);
            const FastString text = Velbin::Text.translateSIDToLocalizedKAVString(mSlots[described].mDescId);
            mDescText.init(text, mTextParams, nullptr, 0, 1.0f);
        }
    }
    float x, y;
    // Comes after the description step, so the first description is laid out one update after the
    // platform's centre first projects.
    if (projectToScreen(mPos, x, y)) {
        mAwaitingFirstView = false;
    }
}

void MenuPlatform::render() {
    // The angle and the 180 degrees match computeSlotPos, so model and slots turn together;
    // mModelYaw only lines up the mesh. The instance must be restored below, whether or not a
    // model was drawn.
    CMini3D::instance(yawMatrix(float(mModelYaw + getWrappedAngle() + 180)), mPos);
    if (mModel) {
        mModel->render(nullptr);
    }
    CMini3D::instanceRestore();
}

void MenuPlatform::renderSlots() {
    // Checked again each frame, since the slot may have been disabled or have left the screen
    // after its text was laid out.
    if (mDescSlot != -1 && slotShowsDescription(mDescSlot)) {
        mDescText.render();
    }
    // The camera still travelling to this platform: no labels yet.
    if (!mRail || mRailDistance - mRail->mDistance > kLabelRailTolerance) {
        return;
    }
    const int n = mNotches.mNumNotches;
    const int front = mNotches.mCurNotch;
    for (int i = 0; i < n && i < kMaxSlots; ++i) {
        const MenuSlot& s = mSlots[i];
        float x, y;
        if (!s.mEnabled || s.mLabelId == 0 || !projectToScreen(s.mPos, x, y)) {
            continue;
        }
        const float shift = isEarlyRevision() ? kEarlySideLabelShift : kSideLabelShift;
        // Adding 3 modulo 4 is one step back without a negative value: with slot 0 in front, the
        // side slots are 1 and 3.
        if (n == 4 && i == (front + 1) % 4) {
            x -= shift;
        } else if (n == 4 && i == (front + 3) % 4) {
            x += shift;
        }
        CVector d = s.mPos - mRail->mViewPos;
        d.normalize();
        // Labels shrink as the camera looks down more steeply. A slot 10 feet below the camera and
        // 4 feet away in z gives 0.4, so a described label is drawn at 5.5 * 0.4 = 2.2. The zero
        // test also keeps 0/0 out of the division.
        const float factor = d.z == 0.0f ? 1.0f : std::fmin(std::fabs(d.z / d.y), 1.0f);
        // The highlight follows the described slot, so a hovered label takes it from the one in
        // front.
        const bool isDescribed = i == mDescSlot;
        DrawTextWithShadowToFit(s.mLabelId, x, y, isDescribed ? kFrontLabelColour : kOtherLabelColour,
                                isDescribed ? kFrontLabelShadow : kOtherLabelShadow,
                                (isDescribed ? kFrontLabelScale : kOtherLabelScale) * factor, getAnchorForTextOnSlot(i),
                                kLabelMaxWidth, 2);
    }
}

// Places a label by its slot's offset from the front one. With 3 notches and slot 2 in front, slot
// 0 is anchored middle left and slot 1 middle right. pointFor uses the same anchors, so a change
// here moves the clickable text boxes too.
EAnchorPoint MenuPlatform::getAnchorForTextOnSlot(int slot) const {
    const int n = mNotches.mNumNotches > 0 ? mNotches.mNumNotches : 1;
    const int c = mNotches.mCurNotch;
    if (slot == c) {
        return eAnchorTopCentre;
    }
    if (slot == (c + 1) % n) {
        return eAnchorMiddleLeft;
    }
    if (n == 4) {
        if (slot == (c + 2) % 4) {
            return eAnchorBottomCentre;
        }
        if (slot == (c + 3) % 4) {
            return eAnchorMiddleRight;
        }
    } else if (slot == (c + 2) % n) {
        return eAnchorMiddleRight;
    }
    return eAnchorCentre;
}

void MenuPlatform::updateWhenPlatformIsSelected(float) {
    // Presses made while the camera is moving are dropped, not queued.
    if (!mRail || mRail->mState != eRailAtPlatform) {
        return;
    }
    // One player may turn both ways in a frame; several players' presses add up.
    for (int k = 0; k < kMenuPlayers; ++k) {
        const MenuTurnPresses presses = GetMenuTurnPresses(k);
        if (presses.left) {
            mNotches.rotate(-1);
            VelbinGlobalAssets::playSound(VelbinGlobalAsset::Sound::PlatformRotate);
        }
        if (presses.right) {
            mNotches.rotate(+1);
            VelbinGlobalAssets::playSound(VelbinGlobalAsset::Sound::PlatformRotate);
        }
    }
}

void DriveMenuRail(MenuCameraRail& rail, const MenuPlatform& current, const MenuPlatform& previous, float dt) {
    // The rail uses only the target's distance from its start. It is set before the step so that a
    // change of platform counts in the same frame. If start and end coincide, the direction is
    // zero and the target is the start.
    rail.mTarget = rail.mStart + rail.getDirection() * current.mRailDistance;
    rail.update(dt, current.mCamOffset, current.mPos, previous.mPos);
}

// Has to run before the first pointFor of a frame: pointFor only raises hover flags, so old ones
// would otherwise stay up.
void MenuSlotPointing::begin() {
    for (bool& h : mHoveredNow) {
        h = false;
    }
    mLastHoveringController = -1;
    mSelected = false;
    mSelectedSlot = -1;
    mSelectingController = -1;
}

void MenuSlotPointing::pointFor(const MenuPlatform& platform, int p) {
    const SControlInstance* controls = gGame->getControlInstance(p);
    // Without a control instance neither flag is set, but the controller's pointer can still
    // hover.
    const bool released = controls && controls->justReleased(eControlActionBtn);
    const bool held = controls && controls->isPressed(eControlActionBtn);
    const float px = gVelbinInput->getX2D(p), py = gVelbinInput->getY2D(p);
    CVector diagonal(-1.0f, 0.0f, 1.0f);
    diagonal.normalize();
    for (int i = 0; i < platform.mNotches.mNumNotches && i < MenuPlatform::kMaxSlots; ++i) {
        const MenuSlot& slot = platform.mSlots[i];
        float x, y;
        if (!MenuPlatform::projectToScreen(slot.mPos, x, y)) {
            continue;
        }
        float l, t, r, b;
        getTextBoxCoordinates(l, t, r, b, unsigned(slot.mLabelId), platform.getAnchorForTextOnSlot(i), CVector2D(x, y),
                              kPointLabelScale);
        float x1, y1, x2, y2;
        // Either end of the diagonal failing to project drops the slot for this frame, even if the
        // pointer is on its label.
        if (!MenuPlatform::projectToScreen(slot.mPos + diagonal * kModelBoxReach, x1, y1) ||
            !MenuPlatform::projectToScreen(slot.mPos - diagonal * kModelBoxReach, x2, y2)) {
            continue;
        }
        // The label's box and the model's box both count. The two projected corners can land in
        // either order on screen, hence the min and max.
        const bool inside = PointInQuad(px, py, l, t, r, b) || PointInQuad(px, py, std::fmin(x1, x2), std::fmin(y1, y2),
                                                                           std::fmax(x1, x2), std::fmax(y1, y2));
        if (inside) {
            mHoveredNow[i] = true;
            mLastHoveringController = p;
            // slot.mHovered still holds the previous frame's value, because finish() writes it
            // last. The choice falls on the button's release, and with overlapping slots the later
            // one replaces the earlier.
            if (released && slot.mHovered) {
                SetMenuCursor(p, eUICursorPoint);
                mSelected = true;
                mSelectedSlot = i;
                mSelectingController = p;
            } else if (held) {
                gVelbinInput->mUICursorOverride[p] = eUICursorPress;
            }
        } else if (gVelbinInput->mUICursorState[p] != eUICursorPress) {
            SetMenuCursor(p, eUICursorPoint);
        }
    }
}

void SetMenuCursor(int controller, EUICursorState state) {
    if (isEarlyRevision()) {
        gVelbinInput->mUICursorState[controller] = state;
    } else {
        gVelbinInput->setUICursor(controller, state);
    }
}

// Must follow the last pointFor of the frame. Comparing old and new flags gives one sound and
// rumble per entry, not one per frame.
void MenuSlotPointing::finish(MenuPlatform& platform) {
    for (int i = 0; i < MenuPlatform::kMaxSlots; ++i) {
        MenuSlot& slot = platform.mSlots[i];
        if (!slot.mHovered && mHoveredNow[i]) {
            VelbinGlobalAssets::playSound(VelbinGlobalAsset::Sound::MenuHover);
            // A raised flag means pointFor also stored a controller, so the index is not -1 here.
            // With several pointers the last one processed gets the rumble.
            vibrateWiimote(mLastHoveringController, 1.0f, 1.0f, 0.05f);
        }
        slot.mHovered = mHoveredNow[i];
    }
}
