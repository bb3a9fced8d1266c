// Object factory synchronisation: the dormant send side and the receiving side that recreates
// a sender's object under the sender's handle, refusing records no sender could have made.
#include "engine/entity/actor.h"
#include "engine/entity/network.h"
#include "engine/entity/object_factory.h"
#include "tests/engine/entity/entity_test_classes.h"
#include "tests/support/report_capture.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// An actor class whose record descends from the physics-object class.
class CTestPhysicsObject : public CActor {
  public:
    CEntityClassType* getClassType() const override { return &registryEntry; }
    // Gives the receiving side a way to make the object. The test that receives a good record
    // deletes the result itself.
    static CEntity* CreateFunc() { return new CTestPhysicsObject; }
    static CEntityClassType registryEntry;
};
// The registered parent is CPhysicsObject although the C++ base is CActor. The factory's check for
// a physics object goes by the registry, so this small class passes it.
CEntityClassType CTestPhysicsObject::registryEntry("CTestPhysicsObject", &CTestPhysicsObject::CreateFunc, nullptr, 1,
                                                   &CPhysicsObject::registryEntry, int(sizeof(CTestPhysicsObject)));

// The packet observer is a plain function and can't carry the fixture with it, so it reaches the
// running test's vector through this pointer. It is null outside a test.
std::vector<CPacket_ObjectFactorySync>* gSent = nullptr;

void recordPacket(const CPacket& packet, EPacketSendKind kind, const CNetHost*) {
    const auto* p = dynamic_cast<const CPacket_ObjectFactorySync*>(&packet);
    // A fatal assertion leaves only this function, not the test that caused the packet, but it
    // does keep the null pointer from being used below.
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(kind, ePacketSendToAllRemote);
    gSent->push_back(*p);
}

class ObjectFactoryTest : public ::testing::Test {
  protected:
    // The base classes are registered before the test class that descends from them, and gSent is
    // set before the observer that writes through it.
    void SetUp() override {
        registerTestClasses();
        CPhysicsObjectBase::initClass(&gActorClassRegistry);
        CPhysicsObject::initClass(&gActorClassRegistry);
        registerDerivedEntityClass(&gActorClassRegistry, &CTestPhysicsObject::registryEntry);
        gSent = &sent;
        gPacketSendObserver = recordPacket;
    }
    // The observer goes first, so that no packet can arrive once gSent is null. The shared factory
    // is then put back to its initial state, or the record set by one test would be there in the
    // next.
    void TearDown() override {
        gPacketSendObserver = nullptr;
        gSent = nullptr;
        *gObjectFactory = CObjectFactory();
    }
    // A record the receiver accepts as it stands. The refusal cases start from it and spoil one
    // field each.
    static CPacket_ObjectFactorySync record(uint16_t slot, uint16_t serial) {
        CPacket_ObjectFactorySync p;
        p.count = 1;
        p.slot = slot;
        p.serial = serial;
        p.classHash = CTestPhysicsObject::registryEntry.nameHash;
        return p;
    }
    std::vector<CPacket_ObjectFactorySync> sent;
};

TEST_F(ObjectFactoryTest, WithoutMultiplayerNothingIsRecordedOrSent) {
    // The switch is turned on so that it can't be what stops the recording. It is static, so it is
    // turned off again right after the call.
    CObjectFactory::networkSpawningAllowed = true;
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
    // The record is filled in by hand, since addPhysicsObject stores nothing without multiplayer.
    // The values differ from field to field, so a mix-up such as slot for serial would show:
    // handle (12, 34) must arrive as slot 12 and serial 34.
    f.count = 1;
    f.handle = CEntityHandleBase(12, 34);
    f.classHash = CTestPhysicsObject::registryEntry.nameHash;
    f.definitionFile = 3;
    f.definitionIndex = 5;
    f.position = CVector(1.0f, 2.0f, 3.0f);
    f.orientation = CEulerAngles(0.1f, 0.2f, 0.3f);
    f.parentHandle = CEntityHandleBase(56, 78);
    f.sync();
    ASSERT_EQ(sent.size(), 1u);
    const CPacket_ObjectFactorySync& p = sent[0];
    EXPECT_EQ(p.count, 1);
    EXPECT_EQ(p.slot, 12);
    EXPECT_EQ(p.serial, 34);
    EXPECT_EQ(p.classHash, CTestPhysicsObject::registryEntry.nameHash);
    EXPECT_EQ(p.definitionFile, 3);
    EXPECT_EQ(p.definitionIndex, 5);
    EXPECT_EQ(p.position[2], 3.0f);
    EXPECT_EQ(p.orientation[1], 0.2f);
    EXPECT_EQ(p.parentSlot, 56);
    EXPECT_EQ(p.parentSerial, 78);
}

