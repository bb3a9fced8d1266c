// The actor base: construction, properties, set-up, enabling, processing, the intrusive list,
// the attachment and resting links, and creation and deletion (see actor_base.h).
#include "engine/actors/actor_base.h"

#include "engine/actors/actor.h"
#include "engine/actors/actor_level_set.h"
#include "engine/actors/level_actors.h"
#include "engine/actors/network.h"
#include "engine/collision/collide_main.h"
#include "engine/collision/level_query.h"
#include "engine/files/stream/stream.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/diagnostics/profile.h"
#include "engine/ground/math/byte_order.h"
#include "engine/ground/math/random.h"
#include "engine/ground/memory/address_word.h"
#include "engine/ground/memory/scratch_memory.h"
#include "engine/ground/strings/string_utils.h"
#include "engine/ground/strings/strlist.h"
#include "engine/media/anim/deformable_model.h"
#include "engine/media/anim/deformable_model_instance.h"
#include "engine/media/effects/particle_fx.h"
#include "engine/media/sound/sound_classes.h"
#include "engine/physics/body.h"
#include "engine/physics/contact_joint.h"
#include "engine/physics/contact_process.h"
#include "engine/physics/geom.h"
#include "engine/physics/mass.h"
#include "engine/physics/physics.h"
#include "engine/render/frame_number.h"
#include "engine/render/mini3d.h"
#include "engine/render/model.h"
#include "engine/render/model_instance.h"
#include "engine/scene/display_list.h"
#include "engine/scene/display_list_prims.h"
#include "engine/scene/scene_classes.h"
#include "engine/script/kelvo.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

// Gives actors their pose, bounds, set-up, links, saved state and replication. A move goes through
// setPos, which marks changed properties, recomputes the world bounds centre, refreshes the BSP
// entry, then moves attached children and notifies resting actors; those answer by default with
// warpTo, which leads back into setPos, so one move travels down the whole chain. Children, riders
// and the actor list are linked through fields of the actors themselves, and releaseLinks undoes
// them before an actor goes. An actor enters the BSP through onEnabled only after setupGracefully
// has succeeded.
ENTITY_CLASS_RECORD(CActorBase, CEntity, nullptr, &CActorBase::fileVersion, 8, int(sizeof(CActorBase)));
int CActorBase::fileVersion = 1;
// Row numbers handed to setDirtyBit when a pose changes or a teleport is sent; they hold -1 until
// initProperties stores the real ones.
int CActorBase::posPropertyIndex = -1;
int CActorBase::orientPropertyIndex = -1;
int CActorBase::warpToPropertyIndex = -1;

namespace {
ProfileTag ourSetupUngracefullyTag("CActor_setupUngracefully");

constexpr float kPi = 3.14159265358979323846f;
constexpr float kTwoPi = 6.28318530717958647692f;
// Subtracted from the current frame number to mark an actor as long unseen: wasVisible then
// answers false for any span under 999 frames.
constexpr int kNeverVisibleFrames = 999;
constexpr int kDefaultProcessPriority = 100;
constexpr float kDefaultProcessRadius = 250.0f;
constexpr float kMinBoxExtent = 0.01f;
// The sum of the fields saveState writes: 4 for the status, 24 for position and angles, 96 for
// three names and 4 for the rest part. A new field needs a larger size here.
constexpr int kSaveStateSize = 128;
constexpr int kDamageFilterArgSize = 8; // {actor, damage record}
constexpr int kBasicNodeHeader = 8;     // the actor's and the data's words
// Size of the buffer getWTargetPos hands to getAimPointList. That call carries no length, so an
// override must not write more than 32 points.
constexpr int kMaxAimPoints = 32;
// The floor ray starts 2 above the actor's position, so that a floor level with the position or
// slightly above it is still found, and runs 100 down from there.
constexpr float kFloorProbeRise = 2.0f;
constexpr float kFloorProbeDepth = 100.0f;
constexpr int kPurposeBoundingBox = 7; // the queries the base answers with its box
constexpr int kPurposeFloorProbe = 8;
// Two lower limits for a collision response: the first keeps a near-zero relative velocity from
// being normalised, the second drops contacts that close too slowly to matter.
constexpr float kMinResponseRelativeSpeed = 0.0001f;
constexpr float kMinResponseApproachSpeed = 0.05f;

ProfileTag ourCollideWithMeTag("CActor_collideWithMe");
ProfileTag ourCollideBoxTag("CActor_collideWithMyBoundingBox");
ProfileTag ourCollideModelTag("CActor_collideWithMyModel");
ProfileTag ourCollideSkeletalTag("CActor_collideWithMySkeletalModel");

// The box an actor has until its class sets one: 8 on a side, standing on the position, so its
// centre is 4 above it.
const CBoundingBox3D kConstructedBounds(CVector(-4.0f, 0.0f, -4.0f), CVector(4.0f, 8.0f, 4.0f));
// The box given to an actor whose set-up failed, 6 on a side and centred on the position.
const CBoundingBox3D kFailedSetupBounds(CVector(-3.0f, -3.0f, -3.0f), CVector(3.0f, 3.0f, 3.0f));

// An unchecked downcast. The lists, the BSP and the game functions deal in CActor, so an object
// that is a CActorBase but not a CActor must not get here.
CActor* asActor(CActorBase* a) {
    return static_cast<CActor*>(a);
}

float wrapAngle(float a) {
    // Angles already within half a turn come back bit for bit, so wrapOrientation sees no change
    // and marks nothing dirty.
    if (std::fabs(a) <= kPi) {
        return a;
    }
    // Shifts by half a turn, removes whole turns and shifts back. For 3.5: 6.64 holds one whole
    // turn of 6.28, leaving 0.36, and the result is -2.78. Negative angles work too, because floor
    // rounds down.
    return (a + kPi) - std::floor((a + kPi) / kTwoPi) * kTwoPi - kPi;
}

void storeWord(unsigned char* block, int offset, uint32_t word) {
    // Copied bytewise, since the block is a plain byte array with no promise of alignment.
    std::memcpy(block + offset, &word, 4);
}

// Angle preservation: when the matrix built from the angles is the actor's body matrix, the
// given angles stand as the orientation rather than the ones extracted from the matrix.
void preserveAngles(CActorBase* actor, const CMatrix& matrix, const CEulerAngles& angles) {
    // Call this after the move. If the actor ended with another matrix, the given angles no longer
    // describe it and the extracted ones stay; if they are already equal, nothing is marked dirty.
    if (actor->bodyMatrix == matrix && (angles.pitch != actor->orient.pitch ||
                                        angles.heading != actor->orient.heading || angles.bank != actor->orient.bank)) {
        actor->setDirtyBit(CActorBase::orientPropertyIndex);
        actor->orient = angles;
    }
}

// Replication hooks of the pose rows: sent every frame, applied from the newest entry.
void CActorBase_pos_send(CEntity* entity, CEntityProperty*, const void*) {
    // The timer counts from the last send. The matching shouldUpdate adds the frame time to it but
    // asks for an update whatever its value.
    static_cast<CActorBase*>(entity)->posHistory.timeSinceSent = 0.0f;
}
bool CActorBase_pos_shouldUpdate(CEntity* entity, CEntityProperty*, float dt) {
    static_cast<CActorBase*>(entity)->posHistory.timeSinceSent += dt;
    return true;
}
void CActorBase_pos_interp(CEntity* entity, CEntityProperty*, float) {
    CActorBase* actor = static_cast<CActorBase*>(entity);
    // Taken by value before the move, so setPos does not work through a pointer into the history.
    const CVector newest = *static_cast<CVector*>(actor->posHistory.getCurrentHistory());
    actor->setPos(&newest, nullptr);
}
void CActorBase_orient_send(CEntity* entity, CEntityProperty*, const void*) {
    static_cast<CActorBase*>(entity)->orientHistory.timeSinceSent = 0.0f;
}
bool CActorBase_orient_shouldUpdate(CEntity* entity, CEntityProperty*, float dt) {
    static_cast<CActorBase*>(entity)->orientHistory.timeSinceSent += dt;
    return true;
}
void CActorBase_orient_interp(CEntity* entity, CEntityProperty*, float) {
    CActorBase* actor = static_cast<CActorBase*>(entity);
    const CEulerAngles newest = *static_cast<CEulerAngles*>(actor->orientHistory.getCurrentHistory());
    CMatrix matrix;
    // The history holds angles but setPos takes a matrix, from which it extracts angles of its
    // own; preserveAngles then puts the received ones back.
    matrix.genMatrix(newest);
    actor->setPos(nullptr, &matrix);
    preserveAngles(actor, matrix, newest);
}

// Saved-state fields are big-endian, as the console wrote them.
void putWordBE(unsigned char* record, int& at, uint32_t word) {
    // The swap happens only on a little-endian host, so the bytes in the record are the same on
    // either kind.
    const uint32_t be = byte_order_detail::kHostIsLittleEndian ? byteReverse32(word) : word;
    std::memcpy(record + at, &be, 4);
    at += 4;
}
void putFloatBE(unsigned char* record, int& at, float f) {
    uint32_t word;
    std::memcpy(&word, &f, 4);
    putWordBE(record, at, word);
}
void putName(unsigned char* record, int& at, const char* text) {
    // At most 31 characters and the terminator; the rest of the field stays zero.
    if (text) {
        // Copies no padding, so the record must have been zeroed before; saveState does so where
        // it declares it.
        std::memcpy(record + at, text, strnlen(text, 31));
    }
    // Moves on by the full 32 bytes even for a null name, which keeps the later fields at fixed
    // offsets.
    at += 32;
}
uint32_t wordFromBE(const unsigned char* bytes) {
    uint32_t word;
    std::memcpy(&word, bytes, 4);
    return byte_order_detail::kHostIsLittleEndian ? byteReverse32(word) : word;
}
float floatFromBE(const unsigned char* bytes) {
    const uint32_t word = wordFromBE(bytes);
    float f;
    std::memcpy(&f, &word, 4);
    return f;
}
bool readField(CInStream& in, void* buffer, int size, String& error, const char* message) {
    // A short read counts as a failure, and the caller's message becomes the error.
    if (in.read(buffer, size) != size) {
        error = message;
        return false;
    }
    return true;
}
// A name field read from a stream: terminated within its 32 bytes whatever the data says.
bool readName(CInStream& in, char (&name)[32], String& error, const char* message) {
    if (!readField(in, name, 32, error, message)) {
        return false;
    }
    name[31] = 0;
    return true;
}
CActor* findNamedActor(const char* name) {
    return findActorByName(name);
}
} // namespace

