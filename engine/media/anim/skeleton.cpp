// Skeletons, pose bones and bone sets (see skeleton.h).
#include "engine/media/anim/skeleton.h"

#include "engine/files/archive/asset_dependency_list.h"
#include "engine/files/stream/set_reader.h"
#include "engine/files/stream/stream.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/diagnostics/profile.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/path_utils.h"
#include "engine/ground/strings/string_utils.h"
#include "engine/ground/strings/strlist.h"
#include "engine/media/anim/anim_bytes.h"
#include "engine/media/anim/anim_effects.h"
#include "engine/media/anim/anim_var_context.h"
#include "engine/media/anim/skeletal_animation.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

// Loads skeletons from a binary stream, answers lookups on them and turns poses into matrices.
// Loading fills the tables in stream order: bones, ranges, variable definitions, animations,
// look-at bones. It checks the bone links and blend links as it goes and stops fatally on a bad
// one, so the later code can follow parents, subtrees and mirror bones without testing them. Bone
// sets pick the bones that a pose operation touches, and variable contexts supply values for the
// skeleton's variable definitions.
ProfileTag theComputeMatricesTag("CSkeleton_computeMatricesForPose");

const char* const kLoader = "CSkeleton::loadStreamBinary";
// The smallest bytes of one animation record (names, playback words, table counts, blend word).
constexpr int kAnimationRecordMinSize = 244;

} // namespace

// ---- Pose bones -------------------------------------------------------------------------------

void SPoseBone::setNeutral() {
    mRot = quatIdentity;
    mScale = CVector(1.0f, 1.0f, 1.0f);
    mPos = CVector(0.0f, 0.0f, 0.0f);
}

// Dividing by the squared length n lets a quaternion of any non-zero length give a pure rotation.
// For w = 1, z = 1 and x = y = 0, n is 2 and s is 1, so at unit scale the first row is 0, 1, 0 and
// the second -1, 0, 0: a quarter turn about z. An all-zero quaternion gives s = 0, which leaves
// scale and position only. Each scale factor multiplies a whole row, so scaling happens along the
// bone's own axes before the rotation.
void SPoseBone::computeBoneToParentMatrix(CXForm* out) const {
    const float w = mRot.w, x = mRot.x, y = mRot.y, z = mRot.z;
    const float n = w * w + x * x + y * y + z * z;
    const float s = n > 0.0f ? 2.0f / n : 0.0f;
    float* X = out->X;
    X[0] = mScale.x * (1.0f - s * (y * y + z * z));
    X[1] = mScale.x * (s * (x * y + w * z));
    X[2] = mScale.x * (s * (x * z - w * y));
    X[3] = 0.0f;
    X[4] = mScale.y * (s * (x * y - w * z));
    X[5] = mScale.y * (1.0f - s * (x * x + z * z));
    X[6] = mScale.y * (s * (y * z + w * x));
    X[7] = 0.0f;
    X[8] = mScale.z * (s * (x * z + w * y));
    X[9] = mScale.z * (s * (y * z - w * x));
    X[10] = mScale.z * (1.0f - s * (x * x + y * y));
    X[11] = 0.0f;
    X[12] = mPos.x;
    X[13] = mPos.y;
    X[14] = mPos.z;
    X[15] = 1.0f;
}

// Bones outside the set keep what the pose held. Both home and pose are indexed by bone number,
// not by position in the set.
void poseToHome(SPoseBone* pose, const CBoneSet* set, const CVector* home) {
    forEachBone(*set, [&](int b) {
        pose[b].mRot = quatIdentity;
        pose[b].mScale = CVector(1.0f, 1.0f, 1.0f);
        pose[b].mPos = home[b];
    });
}

// Turns positions stored as offsets from home into full positions. It adds to what is there, so it
// must run just once per pose.
void addDefaultBoneOrgToPose(SPoseBone* pose, const CVector* home, const CBoneSet* set) {
    forEachBone(*set, [&](int b) { pose[b].mPos += home[b]; });
}

// ---- Bone sets --------------------------------------------------------------------------------

