// What the tower draws for the whole tower: the stacks, the butterflies, the thrown hammers, the
// slot and platform selection rings, the shape paths, the attack character, and the 2D parts of the level view
// drawn after the scene (see velbin_tower.h).
//
// The rings' and paths' display-list nodes carry small plain snapshots of what their callbacks
// draw, taken when the list is built: the list's arena is small (0x80000 bytes), and a tower or a
// widget with a virtual table is no byte copy to draw from.
#include "engine/game/game.h"
#include "engine/ground/math/matrix.h"
#include "engine/ground/os/revision.h"
#include "engine/media/anim/deformable_model.h"
#include "engine/render/mini3d.h"
#include "engine/render/model.h"
#include "engine/render/vertex_types.h"
#include "engine/scene/display_list.h"
#include "engine/scene/game_view.h"
#include "game/core/asset_sets.h"
#include "game/core/draw_2d.h"
#include "game/core/level_helpers.h"
#include "game/core/level_table.h"
#include "game/core/spline_segment.h"
#include "game/core/velbin_input.h"
#include "game/screens/base_screen.h"
#include "game/screens/screen_mgr.h"
#include "game/screens/velbin_overlay.h"
#include "game/tower/tower_vectors.h"
#include "game/tower/velbin_platform.h"
#include "game/tower/velbin_tower.h"
#include "game/ui/language_str_map.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr int kDrawNodeFlags = kNodeTransparent;
constexpr float kDrawRingHalf = 9.5f;            // the ring is a 19 x 19 square
// The two texture coordinates are 255/256 and 1/256, which keeps the sampling just inside the
// image's edges.
constexpr float kDrawRingUVCentre = 0.99609375f; // the texture holds one quarter of the ring
constexpr float kDrawRingUVCorner = 0.00390625f;
constexpr float kDrawAttackCharacterTime = 4.0f; // seconds it stays drawn
constexpr float kDrawPromptBelow = 0.55f;        // the shooter prompt and the co-op bar hang this far below
constexpr float kDrawPromptSize = 64.0f;
constexpr float kDrawButtonSize = 48.0f;
constexpr int kDrawTitleNameSize = 128;
constexpr unsigned kDrawTitleColour = 0xFFFE8828u;
constexpr unsigned kDrawTitleShadow = 0xFF751729u;
constexpr float kDrawTitleScale = 6.0f;
constexpr int kDrawTitleOutline = 2;
constexpr float kDrawHammerSortBias = 1000.0f; // added to a flying hammer's sort distance

CMatrix drawMatrix(const CQuat& q) {
    CMatrix m;
    m.fromQuatL2P(q);
    return m;
}

bool drawScreenSaver() {
    return gGame && gGame->isDebugFlagSet(eDebugFlagScreenSaverMode);
}

// The nodes' callbacks: each draws the snapshot its node holds, nothing without one.
void RenderSlotSelectionRing(SDisplayListCallbackInfo* info) {
    // The callback reads the node's own data and not the tower, so what it draws is the state at
    // the time the list was built.
    if (const auto* ring = static_cast<const VelbinSSR::SDrawValues*>(info->node->userData)) {
        VelbinSSR::render(*ring);
    }
}

void RenderPlatformSelectionRing(SDisplayListCallbackInfo* info) {
    if (const auto* ring = static_cast<const VelbinTower::SPlatSelRingSnapshot*>(info->node->userData)) {
        VelbinTower::renderPlatSelRing(*ring);
    }
}

void RenderShapePaths(SDisplayListCallbackInfo* info) {
    if (const auto* paths = static_cast<const VelbinTower::SShapePathsSnapshot*>(info->node->userData)) {
        VelbinTower::renderShapePaths(*paths);
    }
}

// The bonus test is a range over the enum, so it depends on the bonus states staying contiguous
// from eBonusPrep to eBonusResults; a state inserted between them hides the marker too.
bool drawHidesMarker(int state) {
    return state == VelbinTower::ePostGameLostWaitForCollapse || state == VelbinTower::ePostGameLostIdle ||
           (state >= VelbinTower::eBonusPrep && state <= VelbinTower::eBonusResults);
}

} // namespace

void VelbinTower::prepareRender(bool prepare) {
    mStackMgr.prepareRender(prepare);
}

void VelbinTower::basicDisplayListCallback(SDisplayListCallbackInfo*, void*) {}

