// The local-session layer over the empty transport: the packet-type registry, the host list,
// the session states and the handshake, watched through the send observer and driven by
// packets built in memory.
#include "engine/actors/entity.h"
#include "engine/actors/entity_class_registry.h"
#include "engine/actors/network.h"
#include "engine/ground/math/random.h"
#include "engine/ground/strings/string_utils.h"
#include "tests/support/report_capture.h"

#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// A flattened copy of one sent packet. The observer gets only a const reference, so the values the
// tests check are copied out during the call. The host stays a pointer and is compared by address
// with an entry of a network's host list.
struct SentPacket {
    std::string type;
    EPacketSendKind kind;
    const CNetHost* host;
    std::vector<int> ids; // add-player id or begin-session ids
    std::vector<uint8_t> nonce;
};

// recordPacket is a free function with no fixture to reach, so SetUp points this at the running
// test's vector. It is null between tests, and recordPacket dereferences it without a check.
std::vector<SentPacket>* gNetworkSent = nullptr;

// The dynamic type decides what is copied: one id for an add-player packet, the whole id table for
// a begin-session packet, eight nonce bytes for a search or its answer. Another type, such as the
// join request, is listed with both vectors empty.
void recordPacket(const CPacket& packet, EPacketSendKind kind, const CNetHost* host) {
    SentPacket s{packet.getPacketTypeInfo()->name, kind, host, {}, {}};
    if (auto* add = dynamic_cast<const CPacket_LocalSessionAddPlayer*>(&packet)) {
        s.ids.push_back(add->playerId);
    } else if (auto* begin = dynamic_cast<const CPacket_BeginSession*>(&packet)) {
        // All kMaxHosts entries are copied, used or not, so the handshake test can hand the
        // complete table to the joiner.
        s.ids.assign(begin->playerIds, begin->playerIds + CNetwork::kMaxHosts);
    } else if (auto* find = dynamic_cast<const CPacket_FindLocalSession*>(&packet)) {
        s.nonce.assign(find->nonce, find->nonce + 8);
    } else if (auto* found = dynamic_cast<const CPacket_LocalSessionFound*>(&packet)) {
        s.nonce.assign(found->nonce, found->nonce + 8);
    }
    gNetworkSent->push_back(s);
}

// Routes the send observer into a vector and lets a test replace gNetwork for its own duration.
class NetworkTest : public ::testing::Test {
  protected:
    void SetUp() override {
        savedNetwork = gNetwork;
        gNetworkSent = &sent;
        gPacketSendObserver = recordPacket;
    }
    void TearDown() override {
        // The observer goes first, so no packet can reach recordPacket once the sink is null.
        gPacketSendObserver = nullptr;
        gNetworkSent = nullptr;
        // A test leaves gNetwork pointing at a network that died with the test body, so the saved
        // pointer has to come back before other tests run.
        gNetwork = savedNetwork;
        gMultiplayer = false;
    }
    CNetwork* savedNetwork = nullptr;
    std::vector<SentPacket> sent;
};

TEST_F(NetworkTest, InitListsTheLocalHostAsMaster) {
    CKAVNetwork net;
    gNetwork = &net;
    net.init();
    ASSERT_EQ(net.hostCount, 1);
    EXPECT_EQ(net.hosts[0].playerId, 1);
    EXPECT_EQ(net.hosts[0].address, 0);
    EXPECT_STREQ(net.hosts[0].getDisplayname(), "NetHost");
    EXPECT_TRUE(net.isSessionMaster());
    EXPECT_NE(gNetApplicationId, 0u); // the hash of the build's date and time
    EXPECT_TRUE(sent.empty());
    // The empty transport moves nothing.
    char buffer[8] = {};
    // Both calls report zero bytes moved even though eight were asked for, which is why the tests
    // watch the observer instead of the wire.
    EXPECT_EQ(net.send(buffer, 8, nullptr), 0);
    EXPECT_EQ(net.recv(buffer, 8, nullptr), 0);
}

