// Object factory synchronisation: the dormant send side and the receiving side that recreates
// a sender's object under the sender's handle, refusing records no sender could have made.
#include "engine/actors/actor.h"
#include "engine/actors/network.h"
#include "engine/game/game.h"
#include "engine/game/game_base.h"
#include "engine/objects/physobj/object_factory.h"
#include "engine/physics/mass.h"
#include "tests/engine/actors/entity_test_classes.h"
#include "tests/support/physics_scene.h"
#include "tests/support/report_capture.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// gTransferGeomsFromParent is set only while set-up runs and is null again when receive returns,
// so the value has to be noted from inside setup.
CPhysicsObjectBase* gGeometryParentSeen = nullptr;

// A concrete physics object; its set-up notes whose geometry it would take over.
class CTestPhysicsObject : public CPhysicsObject {
  public:
    CEntityClassType* getClassType() const override { return &registryEntry; }
    bool setup(String& error, CStrList& warnings) override {
        // Read before the base set-up runs, while the parent is certain to be still in place.
        gGeometryParentSeen = gTransferGeomsFromParent;
        return CPhysicsObject::setup(error, warnings);
    }
    // The registry entry carries this function, which lets a received class hash be turned into a
    // new object. The caller owns the result.
    static CEntity* CreateFunc() { return new CTestPhysicsObject; }
    static CEntityClassType registryEntry;
};
// Naming CPhysicsObject's entry as the parent is what makes this class count as a physics object
// when a record names it.
CEntityClassType CTestPhysicsObject::registryEntry("CTestPhysicsObject", &CTestPhysicsObject::CreateFunc, nullptr, 1,
                                                   &CPhysicsObject::registryEntry, int(sizeof(CTestPhysicsObject)));

// Points at the running fixture's vector. Whole packets are copied into it, so they can be
// examined after the sender's packet is gone.
std::vector<CPacket_ObjectFactorySync>* gSentSyncs = nullptr;

void recordSyncPacket(const CPacket& packet, EPacketSendKind kind, const CNetHost*) {
    const auto* p = dynamic_cast<const CPacket_ObjectFactorySync*>(&packet);
    // A failed ASSERT returns from this function only, which keeps the null pointer from being
    // dereferenced; the test body itself carries on.
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(kind, ePacketSendToAllRemote);
    gSentSyncs->push_back(*p);
}

// Builds a small world for spawning: registered classes, a physics scene and two cached definition
// files, of which only the second has definitions. The factory, the cache and the network flags
// are globals, so TearDown puts them back.
class ObjectFactoryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Base classes are registered before the test class that names them as its ancestors.
        registerTestClasses();
        CPhysicsObjectBase::initClass(&gActorClassRegistry);
        CPhysicsObject::initClass(&gActorClassRegistry);
        registerDerivedEntityClass(&gActorClassRegistry, &CTestPhysicsObject::registryEntry);
        gSentSyncs = &sent;
        gPacketSendObserver = recordSyncPacket;
        gGameBase = gGame;
        // Three definitions of one unit box each, so that set-up builds a body and a geom.
        file.definitions.n(3);
        for (int i = 0; i < 3; ++i) {
            CPhysicsObjectDefinition& d = file.definitions[i];
            // The link back to the owning file lets a definition pointer be expressed as a file
            // index and a definition index.
            d.file = &file;
            d.logicalParts.n(1);
            d.logicalParts[0].kind = kLogicalPartNoComponent;
            d.logicalParts[0].flags = kLogicalPartHasCollision;
            MassSetBoxTotal(&d.logicalParts[0].mass, 1.0f, 1.0f, 1.0f, 1.0f);
            d.collisionParts.n(1);
            d.collisionParts[0].geom.setDefaults();
            d.collisionParts[0].geom.type = EGeomType::eGeomBox;
            d.collisionParts[0].geom.size = CVector(1.0f, 1.0f, 1.0f);
            // Ties the box to the logical part above, the only one there is.
            d.collisionParts[0].logicalPartIndex = 0;
        }
        definitions = &file.definitions[0];
        // An unrelated file takes index 0, so the right answer is 1 and a file index left at zero
        // would show up as wrong.
        physicsFileCacheList[0] = &otherFile;
        physicsFileCacheList[1] = &file;
        physicsFileCacheCount = 2;
    }
    void TearDown() override {
        // The cache holds pointers to members of this fixture, so it must be emptied before they
        // are destroyed.
        physicsFileCacheCount = 0;
        physicsFileCacheList[0] = physicsFileCacheList[1] = nullptr;
        gMultiplayer = false;
        CObjectFactory::networkSpawningAllowed = false;
        gPacketSendObserver = nullptr;
        gSentSyncs = nullptr;
        *gObjectFactory = CObjectFactory();
    }
    // A record that would be accepted as it stands, given a free slot and a nonzero serial. It
    // names file 1 and definition 2, the last of three. Pose and parent keep the packet's defaults
    // unless a test sets them.
    static CPacket_ObjectFactorySync record(uint16_t slot, uint16_t serial) {
        CPacket_ObjectFactorySync p;
        p.count = 1;
        p.slot = slot;
        p.serial = serial;
        p.classHash = CTestPhysicsObject::registryEntry.nameHash;
        p.definitionFile = 1;
        p.definitionIndex = 2;
        return p;
    }
    // A free slot that is not the head of the free list, counting down from the table's end.
    static uint16_t freeSlotBelow(int start) {
        for (int i = start; i > 0; --i) {
            // The low bit of a slot entry marks it free. The head is skipped because taking it
            // would move the head, and the tests want to see a slot removed from further along the
            // free list.
            if ((CEntityHandleBase::sCollSlotEntries[i] & 1u) && i != CEntityHandleBase::sNextAvailableSlot) {
                return uint16_t(i);
            }
        }
        // Zero means none was found. It cannot be mistaken for a result, since slot 0 is refused
        // in a record.
        return 0;
    }
    std::vector<CPacket_ObjectFactorySync> sent;
    CPhysicsScene scene; // the world the objects' bodies live in
    CPhysicsFile otherFile;
    CPhysicsFile file;
    // A shortcut into file.definitions, valid as long as that array is not resized.
    CPhysicsObjectDefinition* definitions = nullptr;
};

