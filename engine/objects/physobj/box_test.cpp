// The box test (see box_test.h).
#include "engine/objects/physobj/box_test.h"

#include "engine/actors/level_actors.h"
#include "engine/collision/collide_main.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/diagnostics/profile.h"
#include "engine/ground/math/random.h"
#include "engine/ground/math/scalar_helpers.h"
#include "engine/ground/math/xform.h"
#include "engine/ground/memory/scratch_memory.h"
#include "engine/level/portal_set.h"
#include "engine/level/room.h"
#include "engine/physics/body.h"
#include "engine/physics/geom_container.h"
#include "engine/physics/physics.h"
#include "engine/render/mini3d.h"
#include "engine/render/model.h"
#include "engine/render/render_context.h"
#include "engine/scene/display_list.h"
#include "engine/scene/scene_classes.h"
#include "engine/script/kelvo.h"
#include "engine/script/kelvo_native.h"

#include <cmath>
#include <cstddef>
#include <new>
#include <utility>

namespace {
// Runs a stack of free rigid bodies as one actor. setup caches the models, then setupStuff
// creates, places and sorts the records that the other methods walk. Each process call refits the
// bounding box, which drawing and collision queries test first, and advances a gravity swing if
// one is on. Scripts only request a swing through gravityHack and gravityDir, which together with
// grav are one state shared by all CBoxTest actors. Drawing copies the body poses into a single
// block that a callback reads back.
ProfileTag profileTag_CBoxTest_process("CBoxTest_process");
ProfileTag profileTag_CBoxTest_addToDisplayList("CBoxTest_addToDisplayList");
ProfileTag profileTag_CBoxTest_displayListCallback("CBoxTest_displayListCallback");

constexpr float kThreeHalfPi = 4.71238899230957f;
// A full turn takes about 90 seconds: 6.283 / 0.07 = 89.8.
constexpr float kSwingRate = 0.07f; // rad/s
} // namespace

int gravityHack = 0;
int gravityDir = 0;
const char* const kGravityShiftSoundName1 = "levels/0physics_demo2/gravity_pull_1";
const char* const kGravityShiftSoundName2 = "levels/0physics_demo2/gravity_pull_2";

float CBoxTest::grav = 0.0f;
int CBoxTest::fileVersion = 1;

// One block holds the header, then the transforms, mesh pointers and material pointers back to
// back. addBatchToDisplayList and displayListCallback work out the array starts from this same
// layout, so all three have to change together.
int boxTestDrawDataSize(int count) {
    return int(sizeof(SBoxTestDrawData)) + count * int(sizeof(CXForm) + sizeof(CMesh*) + sizeof(CMaterial*));
}

// ---- Records ----------------------------------------------------------------------------------

CBoxTest::CBox::~CBox() {
    if (body) {
        BodyDestroy(body);
    }
    delete geoms;
    // Each record puts back the gravity that setup uses, so freeing a stack leaves it pointing
    // straight down whatever angle a swing had reached.
    if (gPhysics) {
        gPhysics->setGravity(CVector(0.0f, -32.0f, 0.0f));
    }
}

// Exchanges the owning pointers, so each body and geom container keeps exactly one record to
// destroy it. A new field must be swapped here too, or sorting would leave it with the wrong
// record.
void CBoxTest::CBox::swap(CBox& o) {
    std::swap(kind, o.kind);
    std::swap(body, o.body);
    std::swap(geoms, o.geoms);
    std::swap(cogOffset, o.cogOffset);
}

// ---- Actor ------------------------------------------------------------------------------------

CBoxTest::CBoxTest()
    : useMultipleTypes(false), boxes(nullptr), boxCount(500), size(20.0f, 100.0f, 20.0f), castShadows(true) {
    modelInstance.setModelName("box.smf");
}

CBoxTest::~CBoxTest() {
    freeStack();
}

CEntity* CBoxTest::CreateFunc() {
    return new CBoxTest;
}

void CBoxTest::freeStack() {
    delete[] boxes;
    boxes = nullptr;
}

const CModelInstance& CBoxTest::modelOfKind(int kind) const {
    switch (kind) {
    case 1:
        return sphereModelInstance;
    case 2:
        return capsuleModelInstance;
    case 3:
        return cylinderModelInstance;
    case 4:
        return rectangleModelInstance;
    default:
        return modelInstance;
    }
}

