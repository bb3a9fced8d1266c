// The players' pointer nets (see velbin_input_models.h).
#include "game/tower/velbin_input_models.h"

#include "engine/game/game.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/math/quat.h"
#include "engine/media/anim/deformable_model.h"
#include "engine/media/anim/skeleton.h"
#include "engine/media/effects/flarion.h"
#include "engine/render/mini3d.h"
#include "engine/render/render_context.h"
#include "engine/scene/display_list.h"
#include "engine/scene/game_view.h"
#include "game/core/asset_names.h"
#include "game/core/draw_2d.h"
#include "game/core/level_helpers.h"
#include "game/core/nettable_pool.h"
#include "game/core/velbin_events.h"
#include "game/core/velbin_input.h"
#include "game/core/velbin_stats.h"
#include "game/screens/base_screen.h"
#include "game/screens/screen_mgr.h"
#include "game/tower/velbin_platform.h"
#include "game/tower/velbin_tower.h"

#include <cmath>
#include <cstring>
#include <new>

namespace {

// Places a player's net on the pointer ray, tests it on screen against the nettable pool and pours
// the catch out in a corner zone. setup comes first and needs mPlayer already set, since it picks
// the models by player and looks up the tower. process then writes pos, mOrient and the trailing
// part positions, which the glow, the catch test and renderLast read. A catch changes gVelbinStats
// and raises an event; eStatShapesInNet is the count that dumpShapes later reads and clears.
// mEffect holds the glow's handle, with 0 for none.
constexpr float kNetRate = 10.0f;        // per second, of the distance and the rim parts
constexpr float kNetTilt = 0.34906584f;  // 20 degrees about the net's own x axis
constexpr float kRimRadius = 2.0f;       // world units from the net's centre to its rim
constexpr float kYoungShapeAge = 0.25f;  // a shape younger than this slips through
constexpr float kOtherEffectGap = 0.45f; // seconds between effects of non-shape catches
constexpr int kPenaltyShapes = 3;
constexpr float kDumpLeft = 0.0f, kDumpTop = 85.0f, kDumpRight = 81.0f, kDumpBottom = 176.0f;
constexpr int kTowerResultsScreen = 13;
constexpr int kRaceResultsScreen = 23;

// Added to the sort distances of the net's effects' display-list nodes.
const float theNetEffectSortBias = 1000.0f;
// Far above the bias of the net's other effects. Both biases need static storage, because
// withSortBias hands out their addresses.
const float thePourEffectSortBias = 99999.0f;

const char* towerEffect(TowerGameTypeAsset::Effect::EName effect) {
    return TowerGameTypeAsset::Effect::GetFileName(effect);
}

void netEffectSortBias(CDisplayList&, CDisplayListNode* node, void* data) {
    if (node && data) {
        node->sortBias = *static_cast<const float*>(data);
    }
}

// The effect's nodes take the bias from now on; a handle of 0 takes nothing.
int withSortBias(int handle, const float& bias) {
    // The callback is given the address of bias, not its value, so bias must outlive the effect.
    // The constants above do; a local or a temporary would leave a dangling pointer.
    gFlarion->setEffectSetupDisplayListChainDataCallback(handle, netEffectSortBias, const_cast<float*>(&bias));
    return handle;
}

// The world rotation that takes unit vector a onto unit vector b.
CMatrix inputModelsRotationBetween(const CVector& a, const CVector& b) {
    CMatrix m;
    const CVector axis = a.crossProduct(b);
    // For unit vectors c is the cosine of the angle and the axis's length is its sine, so atan2
    // covers the whole range from 0 to half a turn. Taking x onto y gives a length of 1 and c = 0,
    // hence 90 degrees.
    const float c = a * b;
    // Parallel vectors have a cross product near zero, which is no axis to turn about, so equal
    // and opposite directions are handled apart.
    if (axis.length() < 1e-6f) {
        if (c > 0.0f) {
            m.identity();
        } else {
            // Opposite: half a turn about any axis across a.
            const CVector across = std::fabs(a.x) < 0.9f ? a.crossProduct(CVector(1.0f, 0.0f, 0.0f))
                                                         : a.crossProduct(CVector(0.0f, 1.0f, 0.0f));
            m.fromQuatL2P(quatRotAxis(3.14159265f, across));
        }
        return m;
    }
    m.fromQuatL2P(quatRotAxis(std::atan2(axis.length(), c), axis));
    return m;
}

// m turned by angle about its own axis.
CMatrix inputModelsTurnedAboutOwnAxis(const CMatrix& m, float angle, const CVector& bodyAxis) {
    CMatrix r;
    r.fromQuatL2P(quatRotAxis(angle, bodyAxis));
    CMatrix out;
    // r is the right-hand operand, so it acts in m's own frame. Swapping the two would turn m
    // about a world axis instead.
    matrixConcatonate(&out, m, r);
    return out;
}

bool isScreenResults() {
    VelbinBaseScreen* overlay = gVelbinScreenMgr ? gVelbinScreenMgr->getCurrentOverlay() : nullptr;
    // Without a manager or an overlay the type is -1, which matches neither results screen.
    const int type = overlay ? int(overlay->getType()) : -1;
    return type == kTowerResultsScreen || type == kRaceResultsScreen;
}

} // namespace