TEST_F(ObjectFactoryTest, ReceivedRecordRecreatesTheSendersHandle) {
    CTestProp* local = new CTestProp; // the table is in use around the recorded slot
    // The slot that the next local object will get. Taking slot 7000 out of turn must leave it
    // alone.
    const uint16_t headBefore = CEntityHandleBase::sNextAvailableSlot;
    const uint16_t slot = 7000;
    record(slot, 4242).receive();
    // The lookup needs both the slot and the serial, so it succeeds only if the object took over
    // the sender's full handle.
    CEntity* made = CEntityHandleBase(slot, 4242).ptr();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getClassType(), &CTestPhysicsObject::registryEntry);
    CActor* actor = static_cast<CActor*>(made);
    EXPECT_STREQ(actor->name, "OFA");
    EXPECT_EQ(actor->isRemoteReplica, 1);
    EXPECT_EQ(actor->createdByRemote, 1);
    EXPECT_FALSE(gObjectFactory->receiving);
    EXPECT_TRUE(CEntityHandleBase::validate());
    // Local allocation goes on from where it was.
    EXPECT_EQ(CEntityHandleBase::sNextAvailableSlot, headBefore);
    CTestProp* next = new CTestProp;
    // An actual allocation confirms the head: the new object gets the slot that was next before
    // the record arrived.
    EXPECT_EQ(next->handleSlot, headBefore);
    EXPECT_TRUE(CEntityHandleBase::validate());
    delete next;
    delete actor;
    delete local;
    EXPECT_TRUE(CEntityHandleBase::validate());
}

TEST_F(ObjectFactoryTest, RecordsNoSenderCouldMakeAreRefused) {
    CTestProp* occupant = new CTestProp;
    struct Case {
        const char* what;
        CPacket_ObjectFactorySync packet;
    };
    std::vector<Case> cases;
    // Each case copies the good record for slot 7001, serial 99 and changes one field, so a
    // refusal can be put down to that field alone.
    auto add = [&](const char* what, auto change) {
        CPacket_ObjectFactorySync p = record(7001, 99);
        change(p);
        cases.push_back({what, p});
    };
    add("two records", [](CPacket_ObjectFactorySync& p) { p.count = 2; });
    add("no record", [](CPacket_ObjectFactorySync& p) { p.count = 0; });
    add("slot 0", [](CPacket_ObjectFactorySync& p) { p.slot = 0; });
    add("slot past the table", [](CPacket_ObjectFactorySync& p) { p.slot = uint16_t(kMaxEntitySlotEntries); });
    // The occupant keeps its slot through the whole loop, so this record asks for a slot that is
    // really taken.
    add("slot in use", [&](CPacket_ObjectFactorySync& p) { p.slot = occupant->handleSlot; });
    add("serial 0", [](CPacket_ObjectFactorySync& p) { p.serial = 0; });
    add("unknown class", [](CPacket_ObjectFactorySync& p) { p.classHash = 12345; });
    // CTestProp is a known class but doesn't descend from the physics-object class, unlike the
    // case above, where no class has the hash. The next case has the right ancestry but can't be
    // created.
    add("not a physics object", [](CPacket_ObjectFactorySync& p) { p.classHash = CTestProp::registryEntry.nameHash; });
    add("abstract physics class",
        [](CPacket_ObjectFactorySync& p) { p.classHash = CPhysicsObject::registryEntry.nameHash; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both counters are noted before each record, because a refused one must not use up a slot
        // or a serial.
        const uint16_t head = CEntityHandleBase::sNextAvailableSlot;
        const uint16_t serial = CEntityHandleBase::sNextAvailableUniqueId;
        CReportCapture report;
        CPacket_ObjectFactorySync p = c.packet;
        p.receive();
        EXPECT_NE(report.text().find("record dropped"), std::string::npos);
        EXPECT_EQ(CEntityHandleBase(7001, 99).ptr(), nullptr);
        EXPECT_EQ(CEntityHandleBase::sNextAvailableSlot, head);
        EXPECT_EQ(CEntityHandleBase::sNextAvailableUniqueId, serial);
        EXPECT_TRUE(CEntityHandleBase::validate());
        // The old handle must still lead to the occupant, which matters most for the "slot in use"
        // record.
        EXPECT_EQ(CEntityHandleBase(occupant).ptr(), occupant);
    }
    delete occupant;
}

} // namespace
