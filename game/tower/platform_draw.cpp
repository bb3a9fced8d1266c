// The platform's models on the frame's display list: the base model and its decorations turned
// with the platform, then the clamshell blocks and drill holes over the slots, the pickup and the
// air mine (see velbin_platform.h).
#include "engine/game/game.h"
#include "engine/ground/math/matrix.h"
#include "engine/ground/math/quat.h"
#include "engine/ground/math/xform.h"
#include "engine/ground/memory/address_word.h"
#include "engine/ground/os/revision.h"
#include "engine/render/model.h"
#include "engine/render/model_instance.h"
#include "engine/scene/display_list.h"
#include "game/core/asset_sets.h"
#include "game/core/spline_segment.h"
#include "game/tower/velbin_platform.h"
#include "game/tower/velbin_tower.h"

#include <strings.h>

namespace {

constexpr float kDrawDegToRad = 0.017453292f;
constexpr float kDrawPi = 3.1415927f;
constexpr float kBoosterDrop = 1.0f; // feet a springboard's booster hangs below it
constexpr int kDrawVisible = 0x807;
constexpr int kDrawBasicPass = 1;
const CVector kDrawMinusX(-1.0f, 0.0f, 0.0f);

// A fixed pick per platform index, so a platform keeps its decoration from level to level.
unsigned constRand(int n) {
    return (unsigned(n) * 1103515245u + 12345u) & 0x7FFFFFFFu;
}

// Adds the model when the list's box test passes it; the node it was added as, null for none.
CDisplayListNode* drawModel(CDisplayList& list, const CModel* model) {
    if (!model || !(list.checkBox(model->getBoundingBox(), model->getDisplayListFlags(nullptr)) & kDrawVisible)) {
        return nullptr;
    }
    const SModelRenderOptions options;
    return model->addToDisplayList(list, nullptr, options);
}

// An environment model that environments without one fill with the placeholder.
void drawOptional(CDisplayList& list, EnvironmentAsset::Model::EName slot) {
    const char* name = gEnvironmentAssets.mModels[slot].getModelName();
    if (name && strcasecmp(name, "placeholder.smf") == 0) {
        return;
    }
    drawModel(list, VelbinEnvironmentAssets::get(slot));
}

void pushTransform(CDisplayList& list, const CQuat& rotation, const CVector& translation) {
    CXForm x = quat2xform(rotation);
    x.setTrans(translation);
    list.instance(x);
}

} // namespace

int VelbinPlatform::addPlatformToDisplayList(CDisplayList& list) {
    if (!mIsInitialised || mIsInvisible || (gGame && gGame->isDebugFlagSet(eDebugFlagScreenSaverMode))) {
        return 0;
    }
    int result = 0;
    pushTransform(list, mCurOrientation, pos);
    // The early build has no switch that hides the base model. The result is the base model's
    // own, its node's address in the console's 32-bit word.
    if (isEarlyRevision() || !mPlatformDoesNotDraw) {
        result = int(addressToWord(drawModel(list, getBaseModel())));
    }
    if (mIsBooster) {
        const bool turned = mIsSpringBoard;
        if (turned) {
            CXForm local;
            local.setupLocalToParent(CVector(0.0f, -kBoosterDrop, 0.0f), CEulerAngles(kDrawPi, 0.0f, 0.0f));
            list.instance(local);
        }
        drawOptional(list, EnvironmentAsset::Model::Booster);
        if (turned) {
            list.instanceRestore();
        }
    }
    if (mType == eFlipping) {
        drawOptional(list, EnvironmentAsset::Model::Placeholder4);
    }
    if (TDS() >= 1) {
        drawOptional(list, EnvironmentAsset::Model::Placeholder5);
    }
    if (mType == eTrampolineStart || mType == eTrampolineStop) {
        drawOptional(list, EnvironmentAsset::Model::PlatButterfly);
    }
    // A decorator named but not loaded is not drawn: drawing it would stop the program.
    const CModelInstance* deco = mOwnerTower ? &mOwnerTower->mLevelPlatformDeco : nullptr;
    if (deco && deco->getModelName()[0] && deco->getModelPtr() &&
        (list.checkBox(deco->getBoundingBox(), deco->getDisplayListFlags()) & kDrawVisible)) {
        deco->addToDisplayList(list, SModelRenderOptions());
    }
    const EnvironmentAsset::Model::EName decorations[3] = {EnvironmentAsset::Model::Placeholder7,
                                                           EnvironmentAsset::Model::Placeholder8,
                                                           EnvironmentAsset::Model::Placeholder9};
    drawOptional(list, decorations[constRand(mPlatformIdx) % 3]);
    list.instanceRestore();

    const int n = numSlots() < kMaxSlots ? numSlots() : kMaxSlots;
    const CQuat upTurn = quatRotVectorIntoVector(kUnitVectorY, mCurUp);
    if (mType == eClamshell) {
        const CQuat open = quatRotAxis(kDrawDegToRad * (90.0f - mClamAngle), kDrawMinusX);
        for (int k = 0; k < n; ++k) {
            CVector dir = getCurPlatformSlotPos(PlatformSlot(k)) - pos;
            dir.normalize();
            const CVector offset = mCurUp * kClamHingeHeight + dir * kClamShellLength;
            const CQuat turn =
                quatRotAxis(kDrawDegToRad * float(getCurAngle() + GetAngle(k, numSlots())), kUnitVectorY);
            pushTransform(list, open * turn * upTurn, pos + offset);
            drawModel(list, VelbinEnvironmentAssets::get(EnvironmentAsset::Model::ClamBlock));
            list.instanceRestore();
        }
    }
    if (mType == eDrillable) {
        const CModel* hole = VelbinEnvironmentAssets::get(EnvironmentAsset::Model::DrillHole);
        const float holeHeight = hole ? hole->getBoundingBox().max.y - hole->getBoundingBox().min.y : 0.0f;
        for (int k = 0; k < n; ++k) {
            float top = 0.0f;
            float bottom = 0.0f;
            mDrillableBlockers[k].getSpanForAirspace(RadialPos(k), top, bottom);
            if (top == 0.0f) {
                continue; // drilled through
            }
            pushTransform(list, upTurn, getCurPlatformSlotPos(PlatformSlot(k)) + mCurUp * (top - holeHeight));
            drawModel(list, hole);
            list.instanceRestore();
        }
    }
    if (pickupIsActive()) {
        list.instance(getPickupXForm());
        drawModel(list, VelbinGameTypeAssets::get(TowerGameTypeAsset::Model::BonusStar));
        list.instanceRestore();
    }
    if (hasActiveAirMine()) {
        CVector at;
        CEulerAngles facing;
        getLocalAirMinePosAndOrient(at, facing);
        list.instance(at, GenMatrix(facing));
        drawModel(list, VelbinGameTypeAssets::get(TowerGameTypeAsset::Model::AttackMine));
        list.instanceRestore();
    }

    const CBoundingBox3D ownBox = boundingBox;
    boundingBox = GetGiantBox();
    addBasicCallbackToDisplayList(list, kDrawBasicPass, 0, nullptr, true);
    boundingBox = ownBox;
    return result;
}