TEST_F(NetworkTest, RegisteredTypesCarryTheirNameHashes) {
    // Tests that ran earlier in the same process may have filled the list already. Resetting the
    // count makes the order and the total below independent of them.
    gPacketTypeCount = 0; // as at start-up
    CKAVNetwork net;
    gNetwork = &net;
    net.init();
    net.init(); // a second start-up lists nothing twice
    CEntity::initClass(&gActorClassRegistry);
    const char* expected[] = {"CPacket_FindLocalSession",         "CPacket_LocalSessionFound",
                              "CPacket_JoinLocalSession",         "CPacket_LocalSessionAddPlayer",
                              "CPacket_LocalSessionRemovePlayer", "CPacket_BeginSession",
                              "CPacket_CEntityProperty"};
    ASSERT_EQ(gPacketTypeCount, 7);
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(expected[i]);
        // The list keeps the order of registration, so names are compared by position.
        EXPECT_STREQ(gPacketTypeList[i]->name, expected[i]);
        // Only the low 16 bits of the case-insensitive hash are kept as the type's identifier.
        EXPECT_EQ(gPacketTypeList[i]->nameHash, computeStringHashIgnoreCase(expected[i], 0) & 0xFFFFu);
        EXPECT_EQ(gPacketTypeList[i]->formatNumber, 1);
    }
    // The header takes the type's hash, format and size.
    CPacket_BeginSession begin;
    EXPECT_EQ(begin.nameHash, CPacket_BeginSession::typeInfo.nameHash);
    EXPECT_EQ(begin.formatNumber, 1);
    // Sixteen ids of four bytes give the 64.
    EXPECT_EQ(begin.payloadSize, 64);
}

TEST_F(NetworkTest, PayloadSizeChangesOnlyForVariableTypes) {
    CPacket_BeginSession fixed;
    // A fixed-size type ignores the request: 12 is asked for and 64 stays.
    fixed.setPayloadSize(12);
    EXPECT_EQ(fixed.payloadSize, 64);
    CPacket_LocalSessionAddPlayer add(3);
    // Zero is ignored as well, and the size remains that of the single four-byte id.
    add.setPayloadSize(0);
    EXPECT_EQ(add.payloadSize, 4);
}

TEST_F(NetworkTest, BeginSessionOnlyFromJoinedOrHosting) {
    CKAVNetwork net;
    gNetwork = &net;
    net.init();
    // Without a session the call fails, leaves the state idle and sends nothing.
    EXPECT_FALSE(net.beginSession());
    EXPECT_EQ(net.sessionState, eSessionIdle);
    EXPECT_FALSE(net.readyToBeginSession());
    EXPECT_TRUE(sent.empty());

    net.createLocalSession();
    EXPECT_EQ(net.localHostIndex, 0);
    EXPECT_EQ(net.sessionState, eSessionHosting);
    // Hosting alone is enough to begin; no second host is needed. The packet still goes to the
    // observer, and as the only one, because createLocalSession sent nothing.
    EXPECT_TRUE(net.beginSession());
    EXPECT_EQ(net.sessionState, eSessionRunning);
    EXPECT_EQ(net.playerTable[0], 1);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].type, "CPacket_BeginSession");
    EXPECT_EQ(sent[0].kind, ePacketSendToAllRemote);
    // This empties the list completely, the local host's own entry included.
    net.killConnections();
    EXPECT_EQ(net.hostCount, 0);
}

