// Skeletal animations, blend nodes and pose arithmetic (see skeletal_animation.h).
#include "engine/media/anim/skeletal_animation.h"

#include "engine/files/stream/set_reader.h"
#include "engine/files/stream/stream.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/diagnostics/profile.h"
#include "engine/ground/strings/string_utils.h"
#include "engine/media/anim/anim_var_context.h"
#include "engine/media/anim/scratch_pose.h"
#include "engine/media/anim/skeletal_animation_file.h"
#include "engine/media/anim/skeletal_system.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace {

ProfileTag theGetPoseTag("CSkeletalAnimation_getPose");
ProfileTag theSumMovementTag("CSkeletalAnimation_sumCanceledMovement");

// The smallest bytes each record of an animation takes (a user-data block is at least its
// version and count words): a count the rest of the file cannot hold is damage.
constexpr int kEventRecordSize = 16;
constexpr int kRangeRecordSize = 20;
// The reader gets this limit for every table count in loadStreamBinary, so one table may declare
// at most 65536 entries.
constexpr int kTableLimit = 0x10000;

// An empty table is stored as a null pointer with a count of zero, which the load loops skip and
// delete[] accepts. The nothrow form of new lets a failed allocation reach the fatal message here
// instead of raising an exception.
template <class T> T* allocArray(int count) {
    if (count <= 0) {
        return nullptr;
    }
    T* p = new (std::nothrow) T[count];
    if (!p) {
        GTFO("Out of memory");
    }
    return p;
}

// For an animation bound to a key file this count is the file's, because setAnimationDataPtr
// overwrites the loaded one. A blended animation keeps the count from its own record.
int framesOf(const CSkeleton* skeleton, int animation) {
    return skeleton->mAnimations[animation].mNumFrames;
}

// frame · (to - 1) / (from - 1), with a one-frame source mapping to frame 0.
float mapFrame(float frame, int fromFrames, int toFrames) {
    // A one-frame source would divide by zero below. Otherwise first maps to first and last to
    // last: frame 10 of 31 frames becomes 10 / 30 * 60 = frame 20 of 61.
    if (fromFrames <= 1) {
        return 0.0f;
    }
    return frame / float(fromFrames - 1) * float(toFrames - 1);
}

} // namespace

// ---- Events and ranges ------------------------------------------------------------------------

SAnimationEvent::SAnimationEvent() : mFrame(-1), mType(-1) {
    // The data is either a pointer into the sound or effect table or a plain integer, depending on
    // mType. Events do not own what they point at, so nothing is deleted through it.
    mData.mPointer = nullptr;
}
SAnimationEvent::~SAnimationEvent() {
    mUserData.empty();
    mFrame = -1;
    mType = -1;
    mData.mPointer = nullptr;
}
SAnimationRange::SAnimationRange() : mRange(-1), mStart(-1.0f), mEnd(1.0f) {}
SAnimationRange::~SAnimationRange() {
    mUserData.empty();
}

// ---- Animations -------------------------------------------------------------------------------

CSkeletalAnimation::CSkeletalAnimation() {
    mFile = nullptr;
    mEvents = nullptr;
    mSoundEvents = nullptr;
    mEffects = nullptr;
    mInts = nullptr;
    mAnimRanges = nullptr;
    mBlendNode = nullptr;
    reset();
}

CSkeletalAnimation::~CSkeletalAnimation() {
    freeMemory();
}

// Puts the fields at their defaults and drops the pointers without freeing anything. On a loaded
// animation go through freeMemory, which releases everything first and calls this last; calling
// reset alone would leak the tables and the file reference.
void CSkeletalAnimation::reset() {
    mFile = nullptr;
    mFlags = 0;
    mNumFrames = 0;
    mNumBones = 0;
    mName = "";
    mFileName = "";
    mFps = 30.0f;
    mTweenTime = 0.2f;
    mNextTweenTime = 0.0f;
    mNextFrame = 0.0f;
    mNextAnimation = -1;
    mNextMirrorMode = 0;
    mUserData.empty();
    mNumEvents = 0;
    mEvents = nullptr;
    mNumSoundEvents = 0;
    mSoundEvents = nullptr;
    mNumEffects = 0;
    mEffects = nullptr;
    mNumInts = 0;
    mInts = nullptr;
    mNumAnimRanges = 0;
    mAnimRanges = nullptr;
    mBlendNode = nullptr;
}

