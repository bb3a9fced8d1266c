// Clouds (see velbin_clouds.h).
#include "game/actors/velbin_clouds.h"

#include "engine/actors/property_rows.h"
#include "engine/ground/math/matrix.h"
#include "engine/ground/math/random.h"
#include "engine/render/model.h"
#include "engine/scene/display_list.h"

#include <new>

namespace {

// Scatters copies of one model around an actor and keeps them drifting. setup caches the model and
// fills mModelData with a random distance, two angles and a speed per cloud; process then changes
// the angles alone, and addToDisplayList turns the stored values into a transform per copy. The
// copies share mModel, so a further cloud costs one small record, not another model instance.
constexpr unsigned kCloudsActorFlags = 0x10B;
constexpr float kVelbinCloudsDegToRad = 0.0174533f;

// Weights run from a at r = 0 to b at r = 1: mix(250, 300, 0.5) gives 275. Nothing clamps r, so
// callers keep it within 0..1.
float mix(float a, float b, float r) {
    return a * (1.0f - r) + b * r;
}

} // namespace

ENTITY_CLASS_RECORD(VelbinClouds, VelbinActor, &VelbinClouds::CreateFunc, nullptr, 1, int(sizeof(VelbinClouds)));

void VelbinClouds::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
    typedef CEntityProperty P;
    typedef VelbinClouds C;
    const SPropertyRow rows[] = {
        {P::eDataModelInstance, "Model", "mModel", ENTITY_MEMBER_OFFSET(C, mModel), int(sizeof(CModelInstance))},
        {P::eDataFloat, "Closest Distance", "mClosestDistance", ENTITY_MEMBER_OFFSET(C, mClosestDistance), 4},
        {P::eDataFloat, "Farthest Distance", "mFarthestDistance", ENTITY_MEMBER_OFFSET(C, mFarthestDistance), 4},
        {P::eDataFloat, "Max Vertical Angle", "mMaxXAngle", ENTITY_MEMBER_OFFSET(C, mMaxXAngle), 4},
        {P::eDataFloat, "Max Horizontal Angle", "mMaxYAngle", ENTITY_MEMBER_OFFSET(C, mMaxYAngle), 4},
        {P::eDataInt, "Total Models", "mNumberOfModelInstances", ENTITY_MEMBER_OFFSET(C, mNumberOfModelInstances), 4},
        {P::eDataFloat, "Max Y Rotation Speed", "mMaxYRotationSpeed", ENTITY_MEMBER_OFFSET(C, mMaxYRotationSpeed), 4},
        {P::eDataFloat, "Min Y Rotation Speed", "mMinYRotationSpeed", ENTITY_MEMBER_OFFSET(C, mMinYRotationSpeed), 4},
    };
    addPropertyRows(registryEntry, rows, int(sizeof(rows) / sizeof(rows[0])));
}

// Gives null instead of throwing when memory for the actor runs out.
CEntity* VelbinClouds::CreateFunc() {
    return new (std::nothrow) VelbinClouds;
}

VelbinClouds::VelbinClouds() {
    mModel.setModelName("placeholder.smf");
}

bool VelbinClouds::setup(String& error, CStrList& warnings) {
    if (!VelbinActor::setup(error, warnings) || !mModel.cache(error, warnings, true)) {
        return false;
    }
    // Assigned rather than or-ed in, so flags left by the base set-up do not survive.
    actorFlags = kCloudsActorFlags;
    mModelData.n(0);
    for (int i = 0; i < mNumberOfModelInstances; ++i) {
        const float r1 = fRand(0.0f, 1.0f);
        const float r2 = fRand(0.0f, 1.0f);
        const float r3 = fRand(0.0f, 1.0f);
        const float r4 = fRand(0.0f, 1.0f);
        ModelData cloud;
        cloud.mDistance = mix(mClosestDistance, mFarthestDistance, r1);
        cloud.mXAngle = mix(-mMaxXAngle, mMaxXAngle, r3);
        cloud.mYAngle = mix(-mMaxYAngle, mMaxYAngle, r2);
        cloud.mYRotationSpeed = mix(mMinYRotationSpeed, mMaxYRotationSpeed, r4);
        mModelData.add(cloud);
    }
    return true;
}

void VelbinClouds::process(float dt) {
    for (int i = 0; i < mModelData.mCount; ++i) {
        ModelData& cloud = mModelData[i];
        cloud.mYAngle += dt * cloud.mYRotationSpeed;
        if (cloud.mXAngle > mMaxXAngle || cloud.mXAngle < -mMaxXAngle) {
            cloud.mXAngle = -cloud.mXAngle;
        }
        // Negating the angle carries the cloud to the opposite edge with its overshoot kept: at a
        // limit of 60, 59.9 plus 0.2 is 60.1 and becomes -60.1, and the next equal step brings it
        // to -59.9, inside the band. Both edges are tested, so a negative speed wraps the same
        // way.
        if (cloud.mYAngle > mMaxYAngle || cloud.mYAngle < -mMaxYAngle) {
            cloud.mYAngle = -cloud.mYAngle;
        }
    }
}

void VelbinClouds::addToDisplayList(CDisplayList& list) {
    instance(list);
    SModelRenderOptions options;
    options.setDefaults();
    for (int i = 0; i < mModelData.mCount; ++i) {
        const ModelData& cloud = mModelData[i];
        const CMatrix r =
            GenMatrix(CEulerAngles(cloud.mXAngle * kVelbinCloudsDegToRad, cloud.mYAngle * kVelbinCloudsDegToRad, 0.0f));
        // The matrix does two jobs: it swings the forward offset (0, 0, distance) to the cloud's
        // place and it orients the copy. With both angles 0 and a distance of 250 the copy sits at
        // (0, 0, 250) in the actor's frame.
        list.instance(r.xformB2I(CVector(0.0f, 0.0f, cloud.mDistance)), r);
        mModel.addToDisplayList(list, options);
        list.instanceRestore();
    }
    // Pairs with instance(list) above the loop; the clouds' own pairs nest inside it.
    list.instanceRestore();
}
