// Damage, components and gibs of physics objects: hits and collisions become damage on
// components, components break off as chunks or shatter into gibs, and pieces cut off from every
// anchor fall away.
#include "engine/actors/level_actors.h"
#include "engine/collision/collide_main.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/math/random.h"
#include "engine/level/debris_chunks.h"
#include "engine/media/effects/particle_fx.h"
#include "engine/objects/physobj/physics_file.h"
#include "engine/objects/physobj/physics_object.h"
#include "engine/objects/physobj/physics_object_base.h"
#include "engine/objects/physobj/physics_object_packets.h"
#include "engine/physics/body.h"
#include "engine/physics/physics.h"
#include "engine/render/model.h"
#include "engine/scene/scene_classes.h"

#include <cmath>

namespace {

// Used in two places: continuous strength counts double in a hit, and a component of kind 2 or 3
// stays on only while its hit points exceed twice the pending damage plus the tally.
constexpr float kResistanceFactor = 2.0f;
constexpr int kTossQueueSize = 100;
constexpr int kMaxRandomGibs = 20;
// Shared by debris chunks, which fade over this time, and by the gibs handed to a model's chunk
// list.
constexpr float kChunkFadeTime = 10.0f;

// One draw of the engine generator as a fraction in [0, 1).
float randomFraction() {
    return float(inlineRand()) * (1.0f / 2147483648.0f);
}

// Missing properties count as a chance of 0: no roll can then succeed, and getHurt takes its
// branch for objects that shatter without dying.
float gibChanceOf(const CPhysicsObjectProperties* p) {
    return p ? p->gibChance : 0.0f;
}

uint32_t flagsOf(const CPhysicsObjectProperties* p) {
    return p ? p->flags : 0u;
}

} // namespace

// Valid only inside a damage pass, when workStates is set. Neither the pointer nor the index is
// checked here, so callers test workStates first.
int& CPhysicsObjectBase::workState(int component) {
    return workStates[component];
}

// ---- Taking damage ---------------------------------------------------------------------------

bool CPhysicsObjectBase::getHurt(SDamageInfo& d) {
    // Set before any early return, so the caller sees the hit as taken even when this method
    // returns false.
    d.hitTaken = true;
    if (gGameBase && !actorDamagedByAttack(this, d.attackId)) {
        // The strength is zeroed instead of leaving at once, so the base class and the code below
        // still see the hit.
        d.strength = 0.0f;
    }
    if (!CActor::getHurt(d) || !definition) {
        return false;
    }
    const CPhysicsObjectProperties* props = getProperties();
    bool changed = false;
    // Passes null damage, so the gibs start without the hit's velocity and gibComponent plays no
    // break sound. Components already detached are skipped, so a second call spawns nothing more.
    auto gibEverything = [this]() {
        for (int i = 0; i < componentStatus.mCount; ++i) {
            if (componentStatus[i].attached) {
                gibComponent(definition, i, nullptr);
                componentStatus[i].attached = 0;
            }
        }
    };
    if (hitPoints > 0.0f) {
        changed = damageComponents(d);
        // Fixed before the calls below can change the box, so the death effect appears where the
        // object was when it was hit.
        const CVector centre = pos + bodyMatrix.xformB2I(boundingBox.center());
        // Must run before hitPoints is tested again: the damage functions here change the
        // components' hit points, not the object's own.
        updatePartStatus();
        if (changed) {
            onDamageChangedGeometry(&d);
        }
        CPacket_CPhysicsObjectBase_update::buildAndSend(this, changed);
        if (hitPoints <= 0.0f) {
            // With a gib chance of 0 the object loses all its components but is not told to die.
            // Any other chance leaves both the gibs and die() to the block further down.
            if (gibChanceOf(props) == 0.0f) {
                gibEverything();
                updatePartStatus();
            }
            if (props && !props->deathEffectName.isEmpty()) {
                const int fx = CParticleFx::startEffect(props->deathEffectName, 0, false);
                CParticleFx::setEffectPosition(fx, centre);
                CParticleFx::setEffectOrientation(fx, orient);
            }
        }
    }
    // The geom is looked up again by part index, since the calls above may have changed the
    // geometry. An index out of range leaves the context as it came.
    const int part = d.collision.result.context.part;
    if (part >= 0 && part < childGeoms.mCount) {
        d.collision.result.context.geom = childGeoms[part].geom;
    }
    // Also reached by a hit on an object that had no hit points left on entry, because the damage
    // block above is skipped for it.
    if (hitPoints <= 0.0f && gibChanceOf(props) != 0.0f) {
        if (isEnabled()) {
            gibEverything();
            die();
        }
        return true;
    }
    // Only a hit that broke nothing off is passed on as a collision of this object. When chunks
    // came off, onChunkCreated does the same for each of them.
    if (!changed && isEnabled()) {
        convertDamageToCollision(d);
    }
    return true;
}