void CBoneSet::reset(const CSkeleton* skeleton, int bone) {
    // A negative bone selects the whole skeleton; otherwise the set is the bone with its subtree.
    // One block is enough because descendants directly follow their bone: bone 3 with last
    // descendant 7 gives 3..7.
    mSkeleton = skeleton;
    mNumBlocks = 1;
    if (bone < 0) {
        mBlocks[0].first = 0;
        mBlocks[0].last = uint8_t(skeleton->mNumBones > 0 ? skeleton->mNumBones - 1 : 0);
        // A block always covers at least one bone, since last is inclusive, so a skeleton without
        // bones needs zero blocks.
        if (skeleton->mNumBones <= 0) {
            mNumBlocks = 0;
        }
    } else {
        if (!skeleton->isValidBone(bone)) {
            GTFO("CBoneSet::reset - bone %d out of range 0..%d", bone, skeleton->mNumBones - 1);
        }
        mBlocks[0].first = uint8_t(bone);
        mBlocks[0].last = uint8_t(skeleton->mBones[bone].mLastDescendant);
    }
}

bool CBoneSet::isAllBones() const {
    // Testing a single block is enough because addRange merges blocks that touch: 0..4 and 5..9
    // are never stored side by side.
    return mNumBlocks == 1 && mBlocks[0].first == 0 && mSkeleton && mBlocks[0].last + 1 == mSkeleton->mNumBones;
}

bool CBoneSet::contains(int bone) const {
    // The binary search depends on the blocks being sorted and disjoint, as addRange keeps them.
    // With no blocks hi starts at -1 and the answer is false.
    int lo = 0, hi = mNumBlocks - 1;
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        if (bone < mBlocks[mid].first) {
            hi = mid - 1;
        } else if (bone > mBlocks[mid].last) {
            lo = mid + 1;
        } else {
            return true;
        }
    }
    return false;
}

// Adds an inclusive range and keeps the blocks sorted, disjoint and at least one bone apart.
// Adding 4..11 to 0..3, 10..12, 20..25 starts at block 0, because 3 + 1 reaches 4, grows it to
// 0..11, swallows 10..12 and leaves 0..12, 20..25.
void CBoneSet::addRange(int first, int last) {
    if (first < 0 || last < first || last >= kMaxBones) {
        GTFO("CBoneSet::addRange - bad range %d..%d", first, last);
    }
    int q = 0;
    while (q < mNumBlocks && mBlocks[q].last + 1 < first) {
        ++q;
    }
    // Nothing overlaps or touches the range, so it becomes a block of its own at q. Adding 6..7 to
    // 0..3, 10..12 lands here with q = 1.
    if (q == mNumBlocks || mBlocks[q].first > last + 1) {
        if (mNumBlocks == kMaxBoneSetBlocks) {
            GTFO("CBoneSet::addRange - too many blocks");
        }
        // Copies from the end backwards so that no block is overwritten before it has moved.
        for (int i = mNumBlocks; i > q; --i) {
            mBlocks[i] = mBlocks[i - 1];
        }
        mBlocks[q].first = uint8_t(first);
        mBlocks[q].last = uint8_t(last);
        ++mNumBlocks;
        return;
    }
    SBlock& block = mBlocks[q];
    block.first = uint8_t(std::min<int>(block.first, first));
    // The right edge did not move, and the next block was already separated from it, so no merge
    // is possible.
    if (last <= block.last) {
        return;
    }
    block.last = uint8_t(last);
    int next = q + 1;
    while (next < mNumBlocks && mBlocks[next].first <= last + 1) {
        // A swallowed block may reach further than the new range, and a larger last can in turn
        // touch the block after it.
        block.last = std::max(block.last, mBlocks[next].last);
        ++next;
    }
    const int removed = next - (q + 1);
    for (int i = q + 1; i + removed < mNumBlocks; ++i) {
        mBlocks[i] = mBlocks[i + removed];
    }
    mNumBlocks -= removed;
}

void SGetPoseInfo::reset() {
    // A negative number fails the range test in getPoseFrame, so a request whose animation was
    // never filled in stops there and does not play animation 0.
    mAnimation = -999;
    mFrame = -999.0f;
    mMirror = false;
    mBoneSet = nullptr;
    mPose = nullptr;
    mExtra = -1;
    mVarContext = nullptr;
}

// ---- Skeletons --------------------------------------------------------------------------------

CSkeleton::CSkeleton() : mNumBones(0), mNumRanges(0), mNumVarDefs(0), mNumAnimations(0), mAnimations(nullptr) {
    std::memset(mBones, 0, sizeof(mBones));
    std::memset(mRanges, 0, sizeof(mRanges));
    std::memset(mVarDefs, 0, sizeof(mVarDefs));
    clear();
}

