// Breakers (see breaker.h): the file record, damage levels, hits and the part states pushed to
// the rooms.
#include "engine/level/breaker.h"

#include "engine/actors/actor.h"
#include "engine/collision/bounding_volume.h"
#include "engine/files/stream/set_reader.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/math/random.h"
#include "engine/ground/memory/address_word.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/level/portal_set.h"
#include "engine/level/room.h"
#include "engine/media/effects/particle_fx.h"
#include "engine/scene/scene_classes.h"
#include "engine/script/kelvo.h"
#include "engine/script/kelvo_native.h"

#include <cmath>
#include <cstring>
#include <new>
#include <utility>

namespace {

// Both prototypes fix the size of the argument block: two 32-bit words for the hurt event (8
// bytes) and one for the broken event (4 bytes). The constructor below passes the same sizes, so a
// changed signature needs its size changed too.
const char* const kOnGetHurtPrototype = "void <breaker>_onGetHurt(@CBreaker breaker, @SDamageInfo dInfo)";
const char* const kBrokenEventPrototype = "void <breaker>_onBroken(@CBreaker breaker)";
constexpr int kMaxLogicalParts = 4096;
constexpr int kMaxPartLinks = 16384;

// An event is stored as a version, then a name in a fixed 256-byte field. When the reader fails,
// the event keeps the data it had.
void readEvent(CSetReader& in, CEventCommand& event) {
    int32_t version = in.i32();
    // The in.ok() test comes first so that a failed read is not also reported as a bad version.
    if (in.ok() && version != 1) {
        in.fail("Bad event version %d, current version is %d", int(version), 1);
        return;
    }
    char name[256];
    in.paddedString(name, sizeof(name));
    if (in.ok()) {
        event.setData(name);
    }
}

} // namespace

CBreakerProperties::CBreakerProperties()
    : maxHitPoints(100.0f), damageThreshold(0.0f), weightInLbs(50.0f), onGetHurt(kOnGetHurtPrototype, 8),
      onBroken(kBrokenEventPrototype, 4), reservedValue(0) {
    // An empty name means there is no cue or effect; the code that plays or caches them tests the
    // first character.
    breakSoundName[0] = 0;
    breakEffectName[0] = 0;
    crumbleSoundName[0] = 0;
}

// A wrong record version stops with GTFO, while a wrong event version inside the record only fails
// the reader and makes this return false.
bool CBreakerProperties::loadBinary(CSetReader& in) {
    int32_t version = in.i32();
    if (in.ok() && version != CBreaker::kPropertiesVersion) {
        GTFO("CBreakerProperties::loadBinary - Bad version %d must be %d", int(version), CBreaker::kPropertiesVersion);
    }
    // The reads follow the order of the fields in the record, so they cannot be rearranged. None
    // is checked on its own; the one in.ok() test after the last read decides for the whole group,
    // before any sound is cached.
    maxHitPoints = in.f32();
    damageThreshold = in.f32();
    weightInLbs = in.f32();
    readEvent(in, onGetHurt);
    readEvent(in, onBroken);
    in.paddedString(breakSoundName, sizeof(breakSoundName));
    in.paddedString(breakEffectName, sizeof(breakEffectName));
    in.paddedString(crumbleSoundName, sizeof(crumbleSoundName));
    reservedValue = in.i32();
    if (!in.ok()) {
        return false;
    }
    // A cue that cannot be cached plays nothing; the load goes on.
    for (auto [cue, name] :
         {std::pair<HSound*, const char*>{&breakSound, breakSoundName}, {&crumbleSound, crumbleSoundName}}) {
        if (!name[0]) {
            continue;
        }
        String error;
        CStrList warnings;
        if (!cue->cache(name, error, warnings, true)) {
            debugPrintf("CBreakerProperties::loadBinary - sound '%s': %s\n", name, static_cast<const char*>(error));
        }
    }
    return true;
}

CBreaker::CBreaker()
    : lastAttackId(0), reservedIndex(-1), orient(0.0f, 0.0f, 0.0f), logicalParts(nullptr), numLogicalParts(0),
      partLinks(nullptr), numPartLinks(0), damageLevelCount(0), currentDamage(0.0f), broken(false), damageLevel(0),
      masterEnableSwitch(true), hasWholePart(false) {
    name[0] = 0;
}