VelbinTower::SPlatSelRingSnapshot VelbinTower::platSelRingSnapshot() const {
    return {mShapePathMarkerPos, mShapePathMarkerUp};
}

// Gathers by value what the path callback needs, ring by ring. The tower itself goes in as a plain
// pointer, so it has to stay alive until the list has been drawn.
VelbinTower::SShapePathsSnapshot VelbinTower::shapePathsSnapshot() const {
    SShapePathsSnapshot paths;
    std::memset(&paths, 0, sizeof(paths));
    paths.mMarkerPos = mShapePathMarkerPos;
    paths.mMarkerUp = mShapePathMarkerUp;
    for (int r = 0; r < kNumSlotRecords; ++r) {
        paths.mRings[r] = mSlotRecords[r];
        paths.mDots[r] = mShapePathDots[r];
        paths.mColour[r] = mShapePathColour[r];
        paths.mShape[r] = mShapePathShape[r];
    }
    const bool rising = mState == eRising || mState == eSwitchToRising;
    paths.mFirstPlatform = rising ? mCurPlatformIdx + 1 : mCurPlatformIdx;
    // The count includes both end platforms: with mCurPlatformIdx 12 and mVisiblePlatformIdx 9 it
    // is 3 + 1 = 4, and with equal indices it is 1. While rising, the walk starts one platform
    // further on, at 13, and steps by -1 instead of 1.
    const int apart = mCurPlatformIdx - mVisiblePlatformIdx;
    paths.mNumPlatforms = (apart < 0 ? -apart : apart) + 1;
    paths.mStep = rising ? -1 : 1;
    paths.mTower = this;
    const CGameView* view = getCurrentViewForCineCams();
    // Without a current view the orientation the renderer holds at this moment is used.
    paths.mViewOrient = view ? view->mOrient : CMini3D::getViewOrientation();
    return paths;
}

// Builds the tower's part of the scene list. Each list.instance call is matched by an
// instanceRestore, since an unmatched one would leave its transform on the nodes added after it.
// The early returns leave mSuppressSlotRings as it is.
void VelbinTower::addToDisplayList(CDisplayList& list) {
    if (drawScreenSaver()) {
        return;
    }
    mStackMgr.addToDisplayList(list);

    // The tower's box is swapped for the giant one just while its own node is added, and put back
    // at once so that other users of boundingBox still see the tower's real extent.
    const CBoundingBox3D ownBox = boundingBox;
    boundingBox = GetGiantBox();
    addBasicCallbackToDisplayList(list, kDrawNodeFlags, 0, nullptr, true);
    boundingBox = ownBox;

    if (mNumPlatforms <= 0) {
        return;
    }

    SDeformableModelRenderOptions creatureOptions;
    creatureOptions.setDefaults();
    // The stage's slot count is capped by the size of mButterflies, so a stage with more slots
    // does not read past the array.
    for (int b = 0; b < mStage.mNumSlots && b < kNumButterflies; ++b) {
        const Butterfly& fly = mButterflies[b];
        if (fly.mState == Butterfly::eParked || !mButterflyModel.isModelLoaded()) {
            continue;
        }
        list.instance(fly.mPosition, GenMatrix(fly.mOrientation));
        mButterflyModel.addToDisplayList(list, creatureOptions);
        list.instanceRestore();
    }

    addThrownHammersToDisplayList(list);

    if (!mSuppressSlotRings) {
        for (const VelbinSSR& ring : mSSRs) {
            // The node is given the address and size of the plain draw values, not of the ring
            // object, as RenderSlotSelectionRing expects to find exactly that structure.
            list.addNode(GetGiantBox(), RenderSlotSelectionRing, kDrawNodeFlags, int(sizeof(VelbinSSR::SDrawValues)),
                         &ring.drawValues());
        }
    }

    if (!drawHidesMarker(mState)) {
        // A copy is normalised, so the stored marker direction stays as it was. The rotation then
        // carries the Y axis onto it, which lays the flat ring square to the marker's up
        // direction.
        CVector up = mShapePathMarkerUp;
        up.normalize();
        list.instance(mShapePathMarkerPos, drawMatrix(quatRotVectorIntoVector(kUnitVectorY, up)));
        const VelbinPlatform* inPlay = curPlatform();
        const SPlatSelRingSnapshot ring = platSelRingSnapshot();
        // The ring's node uses the bounding box of the platform in play, or the giant box when
        // there is none. The snapshot is a local variable, so the list has to take its bytes
        // during this call.
        list.addNodeNoTrivialReject(inPlay ? inPlay->getBoundingBox() : GetGiantBox(), RenderPlatformSelectionRing,
                                    kDrawNodeFlags, int(sizeof(ring)), &ring);
        list.instanceRestore();
        const SShapePathsSnapshot paths = shapePathsSnapshot();
        list.addNodeNoTrivialReject(GetGiantBox(), RenderShapePaths, kDrawNodeFlags, int(sizeof(paths)), &paths);
    }
    // The suppression holds for one list build; whoever wants the rings hidden for longer has to
    // set it again before each one.
    mSuppressSlotRings = false;
    gVelbinInput->addToDisplayList(list);

    // A model that did not load is not drawn: drawing it would stop the program.
    if (mAttackCharacter.mTimer <= kDrawAttackCharacterTime && mAttackCharacter.mModel.isModelLoaded()) {
        const CMatrix view = GenMatrix(mViewOrient);
        const CEulerAngles angles(mAttackCharacter.mAngles[0], mAttackCharacter.mAngles[1], 0.0f);
        CMatrix orient;
        matrixConcatonate(&orient, view, GenMatrix(angles));
        // The offset is turned by the view's orientation and added to the view's position, so the
        // character travels with the camera and does not stay at a fixed place in the tower.
        list.instance(mViewPos + view.xformB2I(mAttackCharacter.mCurOffset), orient);
        mAttackCharacter.mModel.addToDisplayList(list, creatureOptions);
        list.instanceRestore();
    }
}

