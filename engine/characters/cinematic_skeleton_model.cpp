// Cinematic skeleton models (see cinematic_skeleton_model.h).
#include "engine/characters/cinematic_skeleton_model.h"

#include "engine/characters/character_info.h"
#include "engine/characters/model_event_playback.h"
#include "engine/files/text/value_text.h"
#include "engine/files/text/writer.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/math/quat.h"
#include "engine/ground/math/random.h"
#include "engine/ground/math/xform.h"
#include "engine/ground/strings/path_utils.h"
#include "engine/ground/strings/string_utils.h"
#include "engine/media/anim/cloth_sim.h"
#include "engine/media/anim/deformable_model.h"
#include "engine/media/anim/skeletal_animation.h"
#include "engine/media/anim/skeleton.h"
#include "engine/media/effects/particle_fx.h"
#include "engine/scene/display_list.h"
#include "engine/script/kelvo.h"
#include "engine/script/kelvo_native.h"

#include <cstdio>
#include <cstring>
#include <new>

// Runs an animated model placed in a level, either alone or locked to a partner. Setup resolves
// the optional character info to a variant, loads the model and then its cloth. Each frame then
// advances the animation, or copies the master's frame and place, before posing the model and
// updating its bounds, attached actors and cloth. Animation signals are passed on to a level
// script command, and scripts can change the animation or start and stop a sync. A synced pair
// point at each other, so both links must be set and cleared together.
int CCinematicSkeletonModel::fileVersion = 2;
ENTITY_CLASS_RECORD(CCinematicSkeletonModel, CActor, &CCinematicSkeletonModel::CreateFunc,
                    &CCinematicSkeletonModel::fileVersion, 2, int(sizeof(CCinematicSkeletonModel)));

namespace {

constexpr int kModelProcessPriority = 100; // the actors' default
constexpr float kClothJump = 1.0f;         // feet: a larger move in one step is a jump the cloth ignores

// Keeps only the heading of an actor's orientation.
void cineLevelOut(CActor* actor) {
    const CEulerAngles upright(0.0f, actor->orient.heading, 0.0f);
    actor->setPosEulerAngles(nullptr, &upright);
}

} // namespace

CEntity* CCinematicSkeletonModel::CreateFunc() {
    return new (std::nothrow) CCinematicSkeletonModel;
}

// The signal hook's prototype is the editor's text as it has always read ("Skeletal"); it is only
// offered, never kept or matched, so the hook binds to whatever function the level names.
CCinematicSkeletonModel::CCinematicSkeletonModel()
    : mLastPos(0.0f, 0.0f, 0.0f), mCharInfo(nullptr), mCharInfoVariant(nullptr), mClothFidelity(0), mClothSim(nullptr),
      useCollision(1), eventToRaiseAtSignal("void <actor>_onSignal(@CCinematicSkeletalModel csm)", 4),
      castShadows(false), mSyncMaster(nullptr), mSyncSlave(nullptr), mSavedProcessPriority(kModelProcessPriority) {
    // Stands until the level text gives another name; setup() passes it to
    // chooseCharacterInfoVariant().
    charInfoVariantName = "Random";
    // A stand-alone default that stays in use when no character info file is named; otherwise
    // setup() replaces it with the variant's model.
    modelInstance.setModelName("props\\pot_plant_vase.dfm");
    modelInstance.setPoser(this);
}

// Breaks the sync link from both sides, as either partner may be destroyed first. A surviving
// slave also gets its own process priority back.
CCinematicSkeletonModel::~CCinematicSkeletonModel() {
    // A partner must not keep pointing here; nobody is moved while a level goes.
    if (mSyncSlave) {
        mSyncSlave->processPriority = mSyncSlave->mSavedProcessPriority;
        mSyncSlave->mSyncMaster = nullptr;
    }
    if (mSyncMaster) {
        mSyncMaster->mSyncSlave = nullptr;
    }
    // The instance is a member and is destroyed after this body, so its pointer back to this
    // object is dropped first.
    modelInstance.setPoser(nullptr);
    delete mClothSim;
    mClothSim = nullptr;
}

