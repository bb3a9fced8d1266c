// Profile sign posts (see profile_sign_post.h).
#include "game/screens/profile_sign_post.h"

#include "engine/console/logical_controls.h"
#include "engine/game/game.h"
#include "engine/ground/os/revision.h"
#include "engine/render/backend/backend_render_states.h"
#include "engine/render/mini3d.h"
#include "engine/render/vertex_types.h"
#include "game/core/asset_sets.h"
#include "game/core/level_helpers.h"
#include "game/core/logical_control.h"
#include "game/core/velbin_game.h"
#include "game/core/velbin_input.h"
#include "game/screens/menu_ids.h"
#include "game/screens/screen_mgr.h"
#include "game/screens/who_is_playing_platform.h"

#include <initializer_list>

namespace {

// Runs the pick-up, carry and drop cycle of one saved profile's sign. A press in processInput
// records the controller, the drag plane and the grab offset; the drag itself starts in a later
// update, once the caller passes this profile as picked. In a frame, update has to come before
// processInput and render, because it places the sign and clears the highlight that processInput
// sets again for a controller pointing at it. Signs with the same owner read each other's drag
// flags, so a new pick-up is refused while another sign is being dragged.
constexpr float kTexEdge = 0.9921875f;
// The board and the picture, at rest and highlighted.
constexpr float kBoardW = 4.2f, kBoardH = 4.5f, kBoardBigW = 5.2f, kBoardBigH = 5.5f;
// Lift plus size keeps the picture below the board's top edge: 1.975 + 2.2 = 4.175 of 4.5 at rest,
// 2.375 + 2.7 = 5.075 of 5.5 highlighted.
constexpr float kPictureLift = 1.975f, kPictureBigLift = 2.375f;
constexpr float kPictureSize = 2.2f, kPictureBigSize = 2.7f;

// The board facing the camera, as a carried sign is drawn.
CEulerAngles facingCamera() {
    return delta2Orient(CVector(0.0f, 0.0f, -1.0f));
}

// Exact comparison works here because update copies the result of facingCamera() unchanged into a
// dragged sign.
bool sameOrient(const CEulerAngles& a, const CEulerAngles& b) {
    return a.pitch == b.pitch && a.heading == b.heading && a.bank == b.bank;
}

// Tries the corners in both windings, so a hit counts from either side even if the intersection
// test rejects back faces.
bool rayHitsTriangle(const CVector& origin, const CVector& dir, const CVector& a, const CVector& b, const CVector& c) {
    float u, v, w, t;
    return IntersectRayTriangle(origin, dir, a, b, c, u, v, w, t) ||
           IntersectRayTriangle(origin, dir, a, c, b, u, v, w, t);
}

// A textured quad in the current frame from (x0, y0) to (x1, y1) in the plane z = 0, seen from
// both sides.
void drawBothSides(textureStruct* texture, float x0, float y0, float x1, float y1) {
    CMini3D::texture(texture, ETextureStage(0));
    const SD3DLVertex front[4] = {
        {x0, y0, 0.0f, 0, 0xFFFFFFFFu, 0, 0.0f, kTexEdge},
        {x1, y0, 0.0f, 0, 0xFFFFFFFFu, 0, kTexEdge, kTexEdge},
        {x1, y1, 0.0f, 0, 0xFFFFFFFFu, 0, kTexEdge, 0.0f},
        {x0, y1, 0.0f, 0, 0xFFFFFFFFu, 0, 0.0f, 0.0f},
    };
    // Reversing the corner order turns the winding round while each corner keeps its texture
    // coordinates, so the image appears mirrored from behind.
    const SD3DLVertex back[4] = {front[3], front[2], front[1], front[0]};
    for (const SD3DLVertex* quad : {front, back}) {
        SD3DLVertex* v = CMini3D::tempVertexBuffer ? static_cast<SD3DLVertex*>(CMini3D::tempVertexBuffer) : nullptr;
        if (v) {
            for (int i = 0; i < 4; ++i) {
                v[i] = quad[i];
            }
            CMini3D::quadList(kSD3DLVertexDesc, v, 4);
        } else {
            SD3DLVertex local[4] = {quad[0], quad[1], quad[2], quad[3]};
            CMini3D::quadList(kSD3DLVertexDesc, local, 4);
        }
    }
}

} // namespace