// Without the hammer model nothing is drawn, though the hammers in mThrownHammers are left
// untouched.
void VelbinTower::addThrownHammersToDisplayList(CDisplayList& list) const {
    const CModel* hammer = VelbinEnvironmentAssets::get(EnvironmentAsset::Model::HammerG);
    if (!hammer) {
        return;
    }
    SModelRenderOptions options;
    options.setDefaults();
    for (int i = 0; i < mThrownHammers.mCount; ++i) {
        const ThrowingHammer& h = mThrownHammers[i];
        // The spin turns about the hammer's own X axis, so it comes before the orientation.
        list.instance(h.mPos, drawMatrix(h.mSpin * h.mOrientation));
        // Adding the model may yield no node, so the sort bias is set only on one that exists.
        if (CDisplayListNode* node = hammer->addToDisplayList(list, nullptr, options)) {
            node->sortBias = kDrawHammerSortBias;
        }
        list.instanceRestore();
    }
}

void VelbinTower::renderPlatSelRing() {
    renderPlatSelRing(platSelRingSnapshot());
}

// The snapshot is not read here. The vertices are laid out around the origin in the XZ plane, and
// the instance transform set in addToDisplayList moves them to the marker. A direct call draws
// under whatever transform is current.
void VelbinTower::renderPlatSelRing(const SPlatSelRingSnapshot&) {
    textureStruct* image = VelbinGameTypeAssets::get(TowerGameTypeAsset::Image::PlatformSelectionRing);
    if (!image) {
        return;
    }
    // Every state word changed here is put back when these go out of scope.
    CSaveMultiTextureBlend keepBlendMode;
    CSaveCullMode keepCull;
    CSavePolyType keepPoly;
    CSaveDestBlend keepDest;
    CSaveFogEnable keepFog;
    // These three values have no scope guard: they are saved by hand and written back after
    // polyList. A return added in between would leak the changed blending and colour into later
    // drawing.
    const ESourceBlend keepSrc = CMini3D::srcBlend;
    const int keepBlending = CMini3D::blendFlag;
    const uint32_t keepColour = CMini3D::constantColorARGB;

    CMini3D::setDefaultMaterialStates();
    CMini3D::setCullMode(2);
    CMini3D::setDestBlend(0);
    CMini3D::setSrcBlend(ESourceBlend(0));
    CMini3D::blendFlag = 1;
    CMini3D::setFogEnable(0);
    CMini3D::setPolyType(0x60);
    CMini3D::texture(image, ETextureStage(0));

    // Four quadrants, each mapping the quarter image with the ring's centre at the origin,
    // mirrored from quadrant to quadrant.
    SD3DLVertex v[16];
    unsigned short indices[24];
    const float signs[4][2] = {{1.0f, 1.0f}, {-1.0f, 1.0f}, {-1.0f, -1.0f}, {1.0f, -1.0f}};
    // In quadrant 1, for example, the signs are -1 and 1, so corner 2 becomes vertex 6 at (-9.5,
    // 0, 9.5) with both texture coordinates at 1/256. Quadrants 0 and 2 wind one way and 1 and 3
    // the other, so a cull mode that drops one winding would lose half the ring.
    for (int q = 0; q < 4; ++q) {
        const float sx = signs[q][0];
        const float sz = signs[q][1];
        const float corners[4][2] = {{0.0f, 0.0f}, {sx, 0.0f}, {sx, sz}, {0.0f, sz}};
        for (int c = 0; c < 4; ++c) {
            SD3DLVertex& out = v[q * 4 + c];
            out.x = corners[c][0] * kDrawRingHalf;
            out.y = 0.0f;
            out.z = corners[c][1] * kDrawRingHalf;
            out.reserved = 0;
            out.color = 0xFFFFFFFFu;
            out.specular = 0;
            out.u = corners[c][0] != 0.0f ? kDrawRingUVCorner : kDrawRingUVCentre;
            out.v = corners[c][1] != 0.0f ? kDrawRingUVCorner : kDrawRingUVCentre;
        }
        // Each quad is split along the diagonal from the ring's centre: quadrant 1 has base 4 and
        // the triangles 4, 5, 6 and 4, 6, 7.
        const unsigned short base = static_cast<unsigned short>(q * 4);
        const unsigned short quad[6] = {
            base, static_cast<unsigned short>(base + 1), static_cast<unsigned short>(base + 2),
            base, static_cast<unsigned short>(base + 2), static_cast<unsigned short>(base + 3)};
        std::memcpy(indices + q * 6, quad, sizeof(quad));
    }
    // The last argument is the number of triangles, 24 indices / 3 = 8, and not the number of
    // indices.
    CMini3D::polyList(v, 16, indices, 8);

    CMini3D::setSrcBlend(keepSrc);
    CMini3D::blendFlag = keepBlending;
    CMini3D::constantColorARGB = keepColour;
}

