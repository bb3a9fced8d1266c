// Crowds (see medium_people.h).
#include "engine/characters/ai/medium_people.h"

#include "engine/actors/level_actors.h"
#include "engine/characters/character_classes.h"
#include "engine/collision/collide_main.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/math/bbox.h"
#include "engine/ground/math/random.h"
#include "engine/ground/math/scalar_helpers.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/string_utils.h"
#include "engine/ground/strings/strlist.h"
#include "engine/media/anim/deformable_model.h"
#include "engine/media/anim/skeletal_animation.h"
#include "engine/media/anim/skeleton.h"
#include "engine/render/bone_packet.h"
#include "engine/render/frame_number.h"
#include "engine/render/mini3d.h"
#include "engine/render/render_context.h"
#include "engine/render/vertex_types.h"
#include "engine/scene/display_list.h"
#include "engine/script/kelvo.h"
#include "engine/script/kelvo_native.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <new>

namespace {

// Runs a crowd as one actor. setup checks the model, records four animations as poses and skinning
// matrices, and places the people. After that, process either moves them along a camera path or,
// when there is no path, steers them over a grid of cells. In grid mode each frame maps who stands
// where, moves each person by a shared breadth-first search, then pushes apart those who stand too
// close. People share the recordings and the crowd's own model, so a person holds little more than
// a position, a timer and a choice of visible parts. Drawing copies positions and matrices into
// per-frame records, which the display list callback renders later.
constexpr float kWalkSpeed = 5.0f; // units a second at speed factor 1
constexpr float kArrivalDistance = 3.0f;
constexpr float kPersonRadius = 3.0f; // people closer than this push apart
constexpr int kSearchReach = 8;       // cells: a farther goal is brought this near
// Ring size of the search queue: head and tail wrap at this count, and head equal to tail means
// empty.
constexpr int kQueueSize = 32768;

// ---- The grid search, shared by every crowd (one search at a time on the game thread) ----
// Cell step of each direction code: 0 none, 1 +z, 2 -z, 3 +x, 4 -x, then the diagonals.
const int pathX[9] = {0, 0, 0, 1, -1, 1, -1, 1, -1};
const int pathZ[9] = {0, 1, -1, 0, 0, 1, 1, -1, -1};
int queueList[kQueueSize][2];
int queueHead = 0, queueTail = 0, visitCount = 0;
unsigned char pathMap[257 * 256]; // z·256 + x: 0 unvisited, else the code that reached the cell
int yourx = 0, yourz = 0, destx = 0, destz = 0;
// People who share a cell this frame, gathered by the separation.
unsigned char extraList[255];
int extraCount = 0;

// The palette that loads a person's 22 matrices in order.
SBonePalette makeInOrderPalette() {
    // Built in the same order that checkCrowdModel demands of the model's first palette, so matrix
    // i of a person always goes to bone i.
    SBonePalette p{};
    p.count = CMediumPeople::kCrowdBones;
    for (int i = 0; i < CMediumPeople::kCrowdBones; ++i) {
        p.bone[i] = i;
    }
    return p;
}
const SBonePalette kInOrderPalette = makeInOrderPalette();

float unitDraw() {
    return fRand(0.0f, 1.0f);
}

// Gives a zero vector for zero length instead of dividing by it, so two equal points yield no
// direction.
CVector normalisedOrZero(const CVector& v) {
    const float length = v.length();
    return length > 0.0f ? v * (1.0f / length) : CVector(0.0f, 0.0f, 0.0f);
}

// The skinning matrix of a bone: its current matrix with the translation that carries the
// bone's home position (in the body) to its animated place.
CXForm skinningMatrix(const CDeformableModelInstance& instance, int bone) {
    // A vertex at the bone's home must land on the bone's animated place, so the rotated home is
    // taken off the translation. With no rotation, a home of (0,4,0) and an animated place of
    // (1,4,0), the translation becomes (1,0,0).
    CXForm m = instance.getOneMatrix(bone);
    const CVector home = instance.getModelPtr()->mBoneCanonical[bone];
    m.setTrans(m.extractTrans() - m.rotate(home));
    return m;
}

// The crowd model's shape that recording and drawing rely on; false with the reason.
bool checkCrowdModel(const CDeformableModel* model, String& error) {
    // Taken before the null test below so that the error text has a name even without a model.
    const char* name = model ? model->mName : "(none)";
    if (!model || model->mBoneCount != CMediumPeople::kCrowdBones || !model->mSkeleton ||
        model->mSkeleton->mNumBones != CMediumPeople::kCrowdBones) {
        error.printf("CMediumPeople::setup - The crowd model %s needs %d bones", name, CMediumPeople::kCrowdBones);
        return false;
    }
    // Recording stores matrices by bone number while drawing reads them by palette slot. The two
    // agree only when slot i holds bone i, so any other order is refused here.
    bool inOrder = model->mBonePaletteCount >= 1 && model->mBonePalettes[0].count >= CMediumPeople::kCrowdBones;
    for (int i = 0; inOrder && i < CMediumPeople::kCrowdBones; ++i) {
        inOrder = model->mBonePalettes[0].bone[i] == i;
    }
    if (!inOrder) {
        error.printf("CMediumPeople::setup - The crowd model %s needs its first palette to list bones 0 to %d", name,
                     CMediumPeople::kCrowdBones - 1);
        return false;
    }
    // Outfits switch parts on by fixed numbers, and drawing uses the part number as an index into
    // the packets of the first LOD, with material 0 for all. A smaller model would be indexed past
    // its end.
    if (model->mPartCount < CMediumPeople::kOutfitParts || model->mLodCount < 1 ||
        model->mLods[0].bonePacketCount < CMediumPeople::kOutfitParts || model->mMaterialCount < 1 ||
        !model->mMaterials[0]) {
        error.printf("CMediumPeople::setup - The crowd model %s needs %d parts with their packets and a material", name,
                     CMediumPeople::kOutfitParts);
        return false;
    }
    return true;
}

// The per-frame drawing records.
struct SCrowdDrawRecord {
    CMediumPeople* owner;
    // Counts the records filled so far, so a crowd cut short by a failed allocation still draws
    // correctly.
    int drawnCount;
    struct SPersonDrawRecord* people[1]; // one per person
};

// Holds copies of the position and matrices, so the callback needs nothing from the person itself.
// The packets and materials are pointers into the shared crowd model.
struct SPersonDrawRecord {
    int partCount;
    float position[3];
    CXForm matrices[CMediumPeople::kCrowdBones];
    CBonePacket* packets[CMediumPeople::kMaxShownParts];
    CMaterial* materials[CMediumPeople::kMaxShownParts];
};

// Reads the object from the start of the argument block. On null it raises a script exception and
// returns null, so each proxy skips its call; the float argument follows at offset 4.
CMediumPeople* scriptSelf(void* block, const char* nullMessage) {
    CMediumPeople* self = kelvoArgPointer<CMediumPeople>(block, 0);
    if (!self) {
        KelvoVirtualMachine::nativeFunctionException(nullMessage, eKelvoNativeException);
    }
    return self;
}

// void walkBackAndForth(float pct)
void CMediumPeople_walkBackAndForth_proxy(void* block) {
    if (CMediumPeople* self = scriptSelf(block, "CMediumPeople::walkBackAndForth - called on NULL object")) {
        self->walkBackAndForth(kelvoArgFloat(block, 4));
    }
}

// void findVantagePoint(float pct)
void CMediumPeople_findVantagePoint_proxy(void* block) {
    if (CMediumPeople* self = scriptSelf(block, "CMediumPeople::findVantagePoint - called on NULL object")) {
        self->findVantagePoint(kelvoArgFloat(block, 4));
    }
}

CActor* closestHero(const CVector& pos) {
    return getClosestHero(pos);
}

} // namespace

