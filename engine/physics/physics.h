// The rigid-body world manager: the main world, where actors and physics objects live, and the
// debris world, where loose level chunks fall against the level only. Once per simulated frame
// it runs each sub-step's collision pass, wakes struck sleepers, steps the world, tells geoms of
// their contacts and clears the contact joints; then it tells moved bodies' owners and steps the
// debris. It also answers the game's physics scalars and island wake-ups.
#pragma once

struct Contact;
struct SCollisionResult;
struct SPhysicsContext;
struct dxBody;
struct dxJointContact;
struct dxJointContactGroup;
struct dxJointGroup;
struct dxJointVtable;
struct dxWorld;
class CDisplayList;
class CVector;
class dxGeom;
class dxSpace;

class CPhysics {
  public:
    static constexpr int kMaxActivate = 600; // wake-ups kept per main-world collision pass

    ~CPhysics();

    void init();
    void kill();
    // Level set scene set up / room memory freed.
    void initSet();
    void killSet();
    void stop();
    // Level unload: the worlds must hold nothing but the level set geom. Fatal otherwise.
    void makeSureWorldIsEmpty();

    // One simulated frame of dt seconds in n sub-steps; dt <= 0 only refreshes the main space.
    void process(float dt, int n);
    void notifyContacts(dxWorld* world);
    void notifyMoved();
    // Resting bodies keep last sub-step's level-set contacts instead of colliding again.
    void addSetContactsToNonMovingBodies(SPhysicsContext* context);

    // Contact processing: the pair's contacts become one contact group; returns the joints made.
    int processContacts(SPhysicsContext* context, dxGeom* g1, dxGeom* g2, Contact* contacts, int n);
    dxJointContactGroup* createContactJointLocal(dxBody* b1, dxBody* b2, dxGeom* g1, dxGeom* g2, dxWorld* world,
                                                 dxJointGroup* group, const dxJointVtable* descriptor, int n,
                                                 bool mainWorld);
    void dJointAttachContactLocal(dxJointContact* first, dxBody* b1, dxBody* b2, int n);

    void setSimRate(float rate);
    float getImpulseScalar() const { return mSimRate; }
    float getImpulseScalar2() const { return 0.5f * mSimRate; }
    CVector getGravityVector() const;
    void setGravity(const CVector& g);
    static float convertLbsToMass(float lbs);
    static float convertMassToLbs(float mass);

    // Draws the geoms of space (the main space when null) as debug primitives; nothing when
    // the main space holds no geom. Returns the number of primitives added.
    int addDebug3DToDisplayList(CDisplayList& dl, dxSpace* space);

    // Wake the broad-phase island of a body's enabled geoms, or of one geom.
    void activateIsland(dxBody* b);
    void activateIsland(dxGeom* g);

    dxWorld* mWorld = nullptr;
    dxSpace* mSpace = nullptr;
    dxJointGroup* mContactGroup = nullptr;
    dxWorld* mChunkWorld = nullptr;
    dxSpace* mChunkSpace = nullptr;
    dxJointGroup* mChunkContactGroup = nullptr;
    int mNumActivate = 0;
    dxGeom* mActivate[kMaxActivate] = {}; // entries may be null (consumed)
    int mNumMoved = 0;
    float mSimRate = 0.0f;
    float mGravityMagnitude = 0.0f;

    // Appends a struck sleeping body's geom to the wake list; a full list drops it, with a
    // warning at most once a second. False when dropped.
    bool queueWake(dxGeom* g);

    // Clocks of the rate-limited messages (engine ticks); unset until the first message.
    bool mRatePrintStarted = false;
    unsigned mRatePrintTime = 0;
    bool mWakeWarned = false;
    unsigned mWakeWarnTime = 0;
};

extern CPhysics* gPhysics;
// The level's static triangle set while a level set is loaded; in no space.
extern dxGeom* odeSetID;
extern float gPhysicsWeightScale; // pounds per mass unit

// The pair callback of every space collide; data is an SPhysicsContext.
void nearCallback(void* data, dxGeom* g1, dxGeom* g2);
// The wake step after a main-world collision pass.
void enableCollidedBodies(SPhysicsContext* context);
// 1 / effective mass of the body at a collision result's point along its normal.
float computeInvEffectiveMass(dxBody* b, const SCollisionResult& r);