CSkeleton::~CSkeleton() {
    clear();
}

// Shared by construction, destruction and reloading. It resets the counts but leaves the old bone,
// range and variable records in place, so those tables may be read only up to their counts.
void CSkeleton::clear() {
    delete[] mAnimations;
    mAnimations = nullptr;
    mNumAnimations = 0;
    mNumBones = 0;
    mNumRanges = 0;
    mNumVarDefs = 0;
    mName[0] = 0;
    mHeadBone = -1;
    mEyeBones[0] = mEyeBones[1] = -1;
    mAllBones = CBoneSet();
}

void CSkeleton::loadStreamBinary(CInStream& stream, const char* name) {
    clear();
    const char* file = name ? name : "";
    CSetReader in(stream);
    const int32_t version = in.i32();
    in.stopIfFailed(kLoader, file);
    if (version != kSkeletonVersion) {
        GTFO("CSkeleton::loadStreamBinary - Bad version %d must be %d", version, kSkeletonVersion);
    }
    skipAssetBuildDependencyList(stream);

    // The tables after the bones are optional: the file may end before any of them.
    if (!in.atEnd()) {
        const int count = in.count("bone", kMaxBones, kSkeletonBoneRecordSize);
        uint8_t record[kSkeletonBoneRecordSize];
        for (int i = 0; i < count && in.ok(); ++i) {
            in.bytes(record, kSkeletonBoneRecordSize);
            SSkeletonBone& bone = mBones[i];
            std::memcpy(bone.mName, record, 24);
            // The record's 24 name bytes may lack a terminator, so the last one is forced to zero.
            bone.mName[23] = 0;
            bone.mNameHash = animBytesI32(record + 24);
            bone.mParent = animBytesI32(record + 28);
            bone.mMirrorBone = animBytesI32(record + 32);
            // Fills the nine floats from m0 onwards through one pointer, which needs them to lie
            // next to each other in the struct. They come from record bytes 36 to 71, with the
            // last descendant at 72.
            float* m = &bone.mAnimAxes.m0;
            for (int k = 0; k < 9; ++k) {
                m[k] = animBytesF32(record + 36 + 4 * k);
            }
            bone.mLastDescendant = animBytesI32(record + 72);
        }
        // Tested before the records are checked, so a short read is reported as such and not as a
        // bad parent in a half-read record.
        in.stopIfFailed(kLoader, file);
        // Posing relies on parents coming first, on subtrees being contiguous and on mirror
        // bones existing: a record that breaks one of these would read outside the pose.
        for (int i = 0; i < count; ++i) {
            const SSkeletonBone& bone = mBones[i];
            // A parent must have a lower number than its child, and -1 marks a root. Bone 0 can
            // therefore only be a root.
            if (bone.mParent >= i || bone.mParent < -1) {
                GTFO("CSkeleton::loadStreamBinary - bone %d has parent %d", i, bone.mParent);
            }
            if (bone.mLastDescendant < i || bone.mLastDescendant >= count) {
                GTFO("CSkeleton::loadStreamBinary - bone %d has last descendant %d of %d bones", i,
                     bone.mLastDescendant, count);
            }
            if (bone.mMirrorBone < -1 || bone.mMirrorBone >= count) {
                GTFO("CSkeleton::loadStreamBinary - bone %d has mirror bone %d of %d bones", i, bone.mMirrorBone,
                     count);
            }
        }
        mNumBones = count;
    }
    // Runs after mNumBones is set, as does the reset of mAllBones, since both read it. If the
    // stream held no bones, both come out empty.
    computeBoneMatchupLists();
    mAllBones.reset(this, -1);

    if (!in.atEnd()) {
        const int count = in.count("range", kMaxBoneRanges, kBoneRangeNameSize);
        for (int i = 0; i < count; ++i) {
            in.name(mRanges[i], kBoneRangeNameSize);
        }
        in.stopIfFailed(kLoader, file);
        mNumRanges = count;
    }
    if (!in.atEnd()) {
        const int count = in.count("variable definition", kMaxAnimationVarDefs, kAnimationVarDefRecordSize);
        uint8_t record[kAnimationVarDefRecordSize];
        for (int i = 0; i < count; ++i) {
            in.bytes(record, kAnimationVarDefRecordSize);
            SAnimationVarDef& def = mVarDefs[i];
            std::memcpy(def.mName, record, 24);
            def.mName[23] = 0;
            def.mDefault = animBytesF32(record + 24);
            // Any non-zero word counts as true.
            def.mFlagA = animBytesI32(record + 28) != 0;
            def.mFlagB = animBytesI32(record + 32) != 0;
            def.mMin = animBytesF32(record + 36);
            def.mMax = animBytesF32(record + 40);
        }
        in.stopIfFailed(kLoader, file);
        mNumVarDefs = count;
    }
    if (!in.atEnd()) {
        const int count = in.count("animation", 0x10000, kAnimationRecordMinSize);
        in.stopIfFailed(kLoader, file);
        if (count > 0) {
            mAnimations = new (std::nothrow) CSkeletalAnimation[count];
            if (!mAnimations) {
                GTFO("Out of memory");
            }
            // The skeleton is passed to each animation as it loads; by now its bones, ranges and
            // variable definitions are complete.
            mNumAnimations = count;
            for (int i = 0; i < count; ++i) {
                mAnimations[i].loadStreamBinary(in, this, file);
            }
            // Has to wait for the whole array, because a blend node may name an animation that
            // loads after its own.
            checkBlendNodes();
        }
        // The look-at bones are optional one by one.
        int* const lookBones[3] = {&mHeadBone, &mEyeBones[0], &mEyeBones[1]};
        for (int* bone : lookBones) {
            if (in.atEnd()) {
                break;
            }
            *bone = in.i32();
        }
        in.stopIfFailed(kLoader, file);
        for (const int* bone : lookBones) {
            if (*bone < -1 || *bone >= mNumBones) {
                GTFO("CSkeleton::loadStreamBinary - look-at bone %d of %d bones", *bone, mNumBones);
            }
        }
    }
    // Stores the name with the extension .skl whatever extension was passed in. The skeleton cache
    // searches by this name.
    std::snprintf(mName, sizeof(mName), "%s", file);
    changeExtension(mName, ".skl");
}

