// The local-session layer and its session packets (see network.h).
#include "engine/actors/network.h"

#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/math/random.h"
#include "engine/ground/strings/string_utils.h"

#include <cstring>

namespace {
// Keeps a host table and a session state and changes them from two sides: local calls that host,
// search, join and begin, and the receive handlers of the session packets. Both sides meet in the
// object behind gNetwork, and isSessionMaster decides which handlers act. init has to come first,
// since it registers the packet types and adds host 0. The usual path runs from searching or
// hosting through joined to running, with a joined peer made ready by the master's begin packet.
CKAVNetwork ourNetwork;
}

CNetwork* gNetwork = &ourNetwork;
bool gMultiplayer = false;
unsigned gNetApplicationId = 0;
int CNetwork::nextPlayerId = 1;
CLocalSessionList gSessionList;
uint8_t CLocalSessionList::nonce[8];

// The first number is the size of the fields a packet adds to CPacket, here the eight nonce bytes.
// It must change along with those fields.
CPacketTypeInfo CPacket_FindLocalSession::typeInfo("CPacket_FindLocalSession", 8, 4);
CPacketTypeInfo CPacket_LocalSessionFound::typeInfo("CPacket_LocalSessionFound", 8, 4);
CPacketTypeInfo CPacket_JoinLocalSession::typeInfo("CPacket_JoinLocalSession", 0, 4);
CPacketTypeInfo CPacket_LocalSessionAddPlayer::typeInfo("CPacket_LocalSessionAddPlayer", 4, 2);
CPacketTypeInfo CPacket_LocalSessionRemovePlayer::typeInfo("CPacket_LocalSessionRemovePlayer", 4, 2);
// Sixteen player ids of four bytes make 64, so this number depends on kMaxHosts.
CPacketTypeInfo CPacket_BeginSession::typeInfo("CPacket_BeginSession", 64, 2);

// ---- Found sessions -------------------------------------------------------------------------

int CLocalSessionList::addSession(const SLocalSessionInfo& info) {
    // The ninth session is turned away; the eight already listed stay.
    if (count >= kMaxSessions) {
        return -1;
    }
    sessions[count] = info;
    return count++;
}

// ---- CNetwork -------------------------------------------------------------------------------

CNetwork::CNetwork() : hostCount(0), localHostIndex(-1), sessionState(eSessionIdle), playerTable{} {}

CNetwork::~CNetwork() = default;

void CNetwork::init() {
    registerPacketType(&CPacket_FindLocalSession::typeInfo);
    registerPacketType(&CPacket_LocalSessionFound::typeInfo);
    registerPacketType(&CPacket_JoinLocalSession::typeInfo);
    registerPacketType(&CPacket_LocalSessionAddPlayer::typeInfo);
    registerPacketType(&CPacket_LocalSessionRemovePlayer::typeInfo);
    registerPacketType(&CPacket_BeginSession::typeInfo);
    // The text changes whenever this file is compiled again, and the id with it.
    gNetApplicationId = computeStringHashIgnoreCase(__DATE__ " " __TIME__, 0);
    hostCount = 0;
    localHostIndex = -1;
    sessionState = eSessionIdle;
    // Reset before addHost, so the local host gets player id 1 after a repeated init too.
    nextPlayerId = 1;
    addHost(CNetHost(0, -1));
}

void CNetwork::kill() {}

int CNetwork::addHost(const CNetHost& host) {
    if (hostCount >= kMaxHosts) {
        GTFO("Host list Full");
    }
    CNetHost& added = hosts[hostCount];
    added.address = host.address;
    // After init the next id is 2, so adding a host with -1 gives it index 1 and player id 2. A
    // host that brings its own id keeps it and does not advance the counter.
    added.playerId = host.playerId == -1 ? nextPlayerId++ : host.playerId;
    return hostCount++;
}

bool CNetwork::isSessionMaster() const {
    // While gMultiplayer is false this holds for any localHostIndex, including the -1 set by a
    // search.
    return localHostIndex == 0 || !gMultiplayer;
}

// ---- CKAVNetwork: the empty transport -------------------------------------------------------

void CKAVNetwork::init() {
    CNetwork::init();
}

void CKAVNetwork::kill() {
    CNetwork::kill();
}

void CKAVNetwork::poll() {}

int CKAVNetwork::send(const void*, int, const CSockAddr*) {
    return 0;
}

int CKAVNetwork::recv(void*, int, CSockAddr*) {
    return 0;
}

void CKAVNetwork::createLocalSession() {
    localHostIndex = 0;
    sessionState = eSessionHosting;
}

void CKAVNetwork::findLocalSessions() {
    // Old results go first, and the fresh nonce then makes late answers to an earlier search fail
    // the comparison in CPacket_LocalSessionFound.
    gSessionList.clear();
    localHostIndex = -1;
    sessionState = eSessionSearching;
    for (uint8_t& b : CLocalSessionList::nonce) {
        b = uint8_t(inlineRand() & 0xFF);
    }
    CPacket_FindLocalSession packet;
    std::memcpy(packet.nonce, CLocalSessionList::nonce, sizeof(packet.nonce));
    packet.broadcast();
    debugPrintf("Broadcasting FindGame message\n");
}

