// Debris chunks (see debris_chunks.h): the record pool, the lists and their expiry.
#include "engine/level/debris_chunks.h"

#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/diagnostics/profile.h"
#include "engine/ground/math/xform.h"
#include "engine/ground/os/os_services.h"
#include "engine/level/portal_set.h"
#include "engine/render/model.h"
#include "engine/scene/display_list.h"

#include <algorithm>
#include <new>

namespace {

CChunkManager theChunkManager;
// Records that are in no chunk list wait here with part set to -1. A record is on one list at a
// time, either this one or the active list of a CChunkList.
CModelChunk* freeListHead = nullptr;
CChunkList* chunkListsHead = nullptr;
// Start of the interval in which pool refusals stay quiet; unset until the first refusal.
bool ourRefusalTimeSet = false;
unsigned ourRefusalTime = 0;
constexpr unsigned kRefusalInterval = 0x120000; // one second of engine ticks

ProfileTag profileTag_CChunkList_processChunks("CChunkList_processChunks");
ProfileTag profileTag_CChunkList_addToDisplayList("CChunkList_addToDisplayList");
ProfileTag profileTag_CChunkManager_addToDisplayList("CChunkManager_addToDisplayList");

// prevLink holds the address of the pointer that leads to this record, be it a list head or the
// next field of the record before it, so the first record needs no special case. The record must
// be on a list, since prevLink is written through.
void unlink(CModelChunk* chunk) {
    *chunk->prevLink = chunk->next;
    if (chunk->next) {
        chunk->next->prevLink = chunk->prevLink;
    }
    chunk->next = nullptr;
    chunk->prevLink = nullptr;
}

// The head is taken by reference because its address is stored in the record; a copy would leave
// prevLink pointing at a dead local.
void pushFront(CModelChunk*& head, CModelChunk* chunk) {
    chunk->next = head;
    chunk->prevLink = &head;
    if (head) {
        head->prevLink = &chunk->next;
    }
    head = chunk;
}

void release(CModelChunk* chunk) {
    unlink(chunk);
    chunk->part = -1;
    pushFront(freeListHead, chunk);
}

} // namespace

CChunkManager* gChunks = &theChunkManager;

// The returned record is on no list, so the caller must link it in or it is lost to the pool. Null
// means every record is in use.
CModelChunk* getFreeChunk() {
    CModelChunk* chunk = freeListHead;
    if (chunk) {
        unlink(chunk);
        return chunk;
    }
    unsigned now = getTime();
    // Going back is tested first because the unsigned subtraction below would otherwise wrap to a
    // huge interval. With refusals at 0, 0.5 and 1.2 seconds only the third prints, and it starts
    // the next interval.
    if (!ourRefusalTimeSet || now < ourRefusalTime) {
        // The first refusal only starts the interval; a clock that went back restarts it.
        ourRefusalTimeSet = true;
        ourRefusalTime = now;
    } else if (now - ourRefusalTime >= kRefusalInterval) {
        debugPrintf("CHUNK LIST FULL!!!\n");
        ourRefusalTime = now;
    }
    return nullptr;
}

// ---- CChunkList ------------------------------------------------------------------------------

CChunkList::CChunkList()
    : mModel(nullptr), mFlag(false), mCentre(0.0f, 0.0f, 0.0f), mRadius(1.0f), mActive(nullptr), mNextList(nullptr),
      mPrevListLink(nullptr) {
    // Each list enters the global chain when it is constructed, which is how CChunkManager finds
    // it. Its neighbours hold addresses inside it, so a list must stay where it was built.
    mNextList = chunkListsHead;
    mPrevListLink = &chunkListsHead;
    if (chunkListsHead) {
        chunkListsHead->mPrevListLink = &mNextList;
    }
    chunkListsHead = this;
}

CChunkList::~CChunkList() {
    // The records belong to the pool, so they go back before the list disappears.
    releaseAll();
    *mPrevListLink = mNextList;
    if (mNextList) {
        mNextList->mPrevListLink = mPrevListLink;
    }
}

void CChunkList::setup(const CModel* model) {
    mModel = model;
}

bool CChunkList::addChunk(int part, const CVector& position, const CEulerAngles& orientation, const CVector& velocity,
                          float lifetime) {
    // A part the model does not have (a damaged definition) has no box to fly.
    if (!mModel || part < 0 || part >= mModel->getPartCount() + mModel->collisionMeshCount) {
        return false;
    }
    CModelChunk* chunk = getFreeChunk();
    if (!chunk) {
        return false;
    }
    chunk->part = part;
    chunk->position = position;
    chunk->orientation = orientation;
    chunk->lifetime = lifetime;
    const CVector size = mModel->getPartBoundingBox(part).size();
    gPortalSet->createChunkFromModel(chunk, position, orientation, velocity, size);
    // Centre and radius are taken from a piece that enters an empty list; later pieces leave them
    // as they are. The radius is the longest side of the box, so a size of 2 by 5 by 3 gives 5.
    if (!mActive) {
        mCentre = position;
        float radius = size.x;
        if (size.y > radius) {
            radius = size.y;
        }
        if (size.z > radius) {
            radius = size.z;
        }
        mRadius = radius;
    }
    pushFront(mActive, chunk);
    return true;
}

