// A tag's place on a model's body, as the bosses of both game modes ask for it.
#pragma once

#include "engine/ground/math/matrix.h"
#include "engine/ground/math/vector.h"

class CDeformableModelInstance;

// The tag's place on the model's body for its current pose: the translation and GenMatrix of
// the extracted angles. A missing tag (or a model that failed to load, which has no skeleton to
// ask) logs "Failed finding tag %s in the model %s\n" and gives the zero vector and identity
// (false).
template <class T>
bool GetTagPositionAndOrientation(const T& model, const char* tag, CVector& position, CMatrix& orientation);
template <>
bool GetTagPositionAndOrientation<CDeformableModelInstance>(const CDeformableModelInstance& model, const char* tag,
                                                            CVector& position, CMatrix& orientation);
