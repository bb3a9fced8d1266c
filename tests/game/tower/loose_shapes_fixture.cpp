// Written tower levels with loose shapes (see loose_shapes_fixture.h).
#include "tests/game/tower/loose_shapes_fixture.h"

#include "engine/console/logical_controls.h"
#include "engine/game/game_base.h"
#include "engine/objects/physobj/physics_file.h"
#include "game/core/asset_names.h"
#include "game/core/asset_sets.h"
#include "game/core/nettable_pool.h"
#include "game/tower/physics_object_pool.h"
#include "game/tower/velbin_physics_model.h"
#include "tests/support/temp_disc.h"
#include "tools/content/model_writer.h"
#include "tools/content/physics_def_writer.h"

#include <algorithm>

namespace {

// Gives a written tower level the definitions and models its loose shapes need, then hands tests
// views of what is pooled and listed. A test calls loosePlay, which clears away the level before,
// starts the new one and fills its disc. SetUp notes the transient number and definition count
// that TearDown and dropLooseDefinitions go back to. CLooseCatchWatch stands apart: it borrows one
// player's motor, controller type and pick-up sound for as long as it lives.
constexpr float kLooseShapeSize[3] = {0.8f, 0.8f, 0.5f}; // a box geom is at least 0.5 ft a side
constexpr float kLooseShapeMass = 20.0f;                 // heavy enough that the launch impulses barely move it

} // namespace

// Each saved value is copied before it is overwritten, since the destructor writes it back.
// `player` indexes the motors and the controllers unchecked, and gForceFeedback must already
// exist.
CLooseCatchWatch::CLooseCatchWatch(int player) : mPlayer(player) {
    CForceFeedback& motor = gForceFeedback->mForceFeedback[player];
    mSavedMotor = motor;
    mSavedType = gController[player].mType;
    motor.mPort = player;
    motor.mEnabled = 1;
    motor.mTimeLeft = 0.0f;
    motor.mMotorOn = false;
    gController[player].mType = 1; // a remote
    const char* cue = TowerGameTypeAsset::Sound::GetFileName(TowerGameTypeAsset::Sound::SkydivePickupShape);
    mCues = std::make_unique<CSoundCueSetup>(std::vector<std::string>{cue});
    mSavedAssetType = gGameTypeAssets.mLoadedType;
    gGameTypeAssets.mLoadedType = Velbin::eGameTypeTower;
    String error;
    CStrList warnings;
    // A constructor can't use ASSERT, so a failed caching is recorded and the test runs on.
    EXPECT_TRUE(
        gGameTypeAssets.mSounds[TowerGameTypeAsset::Sound::SkydivePickupShape].cache(cue, error, warnings, false));
}

CLooseCatchWatch::~CLooseCatchWatch() {
    // The sound's entry is reset before mCues goes, so it never refers to a cue that has been
    // freed.
    gGameTypeAssets.mSounds[TowerGameTypeAsset::Sound::SkydivePickupShape] = -1;
    gGameTypeAssets.mLoadedType = mSavedAssetType;
    mCues.reset();
    gForceFeedback->mForceFeedback[mPlayer] = mSavedMotor;
    gController[mPlayer].mType = mSavedType;
}

float CLooseCatchWatch::rumbleTimeLeft() const {
    return gForceFeedback->mForceFeedback[mPlayer].mTimeLeft;
}

bool CLooseCatchWatch::motorOn() const {
    return gForceFeedback->mForceFeedback[mPlayer].mMotorOn;
}

int CLooseCatchWatch::pickUpSounds() const {
    return CSoundCueSetup::liveInstancesOf(
        VelbinGameTypeAssets::getSound(TowerGameTypeAsset::Sound::SkydivePickupShape));
}

// The port, the enabled flag and the controller type stay as the constructor set them, so the next
// catch can be watched with the same object.
void CLooseCatchWatch::forget() {
    gForceFeedback->mForceFeedback[mPlayer].mTimeLeft = 0.0f;
    gForceFeedback->mForceFeedback[mPlayer].mMotorOn = false;
    CSoundCueSetup::stopAll();
}

void CLooseShapesFixture::SetUp() {
    CTowerPlayFixture::SetUp();
    CPhysicsObjectBase::initClass(&gActorClassRegistry);
    CPhysicsObject::initClass(&gActorClassRegistry);
    VelbinShape::initClass(&gActorClassRegistry);
    VelbinShapePhys::initClass(&gActorClassRegistry);
    VelbinPhysicsModel::initClass(&gActorClassRegistry);
    // Taken after the base's set-up, so whatever that cached counts as there before the test and
    // is kept.
    mSavedTransientID = CPhysicsObjectBase::nextTransientID;
    mSavedDefinitionCount = physicsFileCacheCount;
    gNettableObjectPool.clear();
}

