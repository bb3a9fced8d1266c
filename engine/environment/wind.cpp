// Wind actors and the global wind (see wind.h).
#include "engine/environment/wind.h"

#include "engine/actors/property_rows.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/math/random.h"
#include "engine/ground/math/xform.h"
#include "engine/ground/strings/kstring.h"
#include "engine/script/kelvo.h"
#include "engine/script/kelvo_native.h"

#include <cfloat>
#include <cstddef>
#include <new>

// Turns two angles and a strength range into a wind vector, for wind volumes placed in a level and
// for the one global wind. The angles give a direction of length magMax, stored in mWindVel;
// process then rescales that vector to a random strength each step, and getWindVel hands out a
// further random rescaling without storing it. Setters check their range, store the value and
// rebuild mWindVel from the angles. Scripts reach the placed winds' setters through the native
// proxies, which initClass exports. Both kinds of wind share the helper functions and differ in
// that an actor's wind is also turned by its body matrix.
CWind gWind;

namespace {

// Pi / 180: a heading of 90 becomes about 1.5708 radians.
constexpr float kDegreesToRadians = 0.0174533f;
// The global wind has no actor name, so its rejection messages print this one.
constexpr const char* kGlobalWindName = "gWind";

// A setter's range and the message that rejects a value outside it.
struct SWindSetter {
    // Both ends are accepted, so a heading of 360 is stored as 360 and not wrapped to 0.
    float lo, hi;
    // A printf format that must take the wind's name (%s) and then the value (%f), the order
    // setChecked passes them in.
    const char* rejection;
};
constexpr SWindSetter kHeadingSetter{0.0f, 360.0f, "setHeading called on %s with bogus value %f!!!\n"};
constexpr SWindSetter kPitchSetter{-180.0f, 180.0f, "setPitch called on %s with bogus value %f!!!\n"};
// With FLT_MAX as the upper end, infinity is refused along with negative values.
constexpr SWindSetter kMaxSetter{0.0f, FLT_MAX, "setMagnitudeMax called on %s with negative value %f!!!\n"};
constexpr SWindSetter kMinSetter{0.0f, FLT_MAX, "setMagnitudeMin called on %s with negative value %f!!!\n"};

// Stores an accepted value and recomputes the wind; a refused one (not a number among them)
// only prints its line.
template <typename Recompute>
void setChecked(float& field, float value, const SWindSetter& setter, const char* windName, Recompute recompute) {
    // Written as a negated "in range" test because every comparison with NaN is false; testing for
    // below lo or above hi would let NaN through.
    if (!(value >= setter.lo && value <= setter.hi)) {
        debugPrintf(setter.rejection, windName, double(value));
        return;
    }
    // The store must come first: the recompute callback reads the field through the wind object.
    field = value;
    recompute();
}

// The direction of the two angles (rotation about y first), of length magMax.
CVector windDirection(float heading, float pitch, float magMax) {
    CXForm aboutY;
    aboutY.setupRotY(kDegreesToRadians * heading);
    CXForm aboutX;
    aboutX.setupRotX(kDegreesToRadians * pitch);
    // The combined rotation is reduced to its angles and then to a direction vector, whose length
    // is measured below so that the result is exactly magMax long.
    const CVector dir = orient2Delta((aboutY * aboutX).extractPBH_L2P());
    const float length = dir.length();
    return length > 0.0f ? dir * (magMax / length) : CVector(0.0f, 0.0f, 0.0f);
}

// The wind at a magnitude drawn between the two (one draw), or zero for a zero wind.
CVector atDrawnMagnitude(const CVector& wind, float magMin, float magMax) {
    // Drawn before the length is tested, so a zero wind also advances the random generator. For a
    // wind of length 10 and a draw of 4, the vector is scaled by 0.4.
    const float m = fRand(magMin, magMax);
    const float length = wind.length();
    return length > 0.0f ? wind * (m / length) : CVector(0.0f, 0.0f, 0.0f);
}

// Fetches the object a native was called on, from offset 0 of the argument block. For a null
// object it raises a script exception and still returns null, so each proxy must test the result
// before using it.
CWindActor* windSelf(void* block, const char* nullMessage) {
    CWindActor* self = kelvoArgPointer<CWindActor>(block, 0);
    if (!self) {
        KelvoVirtualMachine::nativeFunctionException(nullMessage, eKelvoNativeException);
    }
    return self;
}

// void setHeading(float angle)
void CWindActor_setHeading_proxy(void* block) {
    // The float argument sits at offset 4, just after the object; the other three proxies read the
    // same layout.
    if (CWindActor* self = windSelf(block, "CWindActor::setHeading - called on NULL object")) {
        self->setHeading(kelvoArgFloat(block, 4));
    }
}

// void setPitch(float angle)
void CWindActor_setPitch_proxy(void* block) {
    if (CWindActor* self = windSelf(block, "CWindActor::setPitch - called on NULL object")) {
        self->setPitch(kelvoArgFloat(block, 4));
    }
}

// void setMagnitudeMax(float mag)
void CWindActor_setMagnitudeMax_proxy(void* block) {
    if (CWindActor* self = windSelf(block, "CWindActor::setMagnitudeMax - called on NULL object")) {
        self->setMagnitudeMax(kelvoArgFloat(block, 4));
    }
}

// void setMagnitudeMin(float mag)
void CWindActor_setMagnitudeMin_proxy(void* block) {
    if (CWindActor* self = windSelf(block, "CWindActor::setMagnitudeMin - called on NULL object")) {
        self->setMagnitudeMin(kelvoArgFloat(block, 4));
    }
}

} // namespace