// ---- Construction and destruction --------------------------------------------------------

CActorBase::CActorBase()
    : levelSection(0), actorFlags(kActorFlag_Draws | kActorFlag_ProcessCandidate), createStatus(kCreateStatusEnabled),
      pos(0.0f, 0.0f, 0.0f), orient(0.0f, 0.0f, 0.0f), warpCall(this), setupState(0),
      processPriority(kDefaultProcessPriority), processRadius(kDefaultProcessRadius), renderPrepared(false),
      boundingSphereRadius(0.0f), wBoundsCenter(0.0f, 0.0f, 0.0f), bspNode(-1), bspRoom(-1), bspRoomCount(0),
      damageFilterEvent("void <actor>_preGetHurt(@CActor actor, @SDamageInfo damage)", kDamageFilterArgSize),
      firstAttachedChild(nullptr), nextAttachedSibling(nullptr), attachParent(nullptr), restOnActorValid(true),
      restingOnActor(nullptr), restPart(-1), firstRestingOnMe(nullptr), nextRestingOnSame(nullptr), nextInList(nullptr),
      listLink(nullptr), lastVisibleFrame(gFrameNumber - kNeverVisibleFrames), enabledFrame(0) {
    std::memset(name, 0, sizeof(name));
    std::memset(bspRooms, 0, sizeof(bspRooms));
    renderStats.reset();
    bodyMatrix.identity();
    attachRelXForm.identity();
    // Relies on the body matrix set just above and on bspNode being -1, which keeps a half-built
    // actor out of the BSP.
    setBoundingBox(kConstructedBounds);
    bodyMatrix.genMatrix(orient);
    wBoundsCenter = pos + bodyMatrix.xformB2I(boundingBox.center());
}

CActorBase::~CActorBase() {
    releaseLinks();
}

void CActorBase::releaseLinks() {
    // Leaves the BSP first, then the parent, the children, the support, the riders and last the
    // list. Children and riders are let go, not deleted.
    removeFromBsp();
    detachMe();
    // Each detachMe takes the child off the head of this list, which is what brings the loop to an
    // end.
    while (firstAttachedChild) {
        firstAttachedChild->detachMe();
    }
    stopRestingOnActor();
    releaseRiders();
    // Through the game object, so its name index and frame lists forget the actor too.
    if (gGameBase && listLink) {
        removeActorFromList(asActor(this));
    } else {
        detachFromList();
    }
    // With the set-up state back at 0, a late onEnabled can no longer put the actor back into the
    // BSP.
    createStatus = kCreateStatusDeleted;
    setupState = 0;
}

CEntityClassType* CActorBase::getClassType() const {
    return &registryEntry;
}

// ---- Class registration ------------------------------------------------------------------

void CActorBase::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
    // The rows must exist before any actor moves, because their numbers are what setPos and warpTo
    // mark dirty.
    initProperties();
    KelvoVirtualMachine::forwardDeclareClass("CActor");
    KelvoVirtualMachine::forwardDeclareClass("CRoom");
    KelvoVirtualMachine::forwardDeclareClass("SDamageInfo");
    // A registry may be rebuilt while the machine keeps its exports: the natives go in once.
    if (KelvoVirtualMachine::isInitialized() &&
        !KelvoVirtualMachine::findExport("bool CActorBase::isEnabled{@CActorBase}()")) {
        // The one export looked up stands for the whole set: if isEnabled is present, all the
        // natives are taken to be in.
        initClass_IMPL();
    }
}

// Members are found by offset; the actor has no virtual bases, so offsetof is well defined in
// practice for this class even though it is not standard-layout.
void CActorBase::initProperties() {
    CEntityClassType& c = registryEntry;
    c.add(CEntityProperty::eDataCharArray, "Name", "name", ENTITY_MEMBER_OFFSET(CActorBase, name), true, kNameLength);
    c.add(CEntityProperty::eDataInt, "Level Section", "levelSection", ENTITY_MEMBER_OFFSET(CActorBase, levelSection),
          true, 4)
        ->setFlag(CEntityProperty::eFlagNoSave, true);
    c.add(CEntityProperty::eDataInt, "Initially created", "createStatus",
          ENTITY_MEMBER_OFFSET(CActorBase, createStatus), true, 4);
    CEntityProperty* row = c.add(CEntityProperty::eDataVector, "Position (x, y, z)", "pos",
                                 ENTITY_MEMBER_OFFSET(CActorBase, pos), true, 12);
    // Points the row at the member that holds received positions; CActorBase_pos_interp reads its
    // newest entry from there.
    row->addNetworkData(ENTITY_MEMBER_OFFSET(CActorBase, posHistory));
    row->setNetSendFunction(CActorBase_pos_send);
    row->setNetReckoningFunction(CActorBase_pos_shouldUpdate);
    row->setNetInterpFunction(CActorBase_pos_interp);
    // Kept because setDirtyBit takes the row's number, which is known only once the row has been
    // added.
    posPropertyIndex = row->index;
    row = c.add(CEntityProperty::eDataEulerAngles, "Orientation (h, p, b)", "orient",
                ENTITY_MEMBER_OFFSET(CActorBase, orient), true, 12);
    row->addNetworkData(ENTITY_MEMBER_OFFSET(CActorBase, orientHistory));
    row->setNetSendFunction(CActorBase_orient_send);
    row->setNetReckoningFunction(CActorBase_orient_shouldUpdate);
    row->setNetInterpFunction(CActorBase_orient_interp);
    orientPropertyIndex = row->index;
    // The 48 bytes are the payload of warpCall: three floats of position and nine of matrix.
    row = c.add(CEntityProperty::eDataRPC, "None", "CActorBase_CRPC_warpTo", ENTITY_MEMBER_OFFSET(CActorBase, warpCall),
                true, 48);
    row->addNetworkData(0);
    warpToPropertyIndex = row->index;
    c.add(CEntityProperty::eDataFloat, "Process radius", "processRadius",
          ENTITY_MEMBER_OFFSET(CActorBase, processRadius), true, 4);
    c.add(CEntityProperty::eDataEventCommand, "onGetHurt Command", "damageFilterEvent",
          ENTITY_MEMBER_OFFSET(CActorBase, damageFilterEvent), true, 20);
    c.add(CEntityProperty::eDataBool, "Actors can rest on me ?", "restOnActorValid",
          ENTITY_MEMBER_OFFSET(CActorBase, restOnActorValid), true, 1);
}

// ---- Text overrides ----------------------------------------------------------------------

bool CActorBase::readPropertyText(const char* key, CInStream& in, String& error) {
    // Only this key gets its own text form; the others go to the entity's reader. The comparison
    // ignores case.
    if (__kav_stricmp(key, "createStatus") != 0) {
        return CEntity::readPropertyText(key, in, error);
    }
    int value = 0;
    // Text that is not a number fails and leaves both the status and the error string as they
    // were.
    if (in.scanf("%d", &value) != 1) {
        return false;
    }
    // Any number from 1 up reads as enabled, while 0 and negative numbers read as disabled.
    createStatus = value >= 1 ? kCreateStatusEnabled : kCreateStatusDisabled;
    return true;
}

bool CActorBase::writePropertyText(const char* key, COutStream& out, String& error) {
    if (__kav_stricmp(key, "createStatus") != 0) {
        return CEntity::writePropertyText(key, out, error);
    }
    // Anything but enabled is written as 0, the deleted status too, so it reads back as disabled.
    out.printf("%d", createStatus == kCreateStatusEnabled ? 1 : 0);
    return true;
}

// ---- Set-up and enabling -----------------------------------------------------------------

void CActorBase::wrapOrientation() {
    const CEulerAngles wrapped(wrapAngle(orient.pitch), wrapAngle(orient.heading), wrapAngle(orient.bank));
    // Writes and marks the row only if an angle really changed, which saves a replication for
    // actors already in range.
    if (wrapped.pitch != orient.pitch || wrapped.heading != orient.heading || wrapped.bank != orient.bank) {
        setDirtyBit(orientPropertyIndex);
        orient = wrapped;
    }
}