// ---- Registration ------------------------------------------------------------------------------

int CMediumPeople::fileVersion = 1;
ENTITY_CLASS_RECORD(CMediumPeople, CActor, &CMediumPeople::CreateFunc, &CMediumPeople::fileVersion, 1,
                    int(sizeof(CMediumPeople)));

// Returns null when memory runs out, as the allocation does not throw.
CEntity* CMediumPeople::CreateFunc() {
    return new (std::nothrow) CMediumPeople;
}

void CMediumPeople::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
    initProperties();
    // Natives go into a running machine once; registering the class again adds no second copy.
    if (KelvoVirtualMachine::isInitialized() &&
        !KelvoVirtualMachine::findExport("void CMediumPeople::walkBackAndForth{@CMediumPeople}(float)")) {
        KelvoVirtualMachine::exportNativeFunction("CMediumPeople", "void walkBackAndForth(float pct)",
                                                  CMediumPeople_walkBackAndForth_proxy);
        KelvoVirtualMachine::exportNativeFunction("CMediumPeople", "void findVantagePoint(float pct)",
                                                  CMediumPeople_findVantagePoint_proxy);
    }
}

// Members are found by offset; the actor classes have no virtual bases.
void CMediumPeople::initProperties() {
    CEntityClassType& c = registryEntry;
    // The first property added below doubles as the marker that the whole list is there, so a
    // second call adds nothing.
    if (c.findProperty("ratPeopleCount")) {
        return;
    }
    typedef CEntityProperty P;
    typedef CMediumPeople C;
    c.add(P::eDataInt, "Count", "ratPeopleCount", unsigned(ENTITY_MEMBER_OFFSET(C, ratPeopleCount)), true, 4);
    c.add(P::eDataFloat, "Timing gap minimum", "timingGapMin", unsigned(ENTITY_MEMBER_OFFSET(C, timingGapMin)), true,
          4);
    c.add(P::eDataFloat, "Timing gap maximum", "timingGapMax", unsigned(ENTITY_MEMBER_OFFSET(C, timingGapMax)), true,
          4);
    c.add(P::eDataFloat, "Horizontal spread", "spread", unsigned(ENTITY_MEMBER_OFFSET(C, spread)), true, 4);
    c.add(P::eDataDFMInstance, "Skeletal model file", "ratModelInstance",
          unsigned(ENTITY_MEMBER_OFFSET(C, ratModelInstance)), true, int(sizeof(CDeformableModelInstance)));
    c.add(P::eDataBool, "Cast shadows", "castShadows", unsigned(ENTITY_MEMBER_OFFSET(C, castShadows)), true, 1);
    c.add(P::eDataActorHandle, "Camera path to follow", "hCameraPath", unsigned(ENTITY_MEMBER_OFFSET(C, hCameraPath)),
          true, int(sizeof(CEntityHandle<CActor>)));
    c.add(P::eDataInt, "Animation number", "animationNumber", unsigned(ENTITY_MEMBER_OFFSET(C, animationNumber)), true,
          4);
    c.add(P::eDataBool, "Should we loop", "shouldWeLoop", unsigned(ENTITY_MEMBER_OFFSET(C, shouldWeLoop)), true, 1);
    c.add(P::eDataVector, "Size", "size", unsigned(ENTITY_MEMBER_OFFSET(C, size)), true, int(sizeof(CVector)));
}

// ---- Life cycle ---------------------------------------------------------------------------------

CMediumPeople::CMediumPeople() {
    ratModelInstance.setModelName(kCrowdModelName);
}

CMediumPeople::~CMediumPeople() {
    destroyPeople();
    hCameraPath = CEntityHandle<CActor>();
}

CEntityClassType* CMediumPeople::getClassType() const {
    return &registryEntry;
}

// Frees the people and the grid but keeps the recordings. Both pointers are nulled, so it can run
// again, as when setup runs anew and the destructor follows.
void CMediumPeople::destroyPeople() {
    delete[] mPeople;
    mPeople = nullptr;
    mPeopleCount = 0;
    delete[] mGrid;
    mGrid = nullptr;
}

CMediumPeople::CSavedAnimation::~CSavedAnimation() {
    clear();
}

// People keep pointers into mXForms while a recording plays, so it may only be freed when they are
// about to be dropped or will not be drawn again. setup records first and destroys the old people
// right after.
void CMediumPeople::CSavedAnimation::clear() {
    delete[] mPoses;
    delete[] mXForms;
    mPoses = nullptr;
    mXForms = nullptr;
    mFrameCount = 0;
}