CBreaker::~CBreaker() {
    delete[] logicalParts;
    delete[] partLinks;
}

// Replaces both lists. Pointers and counts are cleared together before anything is allocated, and
// each count is set only once its array is filled, so a count above zero goes with an initialised
// array. A count of zero or less leaves that list null and empty.
void CBreaker::allocPartLists(int logicalCount, int linkCount) {
    delete[] logicalParts;
    delete[] partLinks;
    logicalParts = nullptr;
    partLinks = nullptr;
    numLogicalParts = 0;
    numPartLinks = 0;
    if (logicalCount > 0) {
        logicalParts = new (std::nothrow) SBreakerLogicalPart[size_t(logicalCount)];
        if (!logicalParts) {
            GTFO("Out of memory");
        }
        for (int i = 0; i < logicalCount; ++i) {
            SBreakerLogicalPart& p = logicalParts[i];
            // Kind 0 matches no case in setPartStatus and therefore stays hidden until a real kind
            // is read in.
            p.kind = 0;
            p.level = -1;
            p.state = 0;
            p.xform.identity();
            p.orient = CEulerAngles(0.0f, 0.0f, 0.0f);
            p.pos = p.size = CVector(0.0f, 0.0f, 0.0f);
        }
        numLogicalParts = logicalCount;
    }
    if (linkCount > 0) {
        partLinks = new (std::nothrow) SBreakerPartLink[size_t(linkCount)];
        if (!partLinks) {
            GTFO("Out of memory");
        }
        for (int i = 0; i < linkCount; ++i) {
            // A link of -1 fails the range test in setPartStatus, so an unfilled link changes no
            // room part.
            partLinks[i] = {-1, -1, -1};
        }
        numPartLinks = linkCount;
    }
}

// Fills the breaker from one record but pushes nothing to the rooms: every piece is still in state
// 0 until setPartStatus runs, directly or through resetState.
bool CBreaker::loadBinary(CSetReader& in) {
    int32_t version = in.i32();
    if (in.ok() && version != kVersion) {
        GTFO("CBreaker::loadBinary - Bad version %d must be %d", int(version), kVersion);
    }
    in.name(name, sizeof(name));
    // The result can be ignored because it is false only when the reader is no longer ok, which
    // the check before the allocation picks up.
    properties.loadBinary(in);
    CVector o = in.vec();
    orient = CEulerAngles(o.x, o.y, o.z);
    reservedIndex = in.i32();
    bounds = in.box();
    int logical = in.count("breaker logical part", kMaxLogicalParts);
    int links = in.count("breaker part link", kMaxPartLinks);
    // Both counts must be known good before they size the arrays.
    if (in.failed()) {
        return false;
    }
    allocPartLists(logical, links);
    for (int i = 0; i < logical; ++i) {
        SBreakerLogicalPart& p = logicalParts[i];
        p.kind = in.i32();
        p.level = in.i32();
        CVector po = in.vec();
        p.orient = CEulerAngles(po.x, po.y, po.z);
        p.pos = in.vec();
        p.size = in.vec();
    }
    for (int i = 0; i < links; ++i) {
        SBreakerPartLink& l = partLinks[i];
        l.logicalPart = in.i16();
        l.room = in.i16();
        l.partRef = in.i16();
    }
    // Must follow the loop over the pieces, since it derives the level count and hasWholePart from
    // their kinds and levels.
    slamDamageLevelStuff();
    return in.ok();
}

