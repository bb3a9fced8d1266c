// The actor base: everything placed in a level (props, characters, triggers, lights, game
// types) is a CActorBase. It holds what every such object has (a unique name, a pose, bounds,
// BSP bookkeeping, attachment and resting links, a damage hook, the process flags) and defines
// the virtual interface through which the engine sets actors up, enables them, processes them
// each frame, draws, collides with, damages and saves them.
#pragma once

#include "engine/actors/entity.h"
#include "engine/actors/eventobj.h"
#include "engine/actors/replication.h"
#include "engine/ground/math/bbox.h"
#include "engine/ground/math/matrix.h"
#include "engine/ground/math/vector.h"
#include "engine/ground/math/xform.h"
#include "engine/ground/strings/kstring.h"
#include "engine/render/render_stats.h"

class CActor;
class CBreaker;
class CCollisionInfo;
class CDevMenuNode;
class CDisplayList;
class CInStream;
class CModel;
class CModelInstance;
class CDeformableModelInstance;
class COutStream;
class CStrList;
class SDamageInfo;
class CEventCommand;
struct SCollisionNotify;
struct SDisplayListCallbackInfo;
class CDisplayListNode;
struct dxJointContactGroup;
struct SRestingOnActorNotify;
struct dxBody;
enum EMipDemand : int;

// Actor flag bits (actorFlags).
constexpr unsigned kActorFlag_Draws = 0x1;
constexpr unsigned kActorFlag_Collidable = 0x4;
constexpr unsigned kActorFlag_ProcessCandidate = 0x8;
constexpr unsigned kActorFlag_Processes = 0x10;
constexpr unsigned kActorFlag_BodyMoved = 0x20;
constexpr unsigned kActorFlag_Transient = 0x40;
constexpr unsigned kActorFlag_CinematControl = 0x80;
constexpr unsigned kActorFlag_NoCull = 0x100;
constexpr unsigned kActorFlag_AlwaysVisible = 0x200;

// createStatus words: magic values, so a stray write is not mistaken for a state.
constexpr int kCreateStatusEnabled = 0x78A123;
constexpr int kCreateStatusDisabled = 0x6F3874E;
constexpr int kCreateStatusDeleted = 0x495FD67;

// Why an actor stops processing (the base ignores it): 0 when disabled, 2 when the process list
// drops it.
enum EStopProcessingReason : int {
    eStopProcessingDisabled = 0,
    eStopProcessingOutOfRange = 2,
};

class CActorBase : public CEntity {
  public:
    // The last values of the replicated pose, and the replicated teleport.
    class Cpos_NetHistory : public CNetworkHistoryOf<CVector> {
      public:
        float timeSinceSent = 0.0f; // seconds since the value was last sent
    };
    class Corient_NetHistory : public CNetworkHistoryOf<CEulerAngles> {
      public:
        float timeSinceSent = 0.0f;
    };
    // Payload: the target position, then the nine body-matrix elements row by row.
    class CRPC_warpTo : public CRPC {
      public:
        static constexpr int kPayloadBytes = 48;
        explicit CRPC_warpTo(CActorBase* actor) : payload{}, owner(actor) {}
        void unpack_exec_local(void* data) override;
        void pack(const CVector& pos, const CMatrix& matrix);
        // True when every value is finite and the matrix a proper rotation: physical actors
        // refuse other payloads, which would put their body at infinity or shear it.
        static bool isSoundPose(const float* payload);
        float payload[12];
        CActorBase* owner;
    };

    static constexpr int kMaxBspRooms = 8;
    static constexpr int kNameLength = 32;

    CActorBase();

