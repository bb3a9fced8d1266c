// The sky-diving mode's model contact test and geometry helpers (see sky_geometry.h).
#include "game/skydiving/sky_geometry.h"

#include "engine/actors/actor_base.h"
#include "engine/collision/collide_main.h"
#include "engine/media/anim/deformable_model.h"
#include "engine/media/anim/deformable_model_instance.h"
#include "engine/render/mini3d.h"
#include "engine/render/model.h"
#include "engine/render/model_instance.h"
#include "engine/render/vertex_types.h"
#include "engine/scene/display_list.h"
#include "game/core/asset_sets.h"

namespace {

// Decides whether two placed models touch, and supplies the vector, matrix, angle and drawing
// helpers used around that test. ModelsIntersect reads each kind of model through the ModelView
// overloads, then picks a box test or a sphere against meshes, depending on which side has
// collision parts. The mesh queries go on to IntersectsCollisionMeshes, which has one overload for
// static and one for skinned models. The functions keep no state between calls; what they work on
// is passed in by the caller.
constexpr float kTwoPi = 6.2831855f;

// What the contact test asks of each kind of model: whether it has a model at all, its
// collision-part count, its box and its mesh test.
struct ModelView {
    // A static model is passed by reference and so is there by definition; the two instance kinds
    // below can be without one.
    static bool present(const CModel&) { return true; }
    static int parts(const CModel& m) { return m.collisionMeshCount; }
    static const CBoundingBox3D& box(const CModel& m) { return m.getBoundingBox(); }
    static bool meshes(CCollisionInfo& info, const CModel& m, const CVector& pos, const CMatrix& orient) {
        return IntersectsCollisionMeshes(info, m, pos, orient);
    }

    static bool present(const CModelInstance& m) { return m.getModelPtr() != nullptr; }
    // Reads through the model pointer without a test, so present() has to be asked first.
    static int parts(const CModelInstance& m) { return m.getModelPtr()->collisionMeshCount; }
    static const CBoundingBox3D& box(const CModelInstance& m) { return m.getBoundingBox(); }
    static bool meshes(CCollisionInfo& info, const CModelInstance& m, const CVector& pos, const CMatrix& orient) {
        return IntersectsCollisionMeshes(info, *m.getModelPtr(), pos, orient);
    }

    static bool present(const CDeformableModelInstance& m) { return m.isModelLoaded(); }
    static int parts(const CDeformableModelInstance& m) { return m.getPartCount(); }
    // The posed box, so the contact test follows the current animation pose.
    static const CBoundingBox3D& box(const CDeformableModelInstance& m) { return m.getGoodBoundingBox(); }
    static bool meshes(CCollisionInfo& info, const CDeformableModelInstance& m, const CVector& pos,
                       const CMatrix& orient) {
        return IntersectsCollisionMeshes(info, m, pos, orient);
    }
};

// The sphere of a part-less model (half its box's diagonal around its position) against the
// other's meshes.
template <class A, class B>
bool sphereAgainstMeshes(const A& a, const CVector& posA, const B& b, const CVector& posB, const CMatrix& orientB) {
    CCollisionInfo info;
    // A box of 2 by 3 by 6 has a diagonal of 7 and gives a radius of 3.5. The sphere sits on the
    // model's position, not on the middle of its box, and needs no orientation because turning a
    // sphere changes nothing.
    info.setupSphere(posA, 0.5f * (ModelView::box(a).max - ModelView::box(a).min).length());
    // The contact details stay in the local query; the caller learns only hit or miss.
    const bool hit = ModelView::meshes(info, b, posB, orientB);
    info.setDefaults();
    return hit;
}

} // namespace

namespace Velbin {
EShape GetShapeThatMatchesControllerIndex(int controllerIndex) {
    switch (controllerIndex) {
    case 1:
        return eShapeCircle;
    case 2:
        return eShapeSquare;
    case 3:
        return eShapeTriangle;
    default:
        // Taken for index 0 and also for any index outside 1 to 3, such as -1 or 4.
        return eShapeStar;
    }
}
} // namespace Velbin

// A kind without a model (an instance whose model is not loaded) touches nothing.
template <class A, class B>
bool ModelsIntersect(const A& a, const CVector& posA, const CMatrix& orientA, const B& b, const CVector& posB,
                     const CMatrix& orientB) {
    // Has to come before the part counts and boxes, which are read through the model.
    if (!ModelView::present(a) || !ModelView::present(b)) {
        return false;
    }
    const bool aHasParts = ModelView::parts(a) >= 1;
    const bool bHasParts = ModelView::parts(b) >= 1;
    // True when both have parts as well as when neither has, so two models with parts are compared
    // by box and their meshes are not consulted.
    if (aHasParts == bHasParts) {
        return BoundingBoxesIntersect(ModelView::box(a), posA, ModelView::box(b), posB);
    }
    if (!aHasParts) {
        return sphereAgainstMeshes(a, posA, b, posB, orientB);
    }
    // The arguments are swapped to put the part-less model first; the orientation passed is that
    // of the model with meshes.
    return sphereAgainstMeshes(b, posB, a, posA, orientA);
}

