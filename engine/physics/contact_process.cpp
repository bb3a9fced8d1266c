// Contact processing: a colliding pair's contacts become one contact group of contact joints,
// with surfaces chosen by the two geoms' materials (see contact_process.h and physics.h).
#include "engine/physics/contact_process.h"

#include "engine/ground/diagnostics/fatal.h"
#include "engine/physics/body.h"
#include "engine/physics/contact_actors.h"
#include "engine/physics/float3.h"
#include "engine/physics/physics.h"

#include <cmath>
#include <cstring>

// Turns the contact points of one colliding geom pair into a group of contact joints.
// processContacts discards locked bodies, deals with joined and sleeping pairs, then has
// createContactJointLocal carve the group and push it onto both bodies' currentContacts. Unless a
// geom wears kMaterialCopy, the default surface is then reshaped by the material table, the
// conveyor rule and the tunnel override, in that order, so later steps overrule earlier ones.
// Bodies are attached next, and the points are stored in geom frames before warmStart, which
// compares them with the owner's previousContacts.
SContactViewClass<CCharacterContactView> gCharacterContactClass = {nullptr, nullptr};
// While either pointer is null, conveyorContactView answers null and conveyorRule stops after
// setting its first mode bits.
SContactViewClass<CConveyorContactView> gConveyorContactClass = {nullptr, nullptr};