// Sets up the work states for one pass and runs distributeDamage on them. Returns true if a
// component was thrown or gibbed. Passes can nest, because creating chunks may lead to further
// hits.
bool CPhysicsObjectBase::damageComponents(const SDamageInfo& d) {
    if (!definition) {
        return false;
    }
    // Wake-ups wait for the end of the outermost pass.
    const bool outermost = wakeUpNow;
    // A nested pass finds this already false, so it leaves the queue alone and only the pass that
    // found it true wakes the queued objects.
    wakeUpNow = false;
    Array<int> states;
    states.n(definition->components.mCount);
    int* saved = workStates;
    // A definition without components gives null here, which isolationCheck and
    // tossMarkedComponents take as no pass running.
    workStates = states.mCount ? &states[0] : nullptr;
    const bool result = distributeDamage(d, workStates);
    // The outer pass gets its own array back, or null if there was none. Without this the member
    // would point into the local array after it is freed.
    workStates = saved;
    if (outermost) {
        wakeQueuedObjects();
    }
    return result;
}

// Has two modes. Exploding or shattering objects collect damage in the tally and then throw
// everything at once. Others lose components in rounds, each starting at the one nearest the
// source and spreading through neighbours until the damage is used up.
bool CPhysicsObjectBase::distributeDamage(const SDamageInfo& d, int* states) {
    const CPhysicsObjectDefinition& def = *definition;
    const CPhysicsObjectProperties* props = getProperties();
    const int C = def.components.mCount;
    for (int i = 0; i < C; ++i) {
        states[i] = componentStatus[i].attached ? kWorkReached : kWorkExcluded;
    }
    if (flagsOf(props) & (kPhysPropsExplode | kPhysPropsShatter)) {
        // All or nothing: with 100 hit points, hits of 40 bring the tally to 40 and 80 with no
        // effect, and the third, at 120, breaks the object.
        damageTally += d.strength + d.continuousStrength;
        if (hitPoints > damageTally) {
            return false;
        }
        bool tossed = false;
        for (int i = 0; i < C; ++i) {
            if (!componentStatus[i].attached) {
                continue;
            }
            const int kind = def.components[i].kind;
            if (kind == 2 || kind == 3) {
                // Cleared before the throw, so a hit that comes back to this object while the
                // chunk is being created no longer finds the component.
                componentStatus[i].attached = 0;
                tossComponent(i, &d);
                tossed = true;
            } else if (kind == 1) {
                // Kind 1 is never thrown: it stays attached with no hit points, and alone does not
                // make the result true.
                componentStatus[i].hitPoints = 0.0f;
            }
        }
        return tossed;
    }

    const float D = d.strength + kResistanceFactor * d.continuousStrength;
    // Component bounds are in the object's frame, so the source is brought into it before
    // distances are compared.
    const CVector source = bodyMatrix.xformI2B(d.wSourceOfDamage - pos);
    // The smaller of the hit and the hit points left: with 30 hit points, a D of 50 gives 30 and a
    // D of 10 gives 10.
    float toApply = hitPoints - std::fmax(hitPoints - D, 0.0f);
    int tossables = 0;
    for (int i = 0; i < C; ++i) {
        const int kind = def.components[i].kind;
        tossables += componentStatus[i].attached && (kind == 2 || kind == 3) ? 1 : 0;
    }
    const bool silent = d.damageType == kDamageTypeSilent;
    bool breakSoundPlayed = false;
    bool result = false;
    auto distSq = [&def, &source](int i) { return (def.components[i].bounds.center() - source).lengthSq(); };

    while (toApply > 0.0f) {
        int nearest = -1;
        float best = 1e30f;
        for (int i = 0; i < C; ++i) {
            const bool out = !componentStatus[i].attached || componentStatus[i].hitPoints <= 0.0f;
            // Rebuilt each round, because tossMarkedComponents rewrites the states. Components at
            // 0 hit points are left out although they may still be attached.
            states[i] = out ? kWorkExcluded : kWorkCandidate;
            if (!out && distSq(i) < best) {
                best = distSq(i);
                nearest = i;
            }
        }
        if (nearest < 0) {
            break;
        }
        int queue[kTossQueueSize];
        float queueDist[kTossQueueSize];
        int queued = 0;
        queue[queued] = nearest;
        queueDist[queued++] = best;
        states[nearest] = kWorkQueued;
        // Once a round has marked half of the throwable components it stops spreading: 7 give a
        // limit of 3. With only 1 left the limit is 0, so the round looks at the nearest component
        // alone.
        const int tossLimit = tossables / 2;
        float applied = 0.0f;
        int tossedThisPass = 0;
        int gibbedThisPass = 0;
        while (toApply > applied && queued > 0) {
            // The queue is unsorted, so the entry nearest the source is searched for each time.
            // Closing the gap afterwards lets the slots be used again.
            int pick = 0;
            for (int q = 1; q < queued; ++q) {
                if (queueDist[q] < queueDist[pick]) {
                    pick = q;
                }
            }
            const int i = queue[pick];
            for (int q = pick + 1; q < queued; ++q) {
                queue[q - 1] = queue[q];
                queueDist[q - 1] = queueDist[q];
            }
            --queued;
            const CPhysicsObjectComponent& c = def.components[i];
            SComponentStatus& s = componentStatus[i];
            // Kind 1 is worn down in place and never marked for throwing. It comes off only by the
            // gib roll when it reaches 0, and later rounds leave it out, so it is rolled for once.
            if (c.kind == 1) {
                const float before = s.hitPoints;
                s.hitPoints = std::fmax(s.hitPoints - D, 0.0f);
                applied += before;
                if (s.hitPoints <= 0.0f && randomFraction() < gibChanceOf(def.getComponentProperties(i))) {
                    gibComponent(definition, i, &d);
                    s.attached = 0;
                    ++gibbedThisPass;
                }
            } else if (s.hitPoints > kResistanceFactor * (toApply - applied + damageTally)) {
                // The component holds and the tally remembers the hit. With 50 hit points and hits
                // of 20, the first gives 50 > 40 and a tally of 20; the second needs 2 * (20 + 20)
                // = 80, so it comes off. As toApply never exceeds D, a component that holds also
                // ends the pass.
                damageTally += D;
                applied += D;
            } else {
                // Only marked here. tossMarkedComponents detaches the marked ones together after
                // the round, so neighbours can leave as a single object.
                states[i] = kWorkToss;
                damageTally = std::fmax(damageTally - s.hitPoints, 0.0f);
                applied += s.hitPoints;
                ++tossedThisPass;
            }
            // A hit that covers all remaining hit points does not spread. Each round then handles
            // one component, so they come off singly and not as a group.
            if (D >= hitPoints || tossedThisPass >= tossLimit) {
                continue;
            }
            for (int n = 0; n < c.neighbourCount; ++n) {
                const int j = c.neighbours[n];
                if (states[j] != kWorkCandidate) {
                    continue;
                }
                if (queued == kTossQueueSize) {
                    debugPrint("WARNING: physics actor Queue full finding chunks to toss?\n");
                    break;
                }
                states[j] = kWorkQueued;
                queue[queued] = j;
                queueDist[queued++] = distSq(j);
            }
        }
        // toApply shrinks only after something came off, so another round would start from the
        // same state and never finish.
        if (tossedThisPass == 0 && gibbedThisPass == 0) {
            break;
        }
        tossMarkedComponents(&d);
        result = true;
        toApply -= applied;
        tossables -= tossedThisPass;
        const CPhysicsObjectProperties* p = getProperties();
        if (!breakSoundPlayed && !silent && p && p->breakSound) {
            const_cast<HSound&>(p->breakSound).start(d.wSourceOfDamage, this, nullptr, 0);
        }
        // Set after the first round whether or not a sound was started, so later rounds of the
        // same hit stay quiet.
        breakSoundPlayed = true;
    }
    if (result) {
        // Only a removal can cut components off from the rest. This has to run while workStates is
        // still set.
        isolationCheck();
    }
    return result;
}