// Plays the animation on the instance frame by frame and keeps each frame's pose and skinning
// matrices, 22 to a frame. False means a missing skeleton, an animation number out of range or too
// few frames, and leaves the recording empty.
bool CMediumPeople::CSavedAnimation::record(CDeformableModelInstance& instance, int anim) {
    clear();
    const CSkeleton* skeleton = instance.getModelPtr() ? instance.getModelPtr()->mSkeleton : nullptr;
    if (!skeleton || anim < 0 || anim >= skeleton->mNumAnimations) {
        return false;
    }
    instance.setAnimation(anim, 0.0f, -1.0f, 0);
    instance.poseToAnimation();
    instance.mRootMotion = CVector(0.0f, 0.0f, 0.0f);
    const CSkeletalAnimation* current = instance.getCurrentAnimationPtr(0);
    // The last frame is left out: an animation of 31 frames gives a recording of 30, which
    // playRecording runs through in one second.
    const int frames = current ? current->mNumFrames - 1 : 0;
    if (frames < 1) {
        return false; // nothing to play: a recording needs a frame
    }
    mPoses = new (std::nothrow) SPoseBone[size_t(kCrowdBones) * size_t(frames)];
    mXForms = new (std::nothrow) CXForm[size_t(kCrowdBones) * size_t(frames)];
    if (!mPoses || !mXForms) {
        GTFO("CMediumPeople::CSavedAnimation::record - Out of memory");
    }
    mFrameCount = frames;
    const SBonePalette& palette = instance.getModelPtr()->mBonePalettes[0];
    for (int f = 0; f < frames; ++f) {
        instance.setAnimation(anim, float(f), 0.0f, 0);
        instance.poseToAnimation();
        instance.getPose(mPoses + kCrowdBones * f);
        for (int i = 0; i < kCrowdBones; ++i) {
            const int b = palette.bone[i];
            // Frame f starts at kCrowdBones * f, the same layout that playRecording uses to find a
            // frame.
            mXForms[kCrowdBones * f + b] = skinningMatrix(instance, b);
        }
    }
    return true;
}

// Gives a person a random outfit by switching model parts on. Part 0 stands for "nothing" in the
// optional slots, and the last loop skips it.
void CMediumPeople::setupModelInstance(CDeformableModelInstance& instance, bool) {
    instance.setModelName(kCrowdModelName);
    String error;
    CStrList deps;
    if (!instance.cache(error, deps, true)) {
        gtfoSourceFile = "medium_people";
        gtfoSourceLine = 490;
        reallyGTFO("CMediumPeople::setupModelInstance - Cannot cache");
    }
    // The outfit: the draws come in this order.
    const int k = iRand(0, 2);
    int o = iRand(76, 92);
    // Draws again until the number falls outside 85 to 90, which leaves 76 to 84, 91 and 92. The
    // number of random draws therefore varies from person to person.
    while (o >= 85 && o <= 90) {
        o = iRand(76, 92);
    }
    // One value from 0 to 3 is added to the base of both the hat and the coat, so the two always
    // come from the same place within their blocks of four parts.
    const int s = iRand(0, 3);
    int m, l, h, g;
    if (o >= 76 && o <= 78) {
        // Parts 76 to 78 each go with one fixed partner, 60 to 62, and with part 73; only the hat
        // is still drawn.
        m = o - 16;
        l = 73;
        h = iRand(0, 1) == 0 ? s + 13 : s + 41;
        g = 0;
    } else {
        m = iRand(63, 71);
        l = iRand(72, 75);
        // About a quarter of these people get a part from 48 to 56 instead of a hat; h and g are
        // never both set.
        if (unitDraw() > 0.75f) {
            h = 0;
            g = iRand(48, 56);
        } else {
            int w = iRand(0, 4);
            // Hat block 1 is swapped for block 4 when o is 79 to 81. With s = 2 the part becomes
            // 43 instead of 27.
            if (w == 1 && o >= 79 && o <= 81) {
                w = 4;
            }
            static const int kHats[5] = {13, 25, 29, 37, 41};
            h = s + kHats[w];
            g = 0;
            // Blocks 1 and 2 are dropped altogether when k is 1, so such a person goes without a
            // hat.
            if ((w == 1 || w == 2) && k == 1) {
                h = 0;
            }
        }
    }
    const int e = unitDraw() > 0.75f ? iRand(1, 2) : 0;
    const int d = unitDraw() > 0.75f ? iRand(3, 5) : 0;
    static const int kCoats[3] = {33, 17, 21};
    int c = unitDraw() > 0.75f ? s + kCoats[iRand(0, 2)] : 0;
    // This one combination of k and s takes no coat, whichever was drawn.
    if (k == 1 && s == 2) {
        c = 0;
    }
    // Cleared first because the calls below only switch parts on.
    instance.clearPartStatus();
    for (int part : {57 + k, 45 + k, o, m, l}) {
        instance.setPartStatus(part, true);
    }
    for (int part : {h, g, e, d, c}) {
        if (part >= 1) {
            instance.setPartStatus(part, true);
        }
    }
}

// ---- Set-up -------------------------------------------------------------------------------------