bool CActorBase::setup(String& error, CStrList& warnings) {
    // Must come before the matrix is built, and the matrix before the bounds centre, since each is
    // made from the one before.
    wrapOrientation();
    bodyMatrix.genMatrix(orient);
    wBoundsCenter = pos + bodyMatrix.xformB2I(boundingBox.center());
    // An actor already in the BSP is entered again, as its pose or box may have been changed since
    // it went in.
    if (bspNode >= 0) {
        putActorIntoLevelBsp(asActor(this));
    }
    if (CActor* parent = attachParent) {
        // Attached in a level or a saved state: link up with the parent again. A parent read from
        // data does not list this actor yet, and detaching from it would find it missing.
        bool listed = false;
        // Tells a parent that was merely read from data, which does not list this actor, from one
        // that was linked properly.
        for (CActor* c = parent->firstAttachedChild; c; c = c->nextAttachedSibling) {
            listed = listed || c == this;
        }
        if (!listed) {
            attachParent = nullptr;
            nextAttachedSibling = nullptr;
        }
        // A copy is needed: both attach calls go through detachMe, which empties attachTagName
        // before the tag would be used.
        const String tag(attachTagName);
        if (tag.isEmpty()) {
            parent->attachActor(asActor(this));
        } else {
            // With false the child is placed on the tag itself and its own position from the data
            // is given up; the plain attach above keeps it.
            parent->attachActorToTag(asActor(this), tag, false);
        }
    }
    lastVisibleFrame = gFrameNumber - kNeverVisibleFrames;
    // Set-up always leaves processing off. A derived setup that wants process calls has to start
    // them after calling this one.
    actorFlags &= ~kActorFlag_Processes;
    if (getClassType()->flags & CEntityClassType::kFlagDeprecated) {
        // Only a warning; a deprecated class still sets up.
        warnings.addf("Actor class '%s' is deprecated.  Please find another solution.", getClassName());
    }
    if (!damageFilterEvent.setup(error)) {
        return false;
    }
    initNetworkHistory();
    return true;
}

bool CActorBase::setupGracefully(String& error, CStrList& warnings) {
    // The state is 1 while set-up runs, 2 once it has succeeded and -1 after a failure.
    setupState = 1;
    if (setup(error, warnings)) {
        // Has to precede onEnabled, which puts an actor into the BSP only in state 2.
        setupState = 2;
        onEnabled(createStatus == kCreateStatusEnabled);
        return true;
    }
    setupState = -1;
    // Replaces whatever box the failed set-up left behind, so the actor still has sensible bounds.
    // The caller decides whether to keep it.
    setBoundingBox(kFailedSetupBounds);
    return false;
}

void CActorBase::setupUngracefully() {
    profileBegin(ourSetupUngracefullyTag);
    String error;
    CStrList warnings; // dropped: nobody is there to read them
    // For callers that cannot handle a failure: it is reported through GTFO with the actor's name
    // and the reason.
    if (!setupGracefully(error, warnings)) {
        GTFO("Cant' setup actor %s.  %s", name, static_cast<const char*>(error));
    }
    profileEnd(ourSetupUngracefullyTag);
}

void CActorBase::onEnabled(bool on) {
    if (on) {
        createStatus = kCreateStatusEnabled;
    } else {
        // Disabling stops processing first, then breaks the resting links both ways. Attached
        // children stay attached, and so does the actor to its own parent.
        if (actorFlags & kActorFlag_Processes) {
            stopProcessing(eStopProcessingDisabled);
        }
        stopRestingOnActor();
        releaseRiders();
        createStatus = kCreateStatusDisabled;
    }
    // In the editor a disabled actor stays in the BSP too. Without a completed set-up the actor is
    // kept out in either mode.
    if ((on || CEntity::editorMode) && setupState == 2) {
        if (bspNode == -1) {
            putActorIntoLevelBsp(asActor(this));
        }
    } else {
        removeFromBsp();
    }
}

void CActorBase::enable(bool on) {
    // Goes through the game object's enableActor rather than straight to onEnabled; without a game
    // object the call does nothing.
    if (gGameBase) {
        enableActor(asActor(this), on);
    }
}

void CActorBase::insertIntoBsp() {
    // Puts the actor in whether or not it is there already, while reinsertIntoBsp only refreshes
    // one that is.
    putActorIntoLevelBsp(asActor(this));
}

void CActorBase::reinsertIntoBsp() {
    if (bspNode != -1) {
        putActorIntoLevelBsp(asActor(this));
    }
}

void CActorBase::removeFromBsp() {
    if (bspNode >= 0) {
        removeActorFromLevelBsp(asActor(this));
    }
    // The fields are reset even if the actor was not in the tree, so afterwards they always read
    // as outside.
    bspNode = -1;
    bspRoom = -1;
    bspRoomCount = 0;
}

// ---- Processing --------------------------------------------------------------------------

void CActorBase::process(float) {
    // Printed on each call, as a reminder that a class which keeps the processing flag on should
    // have its own process.
    debugPrintf("**WARNING** Actor %s is flushing CPU cycles down the toilet and should turn off the "
                "kActorFlag_Processes flag\n",
                name);
}

void CActorBase::processAutonomy(float) {}

void CActorBase::processInterpolation(float dt) {
    // Walks the rows of the actor's actual class. A row takes part if it is networked, not barred
    // from syncing and has an interpolation function, which moves the actor through setPos.
    CEntityClassType* type = getClassType();
    for (int i = 0; i < type->numProperties; ++i) {
        CEntityProperty& row = type->properties[i];
        if (row.hasFlag(CEntityProperty::eFlagNetworked) && !row.hasFlag(CEntityProperty::eFlagNoSync) &&
            row.interpFunction) {
            row.interpFunction(this, &row, dt);
        }
    }
}

void CActorBase::startProcessing() {
    actorFlags |= kActorFlag_Processes;
}

void CActorBase::stopProcessing(EStopProcessingReason) {
    // The reason is ignored here; it is passed for overrides that care why processing ends.
    actorFlags &= ~kActorFlag_Processes;
}

int CActorBase::getDefaultProcessPriority() const {
    return kDefaultProcessPriority;
}

void CActorBase::beginCinematControl() {
    actorFlags |= kActorFlag_CinematControl;
}

void CActorBase::endCinematControl() {
    actorFlags &= ~kActorFlag_CinematControl;
}

void CActorBase::onCinematApplied() {}

int CActorBase::getLocalPlayerIndex() const {
    // Means no local player. Setting an index has no effect on the base either.
    return -1;
}

void CActorBase::setLocalPlayerIndex(int) {}

void CActorBase::setProcessRadius(float radius) {
    // Negative radii are ignored and the old one stays; a NaN fails the comparison and is ignored
    // as well.
    if (radius >= 0.0f) {
        processRadius = radius;
    }
}

// ---- Pose and bounds ---------------------------------------------------------------------

namespace {
ProfileTag ourSetPosTag("CActor_setPos");
ProfileTag ourPositionAttachedTag("actor_positionAttachedActors");

constexpr float kWorldLimit = 32767.0f;

bool rotationIsOrthonormal(const float* R) {
    // Rows of the body's 3x4 rotation: unit length and mutually perpendicular.
    constexpr float kTol = 0.01f;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            // The dot product of two rows, which sit four floats apart. It should be 1 for a row
            // with itself and 0 for two different rows. A row 1 % too long gives 1.0201 and fails
            // the 0.01 tolerance.
            const float d = R[i * 4] * R[j * 4] + R[i * 4 + 1] * R[j * 4 + 1] + R[i * 4 + 2] * R[j * 4 + 2];
            if (std::fabs(d - (i == j ? 1.0f : 0.0f)) > kTol) {
                return false;
            }
        }
    }
    return true;
}

void reportBadBodyMove(const CActorBase* actor, const CVector& to, dxBody* body) {
    debugPrintf("\n*** PLEASE REPORT THE FOLLOWING ERROR ***\n");
    debugPrintf("\nActor %s tried to move to invalid position %g,%g,%g\n", actor->name, double(to.x), double(to.y),
                double(to.z));
    debugPrintf("actor pos %g %g %g\n", double(actor->pos.x), double(actor->pos.y), double(actor->pos.z));
    debugPrintf("body pos %g %g %g\n", double(body->pos[0]), double(body->pos[1]), double(body->pos[2]));
    debugPrintf("body lvel %g %g %g\n", double(body->lvel[0]), double(body->lvel[1]), double(body->lvel[2]));
    debugPrintf("body avel %g %g %g\n", double(body->avel[0]), double(body->avel[1]), double(body->avel[2]));
    debugPrintf("body facc %g %g %g\n", double(body->facc[0]), double(body->facc[1]), double(body->facc[2]));
    debugPrintf("body q %g %g %g %g\n", double(body->q[0]), double(body->q[1]), double(body->q[2]), double(body->q[3]));
    debugPrintf("body flags 0x%x\n", body->flags);
    // Lists each geom attached to the body, because a bad position may come from any of them.
    for (dxGeom* g = body->firstGeom; g; g = GeomGetBodyNext(g)) {
        debugPrintf("geom %p class %d\n", static_cast<void*>(g), GeomGetClass(g));
    }
    if (!rotationIsOrthonormal(body->R)) {
        debugPrintf("body has bad rotation matrix\n");
    }
    debugPrintf("\n\n");
}
} // namespace

// NaN fails every comparison and so is outside.
bool isPositionInWorld(const CVector& p) {
    // The limits themselves count as inside: 32767 passes on every axis.
    return p.x >= -kWorldLimit && p.x <= kWorldLimit && p.y >= -kWorldLimit && p.y <= kWorldLimit &&
           p.z >= -kWorldLimit && p.z <= kWorldLimit;
}

