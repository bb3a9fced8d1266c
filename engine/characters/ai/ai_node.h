// CAINode: an invisible spot in a level where a character can stand and play animations, be
// prompted with a context text, and tell the level script that it arrived, signalled or
// completed. The node says which characters may use it (by class, name pattern, heroes) and
// stays unavailable while a character uses it or another crowds it, and for an idle time after a
// use.
#pragma once

#include "engine/actors/actor.h"
#include "engine/actors/entity_class_registry.h"
#include "engine/actors/entity_handle.h"
#include "engine/actors/eventobj.h"
#include "engine/ground/strings/kstring.h"

class CCharacter;
class CSkeleton;
struct CDialogDatabaseEntry;

class CAINode : public CActor {
  public:
    static constexpr int kMaxAnis = 7;
    static constexpr int kNamesPerAni = 4;
    // mNodeState values.
    static constexpr int kStateFree = 0;
    static constexpr int kStateInUse = 2;
    static constexpr int kStateCoolingDown = 3;

    CAINode();
    ~CAINode() override;
    static CEntity* CreateFunc();

    CEntityClassType* getClassType() const override { return &registryEntry; }
    // The actor's text, then the animation block.
    bool writeText(CWriter& writer, String& error) override;
    bool readBlockText(const char* tag, CReader& reader, String& error) override;
    void onEnabled(bool on) override;
    // Not drawn and not collidable; a tag without a dialog entry is only reported.
    bool setup(String& error, CStrList& warnings) override;
    void process(float dt) override;
    CVector getLookAtPoint() override;
    virtual bool renderTransparent() const { return false; }

    bool isAvailable(const CCharacter* character) const;
    // A node in use is left alone; otherwise freed at once or after idleTime.
    void release(bool coolDown);
    // A character takes the node: in use (state 2), so that no one else can take it and no
    // release but the user's own gives it up.
    void claim(CCharacter* user);
    // The user gives the node up: out of use, then released as release would (freed at once, or
    // after idleTime).
    void giveBack(bool coolDown);
    // The arrival event (when it names a function), with the node and the character.
    void arrivalNotify(CCharacter* character);
    void completionNotify(CCharacter* character);
    void animationSignalNotify(CCharacter* character, const char* text);
    // The seven slots' identifiers in turn, whatever numAnis says.
    int getNextAni();
    // Each slot's identifier: the first of its four names the skeleton has (-1 when none has),
    // and getNextAni starts again from slot 0. The number of slots that found an animation.
    int resolveAnimations(const CSkeleton& skeleton);
    // Prompts an approaching hero and marks the node for the editor tools.
    void processProximity(float dt);

    ENTITY_CLASS_MEMBERS();
    static int fileVersion;

    // ---- Properties --------------------------------------------------------------------------
    float idleTime;
    String allowedClasses;
    String filterBaseName;
    int heroCanUseMeFlag;
    String contextDisplayTag;
    CEventCommand arrivalEvent;
    CEventCommand completionEvent;
    CEventCommand enRouteEvent;
    CEventCommand animationSignalEvent;

    // ---- State -------------------------------------------------------------------------------
    int mNodeState;
    float mCoolDownTimer;
    const CDialogDatabaseEntry* mContextEntry; // not owned
    int mAnimationIds[kMaxAnis];
    int mNextAni;
    int numAnis;
    String animationNames[kMaxAnis][kNamesPerAni];
    // The character that claimed the node (state 2). A user that is gone, or that let the node
    // go without giving it back (its set-up starting afresh), frees it at the node's next frame.
    CEntityHandle<CCharacter> mUser;

  private:
    void callWithNodeAndCharacter(const CEventCommand& event, CCharacter* character, const char* text);
};