namespace {

// Used as mu, so large that the friction limit is practically out of reach.
constexpr float kStick = 1.0e30f;
constexpr float kWarmStartRadius2 = 0.04f; // (0.2 ft)²
constexpr int kMaterialBone = 1;
constexpr int kMaterialSticky = 2;
constexpr int kMaterial3 = 3;
constexpr int kMaterialSlick = 4;
constexpr int kMaterialConveyor = 5;
constexpr int kMaterialTyre = 6;
constexpr int kMaterial7 = 7;
constexpr int kMaterial9 = 9;
constexpr int kMaterial10 = 10;
constexpr int kMaterialCopy = 11;
constexpr int kMaterialCharacter = 12;
constexpr int kMaterial13 = 13;
constexpr int kMaterial14 = 14;
constexpr int kMaterial15 = 15;
constexpr int kMaterial16 = 16;

template <class View> const View* viewOf(const SContactViewClass<View>& kind, const CActor* actor) {
    // The class test must come before kind.view, so that the conversion is applied just to actors
    // of the registered class.
    if (!kind.classType || !kind.view || !physicsActorIsOfClass(actor, kind.classType)) {
        return nullptr;
    }
    return kind.view(actor);
}

// Rᵀ·(p − origin): a world point in a frame.
void toFrame(const float* R, const float* origin, const float* p, float* out) {
    const float d[3] = {p[0] - origin[0], p[1] - origin[1], p[2] - origin[2]};
    for (int i = 0; i < 3; ++i) {
        // The rows of R lie four floats apart, so R[i], R[4 + i] and R[8 + i] form column i, the
        // frame's axis i in world space. For i = 1 these are R[1], R[5] and R[9].
        out[i] = R[i] * d[0] + R[4 + i] * d[1] + R[8 + i] * d[2];
    }
    out[3] = 0.0f;
}

// A geom without a pose of its own (a plane, the level set) keeps the world point.
void pointInFrame(const dxGeom* g, const float* p, float* out) {
    if (g->mR && g->mPos) {
        toFrame(g->mR, g->mPos, p, out);
    } else {
        out[0] = p[0];
        out[1] = p[1];
        out[2] = p[2];
        out[3] = 0.0f;
    }
}

// Walks the joint list of a alone. Contact joints made here do not count, because
// dJointAttachContactLocal fills their nodes without touching firstJoint.
bool joined(const dxBody* a, const dxBody* b) {
    for (const dxJointNode* n = a->firstJoint; n; n = n->next) {
        if (n->body == b) {
            return true;
        }
    }
    return false;
}

// What the character rule needs, sampled once per pair.
struct SCharacterSample {
    dxGeom* geom;
    CVector cogOffset;
    // True when the displacement request has a nonzero x or z; a purely vertical request counts as
    // standing still.
    bool moving;
};

// A material-7 geom stands upright when its local y axis points more up than sideways; a geom
// without a body answers from its own rotation.
bool upright(const dxGeom* g) {
    const float* R = g->mBody ? g->mBody->R : g->mR;
    // R[5] is the world y of the local y axis, so the limit 0.5 is a tilt of 60 degrees. An
    // upside-down geom gives a negative value and fails, as does one without a rotation.
    return R && R[5] > 0.5f;
}

// Needs a pose from the body or the geom itself, since toFrame reads both pointers.
void characterRule(const SCharacterSample& s, Contact& c) {
    const dxGeom* g = s.geom;
    const float* R = g->mBody ? g->mBody->R : g->mR;
    const float* origin = g->mBody ? g->mBody->pos : g->mPos;
    float h[4];
    toFrame(R, origin, c.geom.pos, h);
    // Height of the contact in the character's frame, shifted by the offset: h[1] = 0.5 with an
    // offset of -0.1 gives 0.4, which is above 0.3 and becomes nearly frictionless.
    if (h[1] + s.cogOffset.y > 0.3f) {
        c.surface.mu = 0.001f;
    } else if (s.moving) {
        c.surface.mu = 0.05f;
    } else {
        // A character at rest keeps the default mu and gives up 0.01 of depth, stopping at zero:
        // 0.03 becomes 0.02 and 0.004 becomes 0. The change stays in the joint's copy of the
        // contact.
        c.geom.depth = std::fmax(c.geom.depth - 0.01f, 0.0f);
    }
}

// The surface table: the first rule whose materials match wins.
void applySurfaceRule(int m1, int m2, dxGeom* g1, dxGeom* g2, const SCharacterSample* character, Contact& c) {
    // The order of the branches is the priority: slick against sticky gives mu 0.2, because slick
    // is tested first.
    auto either = [m1, m2](int m) { return m1 == m || m2 == m; };
    SurfaceParameters& s = c.surface;
    if (either(kMaterialCharacter)) {
        // Another actor class wearing the character material keeps the default surface.
        if (character) {
            s.mode = 0x3018;
            s.softErp = 1.0f;
            s.softCfm = 0.0f;
            characterRule(*character, c);
        }
    } else if (either(kMaterial13)) {
        s.mode = 0x3018;
        s.softErp = 0.1f;
        s.softCfm = 0.01f;
        s.mu = 0.05f;
        // Shallow slopes of this surface push sideways only.
        float* n = c.geom.normal;
        // Reads the normal's y from the material-13 side, so the test does not depend on which
        // geom came first. If both wear it, the normal is taken as it stands.
        const float ny = m1 == kMaterial13 ? n[1] : -n[1];
        // With m1 as material 13, the normal (0.8, 0.6, 0) has l = 0.8 and becomes (1, 0, 0). For
        // a unit normal the upper limit also keeps l above about 0.68, so the divisions cannot
        // meet zero.
        if (ny > 0.0f && ny < 0.73f) {
            const float l = std::sqrt(n[0] * n[0] + n[2] * n[2]);
            n[1] = 0.0f;
            n[0] /= l;
            n[2] /= l;
        }
    } else if (either(kMaterialBone)) {
        s.mode = 0x301c;
    } else if (either(kMaterial3)) {
        // When neither geom's mCollideBits is exactly 1, the default surface stays.
        if (g1->mCollideBits == 1 || g2->mCollideBits == 1) {
            s.mode = 0x14;
            s.mu = kStick;
        }
    } else if (either(kMaterial9)) {
        s.mode = 0x3018;
        s.mu = 0.1f;
        s.softErp = 1.0f;
        s.softCfm = 0.0f;
    } else if (either(kMaterialSlick)) {
        s.mu = 0.2f;
    } else if (either(kMaterialSticky)) {
        s.mode = 0x14;
        s.mu = kStick;
    } else if (either(kMaterial10)) {
        s.mode = 0x18;
        // Two material-10 geoms slide on one another, while any other partner sticks.
        s.mu = (m1 == kMaterial10 && m2 == kMaterial10) ? 0.05f : kStick;
        s.softErp = 0.1f;
    } else if (either(kMaterialTyre)) {
        // the default surface
    } else if (either(kMaterial7)) {
        // If both geoms wear material 7, g2 decides.
        if (upright(m2 == kMaterial7 ? g2 : g1)) {
            s.mode = 0x3004;
            s.mu = 0.05f;
        } else {
            s.mode = 0x14;
            s.mu = kStick;
        }
    } else if (either(kMaterial14) || either(kMaterial15)) {
        s.mode = 0x3010;
    } else if (either(kMaterial16) || either(eGeomMaterialDefault)) {
        // the default surface
    } else {
        // The conveyor has no branch of its own, so such a pair is recognised by the other geom's
        // material; conveyorRule adds its part afterwards.
        GTFO("CPhysics::nearCallback - Unknown material");
    }
}

// A running belt drags what lies on it and never lets it sleep.
void conveyorRule(dxGeom* belt, dxBody* b1, Contact& c) {
    SurfaceParameters& s = c.surface;
    // These bits are set even if the belt turns out to be disabled or has no direction.
    s.mode |= 0x14;
    const CActor* actor = belt->mActor;
    if (!actor) {
        GTFO("nearCallback - Material is conveyor but actor isn't");
    }
    const CConveyorContactView* view = conveyorContactView(actor);
    if (!view || !physicsActorIsEnabled(actor)) {
        return;
    }
    // Forward is (m2, m5, m8) and right is (m0, m3, m6); directions 1 to 4 mean forward, back,
    // left and right along these columns.
    const CMatrix& m = physicsActorBodyMatrix(actor); // columns right, up, forward
    float d[3];
    switch (view->getCurrentDirection()) {
    case 1:
        d[0] = m.m2, d[1] = m.m5, d[2] = m.m8;
        break;
    case 2:
        d[0] = -m.m2, d[1] = -m.m5, d[2] = -m.m8;
        break;
    case 3:
        d[0] = -m.m0, d[1] = -m.m3, d[2] = -m.m6;
        break;
    case 4:
        d[0] = m.m0, d[1] = m.m3, d[2] = m.m6;
        break;
    default:
        return;
    }
    c.fdir1[0] = d[0];
    c.fdir1[1] = d[1];
    c.fdir1[2] = d[2];
    c.fdir1[3] = 0.0f;
    s.mode |= 0x76;
    // The belt speed acts along fdir1, and the zero for the second direction means no sideways
    // drive.
    s.motion1 = view->getMovementSpeed();
    s.motion2 = 0.0f;
    // b1 is null when the carried geom has no body or a locked one.
    if (b1) {
        b1->autoDisableTimer = 1.0f;
    }
}

// Last sub-step's impulses go to the new contacts that sit where old ones sat.
void warmStart(dxJointContactGroup* group, dxBody* owner) {
    const dxJointContactGroup* old = nullptr;
    for (dxContactGroupLink* l = owner->previousContacts; l; l = l->next) {
        // The geoms must match in the same order; a pair reported the other way round finds
        // nothing and starts cold.
        if (l->group->geom1 == group->geom1 && l->group->geom2 == group->geom2) {
            old = l->group;
            break;
        }
    }
    // Without an old group the rowForces keep the zeros from createContactJointLocal.
    if (!old) {
        return;
    }
    auto dist2 = [](const float* a, const float* b) {
        const float d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
        return dot3(d, d);
    };
    for (int i = 0; i < group->count; ++i) {
        dxJointContact& j = group->contacts()[i];
        for (int k = 0; k < old->count; ++k) {
            const dxJointContact& o = old->contacts()[k];
            // Both frame points must agree, so a contact that has slid along either geom loses its
            // impulses. A shift of 0.15 gives 0.0225 and matches; 0.25 gives 0.0625 and does not.
            if (dist2(o.contact.point1, j.contact.point1) <= kWarmStartRadius2 &&
                dist2(o.contact.point2, j.contact.point2) <= kWarmStartRadius2) {
                std::memcpy(j.rowForces, o.rowForces, sizeof(j.rowForces));
                break;
            }
        }
    }
}

} // namespace