void VelbinProfileSignPost::init(unsigned profile) {
    mProfile = profile;
    mHighlighted = false;
    mCarrier = 0;
    mHoverController = -1;
    mHeld = false;
    mCurPos = kZeroVector;
    mShown = true;
    for (int k = 0; k < kMenuPlayers; ++k) {
        if (gGame->getCurrentPlayerInfo(k).mProfile == int(profile)) {
            mShown = false;
        }
    }
}

bool VelbinProfileSignPost::signDragged(bool countThis) const {
    // Without an owner there are no other signs to ask, so the sign answers for itself alone.
    if (!mOwner) {
        return countThis && mShown && mDragging;
    }
    for (const VelbinProfileSignPost& s : mOwner->mSignPosts) {
        if ((countThis || &s != this) && s.mShown && s.mDragging) {
            return true;
        }
    }
    return false;
}

bool VelbinProfileSignPost::pointOnDragPlane(int controller, CVector& hit) const {
    CVector origin, dir;
    gVelbinInput->getPointerRay(origin, dir, controller);
    float t;
    return IntersectRayPlane(origin, dir, mDragPlane[0], mDragPlane[1], mDragPlane[2], t, hit);
}

void VelbinProfileSignPost::update(float, int picked) {
    if (!mShown) {
        return;
    }
    mHighlighted = false;
    // Both records must agree: mHeld is the sign's own, picked is the caller's. When either drops
    // out, the sign snaps home in this same update.
    if (mHeld && picked == int(mProfile)) {
        mDragging = true;
        CVector hit;
        // Off the plane (a pointer aimed away) the sign stays where it was last.
        if (pointOnDragPlane(mCarrier, hit)) {
            mCurPos = hit + mGrabOffset;
        }
        mCurOrient = facingCamera();
    } else {
        mDragging = false;
        mCurPos = mHomePos;
        mCurOrient = mHomeOrient;
    }
}

