// The rigid-body flying shape (see velbin_shape_phys.h).
#include "game/tower/velbin_shape_phys.h"

#include "engine/render/model.h"
#include "engine/scene/display_list.h"
#include "game/tower/velbin_shape.h"

#include <new>

namespace {

constexpr int kShapePhysLaterCollideBits = 4;

// Asks for the same squish and death look each time; only kind and set vary. Callers test the
// result for null.
CModel* shapePhysModel(Velbin::EShape shape, Velbin::EShapeSet set) {
    return GetShapeModel(shape, set, Velbin::eShapeSquishA, Velbin::eShapeDeathNormal);
}

} // namespace

ENTITY_CLASS_RECORD(VelbinShapePhys, CPhysicsObject, &VelbinShapePhys::CreateFunc, nullptr, 1,
                    int(sizeof(VelbinShapePhys)));
ENTITY_CLASS_REGISTRATION(VelbinShapePhys);

CEntity* VelbinShapePhys::CreateFunc() {
    return new (std::nothrow) VelbinShapePhys;
}

bool VelbinShapePhys::setup(String& error, CStrList& warnings) {
    return setupAsTowerBody(error, warnings);
}

// Stores kind and set even when there is no model; the bounding box then stays as it was.
void VelbinShapePhys::setShape(Velbin::EShape shape, Velbin::EShapeSet set) {
    mShape = shape;
    mShapeSet = set;
    if (const CModel* model = shapePhysModel(shape, set)) {
        setBoundingBox(model->getBoundingBox());
    }
}

void VelbinShapePhys::process(float dt) {
    if (!mNetted) {
        const CModel* model = shapePhysModel(mShape, mShapeSet);
        const float radius = model ? model->getBoundingBox().max.x - model->getBoundingBox().min.x : 0.0f;
        // Runs before the spawn clock advances, so a new shape is offered with age 0. Once caught
        // it is not offered again and keeps its last entry number.
        mNetId = offerLooseShapeToNets(pos, radius, mShape, mSpawnTime);
    }
    // Two clocks run here. This one always advances and drives the collision delay; mAge, which
    // can be frozen, is the one a catch pushes to the lifespan.
    mSpawnTime += dt;
    // Clear of the stack it left, it collides on bit 2 again (its spawner cleared that bit).
    if (mSpawnTime > kCollideMaskDelay) {
        // The value 4 is 1 << 2, hence bit 2. The call repeats on each frame past the delay.
        maskCollideBits(-1, kShapePhysLaterCollideBits);
    }
    if (!mAgeFrozen) {
        mAge += dt;
    }
    // Kept last because it may delete this object; no member may be touched after it.
    deleteMyselfAsNeeded();
}

void VelbinShapePhys::addToDisplayList(CDisplayList& list) {
    if (!mVisible) {
        return;
    }
    // Pushes the body's pose, which the restore below takes off again whether or not a model was
    // found.
    instance(list);
    if (const CModel* model = shapePhysModel(mShape, mShapeSet)) {
        model->addToDisplayList(list, nullptr, SModelRenderOptions());
    }
    list.instanceRestore();
}

void VelbinShapePhys::basicDisplayListCallback(SDisplayListCallbackInfo*, void*) {}

void VelbinShapePhys::doEvent(const VelbinEvent& ev) {
    if (!isCatchOfLooseShape(ev, mNetted, mNetId)) {
        return;
    }
    // Blocks both a second catch and any further offer to the nets.
    mNetted = true;
    rumbleAndSoundForCaughtShape(ev.player);
    // Retired by the debris pool's next update, deleted by its own next process.
    mAge = getMaxLifespan();
}

float VelbinShapePhys::getMaxLifespan() {
    return kLifespan;
}

void VelbinShapePhys::aboutToRemoveActor(CActor*) {}