// ---- Breaking off ----------------------------------------------------------------------------

void CPhysicsObjectBase::tossMarkedComponents(const SDamageInfo* d) {
    // While the static flag is off nothing is detached here, and marked components stay attached.
    if (!multiplayer_tossMarkedComponents || !definition || !workStates) {
        return;
    }
    const CPhysicsObjectDefinition& def = *definition;
    const int C = def.components.mCount;
    int marked = 0;
    int first = -1;
    bool allDebris = true;
    for (int i = 0; i < C; ++i) {
        int& s = workState(i);
        if (s == kWorkToss) {
            // Detached before the chunk is made; if creation fails, the components are simply gone
            // from this object.
            componentStatus[i].attached = 0;
            first = first < 0 ? i : first;
            ++marked;
        } else if (s == kWorkCandidate || s == kWorkReached || s == kWorkQueued) {
            s = kWorkReached;
        }
        allDebris = allDebris && def.components[i].kind == 3;
    }
    if (marked == 0) {
        return;
    }
    // A single component is thrown using its own chunk definition. A group becomes a new object of
    // this same definition that takes over only the marked components.
    if (marked == 1) {
        tossComponent(first, d);
        return;
    }
    // The new object's set-up reads which components it takes from the definition; it runs
    // before anything else can start another pass on this definition.
    for (int i = 0; i < C; ++i) {
        const_cast<CPhysicsObjectComponent&>(def.components[i]).workState = workState(i);
    }
    CPhysicsObjectBase* previous = gTransferGeomsFromParent;
    setTransferGeomsFromParentDuringSetup(this);
    CPhysicsObjectBase* chunk = createTransient(definition, pos, bodyMatrix, getClassType()->className);
    // Put back before the null check, so a failed creation cannot leave this object as the parent
    // for some later, unrelated set-up.
    setTransferGeomsFromParentDuringSetup(previous);
    if (!chunk) {
        return;
    }
    chunk->updatePartStatus();
    chunk->computeMassDistribution();
    if (allDebris) {
        chunk->fadeAwayAndDie(kChunkFadeTime);
    }
    wakeUp();
    // The cast is unchecked: it relies on this object's class name creating a CPhysicsObject or a
    // class derived from it.
    onChunkCreated(static_cast<CPhysicsObject*>(chunk), d);
}