bool CMediumPeople::setup(String& error, CStrList& warnings) {
    if (!CActor::setup(error, warnings)) {
        return false;
    }
    // The path decides the mode for the whole crowd: with one, process follows it; a null here
    // means the grid.
    mPath = static_cast<CCameraPathActor*>(CEntity::cast(hCameraPath.get(), CCameraPathActor::registryEntry.nameHash));
    if (!ratModelInstance.cache(error, warnings, true)) {
        return false;
    }
    if (!checkCrowdModel(ratModelInstance.getModelPtr(), error)) {
        return false;
    }
    // The people's own model is always the fixed one; it must fit the outfit too.
    if (__kav_stricmp(ratModelInstance.getModelName(), kCrowdModelName) != 0) {
        // The recordings and drawn packets come from ratModelInstance, but the people's part
        // choices are made on the fixed model, so a different file in the property means that both
        // must pass the check.
        CDeformableModelInstance probe;
        probe.setModelName(kCrowdModelName);
        if (!probe.cache(error, warnings, true) || !checkCrowdModel(probe.getModelPtr(), error)) {
            return false;
        }
    }
    // Slots 0 to 2 serve grid mode: walk style 1 plays slot 0, style 2 slot 1, and style 0 and
    // gawking slot 2. Slot 3, the animation set by property, plays on the path.
    const int recorded[4] = {4, 8, 3, animationNumber};
    for (int i : {3, 0, 1, 2}) {
        // A failure stops setup, because playback divides by the frame count and needs at least
        // one frame.
        if (!mSavedAnims[i].record(ratModelInstance, recorded[i])) {
            error.printf("CMediumPeople::setup - Animation %d of %s has no frame to record", recorded[i],
                         ratModelInstance.getModelName());
            return false;
        }
    }

    // Must follow the recording and precede the new arrays: the old people may still point at
    // matrices that were just freed.
    destroyPeople();
    // Only whole cells count: 7.6 cells of width become 7, and the size is then cut back to match.
    // The sides lie between 1 and kMaxGridSide.
    mCellsX = std::clamp(int(size.x / kCellSize), 1, kMaxGridSide);
    mCellsZ = std::clamp(int(size.z / kCellSize), 1, kMaxGridSide);
    size.x = kCellSize * float(mCellsX);
    size.z = kCellSize * float(mCellsZ);
    // Every grid-mode person needs a cell of its own and an index below the markers.
    int count = std::max(ratPeopleCount, 0);
    if (!mPath) {
        // The cell limit also ensures that placePerson finds a free cell for each person; with
        // more people than cells its search would never end. Path mode uses no cells and has no
        // such limit.
        count = std::min({count, mCellsX * mCellsZ, kMaxGridPeople});
    }
    mGrid = new (std::nothrow) unsigned char[size_t(mCellsX) * size_t(mCellsZ)];
    mPeople = count > 0 ? new (std::nothrow) CRatPerson[size_t(count)] : nullptr;
    if (!mGrid || (count > 0 && !mPeople)) {
        gtfoSourceFile = "medium_people";
        gtfoSourceLine = 284;
        reallyGTFO("CMediumPeople::allocMemory - Out of it");
    }
    mPeopleCount = count;
    // placePerson looks for free cells, so the grid has to be cleared before the first person is
    // placed.
    std::memset(mGrid, kFreeCell, size_t(mCellsX) * size_t(mCellsZ));

    float start = 0.0f; // person i starts i random gaps after the first
    for (int i = 0; i < mPeopleCount; ++i) {
        placePerson(i, start);
    }
    computeBoundingBox();
    return true;
}

void CMediumPeople::placePerson(int index, float& start) {
    CRatPerson& p = mPeople[index];
    p.mPathTime = start;
    // Goes down by one gap after each person. With gaps from 1 to 3 and draws of 0.5, the first
    // three get times 0, -2 and -4, and each sets off when its time rises above zero.
    start -= timingGapMin + (timingGapMax - timingGapMin) * unitDraw(); // drawn in both modes
    if (mPath) {
        p.mPos = mPath->getWPosForTime(0.0f);
        p.mOrient = mPath->getWOrientForTime(0.0f);
        p.mMatrix.genMatrix(p.mOrient);
        p.mXForms = nullptr;
    } else {
        int x, z;
        do {
            x = iRand(0, mCellsX - 1);
            z = iRand(0, mCellsZ - 1);
        } while (mGrid[z * mCellsX + x] != kFreeCell);
        mGrid[z * mCellsX + x] = (unsigned char)index;
        p.mPos = cellCentre(x, z);
        int dx, dz;
        // The first goal lies at a random end of the longer side, with z taken for a square grid.
        // processWalkBackAndForth splits the cases the same way, so the walk keeps to one axis.
        if (mCellsZ >= mCellsX) {
            dz = unitDraw() >= 0.5f ? mCellsZ - 1 : 0;
            dx = iRand(0, mCellsX - 1);
        } else {
            dx = unitDraw() >= 0.5f ? mCellsX - 1 : 0;
            dz = iRand(0, mCellsZ - 1);
        }
        p.mDestination = cellCentre(dx, dz);
        p.mOrient = CEulerAngles(0.0f, delta2Orient(p.mDestination - p.mPos).heading, 0.0f);
        // Grid mode never advances this time. Any value above zero will do, since drawing skips
        // people whose path time has not passed zero.
        p.mPathTime = 9999.9f;
        p.mSpeed = 0.95f + 0.05f * unitDraw();
        // Zero makes the first walking frame search for a route at once.
        p.mRepathTimer = 0.0f;
        p.mDirection = normalisedOrZero(p.mDestination - p.mPos);
        p.mMatrix.genMatrix(p.mOrient);
        p.mXForms = nullptr;
        p.mState = eStateWalkBackAndForth;
        p.mWalkStyle = 1;
    }
    setupModelInstance(p.mModelInstance, false);
    p.mModelInstance.poseToHome(nullptr);
    // Set at frame 0 first so that the current animation can be asked for its length; only then
    // can a random frame be drawn.
    p.mModelInstance.setAnimation(animationNumber, 0.0f, -1.0f, 0);
    p.mModelInstance.poseToAnimation();
    const CSkeletalAnimation* current = p.mModelInstance.getCurrentAnimationPtr(0);
    const int frames = current ? current->mNumFrames : 1;
    p.mModelInstance.setAnimation(animationNumber, unitDraw() * float(frames - 1), -1.0f, 0);
    p.mLateralOffset = -spread + 2.0f * spread * unitDraw();
    // A random phase keeps people out of step. It is drawn from the length of slot 0 even on the
    // path, where slot 3 may be shorter; playRecording copes with a time beyond the end.
    p.mAnimTime = unitDraw() * float(mSavedAnims[0].mFrameCount - 1);
    // From -1/12 to 1/6, a small difference in height from person to person.
    p.mHeightOffset = -1.0f / 12.0f + 0.25f * unitDraw();
}

CVector CMediumPeople::cellCentre(int x, int z) const {
    // Local space has its origin in the middle of the grid. With 4 cells on a side the centres lie
    // at -1.5, -0.5, 0.5 and 1.5 cell sizes.
    const CVector local(float(x) * size.x / float(mCellsX) - 0.5f * size.x + 0.5f * kCellSize, 0.0f,
                        float(z) * size.z / float(mCellsZ) - 0.5f * size.z + 0.5f * kCellSize);
    return pos + bodyMatrix.xformB2I(local);
}

// The inverse of cellCentre for any point of a cell. x and z are written even when the answer is
// false, and may then lie outside the grid, so callers must test the result before indexing.
bool CMediumPeople::worldToGrid(const CVector& point, int* x, int* z) const {
    const CVector local = bodyMatrix.xformI2B(point - pos);
    *x = int(float(mCellsX) * (local.x + 0.5f * size.x) / size.x);
    *z = int(float(mCellsZ) * (local.z + 0.5f * size.z) / size.z);
    return *x >= 0 && *x < mCellsX && *z >= 0 && *z < mCellsZ;
}