// ---- Wind actors --------------------------------------------------------------------------------

int CWindActor::fileVersion = 1;
ENTITY_CLASS_RECORD(CWindActor, CActor, &CWindActor::CreateFunc, &CWindActor::fileVersion, 1, int(sizeof(CWindActor)));

CEntity* CWindActor::CreateFunc() {
    // A failed allocation gives null instead of throwing.
    return new (std::nothrow) CWindActor;
}

// Members are found by offset; the actor classes have no virtual bases.
void CWindActor::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
    typedef CEntityProperty P;
    const SPropertyRow rows[] = {
        {P::eDataVector, "Size", "triggerSize", ENTITY_MEMBER_OFFSET(CWindActor, triggerSize), int(sizeof(CVector))},
        {P::eDataFloat, "Horizontal Angle", "heading", ENTITY_MEMBER_OFFSET(CWindActor, heading), 4},
        {P::eDataFloat, "Vertical Angle", "pitch", ENTITY_MEMBER_OFFSET(CWindActor, pitch), 4},
        {P::eDataFloat, "Force Magnitude", "magMax", ENTITY_MEMBER_OFFSET(CWindActor, magMax), 4},
        {P::eDataFloat, "Fluxuation", "magMin", ENTITY_MEMBER_OFFSET(CWindActor, magMin), 4},
    };
    addPropertyRows(registryEntry, rows, int(sizeof(rows) / sizeof(rows[0])));
    // Natives go into a running machine once; registering the class again adds no second copy.
    if (KelvoVirtualMachine::isInitialized() &&
        !KelvoVirtualMachine::findExport("void CWindActor::setHeading{@CWindActor}(float)")) {
        // The four natives are exported together, so finding setHeading stands for all of them. A
        // native added to this group later is covered by the same test.
        KelvoVirtualMachine::exportNativeFunction("CWindActor", "void setHeading(float angle)",
                                                  CWindActor_setHeading_proxy);
        KelvoVirtualMachine::exportNativeFunction("CWindActor", "void setPitch(float angle)",
                                                  CWindActor_setPitch_proxy);
        KelvoVirtualMachine::exportNativeFunction("CWindActor", "void setMagnitudeMax(float mag)",
                                                  CWindActor_setMagnitudeMax_proxy);
        KelvoVirtualMachine::exportNativeFunction("CWindActor", "void setMagnitudeMin(float mag)",
                                                  CWindActor_setMagnitudeMin_proxy);
    }
}