bool isNetRayUsable(const CVector& origin, const CVector& dir) {
    // The test is on the squared length, so lengths from about 0.9995 to 1.0005 pass. A NaN in dir
    // fails the comparison and the ray is refused.
    return isValidPosition(origin) && std::fabs(dir * dir - 1.0f) < 0.001f;
}

ENTITY_CLASS_RECORD(VelbinInputModels, CActor, &VelbinInputModels::CreateFunc, nullptr, 1,
                    int(sizeof(VelbinInputModels)));
ENTITY_CLASS_REGISTRATION(VelbinInputModels);

CEntity* VelbinInputModels::CreateFunc() {
    // Gives null when memory runs out instead of throwing.
    return new (std::nothrow) VelbinInputModels;
}

VelbinInputModels::VelbinInputModels() : mPart1Pos(0.0f, 0.0f, 0.0f), mPart2Pos(0.0f, 0.0f, 0.0f) {
    mOrient.identity();
}

VelbinInputModels::~VelbinInputModels() {
    // The glow is an effect of its own and would outlast the actor, so it is ended here. gFlarion
    // may already be gone at shutdown, hence the test.
    if (mEffect != 0 && gFlarion) {
        gFlarion->killEffect(mEffect);
    }
}

bool VelbinInputModels::setup(String& error, CStrList& warnings) {
    const int level = gGame->getCurrentLevelIndex();
    // A level index outside the property table falls back to environment 0.
    const Velbin::EEnvironmentType env = level >= 0 && level < Velbin::LevelProperties.mCount
                                             ? Velbin::LevelProperties[level].mEnvType
                                             : Velbin::EEnvironmentType(0);
    // The number is added to the yellow model's enum value below, so the four colours of each part
    // must stay consecutive and in player order. A player outside 0 to 3 gets the first colour.
    const int player = mPlayer >= 0 && mPlayer < 4 ? mPlayer : 0;
    mNetPart1.setModelName(EnvironmentAsset::Model::GetFileName(
        env, EnvironmentAsset::Model::EName(EnvironmentAsset::Model::Net1Yellow + player)));
    mNetPart2.setModelName(EnvironmentAsset::Model::GetFileName(
        env, EnvironmentAsset::Model::EName(EnvironmentAsset::Model::Net2Yellow + player)));
    if (!mNetPart1.cache(error, warnings, true) || !mNetPart2.cache(error, warnings, true)) {
        GTFO("Couldn't cache net model... Why not?");
    }
    if (!CActor::setup(error, warnings)) {
        return false;
    }
    const char* own = getName();
    const bool second = own && std::strncmp(own, "MP", 2) == 0;
    // The dynamic_cast gives null if the actor found is no VelbinTower. setup still succeeds then,
    // and process does nothing while mTower is null.
    mTower = dynamic_cast<VelbinTower*>(gGameBase->findActorByName(second ? "MPVelbinTower0" : "VelbinTower0"));
    return true;
}