// Works in the crowd's own space. Each person adds a cube reaching 4 units each way from a point 3
// above its position, so from 1 below to 7 above it.
void CMediumPeople::computeBoundingBox() {
    CBoundingBox3D box(CVector(1e37f, 1e37f, 1e37f), CVector(-1e37f, -1e37f, -1e37f));
    const CVector reach(4.0f, 4.0f, 4.0f);
    for (int i = 0; i < mPeopleCount; ++i) {
        const CVector local = bodyMatrix.xformI2B(mPeople[i].mPos - pos) + CVector(0.0f, 3.0f, 0.0f);
        box.add(local - reach);
        box.add(local + reach);
    }
    // The three bits of c choose the corner: c = 5 is high x, y 0, high z. As the corners go in
    // regardless, the box is valid even with no people.
    for (int c = 0; c < 8; ++c) {
        box.add(CVector(c & 1 ? 0.5f * size.x : -0.5f * size.x, c & 2 ? size.y : 0.0f,
                        c & 4 ? 0.5f * size.z : -0.5f * size.z));
    }
    setBoundingBox(box);
}

// ---- The frame ----------------------------------------------------------------------------------

void CMediumPeople::process(float dt) {
    if (mPath) {
        processPath(dt);
    } else {
        processAI(dt);
    }
}

// Advances the person's time at 30 frames a second and shows that frame. The recording must hold
// at least one frame, or the loop would not end and the remainder would divide by zero.
void CMediumPeople::playRecording(CRatPerson& person, const CSavedAnimation& anim, float dt, bool onceOnly) {
    const int F = anim.mFrameCount;
    person.mAnimTime += 30.0f * dt;
    if (onceOnly) {
        // Takes off one length at most per call. With 30 frames, 29.5 plus one frame gives 30.5,
        // which becomes 0.5; a time still too large is brought into range by the remainder below,
        // without changing the stored time.
        if (int(person.mAnimTime) >= F) {
            person.mAnimTime -= float(F);
        }
    } else {
        while (int(person.mAnimTime) >= F) {
            person.mAnimTime -= float(F);
        }
    }
    int frame = int(person.mAnimTime) % F;
    if (frame < 0) {
        frame += F;
    }
    person.mModelInstance.setPose(anim.mPoses + kCrowdBones * frame, nullptr);
    // Points into the shared recording, not at a copy; the person does not own it.
    person.mXForms = anim.mXForms + kCrowdBones * frame;
}

// Places each person from the path anew every frame, so the sideways and height offsets are added
// to a fresh position and never build up.
void CMediumPeople::processPath(float dt) {
    const float T = mPath->getTotalTime();
    int walking = 0;
    for (int i = 0; i < mPeopleCount; ++i) {
        CRatPerson& p = mPeople[i];
        p.mPathTime += dt;
        if (p.mPathTime <= 0.0f) {
            continue; // not started
        }
        if (p.mPathTime > T) {
            if (!shouldWeLoop) {
                continue; // stays where the end left it
            }
            // Keeps the time past the end: on a path of 20 seconds, 20.5 becomes 0.5.
            p.mPathTime -= T;
        }
        p.mPos = mPath->getWPosForTime(p.mPathTime);
        p.mOrient = mPath->getWOrientForTime(p.mPathTime);
        p.mMatrix.genMatrix(p.mOrient);
        // The offset is turned by the person's own matrix, so it stays to the side of the path
        // through its bends.
        p.mPos = p.mPos + p.mMatrix.xformB2I(CVector(p.mLateralOffset, 0.0f, 0.0f));
        p.mPos.y += p.mHeightOffset;
        playRecording(p, mSavedAnims[3], dt, true);
        ++walking;
    }
    // Nobody was moved this frame, so the actor disables itself; with no people at all this
    // happens on the first frame.
    if (walking == 0) {
        if (gGameBase) {
            enableActor(this, false);
        }
    } else {
        computeBoundingBox();
    }
}

void CMediumPeople::turnToward(CRatPerson& person, const CVector& direction, float dt) {
    const float target = wrapPi(delta2Orient(direction).heading);
    const float heading = wrapPi(person.mOrient.heading);
    const float limit = kPi * dt * person.mSpeed;
    // The difference is wrapped before it is limited, so the turn takes the short way across the
    // half-turn mark: from 3.0 to -3.0 radians is +0.28, not -6.0. At speed 1 and 30 frames a
    // second the limit is about 6 degrees a frame.
    const float turn = std::clamp(wrapPi(target - heading), -limit, limit);
    person.mOrient.heading = heading + turn;
    person.mMatrix.genMatrix(person.mOrient);
}

// Moves one step toward the destination and plays the walk; true once it is less than
// kArrivalDistance away. The caller picks what comes next.
bool CMediumPeople::walkToDestination(CRatPerson* person, float dt) {
    CRatPerson& p = *person;
    p.mRepathTimer -= dt;
    if (p.mRepathTimer <= 0.0f) {
        // Searches again after a quarter to half a second, drawn at random so that the searches of
        // a crowd spread over frames. Adding to the timer, not setting it, carries over the
        // overshoot.
        p.mRepathTimer += 0.25f + 0.25f * unitDraw();
        p.mDirection = simplePathFind(p.mPos, p.mDestination);
    }
    turnToward(p, p.mDirection, dt);
    // The step goes the way the person faces, not along mDirection, so a change of route is walked
    // as a curve.
    p.mPos = p.mPos + p.mMatrix.xformB2I(CVector(0.0f, 0.0f, kWalkSpeed * p.mSpeed)) * dt;
    // Height is taken from the crowd's origin each frame and does not follow the ground.
    p.mPos.y = (pos + bodyMatrix.xformB2I(CVector(0.0f, p.mHeightOffset, 0.0f))).y;
    static const int kStyleRecording[3] = {2, 0, 1};
    playRecording(p, mSavedAnims[kStyleRecording[std::clamp(p.mWalkStyle, 0, 2)]], dt, false);
    return (p.mDestination - p.mPos).length() < kArrivalDistance;
}

