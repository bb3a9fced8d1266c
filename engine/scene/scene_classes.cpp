// Start-up registration of the scene views and HUD overlay (see scene_classes.h).
#include "engine/scene/scene_classes.h"

#include "engine/script/kelvo.h"

namespace {
// Registers the damage kinds and the damage record with the script machine, and gives out attack
// ids. The two initClass calls describe names, values and byte offsets; at run time only reset and
// getNextAttackId do work. All records draw their ids from this one counter, which starts at 0, so
// the first id given is 1.
int ourNextAttackId = 0;

struct SDamageTypeName {
    const char* name;
    EDamageType value;
};
// The names are what scripts write, the values what damageType holds; a kind added to the enum
// needs a row here to be exported.
const SDamageTypeName theDamageTypes[] = {
    {"eDeathGeneric", eDeathGeneric},     {"eDeathCrushed", eDeathCrushed},
    {"eDeathFallApart", eDeathFallApart}, {"eDeathElectrocute", eDeathElectrocute},
    {"eDamageGeneric", eDamageGeneric},   {"eDamageBullet", eDamageBullet},
    {"eDamageFire", eDamageFire},         {"eDamageExplosion", eDamageExplosion},
    {"eDamageBlunt", eDamageBlunt},       {"eDamageWater", eDamageWater},
    {"eDamageCrush", eDamageCrush},       {"eDamageSilent", eDamageSilent},
    {"eDamageNone", eDamageNone},
};
// Where a member lies in the record (the record is not standard-layout, so not offsetof).
template <class T> int damageInfoOffset(T SDamageInfo::*member) {
    // The offset is measured on a real object, one per member type, so float members share a
    // probe. With 4-byte ints, strength follows attackId and damageType and gives 8.
    static const SDamageInfo probe;
    return int(reinterpret_cast<const char*>(&(probe.*member)) - reinterpret_cast<const char*>(&probe));
}
} // namespace

void GamesysGlobals::initClass() {
    KelvoVirtualMachine::exportEnum("EDamageType");
    for (const SDamageTypeName& t : theDamageTypes) {
        KelvoVirtualMachine::exportEnumValue("EDamageType", t.name, t.value);
    }
}

void SDamageInfo::initClass() {
    // Scripts see the host's size, so a record they create has room for the members not named
    // below, such as the attack id and the contact.
    KelvoVirtualMachine::exportClass("SDamageInfo", nullptr, int(sizeof(SDamageInfo)));
    KelvoVirtualMachine::exportEnum("EDamageType");
    KelvoVirtualMachine::exportNativeFunction("SDamageInfo", "void constructor()", SDamageInfo_constructor_proxy);
    KelvoVirtualMachine::exportNativeFunction("SDamageInfo", "void destructor()", SDamageInfo_destructor_proxy);
    // Actor members are 32-bit address words to scripts: the low word of the host pointer,
    // which is the whole address since engine memory lies below 4 GB.
    KelvoVirtualMachine::exportMemberVariable("SDamageInfo", "EDamageType damageType",
                                              damageInfoOffset(&SDamageInfo::damageType));
    KelvoVirtualMachine::exportMemberVariable("SDamageInfo", "float strength",
                                              damageInfoOffset(&SDamageInfo::strength));
    KelvoVirtualMachine::exportMemberVariable("SDamageInfo", "float continuousStrength",
                                              damageInfoOffset(&SDamageInfo::continuousStrength));
    KelvoVirtualMachine::exportMemberVariable("SDamageInfo", "vector wSourceOfDamage",
                                              damageInfoOffset(&SDamageInfo::wSourceOfDamage));
    KelvoVirtualMachine::exportMemberVariable("SDamageInfo", "@CActor weapon", damageInfoOffset(&SDamageInfo::weapon));
    KelvoVirtualMachine::exportMemberVariable("SDamageInfo", "@CActor whoFired",
                                              damageInfoOffset(&SDamageInfo::whoFired));
}

int SDamageInfo::getNextAttackId() {
    // Skipping 0 keeps it as the mark of a record that was never reset, since attackId starts at
    // 0.
    if (++ourNextAttackId == 0) {
        ourNextAttackId = 1;
    }
    return ourNextAttackId;
}

void SDamageInfo::reset() {
    // A reused record counts as a new attack from here on; a copy made later keeps this id.
    attackId = getNextAttackId();
    damageType = eDamageGeneric;
    strength = 0.0f;
    continuousStrength = 0.0f;
    whoFired = nullptr;
    weapon = nullptr;
    wSourceOfDamage = CVector(0.0f, 0.0f, 0.0f);
    collision.reset();
    // Set by hand, so both flags are false whatever the contact's own reset leaves in them.
    collision.velocitiesValid = false;
    collision.flag1 = false;
    collisionPoint = CVector(0.0f, 0.0f, 0.0f);
    impactVelocity = CVector(0.0f, 0.0f, 0.0f);
    hitTaken = false;
}
