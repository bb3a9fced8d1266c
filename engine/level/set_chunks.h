// Debris chunks of the level set: one ring of 512 slots for the pieces breakers and breakable
// models throw. A piece larger than 2 ft across flies as a rigid body in the physics chunk
// world; a smaller one flies as a ballistic particle that predicts its next impact with one
// world query per bounce.
#pragma once

#include "engine/ground/math/bbox.h"
#include "engine/ground/math/vector.h"
#include "engine/ground/math/xform.h"
#include "engine/services/time/time_factors.h"

class CBreaker;
struct CModelChunk;
struct dxBody;
class dxGeom;

constexpr int kSetChunkSlots = 512;

class CChunkable : public CLocalTimeFactor {
  public:
    CChunkable();
    ~CChunkable();
    CChunkable(const CChunkable&) = delete;
    CChunkable& operator=(const CChunkable&) = delete;

    // Advances the chunk; false when it has ended.
    bool process(float dt);
    void release();
    void predictImpact();

    CVector pos;
    CEulerAngles orient;
    CVector vel;
    CVector acc;
    CVector angVel;
    CVector impactNormal;
    float impactTime;
    float spinWeights[3];
    float impactDist;
    dxBody* body;
    dxGeom* geom;
    CBoundingBox3D localBox;
    CXForm pieceFromWorld;
    CXForm simToWorld;
    CBreaker* breaker;
    int pieceIndex;
    CModelChunk* modelChunk;
    float life;
    bool settling;

  private:
    bool processParticle(float tau, bool& ended);
    // Turns the orientation part of the way (tau of the time left to the impact) toward lying
    // with the thinnest axis along the impact normal.
    void settleToward(float tau);
    void hidePiece();
    void updatePiece();
};

// Read by tests and tools.
CChunkable* setChunkSlot(int index);
int setChunkActiveCount();
int setChunkNextSlot();