void CMediumPeople::processWalkBackAndForth(CRatPerson* person, float dt) {
    CRatPerson& p = *person;
    // Someone coming from gawking still has style 0; the walk then starts from its first frame.
    if (p.mWalkStyle != 1) {
        p.mWalkStyle = 1;
        p.mAnimTime = 0.0f;
    }
    if (!walkToDestination(person, dt)) {
        return;
    }
    // Arrived: the far end of the long side.
    const CVector local = bodyMatrix.xformI2B(p.mPos - pos);
    int x, z;
    if (mCellsZ < mCellsX) {
        z = iRand(0, mCellsZ - 1);
        // The half the person stands in decides the end: from the low half to the last cell, else
        // to cell 0. The cell across the short side is random.
        x = local.x < 0.0f ? mCellsX - 1 : 0;
    } else {
        x = iRand(0, mCellsX - 1);
        z = local.z < 0.0f ? mCellsZ - 1 : 0;
    }
    // Forces a new search next frame; otherwise the person would go on in the old direction until
    // the timer ran out.
    p.mRepathTimer = 0.0f;
    p.mDestination = cellCentre(x, z);
}

void CMediumPeople::processGawk(CRatPerson* person, float dt) {
    CRatPerson& p = *person;
    p.mWalkStyle = 0;
    // Standing people keep their goal where they are, so no old destination lingers.
    p.mDestination = p.mPos;
    CActor* hero = closestHero(p.mPos);
    if (!hero) {
        return;
    }
    turnToward(p, normalisedOrZero(hero->pos - p.mPos), dt);
    playRecording(p, mSavedAnims[2], dt, false);
}

void CMediumPeople::processAI(float dt) {
    // The planning grid: who stands where (a later person takes a shared cell).
    std::memset(mGrid, kFreeCell, size_t(mCellsX) * size_t(mCellsZ));
    for (int i = 0; i < mPeopleCount; ++i) {
        int x, z;
        if (worldToGrid(mPeople[i].mPos, &x, &z)) {
            mGrid[z * mCellsX + x] = (unsigned char)i;
        }
    }
    CActor* hero = closestHero(pos);
    if (!hero) {
        return; // nobody moves or changes pose
    }
    int hx, hz;
    if (worldToGrid(hero->pos, &hx, &hz)) {
        // The hero's cell counts as taken, which makes routes lead around it. It is written after
        // the people so that it wins over anyone in the same cell.
        mGrid[hz * mCellsX + hx] = kMarkedCell;
    }
    for (int i = 0; i < mPeopleCount; ++i) {
        CRatPerson* p = &mPeople[i];
        switch (p->mState) {
        case eStateWalkBackAndForth:
            processWalkBackAndForth(p, dt);
            break;
        case eStateWalkToDestination:
            if (walkToDestination(p, dt)) {
                p->mState = eStateGawk;
                p->mWalkStyle = 0;
            }
            break;
        case eStateGawk:
            processGawk(p, dt);
            break;
        default:
            break;
        }
    }
    // Must come after everyone has moved: it wipes the planning grid that the route searches read,
    // and refills it from the new positions.
    separate();
}

