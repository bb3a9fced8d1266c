// CGlass: a breakable pane of glass. Whole, it is a thin textured rectangle with a reflection
// layer, solid to bodies through one box geom and to queries through its bounds. Damage, a
// contact or the script's shatter breaks it into a spider web of flat pieces around the impact:
// pieces away from the frame fly out, spin and fall as the crack front reaches them, pieces cut
// by the frame hang and drop one at a time; a piece that lands after a long fall bursts. All
// panes share one pool of 128 pieces, recycled oldest first.
#pragma once

#include "engine/actors/actor.h"
#include "engine/actors/entity_class_registry.h"
#include "engine/actors/eventobj.h"
#include "engine/ground/math/vector.h"
#include "engine/ground/strings/kstring.h"
#include "engine/media/sound/sound_classes.h"
#include "engine/render/texture_struct.h"
#include "engine/render/vertex_types.h"
#include "engine/services/time/time_factors.h"

#include <cstdint>

class CGlass;
class dxGeom;
struct SDisplayListCallbackInfo;

// A candidate polygon while the web is clipped to the pane: each of the four border passes can
// add a corner, so it has room for 8 although a kept piece has at most 6.
struct SGlassPolygon {
    static constexpr int kMaxVerts = 8;

    // This polygon becomes `src` clipped against one border line (Sutherland-Hodgman); a
    // crossing sets `edge`.
    void clipLeft(const SGlassPolygon& src, float limit);
    void clipRight(const SGlassPolygon& src, float limit);
    void clipTop(const SGlassPolygon& src, float limit);
    void clipBot(const SGlassPolygon& src, float limit);

    int numVerts;
    CVector verts[kMaxVerts]; // pane frame, z = 0, in order around the polygon
    int edge;                 // non-zero when a pane border cut it
};

// One piece: a plain record, zero-filled when made.
struct SPiece {
    static constexpr int kMaxVerts = 6;

    // Takes the polygon (3 to 6 corners) and starts a fresh motion state; startDist, life, next
    // and owner stay as they were.
    void push(const SGlassPolygon& src, const CGlass* pane);
    // Front and back drawing vertices from the polygon and the pane size.
    void computeVertexList(const CVector& size);
    // Moves the piece; false once it has died.
    bool process(float dt, float clock);
    // Draws both faces; other than 3 to 6 corners is a fatal stop.
    void render(float opacity) const;

    int numVerts;
    CVector verts[kMaxVerts];               // pane frame, z = 0
    SVertexBasis vertexList[2 * kMaxVerts]; // 0..n-1 front, n..2n-1 back
    CVector startWorldPos;                  // world centroid when made
    CVector pos;                            // centroid, pane frame
    CEulerAngles orient;                    // about the centroid, pane frame
    CVector vel;                            // pane frame
    CEulerAngles angVel;
    CVector accel; // gravity in the pane frame
    int edge;
    float startDist; // the piece waits until the crack front passes this distance
    float life;      // seconds
    SPiece* next;
    CGlass* owner; // null: a free pool slot
};

class CGlass : public CActor {
  public:
    static constexpr int kPoolSize = 128;
    static constexpr int kRings = 16;
    static constexpr int kSpokes = 24;
    static constexpr int kBurstSlots = 5;

    CGlass();
    ~CGlass() override;

    CEntityClassType* getClassType() const override { return &registryEntry; }
    bool writeText(CWriter& writer, String& error) override;
    // "glassSize" (a vector); every other key goes to the base.
    bool readPropertyText(const char* key, CInStream& in, String& error) override;
    void onEnabled(bool on) override;
    void setPos(const CVector* pos, const CMatrix* matrix) override;
    bool setup(String& error, CStrList& warnings) override;
    void process(float dt) override;
    void stopProcessing(EStopProcessingReason reason) override;
    void addToDisplayList(CDisplayList& list) override;
    bool collideWithMe(CCollisionInfo& query) override;
    bool getHurt(SDamageInfo& damage) override;
    bool convertCollisionToDamage(int count, SCollisionNotify* reports) override;
    bool isAIObstacle(CActor* asker) override;
    // Destroys the geom.
    virtual void freeMemory();

    // Breaks the pane at a world point; nothing when it is broken already.
    void shatter(const CVector* wPos);
    bool isBroken() const { return shattered != 0; }
    // Builds the crack web around a point of the pane's frame and makes its pieces.
    void spider(CVector* localImpact);
    // Unlinks a piece from whichever list of this pane holds it; fatal when neither does.
    void removePiece(SPiece* piece);
    SPiece* getActiveList() const { return activeList; }
    SPiece* getWaitingList() const { return waitingList; }

    static void glassRenderCallbackGen2(SDisplayListCallbackInfo* info);
    // Every slot free and the next one 0: done when the first pane of a level is made and
    // after the last one goes, never by a pane's set-up.
    static void resetPiecePool();

    static CEntity* CreateFunc();
    ENTITY_CLASS_MEMBERS();
    static int fileVersion;

    // Shared by every pane.
    static SPiece pieceList[kPoolSize];
    static int nextPiece;
    static CVector spiderVertex[kRings][kSpokes];
    static int partEffectArray[kBurstSlots];
    static HSoundInstance soundEffectArray[kBurstSlots];
    static const char* const kBreakSoundName;

    CVector glassSize; // width, height, thickness (setup forces 0.1)
    String materialName;
    textureStruct glassTexture;
    textureStruct reflectionMap;
    float opacity;
    int shattered;
    int mirrorFlag;
    CEventCondition breakableCondition;
    CEventCommand eventToRaiseWhenBroken;
    int reflectInEditor;
    String shardFxName;
    CLocalTimeFactor timeFactor;
    SPiece* activeList;
    SPiece* waitingList;
    HSound breakSound;
    HSound landSound;
    HSoundInstance breakSoundInstance;
    String breakWavName;
    int breakOnCharCollision;
    float floorHeight;
    float shatterClock; // ft of crack front since the break
    float releaseTimer;
    dxGeom* geom;
    int obsType; // 1 hit by obstacle queries, 3 an AI obstacle

  private:
    // Gives every piece it still owns back to the pool.
    void releasePieces();
    // The geom at the middle of the pane with the actor's rotation.
    void placeGeom();
    static int livePanes;
};

void CGlass_kelvo_shatter_proxy(void* block);
void CGlass_isBroken_proxy(void* block);