// The tables and the blend node belong to this animation and are deleted. The key file is shared
// through the cache, so only this animation's reference is given back. The reset at the end nulls
// the pointers, which makes a second call harmless.
void CSkeletalAnimation::freeMemory() {
    delete[] mEvents;
    delete[] mSoundEvents;
    delete[] mEffects;
    delete[] mInts;
    delete[] mAnimRanges;
    if (mFile) {
        CSkeletalAnimationFileCache::removeReference(mFile);
    }
    delete mBlendNode;
    reset();
}

// Reads one record in strict stream order: header, sound events, effects, events, integers,
// ranges, then the optional blend node. The skeleton must already have its bone and range counts,
// since both are used here. Earlier contents are released first, so an animation can be loaded
// again.
void CSkeletalAnimation::loadStreamBinary(CSetReader& in, const CSkeleton* skeleton, const char* file) {
    static const char* const kLoader = "CSkeletalAnimation::loadStreamBinary";
    freeMemory();
    char text[129];
    in.bytes(text, 64);
    // The name fields have fixed sizes, 64 and 128 bytes, and may fill them completely; the extra
    // byte in the buffer leaves room for the terminator.
    text[64] = 0;
    mName = text;
    in.bytes(text, 128);
    text[128] = 0;
    mFileName = text;
    mFps = in.f32();
    mNumFrames = in.i32();
    mTweenTime = in.f32();
    mNextTweenTime = in.f32();
    mNextFrame = in.f32();
    mNextAnimation = in.i32();
    mFlags = in.i32();
    // The bone count comes from the skeleton and not from the stream. getPose later takes the
    // smaller of this number and the count of the skeleton it is given.
    mNumBones = skeleton->mNumBones;

    const char* name = mName;
    const int sounds = in.count("sound event", kTableLimit, kSoundEventRecordSize);
    // A failed read has to stop the load before the count sizes an allocation and drives the loop.
    // The same check follows each table count below.
    in.stopIfFailed(kLoader, file);
    mSoundEvents = allocArray<SAnimationSoundEventData>(sounds);
    mNumSoundEvents = sounds;
    for (int i = 0; i < sounds; ++i) {
        SAnimationSoundEventData& s = mSoundEvents[i];
        in.name(s.mCueName, 64);
        s.mProbability = in.f32();
        s.mBone = in.i32();
        in.name(s.mTagName, 24);
        s.mParam = in.i32();
    }
    const int effects = in.count("effect", kTableLimit, kEffectRecordSize);
    in.stopIfFailed(kLoader, file);
    mEffects = allocArray<SAnimationEffectData>(effects);
    mNumEffects = effects;
    for (int i = 0; i < effects; ++i) {
        // The effect is read as one block and split by offset: name at 0, probability at 32, bone
        // at 36, tag name at 40. The last byte of both names is forced to zero, so they hold at
        // most 31 and 27 characters.
        uint8_t record[kEffectRecordSize];
        in.bytes(record, kEffectRecordSize);
        SAnimationEffectData& e = mEffects[i];
        std::memcpy(e.mEffectName, record, 32);
        e.mEffectName[31] = 0;
        std::memcpy(&e.mProbability, record + 32, 4);
        std::memcpy(&e.mBone, record + 36, 4);
        std::memcpy(e.mTagName, record + 40, 28);
        e.mTagName[27] = 0;
    }
    // Events come after the sound and effect tables because they store addresses of entries in
    // them. Those arrays must not be reallocated while the events exist.
    const int events = in.count("event", kTableLimit, kEventRecordSize);
    in.stopIfFailed(kLoader, file);
    mEvents = allocArray<SAnimationEvent>(events);
    mNumEvents = events;
    for (int i = 0; i < events; ++i) {
        SAnimationEvent& ev = mEvents[i];
        ev.mFrame = in.i16();
        ev.mType = in.i16();
        const int32_t index = in.i32();
        // The user data is read from the underlying stream and not through the reader, so a
        // failure so far must be caught before that hand-over. The range loop does the same.
        in.stopIfFailed(kLoader, file);
        ev.mUserData.loadBinary(in.stream());
        // Sound and effect events point into their tables: an index outside would dangle.
        if (ev.mType == kAnimEventSound || ev.mType == kAnimEventEffect) {
            const int limit = ev.mType == kAnimEventSound ? sounds : effects;
            if (index < 0 || index >= limit) {
                GTFO("CSkeletalAnimation::loadStreamBinary - event %d of animation '%s' names entry %d of %d", i, name,
                     index, limit);
            }
            ev.mData.mPointer = ev.mType == kAnimEventSound ? static_cast<void*>(&mSoundEvents[index])
                                                            : static_cast<void*>(&mEffects[index]);
        } else {
            // For other event types the number is kept as it is, with no range check.
            ev.mData.mInt = index;
        }
    }
    const int ints = in.count("integer", kTableLimit, 4);
    in.stopIfFailed(kLoader, file);
    mInts = allocArray<int32_t>(ints);
    mNumInts = ints;
    for (int i = 0; i < ints; ++i) {
        mInts[i] = in.i32();
    }
    const int ranges = in.count("range", kTableLimit, kRangeRecordSize);
    in.stopIfFailed(kLoader, file);
    mAnimRanges = allocArray<SAnimationRange>(ranges);
    mNumAnimRanges = ranges;
    for (int i = 0; i < ranges; ++i) {
        SAnimationRange& r = mAnimRanges[i];
        r.mRange = in.i32();
        in.stopIfFailed(kLoader, file);
        if (r.mRange < 0 || r.mRange >= skeleton->mNumRanges) {
            GTFO("CSkeletalAnimation::loadStreamBinary - range %d of animation '%s' names range %d of %d", i, name,
                 r.mRange, skeleton->mNumRanges);
        }
        r.mStart = in.f32();
        r.mEnd = in.f32();
        in.stopIfFailed(kLoader, file);
        r.mUserData.loadBinary(in.stream());
    }
    const bool blended = in.i32() != 0;
    in.stopIfFailed(kLoader, file);
    // A blended animation has no key file of its own: mFile stays null, and getPose, getFPS and
    // sumCanceledMovement go to the node instead. That is why the load ends here, before any file
    // is looked up.
    if (blended) {
        mBlendNode = new CBlendNode;
        for (int32_t& a : mBlendNode->mAnims) {
            a = in.i32();
        }
        mBlendNode->mType = in.i32();
        mBlendNode->mVarDef = in.i32();
        in.stopIfFailed(kLoader, file);
        return;
    }
    // A late-bound animation takes its key file only if the cache already has it and never loads
    // it here. Until setAnimationDataPtr supplies one, getPose gives neutral bones and
    // sumCanceledMovement no movement, each with a warning.
    if (mFlags & kAnimFlagBindLate) {
        if (CSkeletalAnimationFile* file = CSkeletalAnimationFileCache::find(mFileName)) {
            setAnimationDataPtr(skeleton, file);
        }
        return;
    }
    String error;
    // A missing key file is not fatal. The animation stays in place unbound, with the frame count
    // from its record.
    if (!cacheAnimationFile(skeleton, error)) {
        debugPrintf("**WARNING** Unable to cache animation file %s in skeleton %s.  %s\n", (const char*)mFileName,
                    skeleton->mName, (const char*)error);
    }
}