// The embedded instance's bare size is taken off and its own report added in its place, so it is
// not counted twice. For the cloth only the object itself is counted, not what it holds.
int CCinematicSkeletonModel::getMemorySizeInBytes() const {
    int bytes = CActor::getMemorySizeInBytes() - int(sizeof(CDeformableModelInstance)) + modelInstance.getMemoryUsage();
    if (mClothSim) {
        bytes += int(sizeof(CClothSim));
    }
    return bytes;
}

// The variant name has no row in initClass(), so it is read here and written in writeText() by
// hand; both must use the same key.
bool CCinematicSkeletonModel::readPropertyText(const char* key, CInStream& in, String& error) {
    if (__kav_stricmp(key, "charInfoVariantName") == 0) {
        return CRWBase::readText_String(in, &charInfoVariantName, error);
    }
    return CActor::readPropertyText(key, in, error);
}

bool CCinematicSkeletonModel::writeText(CWriter& writer, String& error) {
    return CActor::writeText(writer, error) && writer.write_String("charInfoVariantName", &charInfoVariantName, error);
}

// Remembers the place before the move, from which processClothSim() works out how far the model
// went.
void CCinematicSkeletonModel::setPos(const CVector* newPos, const CMatrix* matrix) {
    mLastPos = pos;
    CActor::setPos(newPos, matrix);
}

// The order matters: the variant decides the model name, the name must be set before the model is
// cached, and the variant's settings and the cloth are applied to the loaded model. Any failing
// step returns false at once and leaves the later ones undone.
bool CCinematicSkeletonModel::setup(String& error, CStrList& warnings) {
    // Cleared first, so that a repeated setup without a character info file does not keep the
    // former one.
    mCharInfo = nullptr;
    mCharInfoVariant = nullptr;
    if (!charInfoFilename.isEmpty()) {
        mCharInfo = CCharacterInfoManager::getCharacterInfo(charInfoFilename, nullptr, 0, error, warnings);
        if (!mCharInfo) {
            return false;
        }
        mCharInfoVariant = chooseCharacterInfoVariant(mCharInfo, charInfoVariantName, charInfoFilename, error);
        if (!mCharInfoVariant) {
            return false;
        }
        if (!mCharInfoVariant->cache(error, warnings)) {
            return false;
        }
        modelInstance.setModelName(mCharInfoVariant->mModelName);
    }
    if (!CActor::setup(error, warnings) || !modelInstance.cache(error, warnings)) {
        return false;
    }
    if (mCharInfoVariant) {
        if (!mCharInfo->setupVariantModelInstance(mCharInfoVariant, &modelInstance, error)) {
            return false;
        }
        // The variant's cloth value doubles as the fidelity given to the cloth step; 0 means no
        // cloth.
        mClothFidelity = mCharInfoVariant->mHasCloth;
        if (mClothFidelity) {
            // A simulation left from an earlier setup is reused and loaded again.
            if (!mClothSim) {
                mClothSim = new (std::nothrow) CClothSim;
                if (!mClothSim) {
                    gtfoSourceFile = "csmodel";
                    gtfoSourceLine = 256;
                    reallyGTFO("CCinematicSkeletonModel::setup - Out of memory allocating cloth sim");
                }
            }
            char name[kPathBufferSize];
            // The cloth file lies beside the model under the same name: "props\robe.dfm" gives
            // "props\robe.jug". The name is copied because changeExtension() edits it in place.
            std::snprintf(name, sizeof(name), "%s", modelInstance.getModelName());
            changeExtension(name, "jug");
            if (!mClothSim->load(name, error) || !mClothSim->setup(&modelInstance, error)) {
                return false;
            }
        }
    }
    // Restarts only if another animation is set, so one already running is not thrown back to its
    // first frame.
    if (modelInstance.mChannels[0].mAnimation != 1) {
        modelInstance.setAnimation(1, 0.0f, -1.0f, 0);
    }
    // Parts named "c_..." are for collision and cinematics, never shown.
    const CDeformableModel* model = modelInstance.getModelPtr();
    for (int i = 0; i < modelInstance.getPartCount(); ++i) {
        // The match is case-sensitive and covers just the first two characters: "c_arm" is hidden,
        // "C_arm" is not.
        if (std::strncmp(model->part(i).name, "c_", 2) == 0) {
            modelInstance.setPartStatus(i, false);
        }
    }
    setBoundingBox(modelInstance.getGoodBoundingBox());
    // The flag is only ever added here; a useCollision of 0 leaves actorFlags as they were.
    if (useCollision) {
        actorFlags |= kActorFlag_Collidable;
    }
    // The actor may have been placed since construction, so the first cloth step must not take
    // that as movement.
    mLastPos = pos;
    return eventToRaiseAtSignal.setup(error);
}