// Needs gPortalSet with its rooms loaded. It stops at the first bad link and reports it through
// the reader. getHurt later indexes pieces, rooms and render parts straight from the links, so it
// depends on this having passed.
bool CBreaker::checkLinks(CSetReader& in) const {
    for (int i = 0; i < numPartLinks; ++i) {
        const SBreakerPartLink& l = partLinks[i];
        if (l.logicalPart < 0 || l.logicalPart >= numLogicalParts || l.room < 0 || l.room >= gPortalSet->mNumRooms) {
            return in.fail("Breaker '%s' link %d names piece %d of %d in room %d of %d", name, i, l.logicalPart,
                           numLogicalParts, l.room, int(gPortalSet->mNumRooms));
        }
        const CRoom* room = gPortalSet->mRooms[l.room];
        // The cast to unsigned keeps the sign bit usable as a flag. A stored -32765 is 0x8003,
        // which means collision part 3; a stored 3 means render part 3.
        int part = uint16_t(l.partRef) & 0x7fff;
        bool collision = (uint16_t(l.partRef) & 0x8000u) != 0;
        int limit = collision ? room->mNumCollisionParts : room->mNumRenderParts;
        if (part >= limit) {
            return in.fail("Breaker '%s' link %d names %s part %d of %d in room '%s'", name, i,
                           collision ? "collision" : "render", part, limit, room->mName);
        }
    }
    return true;
}

// Derives the values that the level rule and setPartStatus work from. It must run again whenever
// the kinds or levels of the pieces change.
void CBreaker::slamDamageLevelStuff() {
    int largest = -1;
    hasWholePart = false;
    for (int i = 0; i < numLogicalParts; ++i) {
        if (logicalParts[i].kind == 2 && logicalParts[i].level > largest) {
            largest = logicalParts[i].level;
        }
        hasWholePart = hasWholePart || logicalParts[i].kind == 1;
    }
    // The count is one more than the highest level found on a kind 2 piece, not the number of such
    // pieces. A highest level of 3 gives a count of 4; with no kind 2 piece it is 0.
    damageLevelCount = largest >= 0 ? largest + 1 : 0;
    for (int i = 0; i < numLogicalParts; ++i) {
        if (logicalParts[i].kind == 1) {
            logicalParts[i].level = 0;
        } else if (logicalParts[i].kind == 3) {
            // The level of the remains equals the damageLevel that applyLevelRule gives at full
            // damage. With a count of 4 that is 5.
            logicalParts[i].level = damageLevelCount + 1;
        }
    }
}

// Clamps currentDamage to the range from 0 to maxHitPoints and derives damageLevel from it: 0 when
// undamaged, damageLevelCount + 1 at full damage, and 1 to damageLevelCount in between. Callers
// run setPartStatus afterwards to make the new level visible.
void CBreaker::applyLevelRule() {
    if (currentDamage <= 0.0f) {
        currentDamage = 0.0f;
        damageLevel = 0;
    } else if (currentDamage >= properties.maxHitPoints) {
        // Positive damage with a maxHitPoints of zero or less ends up in this branch, so the
        // division further down has a divisor above zero.
        currentDamage = properties.maxHitPoints;
        damageLevel = damageLevelCount + 1;
    } else if (damageLevelCount < 1) {
        // Without damage levels the breaker looks undamaged until it reaches full damage.
        damageLevel = 0;
    } else {
        // Rounding up makes the smallest damage leave level 0. With 4 levels and 100 hit points,
        // damage 10 gives 0.4 and so level 1, while damage 60 gives 2.4 and so level 3.
        damageLevel = int(std::ceil(float(damageLevelCount) * currentDamage / properties.maxHitPoints));
    }
}

// Sets the damage to an absolute amount instead of adding to it. No event, sound or debris comes
// from here; only the level and the shown parts follow the new value.
void CBreaker::setCurrentDamage(float amount) {
    currentDamage = amount;
    applyLevelRule();
    setPartStatus();
}

// Switching off hides every linked part, collision included, but the damage is kept, so switching
// on again brings back the look that belongs to it.
void CBreaker::setMasterEnableSwitch(bool on) {
    masterEnableSwitch = on;
    setPartStatus();
}

// With the damage at zero, setPartStatus also gives crumbling and break-away pieces their starting
// state again, including those that had been launched. lastAttackId is kept, so another hit from
// that same attack is still ignored.
void CBreaker::resetState() {
    currentDamage = 0.0f;
    damageLevel = 0;
    broken = false;
    masterEnableSwitch = true;
    setPartStatus();
}