TEST_F(ObjectFactoryTest, WithoutMultiplayerNothingIsRecordedOrSent) {
    CObjectFactory::networkSpawningAllowed = true;
    // Null arguments will do, because with gMultiplayer off nothing is recorded from them.
    gObjectFactory->addPhysicsObject(nullptr, nullptr);
    CObjectFactory::networkSpawningAllowed = false;
    EXPECT_EQ(gObjectFactory->count, 0);
    EXPECT_FALSE(gObjectFactory->pending);
    EXPECT_EQ(gObjectFactory->handle.slot, 0);
    EXPECT_TRUE(sent.empty());
    gObjectFactory->sync(); // nothing recorded: nothing sent
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(CPacket_ObjectFactorySync().payloadSize, 44);
}

TEST_F(ObjectFactoryTest, SyncSendsTheRecord) {
    CObjectFactory& f = *gObjectFactory;
    // The record is filled by hand with values that differ from field to field, so two fields
    // swapped on the way into the packet would be noticed.
    f.count = 1;
    f.handle = CEntityHandleBase(12, 34);
    f.classHash = CTestPhysicsObject::registryEntry.nameHash;
    f.definitionFile = 3;
    f.definitionIndex = 5;
    f.position = CVector(1.0f, 2.0f, 3.0f);
    f.orientation = CEulerAngles(0.1f, 0.2f, 0.3f);
    f.parentHandle = CEntityHandleBase(56, 78);
    // A count of 1 is what makes sync send. gMultiplayer is off here, so that check belongs to
    // addPhysicsObject and not to sync.
    f.sync();
    ASSERT_EQ(sent.size(), 1u);
    const CPacket_ObjectFactorySync& p = sent[0];
    EXPECT_EQ(p.count, 1);
    EXPECT_EQ(p.slot, 12);
    EXPECT_EQ(p.serial, 34);
    EXPECT_EQ(p.classHash, CTestPhysicsObject::registryEntry.nameHash);
    EXPECT_EQ(p.definitionFile, 3);
    EXPECT_EQ(p.definitionIndex, 5);
    // Exact float comparison holds because the values are copied, not computed.
    EXPECT_EQ(p.position[2], 3.0f);
    EXPECT_EQ(p.orientation[1], 0.2f);
    EXPECT_EQ(p.parentSlot, 56);
    EXPECT_EQ(p.parentSerial, 78);
}

