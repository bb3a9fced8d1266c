// The local-session network layer. This console has no transport: every call returns at once.
#pragma once

class CKAVNetwork {
  public:
    void init();
    void kill();
    void poll();
    void killConnections();
};

extern CKAVNetwork* gNetwork;
extern bool gMultiplayer; // true while a network session runs