// Binds the key file named by mFileName, loading it if the cache does not have it. Returns false,
// with mFile unchanged, when no cache slot is available or the load fails. The function holds a
// reference of its own while it works, so the file is held before the animation takes its
// reference.
bool CSkeletalAnimation::cacheAnimationFile(const CSkeleton* skeleton, String& error) {
    CSkeletalAnimationFile* file = CSkeletalAnimationFileCache::find(mFileName);
    if (file) {
        CSkeletalAnimationFileCache::addReference(file);
    } else {
        file = CSkeletalAnimationFileCache::allocFromCache(error);
        if (!file) {
            return false;
        }
        CSkeletalAnimationFileCache::addReference(file);
        if (!file->loadBinary(mFileName, error)) {
            // The load failed, so the reference taken above is returned and the animation is left
            // unbound to this file.
            CSkeletalAnimationFileCache::removeReference(file);
            return false;
        }
        // Reached only after a fresh load has succeeded, so no animation is bound to a file whose
        // data could not be read.
        CSkeletalAnimationFileCache::bindWaitingAnimations(file);
    }
    setAnimationDataPtr(skeleton, file);
    // setAnimationDataPtr has taken the animation's own reference by now, so the temporary one can
    // go. The net effect is one reference, which freeMemory gives back.
    CSkeletalAnimationFileCache::removeReference(file);
    return true;
}

