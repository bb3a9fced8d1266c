// The physics model actor (see velbin_physics_model.h).
#include "game/tower/velbin_physics_model.h"

#include "engine/render/model.h"
#include "engine/scene/display_list.h"

#include <new>

namespace {
// Runs a rigid body that draws one given model, counts its age unless frozen and ends itself
// through the base class once flagged.
constexpr float kPhysicsModelLifespan = 9999.9f;
} // namespace

ENTITY_CLASS_RECORD(VelbinPhysicsModel, CPhysicsObject, &VelbinPhysicsModel::CreateFunc, nullptr, 1,
                    int(sizeof(VelbinPhysicsModel)));
ENTITY_CLASS_REGISTRATION(VelbinPhysicsModel);

CEntity* VelbinPhysicsModel::CreateFunc() {
    return new (std::nothrow) VelbinPhysicsModel;
}

bool VelbinPhysicsModel::setup(String& error, CStrList& warnings) {
    return setupAsTowerBody(error, warnings);
}

void VelbinPhysicsModel::process(float dt) {
    if (!mAgeFrozen) {
        mAge += dt;
    }
    deleteMyselfAsNeeded();
}

void VelbinPhysicsModel::addToDisplayList(CDisplayList& list) {
    // The list's transform is set and restored even when there is no model, so the pair stays
    // balanced on both paths.
    instance(list);
    if (mModel) {
        mModel->addToDisplayList(list, nullptr, SModelRenderOptions());
    }
    list.instanceRestore();
}

void VelbinPhysicsModel::basicDisplayListCallback(SDisplayListCallbackInfo*, void*) {}

void VelbinPhysicsModel::doEvent(const VelbinEvent&) {}

float VelbinPhysicsModel::getMaxLifespan() {
    // As seconds this is about 2 hours and 46 minutes.
    return kPhysicsModelLifespan;
}

void VelbinPhysicsModel::aboutToRemoveActor(CActor*) {}