// Turns one component into its own object, or into gibs if it has no chunk definition or the gib
// roll succeeds. It does not clear the attached flag; the callers have done so already.
void CPhysicsObjectBase::tossComponent(int i, const SDamageInfo* d) {
    if (!definition || i < 0 || i >= definition->components.mCount) {
        return;
    }
    const CPhysicsObjectComponent& c = definition->components[i];
    const CPhysicsObjectDefinition* chunkDef = c.chunkDefinition;
    if (!chunkDef) {
        // Nothing to throw: the component shatters where it is.
        gibComponent(definition, i, d);
        return;
    }
    if (chunkDef->wholeGibMode >= 0 && randomFraction() < gibChanceOf(chunkDef->getProperties())) {
        wakeUp();
        for (int j = 0; j < chunkDef->components.mCount; ++j) {
            // Here j counts the chunk definition's components, not this object's, which is why
            // gibComponent takes the definition as an argument.
            gibComponent(chunkDef, j, d);
        }
        return;
    }
    CPhysicsObjectBase* chunk = createTransient(chunkDef, pos, bodyMatrix, getClassType()->className);
    if (!chunk) {
        return;
    }
    if (c.kind == 3) {
        chunk->fadeAwayAndDie(kChunkFadeTime);
    }
    wakeUp();
    onChunkCreated(static_cast<CPhysicsObject*>(chunk), d);
}