// Returns true only when the hit counted. A counted hit runs the hurt script, adds the damage,
// then either breaks the whole thing or lets pieces crumble, and finally pushes the piece states
// to the rooms.
bool CBreaker::getHurt(SDamageInfo& d) {
    // One attack can report several hits, and only the first of a run with the same id counts.
    // Just the latest id is remembered, so ids 7, 8, 7 count three times. A strength equal to the
    // threshold does count.
    if (d.attackId == lastAttackId || broken || d.strength < properties.damageThreshold) {
        return false;
    }
    // The script sees the damage before it is applied, as two 32-bit words: a host pointer pair
    // would hand it the breaker's high half as the record.
    if (properties.onGetHurt.getName()[0]) {
        callEventWithDamage(properties.onGetHurt, properties.onGetHurt.getArgSize(), this, d, nullptr);
    }
    // Strength and id are taken from the record after the hurt event has run. The id is stored
    // only for hits that passed the test above, so a hit that was too weak does not use up its
    // attack.
    lastAttackId = d.attackId;
    currentDamage += d.strength;
    applyLevelRule();
    if (currentDamage >= properties.maxHitPoints) {
        // Set before the onBroken script runs, so a getHurt reached from that script returns at
        // once instead of breaking the breaker a second time.
        broken = true;
        for (int i = 0; i < numLogicalParts; ++i) {
            SBreakerLogicalPart& p = logicalParts[i];
            // At the break every crumbling piece that is not already debris is launched, even one
            // that was hidden behind a whole part.
            bool launch = p.kind == 4;
            // Break-away pieces stand in for the whole part once it goes. Each is either launched
            // or left standing in place, decided by one random draw with the cut at 0.5.
            if (hasWholePart && p.kind == 5 && p.state != 2) {
                float u = float(inlineRand()) / 2147483648.0f;
                if (u < 0.5f) {
                    launch = true;
                } else {
                    // This choice lasts, because setPartStatus leaves kind 5 alone while there is
                    // damage.
                    p.state = 1;
                }
            }
            if (launch && p.state != 2) {
                gPortalSet->createChunkFromBreaker(this, i, d);
            }
        }
        if (properties.onBroken.getName()[0]) {
            // The event takes its arguments as 32-bit words, so the breaker goes in as one word,
            // matching the 4-byte argument size.
            uint32_t self = addressToWord(this);
            properties.onBroken.call(&self, properties.onBroken.getArgSize(), nullptr);
        }
        const CVector centre = bounds.center();
        properties.breakSound.start(centre, this, nullptr, 0);
        if (properties.breakEffectName[0]) {
            const int effect = CParticleFx::startEffect(properties.breakEffectName, 0, true);
            CParticleFx::setEffectPosition(effect, centre);
            CParticleFx::setEffectOrientation(effect, orient);
        }
        gPortalSet->notifyActorsGeometryChanged(centre, bounds.computeBoundingSphereRadiusFromCenter());
    } else if (!hasWholePart) {
        // p counts all crumbling pieces and n those still standing in place.
        int p = 0;
        int n = 0;
        for (int i = 0; i < numLogicalParts; ++i) {
            if (logicalParts[i].kind == 4) {
                ++p;
                n += logicalParts[i].state == 1;
            }
        }
        // The share of pieces left standing follows the share of health left, rounded to the
        // nearest. With 8 pieces and damage 25 of 100, 0.5 + 8 * 0.75 is 6.5, so 6 may stay and 2
        // are launched.
        int target = int(std::floor(0.5f + float(p) * (1.0f - currentDamage / properties.maxHitPoints)));
        bool crumbled = false; // the crumble sound plays once a hit
        while (target < n) {
            // Each pass launches the standing piece with the render part nearest to the point of
            // the hit, so the breaker wears away from where it is struck. Squared distances are
            // enough for the comparison.
            int best = -1;
            float bestD = 1e30f;
            for (int i = 0; i < numPartLinks; ++i) {
                const SBreakerPartLink& l = partLinks[i];
                // Collision links are skipped because the distance is measured on the box of a
                // render part. With bit 15 clear, partRef can also serve directly as the array
                // index below.
                if (uint16_t(l.partRef) & 0x8000u) {
                    continue;
                }
                const SBreakerLogicalPart& piece = logicalParts[l.logicalPart];
                if (piece.kind != 4 || piece.state != 1) {
                    continue;
                }
                const CRenderPart& rp = gPortalSet->mRooms[l.room]->mRenderParts[l.partRef];
                float dist = (rp.mWorldBox.center() - d.collisionPoint).lengthSq();
                if (dist < bestD) {
                    bestD = dist;
                    best = i;
                }
            }
            // No standing crumbling piece has a render link, so there is nothing left to choose
            // from even though n says otherwise.
            if (best < 0) {
                break;
            }
            gPortalSet->createChunkFromBreaker(this, partLinks[best].logicalPart, d);
            if (!crumbled) {
                properties.crumbleSound.start(bounds.center(), this, nullptr, 0);
                crumbled = true;
            }
            // Lowered on every pass, so the loop ends after at most n launches.
            --n;
        }
    }
    // Has to come last: it pushes the states changed above to the rooms, together with the new
    // damage level.
    setPartStatus();
    return true;
}