void CActorBase::setPos(const CVector* newPos, const CMatrix* matrix) {
    ProfileScope scope(ourSetPosTag);
    // The old pose is kept for the riders, who are carried by the difference between it and the
    // new one.
    const CVector oldPos = pos;
    const CMatrix oldMatrix = bodyMatrix;
    CVector target;
    if (newPos) {
        target = *newPos;
        if (!isPositionInWorld(target)) {
            // Only a simulated actor gets a second chance. Without a body, the bad position came
            // from a caller and goes to GTFO.
            dxBody* body = getODEBody(nullptr);
            if (!body) {
                GTFO("\n**WARNING**\nActor %s tried to move to invalid position %g,%g,%g actor pos %g,%g,%g\n\n", name,
                     double(target.x), double(target.y), double(target.z), double(pos.x), double(pos.y), double(pos.z));
            }
            reportBadBodyMove(this, target, body);
            // Drop it below the level so the body falls out of the world instead of crashing it.
            target = pos;
            if (target.y >= -1000.0f) {
                // X and z stay where they were. An actor already below -1000 keeps its height, so
                // repeated bad moves do not shift it again.
                target.y = fRand(-3000.0f, -2000.0f);
            }
        }
        // Compared before writing, so that a move to the same place is not replicated.
        if (!(target == pos)) {
            setDirtyBit(posPropertyIndex);
            pos = target;
        }
    }
    if (matrix) {
        bodyMatrix = *matrix;
        // The orientation follows from the matrix. The extracted angles may be another set for the
        // same rotation, which is why callers that start from angles use preserveAngles
        // afterwards.
        const CEulerAngles angles = bodyMatrix.extractPBH();
        if (angles.pitch != orient.pitch || angles.heading != orient.heading || angles.bank != orient.bank) {
            setDirtyBit(orientPropertyIndex);
            orient = angles;
        }
    }
    if (newPos || matrix) {
        // Recomputed before the BSP entry is refreshed, so that the insertion finds the new centre
        // with the new pose.
        wBoundsCenter = pos + bodyMatrix.xformB2I(boundingBox.center());
        reinsertIntoBsp();
    }
    // Runs even when nothing changed, which puts children that had drifted back in place. The
    // riders' notification below checks for a real change itself.
    positionAttachedActors();
    notifyActorsRestingOnMeThatIMoved(oldPos, oldMatrix);
}

void CActorBase::setPosEulerAngles(const CVector* newPos, const CEulerAngles* angles) {
    if (!angles) {
        // No angles means the rotation stays as it is.
        setPos(newPos, nullptr);
        return;
    }
    CMatrix matrix;
    matrix.genMatrix(*angles);
    setPos(newPos, &matrix);
    preserveAngles(this, matrix, *angles);
}

void CActorBase::warpTo(const CVector& newPos, const CMatrix& matrix) {
    CReplicationLock lock;
    // Sent only in a game of two or more hosts, and only by the outermost warp. Warps nested
    // inside it, such as those of attached children, follow on the other hosts from this one.
    if (gNetwork->hostCount >= 2 && lock.isOutermost()) {
        setDirtyBit(warpToPropertyIndex);
        warpCall.pack(newPos, matrix);
    }
    // A warp ends resting even if the pose turns out to be the same.
    stopRestingOnActor();
    const bool posChanged = !(newPos == pos);
    const bool matrixChanged = !(matrix == bodyMatrix);
    if (posChanged || matrixChanged) {
        // An unchanged half is passed as null, so a pure shift leaves the angles alone instead of
        // extracting them again.
        setPos(posChanged ? &newPos : nullptr, matrixChanged ? &matrix : nullptr);
    }
}

void CActorBase::warpToEulerAngles(const CVector& newPos, const CEulerAngles& angles) {
    CMatrix matrix;
    matrix.genMatrix(angles);
    warpTo(newPos, matrix);
    preserveAngles(this, matrix, angles);
}

void CActorBase::warpToObjectToWorld(const CXForm& objectToWorld) {
    CMatrix matrix;
    // Position and rotation are taken apart here, as an actor stores no full transform.
    objectToWorld.extractDirMatrix_L2P(&matrix);
    warpTo(objectToWorld.extractPos_L2P(), matrix);
}

void CActorBase::setBoundingBox(const CBoundingBox3D& box) {
    boundingBox = box;
    // Pointers to the three coordinates let one loop treat all axes alike.
    float* mn[3] = {&boundingBox.min.x, &boundingBox.min.y, &boundingBox.min.z};
    float* mx[3] = {&boundingBox.max.x, &boundingBox.max.y, &boundingBox.max.z};
    for (int axis = 0; axis < 3; ++axis) {
        // Catches flat and inverted axes. From 2 to 2 becomes 1.995 to 2.005, and from 3 to 1 the
        // same, since both have their middle at 2.
        if (*mx[axis] - *mn[axis] < kMinBoxExtent) {
            const float middle = (*mn[axis] + *mx[axis]) * 0.5f;
            *mn[axis] = middle - kMinBoxExtent * 0.5f;
            *mx[axis] = middle + kMinBoxExtent * 0.5f;
        }
    }
    // Half the diagonal, so the sphere holds the box when centred on wBoundsCenter, not on the
    // position. A box of 8 on a side gives 6.93.
    boundingSphereRadius = (boundingBox.max - boundingBox.min).length() * 0.5f;
    wBoundsCenter = pos + bodyMatrix.xformB2I(boundingBox.center());
    if (bspNode != -1) {
        putActorIntoLevelBsp(asActor(this));
    }
}

void CActorBase::freeHardware() {}

bool CActorBase::allocHardware(String&, CStrList&) {
    // Success, because the base has nothing to allocate; freeHardware likewise has nothing to give
    // back.
    return true;
}

// ---- Drawing, collision and damage hooks -------------------------------------------------

void CActorBase::prepareRender(bool) {}

void CActorBase::setMipDemand(EMipDemand) {}

void CActorBase::addToDisplayList(CDisplayList&) {
    debugPrintf("**WARNING** Actor %s is flushing CPU cycles down the toilet and should turn off the "
                "kActorFlag_Xxxx flags\n",
                name);
}

void CActorBase::basicDisplayListCallback(SDisplayListCallbackInfo*, void*) {}

void CActorBase::instance(CDisplayList& list) const {
    list.instance(pos, bodyMatrix);
}

CDisplayListNode* CActorBase::addBasicCallbackToDisplayList(CDisplayList& list, int flags, int size, void* data,
                                                            bool trivialReject) {
    // Node data: the actor's word, the data's word, then the copy of the data when it has a size.
    // The words stay 32-bit engine addresses, as the node data always held them.
    const int copied = size > 0 ? size : 0;
    // The node is added under the actor's pose. The restore below comes before the null check, so
    // a rejected node does not leave the pose on the list.
    instance(list);
    CDisplayListNode* node = trivialReject ? list.addNode(boundingBox, actorBaseBasicDisplayListCallback, flags,
                                                          copied + kBasicNodeHeader, nullptr)
                                           : list.addNodeNoTrivialReject(boundingBox, actorBaseBasicDisplayListCallback,
                                                                         flags, copied + kBasicNodeHeader, nullptr);
    list.instanceRestore();
    if (!node) {
        return nullptr;
    }
    uint8_t* block = static_cast<uint8_t*>(const_cast<void*>(node->userData));
    storeWord(block, 0, addressToWord(this));
    if (copied > 0) {
        // A size without data reserves the room and leaves it unfilled. With 12 bytes of data the
        // node holds 20: two words, then the copy at offset 8.
        if (data) {
            std::memcpy(block + kBasicNodeHeader, data, size_t(copied));
        }
        // The second word points into the node's own copy, so the caller's data may go away once
        // the call returns.
        storeWord(block, 4, addressToWord(block + kBasicNodeHeader));
    } else {
        // Nothing was copied: the node holds the caller's own pointer, which must stay valid until
        // the list has been drawn.
        storeWord(block, 4, addressToWord(data));
    }
    return node;
}

void actorBaseBasicDisplayListCallback(SDisplayListCallbackInfo* info) {
    const uint8_t* block = static_cast<const uint8_t*>(info->node->userData);
    uint32_t words[2];
    std::memcpy(words, block, sizeof(words));
    // Undoes the packing of addBasicCallbackToDisplayList. The actor is found by its address, so
    // it must still exist when the node is drawn.
    wordToPointer<CActorBase>(words[0])->basicDisplayListCallback(info, wordToAddress(words[1]));
}

void CActorBase::instance() const {
    CMini3D::setOrigin(pos);
    CMini3D::instance(bodyMatrix, pos);
}

void CActorBase::instanceRestore() const {
    CMini3D::instanceRestore();
}

bool CActorBase::wasVisible(int frames) const {
    // With 0 frames, only an actor seen in the current frame passes; with 1, the previous frame
    // counts too.
    return lastVisibleFrame >= gFrameNumber - frames;
}

void CActorBase::addMyBoxToDisplayList(CDisplayList& list, unsigned int argb) {
    CDisplayListPrim_BoxSolid3D prim;
    prim.mKind = CDisplayListPrim_BoxSolid3D::kKind;
    prim.setDefaults();
    prim.mBox = boundingBox;
    prim.mColor = argb;
    prim.mPosition = pos;
    prim.mOrientation = bodyMatrix;
    list.addPrim3D(prim);
}

CVector CActorBase::getWTargetPos() {
    CVector points[kMaxAimPoints];
    // The first aim point is the preferred target. Points are in body space, so it is turned and
    // moved into the world; without any, the middle of the bounds serves.
    if (getAimPointList(points) > 0) {
        return pos + bodyMatrix.xformB2I(points[0]);
    }
    return wBoundsCenter;
}