// The template's body is in this source file, so other sources can link only to the pairs listed
// here. Of the nine possible pairs, two static model instances is the one left out; using it
// elsewhere needs another line here.
template bool ModelsIntersect<CModelInstance, CDeformableModelInstance>(const CModelInstance&, const CVector&,
                                                                        const CMatrix&, const CDeformableModelInstance&,
                                                                        const CVector&, const CMatrix&);
template bool ModelsIntersect<CDeformableModelInstance, CModelInstance>(const CDeformableModelInstance&, const CVector&,
                                                                        const CMatrix&, const CModelInstance&,
                                                                        const CVector&, const CMatrix&);
template bool ModelsIntersect<CDeformableModelInstance, CModel>(const CDeformableModelInstance&, const CVector&,
                                                                const CMatrix&, const CModel&, const CVector&,
                                                                const CMatrix&);
template bool ModelsIntersect<CModel, CDeformableModelInstance>(const CModel&, const CVector&, const CMatrix&,
                                                                const CDeformableModelInstance&, const CVector&,
                                                                const CMatrix&);
template bool ModelsIntersect<CModel, CModelInstance>(const CModel&, const CVector&, const CMatrix&,
                                                      const CModelInstance&, const CVector&, const CMatrix&);
template bool ModelsIntersect<CModelInstance, CModel>(const CModelInstance&, const CVector&, const CMatrix&,
                                                      const CModel&, const CVector&, const CMatrix&);
template bool ModelsIntersect<CModel, CModel>(const CModel&, const CVector&, const CMatrix&, const CModel&,
                                              const CVector&, const CMatrix&);
template bool ModelsIntersect<CDeformableModelInstance, CDeformableModelInstance>(const CDeformableModelInstance&,
                                                                                  const CVector&, const CMatrix&,
                                                                                  const CDeformableModelInstance&,
                                                                                  const CVector&, const CMatrix&);

bool IntersectsCollisionMeshes(CCollisionInfo& info, const CModel& model, const CVector& pos, const CMatrix& orient) {
    return collideModelCollisionMeshesAt(info, model, nullptr, pos, orient);
}

bool IntersectsCollisionMeshes(CCollisionInfo& info, const CDeformableModelInstance& model, const CVector& pos,
                               const CMatrix& orient) {
    // The load test comes first, so an instance without a model is a miss and the collision call
    // is not made.
    return model.isModelLoaded() && collideSkeletalModelAt(info, model, pos, orient);
}

// The boxes are taken by value, so shifting them leaves the caller's untouched. A box from 0 to 1
// at x = 0 and one from -1 to 1 at x = 2 (moved to 1 to 3) meet at 1, which counts as overlap on
// that axis.
bool BoundingBoxesIntersect(CBoundingBox3D a, const CVector& posA, CBoundingBox3D b, const CVector& posB) {
    a.min += posA;
    a.max += posA;
    b.min += posB;
    b.max += posB;
    return a.min.x <= b.max.x && b.min.x <= a.max.x && a.min.y <= b.max.y && b.min.y <= a.max.y && a.min.z <= b.max.z &&
           b.min.z <= a.max.z;
}

template <>
CDisplayListNode* AddToDisplayList<const CModel>(CDisplayList& list, const CModel& model, const CVector& pos,
                                                 const CMatrix& orient) {
    // The placement is in force until instanceRestore; without that call, later additions to the
    // list would still be under it.
    list.instance(pos, orient);
    SModelRenderOptions options;
    options.setDefaults();
    CDisplayListNode* node = model.addToDisplayList(list, nullptr, options);
    list.instanceRestore();
    return node;
}

template <>
CDisplayListNode* AddToDisplayList<CDeformableModelInstance>(CDisplayList& list, CDeformableModelInstance& model,
                                                             const CVector& pos, const CMatrix& orient) {
    list.instance(pos, orient);
    // Skinned models take an options type of their own, which is why this kind has a separate
    // specialisation.
    SDeformableModelRenderOptions options;
    options.setDefaults();
    CDisplayListNode* node = model.addToDisplayList(list, options);
    list.instanceRestore();
    return node;
}

float GetWidth(const CBoundingBox3D& box) {
    return box.max.x - box.min.x;
}

float GetHeight(const CBoundingBox3D& box) {
    return box.max.y - box.min.y;
}