// Throws off whatever has lost its connection. Attached components start as queued, a flood fill
// marks those still held, and any left queued are cut off. In a chain 0-1-2 that lost 1, the fill
// from 0 cannot reach 2, so 2 falls. Each turn detaches one group, so the loop ends.
void CPhysicsObjectBase::isolationCheck() {
    if (!definition || !workStates) {
        return;
    }
    const int C = definition->components.mCount;
    for (;;) {
        for (int i = 0; i < C; ++i) {
            workState(i) = componentStatus[i].attached ? kWorkQueued : kWorkExcluded;
        }
        // Anchored objects keep what connects to an attached anchor component. Once the last
        // anchor is gone nothing is reached, and all the rest falls.
        if (lockFlags & kLockAnchored) {
            for (int i = 0; i < C; ++i) {
                if (definition->components[i].anchorMode != 0 && workState(i) == kWorkQueued) {
                    floodfillEnabledComponents(i, kWorkReached);
                }
            }
        } else {
            // Without anchoring, the group of the first attached component stays, whatever its
            // size: of the groups 0 and 1-2-3, the object keeps 0.
            for (int i = 0; i < C; ++i) {
                if (workState(i) == kWorkQueued) {
                    floodfillEnabledComponents(i, kWorkReached);
                    break;
                }
            }
        }
        int isolated = -1;
        for (int i = 0; i < C && isolated < 0; ++i) {
            isolated = workState(i) == kWorkQueued ? i : -1;
        }
        if (isolated < 0) {
            return;
        }
        debugPrintf("Isolation detected from physics actor %p starting at part %d\n", static_cast<void*>(this),
                    isolated);
        floodfillEnabledComponents(isolated, kWorkToss);
        if (!multiplayer_tossMarkedComponents) {
            // Nothing can break off: checking again would find the same group forever.
            return;
        }
        // Null damage means no break sound, and the chunk gets this object's velocity but no push
        // from a hit.
        tossMarkedComponents(nullptr);
    }
}

// Visits queued components only and changes their state before recursing, so loops in the
// neighbour graph end. The state passed in must therefore not be kWorkQueued.
void CPhysicsObjectBase::floodfillEnabledComponents(int i, int state) {
    const CPhysicsObjectComponent& c = definition->components[i];
    if (state == kWorkToss && c.kind == 1) {
        // Destroyed in place, not thrown.
        workState(i) = kWorkExcluded;
        // The fill still goes on through its neighbours. A group made up only of kind 1 ends with
        // nothing marked, and no chunk is created.
        componentStatus[i].attached = 0;
    } else {
        workState(i) = state;
    }
    for (int n = 0; n < c.neighbourCount; ++n) {
        if (workState(c.neighbours[n]) == kWorkQueued) {
            floodfillEnabledComponents(c.neighbours[n], state);
        }
    }
}

// ---- Gibs ------------------------------------------------------------------------------------