float CActorBase::getFloorHeight() {
    const CVector start(pos.x, pos.y + kFloorProbeRise, pos.z);
    const CVector end(start.x, start.y - kFloorProbeDepth, start.z);
    CCollisionInfo query;
    query.setupRay(start, end);
    // Starting inside its own bounds, the ray could otherwise hit the actor itself.
    query.ignoreActor(asActor(this));
    query.purpose = kPurposeFloorProbe;
    if (levelCollisionDetection(query)) {
        // The hit is a fraction of the ray. At height 10 the ray starts at 12, and a hit at 0.12
        // gives a floor at 0.
        return start.y - kFloorProbeDepth * query.nearestT;
    }
    // With no hit the ray's lower end is returned, 98 below the position, so callers cannot tell a
    // miss from a floor at that depth.
    return start.y - kFloorProbeDepth;
}

bool CActorBase::collideWithMe(CCollisionInfo& query) {
    ProfileScope scope(ourCollideWithMeTag);
    // The base answers only queries that ask for the box; an actor that should be hit by others
    // has to override this.
    if (query.purpose != kPurposeBoundingBox) {
        return false;
    }
    return collideWithMyBoundingBox(query);
}

bool CActorBase::collideWithMyBoundingBox(CCollisionInfo& query) {
    ProfileScope scope(ourCollideBoxTag);
    CScratchLocalCleanupHelper<CCollisionInfo> local;
    // The query is moved into the actor's body space, where the box is axis-aligned, and a hit is
    // carried back into the world by instanceRestore.
    query.instance(pos, bodyMatrix, local.get());
    const bool hit = local->intersectBox(boundingBox);
    if (hit) {
        query.instanceRestore(pos, bodyMatrix, *local);
    }
    local->setDefaults();
    return hit;
}

bool CActorBase::collideWithMyModelCollisionMeshes(CCollisionInfo& query, const CModelInstance& modelInstance) {
    const CModel* model = modelInstance.getModelPtr();
    // An instance without a model cannot be hit.
    return model && collideModelCollisionMeshesAt(query, *model, &modelInstance, pos, bodyMatrix);
}

bool CActorBase::collideWithMySkeletalModel(CCollisionInfo& query, const CDeformableModelInstance& dfm) {
    return collideSkeletalModelAt(query, dfm, pos, bodyMatrix);
}

bool collideModelCollisionMeshesAt(CCollisionInfo& query, const CModel& model, const CModelInstance* instance,
                                   const CVector& pos, const CMatrix& orient) {
    ProfileScope scope(ourCollideModelTag);
    CXForm modelToWorld;
    modelToWorld.setupLocalToParent(pos, orient);
    // Collision meshes are numbered after the drawn parts: with 5 parts and 2 meshes, the loop
    // visits 5 and 6.
    const int first = model.getPartCount();
    const int last = first + model.collisionMeshCount;
    // Without an instance the model is tested at frame 0 with every mesh switched on.
    const float frame = instance ? instance->getFrame() : 0.0f;
    bool any = false;
    CScratchLocalCleanupHelper<CCollisionInfo> local;
    for (int part = first; part < last; ++part) {
        if (instance && !instance->getPartStatus(part)) {
            continue;
        }
        const CCollisionMesh* mesh = model.getCollisionPart(part);
        if (!mesh) {
            continue;
        }
        // Transforms apply from left to right, part to model and then model to world, so the order
        // must not be swapped.
        const CXForm partToWorld = model.getPartToWorldMatrix(part, frame) * modelToWorld;
        const CVector partPos = partToWorld.extractPos_L2P();
        CMatrix partMatrix;
        partToWorld.extractDirMatrix_L2P(&partMatrix);
        query.instance(partPos, partMatrix, local.get());
        local->context.part = part;
        // Names the part in both queries while it is tested. The caller's query gets -1 back on
        // each way out, so that the number does not leak into later tests.
        query.context.part = part;
        const bool hit = local->intersectCollisionMesh(mesh);
        if (hit) {
            query.instanceRestore(partPos, partMatrix, *local);
            // One hit is enough for such a query, so the remaining meshes are not tested.
            if (query.stopAtFirstHit) {
                query.context.part = -1;
                local->setDefaults();
                return true;
            }
            any = true;
        }
        query.context.part = -1;
    }
    local->setDefaults();
    return any;
}

namespace {
// The 12 triangles over a box's corners (corner numbering of CBoundingBox3D::corner).
const int kBoxTriangles[12][3] = {{0, 4, 6}, {0, 6, 2}, {1, 3, 7}, {1, 7, 5}, {0, 1, 5}, {0, 5, 4},
                                  {2, 6, 7}, {2, 7, 3}, {0, 2, 3}, {0, 3, 1}, {4, 5, 7}, {4, 7, 6}};
// Squared length below which a box triangle counts as degenerate, as happens when a bone's box has
// no thickness.
constexpr float kMinTriangleNormalSq = 1.1920929e-7f;

// One result at the point, with the model's last part, in the local query.
void recordSkeletalHit(CCollisionInfo& local, float t, const CVector& point, const CVector& normal) {
    // The time is updated even if the result list is full; then the hit narrows the query but adds
    // no entry.
    local.updateIntersectT(t);
    if (SCollisionResult* r = local.nextResult()) {
        r->context = local.context;
        r->context.part = CDeformableModel::intersectedPart;
        r->point = point;
        r->normal = normal;
    }
}
} // namespace

bool collideSkeletalModelAt(CCollisionInfo& query, const CDeformableModelInstance& dfm, const CVector& pos,
                            const CMatrix& orient) {
    ProfileScope scope(ourCollideSkeletalTag);
    CScratchLocalCleanupHelper<CCollisionInfo> local;
    query.instance(pos, orient, local.get());
    bool hit = false;
    // A cheap test against the whole model's box, ahead of any work per bone.
    if (local->trivialRejectBox(dfm.getGoodBoundingBox())) {
        local->setDefaults();
        return false;
    }
    switch (query.primitiveType) {
    case eCollisionPrimitiveRay: {
        // Rays and spheres take the model's approximate routines; only other shapes pay for boxes.
        const CVector start = local->ray.start;
        const CVector delta = local->ray.delta;
        const float t = dfm.approxRayTrace(&start, &delta);
        // A negative time is a miss. The hit must lie on the ray and no farther than the nearest
        // one already found.
        if (t >= 0.0f && t <= 1.0f && t <= local->nearestT) {
            // Normal and part are statics of CDeformableModel, so they are recorded before another
            // model can be traced.
            recordSkeletalHit(*local, t, start + delta * t, CDeformableModel::intersectionNormal);
            hit = true;
        }
        break;
    }
    case eCollisionPrimitiveSphere: {
        CVector nearest;
        // Distance as a share of the radius: for a radius of 2, a surface 1.5 away gives 0.75 and
        // hits, one 2.5 away gives 1.25 and misses.
        const float s = dfm.approxFindDistanceToPoint(local->sphere.centre, &nearest) / local->sphere.radius;
        if (s < local->nearestT && s <= 1.0f) {
            // There is no surface normal here. computeCollisionResponse takes a zero normal as a
            // sign to use the direction of the relative velocity.
            recordSkeletalHit(*local, s, nearest, vzero);
            hit = true;
        }
        break;
    }
    default: {
        // This branch tests world-space triangles on the caller's query directly, so the local
        // copy is finished with, and the branch returns without instanceRestore.
        local->setDefaults();
        const CDeformableModel* model = dfm.getModelPtr();
        if (!model) {
            return false;
        }
        CXForm modelToWorld;
        modelToWorld.setupLocalToParent(pos, orient);
        for (int part = 0; part < model->mPartCount; ++part) {
            const SDeformableModelPart& p = model->part(part);
            // Switched-off parts and parts without a bone have no box to place.
            if (!dfm.getPartStatus(part) || p.bone < 0) {
                continue;
            }
            CXForm boneToBody;
            dfm.getBoneCanonicalToBodyMatrix(p.bone, &boneToBody);
            const CXForm boneToWorld = boneToBody * modelToWorld;
            CVector corners[8];
            for (int i = 0; i < 8; ++i) {
                // Corners go straight to world space, so turned bones give turned boxes rather
                // than larger axis-aligned ones.
                corners[i] = p.box.corner(i) * boneToWorld;
            }
            query.context.part = part;
            for (const int* k : kBoxTriangles) {
                SCollisionTri tri;
                tri.V0 = corners[k[0]];
                tri.V1 = corners[k[1]];
                tri.V2 = corners[k[2]];
                tri.flags = kTriAllFlags;
                tri.computeNormal();
                // A triangle without area has no usable normal and is left out.
                if (tri.normal().lengthSq() > kMinTriangleNormalSq && query.intersectTriangle(tri)) {
                    hit = true;
                }
            }
            query.context.part = -1;
        }
        return hit;
    }
    }
    if (hit) {
        query.instanceRestore(pos, orient, *local);
    }
    local->setDefaults();
    return hit;
}