TEST_F(NetworkTest, FindingSessionsDrawsAFreshNonce) {
    CKAVNetwork net;
    gNetwork = &net;
    net.init();
    // A leftover count makes it visible that a new search clears the old results.
    gSessionList.count = 3;
    CReportCapture report;
    // Pinning the generator's state makes the nonce predictable.
    gRandomNumber = 12345;
    net.findLocalSessions();
    unsigned expectedSeed = 12345;
    for (int i = 0; i < 8; ++i) {
        // One generator step per nonce byte, keeping the low eight bits. From 12345 the first byte
        // is (57 * 109 + 57) mod 256 = 126, and the next is (126 * 109 + 57) mod 256 = 223.
        // Unsigned wrap-around does not disturb these low bits.
        expectedSeed = (expectedSeed * 1103515245u + 12345u) & 0x7FFFFFFFu;
        EXPECT_EQ(CLocalSessionList::nonce[i], expectedSeed & 0xFF) << i;
    }
    EXPECT_EQ(gRandomNumber, expectedSeed);
    EXPECT_EQ(gSessionList.count, 0);
    EXPECT_EQ(net.sessionState, eSessionSearching);
    EXPECT_EQ(net.localHostIndex, -1);
    EXPECT_NE(report.text().find("Broadcasting FindGame message\n"), std::string::npos);
    // The first nonce is kept to play the part of an outdated answer further down.
    uint8_t first[8];
    std::memcpy(first, CLocalSessionList::nonce, 8);
    net.findLocalSessions();
    // The second search continues the same random sequence, so eight more steps must land on the
    // generator's current state.
    for (int i = 0; i < 8; ++i) {
        expectedSeed = (expectedSeed * 1103515245u + 12345u) & 0x7FFFFFFFu;
    }
    EXPECT_EQ(gRandomNumber, expectedSeed);
    EXPECT_NE(std::memcmp(first, CLocalSessionList::nonce, 8), 0);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].type, "CPacket_FindLocalSession");
    EXPECT_EQ(sent[1].kind, ePacketBroadcast);
    EXPECT_EQ(0, std::memcmp(sent[1].nonce.data(), CLocalSessionList::nonce, 8));

    // A master answers a search with the same nonce; only the answer to our own search counts.
    CPacket_FindLocalSession search;
    std::memcpy(search.nonce, CLocalSessionList::nonce, 8);
    // The search is received by the same network that sent it. The answer must echo the nonce,
    // since that is what the searcher matches on.
    search.receive();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[2].type, "CPacket_LocalSessionFound");
    EXPECT_EQ(sent[2].nonce, sent[1].nonce);
    CPacket_LocalSessionFound stale;
    std::memcpy(stale.nonce, first, 8);
    // This answer carries the nonce of the first search, which the second one replaced, so it adds
    // no session.
    stale.receive();
    EXPECT_EQ(gSessionList.count, 0);
    CPacket_LocalSessionFound answer;
    std::memcpy(answer.nonce, CLocalSessionList::nonce, 8);
    answer.receive();
    EXPECT_EQ(gSessionList.count, 1);
}

TEST_F(NetworkTest, SessionListHoldsEight) {
    CLocalSessionList list;
    SLocalSessionInfo info = {};
    for (int i = 0; i < 8; ++i) {
        info.address = i;
        // addSession returns the index it filled, 0 to 7 here, and -1 once all eight places are
        // taken.
        EXPECT_EQ(list.addSession(info), i);
    }
    EXPECT_EQ(list.addSession(info), -1);
    EXPECT_EQ(list.sessions[7].address, 7);
    list.clear();
    EXPECT_EQ(list.count, 0);
}