void CSkeletalAnimation::setAnimationDataPtr(const CSkeleton*, CSkeletalAnimationFile* file) {
    // The new reference is added before the old one is dropped. If both are the same file, the
    // reverse order could bring its count to zero while it is still needed.
    CSkeletalAnimationFileCache::addReference(file);
    if (mFile) {
        CSkeletalAnimationFileCache::removeReference(mFile);
    }
    mFile = file;
    mNumFrames = file->mNumFrames;
}

// Writes the pose at info.mFrame into info.mPose. Bones outside the requested set are not touched;
// bones in the set that have no track become neutral. Key tracks are matched to bones by walking
// two lists in step, which relies on the tracks and the matchup table both being sorted by
// ascending hash.
void CSkeletalAnimation::getPose(const SGetPoseInfo& info, const CSkeleton* skeleton) const {
    if (mBlendNode) {
        mBlendNode->getPose(info, skeleton);
        return;
    }
    ProfileScope scope(theGetPoseTag);
    float frame = std::min(std::max(info.mFrame, 0.0f), float(mNumFrames - 1));
    // With a frame count of zero the line above gives -1, and this brings it back to 0.
    frame = std::max(frame, 0.0f);
    const CBoneSet* set = info.mBoneSet;
    if (!mFile) {
        debugPrintf("**WARNING** Tried to use animation '%s', but it was not loaded\n", (const char*)mName);
        forEachBone(set ? *set : skeleton->mAllBones, [&](int b) { info.mPose[b].setNeutral(); });
        return;
    }
    if (mFlags & kAnimFlagReversed) {
        // Reversal counts from the last frame: with 31 frames, frame 10 is read from frame 20.
        frame = float(mNumFrames - 1) - frame;
    }
    // The animation's own flag and the request cancel out: a mirrored animation asked for mirrored
    // is posed with the plain table.
    const bool mirror = ((mFlags & kAnimFlagMirrored) != 0) != info.mMirror;
    const SBoneMatchup* table = mirror ? skeleton->mMirrorMatchup : skeleton->mMatchup;
    if (set && set->isAllBones()) {
        // A null set means all bones and spares the membership test in the loop.
        set = nullptr;
    }
    const SBoneAnimationData* tracks = mFile->mTracks;
    const int numTracks = mFile->mNumTracks;
    const int entries = std::min(mNumBones, skeleton->mNumBones);
    int cursor = 0;
    // The keys around the frame, found once per timeline (usually once for all tracks).
    int spanTimeline = -1;
    SKeyFrameList::SSpan span{0, 0, 0.0f};
    for (int e = 0; e < entries; ++e) {
        const SBoneMatchup& entry = table[e];
        const int b = entry.mBone;
        if (set && !set->contains(b)) {
            continue;
        }
        SPoseBone& bone = info.mPose[b];
        bone.setNeutral();
        // One bone can have several tracks, such as rotation, position and scale, and this loop
        // takes all with its hash. Smaller hashes belong to bones that were skipped or are not in
        // the table. A larger hash ends the loop with the cursor kept, because that track may
        // belong to a later entry.
        while (cursor < numTracks) {
            const SBoneAnimationData& track = tracks[cursor];
            if (track.mBoneHash < entry.mHash) {
                ++cursor;
                continue;
            }
            if (track.mBoneHash > entry.mHash) {
                break;
            }
            const SKeyFrameList& keys = track.mKeys;
            // Tracks with the same timeline number share their key times, so the span found for
            // one serves the next. A negative number marks a track that cannot share, and its span
            // is searched each time.
            if (keys.mTimeline < 0 || keys.mTimeline != spanTimeline) {
                span = keys.span(frame);
                spanTimeline = keys.mTimeline;
            }
            // Key types from eKeyAngleY upwards are rotations. The vector part of the quaternion
            // is turned by the entry's axes matrix while w, which holds the angle, stays as it is.
            if (keys.mType >= eKeyAngleY) {
                const CQuat q = keys.quatAt(span);
                const CMatrix& m = entry.mAxes;
                bone.mRot = CQuat(q.w, m.m0 * q.x + m.m1 * q.y + m.m2 * q.z, m.m3 * q.x + m.m4 * q.y + m.m5 * q.z,
                                  m.m6 * q.x + m.m7 * q.y + m.m8 * q.z);
            } else if (keys.mType == eKeyPosition) {
                bone.mPos = keys.vectorAt(span);
            } else {
                bone.mScale = keys.vectorAt(span);
            }
            ++cursor;
        }
        if (mirror) {
            // Mirroring across the x = 0 plane keeps the x part of a rotation and flips y and z.
            // Negating w and x instead gives the same rotation, since q and -q are equal as
            // rotations. Scale is unaffected.
            bone.mRot.x = -bone.mRot.x;
            bone.mRot.w = -bone.mRot.w;
            bone.mPos.x = -bone.mPos.x;
        }
    }
}