    // ---- Virtual operations -------------------------
    CEntityClassType* getClassType() const override;
    bool readPropertyText(const char* key, CInStream& in, String& error) override;
    bool writePropertyText(const char* key, COutStream& out, String& error) override;
    ~CActorBase() override = 0;
    virtual void onEnabled(bool on);
    virtual void setPos(const CVector* pos, const CMatrix* matrix);
    virtual void warpTo(const CVector& pos, const CMatrix& matrix);
    virtual void freeHardware();
    virtual bool allocHardware(String& error, CStrList& warnings);
    virtual bool setup(String& error, CStrList& warnings);
    virtual void process(float dt);
    virtual void processAutonomy(float dt);
    virtual void processInterpolation(float dt);
    virtual void startProcessing();
    virtual void stopProcessing(EStopProcessingReason reason);
    virtual int getDefaultProcessPriority() const;
    virtual void beginCinematControl();
    virtual void endCinematControl();
    virtual void onCinematApplied();
    virtual int getLocalPlayerIndex() const;
    virtual void setLocalPlayerIndex(int index);
    virtual void prepareRender(bool prepare);
    virtual void setMipDemand(EMipDemand demand);
    virtual void addToDisplayList(CDisplayList& list);
    virtual void basicDisplayListCallback(SDisplayListCallbackInfo* info, void* data);
    virtual float getFloorHeight();
    virtual bool collideWithMe(CCollisionInfo& info);
    virtual void collisionNotify(int count, SCollisionNotify* reports);
    virtual bool getHurt(SDamageInfo& damage);
    virtual bool computeCollisionResponse(const SCollisionNotify& report, CVector* impulse);
    virtual bool convertDamageToCollision(SDamageInfo& damage);
    virtual bool convertCollisionToDamage(int count, SCollisionNotify* reports);
    virtual bool isAIObstacle(CActor* asker);
    virtual void notifySetGeometryChanged(const CVector& centre, float radius);
    virtual void notifyYouHurtMe(CActor* victim, const SDamageInfo& damage);
    virtual void notifyYouHurtMe(CBreaker* victim, const SDamageInfo& damage);
    virtual void addDebugVars(CDevMenuNode* node);
    virtual void startBeingCarried(CActor* carrier);
    virtual void stopBeingCarried(CVector* velocity);
    virtual void stopCarryingObject(CActor* object, CVector* velocity);
    virtual const char* getTagNameForCarryHand(int hand);
    virtual void attachActor(CActor* child);
    virtual void attachNotify();
    virtual void detachNotify(CActor* child);
    virtual void attachParentMovedNotify(const CXForm& parentToWorld);
    virtual void restOnActor(CActor* support, int part);
    virtual void stopRestingOnActor();
    virtual void restingOnActorNotify(SRestingOnActorNotify& notification);
    virtual int getSaveStateSize();
    virtual void saveState(COutStream& out);
    virtual bool loadState(CInStream& in, String& error);
    virtual dxBody* getODEBody(CVector* point);
    virtual CVector getBodyCog();
    virtual CVector getAngularVelocity();
    virtual CVector getPointVelocity(const CVector& wPoint);
    virtual float getMass();
    virtual void setInertialVelocity(const CVector& velocity);
    virtual void receiveImpulseForce(const CVector& impulse, const CVector* wPoint);
    virtual CVector getLookAtPoint();
    virtual int getAimPointList(CVector* out);
    virtual bool isMoving();
    virtual CVector getFocusPoint();
    virtual void debugAimPoints();
    virtual bool callEventCommandPassingThis(const CEventCommand& command);
    virtual bool callEventConditionPassingThis(const CEventCondition& condition);
    virtual bool getTagToBodyMatrix(const char* tag, CXForm* out);
    virtual void* getModelInstancePtr();
    virtual void* getDFMInstancePtr();
    virtual void deleteThis();
    virtual int startTrackedEffect(const char* name);
    virtual void attachToActor(CActor* parent);
    virtual void detachMe();
    virtual CActor* whoIsCarryingMe();
    virtual bool isHidden() const;
    virtual CVector getInertialVelocity();
    virtual void positionAttachedActors();
    virtual int startSfxTracked(const char* name);
    virtual void setProcessRadius(float radius);