// Blend nodes name animations by number and are evaluated recursively: every number must exist
// and no node may reach itself.
void CSkeleton::checkBlendNodes() const {
    for (int i = 0; i < mNumAnimations; ++i) {
        const CBlendNode* node = mAnimations[i].mBlendNode;
        if (!node) {
            continue;
        }
        for (int a : node->mAnims) {
            // A value of -1 is an unused slot, which the walk below skips.
            if (a < -1 || a >= mNumAnimations) {
                GTFO("CSkeleton::loadStreamBinary - animation %d blends animation %d of %d", i, a, mNumAnimations);
            }
        }
    }
    // Depth-first walk with three colours over the node graph.
    unsigned char* state = new unsigned char[mNumAnimations]();
    // Uses an explicit stack in place of recursion, so a long chain of blend nodes cannot exhaust
    // the call stack. A state of 0 means not visited, 1 on the current path, and 2 finished.
    int* stack = new int[mNumAnimations * (CBlendNode::kNumAnims + 1) + 1];
    for (int start = 0; start < mNumAnimations; ++start) {
        if (state[start] != 0) {
            continue;
        }
        // Each stack entry is an animation and the next child slot to visit (encoded).
        int top = 0;
        // Packs animation and slot as animation * 8 + slot, so 43 is animation 5 at slot 3. The
        // slot counts up to kNumAnims, which must therefore stay below 8.
        stack[top++] = start * 8;
        state[start] = 1;
        while (top > 0) {
            const int anim = stack[top - 1] / 8;
            const int slot = stack[top - 1] % 8;
            const CBlendNode* node = mAnimations[anim].mBlendNode;
            if (!node || slot >= CBlendNode::kNumAnims) {
                state[anim] = 2;
                --top;
                continue;
            }
            // Advances the slot before the child is pushed, so the walk resumes at the next child
            // when it comes back to this entry.
            ++stack[top - 1];
            const int child = node->mAnims[slot];
            if (child < 0) {
                continue;
            }
            // Still being on the path means the child leads back to itself. A finished child is no
            // cycle, so two nodes may share the same animation.
            if (state[child] == 1) {
                GTFO("CSkeleton::loadStreamBinary - blend node of animation %d reaches itself", child);
            }
            if (state[child] == 0) {
                state[child] = 1;
                stack[top++] = child * 8;
            }
        }
    }
    delete[] stack;
    delete[] state;
}