void CActorBase::standardActorODEContactNotify(void* actor, const dxJointContactGroup* group) {
    dxGeom* mine;
    dxGeom* other;
    // The geom whose notify context is this actor is ours. If neither matches, the contact belongs
    // to others; if both do, the first is taken.
    if (group->geom1 && group->geom1->mNotifyContext == actor) {
        mine = group->geom1;
        other = group->geom2;
    } else if (group->geom2 && group->geom2->mNotifyContext == actor) {
        mine = group->geom2;
        other = group->geom1;
    } else {
        return;
    }
    const bool mineFirst = mine == group->geom1;
    dxBody* otherBody = other ? GeomGetBody(other) : nullptr;
    const dxJointContact* contacts = group->contacts();
    for (int i = 0; i < group->count; ++i) {
        const ContactGeom& c = contacts[i].contact.geom;
        SCollisionNotify report;
        report.reset();
        report.result.context.geom = mine;
        report.result.point = CVector(c.pos[0], c.pos[1], c.pos[2]);
        if (otherBody) {
            float v[3];
            // The other body's speed at the contact itself, so its spin counts. Without a body the
            // other side stands still.
            BodyGetLastPointVel(otherBody, c.pos[0], c.pos[1], c.pos[2], v);
            report.otherVelocity = CVector(v[0], v[1], v[2]);
        } else {
            report.otherVelocity = vzero;
        }
        report.result.context.actor = GeomGetActor(mine);
        report.other.actor = other ? GeomGetActor(other) : nullptr;
        const CVector n(c.normal[0], c.normal[1], c.normal[2]);
        // The contact normal is given relative to the first geom. Flipping it when ours is first
        // makes the report point from this actor towards the other in both cases.
        report.result.normal = mineFirst ? -n : n;
        // Zero stands for infinite mass: a partner without a body does not give way.
        report.invEffectiveMass = otherBody ? computeInvEffectiveMass(otherBody, report.result) : 0.0f;
        report.velocitiesValid = true; // from a rigid-body contact
        report.flag1 = false;          // the physics already responded
        // Without a game object there is no queue, and the report is dropped.
        if (gGameBase) {
            queueCollisionNotify(report);
        }
    }
}

void CActorBase::collisionNotify(int count, SCollisionNotify* reports) {
    for (int i = 0; i < count; ++i) {
        CVector impulse;
        // Only reports with flag1 still need a push. Those made from rigid-body contacts have it
        // cleared and would otherwise be answered twice.
        if (reports[i].flag1 && computeCollisionResponse(reports[i], &impulse)) {
            receiveImpulseForce(impulse, &reports[i].result.point);
        }
    }
    // All reports go on to the damage step, including those that gave no impulse.
    convertCollisionToDamage(count, reports);
}

bool CActorBase::computeCollisionResponse(const SCollisionNotify& report, CVector* impulse) {
    float myInvMass;
    // With a body, the inverse mass at the contact includes its resistance to turning. Without
    // one, the plain mass is used, and a mass of zero means the actor cannot be pushed.
    if (dxBody* body = getODEBody(nullptr)) {
        myInvMass = computeInvEffectiveMass(body, report.result);
    } else {
        const float mass = getMass();
        if (mass <= 0.0f) {
            return false;
        }
        myInvMass = 1.0f / mass;
    }
    const CVector v = report.otherVelocity - getPointVelocity(report.result.point);
    const CVector& reportNormal = report.result.normal;
    CVector n;
    float speed;
    // No normal was reported, so the impulse acts along the relative velocity, and the whole speed
    // counts as approach.
    if (reportNormal.x == 0.0f && reportNormal.y == 0.0f && reportNormal.z == 0.0f) {
        speed = v.length();
        if (speed < kMinResponseRelativeSpeed) {
            return false;
        }
        n = speed > 0.0f ? -v * (1.0f / speed) : vzero;
    } else {
        n = reportNormal;
        // The normal points towards the other side, so an approaching partner moves against it and
        // the minus makes the speed positive.
        speed = -v.dotProduct(n);
    }
    // With a speed of 10 and a restitution of 0.5 this is 15. Against an immovable partner and an
    // own inverse mass of 0.1, the impulse is 150 away from it, which turns closing at 10 into
    // leaving at 5.
    speed *= 1.0f + report.extra0; // restitution
    // Also turns away contacts that are already separating, whose speed is negative.
    if (speed < kMinResponseApproachSpeed) {
        return false;
    }
    *impulse = n * (-speed / (report.invEffectiveMass + myInvMass));
    return true;
}

bool CActorBase::convertDamageToCollision(SDamageInfo& damage) {
    if (!damage.collision.flag1) {
        return false;
    }
    if (gGameBase) {
        queueCollisionNotify(damage.collision);
    }
    // True tells the caller that the damage is treated as a collision, whether or not there was a
    // queue to take it.
    return true;
}

bool CActorBase::convertCollisionToDamage(int, SCollisionNotify*) {
    return false;
}

bool callEventWithDamage(const CEventCommand& event, int argSize, const void* self, SDamageInfo& damage,
                         String* error) {
    // Script arguments are 32-bit words. A record at a higher address, such as one on a 64-bit
    // stack, is replaced by a heap copy for the call.
    const bool addressable = reinterpret_cast<uintptr_t>(&damage) <= 0xFFFFFFFFu;
    SDamageInfo* record = addressable ? &damage : new SDamageInfo(damage);
    unsigned char block[8];
    storeWord(block, 0, addressToWord(self));
    storeWord(block, 4, addressToWord(record));
    // The block holds two words, so a larger argument size is cut to 8 bytes.
    const bool called = event.call(block, argSize < 8 ? argSize : 8, error);
    if (!addressable) {
        // The script may have altered the damage, so the copy is written back, even after a failed
        // call.
        damage = *record;
        delete record;
    }
    return called;
}

bool CActorBase::getHurt(SDamageInfo& damage) {
    // An event that has a name but is not bound is still called, so that a failure shows up as a
    // warning. Disabled actors do not run their filter.
    if (createStatus == kCreateStatusEnabled && (damageFilterEvent.isBound() || *damageFilterEvent.getName())) {
        String error;
        if (!callEventWithDamage(damageFilterEvent, kDamageFilterArgSize, this, damage, &error)) {
            debugPrintf("WARNING: Call of event '%s' failed.  %s\n", damageFilterEvent.getName(),
                        static_cast<const char*>(error));
        }
    }
    // A failed filter does not block the damage; the record goes on as the script left it.
    return true;
}

bool CActorBase::isAIObstacle(CActor*) {
    return false;
}

void CActorBase::notifySetGeometryChanged(const CVector&, float) {}

void CActorBase::notifyYouHurtMe(CActor*, const SDamageInfo&) {}

void CActorBase::notifyYouHurtMe(CBreaker*, const SDamageInfo&) {}

void CActorBase::addDebugVars(CDevMenuNode*) {}

// ---- Carrying, attachment and resting ----------------------------------------------------

void CActorBase::startBeingCarried(CActor*) {}

void CActorBase::stopBeingCarried(CVector*) {}

void CActorBase::stopCarryingObject(CActor*, CVector*) {}

const char* CActorBase::getTagNameForCarryHand(int) {
    return "unknown";
}

void CActorBase::linkChild(CActor* child) {
    // A child must not end up among its own ancestors.
    for (CActorBase* a = this; a; a = a->attachParent) {
        if (a == child) {
            GTFO("CActorBase::attachActor - circular involving '%s' and '%s'", name, child->name);
        }
    }
    // The child must be detached already, since its old links are overwritten. It goes to the head
    // of the list, so the newest child is moved first.
    child->attachParent = asActor(this);
    child->nextAttachedSibling = firstAttachedChild;
    firstAttachedChild = child;
}

void CActorBase::attachActor(CActor* child) {
    if (!child) {
        return;
    }
    // Both old ties are cut before the new one is made; an actor does not rest and hang at the
    // same time.
    child->stopRestingOnActor();
    child->detachMe();
    linkChild(child);
    // An empty tag name is what marks a child as hanging from the actor itself rather than from a
    // tag.
    child->attachTagName.empty();
    CXForm childToWorld;
    CXForm worldToParent;
    childToWorld.setupLocalToParent(child->pos, child->orient);
    worldToParent.setupParentToLocal(pos, orient);
    // The child's pose as seen from the parent, so attaching does not move it. With the parent at
    // x 10 and the child at x 12, both unturned, the offset is 2.
    child->attachRelXForm = childToWorld * worldToParent;
    child->attachNotify();
}

void CActorBase::attachActorToTag(CActor* child, const char* tag, bool useCurrentRelativePosition) {
    if (!child) {
        return;
    }
    child->stopRestingOnActor();
    // Empties the child's tag name, so the tag argument must not point into that string.
    child->detachMe();
    // The circle check before anything moves: linking later finds nothing new to refuse.
    for (CActorBase* a = this; a; a = a->attachParent) {
        if (a == child) {
            GTFO("CActorBase::attachActor - circular involving '%s' and '%s'", name, child->name);
        }
    }
    // Identity means sitting exactly on the tag; it is replaced only if the present offset is to
    // be kept.
    child->attachRelXForm.identity();
    CXForm tagToBody;
    if (getTagToBodyMatrix(tag, &tagToBody)) {
        // Scale in the tag's transform would otherwise reach the child's rotation matrix.
        tagToBody.noScale();
        CXForm parentToWorld;
        parentToWorld.setupLocalToParent(pos, orient);
        if (useCurrentRelativePosition) {
            CXForm childToWorld;
            CXForm worldToParent;
            childToWorld.setupLocalToParent(child->pos, child->orient);
            worldToParent.setupParentToLocal(pos, orient);
            // Chosen so that offset, tag and parent multiplied in this order, as
            // attachParentMovedNotify does, give the child's present pose again.
            child->attachRelXForm = childToWorld * worldToParent * inverse(tagToBody);
        } else {
            const CXForm tagToWorld = tagToBody * parentToWorld;
            const CVector at = tagToWorld.extractPos_L2P();
            CMatrix dir;
            tagToWorld.extractDirMatrix_L2P(&dir);
            // Moves the child onto the tag at once, without waiting for the parent's next move.
            child->setPos(&at, &dir);
        }
    } else {
        // The child is linked all the same and stays where it is for now. If the tag is still
        // missing when the parent next moves, it is put at the parent's own position.
        debugPrintf("CActorBase::attachActorToTag - FAILED: Tried to attach actor '%s' to tag '%s' in actor '%s', but "
                    "the tag couldn't be found.\n",
                    child->name, tag, name);
    }
    linkChild(child);
    child->attachTagName = tag;
    child->attachNotify();
}