TEST_F(ObjectFactoryTest, MasterRecordsAndSendsASpawn) {
    gMultiplayer = true;
    CObjectFactory::networkSpawningAllowed = true;
    CKAVNetwork* net = static_cast<CKAVNetwork*>(gNetwork);
    // gNetwork outlives this test and TearDown does not restore its index, so it is saved here.
    const int savedIndex = net->localHostIndex;
    // Index 0 makes this host the session master, the side that records spawns.
    net->localHostIndex = 0;
    CTestPhysicsObject* parent = new CTestPhysicsObject;
    CTestPhysicsObject* piece = new CTestPhysicsObject;
    // The pointer must come out as numbers a remote host can use: the file at cache index 1,
    // definition index 2.
    piece->definition = &definitions[2];
    piece->pos = CVector(1.0f, 2.0f, 3.0f);
    piece->orient = CEulerAngles(0.0f, 0.5f, 0.0f);
    gObjectFactory->addPhysicsObject(piece, parent);
    // Restored ahead of the assertions, since a failing ASSERT would leave the test at once.
    net->localHostIndex = savedIndex;
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].slot, piece->handleSlot);
    EXPECT_EQ(sent[0].serial, piece->handleSerial);
    EXPECT_EQ(sent[0].definitionFile, 1);
    EXPECT_EQ(sent[0].definitionIndex, 2);
    EXPECT_EQ(sent[0].orientation[1], 0.5f);
    EXPECT_EQ(sent[0].parentSlot, parent->handleSlot);
    EXPECT_EQ(gObjectFactory->count, 0); // cleared after the send
    EXPECT_FALSE(gObjectFactory->pending);
    delete piece;
    delete parent;
}

TEST_F(ObjectFactoryTest, ReceivedRecordRecreatesTheSendersHandle) {
    CTestProp* local = new CTestProp; // the table is in use around the recorded slot
    CTestPhysicsObject* parent = new CTestPhysicsObject;
    // The head is remembered to prove later that a slot claimed for a remote object leaves local
    // allocation alone.
    const uint16_t headBefore = CEntityHandleBase::sNextAvailableSlot;
    // Searching from the table's end gives a slot well away from those local allocation hands out
    // next.
    const uint16_t slot = freeSlotBelow(kMaxEntitySlotEntries - 1);
    ASSERT_NE(slot, 0);
    CPacket_ObjectFactorySync p = record(slot, 4242);
    p.position[0] = 5.0f;
    p.orientation[2] = 0.25f;
    // The parent travels as slot and serial, which the receiver resolves back to the object.
    p.parentSlot = parent->handleSlot;
    p.parentSerial = parent->handleSerial;
    gGeometryParentSeen = nullptr;
    p.receive();
    // Looking the object up by the sender's own slot and serial shows that both were taken over,
    // so later packets with that handle will find it.
    CEntity* made = CEntityHandleBase(slot, 4242).ptr();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getClassType(), &CTestPhysicsObject::registryEntry);
    CActor* actor = static_cast<CActor*>(made);
    EXPECT_STREQ(actor->name, "OFA");
    EXPECT_EQ(actor->isRemoteReplica, 1);
    EXPECT_EQ(actor->createdByRemote, 1);
    EXPECT_FALSE(gObjectFactory->receiving);
    EXPECT_TRUE(CEntityHandleBase::validate());
    // Set up as a transient object with the recorded definition and pose, geometry from the parent.
    CTestPhysicsObject* object = static_cast<CTestPhysicsObject*>(actor);
    EXPECT_EQ(object->definition, &definitions[2]);
    EXPECT_EQ(object->pos, CVector(5.0f, 0.0f, 0.0f));
    EXPECT_EQ(object->orient.bank, 0.25f);
    EXPECT_EQ(object->setupState, 2);
    EXPECT_NE(object->actorFlags & kActorFlag_Transient, 0u);
    EXPECT_EQ(gGeometryParentSeen, parent);
    // The parent pointer is global and must not linger, or the next object set up could take over
    // geometry that is not meant for it.
    EXPECT_EQ(gTransferGeomsFromParent, nullptr);
    EXPECT_EQ(gGameBase->findActorByName("OFA"), actor);
    // Local allocation goes on from where it was.
    EXPECT_EQ(CEntityHandleBase::sNextAvailableSlot, headBefore);
    CTestProp* next = new CTestProp;
    // The next local object gets exactly the slot that was at the head before, so the claimed slot
    // was unlinked from the middle of the free list.
    EXPECT_EQ(next->handleSlot, headBefore);
    EXPECT_TRUE(CEntityHandleBase::validate());
    delete next;
    delete actor;
    delete parent;
    delete local;
    EXPECT_TRUE(CEntityHandleBase::validate());
}

