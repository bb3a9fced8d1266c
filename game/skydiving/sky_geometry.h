// The sky-diving mode's one contact test between models and its small geometry helpers. Players,
// creatures, bombs, fired shapes and boss parts are tested against each other with
// ModelsIntersect over any two of a static model, a static model instance and a skinned model
// instance, each at a position and orientation of its own. The mode reads a rotation's right, up
// and forward axes from the matrix's stored rows with x and z negated (GetRight, GetUp,
// GetForward), which is how its level data and animations were made.
#pragma once

#include "engine/ground/math/bbox.h"
#include "engine/ground/math/matrix.h"
#include "engine/ground/math/vector.h"
#include "engine/ground/math/xform.h"
#include "game/core/level_helpers.h"
#include "game/core/level_table.h"

class CCollisionInfo;
class CDeformableModelInstance;
class CDisplayList;
class CDisplayListNode;
class CModel;
class CModelInstance;

namespace Velbin {
// The shape of a controller's player: 0 star, 1 circle, 2 square, 3 triangle.
EShape GetShapeThatMatchesControllerIndex(int controllerIndex);
} // namespace Velbin

// A model without collision parts against one without: their boxes, moved by the positions
// (orientations ignored), overlap on every axis, touching included. A part-less model against
// one with parts: a sphere of half the part-less box's diagonal around its position, tested
// against the other's meshes (whichever of the two comes first). Two models with parts: the box
// test. Instantiated for the eight pairs the mode uses.
template <class A, class B>
bool ModelsIntersect(const A& a, const CVector& posA, const CMatrix& orientA, const B& b, const CVector& posB,
                     const CMatrix& orientB);

// The query against a placed model's collision meshes (a static model) or its parts (a skinned
// model); true on a hit, with the results in the query.
bool IntersectsCollisionMeshes(CCollisionInfo& info, const CModel& model, const CVector& pos, const CMatrix& orient);
bool IntersectsCollisionMeshes(CCollisionInfo& info, const CDeformableModelInstance& model, const CVector& pos,
                               const CMatrix& orient);

// Both boxes moved by their positions overlap on every axis, touching included.
bool BoundingBoxesIntersect(CBoundingBox3D a, const CVector& posA, CBoundingBox3D b, const CVector& posB);

// The model added to the display list at (pos, orient) under the current transform, with
// default render options; the node the model's own addToDisplayList gives (null for none).
// Instantiated for const CModel and CDeformableModelInstance.
template <class T>
CDisplayListNode* AddToDisplayList(CDisplayList& list, T& model, const CVector& pos, const CMatrix& orient);
template <>
CDisplayListNode* AddToDisplayList<const CModel>(CDisplayList& list, const CModel& model, const CVector& pos,
                                                 const CMatrix& orient);
template <>
CDisplayListNode* AddToDisplayList<CDeformableModelInstance>(CDisplayList& list, CDeformableModelInstance& model,
                                                             const CVector& pos, const CMatrix& orient);

float GetWidth(const CBoundingBox3D& box);  // along x
float GetHeight(const CBoundingBox3D& box); // along y
// Desired plus or minus whole turns while that brings it strictly closer to current (radians).
float CalculateNewDesiredAngleThatCouldLerpSmoothlyFromCurrentAngle(float desired, float current);
// b + t (a - b).
CVector LerpVec(const CVector& a, const CVector& b, float t);
// b - eps < a < b + eps.
template <class T> bool Equivalent(T a, T b, T eps) {
    return b - eps < a && a < b + eps;
}
CVector GetZAxis(const CMatrix& m);   // the third stored row
CVector GetRight(const CMatrix& m);   // the first stored row, x and z negated
CVector GetUp(const CMatrix& m);      // the second stored row, x and z negated
CVector GetForward(const CMatrix& m); // the third stored row, x and z negated
// The unit vector along v; zero for a vector without length.
CVector GetNormalized(const CVector& v);
// The rotation by `angle` radians about `axis`.
CMatrix GenMatrix(const CVector& axis, float angle);
// The matrix with these stored rows.
CMatrix GenMatrix(const CVector& row0, const CVector& row1, const CVector& row2);
// Each stored row dotted with v.
CVector Multiply(const CVector& v, const CMatrix& m);
// a·b.
CMatrix Multiply(const CMatrix& a, const CMatrix& b);
const CBoundingBox3D& GetBoundingBox(const CModel& model);
const CBoundingBox3D& GetBoundingBox(const CDeformableModelInstance& model); // its posed box
template <class T> T Clamp(T v, T lo, T hi) {
    return v <= lo ? lo : v >= hi ? hi : v;
}
// b when a - b >= 0, else a.
float min(float a, float b);
// Advances the animation and poses the model.
void UpdateAnimation(CDeformableModelInstance& model, float dt);
// Each stored row scaled to unit length (a zero row stays zero).
CMatrix& Normalize(CMatrix& m);
// The transform whose rotation rows are m's stored columns, without translation.
CXForm GenXForm(const CMatrix& m);
// The camera looks along its matrix's z axis: a point is behind it when the direction from the
// point to the camera leans along that axis (a point beside it is not).
bool IsPointBehindCamera(const CVector& point, const CVector& cameraPos, const CMatrix& cameraMatrix);
// The sky-diving set's door model of the shape ("SkyDoorStar" .. "SkyDoorHeart"); null for
// another shape.
CModel* GetSkyRingLockedShapeDoorModel(Velbin::EShape shape);
