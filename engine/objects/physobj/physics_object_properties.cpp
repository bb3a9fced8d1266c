// Physics object properties (see physics_object_properties.h).
#include "engine/objects/physobj/physics_object_properties.h"

#include "engine/files/stream/little_endian_read.h"
#include "engine/ground/strings/strlist.h"
#include "engine/media/effects/particle_fx.h"

namespace {

// A zero-terminated string padded to a multiple of 4 bytes.
bool readPadded(CInStream& stream, String& out) {
    FastString s;
    const bool ok = s.readBinary(stream, -4);
    // The copy happens even when the read failed, so out does not keep its old text; callers must
    // go by the result.
    out = s;
    return ok;
}

void warnCache(CStrList& warnings, const char* name, const String& error) {
    String line;
    line.printf("Can't cache '%s'.  %s", name, static_cast<const char*>(error));
    warnings.add(line);
}

// An empty name means no sound and leaves the handle as it was. A failed load becomes a warning
// and is not reported to the caller.
void cacheSound(HSound& sound, const String& name, CStrList& warnings) {
    if (name.isEmpty()) {
        return;
    }
    String error;
    if (!sound.cache(name, error, warnings, true)) {
        warnCache(warnings, name, error);
    }
}

void cacheEffect(const String& name, CStrList& warnings) {
    if (name.isEmpty()) {
        return;
    }
    String error;
    if (!CParticleFx::cacheEffect(name, error, warnings)) {
        warnCache(warnings, name, error);
    }
}

} // namespace

CPhysicsObjectPropertiesBase::CPhysicsObjectPropertiesBase()
    : extraFloat1(0.0f), gibChance(0.0f), collisionDamageThreshold(1e30f), collisionDamageScale(0.0f),
      gravityScale(1.0f), flags(kPhysPropsRandomGibs | kPhysPropsDrawExtraPass) {}

CPhysicsObjectPropertiesBase::~CPhysicsObjectPropertiesBase() {
    // Not virtual here: the derived record is gone already.
    CPhysicsObjectPropertiesBase::setDefaults();
}

// The 1e30 threshold keeps ordinary impacts from doing collision damage: an impact of 500 minus
// 1e30 is far below zero. Sound handles go back to -1 together with their names, so no handle
// outlives the name it was cached from.
void CPhysicsObjectPropertiesBase::setDefaults() {
    extraFloat1 = 0.0f;
    gibChance = 0.0f;
    breakSoundName.empty();
    deathEffectName.empty();
    slideSoundName.empty();
    rollSoundName.empty();
    impactSoundName.empty();
    secondEffectName.empty();
    breakSound = -1;
    slideSound = -1;
    rollSound = -1;
    impactSound = -1;
    collisionDamageThreshold = 1e30f;
    collisionDamageScale = 0.0f;
    gravityScale = 1.0f;
    flags = kPhysPropsRandomGibs | kPhysPropsDrawExtraPass;
}

// The order of reads is the file layout and must not change. Reading stops at the first failure:
// fields before it hold new values and those after it keep their old ones.
bool CPhysicsObjectPropertiesBase::loadBinary(CInStream& stream) {
    int32_t f = 0;
    return readLittleEndianFloat(stream, &extraFloat1) && readLittleEndianFloat(stream, &gibChance) &&
           readPadded(stream, breakSoundName) && readPadded(stream, deathEffectName) &&
           readPadded(stream, slideSoundName) && readPadded(stream, rollSoundName) &&
           readPadded(stream, impactSoundName) && readPadded(stream, secondEffectName) &&
           readLittleEndianFloat(stream, &collisionDamageThreshold) &&
           readLittleEndianFloat(stream, &collisionDamageScale) && readLittleEndianFloat(stream, &gravityScale) &&
           readLittleEndianInt(stream, &f) && ((flags = uint32_t(f)), true);
}

// Returns true even if effects or sounds failed, since the helpers turn those failures into
// warnings.
bool CPhysicsObjectPropertiesBase::cache(String&, CStrList& warnings) {
    cacheEffect(secondEffectName, warnings);
    cacheEffect(deathEffectName, warnings);
    cacheSound(breakSound, breakSoundName, warnings);
    cacheSound(slideSound, slideSoundName, warnings);
    cacheSound(rollSound, rollSoundName, warnings);
    cacheSound(impactSound, impactSoundName, warnings);
    return true;
}

CPhysicsObjectProperties::CPhysicsObjectProperties()
    : firstHitThreshold(0.0f), extraFloat2(0.0f), extraFloat3(-1.0f), extraInt(0) {
    // Inside a constructor this call runs this class's own version, which resets the base fields
    // as well.
    setDefaults();
}

CPhysicsObjectProperties::~CPhysicsObjectProperties() {
    extraEffectName.empty();
    extraName.empty();
}

void CPhysicsObjectProperties::setDefaults() {
    CPhysicsObjectPropertiesBase::setDefaults();
    firstHitThreshold = 0.0f;
    extraEffectName.empty();
    extraFloat2 = 0.0f;
    extraName.empty();
    extraFloat3 = -1.0f;
    extraInt = 0;
}

// The base fields come first in the stream. The order here differs from the declaration: extraInt
// is read second, though it is declared last.
bool CPhysicsObjectProperties::loadBinary(CInStream& stream) {
    return CPhysicsObjectPropertiesBase::loadBinary(stream) && readLittleEndianFloat(stream, &firstHitThreshold) &&
           readLittleEndianInt(stream, &extraInt) && readPadded(stream, extraEffectName) &&
           readLittleEndianFloat(stream, &extraFloat2) && readPadded(stream, extraName) &&
           readLittleEndianFloat(stream, &extraFloat3);
}

bool CPhysicsObjectProperties::cache(String& error, CStrList& warnings) {
    CPhysicsObjectPropertiesBase::cache(error, warnings);
    // Unlike the base effects, a failure here fails the whole call, with error passed on to
    // cacheEffect. An empty name is skipped and counts as success.
    if (!extraEffectName.isEmpty() && !CParticleFx::cacheEffect(extraEffectName, error, warnings)) {
        return false;
    }
    return true;
}
