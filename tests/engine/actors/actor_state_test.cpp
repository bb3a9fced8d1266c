// The actor's saved-state record and its replicated pose and teleport.
#include "engine/actors/actor.h"
#include "engine/actors/actor_base.h"
#include "engine/actors/network.h"
#include "engine/actors/replication.h"
#include "engine/files/stream/stream_memory.h"
#include "engine/game/game.h"
#include "engine/game/game_base.h"
#include "tests/engine/actors/entity_test_classes.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Null except while a fixture test runs, so a prop used at any other time logs nothing. The
// overrides below have no access to the fixture and reach its log through this pointer.
std::vector<std::string>* gLog = nullptr;

// Logs the pose and enabling calls the saved state and replication make.
class CLoggingProp : public CTestProp {
  public:
    // Only whether each argument is null is logged, not its value. The call is then passed on, so
    // the prop really moves and the tests can check its pose as well as the order of the calls.
    void setPos(const CVector* p, const CMatrix* m) override {
        if (gLog) {
            gLog->push_back(std::string("setPos(") + (p ? "pos" : "null") + ", " + (m ? "matrix" : "null") + ")");
        }
        CTestProp::setPos(p, m);
    }
    void onEnabled(bool on) override {
        if (gLog) {
            gLog->push_back(on ? "onEnabled(1)" : "onEnabled(0)");
        }
        CTestProp::onEnabled(on);
    }
};

// A copy of one property packet. The observer gets the packet only by reference, so the value
// bytes are copied for checks made after the send.
struct Sent {
    int slot, serial, index, payloadSize;
    std::vector<unsigned char> value;
};
std::vector<Sent>* gSent = nullptr;

void recordStatePacket(const CPacket& packet, EPacketSendKind, const CNetHost*) {
    if (const auto* p = dynamic_cast<const CPacket_CEntityProperty*>(&packet)) {
        // The payload size counts six bytes ahead of the value (slot, serial and property index),
        // so the value is payloadSize - 6 bytes long: 18 gives the 12 bytes of a position, 54 the
        // 48 bytes of a teleport.
        gSent->push_back({p->slot, p->serial, p->propertyIndex, p->payloadSize,
                          std::vector<unsigned char>(p->value, p->value + p->payloadSize - 6)});
    }
}

// Reads the word byte by byte, so the result doesn't depend on the byte order of the host: 00 00
// 00 03 gives 3. The casts come before the shifts because a byte of 0x80 or more, promoted to int,
// would not fit after a shift by 24.
uint32_t beWord(const unsigned char* b) {
    return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
}

class ActorStateTest : public ::testing::Test {
  protected:
    // The old network is remembered before gNetwork is replaced. The observer is installed last,
    // when gSent already points at a list, because recordStatePacket uses gSent without a null
    // check.
    void SetUp() override {
        registerTestClasses();
        gGameBase = gGame;
        savedNetwork = gNetwork;
        gNetwork = &net;
        net.init();
        gLog = &log;
        gSent = &sent;
        gPacketSendObserver = recordStatePacket;
    }
    // Takes the observer away before clearing the list it writes to, and restores the network
    // because net dies with the fixture. The lock count must be back at -1, which shows a
    // replication lock that a test left held.
    void TearDown() override {
        gPacketSendObserver = nullptr;
        gSent = nullptr;
        gLog = nullptr;
        gNetwork = savedNetwork;
        EXPECT_EQ(CReplicationLock::lockCount, -1);
    }
    // The name is copied without a length check, so it must fit the actor's name field. The caller
    // owns the prop and deletes it.
    static CLoggingProp* newProp(const char* name) {
        CLoggingProp* p = new CLoggingProp;
        std::strcpy(p->name, name);
        return p;
    }
    // The bytes are copied out because the stream, and its buffer with it, ends with this
    // function.
    static std::vector<unsigned char> save(CActorBase* actor) {
        COutStreamMemory out;
        actor->saveState(out);
        return std::vector<unsigned char>(out.getBuffer(), out.getBuffer() + out.getLength());
    }
    // The stream is given exactly the record's length, so a shortened vector acts as a stream that
    // ends early.
    static bool load(CActorBase* actor, const std::vector<unsigned char>& record, String& error) {
        CInStreamMemory in(record.data(), int(record.size()));
        return actor->loadState(in, error);
    }
    // Filters by property only, not by actor: with two actors in a test, sends of both are
    // returned, in the order they were made.
    std::vector<Sent> sentOf(int index) const {
        std::vector<Sent> out;
        for (const Sent& s : sent) {
            if (s.index == index) {
                out.push_back(s);
            }
        }
        return out;
    }