CWindActor::CWindActor() = default;

CWindActor::~CWindActor() = default;

CEntityClassType* CWindActor::getClassType() const {
    return &registryEntry;
}

bool CWindActor::setup(String& error, CStrList& warnings) {
    if (!CActor::setup(error, warnings)) {
        return false;
    }
    // Cleared after the parent's setup has run, so that nothing it does to the flags can bring
    // these two back.
    actorFlags &= ~(kActorFlag_Draws | kActorFlag_Collidable);
    CBoundingBox3D box;
    // The default size of 5, 9, 5 gives a box from (-2.5, 0, -2.5) to (2.5, 9, 2.5): the actor
    // stands at the centre of its floor.
    box.min = CVector(-0.5f * triggerSize.x, 0.0f, -0.5f * triggerSize.z);
    box.max = CVector(0.5f * triggerSize.x, triggerSize.y, 0.5f * triggerSize.z);
    setBoundingBox(box);
    computeDirection();
    return true;
}

void CWindActor::computeDirection() {
    // The angles are relative to the actor's body, and xformB2I turns the result into world axes.
    // The matrix is read at this moment only: turning the actor afterwards leaves mWindVel as it
    // was until the next call.
    mWindVel = bodyMatrix.xformB2I(windDirection(heading, pitch, magMax));
}

void CWindActor::process(float) {
    // Rescales the previous step's vector, so the direction carries over and only the length
    // changes. A zero vector has no direction to carry and stays zero until computeDirection
    // rebuilds it from the angles.
    mWindVel = atDrawnMagnitude(mWindVel, magMin, magMax);
}

// Leaves mWindVel alone, so two queries in one frame agree in direction but can differ in
// strength. The vel pointer must be valid.
bool CWindActor::getWindVel(const CVector&, CVector* vel) {
    *vel = atDrawnMagnitude(mWindVel, magMin, magMax);
    return true;
}

void CWindActor::addToDisplayList(CDisplayList& list) {
    addMyBoxToDisplayList(list, 0x20808000u);
}

void CWindActor::setHeading(float degrees) {
    setChecked(heading, degrees, kHeadingSetter, name, [this] { computeDirection(); });
}

void CWindActor::setPitch(float degrees) {
    setChecked(pitch, degrees, kPitchSetter, name, [this] { computeDirection(); });
}

void CWindActor::setMagnitudeMax(float magnitude) {
    setChecked(magMax, magnitude, kMaxSetter, name, [this] { computeDirection(); });
}

void CWindActor::setMagnitudeMin(float magnitude) {
    // The recompute does not read magMin: it puts mWindVel back to length magMax, and the new
    // minimum first counts at the next draw in process or getWindVel.
    setChecked(magMin, magnitude, kMinSetter, name, [this] { computeDirection(); });
}

// ---- The global wind ----------------------------------------------------------------------------

void CWind::computeDirection() {
    // No body matrix here: the global wind's angles are taken directly in world axes.
    mWindVel = windDirection(heading, pitch, magMax);
}

void CWind::process(float) {
    // Same carry-over as for the actor: each step's vector is the starting point of the next.
    mWindVel = atDrawnMagnitude(mWindVel, magMin, magMax);
}

bool CWind::getWindVel(const CVector&, CVector* vel) {
    *vel = atDrawnMagnitude(mWindVel, magMin, magMax);
    return true;
}

void CWind::setHeading(float degrees) {
    setChecked(heading, degrees, kHeadingSetter, kGlobalWindName, [this] { computeDirection(); });
}

void CWind::setPitch(float degrees) {
    setChecked(pitch, degrees, kPitchSetter, kGlobalWindName, [this] { computeDirection(); });
}

void CWind::setMagnitudeMax(float magnitude) {
    setChecked(magMax, magnitude, kMaxSetter, kGlobalWindName, [this] { computeDirection(); });
}

void CWind::setMagnitudeMin(float magnitude) {
    setChecked(magMin, magnitude, kMinSetter, kGlobalWindName, [this] { computeDirection(); });
}