CVector VelbinInputModels::netPosition(const CVector& origin, const CVector& dir, const CVector& anchor, float dist,
                                       float cursorX, float anchorScreenX, float windowWidth) {
    const float reach = (origin - anchor).length();
    const float half = 0.5f * windowWidth;
    // k runs from -1 at the left edge to 1 at the right and is 0 in the middle. It is squared
    // below, so both sides push the net out equally.
    const float k = (cursorX - half) / half;
    // With the cursor right on the anchor's screen x, m is -0.025, which draws the net in by 2.5
    // percent of reach.
    const float m = std::fabs(cursorX - anchorScreenX) / CMini3D::screenCenterX - 0.025f;
    // With reach and dist 100, a window 640 wide, screenCenterX 320, the anchor at x 320 and the
    // cursor at 480: k is 0.5 and adds 25, m is 0.475 and adds 47.5, so the net sits 172.5 along
    // the ray.
    return origin + dir * dist + dir * (reach * k * k) + dir * (reach * m);
}

float VelbinInputModels::pourScale(int shapes) {
    // Three shapes give 2 * 3 / 5 = 1.2. Both branches give 2.0 at five, so the scale has no jump
    // there.
    return shapes >= 5 ? 2.0f : 2.0f * float(shapes) / 5.0f;
}

void VelbinInputModels::process(float dt) {
    if (!mTower || !mTower->mFinalizeInitDone) {
        return;
    }
    if (mModelKind == kModelNet) {
        placeNet(dt);
    }
    // Comes after placeNet so that the glow gets this frame's pos and orientation, not the last
    // frame's.
    updateGlow();
}

void VelbinInputModels::placeNet(float dt) {
    // The animation advances before the ray is tested, so it keeps playing while the pointer gives
    // no usable ray.
    if (mNetModel.isModelLoaded()) {
        mNetModel.advance(dt);
        mNetModel.poseToAnimation();
    }
    CVector o, d;
    gVelbinInput->getPointerRay(o, d, mPlayer);
    // Without a usable ray the net, its parts and mDist all stay as the last good frame left them.
    if (!isNetRayUsable(o, d)) {
        return;
    }
    CVector anchor(0.0f, 0.0f, 0.0f);
    // The override is given in the view's own frame, so it is rotated into the world and added to
    // the view's position. With neither an override nor a current platform, the anchor is the
    // world origin.
    if (mTower->mUseNetFocusPositionOverride && gMainView) {
        anchor = gMainView->mPos + GenMatrix(gMainView->mOrient).xformB2I(mTower->mNetFocusPositionOverride);
    } else if (VelbinPlatform* platform = mTower->curPlatform()) {
        anchor = platform->pos;
    }
    const float reach = (o - anchor).length();
    // Eases mDist towards reach by the fraction kNetRate * dt. With dt 0.02 the fraction is 0.2,
    // so a distance of 50 with reach 100 becomes 60. The net thus glides in depth when the anchor
    // changes instead of jumping.
    mDist = mDist * (1.0f - kNetRate * dt) + reach * (kNetRate * dt);
    CVector2D anchorScreen;
    WorldToScreen(anchor, anchorScreen, true);
    float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
    CMini3D::getWindow(&left, &top, &right, &bottom);
    const CVector n = netPosition(o, d, anchor, mDist, gVelbinInput->getX2D(mPlayer), anchorScreen.x, right - left);
    // An out-of-range result is dropped and the net keeps its last position; the orientation below
    // is still updated.
    if (isValidPosition(n)) {
        pos = n;
    }

    // Facing along the ray: the view's frame with its -y axis turned onto d, half a turn about
    // its own y, then tilted back.
    CMatrix view;
    view.identity();
    if (gMainView) {
        view = GenMatrix(gMainView->mOrient);
    }
    CMatrix turned;
    // The rotation is a world one, so it stands on the left of view. The two turns after it are
    // about the net's own axes and depend on this order.
    matrixConcatonate(&turned, inputModelsRotationBetween(view.getBodyYAxisInInertialSpace() * -1.0f, d), view);
    turned = inputModelsTurnedAboutOwnAxis(turned, 3.14159265f, CVector(0.0f, 1.0f, 0.0f));
    mOrient = inputModelsTurnedAboutOwnAxis(turned, kNetTilt, CVector(1.0f, 0.0f, 0.0f));
    const CVector f = mOrient.getBodyZAxisInInertialSpace();

    CVector centre(0.0f, 0.0f, 0.0f);
    // Without a loaded net model there is no tag to read, so centre stays zero and the branch
    // without the offset is taken.
    bool catching = true;
    if (mNetModel.isModelLoaded()) {
        mNetModel.getTagToBodyPos("center", &centre, nullptr, 0);
        catching = mNetModel.getCurrentAnimationPtr(0) == mNetModel.getAnimationPtr(2);
    }
    const float t = kNetRate * dt;
    // Part 1 eases towards a point 5 units from the net along f, and part 2 towards a point 4
    // units beyond part 1. At rest with no offset they sit 5 and 9 units out. Part 2 uses the part
    // 1 position just computed, so the order of the two lines matters.
    if (catching) {
        mPart1Pos = mPart1Pos + (pos + f * 5.0f - mPart1Pos) * t;
        mPart2Pos = mPart2Pos + (mPart1Pos + f * 4.0f - mPart2Pos) * t;
    } else {
        mPart1Pos = mPart1Pos + (pos - centre + f * 5.0f - mPart1Pos) * t;
        mPart2Pos = mPart2Pos + (mPart1Pos - centre + f * 4.0f - mPart2Pos) * t;
    }
    if (mNetModel.isModelLoaded()) {
        boundingBox = mNetModel.getGoodBoundingBox();
    }
}

