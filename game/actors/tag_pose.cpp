// A tag's place on a model's body (see tag_pose.h).
#include "game/actors/tag_pose.h"

#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/math/xform.h"
#include "engine/media/anim/deformable_model_instance.h"

// Looks a tag up in a model's skeleton and turns the result into a position and a rotation matrix,
// with a fallback pose for a failed lookup.
template <>
bool GetTagPositionAndOrientation<CDeformableModelInstance>(const CDeformableModelInstance& model, const char* tag,
                                                            CVector& position, CMatrix& orientation) {
    CXForm xform;
    // The load test comes first and short-circuits, so a model that did not load is never asked
    // for the tag.
    if (!model.isModelLoaded() || !model.getTagToBodyMatrix(tag, &xform, nullptr, 0)) {
        debugPrintf("Failed finding tag %s in the model %s\n", tag, model.getModelName());
        position = CVector(0.0f, 0.0f, 0.0f);
        orientation = kMatrixIdentity;
        return false;
    }
    position = xform.extractPos_L2P();
    orientation = GenMatrix(xform.extractPBH_L2P());
    return true;
}