// Yields an image number, or -1 for no prompt. The shooter has to be the platform just before the
// one in play and may not be platform 0, so the prompt needs mCurPlatformIdx to be at least 2.
// mBlinkOn switches between the two images.
int VelbinTower::shooterPromptImage() const {
    const VelbinPlatform* inPlay = curPlatform();
    const VelbinPlatform* above = getPlatform(mCurPlatformIdx - 1);
    if (!inPlay || !above || mCurPlatformIdx - 1 < 1 || !above->mIsShooter || inPlay->mShooterState != 2) {
        return -1;
    }
    return mBlinkOn ? TowerGameTypeAsset::Image::UiWiimoteControlPad
                    : TowerGameTypeAsset::Image::UiWiimoteControlPadDownPressed;
}

// Draws the flat parts in sequence, so a later one lands on top of an earlier one where they
// overlap. The title has to be handled before mSAShowing is cleared further down, because
// renderStartupTitle stays silent while that flag is set.
void VelbinTower::renderLast() {
    if (drawScreenSaver()) {
        return;
    }
    renderStartupTitle();
    renderCoopProgressBar();
    gGame->renderCineBars();

    if (mCurSA >= 0 && mCurSA < kNumScriptedAnims) {
        mScriptedAnims[mCurSA].render(-1.0f);
    }

    const int prompt = shooterPromptImage();
    if (prompt >= 0) {
        const VelbinPlatform* shooter = getPlatform(mCurPlatformIdx - 1);
        CVector2D at;
        textureStruct* image = VelbinGameTypeAssets::get(TowerGameTypeAsset::Image::EName(prompt));
        // The prompt is skipped when its image is absent or when WorldToScreen reports no usable
        // position, in which case the contents of at are not used.
        if (image && VelbinTowerMath::WorldToScreen(shooter->pos - shooter->mCurUp * kDrawPromptBelow, at, false)) {
            DrawQuad(*image, at.x, at.y, kDrawPromptSize, kDrawPromptSize, 0xFFFFFFFFu, eHAlignCenter, eVAlignTop, 0.0f,
                     true);
        }
    }

    renderTargetCursors();

    if (mSAShowing) {
        if (textureStruct* button = VelbinGlobalAssets::get(VelbinGlobalAsset::Image::UiWiimoteButtonA)) {
            float left = 0.0f;
            float top = 0.0f;
            float right = 0.0f;
            float bottom = 0.0f;
            getSafeFrameCoordinates(left, top, right, bottom);
            // The right and bottom alignment puts the button's corner on the safe frame's corner,
            // so the picture extends inwards from there.
            DrawQuad(*button, right, bottom, kDrawButtonSize, kDrawButtonSize, 0xFFFFFFFFu, eHAlignRight, eVAlignBottom,
                     0.0f, true);
        }
        // Cleared after each drawing, so the button shows again only if the flag has been set anew
        // by then.
        mSAShowing = false;
    }
    renderInputModelOverlays();
}