// Works in two passes. The first derives the state of each piece from the damage; the second
// copies the states to the room parts through the links. One piece may have several links, to
// render and collision parts alike. Anything that changes the damage, the level or the master
// switch must call it afterwards.
void CBreaker::setPartStatus() {
    for (int i = 0; i < numLogicalParts; ++i) {
        SBreakerLogicalPart& p = logicalParts[i];
        switch (p.kind) {
        case 1:
            p.state = damageLevel == 0 ? 1 : 0;
            break;
        case 2:
            // The match is exact, so a kind 2 piece disappears again when the damage moves on to
            // the next level.
            p.state = damageLevel == p.level ? 1 : 0;
            break;
        case 3:
            p.state = damageLevel > damageLevelCount ? 1 : 0;
            break;
        case 4:
            // Crumbling pieces get their starting state only while undamaged. Later their state
            // records what getHurt did to them, so it is left alone, except that pieces still
            // standing at full damage are hidden.
            if (currentDamage <= 0.0f) {
                p.state = hasWholePart ? 0 : 1;
            } else if (damageLevel > damageLevelCount && p.state == 1) {
                p.state = 0;
            }
            break;
        case 5:
            if (currentDamage <= 0.0f) {
                p.state = hasWholePart ? 0 : 1;
            }
            break;
        case 6:
            p.state = 1;
            break;
        default:
            p.state = 0;
            break;
        }
    }
    bool collisionChanged = false;
    for (int i = 0; i < numPartLinks; ++i) {
        const SBreakerPartLink& l = partLinks[i];
        // Links are tested again here, so a link to something that does not exist is passed over
        // instead of written through.
        if (l.room < 0 || l.room >= gPortalSet->mNumRooms || l.logicalPart < 0 || l.logicalPart >= numLogicalParts) {
            continue;
        }
        CRoom* room = gPortalSet->mRooms[l.room];
        SBreakerLogicalPart& piece = logicalParts[l.logicalPart];
        int part = uint16_t(l.partRef) & 0x7fff;
        if (uint16_t(l.partRef) & 0x8000u) {
            if (part >= room->mNumCollisionParts) {
                continue;
            }
            int32_t& flags = room->mCollisionParts[part].mFlags;
            int32_t before = flags;
            // Only a piece standing in place collides through its room part; a launched piece in
            // state 2 has that part switched off.
            if (masterEnableSwitch && piece.state == 1) {
                flags &= ~kPartFlagHidden;
            } else {
                flags |= kPartFlagHidden;
            }
            collisionChanged = collisionChanged || before != flags;
        } else {
            if (part >= room->mNumRenderParts) {
                continue;
            }
            CRenderPart& rp = room->mRenderParts[part];
            if (masterEnableSwitch && (piece.state == 1 || piece.state == 2)) {
                rp.mFlags &= ~kPartFlagHidden;
                // A launched piece is still drawn by its room part, moved by the piece's own
                // transform. The room keeps a pointer into logicalParts, so that array must stay
                // allocated while the room can still use it.
                rp.mXForm = piece.state == 2 ? &piece.xform : nullptr;
            } else {
                rp.mFlags |= kPartFlagHidden;
                rp.mXForm = nullptr;
            }
        }
    }
    // Cached triangle lists were built with the old flags.
    if (collisionChanged) {
        // Done only when a collision flag really changed; a change to render parts alone leaves
        // the cached lists valid.
        invalidateCollisionCache();
    }
}

// ---- The script class "CBreaker" -----------------------------------------------------------------