// setupStuff reads the models' bounding boxes, so caching has to come first. The four extra models
// are cached only with useMultipleTypes, since without it each record is kind 0.
bool CBoxTest::setup(String& error, CStrList& warnings) {
    if (!CActor::setup(error, warnings)) {
        return false;
    }
    if (!modelInstance.cache(error, warnings, true)) {
        return false;
    }
    if (useMultipleTypes) {
        CModelInstance* const more[] = {&capsuleModelInstance, &sphereModelInstance, &cylinderModelInstance,
                                        &rectangleModelInstance};
        for (CModelInstance* m : more) {
            if (!m->cache(error, warnings, true)) {
                return false;
            }
        }
    }
    if (!setupStuff()) {
        return false;
    }
    actorFlags |= kActorFlag_Collidable;
    gPhysics->setGravity(CVector(0.0f, -32.0f, 0.0f));
    gravityHack = 0;
    // cueError is not looked at, so a sound that fails to load does not fail setup.
    String cueError;
    gravityShiftSound1.cache(kGravityShiftSoundName1, cueError, warnings, true);
    gravityShiftSound2.cache(kGravityShiftSoundName2, cueError, warnings, true);
    return true;
}

bool CBoxTest::setupStuff() {
    freeStack();
    const int count = boxCount > 0 ? boxCount : 0;
    boxes = new (std::nothrow) CBox[size_t(count)];
    if (!boxes) {
        GTFO("CBoxTest::allocMemory - Out of it");
    }
    gRandomNumber = 0; // every build gives the same layout
    const CBoundingBox3D& b = modelInstance.getBoundingBox();
    // h is half the diagonal of the box model, as far as a corner can be from the centre, so a box
    // kept h away from the region's sides stays inside at any rotation.
    const float h = 0.5f * (b.max - b.min).length();
    // Indexed by kind. Box and rectangle, kinds 0 and 4, share geom type 1 and differ only in
    // their model.
    static const int kGeomOfKind[5] = {1, 2, 3, 4, 1};
    for (int i = 0; i < count; ++i) {
        CBox& r = boxes[i];
        r.body = BodyCreate(gPhysics->mWorld);
        r.geoms = new (std::nothrow) CGeomContainer;
        if (!r.geoms) {
            GTFO("CBoxTest::setup - Out of memory");
        }
        const float mass = CPhysics::convertLbsToMass(32.0f);
        // This draw is made only with multiple types, so switching the option also shifts the
        // positions drawn after it.
        r.kind = useMultipleTypes ? iRand(0, 4) : 0;
        const CModelInstance& model = modelOfKind(r.kind);
        char message[kGeomMessageSize];
        message[0] = 0;
        if (!r.geoms->setup(&model, r.body, mass, EGeomType(kGeomOfKind[r.kind]), model.getBoundingBox(), 0x4000,
                            0x4091, &r.cogOffset, message)) {
            debugPrintf("CBoxTest %s: %s\n", getName(), message);
            return false;
        }
        r.geoms->disable();
        BodyDisable(r.body);
        BodySetActor(r.body, this);
        // Separate statements fix the order of the draws. As arguments of one constructor call
        // their order would be up to the compiler, and the layout could change.
        const float ux = fRand(0.0f, 1.0f);
        const float uy = fRand(0.0f, 1.0f);
        const float uz = fRand(0.0f, 1.0f);
        // The region is centred on the actor in x and z but rises from it in y. With size (20,
        // 100, 20) and h = 1, x and z run from -9 to 9 and y from 1 to 99.
        const CVector local(-0.5f * size.x + h + (size.x - 2.0f * h) * ux, h + (size.y - 2.0f * h) * uy,
                            -0.5f * size.z + h + (size.z - 2.0f * h) * uz);
        const CVector p = pos + bodyMatrix.xformB2I(local);
        BodySetPosition(r.body, p.x, p.y, p.z);
        static const float kIdentity[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
        BodySetRotation(r.body, kIdentity);
        BodyEnable(r.body);
        r.geoms->enable();
    }
    // Sorts by kind with an exchange sort: kinds 3, 0, 1 become 0, 3, 1 and then 0, 1, 3. Equal
    // meshes and materials then sit side by side in the draw arrays. The cost is quadratic, about
    // 125,000 comparisons for 500 records.
    for (int i = 0; i + 1 < count; ++i) {
        for (int j = i + 1; j < count; ++j) {
            if (boxes[i].kind > boxes[j].kind) {
                boxes[i].swap(boxes[j]);
            }
        }
    }
    computeBoundingBox();
    return true;
}

// Refits the actor's box to the bodies still inside the room that holds pos, or inside the whole
// portal set if no room does, so a body that has left cannot stretch it. Only body centres are
// tested.
void CBoxTest::computeBoundingBox() {
    // Without a loaded level set nothing limits the stack.
    CBoundingBox3D limits(CVector(-1e37f, -1e37f, -1e37f), CVector(1e37f, 1e37f, 1e37f));
    if (gPortalSet && gPortalSet->mBoundingBox.min.x <= gPortalSet->mBoundingBox.max.x) {
        const int room = gPortalSet->findRoomForPoint(pos);
        limits =
            room >= 0 && gPortalSet->mRooms[room] ? gPortalSet->mRooms[room]->mBoundingBox : gPortalSet->mBoundingBox;
    }
    CBoundingBox3D box;
    box.empty();
    for (int i = 0; boxes && i < boxCount; ++i) {
        const float* b = BodyGetPosition(boxes[i].body);
        const CVector p(b[0], b[1], b[2]);
        if (p.x < limits.min.x || p.x > limits.max.x || p.y < limits.min.y || p.y > limits.max.y ||
            p.z < limits.min.z || p.z > limits.max.z) {
            continue;
        }
        // The limits are in world space, but the actor's box is in its own frame.
        box.add(bodyMatrix.xformI2B(p - pos), 10.0f);
    }
    boundingBox = box; // an empty box stays empty: nothing of the stack is left in the room
    if (box.min.x <= box.max.x) {
        setBoundingBox(box);
    }
}

void CBoxTest::swingGravity(float dt, float* previous) {
    // A request restarts the swing from angle 0, even if one is already running.
    if (gravityHack == 2) {
        grav = 0.0f;
        gravityHack = 1;
    }
    *previous = grav;
    grav += kSwingRate * dt;
    if (grav > kTwoPi) {
        grav -= kTwoPi;
    }
    // fabs keeps the vertical part at or below zero, so gravity never points up, and its length
    // stays 32. As (sideways, vertical), angle 0 gives (-32, 0), pi/2 gives (0, -32), pi gives
    // (32, 0) and 3*pi/2 gives (0, -32) again.
    const float a = -32.0f * std::fabs(std::sin(grav));
    const float b = -32.0f * std::cos(grav);
    gPhysics->setGravity(gravityDir == 0 ? CVector(b, a, 0.0f) : CVector(0.0f, a, b));
}

void CBoxTest::process(float dt) {
    ProfileScope profile(profileTag_CBoxTest_process);
    computeBoundingBox();
    for (int i = 0; boxes && i < boxCount; ++i) {
        BodySetAutoDisableTimerToMax(boxes[i].body);
    }
    if (gravityHack == 0) {
        return;
    }
    float prev;
    swingGravity(dt, &prev);
    // True on the frame where the angle passes pi/2 and gravity points straight down. From prev =
    // 1.5700 a step of 1/60 s adds 0.0012, and 1.5712 is past 1.5708. The wrap at 2*pi sets off
    // neither sound, because prev is then above both thresholds.
    if (prev < kHalfPi && kHalfPi <= grav) {
        gravityShiftSound1.start(static_cast<const CVector*>(nullptr), this, nullptr, 0);
    }
    if (prev < kThreeHalfPi && kThreeHalfPi <= grav) {
        gravityShiftSound2.start(static_cast<const CVector*>(nullptr), this, nullptr, 0);
    }
}

void CBoxTest::onEnabled(bool on) {
    CActor::onEnabled(on);
    debugPrintf(on ? "Enabling CBoxTest actor : %s\n" : "Disabling CBoxTest actor : %s\n", getName());
    for (int i = 0; boxes && i < boxCount; ++i) {
        CBox& r = boxes[i];
        // Switching off reverses the order of switching on, so the body is not left enabled while
        // its geoms are disabled.
        if (on) {
            if (r.geoms) {
                r.geoms->enable();
            }
            if (r.body) {
                BodyEnable(r.body);
            }
        } else {
            if (r.body) {
                BodyDisable(r.body);
            }
            if (r.geoms) {
                r.geoms->disable();
            }
        }
    }
}

void CBoxTest::prepareRender(bool prepare) {
    modelInstance.prepareRender(prepare);
}

// ---- Drawing ----------------------------------------------------------------------------------

void CBoxTest::addToDisplayList(CDisplayList& list) {
    addBatchToDisplayList(list);
}

CDisplayListNode* CBoxTest::addBatchToDisplayList(CDisplayList& list) {
    ProfileScope profile(profileTag_CBoxTest_addToDisplayList);
    instance(list);
    // Undoes the instance call on each return path below.
    struct Pop {
        CDisplayList& l;
        ~Pop() { l.instanceRestore(); }
    } pop{list};
    int flags = 0x11 | (castShadows ? 0x4 : 0);
    flags = list.checkBox(boundingBox, flags);
    if (!(flags & 0x807) || !boxes) {
        return nullptr;
    }
    const int count = boxCount;
    // Allocated before the node is added, so a failed allocation cannot leave a node without
    // drawing data.
    void* data = list.allocUserData(boxTestDrawDataSize(count));
    if (!data) {
        return nullptr;
    }
    CDisplayListNode* node = list.addNodeNoTrivialReject(boundingBox, &CBoxTest::displayListCallback, flags, 0, data);
    if (!node) {
        return nullptr;
    }
    auto* head = static_cast<SBoxTestDrawData*>(data);
    head->owner = this;
    head->count = count;
    auto* transforms = reinterpret_cast<CXForm*>(head + 1);
    auto* meshes = reinterpret_cast<CMesh**>(transforms + count);
    auto* materials = reinterpret_cast<CMaterial**>(meshes + count);
    for (int i = 0; i < count; ++i) {
        const CBox& r = boxes[i];
        const CMatrix R = rotationToMatrix(BodyGetRotation(r.body));
        const float* b = BodyGetPosition(r.body);
        // The body's position is its centre of mass, so the rotated offset is taken off to find
        // the model's origin. An unrotated body at (5, 10, 0) with cogOffset (0, 1, 0) draws its
        // model at (5, 9, 0).
        transforms[i].setupLocalToParent(CVector(b[0], b[1], b[2]) - R.xformB2I(r.cogOffset), R);
        const CModel* model = modelOfKind(r.kind).getModelPtr();
        // Only the first part of a model is drawn; a model without parts gives a null mesh and
        // material.
        meshes[i] = model && model->getPartCount() > 0 ? model->parts[0].mesh : nullptr;
        const int m = model && model->getPartCount() > 0 ? model->parts[0].materialIndex : -1;
        materials[i] = m >= 0 ? model->materialPal[m] : nullptr;
    }
    return node;
}

void CBoxTest::displayListCallback(SDisplayListCallbackInfo* info) {
    ProfileScope profile(profileTag_CBoxTest_displayListCallback);
    const auto* head = static_cast<const SBoxTestDrawData*>(info->node->userData);
    const int count = head->count;
    auto* transforms = reinterpret_cast<const CXForm*>(head + 1);
    auto* meshes = const_cast<CMesh**>(reinterpret_cast<CMesh* const*>(transforms + count));
    auto* materials = const_cast<CMaterial**>(reinterpret_cast<CMaterial* const*>(meshes + count));
    // The transforms come from body positions and are already in world space, so no further origin
    // may be added.
    CMini3D::setOrigin(CVector(0.0f, 0.0f, 0.0f));
    info->renderMesh(meshes, materials, count, transforms);
}

// ---- Queries and damage -----------------------------------------------------------------------

bool CBoxTest::collideWithMe(CCollisionInfo& q) {
    // Purposes 4 and 1 never hit the stack. For the others q changes only on a hit, as the tests
    // run on a copy.
    if (q.purpose == 4 || q.purpose == 1) {
        return false;
    }
    CScratchLocalCleanupHelper<CCollisionInfo> local;
    *local = q;
    if (!collideWithMyBoundingBox(*local)) {
        return false;
    }
    // Purposes 2 and 5 must hit a single body, tested as a sphere of radius 1 whatever its kind.
    // The others settle for the bounding box.
    if (q.purpose == 2 || q.purpose == 5) {
        for (int i = 0; boxes && i < boxCount; ++i) {
            const float* b = BodyGetPosition(boxes[i].body);
            *local = q;
            // The copy is taken afresh from q for each body, so nothing carries over from the test
            // before. The first hit in array order is returned, not the nearest.
            if (local->intersectSphere(CVector(b[0], b[1], b[2]), 1.0f)) {
                q = *local;
                return true;
            }
        }
        return false;
    }
    q = *local;
    return true;
}

bool CBoxTest::getHurt(SDamageInfo& d) {
    // The whole stack is woken before the attack is checked, so even a refused attack wakes it.
    for (int i = 0; boxes && i < boxCount; ++i) {
        if (boxes[i].geoms) {
            boxes[i].geoms->enable();
        }
        if (boxes[i].body) {
            BodyEnable(boxes[i].body);
        }
    }
    if (gGameBase && !actorDamagedByAttack(this, d.attackId)) {
        return false;
    }
    d.hitTaken = true;
    // A strength of exactly 20 still gets the small radius.
    const float radius = d.strength > 20.0f ? 4.0f : 1.0f;
    float push = d.collision.otherVelocity.length(); // the striking velocity
    // With a zero speed the force below would have no length.
    if (push == 0.0f) {
        push = 1.0f;
    }
    const CVector c = d.collision.result.point;
    for (int i = 0; boxes && i < boxCount; ++i) {
        const float* b = BodyGetPosition(boxes[i].body);
        if ((CVector(b[0], b[1], b[2]) - c).length() >= radius) {
            continue;
        }
        // Each body within reach gets the same force, directed from the damage source to the hit
        // point. It acts at that point and not at the body's centre, so it can also spin the body.
        CVector dir = c - d.wSourceOfDamage;
        dir.setLength(push);
        BodyEnable(boxes[i].body);
        BodyAddExternalForceAtPos(boxes[i].body, dir.x, dir.y, dir.z, c.x, c.y, c.z);
    }
    return true;
}

// ---- Script natives and registration ----------------------------------------------------------

void CBoxTest_messWithGravity_proxy(void* block) {
    // Only records the request; the next process call starts the swing. The receiver is checked
    // but not otherwise used.
    if (kelvoArgReceiver(block, 0, int(sizeof(CBoxTest)), "CBoxTest", "messWithGravity")) {
        gravityHack = 2;
        gravityDir = 0;
    }
}

void CBoxTest_messWithGravity2_proxy(void* block) {
    if (kelvoArgReceiver(block, 0, int(sizeof(CBoxTest)), "CBoxTest", "messWithGravity2")) {
        gravityHack = 2;
        gravityDir = 1;
    }
}

ENTITY_CLASS_RECORD(CBoxTest, CActor, &CBoxTest::CreateFunc, &CBoxTest::fileVersion, 1, int(sizeof(CBoxTest)));

void CBoxTest::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
    typedef CEntityProperty P;
    CEntityClassType& c = registryEntry;
    // This property serves as a marker, so a repeated call adds none twice.
    if (!c.findProperty("useMultipleTypes")) {
        const int model = int(sizeof(CModelInstance));
        c.add(P::eDataModelInstance, "Box model", "modelInstance", ENTITY_MEMBER_OFFSET(CBoxTest, modelInstance), true,
              model);
        c.add(P::eDataBool, "Use multiple models", "useMultipleTypes", ENTITY_MEMBER_OFFSET(CBoxTest, useMultipleTypes),
              true, 1);
        c.add(P::eDataModelInstance, "Sphere model", "sphereModelInstance",
              ENTITY_MEMBER_OFFSET(CBoxTest, sphereModelInstance), true, model);
        c.add(P::eDataModelInstance, "Capsule model", "capsuleModelInstance",
              ENTITY_MEMBER_OFFSET(CBoxTest, capsuleModelInstance), true, model);
        c.add(P::eDataModelInstance, "Cylinder model", "cylinderModelInstance",
              ENTITY_MEMBER_OFFSET(CBoxTest, cylinderModelInstance), true, model);
        c.add(P::eDataModelInstance, "Rectangle model", "rectangleModelInstance",
              ENTITY_MEMBER_OFFSET(CBoxTest, rectangleModelInstance), true, model);
        c.add(P::eDataInt, "Count", "boxCount", ENTITY_MEMBER_OFFSET(CBoxTest, boxCount), true, 4);
        c.add(P::eDataVector, "Size", "size", ENTITY_MEMBER_OFFSET(CBoxTest, size), true, 12);
        c.add(P::eDataBool, "Cast shadows", "castShadows", ENTITY_MEMBER_OFFSET(CBoxTest, castShadows), true, 1);
    }
    static const SKelvoNativeEntry kNatives[] = {
        {"void messWithGravity()", CBoxTest_messWithGravity_proxy},
        {"void messWithGravity2()", CBoxTest_messWithGravity2_proxy},
    };
    // Only the first native is looked up, and its presence stands for both.
    if (KelvoVirtualMachine::isInitialized() &&
        !KelvoVirtualMachine::findExport("void CBoxTest::messWithGravity{@CBoxTest}()")) {
        kelvoExportNatives("CBoxTest", kNatives);
    }
}