uint8_t CSkeletalAnimation::sumCanceledMovement(float from, float to, CVector* move, CQuat* rot, bool mirror,
                                                const CAnimationVarContext& context, const CSkeleton* skeleton) const {
    if (mBlendNode) {
        return mBlendNode->sumCanceledMovement(from, to, move, rot, mirror, context, skeleton);
    }
    ProfileScope scope(theSumMovementTag);
    if (!mFile) {
        debugPrintf("**WARNING** Tried to use animation %s, but %s was not cached\n", (const char*)mName,
                    (const char*)mFileName);
        move->zero();
        *rot = quatIdentity;
        return 0;
    }
    if (mFlags & kAnimFlagReversed) {
        // Both ends are reflected, so playback runs backwards through the file: frames 5 to 8 of
        // 31 become 25 to 22, and the file is asked for a movement with from greater than to.
        from = float(mNumFrames - 1) - from;
        to = float(mNumFrames - 1) - to;
    }
    const uint8_t result = mFile->sumCanceledMovement(from, to, move, rot);
    if (mirror != ((mFlags & kAnimFlagMirrored) != 0)) {
        move->x = -move->x;
        rot->x = -rot->x;
        rot->w = -rot->w;
    }
    return result;
}

float CSkeletalAnimation::getFPS(const CAnimationVarContext& context, const CSkeleton* skeleton) const {
    return mBlendNode ? mBlendNode->getFPS(context, skeleton) : mFps;
}

// ---- Blend nodes ------------------------------------------------------------------------------

bool CBlendNode::currentTween(const CAnimationVarContext& context, const CSkeleton* skeleton, int& a, int& b,
                              float& t) const {
    const SAnimationVarDef* def = varDef(skeleton);
    return def && getTweenComponents(a, b, t, context.getNormalizedValue(def));
}

// Gives -1 for variable blends and scrubs. sumCanceledMovement therefore reports no movement for a
// scrub, while getFPS picks the scrub's animation itself.
int CBlendNode::baseAnimation() const {
    return mType == eAdditive ? mAnims[0] : mType == eAdditiveOnBase ? mAnims[2] : -1;
}

const SAnimationVarDef* CBlendNode::varDef(const CSkeleton* skeleton) const {
    if (mVarDef < 0 || mVarDef >= skeleton->mNumVarDefs) {
        return nullptr;
    }
    return &skeleton->mVarDefs[mVarDef];
}

