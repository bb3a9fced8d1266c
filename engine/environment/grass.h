// CGrass: a patch of grass. Copies of one small model ("blades") scattered over a rectangle
// around the actor at random headings. The first time the patch is seen each blade is dropped
// onto the ground with a vertical ray; blades that find no ground, or ground too steep, go.
// After that the blades stay put. All blades are one display-list node and one mesh-render call.
#pragma once

#include "engine/actors/actor.h"
#include "engine/actors/entity_class_registry.h"
#include "engine/ground/math/matrix.h"
#include "engine/ground/math/vector.h"
#include "engine/ground/strings/kvarray.h"
#include "engine/render/model_instance.h"

struct SDisplayListCallbackInfo;

class CGrass : public CActor {
  public:
    // One blade.
    struct SGrass {
        CVector pos;    // actor frame
        CMatrix orient; // heading only
    };

    static constexpr float kMinGroundNormalY = 0.9f; // steeper ground loses its blade

    CGrass();
    ~CGrass() override;

    CEntityClassType* getClassType() const override { return &registryEntry; }
    int getMemorySizeInBytes() const override;
    bool setup(String& error, CStrList& warnings) override;
    // Places the blades on the first visible frame; a patch left without blades disables itself.
    void process(float dt) override;
    void addToDisplayList(CDisplayList& list) override;
    bool collideWithMe(CCollisionInfo& query) override;
    static void displayListCallback(SDisplayListCallbackInfo* info);

    static CEntity* CreateFunc();
    ENTITY_CLASS_MEMBERS();
    static int fileVersion;

    CVector size; // x, z: extent around the actor; y: the ground rays' reach above and below
    int pieceCount;
    CModelInstance modelInstance;
    bool placed;
    Array<SGrass> blades;

  private:
    void placeBlades();
};