// One frame's work. The pose comes first because the bounds, the attached actors and the cloth are
// all taken from it.
void CCinematicSkeletonModel::process(float dt) {
    if (actorFlags & kActorFlag_CinematControl) {
        return; // the cinematic's pose stands
    }
    // Cleared each frame so that no root motion from the previous step is left over.
    modelInstance.mRootMotion = CVector(0.0f, 0.0f, 0.0f);
    modelInstance.mRootRotation.identity();
    // A slave does not advance by dt: it takes its frame from the master, so the two cannot drift
    // apart.
    if (mSyncMaster) {
        syncWithMaster(dt);
    } else {
        modelInstance.advance(dt);
    }
    modelInstance.poseToAnimation();
    setBoundingBox(modelInstance.getGoodBoundingBox());
    positionAttachedActors();
    processClothSim(dt);
}

void CCinematicSkeletonModel::processClothSim(float dt) {
    if (mClothFidelity == 0 || !mClothSim) {
        return;
    }
    mClothSim->pump();
    // The cloth works in the model's own space, so the world movement is turned into body axes.
    CVector movement = bodyMatrix.xformI2B(pos - mLastPos);
    // A step of 0.4 is passed on, and so is one of exactly 1.0; a move of 1.5 counts as no
    // movement, so a teleport does not fling the cloth.
    if (movement.length() > kClothJump) {
        movement = CVector(0.0f, 0.0f, 0.0f);
    }
    if (!stepClothSim(*mClothSim, mClothFidelity, dt, modelInstance, movement, pos, bodyMatrix)) {
        gtfoSourceFile = "csmodel";
        gtfoSourceLine = 416;
        reallyGTFO("CCharacter::processClothSim - Don't know how to handle cloth sim");
    }
    // The next step measures from here: a model that stops has stopped moving.
    mLastPos = pos;
}

// While a cinematic controls the actor, process() returns early, so the bounds are refreshed here
// from the pose just applied.
void CCinematicSkeletonModel::onCinematApplied() {
    CActor::onCinematApplied();
    setBoundingBox(modelInstance.getGoodBoundingBox());
}

void CCinematicSkeletonModel::prepareRender(bool prepare) {
    modelInstance.prepareRender(prepare);
}

void CCinematicSkeletonModel::setMipDemand(EMipDemand demand) {
    modelInstance.setMipDemand(demand);
}

// Everything between instance() and instanceRestore() is in this actor's space, and the two calls
// must stay paired even when nothing is drawn.
void CCinematicSkeletonModel::addToDisplayList(CDisplayList& list) {
    instance(list);
    int flags = modelInstance.getDisplayListFlags();
    // Only ever removes the shadow bit; a model whose flags lack it casts none even with
    // castShadows set.
    if (!castShadows) {
        flags &= ~kNodeCastsShadows;
    }
    const int visible = list.checkBox(boundingBox, flags);
    if (visible & kNodeAnyPass) {
        SDeformableModelRenderOptions options;
        options.setDefaults();
        // The box has just been tested, hence the variant without its own rejection; only the
        // passes found visible are handed on.
        modelInstance.addToDisplayListNoTrivialReject(list, visible, options);
    }
    list.instanceRestore();
}

bool CCinematicSkeletonModel::collideWithMe(CCollisionInfo& query) {
    return collideWithMySkeletalModel(query, modelInstance);
}

// ---- Animation --------------------------------------------------------------------------------

void CCinematicSkeletonModel::setAnimation(const char* name) {
    const CSkeleton* skeleton = modelInstance.isModelLoaded() ? modelInstance.mSkeleton : nullptr;
    const int animation = skeleton ? skeleton->findAnimationByName(name) : -1;
    if (animation < 0) {
        debugPrintf("CCinematicSkeletonModel %s does not have animation %s\n", modelInstance.getModelName(), name);
        return;
    }
    modelInstance.setAnimation(animation, 0.0f, -1.0f, 0);
}

