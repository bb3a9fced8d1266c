// Entity replication over the empty transport: what sync hands to the send observer, what a
// property packet built in memory does on receipt, histories, locks and byte-order fix-up.
#include "engine/actors/entity.h"
#include "engine/actors/entity_handle.h"
#include "engine/actors/replication.h"
#include "engine/ground/math/vector.h"
#include "engine/ground/strings/kstring.h"
#include "tests/support/report_capture.h"

#include <cstddef>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

template <class T> using THistory = CNetworkHistoryOf<T>;

// One networked row per replicated kind, each with its history.
class CTestReplicated : public CEntity {
  public:
    CEntityClassType* getClassType() const override { return &registryEntry; }
    static CEntityClassType registryEntry;

    static void addRows();
    // The name has to exist, as the result of findProperty is used without a null check.
    static int rowOf(const char* key) { return registryEntry.findProperty(key)->index; }

    int i = 0;
    THistory<int> iHistory;
    unsigned u = 0;
    THistory<unsigned> uHistory;
    float f = 0.0f;
    THistory<float> fHistory;
    CEntityHandleBase h;
    THistory<CEntityHandleBase> hHistory;
    bool b = false;
    THistory<bool> bHistory;
    CVector v;
    THistory<CVector> vHistory;
    CEulerAngles e;
    THistory<CEulerAngles> eHistory;
    char text[8] = {};
    THistory<char[8]> textHistory;
    String s;
};

// No creation function is given, as the fixture makes its entity directly with new.
CEntityClassType CTestReplicated::registryEntry("CTestReplicated", nullptr, nullptr, 1, &CEntity::registryEntry,
                                                int(sizeof(CTestReplicated)));

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// Each row stores the offset of a member and, through addNetworkData, that of its history, which
// is how replication reaches both from an entity pointer. The class has virtual functions, so
// offsetof draws a warning that is silenced around this function.
void CTestReplicated::addRows() {
    CEntityClassType& c = registryEntry;
    // The registry entry is static and SetUp calls this for every test, so later calls must not
    // add the rows again.
    if (c.numProperties) {
        return;
    }
    using P = CEntityProperty;
    c.add(P::eDataInt, "", "i", offsetof(CTestReplicated, i), true, 4)
        ->addNetworkData(offsetof(CTestReplicated, iHistory));
    c.add(P::eDataUnsigned, "", "u", offsetof(CTestReplicated, u), true, 4)
        ->addNetworkData(offsetof(CTestReplicated, uHistory));
    c.add(P::eDataFloat, "", "f", offsetof(CTestReplicated, f), true, 4)
        ->addNetworkData(offsetof(CTestReplicated, fHistory));
    // A handle is four bytes, a 16-bit slot and a 16-bit serial, which matters when byte order is
    // swapped.
    c.add(P::eDataActorHandle, "", "h", offsetof(CTestReplicated, h), true, 4)
        ->addNetworkData(offsetof(CTestReplicated, hHistory));
    c.add(P::eDataBool, "", "b", offsetof(CTestReplicated, b), true, 1)
        ->addNetworkData(offsetof(CTestReplicated, bHistory));
    c.add(P::eDataVector, "", "v", offsetof(CTestReplicated, v), true, 12)
        ->addNetworkData(offsetof(CTestReplicated, vHistory));
    c.add(P::eDataEulerAngles, "", "e", offsetof(CTestReplicated, e), true, 12)
        ->addNetworkData(offsetof(CTestReplicated, eHistory));
    c.add(P::eDataCharArray, "", "text", offsetof(CTestReplicated, text), true, 8)
        ->addNetworkData(offsetof(CTestReplicated, textHistory));
    // Not replicated unless a test makes it so.
    c.add(P::eDataString, "", "s", offsetof(CTestReplicated, s), true, int(sizeof(String)));
}
#pragma GCC diagnostic pop

struct SentProperty {
    int slot, serial, index, payloadSize;
    std::vector<unsigned char> value;
};
std::vector<SentProperty>* gSentProperties = nullptr;