const CCharacterContactView* characterContactView(const CActor* actor) {
    return viewOf(gCharacterContactClass, actor);
}

const CConveyorContactView* conveyorContactView(const CActor* actor) {
    return viewOf(gConveyorContactClass, actor);
}

SurfaceParameters defaultContactSurface() {
    // Value initialisation zeroes the fields not set below.
    SurfaceParameters s{};
    s.mode = 0x3014;
    s.mu = 0.82f;
    s.mu2 = 0.0f;
    s.bounce = 0.1f;
    s.bounceVel = 0.1f;
    s.softErp = 0.5f;
    s.softCfm = 0.00001f;
    return s;
}

void initContactRecords(Contact* contacts, int n) {
    const SurfaceParameters surface = defaultContactSurface();
    for (int i = 0; i < n; ++i) {
        Contact& c = contacts[i];
        std::memset(c.point1, 0, sizeof(c.point1));
        std::memset(c.point2, 0, sizeof(c.point2));
        std::memset(c.fdir1, 0, sizeof(c.fdir1));
        c.surface = surface;
    }
}

// Returns n when a group was made and 0 when the pair yields no contacts.
int CPhysics::processContacts(SPhysicsContext* context, dxGeom* g1, dxGeom* g2, Contact* contacts, int n) {
    dxBody* b1 = g1->mBody;
    dxBody* b2 = g2->mBody;
    // A locked body is treated as absent, so the other body collides with it as with fixed ground.
    if (b1 && (b1->flags & kBodyLocked)) {
        b1 = nullptr;
    }
    if (b2 && (b2->flags & kBodyLocked)) {
        b2 = nullptr;
    }
    const bool mainWorld = context->space == mSpace;
    bool dropped = false;
    if (b1 && b2) {
        if (joined(b1, b2)) {
            return 0;
        }
        // If both bodies sleep, g1's is the one to be woken.
        dxGeom* sleeper = (b1->flags & kBodyDisabled) ? g1 : ((b2->flags & kBodyDisabled) ? g2 : nullptr);
        if (sleeper) {
            if (mainWorld) {
                dropped = !queueWake(sleeper);
            } else {
                BodyEnable(sleeper->mBody);
            }
        }
    }
    const int m1 = g1->mMaterial;
    const int m2 = g2->mMaterial;
    // Bones react to tyres and material 7 without pushing them.
    if (m1 == kMaterialBone && (m2 == kMaterialTyre || m2 == kMaterial7)) {
        b2 = nullptr;
    } else if (m2 == kMaterialBone && (m1 == kMaterialTyre || m1 == kMaterial7)) {
        b1 = nullptr;
    }
    // Careful: a group left only to a sleeper whose wake-up was dropped would stay in its
    // current contacts past the stacks' reuse, and no awake body would lead the step to it.
    const auto asleep = [](const dxBody* b) { return !b || (b->flags & kBodyDisabled); };
    if (dropped && asleep(b1) && asleep(b2)) {
        return 0;
    }
    if (b1 && b2) {
        // A heavy body on a light one needs more solver sweeps to rest.
        const float r = b2->invMass / b1->invMass;
        for (int i = 0; i < n; ++i) {
            const float ny = contacts[i].geom.normal[1];
            if ((ny > 0.707f && r > 9.5f) || (ny < -0.707f && r < 0.105f)) {
                b1->flags |= kBodyExtraIterations;
                b2->flags |= kBodyExtraIterations;
                break;
            }
        }
    }
    const bool tunnel = b1 && b1->tunnelState != 0 && g2->mClass == eGeomSet;

    dxJointContactGroup* group =
        createContactJointLocal(b1, b2, g1, g2, context->world, context->contactGroup, &__contact_vtable, n, mainWorld);
    if (!group) {
        return 0;
    }
    dxJointContact* joints = group->contacts();
    if (m1 == kMaterialCopy || m2 == kMaterialCopy) {
        for (int i = 0; i < n; ++i) {
            // The whole record is taken, surface included, so the caller's surface values count
            // here and no material, conveyor or tunnel rule applies.
            joints[i].contact = contacts[i];
        }
    } else {
        SCharacterSample sample{};
        const SCharacterSample* character = nullptr;
        if (m1 == kMaterialCharacter || m2 == kMaterialCharacter) {
            dxGeom* cg = m1 == kMaterialCharacter ? g1 : g2;
            if (!cg->mActor) {
                GTFO("nearCallback - Bad actor cast to character");
            }
            // For an actor of another class, character stays null and applySurfaceRule leaves the
            // default surface.
            if (const CCharacterContactView* view = characterContactView(cg->mActor)) {
                const CVector request = view->getDisplacementRequest();
                sample = {cg, view->getContactCogOffset(), request.x != 0.0f || request.z != 0.0f};
                character = &sample;
            }
        }
        for (int i = 0; i < n; ++i) {
            Contact& c = joints[i].contact;
            c.geom = contacts[i].geom;
            c.surface = defaultContactSurface();
            applySurfaceRule(m1, m2, g1, g2, character, c);
            // The belt is recognised as g2 alone, and b1 is the body it carries.
            if (m2 == kMaterialConveyor) {
                conveyorRule(g2, b1, c);
            }
            if (tunnel) {
                c.surface.mode |= 0x10;
                c.surface.softCfm = 0.0f;
            }
        }
    }
    dJointAttachContactLocal(joints, b1, b2, n);

    // Tyre contacts get no frame points and no warm start here, so their rowForces start at zero.
    if (m1 != kMaterialTyre && m2 != kMaterialTyre) {
        for (int i = 0; i < n; ++i) {
            Contact& c = joints[i].contact;
            pointInFrame(g1, c.geom.pos, c.point1);
            pointInFrame(g2, c.geom.pos, c.point2);
        }
        // The group hangs in the lists of both bodies, so searching one of them is enough.
        if (dxBody* owner = b1 ? b1 : b2) {
            warmStart(group, owner);
        }
    }
    return n;
}