// Spreads the listed animations evenly over 0 to 1 and finds the neighbouring pair around the
// value. The list ends at the first negative entry, and fewer than two entries return false. With
// three animations and value 0.75, the second step reaches 1.0, so a and b are entries 1 and 2 and
// t = 0.75 * 2 - 1 = 0.5.
bool CBlendNode::getTweenComponents(int& a, int& b, float& t, float value) const {
    a = b = -1;
    t = 0.0f;
    const float v = std::min(std::max(value, 0.0f), 1.0f);
    int n = 0;
    while (n < kNumAnims && mAnims[n] >= 0) {
        ++n;
    }
    if (n < 2) {
        return false;
    }
    const float step = 1.0f / float(n - 1);
    float upper = 0.0f;
    int i = 0;
    for (; i < n - 1; ++i) {
        upper += step;
        if (upper >= v) {
            break;
        }
    }
    i = std::min(i, n - 2); // rounding of the accumulated steps must not leave the list
    a = mAnims[i];
    b = mAnims[i + 1];
    t = std::min(std::max(v * float(n - 1) - float(i), 0.0f), 1.0f);
    return true;
}

void CBlendNode::getPose(const SGetPoseInfo& info, const CSkeleton* skeleton) const {
    if (!info.mVarContext) {
        if (mAnims[0] >= 0) {
            SGetPoseInfo sub = info;
            sub.mAnimation = mAnims[0];
            skeleton->getPoseFrame(sub);
        }
        return;
    }
    // The pose functions below dereference the set, so a null one is replaced by the skeleton's
    // full set here.
    const CBoneSet* set = info.mBoneSet ? info.mBoneSet : &skeleton->mAllBones;
    const SAnimationVarDef* def = varDef(skeleton);
    switch (mType) {
    case eBlendByVariable: {
        int a, b;
        float t;
        if (!currentTween(*info.mVarContext, skeleton, a, b, t)) {
            return;
        }
        SGetPoseInfo requestA = info;
        requestA.mAnimation = a;
        SGetPoseInfo requestB = info;
        requestB.mAnimation = b;
        // The requested frame counts on a's timeline, so it is rescaled for b to keep both at the
        // same fraction of their length.
        requestB.mFrame = mapFrame(info.mFrame, framesOf(skeleton, a), framesOf(skeleton, b));
        // Within one percent of either end a single animation is posed, which saves the second
        // pose and the scratch memory.
        if (t < 0.01f) {
            skeleton->getPoseFrame(requestA);
        } else if (t > 0.99f) {
            skeleton->getPoseFrame(requestB);
        } else {
            skeleton->getPoseFrame(requestA);
            // Only the bones in the set are filled in the scratch pose. The tween must use the
            // same set, or it would read entries that were never written.
            CScratchPose temp(skeleton->mNumBones);
            requestB.mPose = temp.get();
            skeleton->getPoseFrame(requestB);
            tweenPoses(info.mPose, temp.get(), t, set);
        }
        return;
    }
    case eAdditive:
    case eAdditiveOnBase: {
        if (mAnims[0] < 0 || mAnims[1] < 0 || (mType == eAdditiveOnBase && mAnims[2] < 0)) {
            return;
        }
        SGetPoseInfo base = info;
        base.mAnimation = mType == eAdditive ? mAnims[0] : mAnims[2];
        // The base goes straight into the output pose, and the difference is then applied to it in
        // place.
        skeleton->getPoseFrame(base);
        CScratchPose r0(skeleton->mNumBones);
        CScratchPose r1(skeleton->mNumBones);
        SGetPoseInfo ref = info;
        // The difference is taken between the first frames of entries 0 and 1, whatever frame is
        // playing. If a bone has x = 1 in the first and x = 3 in the second, 2 is added to the
        // base at every frame.
        ref.mFrame = 0.0f;
        ref.mAnimation = mAnims[0];
        ref.mPose = r0.get();
        skeleton->getPoseFrame(ref);
        ref.mAnimation = mAnims[1];
        ref.mPose = r1.get();
        skeleton->getPoseFrame(ref);
        computePoseDifference(r0.get(), r0.get(), r1.get(), set);
        applyDifferenceToPose(info.mPose, info.mPose, r0.get(), 1.0f, set);
        return;
    }
    case eScrub: {
        if (!def || mAnims[0] < 0) {
            return;
        }
        SGetPoseInfo sub = info;
        sub.mAnimation = mAnims[0];
        // The variable replaces the playing frame: a value of 0.25 on a 41-frame animation shows
        // frame 10.
        sub.mFrame = info.mVarContext->getNormalizedValue(def) * float(framesOf(skeleton, mAnims[0]) - 1);
        skeleton->getPoseFrame(sub);
        return;
    }
    default:
        return;
    }
}