void CKAVNetwork::joinLocalSession(const SLocalSessionInfo& info) {
    // With just the local host listed, the new entry gets index 1, so being master then depends on
    // gMultiplayer alone.
    localHostIndex = addHost(CNetHost(info.address, -1));
    CPacket_JoinLocalSession().broadcast();
    sessionState = eSessionJoined;
}

void CKAVNetwork::killConnections() {
    // Lowering the count is enough: later addHost calls overwrite the old entries from index 0.
    hostCount = 0;
}

bool CKAVNetwork::beginSession() {
    // Any other state returns before a packet is sent or the table is touched.
    if (sessionState != eSessionJoined && sessionState != eSessionHosting) {
        return false;
    }
    if (isSessionMaster()) {
        CPacket_BeginSession packet;
        // The master fills its own table in the order it sends, so one position means the same
        // player on both sides. Hosts with ids 1 and 2 send 1, 2 and then fourteen zeros.
        for (int i = 0; i < hostCount; ++i) {
            packet.playerIds[i] = hosts[i].playerId;
            playerTable[i] = hosts[i].playerId;
        }
        packet.sendToAllRemote();
    }
    sessionState = eSessionRunning;
    return true;
}

bool CKAVNetwork::readyToBeginSession() {
    // CPacket_BeginSession::receive sets this state on a joined peer.
    return sessionState == eSessionReady;
}

// ---- Session packets ------------------------------------------------------------------------

CPacket_FindLocalSession::CPacket_FindLocalSession() : CPacket(typeInfo), nonce{} {}

void CPacket_FindLocalSession::receive() {
    if (!gNetwork->isSessionMaster()) {
        return;
    }
    CPacket_LocalSessionFound reply;
    // The searcher's nonce is echoed so that it can tell this answer from those to other searches.
    std::memcpy(reply.nonce, nonce, sizeof(nonce));
    reply.broadcast();
}

CPacket_LocalSessionFound::CPacket_LocalSessionFound() : CPacket(typeInfo), nonce{} {}

void CPacket_LocalSessionFound::receive() {
    if (std::memcmp(nonce, CLocalSessionList::nonce, sizeof(nonce)) != 0) {
        return; // an answer to another search
    }
    // The entry describes the sender, which the transport would name; none does here.
    SLocalSessionInfo info = {};
    // There is no check for duplicates, so two answers to one search take two entries. Answers
    // beyond the eighth are dropped, as the -1 is ignored.
    gSessionList.addSession(info);
}

CPacket_JoinLocalSession::CPacket_JoinLocalSession() : CPacket(typeInfo) {}

void CPacket_JoinLocalSession::receive() {
    CNetwork* net = gNetwork;
    if (!net->isSessionMaster()) {
        return;
    }
    // A peer may ask to join a full session: refuse it rather than stop the game.
    if (net->isHostListFull()) {
        debugPrintf("CPacket_JoinLocalSession - host list full, join refused\n");
        return;
    }
    // The newcomer is listed before the loops, so its own id is among those sent to it. With hosts
    // of ids 1 and 2, it becomes index 2 with id 3, is sent 1, 2 and 3, and host 1 is sent 3.
    const int joiner = net->addHost(CNetHost(0, -1));
    for (int i = 0; i < net->hostCount; ++i) {
        CPacket_LocalSessionAddPlayer(net->hosts[i].playerId).sendTo(&net->hosts[joiner]);
    }
    // Starts at 1 because host 0 is the master itself.
    for (int i = 1; i < net->hostCount; ++i) {
        if (i != joiner) {
            CPacket_LocalSessionAddPlayer(net->hosts[joiner].playerId).sendTo(&net->hosts[i]);
        }
    }
}

CPacket_LocalSessionAddPlayer::CPacket_LocalSessionAddPlayer(int id) : CPacket(typeInfo), playerId(id) {}

void CPacket_LocalSessionAddPlayer::receive() {
    CNetwork* net = gNetwork;
    if (net->hostCount == 0) {
        net->addHost(CNetHost(0, playerId));
    } else {
        net->hosts[0].playerId = playerId;
    }
}

CPacket_LocalSessionRemovePlayer::CPacket_LocalSessionRemovePlayer(int id) : CPacket(typeInfo), playerId(id) {}

void CPacket_LocalSessionRemovePlayer::receive() {}

CPacket_BeginSession::CPacket_BeginSession() : CPacket(typeInfo), playerIds{} {}

void CPacket_BeginSession::receive() {
    CNetwork* net = gNetwork;
    // A master has filled its own table in beginSession, and a peer that has not joined has no
    // session to begin.
    if (net->sessionState != eSessionJoined || net->isSessionMaster()) {
        return;
    }
    // The local host count sets how many ids are taken, capped at the size of both arrays.
    const int n = net->hostCount < CNetwork::kMaxHosts ? net->hostCount : CNetwork::kMaxHosts;
    for (int i = 0; i < n; ++i) {
        net->playerTable[i] = playerIds[i];
    }
    net->sessionState = eSessionReady;
}
