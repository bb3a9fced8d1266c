// Network layer (see network.h).
#include "engine/entity/network.h"

namespace {
// Supplies the one network object behind gNetwork; its calls do nothing and multiplayer starts
// off.
CKAVNetwork ourNetwork;
}

CKAVNetwork* gNetwork = &ourNetwork;
bool gMultiplayer = false;

void CKAVNetwork::init() {}
void CKAVNetwork::kill() {}
void CKAVNetwork::poll() {}
void CKAVNetwork::killConnections() {}