void recordPropertyPacket(const CPacket& packet, EPacketSendKind kind, const CNetHost*) {
    const auto* p = dynamic_cast<const CPacket_CEntityProperty*>(&packet);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(kind, ePacketSendToAllRemote);
    // The payload size counts six bytes of slot, serial and property index ahead of the value, so
    // a payload of 10 leaves a four-byte value.
    gSentProperties->push_back({p->slot, p->serial, p->propertyIndex, p->payloadSize,
                                std::vector<unsigned char>(p->value, p->value + p->payloadSize - 6)});
}

// Owns one entity with the rows above and records what its sync sends. Tests that change a row
// must undo it, because the rows are shared by the whole process.
class ReplicationTest : public ::testing::Test {
  protected:
    void SetUp() override {
        CTestReplicated::addRows();
        gSentProperties = &sent;
        gPacketSendObserver = recordPropertyPacket;
        entity = new CTestReplicated;
    }
    void TearDown() override {
        delete entity;
        gPacketSendObserver = nullptr;
        gSentProperties = nullptr;
        // The count rests at -1 when nobody holds a lock, so any other value means a lock was
        // taken and not released.
        EXPECT_EQ(CReplicationLock::lockCount, -1); // every lock was let go
    }
    // Builds a packet as a sender would for this entity. The length is not checked, so it must fit
    // the packet's value buffer and the memory behind value.
    CPacket_CEntityProperty packetFor(const char* key, const void* value, int length) const {
        CPacket_CEntityProperty p;
        p.slot = entity->handleSlot;
        p.serial = entity->handleSerial;
        p.propertyIndex = int16_t(CTestReplicated::rowOf(key));
        std::memcpy(p.value, value, size_t(length));
        p.setPayloadSize(6 + length);
        return p;
    }
    static int intAt(const std::vector<unsigned char>& bytes) {
        int v;
        // The bytes have no guaranteed alignment for an int, so they are copied out. At least four
        // must be present.
        std::memcpy(&v, bytes.data(), 4);
        return v;
    }

    std::vector<SentProperty> sent;
    CTestReplicated* entity = nullptr;
};

TEST_F(ReplicationTest, DirtyRowSendsOncePerFrameWithTheLastValue) {
    // Marking comes before the assignment on purpose: the bit only says that the row changed, and
    // the value is read when sync runs. Two marks therefore give one packet holding 2.
    entity->setDirtyBit(CTestReplicated::rowOf("i"));
    entity->i = 1;
    entity->setDirtyBit(CTestReplicated::rowOf("i"));
    entity->i = 2;
    entity->sync(0.1f);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].slot, entity->handleSlot);
    EXPECT_EQ(sent[0].serial, entity->handleSerial);
    EXPECT_EQ(sent[0].index, CTestReplicated::rowOf("i"));
    // Six bytes of header fields and four of value.
    EXPECT_EQ(sent[0].payloadSize, 10);
    EXPECT_EQ(intAt(sent[0].value), 2);
    EXPECT_FALSE(entity->isDirty(CTestReplicated::rowOf("i")));
    // The index moves from 0 to 1 before the value is stored, so it names the newest entry.
    EXPECT_EQ(entity->iHistory.index, 1);
    EXPECT_EQ(entity->iHistory.entries[1], 2); // what was sent is remembered
    // The bit was cleared by the first pass, so there is nothing left to send.
    entity->sync(0.1f);
    EXPECT_EQ(sent.size(), 1u);
}

TEST_F(ReplicationTest, RemoteReplicaAndInnerLockNeverSend) {
    entity->setDirtyBit(CTestReplicated::rowOf("i"));
    entity->isRemoteReplica = 1;
    entity->sync(0.1f);
    EXPECT_TRUE(sent.empty());
    // The bit survives the skipped pass, so the change is delayed and not lost.
    EXPECT_TRUE(entity->isDirty(CTestReplicated::rowOf("i")));
    entity->isRemoteReplica = 0;
    {
        // While a lock is held sync sends nothing, and the bit again stays set. The last sync,
        // after the block, delivers the change.
        CReplicationLock applying;
        entity->sync(0.1f);
    }
    EXPECT_TRUE(sent.empty());
    entity->sync(0.1f);
    EXPECT_EQ(sent.size(), 1u);
}