    CKAVNetwork net;
    CNetwork* savedNetwork = nullptr;
    std::vector<std::string> log;
    std::vector<Sent> sent;
};

TEST_F(ActorStateTest, UnattachedActorSavesEmptyNamesAndBigEndianFields) {
    CLoggingProp* prop = newProp("saver");
    prop->pos = CVector(1.0f, -2.0f, 0.5f);
    prop->orient = CEulerAngles(0.25f, 0.0f, 0.0f);
    const std::vector<unsigned char> record = save(prop);
    // Checked first, and fatally, because the fixed offsets below index straight into the record.
    ASSERT_EQ(record.size(), size_t(prop->getSaveStateSize()));
    EXPECT_EQ(beWord(&record[0]), uint32_t(kCreateStatusEnabled));
    float x;
    // The position follows the 4-byte status. The word is put together as an integer and its bits
    // are copied into a float, since a plain conversion would turn 0x3F800000 into a large number
    // instead of 1.0.
    const uint32_t xBits = beWord(&record[4]);
    std::memcpy(&x, &xBits, 4);
    EXPECT_EQ(x, 1.0f);
    float pitch;
    // The angles start at 4 + 12 = 16, pitch first.
    const uint32_t pitchBits = beWord(&record[16]);
    std::memcpy(&pitch, &pitchBits, 4);
    EXPECT_EQ(pitch, 0.25f);
    // The three names (parent, tag, support) take 32 bytes each, from 28, 60 and 92. A zero first
    // byte is an empty string.
    for (int field : {28, 60, 92}) {
        EXPECT_EQ(record[field], 0) << field;
    }
    EXPECT_EQ(beWord(&record[124]), 0xFFFFFFFFu); // rest part -1
    delete prop;
}

TEST_F(ActorStateTest, RecordRoundTripsAttachmentAndResting) {
    CLoggingProp* parent = newProp("parentActor");
    CLoggingProp* support = newProp("supportActor");
    CLoggingProp* child = newProp("childActor");
    CLoggingProp* rider = newProp("riderActor");
    // The record holds names, not pointers, so the parent and the support are entered in the
    // game's list for loading to find them. The child and the rider are never looked up.
    gGameBase->addActorToList(parent);
    gGameBase->addActorToList(support);
    parent->attachActorToTag(child, "handTagNameThatIsLongerThanThirtyOneChars", false);
    rider->restOnActor(support, 3);
    child->pos = CVector(4.0f, 5.0f, 6.0f);
    const std::vector<unsigned char> attachedRecord = save(child);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&attachedRecord[28])), "parentActor");
    // The tag name has 41 characters. A 32-byte field keeps the first 31 and a terminator, which
    // also lets the test read the field as a C string.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&attachedRecord[60])), "handTagNameThatIsLongerThanThir");
    const std::vector<unsigned char> restingRecord = save(rider);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&restingRecord[92])), "supportActor");
    EXPECT_EQ(beWord(&restingRecord[124]), 3u);

    CLoggingProp* copy = newProp("copy");
    String error;
    ASSERT_TRUE(load(copy, attachedRecord, error));
    EXPECT_EQ(copy->attachParent, parent);
    EXPECT_EQ(copy->pos, CVector(4.0f, 5.0f, 6.0f));
    CLoggingProp* riderCopy = newProp("riderCopy");
    ASSERT_TRUE(load(riderCopy, restingRecord, error));
    EXPECT_EQ(riderCopy->restingOnActor, support);
    EXPECT_EQ(riderCopy->restPart, 3);

    // An actor that already has a parent keeps it.
    CLoggingProp* other = newProp("otherParent");
    CLoggingProp* attached = newProp("attached");
    // This parent differs from the one named in the record, so a load that attached again would
    // show in attachParent. The load still has to succeed.
    other->attachActor(attached);
    ASSERT_TRUE(load(attached, attachedRecord, error));
    EXPECT_EQ(attached->attachParent, other);

    // The attached and resting actors are deleted before the actors they hang from or rest on.
    for (CLoggingProp* p : {copy, riderCopy, attached, other, child, rider, support, parent}) {
        delete p;
    }
}

