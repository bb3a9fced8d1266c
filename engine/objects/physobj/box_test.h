// The box test: fills a region of the level with free rigid bodies (500 boxes by default, or a
// mix of five shapes) at seeded positions, draws them in one batch, keeps them awake, pushes
// them when damaged, and lets scripts swing world gravity round in a vertical plane.
#pragma once

#include "engine/actors/actor.h"
#include "engine/media/sound/sound_classes.h"
#include "engine/render/model_instance.h"

class CGeomContainer;
class CMaterial;
class CMesh;
struct dxBody;

extern int gravityHack; // 0 gravity left alone, 2 a swing requested, 1 swinging
extern int gravityDir;  // 0 the swing plane is x-y, otherwise y-z
extern const char* const kGravityShiftSoundName1;
extern const char* const kGravityShiftSoundName2;

// The per-record drawing data of one batch: the owner and count, then per record a transform,
// then the meshes, then the materials.
struct SBoxTestDrawData {
    CActor* owner;
    int count;
};
// Bytes of drawing data for `count` records.
int boxTestDrawDataSize(int count);

class CBoxTest : public CActor {
  public:
    class CBox {
      public:
        CBox() = default;
        ~CBox();
        CBox(const CBox&) = delete;
        CBox& operator=(const CBox&) = delete;
        void swap(CBox& other);

        int kind = 0; // 0 box, 1 sphere, 2 capsule, 3 cylinder, 4 rectangle
        dxBody* body = nullptr;
        CGeomContainer* geoms = nullptr;
        CVector cogOffset{0.0f, 0.0f, 0.0f};
    };

    CBoxTest();
    ~CBoxTest() override;

    CEntityClassType* getClassType() const override { return &registryEntry; }
    void onEnabled(bool on) override;
    bool setup(String& error, CStrList& warnings) override;
    void process(float dt) override;
    void prepareRender(bool prepare) override;
    void addToDisplayList(CDisplayList& list) override;
    bool collideWithMe(CCollisionInfo& query) override;
    bool getHurt(SDamageInfo& damage) override;

    bool setupStuff();
    void computeBoundingBox();
    void freeStack();
    CDisplayListNode* addBatchToDisplayList(CDisplayList& list);
    static void displayListCallback(SDisplayListCallbackInfo* info);
    // The swing's step: advances the angle by dt and sets gravity; `previous` gets the angle before.
    static void swingGravity(float dt, float* previous);

    static CEntity* CreateFunc();
    ENTITY_CLASS_MEMBERS();
    static int fileVersion;
    static float grav; // the swing angle, radians

    CModelInstance modelInstance;
    bool useMultipleTypes;
    CModelInstance sphereModelInstance;
    CModelInstance capsuleModelInstance;
    CModelInstance cylinderModelInstance;
    CModelInstance rectangleModelInstance;
    CBox* boxes;
    int boxCount;
    CVector size;
    bool castShadows;
    HSound gravityShiftSound1;
    HSound gravityShiftSound2;

  private:
    const CModelInstance& modelOfKind(int kind) const;
};

void CBoxTest_messWithGravity_proxy(void* block);
void CBoxTest_messWithGravity2_proxy(void* block);
