// Debug actor names: each visible actor's name floats above it in the 3D view, as a label that
// faces the viewer. A view asks the game object for one display-list node per frame; the node
// carries the frame's labels and draws them with the debug font.
#pragma once

#include "engine/ground/math/vector.h"

class CDisplayList;
struct SDisplayListCallbackInfo;

constexpr int kMaxActorNameLabels = 256;
constexpr int kActorNameLength = 32;

struct SActorNameDisplayListEntry {
    char name[kActorNameLength];
    CVector position; // the label's centre
    unsigned colour;  // ARGB
};

// The frame's labels as the node holds them: only `count` entries follow in the user data.
struct SActorNameDisplayListData {
    int count;
    SActorNameDisplayListEntry entries[kMaxActorNameLabels];
};

// The labels of the actors whose world box the list can see, in actor-list order, at most 256.
// The result lives until the next call.
const SActorNameDisplayListData& setupActorNameDisplayListData(CDisplayList& list);
void actorNameDisplayListCallback(SDisplayListCallbackInfo* info);
void renderActorNameDebug3d(const SActorNameDisplayListData* data);

// The game object's developer switch for the labels, and its node of them for a view's display
// list (CGameBase::addDebugActorName3DToDisplayList); off, and no node, without a game object.
bool getDebugActorNames();
void addDebugActorName3DToDisplayList(CDisplayList& list);