// Sound errors go into a local string that is dropped, while effect errors are added to messages.
// The result is true in either case.
bool CSkeleton::cache(String&, CStrList& messages) {
    // A sound or effect that does not cache leaves its event silent; the skeleton still plays.
    for (int a = 0; a < mNumAnimations; ++a) {
        CSkeletalAnimation& anim = mAnimations[a];
        for (int i = 0; i < anim.mNumSoundEvents; ++i) {
            SAnimationSoundEventData& sound = anim.mSoundEvents[i];
            String error;
            sound.mSound.cache(sound.mCueName, error, messages, true);
        }
        for (int i = 0; i < anim.mNumEffects; ++i) {
            String error;
            if (!cacheAnimationEffect(anim.mEffects[i].mEffectName, error, messages)) {
                messages.add(error);
            }
        }
    }
    return true;
}

// Builds two lists sorted by name hash. In the mirror list an entry keeps its own bone number but
// carries the hash and axes of its mirror bone: if bone 4 mirrors bone 7, the entry is the hash of
// 7, number 4 and the axes of 7. A bone without a mirror uses its plain entry. Both lists are
// copies, so they must be rebuilt when the bones change.
void CSkeleton::computeBoneMatchupLists() {
    for (int i = 0; i < mNumBones; ++i) {
        mMatchup[i] = SBoneMatchup{mBones[i].mNameHash, i, mBones[i].mAnimAxes};
        const int m = mBones[i].mMirrorBone;
        mMirrorMatchup[i] = m >= 0 ? SBoneMatchup{mBones[m].mNameHash, i, mBones[m].mAnimAxes} : mMatchup[i];
    }
    auto byHash = [](const SBoneMatchup& a, const SBoneMatchup& b) { return a.mHash < b.mHash; };
    std::sort(mMatchup, mMatchup + mNumBones, byHash);
    std::sort(mMirrorMatchup, mMirrorMatchup + mNumBones, byHash);
}

// Returns the first match, or -1. errorText may be null when the caller wants no message; the
// other finders below that take it work the same way.
int CSkeleton::findBoneByName(const char* name, char* errorText, int errorSize) const {
    for (int i = 0; i < mNumBones; ++i) {
        if (__kav_stricmp(mBones[i].mName, name) == 0) {
            return i;
        }
    }
    if (errorText) {
        std::snprintf(errorText, size_t(errorSize), "Can't find bone %s in skeleton %s!", name, mName);
    }
    return -1;
}

int CSkeleton::findBoneByNameHash(int hash, char* errorText, int errorSize) const {
    for (int i = 0; i < mNumBones; ++i) {
        if (mBones[i].mNameHash == hash) {
            return i;
        }
    }
    if (errorText) {
        std::snprintf(errorText, size_t(errorSize), "Can't find bone with hash %x in skeleton %s!", unsigned(hash),
                      mName);
    }
    return -1;
}

int CSkeleton::findAnimationByName(const char* name, char* errorText, int errorSize) const {
    for (int i = 0; i < mNumAnimations; ++i) {
        if (__kav_stricmp(mAnimations[i].mName, name) == 0) {
            return i;
        }
    }
    if (errorText) {
        std::snprintf(errorText, size_t(errorSize), "Can't find animation \"%s\" in skeleton \"%s\"", name, mName);
    }
    return -1;
}

int CSkeleton::findRangeByName(const char* name, char* errorText, int errorSize) const {
    for (int i = 0; i < mNumRanges; ++i) {
        if (__kav_stricmp(mRanges[i], name) == 0) {
            return i;
        }
    }
    if (errorText) {
        std::snprintf(errorText, size_t(errorSize), "Can't find range \"%s\" in skeleton '%s'", name, mName);
    }
    return -1;
}

const SAnimationVarDef* CSkeleton::getVariableDefByName(const char* name) const {
    // A null or empty name means no variable and gives null without a search.
    if (!name || !*name) {
        return nullptr;
    }
    for (int i = 0; i < mNumVarDefs; ++i) {
        if (__kav_stricmp(mVarDefs[i].mName, name) == 0) {
            return &mVarDefs[i];
        }
    }
    return nullptr;
}