namespace {

// Natives on a null object raise the script error and do nothing.
CBreaker* breakerSelf(void* block, int offset, const char* method) {
    CBreaker* self = kelvoArgPointer<CBreaker>(block, offset);
    if (!self) {
        String error;
        error.printf("CBreaker::%s - called on NULL object", method);
        KelvoVirtualMachine::nativeFunctionException(error, eKelvoNativeException);
    }
    return self;
}

void setVectorResult(void* block, const CVector& v) {
    const float f[3] = {v.x, v.y, v.z};
    kelvoSetVector(block, 0, f);
}

// float getCurrentDamage()
void CBreaker_getCurrentDamage_proxy(void* block) {
    if (CBreaker* b = breakerSelf(block, 4, "getCurrentDamage")) {
        kelvoSetFloat(block, 0, b->currentDamage);
    }
}

// void setCurrentDamage(float amount)
void CBreaker_setCurrentDamage_proxy(void* block) {
    if (CBreaker* b = breakerSelf(block, 0, "setCurrentDamage")) {
        b->setCurrentDamage(kelvoArgFloat(block, 4));
    }
}

// void fixIt()
void CBreaker_resetState_proxy(void* block) {
    if (CBreaker* b = breakerSelf(block, 0, "resetState")) {
        b->resetState();
    }
}

// bool isEnabled()
void CBreaker_getMasterEnableSwitch_proxy(void* block) {
    if (CBreaker* b = breakerSelf(block, 4, "getMasterEnableSwitch")) {
        kelvoSetBool(block, 0, b->masterEnableSwitch);
    }
}

// void enable(bool flag)
void CBreaker_setMasterEnableSwitch_proxy(void* block) {
    if (CBreaker* b = breakerSelf(block, 0, "setMasterEnableSwitch")) {
        b->setMasterEnableSwitch(kelvoArgBool(block, 4));
    }
}

// float getDistanceFromActor(@CActor a)
void CBreaker_getDistanceFromActor_proxy(void* block) {
    CBreaker* b = breakerSelf(block, 4, "getDistanceFromActor");
    if (!b) {
        return;
    }
    CActor* a = kelvoArgPointer<CActor>(block, 8);
    if (!a) {
        KelvoVirtualMachine::nativeFunctionException("CBreaker::getDistanceFromActor() called with NULL pointer",
                                                     eKelvoNativeException);
        // The result slot is filled even after the error, so the script reads a distance of 0.
        kelvoSetFloat(block, 0, 0.0f);
        return;
    }
    kelvoSetFloat(block, 0, (b->bounds.center() - a->pos).length());
}

// vector getPosAtCenter()
void CBreaker_getPosAtCenter_proxy(void* block) {
    if (CBreaker* b = breakerSelf(block, 12, "getPosAtCenter")) {
        setVectorResult(block, b->bounds.center());
    }
}

// string getName()
void CBreaker_getName_proxy(void* block) {
    if (CBreaker* b = breakerSelf(block, 4, "getName")) {
        kelvoSetString(block, 0, b->name);
    }
}

// void die()
void CBreaker_die_proxy(void* block) {
    if (CBreaker* b = breakerSelf(block, 0, "die")) {
        SDamageInfo d;
        d.reset();
        // The larger of the two values both passes the threshold and uses up all hit points. With
        // 100 hit points and a threshold of 250, a strength of 100 would be ignored. Going through
        // getHurt gives the script, debris and sounds of an ordinary break.
        d.strength = std::fmax(b->properties.maxHitPoints, b->properties.damageThreshold);
        b->getHurt(d);
    }
}

// void kelvo_getHurt(@SDamageInfo info)
void CBreaker_kelvo_getHurt_proxy(void* block) {
    CBreaker* b = breakerSelf(block, 0, "getHurt");
    if (!b) {
        return;
    }
    // The record is the script's own variable (scripts make damage records on their stack or in
    // their globals), not an object a native handed out.
    auto* d = static_cast<SDamageInfo*>(kelvoArgVariable(block, 4, int(sizeof(SDamageInfo))));
    if (!d) {
        KelvoVirtualMachine::nativeFunctionException("CBreaker::getHurt() called with NULL pointer",
                                                     eKelvoNativeException);
        return;
    }
    b->getHurt(*d);
}

// float getHealth()
void CBreaker_getHealth_proxy(void* block) {
    if (CBreaker* b = breakerSelf(block, 4, "getHealth")) {
        kelvoSetFloat(block, 0, b->properties.maxHitPoints - b->currentDamage);
    }
}

// float getHealthPct()
void CBreaker_getHealthPct_proxy(void* block) {
    if (CBreaker* b = breakerSelf(block, 4, "getHealthPct")) {
        kelvoSetFloat(block, 0, (b->properties.maxHitPoints - b->currentDamage) / b->properties.maxHitPoints);
    }
}

// vector getOrient()
void CBreaker_getOrient_proxy(void* block) {
    if (CBreaker* b = breakerSelf(block, 12, "getOrient")) {
        setVectorResult(block, CVector(b->orient.pitch, b->orient.heading, b->orient.bank));
    }
}

struct SBreakerNative {
    const char* prototype;
    KelvoNativeFunction proxy;
};

// Each prototype must agree with the offsets its proxy uses, since the result type and the
// argument order decide where the values lie in the block.
const SBreakerNative kBreakerNatives[] = {
    {"float getCurrentDamage()", CBreaker_getCurrentDamage_proxy},
    {"void setCurrentDamage(float amount)", CBreaker_setCurrentDamage_proxy},
    {"void fixIt()", CBreaker_resetState_proxy},
    {"bool isEnabled()", CBreaker_getMasterEnableSwitch_proxy},
    {"void enable(bool flag)", CBreaker_setMasterEnableSwitch_proxy},
    {"float getDistanceFromActor(@CActor a)", CBreaker_getDistanceFromActor_proxy},
    {"vector getPosAtCenter()", CBreaker_getPosAtCenter_proxy},
    {"string getName()", CBreaker_getName_proxy},
    {"void die()", CBreaker_die_proxy},
    {"void kelvo_getHurt(@SDamageInfo info)", CBreaker_kelvo_getHurt_proxy},
    {"float getHealth()", CBreaker_getHealth_proxy},
    {"float getHealthPct()", CBreaker_getHealthPct_proxy},
    {"vector getOrient()", CBreaker_getOrient_proxy},
};

} // namespace