TEST_F(ActorStateTest, DisabledRecordDisablesBeforeMoving) {
    CLoggingProp* prop = newProp("disabler");
    // The status is written straight into the field, so the prop is saved as disabled without
    // going through onEnabled.
    prop->createStatus = kCreateStatusDisabled;
    prop->orient = CEulerAngles(0.1f, 0.2f, 0.3f);
    const std::vector<unsigned char> record = save(prop);
    prop->createStatus = kCreateStatusEnabled;
    prop->orient = CEulerAngles();
    // The checks below use positions 0 and 1 of the log, so it may hold only the calls made by the
    // load.
    log.clear();
    String error;
    ASSERT_TRUE(load(prop, record, error));
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[0], "onEnabled(0)");
    EXPECT_EQ(log[1], "setPos(pos, matrix)");
    EXPECT_EQ(prop->createStatus, kCreateStatusDisabled);
    EXPECT_EQ(prop->bspNode, -1);
    // The angles stand as saved, not as extracted from the matrix.
    EXPECT_EQ(prop->orient.pitch, 0.1f);
    EXPECT_EQ(prop->orient.heading, 0.2f);
    EXPECT_EQ(prop->orient.bank, 0.3f);
    delete prop;
}

TEST_F(ActorStateTest, ShortStreamsFailWithTheFieldMessage) {
    CLoggingProp* prop = newProp("short");
    const std::vector<unsigned char> record = save(prop);
    // Each length ends inside the field its message names: position is bytes 4 to 15, angles 16 to
    // 27, the names start at 28, 60 and 92, and the rest part is 124 to 127. A cut at 70, for
    // example, leaves the parent name whole and breaks the tag name.
    struct Case {
        size_t length;
        const char* message;
    } cases[] = {
        {0, "CActorBase::loadState - error reading ct"},
        {10, "CActorBase::loadState - error reading p"},
        {20, "CActorBase::loadState - error reading o"},
        {40, "CActorBase::loadState - error reading attachParentName"},
        {70, "CActorBase::loadState - error reading attachedToTagName"},
        {100, "CActorBase::loadState - error reading restingOnActorName"},
        {126, "CActorBase::loadState - error reading restPart"},
    };
    for (const Case& c : cases) {
        String error;
        EXPECT_FALSE(load(prop, std::vector<unsigned char>(record.begin(), record.begin() + long(c.length)), error));
        EXPECT_STREQ(static_cast<const char*>(error), c.message) << c.length;
    }
    delete prop;
}

TEST_F(ActorStateTest, PoseGoesOutEveryFrame) {
    CLoggingProp* prop = newProp("mover");
    for (int frame = 0; frame < 2; ++frame) {
        // The prop doesn't move between the frames, so two sends of each property show that an
        // unchanged pose goes out too.
        prop->posHistory.timeSinceSent = 5.0f;
        prop->sync(0.5f);
        EXPECT_EQ(prop->posHistory.timeSinceSent, 0.0f); // grown by dt, then reset by the send
        EXPECT_EQ(prop->orientHistory.timeSinceSent, 0.0f);
    }
    EXPECT_EQ(sentOf(CActorBase::posPropertyIndex).size(), 2u);
    EXPECT_EQ(sentOf(CActorBase::orientPropertyIndex).size(), 2u);
    // Two frames with two properties each: nothing but the pose was sent.
    EXPECT_EQ(sent.size(), 4u);
    delete prop;
}

TEST_F(ActorStateTest, ReceivedPoseAppliesOnInterpolation) {
    CLoggingProp* prop = newProp("follower");
    const CVector target(3.0f, 4.0f, 5.0f);
    CPacket_CEntityProperty packet;
    packet.slot = prop->handleSlot;
    packet.serial = prop->handleSerial;
    packet.propertyIndex = int16_t(CActorBase::posPropertyIndex);
    // The value is the vector's bytes as they lie in memory, unlike the saved record, which is
    // big-endian.
    std::memcpy(packet.value, &target, 12);
    packet.setPayloadSize(18);
    packet.receive();
    // Receiving only stores the target. The actor stays where it was until processInterpolation
    // runs.
    EXPECT_EQ(prop->pos, CVector(0.0f, 0.0f, 0.0f));
    const CEulerAngles angles(0.0f, 0.5f, 0.0f);
    packet.propertyIndex = int16_t(CActorBase::orientPropertyIndex);
    std::memcpy(packet.value, &angles, 12);
    // The payload size of 18 still holds, since the angles take 12 bytes like the position.
    packet.receive();
    prop->processInterpolation(0.1f);
    EXPECT_EQ(prop->pos, target);
    EXPECT_EQ(prop->orient.heading, 0.5f);
    delete prop;
}