SAnimationVarDef* CSkeleton::addVariableDef(String& error) {
    if (mNumVarDefs >= kMaxAnimationVarDefs) {
        error.printf("Variable Definition List Full.  Max is %d!", kMaxAnimationVarDefs);
        return nullptr;
    }
    // The slot counts as used from here on but is not cleared, so the caller must fill in all its
    // fields.
    return &mVarDefs[mNumVarDefs++];
}

// Counts the parent steps from bone up to ancestor, or gives -1 if ancestor is not above it. With
// bone 2 under 1 under root 0, (2, 0) gives 2, (2, -1) gives 3 by stepping past the root, and (1,
// 2) gives -1.
int CSkeleton::boneBranchLevel(int bone, int ancestor) const {
    int steps = 0;
    while (bone != ancestor) {
        if (bone < 0) {
            return ancestor < 0 ? steps : -1;
        }
        if (bone >= mNumBones) {
            return -1;
        }
        bone = mBones[bone].mParent;
        ++steps;
    }
    return steps;
}

void CSkeleton::getPoseFrame(const SGetPoseInfo& info) const {
    if (info.mAnimation < 0 || info.mAnimation >= mNumAnimations) {
        GTFO("CSkeleton::getPoseFrame - bogus animation %d requested from skeleton '%s'", info.mAnimation, mName);
    }
    mAnimations[info.mAnimation].getPose(info, this);
}

void CSkeleton::computeMatricesForPose(CXForm* out, const SPoseBone* pose) const {
    ProfileScope scope(theComputeMatricesTag);
    // One pass is enough because parents have lower numbers, so out[parent] is already final when
    // a child needs it. Both out and pose must hold mNumBones elements.
    for (int i = 0; i < mNumBones; ++i) {
        CXForm local;
        pose[i].computeBoneToParentMatrix(&local);
        const int parent = mBones[i].mParent;
        if (parent < 0) {
            out[i] = local;
        } else {
            matrixConcatenate(&out[i], local, out[parent]);
        }
    }
}

// ---- Variable contexts ------------------------------------------------------------------------

const SAnimationVarValue& CAnimationVarContext::getValue(const SAnimationVarDef* def) const {
    for (const CAnimationVarContext* c = this; c; c = c->mParent) {
        for (int i = 0; i < c->mCount; ++i) {
            if (c->mEntries[i].mDef == def) {
                return c->mEntries[i].mValue;
            }
        }
    }
    return def->mDefault;
}

float CAnimationVarContext::getNormalizedValue(const SAnimationVarDef* def) const {
    const float range = def->mMax - def->mMin;
    // A variable whose minimum equals its maximum would divide by zero here, so it reads as 0.
    // Otherwise a value of 15 in a range of 10 to 30 gives 0.25.
    if (range == 0.0f) {
        return 0.0f;
    }
    return (getValue(def) - def->mMin) / range;
}

// Writes to this context only and never to a parent, so a value set here hides the parent's.
void CAnimationVarContext::set(const SAnimationVarDef* def, const SAnimationVarValue& value) {
    SEntry* entry = nullptr;
    for (int i = 0; i < mCount; ++i) {
        if (mEntries[i].mDef == def) {
            entry = &mEntries[i];
            break;
        }
    }
    if (!entry) {
        // A full context still accepts new values for variables it already holds; only an
        // additional variable is dropped, and it keeps reading from a parent or its default.
        if (mCount >= kMaxAnimationVarValues) {
            debugPrintf("WARNING! animation variable context full - %d variables, '%s' not set\n",
                        kMaxAnimationVarValues, def->mName);
            return;
        }
        entry = &mEntries[mCount++];
        entry->mDef = def;
        entry->mValue = def->mDefault;
    }
    // Values outside the range are stored at the nearest limit, with a warning: 1.4 in a range of
    // 0 to 1 is kept as 1.
    float v = value;
    if (v < def->mMin) {
        debugPrintf("WARNING! set animation variable out of range - Value %.3f less than min %.3f\n", v, def->mMin);
        v = def->mMin;
    } else if (v > def->mMax) {
        debugPrintf("WARNING! set animation variable out of range - Value %.3f greater than max %.3f\n", v, def->mMax);
        v = def->mMax;
    }
    entry->mValue = v;
}