TEST_F(ObjectFactoryTest, RecordsNoSenderCouldMakeAreRefused) {
    // Provides a slot in use for one of the cases, and a bystander whose handle must survive all
    // of them.
    CTestProp* occupant = new CTestProp;
    struct Case {
        const char* what;
        CPacket_ObjectFactorySync packet;
    };
    std::vector<Case> cases;
    const uint16_t slot = freeSlotBelow(kMaxEntitySlotEntries - 1);
    ASSERT_NE(slot, 0);
    // Each case begins as an acceptable record and has one field changed, so that field alone
    // explains the refusal.
    auto add = [&](const char* what, auto change) {
        CPacket_ObjectFactorySync p = record(slot, 99);
        change(p);
        cases.push_back({what, p});
    };
    add("two records", [](CPacket_ObjectFactorySync& p) { p.count = 2; });
    add("no record", [](CPacket_ObjectFactorySync& p) { p.count = 0; });
    add("slot 0", [](CPacket_ObjectFactorySync& p) { p.slot = 0; });
    // Valid indices end one below the table size, so this is the first value outside it.
    add("slot past the table", [](CPacket_ObjectFactorySync& p) { p.slot = uint16_t(kMaxEntitySlotEntries); });
    add("slot in use", [&](CPacket_ObjectFactorySync& p) { p.slot = occupant->handleSlot; });
    add("serial 0", [](CPacket_ObjectFactorySync& p) { p.serial = 0; });
    add("unknown class", [](CPacket_ObjectFactorySync& p) { p.classHash = 12345; });
    // The class is registered and its hash is found; it is refused because it does not descend
    // from the physics classes.
    add("not a physics object", [](CPacket_ObjectFactorySync& p) { p.classHash = CTestProp::registryEntry.nameHash; });
    // Two files are cached, at 0 and 1, so 2 is the first index without one.
    add("definition file missing", [](CPacket_ObjectFactorySync& p) { p.definitionFile = 2; });
    // The file has definitions 0 to 2.
    add("definition missing", [](CPacket_ObjectFactorySync& p) { p.definitionIndex = 3; });
    add("abstract physics class",
        [](CPacket_ObjectFactorySync& p) { p.classHash = CPhysicsObjectBase::registryEntry.nameHash; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The allocator's state is sampled before each record. A refusal must use up neither a
        // slot nor a serial, however late in the checks it happens.
        const uint16_t head = CEntityHandleBase::sNextAvailableSlot;
        const uint16_t serial = CEntityHandleBase::sNextAvailableUniqueId;
        CReportCapture report;
        CPacket_ObjectFactorySync p = c.packet;
        p.receive();
        EXPECT_NE(report.text().find("record dropped"), std::string::npos);
        EXPECT_EQ(CEntityHandleBase(slot, 99).ptr(), nullptr);
        // The low bit is still set, so the requested slot remains free.
        EXPECT_TRUE(CEntityHandleBase::sCollSlotEntries[slot] & 1u);
        EXPECT_EQ(CEntityHandleBase::sNextAvailableSlot, head);
        EXPECT_EQ(CEntityHandleBase::sNextAvailableUniqueId, serial);
        EXPECT_TRUE(CEntityHandleBase::validate());
        EXPECT_EQ(CEntityHandleBase(occupant).ptr(), occupant);
    }
    delete occupant;
}

using ObjectFactoryDeathTest = ObjectFactoryTest;

TEST_F(ObjectFactoryDeathTest, MissingDefinitionsAreFatalLocally) {
    CTestPhysicsObject* object = new CTestPhysicsObject;
    // Only two files are cached, so index 5 has none. The same mistake in a received record merely
    // drops it, but a local caller is stopped.
    EXPECT_EXIT(CObjectFactory::setupPhysicsObject(object, 5, 0, CVector(), CEulerAngles(), nullptr),
                ::testing::ExitedWithCode(1), "NULL pointer");
    // File 1 exists but ends at definition 2, so this gets past the file lookup and fails at the
    // definition.
    EXPECT_EXIT(CObjectFactory::setupPhysicsObject(object, 1, 3, CVector(), CEulerAngles(), nullptr),
                ::testing::ExitedWithCode(1), "Definition not found");
    // A definition that belongs to no cached file cannot be turned into indices for a record. The
    // flags and the definition are set in the child process, so the object deleted below is
    // unchanged.
    EXPECT_EXIT(
        {
            gMultiplayer = true;
            CObjectFactory::networkSpawningAllowed = true;
            gNetwork->localHostIndex = 0; // this host is the master
            CPhysicsObjectDefinition stray;
            object->definition = &stray;
            gObjectFactory->addPhysicsObject(object, nullptr);
        },
        ::testing::ExitedWithCode(1), "Invalid pointer");
    delete object;
}

} // namespace
