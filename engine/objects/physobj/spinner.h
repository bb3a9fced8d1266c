// The spinner: an actor that turns its model about one axis at a set speed by moving itself every
// frame, so that what is attached to it or rests on it turns along. Scripts switch the spin on
// and off; the speed eases up and down over set times.
#pragma once

#include "engine/actors/actor.h"
#include "engine/media/sound/sound_classes.h"
#include "engine/render/model_instance.h"
#include "engine/render/texture_struct.h"

class CModel;

// Tests a query against one collision part of a model at the actor's pose (the part's matrix at
// `frame`); a hit is merged into the query with the ground type. With a reject box (the actor's
// local box) a query that cannot touch it is not tested.
bool collideWithModelCollisionPart(CActor& actor, CCollisionInfo& query, const CModel& model, int part, float frame,
                                   int groundType, const CBoundingBox3D* rejectBox);

class CSpinner : public CActor {
  public:
    CSpinner();
    ~CSpinner() override;

    CEntityClassType* getClassType() const override { return &registryEntry; }
    bool setup(String& error, CStrList& warnings) override;
    void process(float dt) override;
    void addToDisplayList(CDisplayList& list) override;
    bool collideWithMe(CCollisionInfo& query) override;

    virtual CVector getPivotPoint();
    virtual CVector getAngularVel();

    void enableSpin(bool enable);

    static CEntity* CreateFunc();
    ENTITY_CLASS_MEMBERS();
    static int fileVersion;

    int modelType; // 0 drawn, 1 collision only, 2 none
    CModelInstance modelInstance;
    String spinUpWavName;
    String loopWavName;
    String spinDownWavName;
    HSound loopSound;
    HSound spinUpSound;
    HSound spinDownSound;
    HSoundInstance loopSoundInstance;
    HSoundInstance spinUpSoundInstance;
    HSoundInstance spinDownSoundInstance;
    int axisOfRotationType; // 0 quaternion about the base, 1 Euler sum, 2 axis turned by the parent
    CVector axisOfRotation;
    float rpm;
    float currentRpm;
    int spinState; // 0 stopped, 1 spinning up, 2 at speed, 3 spinning down
    float spinUpTime;
    float spinDownTime;
    float spinTimer;
    int groundType;
    int plotInShadowFlag;
    int collisionType; // 0 none, 1 box, 2 the model's collision part
    int collisionPartIndex;
    int emitLight;
    textureStruct spotTex;
    float spotFOV;
    int blendMode;
    float spinAngle; // radians in [-pi, pi]
    CEulerAngles baseEulerAngles;

  private:
    CVector worldAxis() const;
};

void CSpinner_getRPM_proxy(void* block);
void CSpinner_setRPM_proxy(void* block);
void CSpinner_getAxisOfRotation_proxy(void* block);
void CSpinner_setAxisOfRotation_proxy(void* block);
void CSpinner_enableSpin_proxy(void* block);