TEST_F(ReplicationTest, ARowWithoutReplicatedFormEndsThePass) {
    CEntityProperty* row = CTestReplicated::registryEntry.findProperty("s");
    row->setFlag(CEntityProperty::eFlagNetworked, true);
    // The string row is last, so it cannot stop a row before it; hook it to send every frame.
    row->setNetReckoningFunction([](CEntity*, CEntityProperty*, float) { return true; });
    entity->setDirtyBit(CTestReplicated::rowOf("text"));
    entity->sync(0.0f);
    // Both changes are undone before the assertions, because a failing ASSERT would otherwise
    // leave the shared row altered.
    row->setFlag(CEntityProperty::eFlagNetworked, false);
    row->setNetReckoningFunction(nullptr);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].index, CTestReplicated::rowOf("text"));
    // Six bytes of header fields and the eight of the character array. The string row, although
    // networked, produced no packet.
    EXPECT_EQ(sent[0].payloadSize, 14);
}

TEST_F(ReplicationTest, InitNetworkHistorySeedsTheNewestEntries) {
    entity->v = CVector(1.0f, 2.0f, 3.0f);
    // A nonzero index shows where the seed goes: into the entry the index names, without advancing
    // it.
    entity->iHistory.index = 2;
    entity->i = 9;
    entity->initNetworkHistory();
    EXPECT_EQ(entity->vHistory.entries[0], CVector(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(entity->iHistory.entries[2], 9);
    EXPECT_EQ(entity->iHistory.index, 2);
    EXPECT_TRUE(sent.empty());
}

TEST_F(ReplicationTest, ReceivedValuesFillTheRingOfFour) {
    for (int value = 1; value <= 5; ++value) {
        // The index advances modulo four before each write, so values 1 to 5 land in entries 1, 2,
        // 3, 0 and 1.
        packetFor("i", &value, 4).receive();
    }
    EXPECT_EQ(entity->iHistory.index, 1);
    EXPECT_EQ(entity->iHistory.entries[1], 5); // the 5th write took the 1st one's place
    EXPECT_EQ(entity->iHistory.entries[0], 4);
    EXPECT_EQ(entity->i, 0); // members change only when interpolation applies the history
    EXPECT_TRUE(sent.empty());
}

TEST_F(ReplicationTest, StaleOrShortPacketsAreDropped) {
    const int value = 7;
    CPacket_CEntityProperty stale = packetFor("i", &value, 4);
    // The slot is still right but the serial no longer matches, as when a slot has been given to a
    // newer object.
    stale.serial = uint16_t(stale.serial + 1);
    stale.receive();
    EXPECT_EQ(entity->iHistory.index, 0);

    CReportCapture report;
    const CVector vector(1.0f, 2.0f, 3.0f);
    CPacket_CEntityProperty shortPacket = packetFor("v", &vector, 12);
    // The field is written directly, so the claimed length disagrees with the twelve bytes the row
    // needs.
    shortPacket.payloadSize = 6 + 8; // claims less than a vector
    shortPacket.receive();
    EXPECT_EQ(entity->vHistory.index, 0);
    // Entry 1 is where the next value would go, so it shows that nothing was partly written.
    EXPECT_EQ(entity->vHistory.entries[1], CVector());
    EXPECT_NE(report.text().find("does not fit property v"), std::string::npos);
    // The same packet is accepted once the length is right, so the length was the sole reason for
    // the refusal.
    shortPacket.payloadSize = 6 + 12;
    shortPacket.receive();
    EXPECT_EQ(entity->vHistory.entries[1], vector);
}

TEST_F(ReplicationTest, ReceiveHookCanTakeThePacket) {
    CEntityProperty* row = CTestReplicated::registryEntry.findProperty("f");
    // A lambda without captures can still use a static local. It keeps its value between runs,
    // hence the reset on the next line.
    static float seen;
    seen = 0.0f;
    row->setNetReceiveFunction([](CEntity*, CEntityProperty*, const void* payload) {
        std::memcpy(&seen, payload, 4);
        // Returning true tells receive that the value has been dealt with, so the history is left
        // alone.
        return true;
    });
    const float value = 2.5f;
    packetFor("f", &value, 4).receive();
    row->setNetReceiveFunction(nullptr);
    EXPECT_EQ(seen, 2.5f);
    EXPECT_EQ(entity->fHistory.index, 0);
}

TEST_F(ReplicationTest, SwapEndianSwapsHeaderAndValueByKind) {
    struct Case {
        const char* key;
        // Shorter initialisers are filled up with zeros, so all twelve bytes can be copied and
        // compared whatever the size of the row.
        unsigned char in[12];
        unsigned char out[12];
    } cases[] = {
        {"i", {1, 2, 3, 4}, {4, 3, 2, 1}},
        {"u", {1, 2, 3, 4}, {4, 3, 2, 1}},
        {"f", {1, 2, 3, 4}, {4, 3, 2, 1}},
        {"h", {1, 2, 3, 4}, {2, 1, 4, 3}},
        {"v", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, {4, 3, 2, 1, 8, 7, 6, 5, 12, 11, 10, 9}},
        {"e", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, {4, 3, 2, 1, 8, 7, 6, 5, 12, 11, 10, 9}},
        {"b", {1, 2, 3, 4}, {1, 2, 3, 4}},
        {"text", {1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 6, 7, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        CPacket_CEntityProperty p = packetFor(c.key, c.in, 12);
        // The header fields are reversed first, as if sent by a host of the other byte order. The
        // handle and the row index make sense only once swapped back, and the row's kind decides
        // how the value is swapped.
        p.slot = byteReverse16(p.slot);
        p.serial = byteReverse16(p.serial);
        p.propertyIndex = int16_t(byteReverse16(uint16_t(p.propertyIndex)));
        p.swapEndian();
        EXPECT_EQ(p.slot, entity->handleSlot);
        EXPECT_EQ(p.serial, entity->handleSerial);
        EXPECT_EQ(p.propertyIndex, CTestReplicated::rowOf(c.key));
        // Four-byte numbers are reversed whole and vectors component by component. A handle is
        // reversed in two halves, so 1 2 3 4 becomes 2 1 4 3, while a bool and text stay put.
        // Comparing twelve bytes also shows that those past the value are untouched.
        EXPECT_EQ(0, std::memcmp(p.value, c.out, 12));
    }
}

TEST_F(ReplicationTest, KelvoCallPacketIsKnownButInert) {
    CPacket_KelvoRPC call;
    EXPECT_EQ(call.payloadSize, 516);
    EXPECT_EQ(CPacket_KelvoRPC::typeInfo.flags, 2);
    // This type has a fixed size, so the request for 4 is ignored.
    call.setPayloadSize(4);
    EXPECT_EQ(call.payloadSize, 516);
    CPacket_CEntityProperty property;
    // The property packet is the contrasting case: its size follows the value it carries, so the
    // request is honoured.
    property.setPayloadSize(10);
    EXPECT_EQ(property.payloadSize, 10);
}

using ReplicationDeathTest = ReplicationTest;

TEST_F(ReplicationDeathTest, ABadPropertyIndexIsFatal) {
    // One index lies below the table and one beyond its end, so both bounds are checked. The
    // handle itself is valid, which gets the packet as far as the row lookup.
    for (int index : {-1, 99}) {
        EXPECT_EXIT(
            {
                const int value = 1;
                CPacket_CEntityProperty p = packetFor("i", &value, 4);
                p.propertyIndex = int16_t(index);
                p.receive();
            },
            ::testing::ExitedWithCode(1), "CTestReplicated Property Index " + std::to_string(index) + " Out of Bounds");
    }
}

} // namespace