// Finds close pairs through the grid instead of testing everyone against everyone. Pushes are
// summed in mPush and applied only at the end, so each test sees the same positions.
void CMediumPeople::separate() {
    std::memset(mGrid, kFreeCell, size_t(mCellsX) * size_t(mCellsZ));
    extraCount = 0;
    for (int q = 0; q < mPeopleCount; ++q) {
        mPeople[q].mPush = CVector(0.0f, 0.0f, 0.0f);
        int x, z;
        if (!worldToGrid(mPeople[q].mPos, &x, &z)) {
            continue;
        }
        unsigned char& cell = mGrid[z * mCellsX + x];
        if (cell == kFreeCell) {
            // A cell holds one index. If 4, 9 and 12 share it, 4 is stored first; 9 then sends 4
            // and 9 to extraList and marks the cell, and 12 is only appended.
            cell = (unsigned char)q;
        } else if (cell == kMarkedCell) {
            if (extraCount < 255) {
                extraList[extraCount++] = (unsigned char)q;
            }
        } else if (extraCount < 254) {
            // A second person in the cell: both are tested against everyone near.
            extraList[extraCount++] = cell;
            extraList[extraCount++] = (unsigned char)q;
            cell = kMarkedCell;
        }
    }
    static const int kAround[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
    for (int z = 0; z < mCellsZ; ++z) {
        for (int x = 0; x < mCellsX; ++x) {
            const unsigned char c = mGrid[z * mCellsX + x];
            if (c == kFreeCell) {
                continue;
            }
            if (c != kMarkedCell) {
                for (const int* d : kAround) {
                    check2DCollision(x + d[0], z + d[1], c, false);
                }
            } else {
                // A marked cell no longer says who is in it, so everyone in extraList is tested
                // around it. People from other cells are far off and drop out at the distance
                // test.
                for (int e = 0; e < extraCount; ++e) {
                    for (const int* d : kAround) {
                        check2DCollision(x + d[0], z + d[1], extraList[e], true);
                    }
                }
            }
        }
    }
    // People of one shared cell are not neighbours of each other in the tests above, so the
    // gathered ones are compared here pair by pair.
    for (int a = 0; a < extraCount; ++a) {
        for (int b = a + 1; b < extraCount; ++b) {
            checkOverlappingPair(extraList[a], extraList[b]);
        }
    }
    for (int i = 0; i < mPeopleCount; ++i) {
        CRatPerson& p = mPeople[i];
        CActor* hero = closestHero(p.mPos);
        if (!hero) {
            continue;
        }
        const float dx = p.mPos.x - hero->pos.x, dz = p.mPos.z - hero->pos.z;
        const float d = std::sqrt(dx * dx + dz * dz);
        // Only the person gives way, the hero is not moved. At distance 1 the push is 0.33; at
        // exactly 0 there is no direction to push in.
        if (d > 0.0f && d < kPersonRadius) {
            const float k = 1.0f - d / kPersonRadius;
            p.mPush.x += k * dx * 0.5f;
            p.mPush.z += k * dz * 0.5f;
        }
    }
    for (int i = 0; i < mPeopleCount; ++i) {
        mPeople[i].mPos.x += mPeople[i].mPush.x;
        mPeople[i].mPos.z += mPeople[i].mPush.z;
    }
}

void CMediumPeople::check2DCollision(int x, int z, int person, bool anyIndex) {
    if (x < 0 || x >= mCellsX || z < 0 || z >= mCellsZ) {
        return;
    }
    const int c = mGrid[z * mCellsX + x];
    // Two lone neighbours meet twice in the scan, and c >= person lets one through: 3 tests 7, but
    // 7 skips 3. Against a marked cell only the marked side can test, so anyIndex lifts this. The
    // last condition rejects the marker value, which is above all indices.
    if (c != kFreeCell && (anyIndex || c >= person) && c < mPeopleCount) {
        checkOverlappingPair(person, c);
    }
}

void CMediumPeople::checkOverlappingPair(int i, int j) {
    const float dx = mPeople[j].mPos.x - mPeople[i].mPos.x;
    const float dz = mPeople[j].mPos.z - mPeople[i].mPos.z;
    const float d = std::sqrt(dx * dx + dz * dz);
    if (d > 0.0f && d < kPersonRadius) {
        // Each of the two moves by k times the gap, and less the farther apart they are. At
        // distance 1, k is 0.167, so the gap grows from 1 to 1.33 and closes up over several
        // frames.
        const float k = 0.25f * (1.0f - d / kPersonRadius);
        mPeople[j].mPush.x += k * dx;
        mPeople[j].mPush.z += k * dz;
        mPeople[i].mPush.x -= k * dx;
        mPeople[i].mPush.z -= k * dz;
    }
}

// Returns the direction of the next step from `from` toward `to`, around occupied cells. Wherever
// the search cannot help, it falls back to the straight line, so a walker is never left without a
// direction by a blocked route.
CVector CMediumPeople::simplePathFind(const CVector& from, const CVector& to) {
    const CVector straight = normalisedOrZero(to - from);
    if (!worldToGrid(from, &yourx, &yourz)) {
        return straight;
    }
    // A goal off the grid (a vantage point clipped beyond the high edges) has no cell to
    // search for: the walker heads straight for it.
    if (!worldToGrid(to, &destx, &destz)) {
        return straight;
    }
    if (destx == yourx && destz == yourz) {
        return straight;
    }
    const int dx = destx - yourx, dz = destz - yourz;
    const float L = std::sqrt(float(dx * dx + dz * dz));
    if (L > float(kSearchReach)) {
        // Shortens the goal along the line to it. From cell (0,0) to (12,5) the length is 13, so
        // the search aims for (7,3); this keeps the goal inside the grid and away from the start.
        destx = yourx + int(float(kSearchReach) * float(dx) / L);
        destz = yourz + int(float(kSearchReach) * float(dz) / L);
    }
    for (int z = 0; z < mCellsZ; ++z) {
        // Rows are 256 apart whatever the grid's width, so only the part in use is cleared.
        std::memset(pathMap + z * 256, 0, size_t(mCellsX));
    }
    // Any code but 0 keeps the search from entering the start again. The walk back stops before
    // reading it, so its value has no meaning as a step.
    pathMap[yourz * 256 + yourx] = 1;
    queueList[0][0] = yourx;
    queueList[0][1] = yourz;
    queueHead = 0;
    queueTail = 1;
    visitCount = 1;
    bool found = false;
    // Only the four straight steps are tried, so routes do not cut between two occupied cells at a
    // corner.
    static const int kTry[4] = {1, 3, 2, 4};
    while (queueHead != queueTail) {
        if (pathMap[destz * 256 + destx] != 0) {
            found = true;
            break;
        }
        const int x = queueList[queueHead][0], z = queueList[queueHead][1];
        queueHead = (queueHead + 1) % kQueueSize;
        for (int code : kTry) {
            const int nx = x + pathX[code], nz = z + pathZ[code];
            // Cells with someone in them are never entered. A goal cell that is occupied is thus
            // not reached, and the straight line is used.
            if (nx < 0 || nx >= mCellsX || nz < 0 || nz >= mCellsZ || mGrid[nz * mCellsX + nx] != kFreeCell ||
                pathMap[nz * 256 + nx] != 0) {
                continue;
            }
            pathMap[nz * 256 + nx] = (unsigned char)code;
            queueList[queueTail][0] = nx;
            queueList[queueTail][1] = nz;
            queueTail = (queueTail + 1) % kQueueSize;
            ++visitCount;
        }
    }
    if (!found && pathMap[destz * 256 + destx] != 0) {
        found = true; // the last cell entered was the goal
    }
    if (!found) {
        return straight;
    }
    // Walk back from the goal to the cell next to the start.
    int x = destx, z = destz;
    while (true) {
        const int code = pathMap[z * 256 + x];
        if (code == 0) {
            gtfoSourceFile = "medium_people";
            gtfoSourceLine = 1152;
            reallyGTFO("path hosed");
        }
        // The code is the step that led into the cell, so subtracting it gives the cell before.
        // With all cells free, (2,2) to (3,3) goes back from (3,3) by code 3 to (2,3), whose code
        // 1 leads to the start: the next step is (2,3).
        const int px = x - pathX[code], pz = z - pathZ[code];
        if (px == yourx && pz == yourz) {
            break;
        }
        x = px;
        z = pz;
    }
    return normalisedOrZero(cellCentre(x, z) - from);
}

// ---- Natives ------------------------------------------------------------------------------------

void CMediumPeople::walkBackAndForth(float pct) {
    for (int i = 0; i < mPeopleCount; ++i) {
        CRatPerson& p = mPeople[i];
        // The draw comes before the state test, so each call takes one draw per person whatever
        // they are doing. A pct of 1 takes everyone.
        if (pct >= unitDraw() && p.mState != eStateWalkBackAndForth) {
            p.mState = eStateWalkBackAndForth;
            p.mDestination = p.mPos; // arrives at once and picks an end
        }
    }
}

void CMediumPeople::findVantagePoint(float pct) {
    for (int i = 0; i < mPeopleCount; ++i) {
        CRatPerson& p = mPeople[i];
        // People already gawking stay put, but their draw is still taken.
        if (!(pct >= unitDraw()) || p.mState == eStateGawk) {
            continue;
        }
        p.mState = eStateWalkToDestination;
        p.mWalkStyle = 1;
        CActor* hero = closestHero(p.mPos);
        if (!hero) {
            continue; // keeps its old destination
        }
        // The box is in the crowd's own space, so both points go there first. Height is dropped,
        // as only the floor plan matters.
        CVector P = bodyMatrix.xformI2B(p.mPos - pos);
        CVector V = bodyMatrix.xformI2B(hero->pos - pos);
        P.y = V.y = 0.0f;
        // The box also covers the people's reach, so a point inside it can still lie off the grid;
        // simplePathFind then answers with the straight line.
        const float loX = boundingBox.min.x + 1.5f, hiX = boundingBox.max.x - 1.5f;
        const float loZ = boundingBox.min.z + 1.5f, hiZ = boundingBox.max.z - 1.5f;
        // The hero's point clipped to the shrunk box along the line from the person.
        if (V.x > hiX) {
            // Scales the whole line, not just x, to keep its direction. From P at the origin and V
            // = (20,0,8) with hiX = 10, V becomes (10,0,4). The later tests work on the already
            // shortened V.
            V = P + (V - P) * ((hiX - P.x) / (V.x - P.x));
        }
        if (V.x < loX) {
            V = P + (V - P) * ((loX - P.x) / (V.x - P.x));
        }
        if (V.z > hiZ) {
            V = P + (V - P) * ((hiZ - P.z) / (V.z - P.z));
        }
        if (V.z < loZ) {
            V = P + (V - P) * ((loZ - P.z) / (V.z - P.z));
        }
        p.mDestination = pos + bodyMatrix.xformB2I(V);
    }
}

// ---- Drawing, queries, damage --------------------------------------------------------------------

void CMediumPeople::prepareRender(bool prepare) {
    // The crowd's own model is the one whose packets and materials are drawn, so the people's
    // instances need no preparing here.
    ratModelInstance.prepareRender(prepare);
}

bool CMediumPeople::collideWithMe(CCollisionInfo& info) {
    if (info.purpose == 4) {
        return false;
    }
    // Whatever gets this far meets the box of the whole crowd; single people are not tested.
    return collideWithMyBoundingBox(info);
}

bool CMediumPeople::getHurt(SDamageInfo&) {
    // Damage changes nothing in the crowd.
    return true;
}

void CMediumPeople::addToDisplayList(CDisplayList& list) {
    const int flags = kNodeOpaque | kNodeOwnTransform | (castShadows ? kNodeCastsShadows : 0);
    // The visibility test uses the crowd's local box, so its transform is in force just for that
    // test. The node below takes a box in world space instead, as people store world positions.
    instance(list);
    const int answer = list.checkBox(boundingBox, flags);
    list.instanceRestore();
    if (!(answer & kNodeAnyPass)) {
        return;
    }
    CBoundingBox3D box(CVector(1e37f, 1e37f, 1e37f), CVector(-1e37f, -1e37f, -1e37f));
    const CVector reach(6.0f, 6.0f, 6.0f);
    for (int i = 0; i < mPeopleCount; ++i) {
        box.add(mPeople[i].mPos - reach);
        box.add(mPeople[i].mPos + reach);
    }
    // With nobody to add, the box would still be inside out from its start values.
    if (mPeopleCount == 0) {
        box = CBoundingBox3D(pos, pos);
    }
    CDisplayListNode* node = list.addNodeNoTrivialReject(box, displayListCallback, answer, 0, nullptr);
    if (!node) {
        return;
    }
    // The record ends in an array declared with one entry; the size is worked out for as many
    // pointers as there are people, and at least one.
    const int recordBytes =
        int(ENTITY_MEMBER_OFFSET(SCrowdDrawRecord, people)) + int(sizeof(void*)) * std::max(mPeopleCount, 1);
    SCrowdDrawRecord* crowd = static_cast<SCrowdDrawRecord*>(list.allocUserData(recordBytes));
    if (!crowd) {
        return;
    }
    crowd->owner = this;
    crowd->drawnCount = 0;
    node->userData = crowd;
    const CDeformableModel* shared = ratModelInstance.getModelPtr();
    for (int i = 0; i < mPeopleCount; ++i) {
        CRatPerson& p = mPeople[i];
        if (!(p.mPathTime > 0.0f)) {
            continue; // not started
        }
        SPersonDrawRecord* record = static_cast<SPersonDrawRecord*>(list.allocUserData(int(sizeof(SPersonDrawRecord))));
        if (!record) {
            return; // the rest of the crowd is not drawn this frame
        }
        crowd->people[crowd->drawnCount++] = record;
        int n = 0;
        const int parts = p.mModelInstance.getPartCount();
        const int packets = shared->mLods[0].bonePacketCount;
        for (int part = 0; part < parts && part < packets && n < kMaxShownParts; ++part) {
            // The outfit comes from the person, the geometry from the shared model, matched by
            // part number. The limit on n keeps the fixed arrays from overflowing.
            if (p.mModelInstance.getPartStatus(part)) {
                record->packets[n] = &shared->mLods[0].bonePackets[part];
                record->materials[n] = shared->mMaterials[0];
                ++n;
            }
        }
        record->partCount = n;
        record->position[0] = p.mPos.x;
        record->position[1] = p.mPos.y;
        record->position[2] = p.mPos.z;
        CXForm R;
        // Only the rotation goes into the matrices; the position is stored apart and set as the
        // origin when drawing.
        R.setupLocalToParent(CVector(0.0f, 0.0f, 0.0f), p.mMatrix);
        const SBonePalette& palette = shared->mBonePalettes[0];
        for (int b = 0; b < kCrowdBones; ++b) {
            const int bone = palette.bone[b];
            // People who have not yet played a recording have no stored matrices, so theirs are
            // computed from the instance's current pose.
            const CXForm skin = p.mXForms ? p.mXForms[b] : skinningMatrix(p.mModelInstance, bone);
            record->matrices[b] = skin * R;
        }
    }
    lastVisibleFrame = gFrameNumber;
}

void CMediumPeople::displayListCallback(SDisplayListCallbackInfo* info) {
    const SCrowdDrawRecord* crowd = static_cast<const SCrowdDrawRecord*>(info->node->userData);
    // The node is added before its record is allocated, so it can exist without one.
    if (!crowd) {
        return;
    }
    CMini3D::setOrigin(CVector(0.0f, 0.0f, 0.0f));
    for (int i = 0; i < crowd->drawnCount; ++i) {
        SPersonDrawRecord* p = crowd->people[i];
        // Bones are loaded once per person and serve all of that person's parts.
        CMini3D::setBoneMatrixPalette(p->matrices, kCrowdBones, &kInOrderPalette, nullptr);
        CMini3D::setOrigin(CVector(p->position[0], p->position[1], p->position[2]));
        info->renderBoneMesh(p->packets, p->materials, p->partCount);
    }
}