dxJointContactGroup* CPhysics::createContactJointLocal(dxBody* b1, dxBody* b2, dxGeom* g1, dxGeom* g2, dxWorld* world,
                                                       dxJointGroup* group, const dxJointVtable* descriptor, int n,
                                                       bool) {
    // The block holds two links, the header and n joints in a row. contacts() steps by
    // sizeof(dxJointContact), so descriptor->size has to agree with it.
    const int bytes = int(2 * sizeof(dxContactGroupLink) + sizeof(dxJointContactGroup)) + n * descriptor->size;
    void* block = JointGroupAlloc(group, bytes);
    if (!block) {
        return nullptr;
    }
    // The zeros matter later: they end a link's list when the body had none, and give warmStart
    // empty rowForces.
    std::memset(block, 0, bytes);
    dxContactGroupLink* links = static_cast<dxContactGroupLink*>(block);
    dxJointContactGroup* g = reinterpret_cast<dxJointContactGroup*>(links + 2);
    links[0].group = g;
    links[1].group = g;
    g->geom1 = g1;
    g->count = n;
    g->geom2 = g2;
    // Pushes the group onto the front of the body's list. Each body needs its own link, as the two
    // lists continue differently; an absent body's link stays unlisted.
    if (b1) {
        links[0].next = b1->currentContacts;
        b1->currentContacts = &links[0];
    }
    if (b2) {
        links[1].next = b2->currentContacts;
        b2->currentContacts = &links[1];
    }
    world->stepContactCount += n;
    for (int i = 0; i < n; ++i) {
        dxJointContact& j = g->contacts()[i];
        j.world = world;
        j.vtable = descriptor;
        j.flags = kJointInGroup;
    }
    return g;
}

void CPhysics::dJointAttachContactLocal(dxJointContact* first, dxBody* b1, dxBody* b2, int n) {
    // Clears the reversed bit first, so that it reflects just this attachment. The first joint's
    // flags then serve the whole group.
    unsigned flags = first->flags & ~kJointReversed;
    // A lone body goes into node 0, and the reversed flag records that it belongs to the second
    // geom.
    if (!b1) {
        b1 = b2;
        b2 = nullptr;
        flags |= kJointReversed;
    }
    for (int i = 0; i < n; ++i) {
        dxJointContact& j = first[i];
        j.flags = flags;
        j.tag = 0;
        j.node[0].body = b1;
        j.node[1].body = b2;
    }
}
