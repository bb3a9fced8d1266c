// Water volumes: a box of water placed in a level (a pool, a basin, a flooded room). The
// surface is a grid of heights run by a damped wave equation; the volume lifts, drags and
// steadies the rigid bodies in it, lets wading characters raise a bow wave and a wake, splashes
// when something falls in fast, ripples when hurt, rises and falls on script conditions, and
// draws itself in one of four render modes with optional refraction and reflection passes.
// CWaterActorBase holds all of it; CWaterActor is the class levels place.
#pragma once

#include "engine/actors/actor.h"
#include "engine/actors/entity_class_registry.h"
#include "engine/actors/eventobj.h"
#include "engine/ground/math/vector.h"
#include "engine/ground/strings/kstring.h"
#include "engine/render/texture_struct.h"

class CCollisionInfo;
class CDisplayList;
class CMaterial;
class CWriter;
struct SDisplayListCallbackInfo;
struct dxBody;

class CWaterActorBase : public CActor {
  public:
    static constexpr int kMinGrid = 8;    // cells a side; sizes are rounded up to multiples of 8
    static constexpr int kMaxGrid = 128;  // cells a side: two grids of it fit a frame's draw data
    static constexpr int kBlockCells = 8; // cells a side of a drawn block
    static constexpr int kMaxFloatingBodies = 800;
    static constexpr int kWaterTextures = 16;

    enum EState : int {
        eStateDown = 0,
        eStateRising = 1,
        eStateUp = 2,
        eStateLowering = 3,
    };
    enum ERenderMode : int {
        eRenderNoBase = 0,
        eRenderAnimatedTexture = 1,
        eRenderMaterial = 2,
        eRenderMaterialOpaque = 3, // the material at the opacity property, no refraction
    };

    // Registration (no factory: levels place CWaterActor) and the property rows.
    ENTITY_CLASS_MEMBERS();
    static int fileVersion;

    CWaterActorBase();
    ~CWaterActorBase() override;
    CEntityClassType* getClassType() const override;
    // Besides the rows: "waterShadow" (one float a cell) and "waterR", "waterG", "waterB".
    bool readPropertyText(const char* key, CInStream& in, String& error) override;
    bool writeText(CWriter& writer, String& error) override;
    bool setup(String& error, CStrList& warnings) override;
    void process(float dt) override;
    void addToDisplayList(CDisplayList& list) override;
    bool collideWithMe(CCollisionInfo& info) override;
    bool getHurt(SDamageInfo& damage) override;

    // Forces on the bodies in the water and the wakes of wading characters.
    virtual void simPhysicsBodiesOnWater(float dt);

    // The force model: lift (when `floats`), drag against the flow and spin damping; false when
    // the body is not in the water. The second float and the time step are not used.
    bool makeBodyFloat(dxBody* body, float unused, float lift, CVector& force, CVector& torque, bool floats, float dt,
                       float flowX, float flowZ);
    // The world height of the water over a world point; false off the grid or outside the
    // height window (5 ft above the box, 20 ft below it).
    bool getWaterHeight(const CVector& point, float* out);
    // (Re)creates the three grids for the current size; nothing when they fit.
    void allocMemory();
    // The height of cell (i, j), wrapped.
    float cell(int i, int j) const { return mCurGrid[wrapIndex(j, maxWaterZ) * maxWaterX + wrapIndex(i, maxWaterX)]; }
    static int wrapIndex(int index, int count);
    static void displayListCallback(SDisplayListCallbackInfo* info);

    // The noise that makes a standing character's cell drift, shared by every volume.
    static float ourNoise;
    static textureStruct waterTex[kWaterTextures];

    // ---- Properties ----
    CVector size{10.0f, 2.0f, 10.0f};
    int maxWaterX = 8;
    int maxWaterZ = 8;
    String materialName;
    int circleFlag = 0;
    int underneathFlag = 0;
    int groundType = 6;
    float waterV = 400.0f;
    float initRandDH = 0.5f;
    float dampen = 0.1f;
    float calmH = 128.0f;
    float flowSpeed = 0.0f;   // stored and saved only
    float flowHeading = 0.0f; // stored and saved only
    int basePassFlag = 0;     // the render mode
    unsigned color = 0x00245240u;
    float opacity = 0.25f;
    int isReflective = 1;
    textureStruct reflectionMap;
    int autogenEnvMaps = 0; // stored and saved only
    int state = eStateDown;
    float heightDelta = 0.0f;
    float timeToMoveUp = 1.0f;
    float timeToMoveDown = 1.0f;
    CEventCondition moveUpCondition;
    CEventCondition moveDownCondition;
    float param = 0.0f; // raise sequence progress, 0 down to 1 up

    // ---- State ----
    float* mCurGrid = nullptr;  // newest heights
    float* mPrevGrid = nullptr; // the heights before
    float* waterShadow = nullptr;
    int32_t mAllocX = 0, mAllocZ = 0;
    float mCellX = 0.0f, mCellZ = 0.0f;
    float mBaseY = 0.0f; // the actor's y with the volume lowered
    float mPrevDt = 1.0f / 30.0f;
    int32_t mAnimFrame = 0; // 0 to 30
    CMaterial* mMaterial = nullptr;

  private:
    void freeGrids();
    void releaseMaterial();
    void stepWaves(float dt);
    void stepRaiseAndLower(float dt);
    // The bow wave and wake of a wading character; `low` is its lowest point in grid
    // coordinates.
    void pushWake(const CVector& low, const CVector& localVelocity, float dt);
};

class CWaterActor : public CWaterActorBase {
  public:
    ENTITY_CLASS_MEMBERS();
    static int fileVersion;
    static CEntity* CreateFunc();
    // Registration with its parent's rows.

    ~CWaterActor() override;
    CEntityClassType* getClassType() const override;
};