void CChunkList::processChunks(float dt) {
    ProfileScope profile(profileTag_CChunkList_processChunks);
    CModelChunk* chunk = mActive;
    while (chunk) {
        CModelChunk* next = chunk->next; // careful: release moves the record to the free list
        chunk->lifetime -= dt;
        if (chunk->lifetime <= 0.0f) {
            release(chunk);
        }
        chunk = next;
    }
}

void CChunkList::releaseAll() {
    // Each release moves mActive on to the next record, which ends the loop.
    while (mActive) {
        release(mActive);
    }
}

void CChunkList::addToDisplayList(CDisplayList& list) const {
    ProfileScope profile(profileTag_CChunkList_addToDisplayList);
    const int parts = mModel ? mModel->getPartCount() : 0;
    if (!mActive || parts < 1) {
        return;
    }
    // One switch a part for the frame, all off but the piece's own while its node is added.
    bool* enabled = static_cast<bool*>(list.allocUserData(parts));
    // All pieces share this array, so it has to be all false again before the next piece switches
    // its own part on.
    std::fill(enabled, enabled + parts, false);
    const SModelRenderOptions options;
    for (const CModelChunk* chunk = mActive; chunk; chunk = chunk->next) {
        if (chunk->part >= parts) {
            continue; // a collision mesh's piece: it collides but has nothing to draw
        }
        // The part's box centre goes where the level set flies the piece.
        const CBoundingBox3D box = mModel->getPartBoundingBox(chunk->part);
        CXForm centred;
        centred.identity();
        // Moving the box centre to the origin first makes the piece turn about its own middle. A
        // box centred at x = 3 is shifted by -3 before it is turned and placed.
        centred.setTrans(box.center() * -1.0f);
        CXForm placed;
        placed.setupLocalToParent(chunk->position, chunk->orientation);
        list.instance(centred * placed);
        enabled[chunk->part] = true;
        mModel->addToDisplayList(list, enabled, nullptr, box, options);
        enabled[chunk->part] = false;
        // Pairs with the instance call above. The skip for collision pieces comes before both, so
        // the two stay balanced.
        list.instanceRestore();
    }
}

int CChunkList::activeCount() const {
    int count = 0;
    for (CModelChunk* chunk = mActive; chunk; chunk = chunk->next) {
        ++count;
    }
    return count;
}

// ---- CChunkManager ---------------------------------------------------------------------------

void CChunkManager::init() {
    // Lists constructed before keep existing but start over unlinked and empty.
    while (chunkListsHead) {
        CChunkList* list = chunkListsHead;
        chunkListsHead = list->mNextList;
        list->mActive = nullptr;
        list->mNextList = nullptr;
        // Pointing the list at its own field lets its destructor unlink as usual: the write lands
        // in the list itself and does not touch the global chain.
        list->mPrevListLink = &list->mNextList;
    }
    freeListHead = nullptr;
    ourRefusalTimeSet = false;
    for (int i = 0; i < kChunkPoolSize; ++i) {
        CModelChunk* chunk = new (std::nothrow) CModelChunk();
        if (!chunk) {
            gtfoSourceFile = "chunk_list";
            gtfoSourceLine = __LINE__;
            reallyGTFO("CChunkList::initChunkPool - out of memory");
        }
        chunk->part = -1;
        pushFront(freeListHead, chunk);
    }
}

void CChunkManager::process(float dt) {
    for (CChunkList* list = chunkListsHead; list; list = list->mNextList) {
        if (list->mActive) {
            list->processChunks(dt);
        }
    }
}

void CChunkManager::addToDisplayList(CDisplayList& list) {
    ProfileScope profile(profileTag_CChunkManager_addToDisplayList);
    for (const CChunkList* l = chunkListsHead; l; l = l->mNextList) {
        l->addToDisplayList(list);
    }
}

// Gives all active records back to the pool; the lists stay in the chain and can take new chunks.
void CChunkManager::reset() {
    for (CChunkList* list = chunkListsHead; list; list = list->mNextList) {
        list->releaseAll();
    }
}

void CChunkManager::kill() {
    // Only records on the free list are deleted below, so the active ones must be returned first.
    // Afterwards getFreeChunk finds nothing until init fills the pool again.
    reset();
    while (CModelChunk* chunk = freeListHead) {
        unlink(chunk);
        delete chunk;
    }
}

// Walks the whole free list on each call, as no running count is kept.
int CChunkManager::freeChunkCount() const {
    int count = 0;
    for (CModelChunk* chunk = freeListHead; chunk; chunk = chunk->next) {
        ++count;
    }
    return count;
}