    // ---- Non-virtual operations --------------------------------------------------------------
    // Drawing: the actor's local-to-world on the display list's instance stack (the caller
    // pops it), and a node whose callback is basicDisplayListCallback with the data (a copy of
    // `size` bytes when size is 1 or more, else the pointer itself). Null when not added.
    void instance(CDisplayList& list) const;
    CDisplayListNode* addBasicCallbackToDisplayList(CDisplayList& list, int flags, int size, void* data,
                                                    bool trivialReject);
    // The immediate-mode renderer at the actor's pose, and back.
    void instance() const;
    void instanceRestore() const;
    // Drawn within the last `frames` frames.
    bool wasVisible(int frames) const;
    void addMyBoxToDisplayList(CDisplayList& list, unsigned int argb);
    // The first aim point in world space, else the bounds centre.
    CVector getWTargetPos();

    // Collision kernels that derived classes call from collideWithMe.
    bool collideWithMyBoundingBox(CCollisionInfo& query);
    bool collideWithMyModelCollisionMeshes(CCollisionInfo& query, const CModelInstance& model);
    bool collideWithMySkeletalModel(CCollisionInfo& query, const CDeformableModelInstance& model);
    // The contact callback actor classes install on their rigid geoms: queues one report per
    // contact with the game.
    static void standardActorODEContactNotify(void* actor, const dxJointContactGroup* group);

    // setup with the state bookkeeping: failure leaves setupState -1 and the 6-foot cube bounds.
    bool setupGracefully(String& error, CStrList& warnings);
    // The same, fatal on failure.
    void setupUngracefully();
    // Asks the game to enable or disable the actor.
    void enable(bool on);
    bool isEnabled() const { return createStatus == kCreateStatusEnabled; }

    // Moves to the angles' matrix; when the body matrix is that matrix, the given angles stand
    // as the orientation. No angles: the position alone.
    void setPosEulerAngles(const CVector* pos, const CEulerAngles* angles);
    // Teleports through warpTo, with the same angle rule.
    void warpToEulerAngles(const CVector& pos, const CEulerAngles& angles);
    void warpToObjectToWorld(const CXForm& objectToWorld);
    // Riders keep their pose relative to this actor (kind-1 notifications), or are all
    // released when actors may not rest on it.
    void notifyActorsRestingOnMeThatIMoved(const CVector& oldPos, const CMatrix& oldMatrix);

    // Stores the local bounds (each axis at least 0.01 wide) and derives the sphere and centre.
    void setBoundingBox(const CBoundingBox3D& box);

    // Attaches the child to a model tag of this actor (identity relative transform when the tag
    // cannot be found).
    void attachActorToTag(CActor* child, const char* tag, bool useCurrentRelativePosition);

    // The intrusive actor list: both keep nextInList and listLink consistent.
    void addToEndOfList(CActor** head);
    void detachFromList();

    const char* getName() const { return name; }
    // The bounds in the actor's own frame.
    const CBoundingBox3D& getBoundingBox() const { return boundingBox; }
    // The actor after this one in the level's actor list.
    CActor* getNextActorInSituation() const { return nextInList; }

    // Into and out of the level set's BSP; leaving resets the bookkeeping.
    void insertIntoBsp();
    void removeFromBsp();
    // Re-files only an actor that is in the BSP.
    void reinsertIntoBsp();

    static void initProperties();
    // The member natives of the script class.
    static void initClass_IMPL();
    ENTITY_CLASS_MEMBERS();
    static int fileVersion;
    // Row indexes of the replicated pose, for marking them dirty.
    static int posPropertyIndex;
    static int orientPropertyIndex;
    static int warpToPropertyIndex;