// Keeps a later blend from going the long way round. With desired 0.1 and current 6.2 the gap is
// 6.1; one turn more gives 6.383, a gap of about 0.183, and the loop stops. The result may
// therefore lie outside 0 to 2 pi. A desired angle exactly half a turn away is left alone, since
// the comparison is strict.
float CalculateNewDesiredAngleThatCouldLerpSmoothlyFromCurrentAngle(float desired, float current) {
    while (std::fabs(desired + kTwoPi - current) < std::fabs(desired - current)) {
        desired += kTwoPi;
    }
    while (std::fabs(desired - kTwoPi - current) < std::fabs(desired - current)) {
        desired -= kTwoPi;
    }
    return desired;
}

// The weight belongs to the first argument: t = 1 gives a and t = 0 gives b. With a.x = 10, b.x =
// 2 and t = 0.25 the result is 4. t is not clamped, so values outside 0 to 1 extrapolate.
CVector LerpVec(const CVector& a, const CVector& b, float t) {
    return CVector(b.x + t * (a.x - b.x), b.y + t * (a.y - b.y), b.z + t * (a.z - b.z));
}

CVector GetZAxis(const CMatrix& m) {
    // The row as stored, without the sign changes of GetForward; the two are not interchangeable.
    return CVector(m.m6, m.m7, m.m8);
}

// For identity rows this gives (-1, 0, 0), while GetUp gives (0, 1, 0) and GetForward (0, 0, -1).
CVector GetRight(const CMatrix& m) {
    return CVector(-m.m0, m.m1, -m.m2);
}

CVector GetUp(const CMatrix& m) {
    return CVector(-m.m3, m.m4, -m.m5);
}

CVector GetForward(const CMatrix& m) {
    return CVector(-m.m6, m.m7, -m.m8);
}

CVector GetNormalized(const CVector& v) {
    const float length = v.length();
    // The length test avoids dividing by zero; callers get a zero vector, whose dot product with
    // anything finite is 0.
    return length > 0.0f ? v / length : CVector(0.0f, 0.0f, 0.0f);
}

CMatrix GenMatrix(const CVector& axis, float angle) {
    CMatrix m;
    m.fromQuatL2P(quatRotAxis(angle, axis));
    return m;
}

CMatrix GenMatrix(const CVector& row0, const CVector& row1, const CVector& row2) {
    return CMatrix(row0.x, row0.y, row0.z, row1.x, row1.y, row1.z, row2.x, row2.y, row2.z);
}

CVector Multiply(const CVector& v, const CMatrix& m) {
    // When the rows are unit axes, the result holds v's coordinates along those axes.
    return m.xformB2I(v);
}

CMatrix Multiply(const CMatrix& a, const CMatrix& b) {
    CMatrix out;
    matrixConcatonate(&out, a, b);
    return out;
}

const CBoundingBox3D& GetBoundingBox(const CModel& model) {
    return model.getBoundingBox();
}

const CBoundingBox3D& GetBoundingBox(const CDeformableModelInstance& model) {
    return model.getGoodBoundingBox();
}

float min(float a, float b) {
    return a - b >= 0.0f ? b : a;
}

void UpdateAnimation(CDeformableModelInstance& model, float dt) {
    // Time moves on before posing, so the pose matches the new time; the other order would leave
    // it one step behind.
    model.advance(dt);
    model.poseToAnimation();
}

CMatrix& Normalize(CMatrix& m) {
    // Each row is reached as three consecutive floats from its first member, so this depends on m0
    // to m8 lying in order in the matrix. Rows are scaled one by one: lengths are repaired, but
    // rows that are not at right angles stay so.
    float* rows[3] = {&m.m0, &m.m3, &m.m6};
    for (float* r : rows) {
        const float length = CVector(r[0], r[1], r[2]).length();
        if (length > 0.0f) {
            r[0] /= length;
            r[1] /= length;
            r[2] /= length;
        }
    }
    return m;
}

CXForm GenXForm(const CMatrix& m) {
    CXForm x;
    x.setupLocalToParent(CVector(0.0f, 0.0f, 0.0f), m);
    return x;
}

bool IsPointBehindCamera(const CVector& point, const CVector& cameraPos, const CMatrix& cameraMatrix) {
    // With the camera at the origin and its z axis (0, 0, 1), the point (0, 0, -5) gives a dot
    // product of 1 and is behind. A point exactly at the camera gives 0 and is not.
    return GetNormalized(cameraPos - point) * GetZAxis(cameraMatrix) > 0.0f;
}

CModel* GetSkyRingLockedShapeDoorModel(Velbin::EShape shape) {
    // Keeps the sum below within the door models.
    if (shape < Velbin::eShapeStar || shape > Velbin::eShapeHeart) {
        return nullptr;
    }
    // The shape is used as an offset from the star door, so the door models must follow one
    // another in the same order as the shapes; a change to one list has to be made in the other.
    return VelbinGameTypeAssets::get(
        SkydivingGameTypeAsset::Model::EName(int(SkydivingGameTypeAsset::Model::SkyDoorStar) + int(shape)));
}
