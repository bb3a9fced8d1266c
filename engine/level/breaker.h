// Breakers: named groups of room parts that take damage, show other pieces as the damage
// grows, throw their pieces as debris and finally break. Loaded with the level set, which owns
// them and binds their script events.
#pragma once

#include "engine/actors/eventobj.h"
#include "engine/ground/math/bbox.h"
#include "engine/ground/math/vector.h"
#include "engine/ground/math/xform.h"
#include "engine/media/sound/sound_classes.h"

#include <cstdint>

class CSetReader;
class SDamageInfo;

struct CBreakerProperties {
    CBreakerProperties();
    bool loadBinary(CSetReader& in);

    float maxHitPoints;
    float damageThreshold;
    float weightInLbs;
    CEventCommand onGetHurt;
    CEventCommand onBroken;
    char breakSoundName[64];
    char breakEffectName[64];
    char crumbleSoundName[64];
    int32_t reservedValue;
    HSound breakSound;   // cached from breakSoundName at load
    HSound crumbleSound; // cached from crumbleSoundName at load
};

struct SBreakerLogicalPart {
    int kind; // 1 whole, 2 damage level, 3 remains, 4 crumbling, 5 break-away, 6 always shown
    int level;
    int state; // 0 hidden, 1 shown in place, 2 launched as a debris chunk
    CXForm xform;
    CEulerAngles orient;
    CVector pos;
    CVector size;
};

struct SBreakerPartLink {
    int16_t logicalPart;
    int16_t room;
    int16_t partRef; // bit 15: collision part; bits 0..14 the part index
};

class CBreaker {
  public:
    static constexpr int kVersion = 11;
    static constexpr int kPropertiesVersion = 3;

    CBreaker();
    ~CBreaker();
    CBreaker(const CBreaker&) = delete;
    CBreaker& operator=(const CBreaker&) = delete;

    static void initClass();

    // One breaker record; false with the reader's message when it is damaged.
    bool loadBinary(CSetReader& in);
    void allocPartLists(int logicalCount, int linkCount);
    // Every link's room and part must exist in the loaded rooms.
    bool checkLinks(CSetReader& in) const;
    bool getHurt(SDamageInfo& damage);
    void setPartStatus();
    void resetState();
    void slamDamageLevelStuff();
    void setCurrentDamage(float amount);
    void setMasterEnableSwitch(bool on);
    // Caches the break effect, when there is one.
    void cache();
    // The memory of the breaker and its pieces; *total also counts the part links.
    int getMemoryUsage(int* total) const;

    char name[32];
    CBreakerProperties properties;
    int lastAttackId;
    int32_t reservedIndex;
    CBoundingBox3D bounds;
    CEulerAngles orient;
    SBreakerLogicalPart* logicalParts;
    int numLogicalParts;
    SBreakerPartLink* partLinks;
    int numPartLinks;
    int damageLevelCount;
    float currentDamage;
    bool broken;
    int damageLevel;
    bool masterEnableSwitch;
    bool hasWholePart;

  private:
    void applyLevelRule();
};