void VelbinTower::renderStartupTitle() {
    const int level = gGame->getCurrentLevelIndex();
    // The title gives way to a scripted animation, a story or a paused screen. The level index is
    // checked here because it is used below to index the level table.
    if (mState != eTowerStartup || mSAShowing || mStoryShowing || isGameScreenPaused() || !gVelbinOverlay ||
        level < 0 || level >= Velbin::LevelProperties.mCount) {
        return;
    }
    char number[32];
    getLevelNumberInEnvDashLevelFormat(number, level);
    const int nameId = Velbin::LevelProperties[level].mNameStringID;
    char name[kDrawTitleNameSize + 1];
    // A name longer than 128 bytes is cut off and still terminated.
    std::snprintf(name, sizeof(name), "%s",
                  static_cast<const char*>(Velbin::Text.translateSIDToLocalizedKAVString(nameId)));
    // Large enough for both strings in full: at most 31 + 2 + 128 characters and the terminator
    // make 162, and the buffer holds 163.
    char title[sizeof(number) + sizeof(name) + 2];
    std::snprintf(title, sizeof(title), "%s  %s", number, name);
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
    CMini3D::getWindow(&left, &top, &right, &bottom);
    // Half the window's width and height give the position, so 1280 x 720 puts the text at 640,
    // 360. The scale follows mStartupPulse: a pulse of 0.5 gives 3.
    gVelbinOverlay->addUnlocalizedTextWithShadow(Velbin::Text.getFont(nameId), title, 0.5f * (right - left),
                                                 0.5f * (bottom - top), kDrawTitleColour, kDrawTitleShadow,
                                                 kDrawTitleScale * mStartupPulse, EAnchorPoint(34), kDrawTitleOutline);
}

// The single test for whether the co-op bar appears, shared by renderCoopProgressBar and
// renderUICoop. Null means no bar, which is also the result when mVisiblePlatformIdx names no
// platform.
const VelbinPlatform* VelbinTower::coopBarPlatform() const {
    const int mode = gGame->getGameMode();
    // The results are an overlay over the tower game screen, as the tower opens them.
    const bool results = gVelbinScreenMgr && gVelbinScreenMgr->getOverlayType() == eScrTowerResults;
    if ((mode != 1 && mode != 2) || results || (mAlternateHUDType != 0 && mAlternateHUDType != 4)) {
        return nullptr;
    }
    return getPlatform(mVisiblePlatformIdx);
}

int VelbinTower::coopBarPlace() const {
    // The place counts the active controllers from the first player's.
    int controller = gGame->getFirstPlayerController();
    // If the active controllers run 0, 2, 3 and the local player is on 2, the second pass finds it
    // and the place is 1, not 2. The loop is bounded by kMaxControllers, so a player who is not
    // among them ends the search with -1.
    for (int step = 0; step < kMaxControllers; ++step) {
        if (controller == getLocalPlayerIndex()) {
            return step;
        }
        controller = gGame->getNextActivePlayerController(controller);
        // The early build steps over the end of the controller list to the first active one.
        if (isEarlyRevision() && controller == -1) {
            controller = gGame->getNextActivePlayerController(controller);
        }
    }
    return -1;
}

void VelbinTower::renderCoopProgressBar() {
    const VelbinPlatform* inView = coopBarPlatform();
    if (!inView) {
        return;
    }
    // renderUICoop fills in the bar and draws it itself, so returning here keeps it from being
    // drawn twice.
    if (isEarlyRevision()) {
        renderUICoop();
        return;
    }
    // The bar keeps these values between frames, so they are all refreshed from the platform in
    // view before render is called.
    mCoopProgressBar.mPlace = coopBarPlace();
    mCoopProgressBar.mAnchor = inView->pos - inView->mCurUp * kDrawPromptBelow;
    mCoopProgressBar.mIconOffset = inView->mPartyPlayCurrentPlayerOffset;
    mCoopProgressBar.mCamOrient = inView->mCamOrient;
    mCoopProgressBar.mCamPos = inView->mCamPos;
    mCoopProgressBar.render();
}