TEST_F(ActorStateTest, WarpIsSentOnceAndNotSentBack) {
    net.addHost(CNetHost(9, -1)); // a second host: teleports are replicated
    CLoggingProp* sender = newProp("sender");
    CLoggingProp* receiver = newProp("receiver");
    CMatrix turned;
    turned.genMatrix(CEulerAngles(0.0f, 1.0f, 0.0f));
    sender->warpTo(CVector(7.0f, 8.0f, 9.0f), turned);
    // warpTo only marks the property; the packet leaves with the next sync.
    EXPECT_TRUE(sender->isDirty(CActorBase::warpToPropertyIndex));
    sender->sync(0.0f);
    const std::vector<Sent> warps = sentOf(CActorBase::warpToPropertyIndex);
    ASSERT_EQ(warps.size(), 1u);
    EXPECT_EQ(warps[0].payloadSize, 6 + 48);
    // Floats 0 to 2 are the position and 3 to 11 the matrix, so the last one is m8.
    float payload[12];
    std::memcpy(payload, warps[0].value.data(), 48);
    EXPECT_EQ(payload[0], 7.0f);
    EXPECT_EQ(payload[3], turned.m0);
    EXPECT_EQ(payload[11], turned.m8);

    CPacket_CEntityProperty packet;
    packet.slot = receiver->handleSlot;
    packet.serial = receiver->handleSerial;
    packet.propertyIndex = int16_t(CActorBase::warpToPropertyIndex);
    std::memcpy(packet.value, warps[0].value.data(), 48);
    packet.setPayloadSize(54);
    packet.receive();
    // A teleport takes effect on receipt, with no interpolation step.
    EXPECT_EQ(receiver->pos, CVector(7.0f, 8.0f, 9.0f));
    EXPECT_TRUE(receiver->bodyMatrix == turned);
    // If receiving marked the property dirty, the receiver's next sync would send the teleport
    // back.
    EXPECT_FALSE(receiver->isDirty(CActorBase::warpToPropertyIndex));
    sent.clear();
    receiver->sync(0.0f);
    EXPECT_TRUE(sentOf(CActorBase::warpToPropertyIndex).empty());

    // To the same place with a new matrix: only the matrix moves.
    CMatrix again;
    again.genMatrix(CEulerAngles(0.0f, -1.0f, 0.0f));
    // Skips the 12 position bytes, so the packet still names the place where the receiver already
    // stands.
    std::memcpy(packet.value + 12, &again, 36);
    log.clear();
    packet.receive();
    EXPECT_EQ(log, std::vector<std::string>{"setPos(null, matrix)"});
    delete receiver;
    delete sender;
}

using ActorStateDeathTest = ActorStateTest;

TEST_F(ActorStateDeathTest, MissingParentIsFatalAndNamesAreCutToTheirField) {
    CLoggingProp* prop = newProp("orphan");
    std::vector<unsigned char> record = save(prop);
    // Five bytes, so that the terminator is copied too.
    std::memcpy(&record[28], "gone", 5);
    // The statement runs in a child process. Its exit leaves this process, the prop and the record
    // untouched for the second case.
    EXPECT_EXIT(
        {
            String error;
            load(prop, record, error);
        },
        ::testing::ExitedWithCode(1), "Unable to find actor gone to attach to actor orphan");
    // A name that fills its field is read as its first 31 characters.
    std::memset(&record[28], 'A', 32);
    std::memset(&record[60], 'B', 32);
    EXPECT_EXIT(
        {
            String error;
            load(prop, record, error);
        },
        ::testing::ExitedWithCode(1), "Unable to find actor " + std::string(31, 'A') + " to attach to actor orphan");
    delete prop;
}

} // namespace