void CPhysicsObjectBase::gibComponent(const CPhysicsObjectDefinition* def, int i, const SDamageInfo* d) {
    // Spawns the effect, sound and gibs of one component of the given definition, placed by this
    // object's position and matrix. It leaves the attached flag to the caller.
    if (!def || i < 0 || i >= def->components.mCount) {
        return;
    }
    const CPhysicsObjectComponent& c = def->components[i];
    const CPhysicsObjectProperties* P = def->getComponentProperties(i);
    const CVector centre = pos + bodyMatrix.xformB2I(c.bounds.center());
    if (P && !P->deathEffectName.isEmpty()) {
        const int fx = CParticleFx::startEffect(P->deathEffectName, 0, false);
        CParticleFx::setEffectPosition(fx, centre);
        CParticleFx::setEffectOrientation(fx, orient);
    }
    if (P && P->breakSound && d && d->damageType != kDamageTypeSilent) {
        const_cast<HSound&>(P->breakSound).start(centre, this, nullptr, 0);
    }
    // A component without a gib set still gets its effect and sound above.
    if (c.gibSetIndex < 0 || c.gibSetIndex >= def->file->gibSets.mCount) {
        return;
    }
    const CPhysicsObjectGibSet& set = def->file->gibSets[c.gibSetIndex];
    const int n = set.gibs.mCount;
    if (n == 0) {
        return;
    }
    const CEulerAngles angles = bodyMatrix.extractPBH();
    auto launch = [&](const SPhysicsObjectGib& gib, const CVector& local) {
        CVector v = d ? -d->collision.otherVelocity : CVector(0.0f, 0.0f, 0.0f);
        if (flagsOf(P) & kPhysPropsExplode) {
            CVector r(fRand(-1.0f, 1.0f), fRand(-1.0f, 1.0f), fRand(-1.0f, 1.0f));
            r.setLength(fRand(50.0f, 100.0f));
            v += r;
        } else {
            // Only the direction of the hit is kept, tilted upwards: (1, 0, 0) plus (0, 1, 0)
            // points 45 degrees up. The speed is then drawn anew, and the velocity of the other
            // actor's body is added.
            v.normalize();
            v += CVector(0.0f, 1.0f, 0.0f);
            v.normalize();
            v = perturbVector(v, 2.094395f);
            v *= fRand(5.0f, 15.0f);
            if (d && d->collision.other.actor) {
                if (dxBody* b = d->collision.other.actor->getODEBody(nullptr)) {
                    const float* lv = BodyGetLinearVel(b);
                    v += CVector(lv[0], lv[1], lv[2]);
                }
            }
        }
        const CPhysicsFile::Model& model = def->file->models[gib.modelIndex];
        if (model.chunkList) {
            model.chunkList->addChunk(gib.modelPartIndex, pos + bodyMatrix.xformB2I(local), angles, v, kChunkFadeTime);
        }
    };
    auto partBox = [def](const SPhysicsObjectGib& gib) {
        const CModel* m = def->file->models[gib.modelIndex].model;
        // A missing model gives an empty box at the origin. It uses up no budget below, so
        // kMaxRandomGibs is what ends that loop.
        return m ? m->getPartBoundingBox(gib.modelPartIndex) : CBoundingBox3D(CVector(0, 0, 0), CVector(0, 0, 0));
    };
    if (flagsOf(P) & kPhysPropsRandomGibs) {
        // Gibs are drawn until their box diagonals use up the component's radius: a radius of 10
        // with diagonals of 4 goes 6, 2, -2, so three gibs. The same gib can be drawn more than
        // once.
        float budget = c.bounds.computeBoundingSphereRadiusFromCenter();
        for (int k = 0; k < kMaxRandomGibs && budget > 0.0f; ++k) {
            const SPhysicsObjectGib& gib = set.gibs[iRand(0, n - 1)];
            launch(gib, c.bounds.randomPoint());
            budget -= partBox(gib).size().length();
        }
    } else {
        for (int k = 0; k < n; ++k) {
            // Without random gibs, each gib of the set is launched once from its own place in the
            // model.
            launch(set.gibs[k], partBox(set.gibs[k]).center());
        }
    }
}

// Gives a new chunk its motion: first this object's linear velocity, then its share of the hit.
// Chunks cut off by isolation have no damage and stop after the first step.
void CPhysicsObjectBase::onChunkCreated(CPhysicsObject* chunk, const SDamageInfo* d) {
    if (!chunk) {
        return;
    }
    if (body && chunk->body) {
        const float* v = BodyGetLinearVel(body);
        BodySetLinearVel(chunk->body, v[0], v[1], v[2]);
    }
    if (!d) {
        return;
    }
    // Worked on as a copy, because the caller goes on using the same damage for further chunks.
    SDamageInfo copy = *d;
    copy.collision.otherVelocity *= 3.0f;
    if (flagsOf(getProperties()) & kPhysPropsExplode) {
        CVector dir = chunk->wBoundsCenter - wBoundsCenter;
        dir.normalize();
        // Scaled by mass, so light and heavy chunks gain the same range of speed: a mass of 4 with
        // a factor of 30 gives an impulse of 120.
        chunk->receiveImpulseForce(dir * (chunk->getMass() * fRand(25.0f, 50.0f)), nullptr);
    }
    // Together with the tripled velocity this makes the hit count as faster and heavier: 10 and
    // 0.3 become 30 and 0.1.
    copy.collision.invEffectiveMass /= 3.0f;
    CVector n = -copy.collision.otherVelocity;
    n.normalize();
    copy.collision.result.normal = n;
    copy.collision.result.context.actor = chunk;
    // The geom of the original hit does not belong to the new chunk.
    copy.collision.result.context.geom = nullptr;
    chunk->convertDamageToCollision(copy);
}

// ---- Collisions into damage ------------------------------------------------------------------

float CPhysicsObjectBase::collisionToDamageGetColliderInvMass(SCollisionNotify* note) {
    // Added to this object's own inverse mass, so 0 makes the other side count as immovable.
    // Virtual, so a subclass can weigh its colliders differently.
    return note->invEffectiveMass;
}

