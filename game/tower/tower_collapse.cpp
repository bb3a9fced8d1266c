// The collapse of a lost tower (see velbin_tower.h): every platform still seen is hidden and a
// rigid body carrying the platform's base model takes its place, kicked upward and fading away.
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/math/matrix.h"
#include "engine/ground/math/random.h"
#include "engine/objects/physobj/physics_object_base.h"
#include "game/tower/velbin_physics_model.h"
#include "game/tower/velbin_platform.h"
#include "game/tower/velbin_tower.h"

namespace {

constexpr const char* kCollapseDefinition = "Platform.phys2";
constexpr float kCollapseLift = 4.0f;     // the kick's upward part
constexpr float kCollapseScatter = 0.33f; // its random part
constexpr float kCollapseFadeTime = 7.0f; // seconds

} // namespace

void VelbinTower::towerCollapse() {
    if (!mCollapseOnLoss) {
        return;
    }
    for (int i = 0; i < mNumPlatforms; ++i) {
        VelbinPlatform* platform = mPlatforms[i];
        // An invisible platform was never seen: nothing of it falls.
        if (!platform || platform->mIsInvisible) {
            continue;
        }
        platform->mIsInvisible = true;
        String error;
        CStrList warnings;
        CPhysicsObjectBase* object =
            CPhysicsObjectBase::createTransient(kCollapseDefinition, platform->pos, GenMatrix(platform->orient),
                                                VelbinPhysicsModel::registryEntry.className, error, warnings);
        auto* piece =
            object ? static_cast<VelbinPhysicsModel*>(CEntity::cast(object, VelbinPhysicsModel::registryEntry.nameHash))
                   : nullptr;
        if (!piece) {
            debugPrintf("VelbinTower: platform %d makes no collapse piece from '%s'.  %s\n", i, kCollapseDefinition,
                        static_cast<const char*>(error));
            continue;
        }
        piece->setPhysicsModel(getPlatformBaseModel());
        const CVector impulse = kUnitVectorY * kCollapseLift + randomDirectionVector() * kCollapseScatter;
        // The kick lands off the body's centre, at a random point beside the platform.
        const CVector point = platform->pos + randomDirectionVector();
        piece->receiveImpulseForce(impulse, &point);
        piece->fadeAwayAndDie(kCollapseFadeTime);
        piece->wakeUp();
    }
}