void VelbinInputModels::updateGlow() {
    if (!mActive) {
        // The handle is cleared even when gFlarion is null, so that a later activation starts a
        // new glow rather than moving a stale one.
        if (mEffect != 0 && gFlarion) {
            gFlarion->killEffect(mEffect);
        }
        mEffect = 0;
        return;
    }
    if (!gFlarion) {
        return;
    }
    // The first active frame starts the effect at the current pose; later frames just move it.
    if (mEffect == 0) {
        mEffect = withSortBias(gFlarion->startEffect(towerEffect(TowerGameTypeAsset::Effect::UINet), pos, mOrient),
                               theNetEffectSortBias);
        return;
    }
    // While the open hand is shown the glow is moved to the tower's void point rather than ended,
    // so the same handle serves when the net returns.
    const bool handShown = gVelbinInput->showOpenHandCursorPrevFrameIsSet(mPlayer);
    gFlarion->setEffectPositionAndOrientation(mEffect, handShown ? mTower->theVoid() : pos, mOrient);
}

void VelbinInputModels::releaseGlow() {
    if (mEffect != 0 && gFlarion) {
        gFlarion->releaseEffect(mEffect);
    }
    // With the handle back at 0, the next updateGlow starts a fresh effect if mActive is set.
    mEffect = 0;
}

void VelbinInputModels::prepareRender(bool prepare) {
    if (mModelKind == kModelNet) {
        mNetPart1.prepareRender(prepare);
        mNetPart2.prepareRender(prepare);
    }
}

void VelbinInputModels::addToDisplayList(CDisplayList&) {
    // The net itself is drawn by renderLast, so the list argument is unused.
    if (!gVelbinInput->isCursorOnScreen(mPlayer) || mModelKind != kModelNet) {
        releaseGlow();
    }
}

