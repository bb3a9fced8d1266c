// Debris chunks: the bookkeeping of the pieces that breakable objects shed. One fixed pool of
// 300 records shared by every model, one chunk list per model that can shed parts, and the
// per-frame expiry of chunks whose lifetime has run out. The moving, colliding piece itself is
// made by the level set, which keeps its own ring of debris slots and writes each piece's place
// into its record; the set's drawing draws the records' model parts there.
#pragma once

#include "engine/ground/math/vector.h"

class CDisplayList;
class CModel;

constexpr int kChunkPoolSize = 300;

// One pooled record; the level set receives it as its model chunk.
struct CModelChunk {
    int part; // model part index, -1 while free
    CVector position;
    CEulerAngles orientation;
    float lifetime; // seconds left
    CModelChunk* next;
    CModelChunk** prevLink; // the link that points at this record
};

class CChunkList {
  public:
    // Links the list at the head of every list's chain.
    CChunkList();
    // Gives its active records back to the pool and unlinks itself.
    ~CChunkList();
    CChunkList(const CChunkList&) = delete;
    CChunkList& operator=(const CChunkList&) = delete;

    void setup(const CModel* model);
    // A flying piece of part `part` (a render part or a collision mesh of the model), sized by
    // the part's box and launched in the level set; false when the list has no model, the model
    // has no such part or the pool is empty.
    bool addChunk(int part, const CVector& position, const CEulerAngles& orientation, const CVector& velocity,
                  float lifetime);
    // A node for the model part of every active record, its box centred where the record says.
    void addToDisplayList(CDisplayList& list) const;

    // Subtracts dt from every active lifetime and gives expired records (0 or less) back.
    void processChunks(float dt);
    // Gives every active record back.
    void releaseAll();
    int activeCount() const;

    const CModel* mModel;
    bool mFlag;
    CVector mCentre; // of the chunks, set by the first one added to an empty list
    float mRadius;
    CModelChunk* mActive;
    CChunkList* mNextList;
    CChunkList** mPrevListLink;
};

class CChunkManager {
  public:
    // Empties the pool and the lists' chain, then makes the 300 records.
    void init();
    // Gives every active record back, then deletes all records.
    void kill();
    // Once a frame: expires chunks on every list that has any.
    void process(float dt);
    // Gives every active record of every list back.
    void reset();
    // The pieces of every list, for the level set's drawing.
    void addToDisplayList(CDisplayList& list);
    int freeChunkCount() const;
};

// The first free record, or null; refusals are reported at most once a second.
CModelChunk* getFreeChunk();

extern CChunkManager* gChunks;
