// AI spline paths (see ai_spline_path.h).
#include "engine/characters/ai/ai_spline_path.h"

#include "engine/script/kelvo.h"
#include "engine/script/kelvo_native.h"

#include <new>

namespace {
// Turns a spline path's key durations into segment lengths at set-up and offers scripts the
// isOccupied query. initClass registers the class and, when the script machine is already running,
// exports the native function whose calls arrive at the proxy.
constexpr float kLengthTolerance = 0.01f;
}

int CAiSplinePath::fileVersion = 1;

CAiSplinePath::CAiSplinePath() : CSplinePath(int(sizeof(SSplineKey))) {}

CEntity* CAiSplinePath::CreateFunc() {
    return new (std::nothrow) CAiSplinePath;
}

bool CAiSplinePath::setup(String& error, CStrList& warnings) {
    if (!CSplinePath::setup(error, warnings)) {
        return false;
    }
    // Each segment is measured as a Bezier curve, so a bent segment of 30 ft gets duration 30 even
    // if its ends are only 20 ft apart. This has to follow the base set-up, and a path without
    // keys passes through unchanged.
    for (int i = 0; i < keyCount; ++i) {
        CVector b0, b1, b2, b3;
        keyAt(i).spline.extractBezier(&b0, &b1, &b2, &b3);
        setKeyDuration(i, approxBezierLength(b0, b1, b2, b3, kLengthTolerance));
    }
    actorFlags &= ~(kActorFlag_Draws | kActorFlag_Collidable | kActorFlag_ProcessCandidate);
    return true;
}

// The block holds the result at offset 0 and the object's word at offset 4.
void aisplinepath_isOccupied_proxy(void* block) {
    const auto* self = static_cast<const CAiSplinePath*>(kelvoArgObject(block, 4, int(sizeof(CAiSplinePath))));
    if (!self) {
        KelvoVirtualMachine::nativeFunctionException("CAiSplinePath::isOccupied - called on a NULL object",
                                                     eKelvoNativeException);
    }
    // The test of self comes first, so if the exception call returns, a null object is not touched
    // and the script reads false.
    kelvoSetBool(block, 0, self && self->isOccupied());
}

ENTITY_CLASS_RECORD(CAiSplinePath, CSplinePath, &CAiSplinePath::CreateFunc, &CAiSplinePath::fileVersion, 1,
                    int(sizeof(CAiSplinePath)));

CEntityClassType* CAiSplinePath::getClassType() const {
    return &registryEntry;
}

void CAiSplinePath::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
    // Natives go into a running machine once; registering the class again adds no second copy.
    if (KelvoVirtualMachine::isInitialized() &&
        !KelvoVirtualMachine::findExport("bool CAiSplinePath::isOccupied{@CAiSplinePath}()")) {
        // The search text above spells out this same function with its class and return type, so
        // the two must be changed together.
        KelvoVirtualMachine::exportNativeFunction("CAiSplinePath", "bool isOccupied()", aisplinepath_isOccupied_proxy);
    }
}