float CBlendNode::getFPS(const CAnimationVarContext& context, const CSkeleton* skeleton) const {
    auto fps = [&](int a) { return skeleton->mAnimations[a].getFPS(context, skeleton); };
    switch (mType) {
    case eBlendByVariable: {
        int a, b;
        float t;
        if (!currentTween(context, skeleton, a, b, t)) {
            return 30.0f;
        }
        const float f = fps(a) + t * (fps(b) - fps(a));
        const int framesA = framesOf(skeleton, a), framesB = framesOf(skeleton, b);
        // A one-frame animation has no length to keep in step with: the plain mix.
        if (framesA <= 1 || framesB <= 1) {
            return f;
        }
        // Frames are counted on a's timeline, so the rate is corrected for b's length. With both
        // at 30 fps, 31 and 61 frames and t = 1, the ratio is 2 and the result 15 fps: a's 30
        // steps then take 2 seconds, as b's 60 do at 30 fps.
        const float ratio = float(framesB - 1) / float(framesA - 1);
        return f + t * (f / ratio - f);
    }
    default: {
        const int base = mType == eScrub ? mAnims[0] : baseAnimation();
        return base >= 0 ? fps(base) : 30.0f;
    }
    }
}

uint8_t CBlendNode::sumCanceledMovement(float from, float to, CVector* move, CQuat* rot, bool mirror,
                                        const CAnimationVarContext& context, const CSkeleton* skeleton) const {
    // Cleared first so that the paths returning 0 leave no movement, and because
    // sumCanceledMovementForAnimations does not write move when neither animation moves.
    move->zero();
    *rot = quatIdentity;
    switch (mType) {
    case eBlendByVariable: {
        int a, b;
        float t;
        if (!currentTween(context, skeleton, a, b, t)) {
            return 0;
        }
        return sumCanceledMovementForAnimations(&skeleton->mAnimations[a], &skeleton->mAnimations[b], t, from, to, move,
                                                rot, mirror, context, skeleton);
    }
    default: {
        const int base = baseAnimation();
        return base < 0
                   ? 0
                   : skeleton->mAnimations[base].sumCanceledMovement(from, to, move, rot, mirror, context, skeleton);
    }
    }
}

// Mixes the movement of two animations over the same stretch, with from and to given on a's
// timeline. The caller must have zeroed move.
uint8_t CBlendNode::sumCanceledMovementForAnimations(const CSkeletalAnimation* a, const CSkeletalAnimation* b, float t,
                                                     float from, float to, CVector* move, CQuat* rot, bool mirror,
                                                     const CAnimationVarContext& context, const CSkeleton* skeleton) {
    CVector mA, mB;
    CQuat qA, qB;
    const uint8_t codeA = a->sumCanceledMovement(from, to, &mA, &qA, mirror, context, skeleton);
    const uint8_t codeB =
        b->sumCanceledMovement(mapFrame(from, a->mNumFrames, b->mNumFrames), mapFrame(to, a->mNumFrames, b->mNumFrames),
                               &mB, &qB, mirror, context, skeleton);
    *rot = slerp(qA, qB, t);
    // Direction and length are mixed separately so a turn does not shorten the step. Movements of
    // 2 and 4 at right angles with t = 0.5 give length 3 halfway between them, where a straight
    // mix would give about 2.24. If one animation stands still it has no direction, and the
    // straight mix is used.
    const float lA = mA.length(), lB = mB.length();
    if (lA > 0.0f && lB > 0.0f) {
        CVector d = slerpVector(mA * (1.0f / lA), mB * (1.0f / lB), t);
        if (d.length() > 0.0f) {
            d.setLength(lA + t * (lB - lA));
            *move = d;
        } else {
            move->zero();
        }
    } else if (lA > 0.0f || lB > 0.0f) {
        *move = mA * (1.0f - t) + mB * t;
    }
    // A result bit survives only if both animations report it.
    return codeA & codeB;
}