    char name[kNameLength];
    int levelSection;
    unsigned actorFlags;
    int createStatus;
    CVector pos;
    Cpos_NetHistory posHistory;
    CEulerAngles orient; // radians
    Corient_NetHistory orientHistory;
    CMatrix bodyMatrix; // genMatrix(orient)
    CRPC_warpTo warpCall;
    int setupState; // 0 not set up, 1 running, 2 set up, -1 failed
    int processPriority;
    float processRadius;
    bool renderPrepared;
    SRenderStats renderStats;
    float boundingSphereRadius;
    CVector wBoundsCenter;
    // Where the level set filed the actor; only the level set writes these (removal resets).
    int bspNode;
    int bspRoom;
    int bspRoomCount;
    int bspRooms[kMaxBspRooms];
    CEventCommand damageFilterEvent;
    CActor* firstAttachedChild;
    CActor* nextAttachedSibling;
    CActor* attachParent;
    String attachTagName;
    CXForm attachRelXForm;
    bool restOnActorValid;
    CActor* restingOnActor;
    int restPart;
    CActor* firstRestingOnMe;
    CActor* nextRestingOnSame;
    CBoundingBox3D boundingBox; // body space
    CActor* nextInList;
    CActor** listLink; // the pointer that points at this actor; null on no list
    int lastVisibleFrame;
    int enabledFrame;

  protected:
    // Destruction's unlinking: out of the BSP, detached from parent and children, released from
    // support and riders, off the list; createStatus deleted. Run by the CActor destructor while
    // the object is still a CActor (so it may be handed on as one), and again, finding nothing
    // left to do, by the actor base's own destructor.
    void releaseLinks();
    // Wraps orient into -pi..pi, marking it dirty when an angle changed.
    void wrapOrientation();
    // Every rider receives a zeroed notification and stops resting, until none is left.
    void releaseRiders();

  private:
    // Makes the child this actor's newest child; fatal when that would close a circle.
    void linkChild(CActor* child);
};

// The model kernels for a model placed anywhere, which the actor's own kernels call with its pose:
// the collision meshes of a static model (an instance's hidden parts skipped and its frame used;
// without one every part at frame 0), and a skinned model (rays and spheres by its approximate
// routines, other queries against its parts' boxes).
bool collideModelCollisionMeshesAt(CCollisionInfo& query, const CModel& model, const CModelInstance* instance,
                                   const CVector& pos, const CMatrix& orient);
bool collideSkeletalModelAt(CCollisionInfo& query, const CDeformableModelInstance& dfm, const CVector& pos,
                            const CMatrix& orient);

// Within the world's range on every axis, where an actor may be placed (NaN is not): a move
// anywhere else is a fatal stop for an actor without a physics body.
bool isPositionInWorld(const CVector& p);

// The node callback of addBasicCallbackToDisplayList.
void actorBaseBasicDisplayListCallback(SDisplayListCallbackInfo* info);

// The message a support sends to a rider: kind 0 stop resting (all zeros), 1 the support moved.
struct SRestingOnActorNotify {
    int kind;
    CVector oldSupportPos;
    CMatrix oldSupportMatrix;
    CVector newPos;
    CMatrix newMatrix;

    void reset();
};

// Creates an actor by class name; only constructs it. On failure the error is copied into
// `errorText` (a buffer of `errorSize` bytes) when that is not null.
CActor* createActorOfType(const char* className, char* errorText, int errorSize);
// Creates, names, lists, sets up and places an actor at run time; null after printing the
// reason on failure.
CActor* createActorOfType(const char* className, CVector wPos);
// Tells the game the actor goes, then deletes it; nothing for null.
void deleteActor(CActor* actor);
// Calls `event` with the words of `self` and `damage` ("@Owner owner, @SDamageInfo damage",
// `argSize` bytes). Scripts see the record through a 32-bit engine address: a record in memory
// above that (a caller's stack) goes to the event as a copy in engine memory and comes back.
bool callEventWithDamage(const CEventCommand& event, int argSize, const void* self, SDamageInfo& damage, String* error);

class ActorBaseGlobals {
  public:
    static void initClass();
};