void CActorBase::attachNotify() {}

void CActorBase::detachNotify(CActor*) {}

void CActorBase::attachParentMovedNotify(const CXForm& parentToWorld) {
    CActor* parent = attachParent;
    CXForm childToWorld;
    if (!attachTagName.isEmpty() && parent) {
        CXForm tagToBody;
        if (parent->getTagToBodyMatrix(attachTagName, &tagToBody)) {
            tagToBody.noScale();
            childToWorld = attachRelXForm * tagToBody * parentToWorld;
        } else {
            debugPrintf("WARNING: Failed to attach %s to tag %s in parent %s\n", name,
                        static_cast<const char*>(attachTagName), parent->name);
            // The tag cannot be found any more, so the stored offset is applied to the parent
            // itself.
            childToWorld = attachRelXForm * parentToWorld;
        }
    } else {
        childToWorld = attachRelXForm * parentToWorld;
    }
    CMatrix dir;
    childToWorld.extractDirMatrix_L2P(&dir);
    // Goes through warpTo, so a pose that did not change costs no setPos, while a real one travels
    // on to the child's own children.
    warpTo(childToWorld.extractPos_L2P(), dir);
}

void CActorBase::attachToActor(CActor* parent) {
    if (parent) {
        parent->attachActor(asActor(this));
    } else {
        detachMe();
    }
}

void CActorBase::detachMe() {
    CActor* parent = attachParent;
    if (!parent) {
        // A tag name without a parent has no meaning and is cleared too.
        attachTagName.empty();
        return;
    }
    // The parent is told while the child is still on its list.
    parent->detachNotify(asActor(this));
    attachParent = nullptr;
    attachTagName.empty();
    CActor* next = nextAttachedSibling;
    nextAttachedSibling = nullptr;
    // Walks the pointers rather than the actors, so taking out the first child needs no special
    // case.
    CActor** link = &parent->firstAttachedChild;
    while (*link && *link != this) {
        link = &(*link)->nextAttachedSibling;
    }
    // The parent does not list this child, so the links contradict each other. Set-up clears a
    // parent read from data to stay clear of this.
    if (!*link) {
        GTFO("Attach list corruption detected detaching '%s'", name);
    }
    *link = next;
}

void CActorBase::positionAttachedActors() {
    if (!firstAttachedChild) {
        return;
    }
    ProfileScope scope(ourPositionAttachedTag);
    CXForm localToWorld;
    localToWorld.setupLocalToParent(pos, orient);
    for (CActor* child = firstAttachedChild; child;) {
        CActor* next = child->nextAttachedSibling; // careful: the child may detach itself
        child->attachParentMovedNotify(localToWorld);
        child = next;
    }
}

void CActorBase::notifyActorsRestingOnMeThatIMoved(const CVector& oldPos, const CMatrix& oldMatrix) {
    if (!firstRestingOnMe) {
        return;
    }
    // Once resting is forbidden, the riders are let go at the next setPos, even if the actor did
    // not move.
    if (!restOnActorValid) {
        releaseRiders();
        return;
    }
    if (oldPos == pos && oldMatrix == bodyMatrix) {
        return;
    }
    CXForm oldWorldToLocal;
    CXForm newLocalToWorld;
    oldWorldToLocal.setupParentToLocal(oldPos, oldMatrix);
    newLocalToWorld.setupLocalToParent(pos, bodyMatrix);
    // Undoes the old pose and applies the new one. A support going from x 0 to x 3 takes a rider
    // from x 1 to x 4; if it turns, the rider swings round with it.
    const CXForm carry = oldWorldToLocal * newLocalToWorld;
    for (CActor* rider = firstRestingOnMe; rider;) {
        CActor* next = rider->nextRestingOnSame; // careful: the warp takes the rider off the list
        CXForm riderToWorld;
        riderToWorld.setupLocalToParent(rider->pos, rider->orient);
        const CXForm moved = riderToWorld * carry;
        SRestingOnActorNotify notification;
        notification.reset();
        notification.kind = 1;
        notification.oldSupportPos = oldPos;
        notification.oldSupportMatrix = oldMatrix;
        notification.newPos = moved.extractPos_L2P();
        moved.extractDirMatrix_L2P(&notification.newMatrix);
        // The rider decides: the base version takes the offered pose, while an override may refuse
        // or change it.
        rider->restingOnActorNotify(notification);
        rider = next;
    }
}

void CActorBase::restOnActor(CActor* support, int part) {
    // Attached actors cannot rest, as their parent places them. Naming the present support again
    // changes nothing, not even the part.
    if (!support || support == this || support == restingOnActor || attachParent) {
        return;
    }
    stopRestingOnActor();
    restingOnActor = support;
    restPart = part;
    nextRestingOnSame = support->firstRestingOnMe;
    support->firstRestingOnMe = asActor(this);
}

void CActorBase::stopRestingOnActor() {
    CActor* support = restingOnActor;
    if (!support) {
        return;
    }
    CActor** link = &support->firstRestingOnMe;
    while (*link && *link != this) {
        link = &(*link)->nextRestingOnSame;
    }
    // Not being on the support's list is tolerated here, in contrast to detachMe.
    if (*link) {
        *link = nextRestingOnSame;
    }
    restingOnActor = nullptr;
    nextRestingOnSame = nullptr;
}

void CActorBase::restingOnActorNotify(SRestingOnActorNotify& notification) {
    // Kind 0 means the support lets the rider go; kind 1 offers a new pose after the support
    // moved.
    if (notification.kind == 0) {
        stopRestingOnActor();
    } else if (notification.kind == 1) {
        // The warp also ends the resting, so a carried rider has to call restOnActor again to be
        // taken along by the next move.
        warpTo(notification.newPos, notification.newMatrix);
    }
}

void CActorBase::releaseRiders() {
    while (CActor* rider = firstRestingOnMe) {
        SRestingOnActorNotify notification;
        notification.reset();
        // The zeroed record has kind 0, which asks the rider to let go.
        rider->restingOnActorNotify(notification);
        // The rider may have left already; make sure it has, or this would never end.
        if (firstRestingOnMe == rider) {
            // Named with its class so that an override cannot get in the way.
            rider->CActorBase::stopRestingOnActor();
        }
    }
}

void SRestingOnActorNotify::reset() {
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
}

// ---- Saved state -------------------------------------------------------------------------

int CActorBase::getSaveStateSize() {
    return kSaveStateSize;
}

void CActorBase::saveState(COutStream& out) {
    // Zeroed as a whole, because names are written without padding. Status lies at 0, position at
    // 4, angles at 16, the names at 28, 60 and 92, and the rest part at 124.
    unsigned char record[kSaveStateSize] = {};
    int at = 0;
    putWordBE(record, at, uint32_t(createStatus));
    putFloatBE(record, at, pos.x);
    putFloatBE(record, at, pos.y);
    putFloatBE(record, at, pos.z);
    putFloatBE(record, at, orient.pitch);
    putFloatBE(record, at, orient.heading);
    putFloatBE(record, at, orient.bank);
    // Links are saved by name, since addresses do not last beyond the session; loadState looks the
    // names up again.
    putName(record, at, attachParent ? attachParent->name : nullptr);
    putName(record, at, static_cast<const char*>(attachTagName));
    putName(record, at, restingOnActor ? restingOnActor->name : nullptr);
    putWordBE(record, at, uint32_t(restPart));
    out.write(record, at);
}

bool CActorBase::loadState(CInStream& in, String& error) {
    unsigned char bytes[12];
    if (!readField(in, bytes, 4, error, "CActorBase::loadState - error reading ct")) {
        return false;
    }
    // Fields take effect as they are read, so a stream that ends early returns false with the
    // earlier ones already applied.
    onEnabled(int(wordFromBE(bytes)) == kCreateStatusEnabled);

    if (!readField(in, bytes, 12, error, "CActorBase::loadState - error reading p")) {
        return false;
    }
    const CVector p(floatFromBE(bytes), floatFromBE(bytes + 4), floatFromBE(bytes + 8));
    if (!readField(in, bytes, 12, error, "CActorBase::loadState - error reading o")) {
        return false;
    }
    const CEulerAngles o(floatFromBE(bytes), floatFromBE(bytes + 4), floatFromBE(bytes + 8));
    setPosEulerAngles(&p, &o);

    char parentName[32];
    char tagName[32];
    if (!readName(in, parentName, error, "CActorBase::loadState - error reading attachParentName") ||
        !readName(in, tagName, error, "CActorBase::loadState - error reading attachedToTagName")) {
        return false;
    }
    // An actor that already has a parent keeps it, whatever the record names.
    if (parentName[0] && !attachParent) {
        CActor* parent = findNamedActor(parentName);
        if (!parent) {
            GTFO("Unable to find actor %s to attach to actor %s\n", parentName, name);
        }
        if (tagName[0]) {
            // Puts the actor on the tag, which overrides the position just loaded.
            parent->attachActorToTag(asActor(this), tagName, false);
        } else {
            // The offset is worked out from both poses as they stand at this moment.
            parent->attachActor(asActor(this));
        }
    }

    char supportName[32];
    if (!readName(in, supportName, error, "CActorBase::loadState - error reading restingOnActorName") ||
        !readField(in, bytes, 4, error, "CActorBase::loadState - error reading restPart")) {
        return false;
    }
    const int part = int(wordFromBE(bytes));
    if (supportName[0] && !restingOnActor) {
        CActor* support = findNamedActor(supportName);
        if (!support) {
            GTFO("Unable to find actor %s to rest actor %s on\n", supportName, name);
        }
        // Does nothing for an actor that was attached above, as restOnActor refuses those.
        restOnActor(support, part);
    }
    return true;
}