// Merges the frame's contacts into one hit with the largest damage, the average point and the
// combined normal, then passes it to getHurt. Contact mode and sounds are set even when no contact
// does damage.
bool CPhysicsObjectBase::convertCollisionToDamage(int count, SCollisionNotify* notes) {
    const CPhysicsObjectProperties* props = getProperties();
    if (!props) {
        return false;
    }
    float bodyInvMass = 0.0f;
    if (!body) {
        const float m = getMass();
        bodyInvMass = m > 0.0f ? 1.0f / m : 0.0f;
    }
    float spin = 0.0f;
    if (body) {
        const float* w = BodyGetAngularVel(body);
        spin = CVector(w[0], w[1], w[2]).length();
    }
    SDamageInfo result;
    result.reset();
    bool damaged = false;
    bool hardImpact = false;
    bool hardSlide = false;
    int points = 0;
    CVector pointSum(0.0f, 0.0f, 0.0f);
    CVector normalSum(0.0f, 0.0f, 0.0f);
    for (int k = 0; k < count; ++k) {
        SCollisionNotify& note = notes[k];
        // Set before the velocity check, so any contact at all marks the object as touching
        // something; a hard slide raises it to 2 below.
        contactMode = 1;
        // The contact flag skipped on is the first of the report's two: set for a rigid-body
        // contact, whose velocities are the ones worth weighing. The rigid bodies' contacts are
        // queued with it set and the second, the response request, clear (the solver has
        // already responded), so skipping on the response request would skip every one of them
        // and no collision would ever damage.
        if (!note.velocitiesValid) {
            continue;
        }
        const CVector v = note.otherVelocity - note.myVelocity;
        // Compares squares to avoid a root: 25 stands for a relative speed of 5.
        const bool hard = v.lengthSq() >= 25.0f;
        CVector mine = note.myVelocity;
        mine.normalize();
        // For a unit normal the length is the sine of the angle to it, so above 0.95 the motion is
        // more than about 72 degrees off the normal, nearly along the surface. A fast spin rules
        // out sliding.
        const bool slide = mine.crossProduct(note.result.normal).length() > 0.95f && spin < 5.0f;
        if (hard) {
            hardSlide = hardSlide || slide;
            hardImpact = hardImpact || !slide;
        }
        const float mine_inv = body ? computeInvEffectiveMass(body, note.result) : bodyInvMass;
        const float combined = mine_inv + collisionToDamageGetColliderInvMass(&note);
        // Two immovable sides give a sum of 0, which would divide by zero below.
        if (combined <= 0.0f) {
            continue;
        }
        const bool noNormal = note.result.normal == CVector(0.0f, 0.0f, 0.0f);
        // The closing speed along the normal: v = (0, -10, 0) with normal (0, 1, 0) gives 10.
        // Sides moving apart give a negative value.
        const float s = noNormal ? v.length() : -(v * note.result.normal);
        float damage = s * CPhysics::convertMassToLbs(1.0f / combined) - props->collisionDamageThreshold;
        if (damage <= 0.0f) {
            continue;
        }
        // The threshold comes off before scaling: 120 with a threshold of 100 and a scale of 0.5
        // leaves 10.
        damage *= props->collisionDamageScale;
        if (!damaged) {
            const int attack = result.attackId;
            result.collision = note;
            result.attackId = attack;
            result.strength = damage;
            damaged = true;
        }
        // The maximum, not the sum, so a box landing on four corners at 30 each takes 30 and not
        // 120.
        result.strength = std::fmax(result.strength, damage);
        pointSum += note.result.point;
        normalSum += note.result.normal;
        ++points;
    }
    if (hardImpact && props->impactSound) {
        impactSound = const_cast<HSound&>(props->impactSound).start(pos, this, nullptr, 0);
    }
    if (hardSlide && props->slideSound) {
        // The slide sound is not started here; the mode and the flag leave it to later processing.
        contactMode = 2;
        actorFlags |= kActorFlag_ProcessCandidate;
    }
    if (!damaged) {
        return false;
    }
    result.damageType = kDamageTypeCollision;
    // At least one point was counted, since damaged is set in the same turn of the loop that
    // counts it.
    result.collision.result.point = pointSum / float(points);
    normalSum.normalize();
    result.collision.result.normal = normalSum;
    result.collision.velocitiesValid = false;
    result.collision.flag1 = false;
    result.collisionPoint = result.collision.result.point;
    // distributeDamage measures from this point, so the component nearest the average contact is
    // hit first.
    result.wSourceOfDamage = result.collision.result.point;
    return getHurt(result);
}