void CLooseShapesFixture::TearDown() {
    // The level's actors go first: nothing may point at a definition when it is dropped.
    CTowerPlayFixture::TearDown();
    dropLooseDefinitions();
    CPhysicsObjectBase::nextTransientID = mSavedTransientID;
    gNettableObjectPool.clear();
}

// `missing` is compared with the table's own spelling, before the "b" is added: pass
// "Platform.phys2", not "Platform.phys2b". The definitions written all share the one box model.
void CLooseShapesFixture::addLooseShapeFiles(const std::string& missing) {
    CTempDisc& disc = mLevel->disc();
    disc.add("models/looseshape.smb",
             writeModelFile(collisionPartsModel({{"body_box", boxCollisionMesh(kOrigin, kLooseShapeSize)}})));
    for (int i = 0; i < VelbinPhysicsObjectPool::kDefinitionCount; ++i) {
        std::string name = VelbinPhysicsObjectPool::kDefinitions[i];
        if (name == missing) {
            continue;
        }
        name += "b"; // ".phys2" on disc is ".phys2b"
        disc.add("physics/" + name,
                 writePhysicsFile(singleShapeFile("looseshape", 1, kLooseShapeSize, kLooseShapeMass)));
    }
    for (int m = VelbinGlobalAsset::Model::ShapeSquareA; m <= VelbinGlobalAsset::Model::ShapeHeartA; ++m) {
        SModelDesc model;
        model.materials = {SMaterialDesc()};
        model.parts = {quadPart("Body", 0, -0.5f, -0.5f, 0.5f, 0.5f, 0.0f)};
        disc.add(std::string("models/") + VelbinGlobalAsset::Model::GetFileName(VelbinGlobalAsset::Model::EName(m)) +
                     ".smb",
                 writeModelFile(model));
    }
    disc.mount();
}

// With 2 definitions saved and 9 cached, entries 2 to 8 are deleted and the count returns to 2.
// With the cache already emptied to 0, the loop does nothing and the count stays 0.
void CLooseShapesFixture::dropLooseDefinitions() {
    for (int i = mSavedDefinitionCount; i < physicsFileCacheCount; ++i) {
        delete physicsFileCacheList[i];
        physicsFileCacheList[i] = nullptr;
    }
    // Careful: unloading the level empties the whole cache, so the count can already be below
    // the one saved; raising it again would list freed entries.
    physicsFileCacheCount = std::min(physicsFileCacheCount, mSavedDefinitionCount);
}

// The files are added once the level is in play, so a test of the preload calls the pool's
// initialize itself afterwards. Null comes back, and no file is written, when the level fails to
// start.
VelbinTower* CLooseShapesFixture::loosePlay(const std::vector<int>& types, const std::string& missing,
                                            const CLevelFileWriter::Pairs& towerRows,
                                            const std::vector<std::pair<int, CLevelFileWriter::Pairs>>& platformRows) {
    // A listed actor means a level is still loaded. It has to go before the definitions do, as its
    // objects may point at them.
    if (mGame->getFirstActor()) {
        mGame->unloadLevel();
    }
    dropLooseDefinitions();
    VelbinTower* tower = playTypes(types, towerRows, platformRows);
    if (tower) {
        addLooseShapeFiles(missing);
    }
    return tower;
}

// An index here is not a slot number: with slots 0 and 2 taken, element 1 is the object in slot 2.
// mTower must be set.
std::vector<VelbinPhysObject*> CLooseShapesFixture::pooled() const {
    std::vector<VelbinPhysObject*> out;
    for (int i = 0; i < VelbinPhysicsObjectPool::kMaxObjects; ++i) {
        if (VelbinPhysObject* obj = mTower->mPhysicsObjectPool.get(i)) {
            out.push_back(obj);
        }
    }
    return out;
}

std::vector<VelbinShapePhys*> CLooseShapesFixture::listedShapePhys() const {
    std::vector<VelbinShapePhys*> out;
    for (CActor* a = gGameBase->getFirstActor(); a; a = a->nextInList) {
        if (auto* shape = static_cast<VelbinShapePhys*>(CEntity::cast(a, VelbinShapePhys::registryEntry.nameHash))) {
            out.push_back(shape);
        }
    }
    return out;
}

// Compares addresses without reading through `actor`; null gives false.
bool isListedActor(const CActor* actor) {
    for (CActor* a = gGameBase->getFirstActor(); a; a = a->nextInList) {
        if (a == actor) {
            return true;
        }
    }
    return false;
}