// ---- Replicated teleport -----------------------------------------------------------------

void CActorBase::CRPC_warpTo::pack(const CVector& p, const CMatrix& matrix) {
    const float values[12] = {p.x,       p.y,       p.z,       matrix.m0, matrix.m1, matrix.m2,
                              matrix.m3, matrix.m4, matrix.m5, matrix.m6, matrix.m7, matrix.m8};
    std::memcpy(payload, values, sizeof(payload));
}

void CActorBase::CRPC_warpTo::unpack_exec_local(void* data) {
    // Copied before use, so the incoming bytes need no alignment.
    std::memcpy(payload, data, kPayloadBytes);
    CReplicationLock lock; // the teleport is not sent again
    const CVector p(payload[0], payload[1], payload[2]);
    const CMatrix matrix(payload[3], payload[4], payload[5], payload[6], payload[7], payload[8], payload[9],
                         payload[10], payload[11]);
    owner->warpTo(p, matrix);
}

bool CActorBase::CRPC_warpTo::isSoundPose(const float* values) {
    for (int i = 0; i < 12; ++i) {
        // Checked first, so that the matrix tests below work only on finite numbers.
        if (!std::isfinite(values[i])) {
            return false;
        }
    }
    const CMatrix matrix(values[3], values[4], values[5], values[6], values[7], values[8], values[9], values[10],
                         values[11]);
    // Turns away matrices that are no proper rotation, mirrored ones included.
    return !matrix.isBadRotMatrix() && !matrix.isMirrored();
}

// ---- Physical queries --------------------------------------------------------------------

dxBody* CActorBase::getODEBody(CVector*) {
    // No rigid body: mass and velocities then read as zero, and setPos treats a position outside
    // the world as fatal.
    return nullptr;
}

CVector CActorBase::getBodyCog() {
    return boundingBox.center();
}

CVector CActorBase::getAngularVelocity() {
    if (attachParent) {
        // An attached actor turns with its parent, so the question climbs to the top of the chain,
        // and a body of its own is not asked.
        return attachParent->getAngularVelocity();
    }
    if (dxBody* body = getODEBody(nullptr)) {
        const float* w = BodyGetAngularVel(body);
        return CVector(w[0], w[1], w[2]);
    }
    return vzero;
}

CVector CActorBase::getPointVelocity(const CVector& wPoint) {
    // Adds the speed from turning. A point 3 from the position, square to the axis of a turn of 2
    // radians a second, moves 6 a second faster or slower than the position.
    return getInertialVelocity() + getAngularVelocity().crossProduct(wPoint - pos);
}

float CActorBase::getMass() {
    if (dxBody* body = getODEBody(nullptr)) {
        Mass mass;
        BodyGetMass(body, &mass);
        return mass.mass;
    }
    // Zero is read by computeCollisionResponse as an actor that takes no impulse.
    return 0.0f;
}

void CActorBase::setInertialVelocity(const CVector&) {}

void CActorBase::receiveImpulseForce(const CVector&, const CVector*) {}

CVector CActorBase::getLookAtPoint() {
    return pos;
}

int CActorBase::getAimPointList(CVector*) {
    // No aim points, which sends getWTargetPos to the middle of the bounds.
    return 0;
}

bool CActorBase::isMoving() {
    return false;
}

CVector CActorBase::getFocusPoint() {
    return wBoundsCenter;
}

void CActorBase::debugAimPoints() {}

CVector CActorBase::getInertialVelocity() {
    if (attachParent) {
        // The speed of the parent at the child's place, so a turning parent gives its child a
        // speed even when it does not travel.
        return attachParent->getPointVelocity(pos);
    }
    if (dxBody* body = getODEBody(nullptr)) {
        const float* v = BodyGetLinearVel(body);
        return CVector(v[0], v[1], v[2]);
    }
    return vzero;
}

// ---- Script hooks ------------------------------------------------------------------------

bool CActorBase::callEventCommandPassingThis(const CEventCommand& command) {
    unsigned char block[4];
    storeWord(block, 0, addressToWord(this));
    return command.call(block, int(sizeof(block)), nullptr);
}

bool CActorBase::callEventConditionPassingThis(const CEventCondition& condition) {
    unsigned char block[8];
    // The first word is room for the script's answer and the argument follows it; the answer is
    // read back from the same place.
    storeWord(block, 0, 0);
    storeWord(block, 4, addressToWord(this));
    if (!condition.call(block, int(sizeof(block)), nullptr)) {
        // A condition that could not be called counts as not met.
        return false;
    }
    uint32_t answer;
    std::memcpy(&answer, block, 4);
    return answer != 0;
}

bool CActorBase::getTagToBodyMatrix(const char*, CXForm*) {
    // No tags: attaching to one then only logs, and the child follows the actor itself.
    return false;
}

void* CActorBase::getModelInstancePtr() {
    return nullptr;
}

void* CActorBase::getDFMInstancePtr() {
    return nullptr;
}

int CActorBase::startTrackedEffect(const char* name) {
    const int handle = CParticleFx::startEffect(name, 0, true);
    // Placed by value at the current pose before it is tied to the members. After that the effect
    // refers to this actor's memory, so it must not outlive the actor while attached.
    CParticleFx::setEffectPosition(handle, pos);
    CParticleFx::setEffectOrientation(handle, bodyMatrix);
    // Attached to the members themselves, so that it follows the actor from then on.
    CParticleFx::attachEffectPositionAndOrientation(handle, &pos, &bodyMatrix);
    return handle;
}

int CActorBase::startSfxTracked(const char* name) {
    return ::startSfxTracked(name, &pos, this);
}

CActor* CActorBase::whoIsCarryingMe() {
    return nullptr;
}

bool CActorBase::isHidden() const {
    return false;
}

// ---- The intrusive list ------------------------------------------------------------------

void CActorBase::addToEndOfList(CActor** head) {
    // There is one pair of list fields, so an actor can be on one list at a time and leaves the
    // old one first.
    detachFromList();
    CActor** link = head;
    while (*link) {
        link = &(*link)->nextInList;
    }
    *link = asActor(this);
    // The address of the pointer that leads here, be it the head or the previous actor's link. It
    // lets detachFromList work without knowing the head.
    listLink = link;
    nextInList = nullptr;
}

void CActorBase::detachFromList() {
    // Not on a list, which makes a second call harmless.
    if (!listLink) {
        return;
    }
    *listLink = nextInList;
    if (nextInList) {
        // The next actor is now reached through our former link, and must know it for its own
        // removal.
        nextInList->listLink = listLink;
    }
    nextInList = nullptr;
    listLink = nullptr;
}

// ---- Creation and deletion ---------------------------------------------------------------

void CActorBase::deleteThis() {
    // The object is gone after this, so callers must not touch it again.
    delete this;
}

CActor* createActorOfType(const char* className, char* errorText, int errorSize) {
    String error;
    CEntity* entity = gActorClassRegistry.createByClassName(className, error);
    // The text is optional; a caller without a buffer learns of the failure from the null result
    // alone.
    if (!entity && errorText) {
        copyErrorText(errorText, errorSize, error);
    }
    // This overload only creates. Naming, listing, set-up and placing are left to the caller,
    // unlike in the overload with a position.
    return static_cast<CActor*>(CEntity::cast(entity, CActor::registryEntry.nameHash));
}

CActor* createActorOfType(const char* className, CVector wPos) {
    String error;
    CEntity* entity = gActorClassRegistry.createByClassName(className, error);
    if (!entity) {
        debugPrintf("%s\n", static_cast<const char*>(error));
        return nullptr;
    }
    CActor* actor = static_cast<CActor*>(entity);
    // The actor is named and listed before set-up, so both are already in place while its set-up
    // runs.
    if (gGameBase) {
        giveActorUniqueName(actor);
        addActorToList(actor);
    }
    CStrList warnings;
    if (!actor->setupGracefully(error, warnings)) {
        if (gGameBase) {
            // Undoes the listing above before the object is deleted, so the game does not keep a
            // pointer to it.
            aboutToRemoveActor(actor);
        }
        actor->deleteThis();
        debugPrintf("Can't setup actor.  %s\n", static_cast<const char*>(error));
        return nullptr;
    }
    CMatrix upright;
    upright.genMatrix(kZeroEulerAngles);
    // Warped after set-up, so the place asked for wins over any the set-up chose.
    actor->warpTo(wPos, upright);
    if (actor->bodyMatrix == upright) {
        // The matrix is upright, but the stored angles may be another set for the same rotation,
        // so they are set to plain zeros.
        if (actor->orient.pitch != 0.0f || actor->orient.heading != 0.0f || actor->orient.bank != 0.0f) {
            actor->setDirtyBit(CActorBase::orientPropertyIndex);
            actor->orient = kZeroEulerAngles;
        }
    }
    debugPrintf("Created actor '%s' of class '%s\n", actor->name, actor->getClassName());
    return actor;
}

void deleteActor(CActor* actor) {
    if (!actor) {
        return;
    }
    if (gGameBase) {
        // The game is told while the actor is still whole; only then is it deleted.
        aboutToRemoveActor(actor);
    }
    actor->deleteThis();
}