void VelbinInputModels::renderLast() {
    if (isScreenResults() || !gVelbinInput->isCursorOnScreen(mPlayer) || mModelKind != kModelNet) {
        return;
    }
    CMini3D::clear(2);
    // Part 2, part 1 and the net are drawn in that order, each at its own position but with the
    // shared mOrient. Each instance call has its own restore, so that no pose carries over to the
    // next model.
    if (mNetPart2.getModelPtr()) {
        CMini3D::instance(mOrient, mPart2Pos);
        mNetPart2.render();
        CMini3D::instanceRestore();
    }
    if (mNetPart1.getModelPtr()) {
        CMini3D::instance(mOrient, mPart1Pos);
        mNetPart1.render();
        CMini3D::instanceRestore();
    }
    if (mNetModel.isModelLoaded()) {
        CMini3D::instance(mOrient, pos);
        SRenderContext context;
        context.reset();
        SDeformableModelRenderOptions options;
        options.setDefaults();
        mNetModel.render(context, options);
        CMini3D::instanceRestore();
    }
}

void VelbinInputModels::playNetAnimation(const char* name) {
    if (!mNetModel.isModelLoaded() || !mNetModel.getSkeletonPtr()) {
        return;
    }
    const int animation = mNetModel.getSkeletonPtr()->findAnimationByName(name);
    // A name the skeleton lacks is ignored and the current animation goes on.
    if (animation >= 0) {
        mNetModel.setAnimation(animation, 0.0f, 0.0f, 0);
    }
}

void VelbinInputModels::updateCollisionWithNet(float dt) {
    // Added before the catches, so kOtherEffectGap is measured with this frame's time included.
    mNetTimer += dt;
    CMatrix view;
    CMini3D::getViewOrientation(&view);
    const CVector e = view.getBodyXAxisInInertialSpace(); // across the view direction
    catchObjects(e);
}