// Signals go to the script command; every other event type is treated as a sound or effect of the
// model.
void CCinematicSkeletonModel::animationEventHandler(const SAnimationEvent* event) {
    if (!event) {
        return;
    }
    if (event->mType == kAnimEventSignal) {
        processAnimationSignal(event);
    } else {
        playModelSoundOrEffectEvent(event, this, modelInstance);
    }
}

void CCinematicSkeletonModel::processAnimationSignal(const SAnimationEvent* event) {
    // Tested again because the method can also be reached without going through
    // animationEventHandler().
    if (!event || event->mType != kAnimEventSignal) {
        return;
    }
    const int code = int(event->mData.mInt);
    // Signal 1 calls the level's command with this model as its argument, 2 is accepted silently,
    // and any other value, such as 3, is logged.
    if (code == 1) {
        callEventCommandPassingThis(eventToRaiseAtSignal);
    } else if (code != 2) {
        debugPrintf("*** CCinematicSkeletonModel - unhandled signal, value '%d' in model %s\n", code,
                    modelInstance.getModelName());
    }
}

// ---- Syncing ----------------------------------------------------------------------------------

bool CCinematicSkeletonModel::syncWith(CCinematicSkeletonModel* slave, const char* name) {
    if (!slave) {
        return false;
    }
    auto* slaveModel = static_cast<CDeformableModelInstance*>(slave->getDFMInstancePtr());
    if (!slaveModel || !slaveModel->isModelLoaded()) {
        debugPrintf("Syncing error - '%s' can't get model ptr for '%s'\n", getName(), slave->getName());
        return false;
    }
    const int mine = modelInstance.isModelLoaded() ? modelInstance.mSkeleton->findAnimationByName(name) : -1;
    if (mine < 0) {
        debugPrintf("Syncing error - '%s' can't find animation '%s'\n", getName(), name);
        return false;
    }
    const int theirs = slaveModel->mSkeleton ? slaveModel->mSkeleton->findAnimationByName(name) : -1;
    if (theirs < 0) {
        debugPrintf("Syncing error - '%s' can't find animation '%s'\n", slave->getName(), name);
        return false;
    }
    // Both start at frame 0, so they are in step from the first frame.
    modelInstance.setAnimation(mine, 0.0f, 0.0f, 0);
    slaveModel->setAnimation(theirs, 0.0f, 0.0f, 0);
    mSyncSlave = slave;
    slave->mSyncMaster = this;
    // Saved before it is overwritten, as stopSync() and the destructor put it back. A master at
    // the default 100 gives its slave 101.
    slave->mSavedProcessPriority = slave->processPriority;
    slave->processPriority = processPriority + 1; // the slave runs after its master
    return true;
}

void CCinematicSkeletonModel::stopSync() {
    // Either partner may end the sync. A model with a slave releases that slave; one that only has
    // a master releases itself; one with neither does nothing.
    CCinematicSkeletonModel* slave = mSyncSlave ? mSyncSlave : mSyncMaster ? this : nullptr;
    if (!slave) {
        return;
    }
    // Read before the slave's link is cleared below, otherwise the master could no longer be
    // reached.
    CCinematicSkeletonModel* master = slave->mSyncMaster;
    slave->processPriority = slave->mSavedProcessPriority;
    cineLevelOut(slave);
    slave->mSyncMaster = nullptr;
    if (master) {
        master->mSyncSlave = nullptr;
    }
    mSyncSlave = nullptr;
}

// Copies the master's frame into this model's own animation, then moves this actor onto the
// master's "sync" tag. It relies on the master having run earlier in the same frame, which the
// raised process priority is for.
void CCinematicSkeletonModel::syncWithMaster(float) {
    CCinematicSkeletonModel* master = mSyncMaster;
    if (!master) {
        debugPrintf("%s is trying to sync without a buddy!!!\n", getName());
        stopSync();
        return;
    }
    const float frame = master->modelInstance.isModelLoaded() ? master->modelInstance.mChannels[0].mFrame : 0.0f;
    const int animation = modelInstance.mChannels[0].mAnimation;
    if (animation >= 0) {
        modelInstance.setAnimation(animation, frame, 0.0f, 0);
    }
    CXForm tagToBody;
    // Without the tag the slave keeps its place, though its animation has already followed the
    // master.
    if (!master->modelInstance.isModelLoaded() ||
        !master->modelInstance.getTagToBodyMatrix("sync", &tagToBody, nullptr, 0)) {
        debugPrintf("Sync slave '%s' can't find sync master's sync tag\n", getName());
        return;
    }
    CXForm masterToWorld;
    masterToWorld.setupLocalToParent(master->pos, master->bodyMatrix);
    // Applied from left to right: tag to the master's body, then body to world. For an unrotated
    // master at (10, 0, 0) and a tag at (0, 0, 2), the slave lands at (10, 0, 2).
    const CXForm placed = tagToBody * masterToWorld;
    const CVector at = placed.extractPos_L2P();
    const CEulerAngles angles = placed.extractPBH_L2P();
    setPosEulerAngles(&at, &angles);
}