// Two hosts in one process: the test swaps gNetwork to play each side and carries the
// packets the observer saw across by calling receive.
TEST_F(NetworkTest, HandshakeWalksAJoinerToReady) {
    gMultiplayer = true;
    auto master = std::make_unique<CKAVNetwork>();
    auto joiner = std::make_unique<CKAVNetwork>();

    gNetwork = joiner.get();
    joiner->init();
    SLocalSessionInfo info = {};
    // The 77 is just a recognisable value. It turns up in hosts[1], so the joined address is
    // stored behind the joiner's own entry at index 0.
    info.address = 77;
    joiner->joinLocalSession(info);
    EXPECT_EQ(joiner->sessionState, eSessionJoined);
    EXPECT_EQ(joiner->localHostIndex, 1);
    EXPECT_EQ(joiner->hosts[1].address, 77);
    EXPECT_FALSE(joiner->isSessionMaster());
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].type, "CPacket_JoinLocalSession");
    // Each phase starts with an empty record, so the indices below count only that phase's
    // packets.
    sent.clear();

    gNetwork = master.get();
    master->init();
    master->createLocalSession();
    master->addHost(CNetHost(5, -1)); // an earlier joiner, id 2
    // Ids follow the list order from 1: the master is 1, the earlier joiner 2, and this new host 3
    // at index 2.
    CPacket_JoinLocalSession().receive();
    ASSERT_EQ(master->hostCount, 3);
    EXPECT_EQ(master->hosts[2].playerId, 3);
    // The joiner hears every host's id, then every other remote host hears the joiner's.
    ASSERT_EQ(sent.size(), 4u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(sent[i].type, "CPacket_LocalSessionAddPlayer");
        EXPECT_EQ(sent[i].host, &master->hosts[2]);
        EXPECT_EQ(sent[i].ids[0], i + 1);
    }
    EXPECT_EQ(sent[3].host, &master->hosts[1]);
    EXPECT_EQ(sent[3].ids[0], 3);
    // Only the first three packets were addressed to the joiner. They are copied because the
    // record is cleared before the joiner's turn.
    std::vector<SentPacket> addPlayers(sent.begin(), sent.begin() + 3);
    sent.clear();

    gNetwork = joiner.get();
    for (const SentPacket& s : addPlayers) {
        // Delivery order matters: ids 1, 2 and 3 arrive in turn, and the joiner's own entry must
        // end up with the last.
        CPacket_LocalSessionAddPlayer(s.ids[0]).receive();
    }
    EXPECT_EQ(joiner->hosts[0].playerId, 3); // the last id named is the joiner's own

    gNetwork = master.get();
    ASSERT_TRUE(master->beginSession());
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(master->playerTable[2], 3);

    gNetwork = joiner.get();
    CPacket_BeginSession begin;
    // The ids seen by the observer are put into a new packet, standing in for the transport that
    // carries nothing.
    std::copy(sent[0].ids.begin(), sent[0].ids.end(), begin.playerIds);
    begin.receive();
    // The joiner stops at ready, whereas the master went straight to running when it began the
    // session.
    EXPECT_EQ(joiner->sessionState, eSessionReady);
    EXPECT_TRUE(joiner->readyToBeginSession());
    EXPECT_EQ(joiner->playerTable[0], 1);
    EXPECT_EQ(joiner->playerTable[1], 2);
    EXPECT_EQ(joiner->playerTable[2], 0); // only as many ids as the joiner has hosts
    CPacket_LocalSessionRemovePlayer(2).receive();
    EXPECT_EQ(joiner->hostCount, 2);
}

TEST_F(NetworkTest, AJoinToAFullSessionIsRefused) {
    CKAVNetwork net;
    gNetwork = &net;
    net.init();
    net.createLocalSession();
    // init already listed one host, so this adds fifteen to reach sixteen.
    while (!net.isHostListFull()) {
        net.addHost(CNetHost());
    }
    CReportCapture report;
    // A join request from outside must not end the program: a full list gives a report line, no
    // new host and no reply. The local addHost below is fatal in the same situation.
    CPacket_JoinLocalSession().receive();
    EXPECT_EQ(net.hostCount, 16);
    EXPECT_TRUE(sent.empty());
    EXPECT_NE(report.text().find("join refused"), std::string::npos);
}

using NetworkDeathTest = NetworkTest;

TEST_F(NetworkDeathTest, LocalSeventeenthHostIsFatal) {
    // The statement runs in a child process, so its exit and its network do not touch the other
    // tests.
    EXPECT_EXIT(
        {
            CKAVNetwork net;
            net.init();
            for (int i = 0; i < 16; ++i) {
                // With the host from init, the first fifteen calls fill the list and the sixteenth
                // asks for the seventeenth place.
                net.addHost(CNetHost());
            }
        },
        ::testing::ExitedWithCode(1), "Host list Full");
}

} // namespace