int VelbinProfileSignPost::processInput(int, int c) {
    if (!mShown) {
        return eNothing;
    }
    CVector side = kUnitVectorX;
    // At rest the hit rectangle's width runs level, at right angles to the line from the origin to
    // the home position. A home of (0, 0, -10) gives (10, 0, 0), normalised to (1, 0, 0). A
    // dragged sign faces the camera, so its width is simply the X axis.
    if (!sameOrient(mCurOrient, facingCamera())) {
        side = mHomePos.crossProduct(kUnitVectorY);
        side.normalize();
    }
    CVector origin, dir;
    gVelbinInput->getPointerRay(origin, dir, c);
    const CVector up(0.0f, kHeight, 0.0f);
    const CVector bl = mCurPos - side * kHalfWidth, br = mCurPos + side * kHalfWidth;
    const bool hit =
        rayHitsTriangle(origin, dir, bl, br, br + up) || rayHitsTriangle(origin, dir, bl, br + up, bl + up);

    const SControlInstance* controls = gGame->getControlInstance(c);
    const bool pressed = controls && controls->justPressed(eControlActionBtn);
    const bool released = controls && controls->justReleased(eControlActionBtn);
    if (!hit) {
        // Only the controller on record as hovering clears the record; another one that misses the
        // sign leaves it alone.
        if (mHoverController == c) {
            mHoverController = -1;
        }
        if (released && mCarrier == c) {
            mHeld = false;
        }
        return eNothing;
    }
    const bool anyDragged = signDragged(true);
    if (!anyDragged) {
        gVelbinInput->mUICursorOverride[c] = eUICursorOpen;
    }
    mHoverController = c;
    mHighlighted = true;
    if (pressed && !anyDragged) {
        // Three corners that differ only in x and y fix a plane of constant z. It is set at the
        // press and not moved during the carry, so the sign follows the pointer sideways and up
        // without changing depth.
        mDragPlane[0] = mCurPos + kUnitVectorX * kHalfWidth + CVector(0.0f, kHeight, 0.0f);
        mDragPlane[1] = mCurPos + kUnitVectorX * kHalfWidth;
        mDragPlane[2] = mCurPos - kUnitVectorX * kHalfWidth;
        CVector grabbed;
        if (!pointOnDragPlane(c, grabbed)) {
            grabbed = mCurPos;
        }
        // Keeps the grabbed point under the pointer: with home x = 10 and a grab at x = 11 the
        // offset is -1, so a pointer at x = 14 puts the sign at 13.
        mGrabOffset = mHomePos - grabbed;
        mCarrier = c;
        mHeld = true;
        SetMenuCursor(c, eUICursorGrab);
        return ePickedUp;
    }
    if (released) {
        SetMenuCursor(c, eUICursorPoint);
        // A drop counts only from the carrier, with no other sign being dragged, and after an
        // update has seen this sign as picked. A press and release without such an update between
        // them ends at the plain release below.
        if (!signDragged(false) && mCarrier == c && mHeld && mDragging) {
            // Cleared before the outcome is known, so a refused drop also sends the sign home at
            // the next update.
            mHeld = false;
            mDragging = false;
            const int zone = gGame->getCurrentPlayerInfo(c).mState;
            // Picture 0 marks an empty slot. It is handled before the player boxes, so an empty
            // sign dropped on a box opens the creation too instead of joining.
            if (gGame->getProfile(int(mProfile)).mIcon == 0) {
                // The 0.8 build opens the profile creation from any zone.
                if (zone == WhoIsPlayingPlatform::eDropTrash && !isEarlyRevision()) {
                    return eNothing;
                }
                if (VelbinGame* game = dynamic_cast<VelbinGame*>(gGame)) {
                    game->mProfileCreatingController = c;
                }
                if (gVelbinScreenMgr) {
                    gVelbinScreenMgr->gotoNewScreen(eScrProfileCreation, mProfile);
                }
                return eCreateProfile;
            }
            if (zone == WhoIsPlayingPlatform::eDropTrash) {
                return eTrashed;
            }
            if (zone >= 1 && zone <= 4) {
                // Zones 1 to 4 are player entries 0 to 3, and the zone doubles as the return
                // value. In a race zone 3 gives s = 2, which the later build refuses even when
                // that box is free.
                const int s = zone - 1;
                // A race has two players only: the last two picture boxes take no sign.
                const bool boxAccepts = s < 2 || gGame->getGameMode() != kRaceMode;
                // The 0.8 build's sign posts never refuse a pick.
                if (isEarlyRevision() || (boxAccepts && gGame->getCurrentPlayerInfo(s).mIcon == 0)) {
                    mShown = false;
                    return zone;
                }
            }
            return eNothing;
        }
    }
    if (released && mCarrier == c) {
        mHeld = false;
    }
    return eNothing;
}

void VelbinProfileSignPost::render() {
    if (!mShown) {
        return;
    }
    CSaveFogEnable fog;
    CSavePolyType poly;
    CSaveDestBlend dest;
    // These two values are put back by hand at the end, so a return added in between would leak
    // them into later drawing.
    const int blend = CMini3D::blendFlag;
    const ESourceBlend src = CMini3D::srcBlend;
    CMini3D::blendFlag = 1;
    CMini3D::setFogEnable(0);
    CMini3D::setPolyType(96);
    CMini3D::setSrcBlend(ESourceBlend(0));
    CMini3D::setDestBlend(0);

    const float w = mHighlighted ? kBoardBigW : kBoardW, h = mHighlighted ? kBoardBigH : kBoardH;
    CMini3D::instance(mCurOrient, mCurPos);
    drawBothSides(VelbinGlobalAssets::get(VelbinGlobalAsset::Image::UiSign), -w / 2.0f, 0.0f, w / 2.0f, h);
    CMini3D::instanceRestore();
    // A picture number outside the pictures shows none.
    if (textureStruct* picture = gGame->getProfile(int(mProfile)).getPlayerProfilePic()) {
        const float lift = mHighlighted ? kPictureBigLift : kPictureLift;
        const float s = mHighlighted ? kPictureBigSize : kPictureSize;
        CMini3D::instance(mCurOrient, mCurPos + CVector(0.0f, lift, 0.0f));
        drawBothSides(picture, -s / 2.0f, 0.0f, s / 2.0f, s);
        CMini3D::instanceRestore();
    }
    CMini3D::setSrcBlend(src);
    CMini3D::blendFlag = blend;
}