void VelbinInputModels::catchObjects(const CVector& e) {
    CVector2D net, rim;
    // pos + e * kRimRadius is a rim point sideways to the view, so its distance on screen from the
    // net's centre is the net's radius in screen units. If either point can't be projected, both
    // the catches and the dump zone are skipped for this frame.
    if (!WorldToScreen(pos, net, false) || !WorldToScreen(pos + e * kRimRadius, rim, false)) {
        return;
    }
    const float netR2 = (rim.x - net.x) * (rim.x - net.x) + (rim.y - net.y) * (rim.y - net.y);
    CVector origin, dir;
    gVelbinInput->getPointerRay(origin, dir, mPlayer);
    for (int i = 0; i < gNettableObjectPool.count(); ++i) {
        const NettableObject& object = gNettableObjectPool[i];
        CVector2D at, edge;
        // The object's radius is projected in the same way as the net's, so both shrink with
        // distance.
        if (!WorldToScreen(object.mPos, at, false) || !WorldToScreen(object.mPos + e * object.mRadius, edge, false)) {
            continue;
        }
        const float r2 = (edge.x - at.x) * (edge.x - at.x) + (edge.y - at.y) * (edge.y - at.y);
        const float d2 = (at.x - net.x) * (at.x - net.x) + (at.y - net.y) * (at.y - net.y);
        const float reach = (object.mPos - origin).length();
        const bool young = object.mType == eNettableShape && object.mAge >= 0.0f && object.mAge < kYoungShapeAge;
        // The squared radii are added, not the radii: 30 and 40 give 900 + 1600 = 2500, so the
        // centres must be under 50 apart, where touching circles would allow 70. The reach limits
        // are world distances from the ray's origin, and a negative mMaxDist means no far limit.
        // Bit mPlayer of the mask must be set, so player 2 needs the value 4.
        if (!(d2 < netR2 + r2) || (object.mMaxDist >= 0.0f && reach > object.mMaxDist) || reach < object.mMinDist ||
            young || !(object.mPlayerMask & (1u << mPlayer))) {
            continue;
        }
        switch (object.mType) {
        case eNettableShape:
            gVelbinStats.incStat(eStatShapesNetted, 1, mPlayer);
            gVelbinStats.incStat(eStatShapesInNet, 1, mPlayer);
            // The kind is stored plus one, so shape 0 is recorded as 1.
            gVelbinStats.setStat(eStatLastCaughtShapeKindThisFrame, int(object.mShape) + 1, mPlayer);
            if (object.mPlayEffect && gFlarion) {
                const int h = withSortBias(
                    gFlarion->startEffect(towerEffect(TowerGameTypeAsset::Effect::ShapeNetted), pos, mOrient),
                    theNetEffectSortBias);
                gFlarion->setEffectCodeInput(h, "colorFromCode", Velbin::GetShapeColor(object.mShape));
            }
            break;
        case eNettablePenalty:
            // Takes up to three netted shapes but stops at zero: a player with two loses two.
            // eStatShapesInNet is left alone, so a penalty does not change what the net will pour.
            for (int k = 0; k < kPenaltyShapes && gVelbinStats.getStat(eStatShapesNetted, mPlayer) >= 1; ++k) {
                gVelbinStats.incStat(eStatShapesNetted, -1, mPlayer);
            }
            break;
        case eNettableOther:
            // The gap limits just the effect; the rumble, event and animation below follow every
            // catch. After a reset the timer is 0, so further catches of this kind in the same
            // frame start no effect.
            if (mNetTimer >= kOtherEffectGap) {
                mNetTimer = 0.0f;
                if (object.mPlayEffect && gFlarion) {
                    withSortBias(
                        gFlarion->startEffect(towerEffect(TowerGameTypeAsset::Effect::ShapeNetted), pos, mOrient),
                        theNetEffectSortBias);
                }
            }
            break;
        }
        vibrateWiimote(mPlayer, 1.1f, 1.1f, 0.05f);
        const VelbinEvent caught = {eVelbinEventNetCaught, mPlayer, object.mId, 0, 0, 2};
        gVelbinEvents.triggerEvent(caught, false);
        playNetAnimation("UINetNewIdle1");
    }
    // Pouring is possible with no tower or with HUD type 0 or 4, and the net's centre must be
    // inside the zone. The test follows the catches, so a shape caught this frame within the zone
    // is poured at once.
    if ((mTower && mTower->mAlternateHUDType != 0 && mTower->mAlternateHUDType != 4) ||
        !PointInQuad(net.x, net.y, kDumpLeft, kDumpTop, kDumpRight, kDumpBottom)) {
        return;
    }
    dumpShapes();
}

void VelbinInputModels::dumpShapes() {
    // Read before the statistic is cleared below, since both the effect's scale and the dumped
    // count depend on it.
    const int shapes = gVelbinStats.getStat(eStatShapesInNet, mPlayer);
    if (shapes < 1) {
        return;
    }
    playNetAnimation("UINetNewDumpShapes");
    if (gFlarion) {
        CMatrix view;
        CMini3D::getViewOrientation(&view);
        withSortBias(
            gFlarion->startEffect(towerEffect(TowerGameTypeAsset::Effect::UINetPour), pos, view, pourScale(shapes)),
            thePourEffectSortBias);
    }
    // Half the shapes are counted, with the fraction cut off: 5 add 2 and a single one adds 0.
    gVelbinStats.incStat(eStatShapesDumpedFromNet, int(0.5f * float(shapes)), -1);
    gVelbinStats.clearStat(eStatShapesInNet, -1);
}

bool VelbinTower::getCursorDepthPoint(CVector& point) const {
    const VelbinPlatform* platform = curPlatform();
    // Without a current platform point is left untouched, so the caller must check the result
    // before using it.
    if (!platform) {
        return false;
    }
    point = platform->pos;
    return true;
}

void VelbinTower::setInputModelKind(int player, int kind) {
    // A player out of range or without a model is ignored. kind is stored unchecked; placing and
    // drawing compare it with kModelNet, so other values show no net.
    if (player >= 0 && player < kMaxControllers && mInputModels[player]) {
        mInputModels[player]->mModelKind = kind;
    }
}