// ---- Script class -----------------------------------------------------------------------------

namespace {

// Shared by the script proxies below. They skip the call when it yields null, so no method runs
// without a receiver.
CCinematicSkeletonModel* cineModelReceiver(void* block, int offset, const char* method) {
    return static_cast<CCinematicSkeletonModel*>(
        kelvoArgReceiver(block, offset, int(sizeof(CCinematicSkeletonModel)), "CCinematicSkeletonModel", method));
}

// With no return value the receiver is at offset 0 and the first argument at 4.
void CCinematicSkeletonModel_setAnimation_proxy(void* block) {
    if (CCinematicSkeletonModel* self = cineModelReceiver(block, 0, "setAnimation")) {
        self->setAnimation(kelvoArgString(block, 4));
    }
}

void CCinematicSkeletonModel_syncWith_proxy(void* block) {
    // The result takes offset 0 and pushes the receiver to 4 and the arguments to 8 and 12. It is
    // set to false first, so the script reads a defined value even without a receiver.
    kelvoSetBool(block, 0, false);
    if (CCinematicSkeletonModel* self = cineModelReceiver(block, 4, "syncWith")) {
        auto* withWhom = kelvoArgPointer<CCinematicSkeletonModel>(block, 8);
        kelvoSetBool(block, 0, self->syncWith(withWhom, kelvoArgString(block, 12)));
    }
}

void CCinematicSkeletonModel_stopSync_proxy(void* block) {
    if (CCinematicSkeletonModel* self = cineModelReceiver(block, 0, "stopSync")) {
        self->stopSync();
    }
}

} // namespace

// Registers the class, its editable properties and its script methods. It can run more than once:
// each part checks whether its entries are already there.
void CCinematicSkeletonModel::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
    CEntityClassType& c = registryEntry;
    // One row stands for all five: they are added together, so finding the first means the rest
    // exist.
    if (!c.findProperty("charInfoFilename")) {
        typedef CEntityProperty P;
        typedef CCinematicSkeletonModel M;
        c.add(P::eDataString, "Character info file", "charInfoFilename", ENTITY_MEMBER_OFFSET(M, charInfoFilename),
              true, int(sizeof(String)));
        c.add(P::eDataDFMInstance, "Model file", "modelInstance", ENTITY_MEMBER_OFFSET(M, modelInstance), true,
              int(sizeof(CDeformableModelInstance)));
        c.add(P::eDataInt, "Collides ?", "useCollision", ENTITY_MEMBER_OFFSET(M, useCollision), true, 4);
        c.add(P::eDataEventCommand, "Event to raise at end of animation signal", "eventToRaiseAtSignal",
              ENTITY_MEMBER_OFFSET(M, eventToRaiseAtSignal), true, int(sizeof(CEventCommand)));
        c.add(P::eDataBool, "Cast shadows", "castShadows", ENTITY_MEMBER_OFFSET(M, castShadows), true, 1);
    }
    // A registry may be rebuilt while the machine keeps its exports: the natives go in once.
    if (!KelvoVirtualMachine::isInitialized() ||
        KelvoVirtualMachine::findExport("void CCinematicSkeletonModel::stopSync{@CCinematicSkeletonModel}()")) {
        return;
    }
    static const SKelvoNativeEntry natives[] = {
        {"void setAnimation(string animationName)", CCinematicSkeletonModel_setAnimation_proxy},
        {"bool syncWith(@CCinematicSkeletonModel withWhom, string animationName)",
         CCinematicSkeletonModel_syncWith_proxy},
        {"void stopSync()", CCinematicSkeletonModel_stopSync_proxy},
    };
    kelvoExportNatives("CCinematicSkeletonModel", natives);
}