// Expects unit vectors, since their dot product is used as the cosine of the angle between them.
CVector slerpVector(const CVector& a, const CVector& b, float t) {
    if (t <= 0.0f) {
        return a;
    }
    if (t >= 1.0f) {
        return b;
    }
    const float c = a * b;
    float wa, wb;
    // For nearly equal directions the sine below approaches zero, so the weights become linear
    // instead of being divided by it.
    if (c > 0.99999f) {
        wa = 1.0f - t;
        wb = t;
    } else {
        const float s = std::sqrt(std::max(0.0f, 1.0f - c * c));
        const float theta = std::atan2(s, c);
        wa = std::sin((1.0f - t) * theta) / s;
        wb = std::sin(t * theta) / s;
    }
    return a * wa + b * wb;
}

// ---- Pose arithmetic --------------------------------------------------------------------------

void tweenPoses(SPoseBone* pose, const SPoseBone* other, float t, const CBoneSet* set) {
    forEachBone(*set, [&](int b) {
        SPoseBone& p = pose[b];
        const SPoseBone& o = other[b];
        p.mPos += (o.mPos - p.mPos) * t;
        p.mRot = slerp(p.mRot, o.mRot, t);
        p.mScale += (o.mScale - p.mScale) * t;
    });
}

void computePoseDifference(SPoseBone* out, const SPoseBone* a, const SPoseBone* b, const CBoneSet* set) {
    forEachBone(*set, [&](int i) {
        // Negating w of a unit quaternion gives its inverse up to sign, which is the same
        // rotation. All three parts are computed before any is stored because out may be the same
        // array as a, as in CBlendNode::getPose.
        const CQuat inv(-a[i].mRot.w, a[i].mRot.x, a[i].mRot.y, a[i].mRot.z);
        const CVector pos = b[i].mPos - a[i].mPos;
        const CVector scale(b[i].mScale.x / a[i].mScale.x, b[i].mScale.y / a[i].mScale.y,
                            b[i].mScale.z / a[i].mScale.z);
        out[i].mRot = inv * b[i].mRot;
        out[i].mPos = pos;
        out[i].mScale = scale;
    });
}

void applyDifferenceToPose(SPoseBone* out, const SPoseBone* base, const SPoseBone* diff, float weight,
                           const CBoneSet* set) {
    // Full weight takes the direct path, which needs no powers. There the difference between poses
    // a and b, applied to a, gives b again.
    const bool exact = std::fabs(weight - 1.0f) < 0.001f;
    forEachBone(*set, [&](int i) {
        const SPoseBone& bb = base[i];
        const SPoseBone& d = diff[i];
        if (exact) {
            out[i].mPos = bb.mPos + d.mPos;
            out[i].mRot = bb.mRot * d.mRot;
            out[i].mScale = CVector(bb.mScale.x * d.mScale.x, bb.mScale.y * d.mScale.y, bb.mScale.z * d.mScale.z);
            return;
        }
        // Scales combine by multiplication, so a partial weight is a power: a base of 3 with a
        // difference of 4 at weight 0.5 gives 3 * 2 = 6. A factor of exactly 1 skips the
        // logarithm.
        auto scale = [&](float s, float ds) { return ds == 1.0f ? s : s * std::exp(weight * std::log(ds)); };
        out[i].mPos = bb.mPos + d.mPos * weight;
        out[i].mRot = bb.mRot * quatPow(d.mRot, weight);
        out[i].mScale =
            CVector(scale(bb.mScale.x, d.mScale.x), scale(bb.mScale.y, d.mScale.y), scale(bb.mScale.z, d.mScale.z));
    });
}
