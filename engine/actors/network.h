// The local-session network layer: a host list with player ids, a session handshake (find,
// found, join, add player, begin) carried by session packets, and the found-session list. This
// console has no transport: CKAVNetwork sends and receives nothing and gMultiplayer is never
// set, so the game always runs as the master of a one-host session.
#pragma once

#include "engine/actors/packet.h"

#include <cstdint>

struct CSockAddr {
    int address;
};

class CNetHost {
  public:
    CNetHost() : address(0), playerId(-1) {}
    CNetHost(int anAddress, int aPlayerId) : address(anAddress), playerId(aPlayerId) {}
    const char* getDisplayname() const { return "NetHost"; }

    int address;
    int playerId; // -1 until assigned
};

struct SLocalSessionInfo {
    uint16_t name[128];
    int address;
};

class CLocalSessionList {
  public:
    static constexpr int kMaxSessions = 8;

    // The entry's index, or -1 when the list is full.
    int addSession(const SLocalSessionInfo& info);
    void clear() { count = 0; }

    int count = 0;
    SLocalSessionInfo sessions[kMaxSessions] = {};

    static uint8_t nonce[8]; // the current search's random tag
};

extern CLocalSessionList gSessionList;

enum ESessionState : int {
    eSessionIdle = 0,
    eSessionSearching = 1,
    eSessionJoined = 4,
    eSessionReady = 5,
    eSessionHosting = 6,
    eSessionRunning = 7,
};

class CNetwork {
  public:
    static constexpr int kMaxHosts = 16;

    CNetwork();
    virtual ~CNetwork();
    // Registers the session packets, computes gNetApplicationId and starts a host list holding
    // only the local host.
    virtual void init();
    virtual void kill();
    virtual void poll() = 0;
    virtual int send(const void* data, int size, const CSockAddr* to) = 0;
    virtual int recv(void* data, int size, CSockAddr* from) = 0;
    virtual void createLocalSession() = 0;
    virtual void findLocalSessions() = 0;
    virtual void joinLocalSession(const SLocalSessionInfo& info) = 0;
    virtual void killConnections() = 0;
    virtual bool beginSession() = 0;
    virtual bool readyToBeginSession() = 0;

    // The new host's index; a host without a player id takes the next. A full list is fatal.
    int addHost(const CNetHost& host);
    bool isSessionMaster() const;
    bool isHostListFull() const { return hostCount >= kMaxHosts; }

    int hostCount;
    CNetHost hosts[kMaxHosts]; // host 0 is the local host
    int localHostIndex;        // -1 before a session, 0 when hosting
    int sessionState;          // ESessionState
    int playerTable[kMaxHosts];

    static int nextPlayerId;
};

class CKAVNetwork : public CNetwork {
  public:
    void init() override;
    void kill() override;
    void poll() override;
    int send(const void* data, int size, const CSockAddr* to) override;
    int recv(void* data, int size, CSockAddr* from) override;
    void createLocalSession() override;
    void findLocalSessions() override;
    void joinLocalSession(const SLocalSessionInfo& info) override;
    void killConnections() override;
    bool beginSession() override;
    bool readyToBeginSession() override;
};

extern CNetwork* gNetwork;
extern bool gMultiplayer;          // never set on this console
extern unsigned gNetApplicationId; // hash of the build's date and time: compatible builds match

// ---- Session packets ------------------------------------------------------------------------

class CPacket_FindLocalSession : public CPacket {
  public:
    CPacket_FindLocalSession();
    void receive() override;
    const CPacketTypeInfo* getPacketTypeInfo() const override { return &typeInfo; }
    static CPacketTypeInfo typeInfo;

    uint8_t nonce[8];
};

class CPacket_LocalSessionFound : public CPacket {
  public:
    CPacket_LocalSessionFound();
    void receive() override;
    const CPacketTypeInfo* getPacketTypeInfo() const override { return &typeInfo; }
    static CPacketTypeInfo typeInfo;

    uint8_t nonce[8];
};

class CPacket_JoinLocalSession : public CPacket {
  public:
    CPacket_JoinLocalSession();
    void receive() override;
    const CPacketTypeInfo* getPacketTypeInfo() const override { return &typeInfo; }
    static CPacketTypeInfo typeInfo;
};

class CPacket_LocalSessionAddPlayer : public CPacket {
  public:
    explicit CPacket_LocalSessionAddPlayer(int id = -1);
    void receive() override;
    const CPacketTypeInfo* getPacketTypeInfo() const override { return &typeInfo; }
    static CPacketTypeInfo typeInfo;

    int32_t playerId;
};

class CPacket_LocalSessionRemovePlayer : public CPacket {
  public:
    explicit CPacket_LocalSessionRemovePlayer(int id = -1);
    void receive() override;
    const CPacketTypeInfo* getPacketTypeInfo() const override { return &typeInfo; }
    static CPacketTypeInfo typeInfo;

    int32_t playerId;
};

class CPacket_BeginSession : public CPacket {
  public:
    CPacket_BeginSession();
    void receive() override;
    const CPacketTypeInfo* getPacketTypeInfo() const override { return &typeInfo; }
    static CPacketTypeInfo typeInfo;

    int32_t playerIds[CNetwork::kMaxHosts];
};
