// The tuning record of a physics object or of one of its components: sounds, effects, gib
// chance, collision damage and gravity scale, and a flags word. Records are stored at the end of
// a physics definition file and cached with it.
#pragma once

#include "engine/ground/strings/kstring.h"
#include "engine/media/sound/sound_classes.h"

#include <cstdint>

class CInStream;
class CStrList;

constexpr int kPhysPropsBaseBinaryVersion = 1;
constexpr int kPhysPropsBinaryVersion = 1;

// Bits of the flags word.
constexpr uint32_t kPhysPropsDrawExtraPass = 0x2; // draw test with pass flags 0x807
constexpr uint32_t kPhysPropsExplode = 0x4;
constexpr uint32_t kPhysPropsRandomGibs = 0x8;
constexpr uint32_t kPhysPropsShatter = 0x10;
constexpr uint32_t kPhysPropsBodyObjectFlag = 0x20;

class CPhysicsObjectPropertiesBase {
  public:
    CPhysicsObjectPropertiesBase();
    virtual ~CPhysicsObjectPropertiesBase();
    virtual void setDefaults();
    // False when the stream ends first.
    virtual bool loadBinary(CInStream& stream);
    virtual bool cache(String& error, CStrList& warnings);

    float extraFloat1;
    float gibChance;
    String breakSoundName;
    String deathEffectName;
    String slideSoundName;
    String rollSoundName;
    String impactSoundName;
    String secondEffectName;
    HSound breakSound;
    HSound slideSound;
    HSound rollSound;
    HSound impactSound;
    float collisionDamageThreshold; // collision damage is the impact damage minus this
    float collisionDamageScale;     // above 0 the object wants contact callbacks
    float gravityScale;
    uint32_t flags;
};

class CPhysicsObjectProperties : public CPhysicsObjectPropertiesBase {
  public:
    CPhysicsObjectProperties();
    ~CPhysicsObjectProperties() override;
    void setDefaults() override;
    bool loadBinary(CInStream& stream) override;
    bool cache(String& error, CStrList& warnings) override;

    float firstHitThreshold; // hits to an undamaged object are summed until they exceed this
    String extraEffectName;
    float extraFloat2;
    String extraName;
    float extraFloat3;
    int32_t extraInt;
};