void CBreaker::initClass() {
    KelvoVirtualMachine::exportClass("CBreaker", nullptr, int(sizeof(CBreaker)));
    // The prototype of kelvo_getHurt names this class, so it is declared before the natives are
    // exported.
    KelvoVirtualMachine::forwardDeclareClass("SDamageInfo");
    for (const SBreakerNative& n : kBreakerNatives) {
        KelvoVirtualMachine::exportNativeFunction("CBreaker", n.prototype, n.proxy);
    }
    // Member offsets measured on an instance: the class is not standard-layout.
    const CBreaker probe;
    // Gives the distance in bytes from the start of the probe, which holds for every instance
    // because the layout is the same.
    auto offsetOf = [&probe](const void* member) {
        return int(static_cast<const char*>(member) - reinterpret_cast<const char*>(&probe));
    };
    KelvoVirtualMachine::exportMemberVariable("CBreaker", "float maxHitPoints",
                                              offsetOf(&probe.properties.maxHitPoints));
    KelvoVirtualMachine::exportMemberVariable("CBreaker", "float damageThreshold",
                                              offsetOf(&probe.properties.damageThreshold));
    KelvoVirtualMachine::exportMemberVariable("CBreaker", "float weightInLbs", offsetOf(&probe.properties.weightInLbs));
}

// Handles the effect only; both sounds were already cached when the properties were loaded.
void CBreaker::cache() {
    if (properties.breakEffectName[0]) {
        String error;
        CStrList warnings;
        CParticleFx::cacheEffect(properties.breakEffectName, error, warnings);
    }
}

// Writes through total without a test, so callers must pass a valid pointer even when they want
// only the returned value.
int CBreaker::getMemoryUsage(int* total) const {
    const int own = int(sizeof(CBreaker) + size_t(numLogicalParts) * sizeof(SBreakerLogicalPart));
    *total = own + int(size_t(numPartLinks) * sizeof(SBreakerPartLink));
    return own;
}
