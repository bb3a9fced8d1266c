// Poses from prepared keys: an animation file decodes its quaternion keys once, keeps every
// key pair's slerp arc and numbers the tracks that share key frames, so that a pose searches
// once per timeline and only blends. The poses must be the ones the keys gave before, bit for
// bit: the file stripped of all of that takes the old way (per-track search, decoding, full
// slerp) and both are compared at many frames.
#include "engine/media/anim/skeletal_animation.h"
#include "engine/media/anim/skeletal_animation_file.h"
#include "engine/media/anim/skeleton.h"
#include "tests/engine/media/anim/anim_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

class PoseKeysTest : public SkeletalTest {};

// Keys of every kind a bone track can have, random but with the cases slerp treats apart:
// neighbours on opposite hemispheres, nearly equal neighbours (the linear blend), and tracks on
// their own frames beside the ones that share.
SAnimFileDesc randomAnimation(int bones, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    SAnimFileDesc f;
    f.frames = 61;
    const std::vector<int> shared = {0, 7, 15, 16, 30, 44, 60};
    for (int b = 0; b < bones; ++b) {
        std::vector<int> frames = shared;
        if (b % 4 == 3) {
            frames = {0, 5, 21, 22, 40, 60}; // a timeline of these bones' own
        }
        STrackDesc rot{"bone" + std::to_string(b), {int16_t(b % 3 == 2 ? 10 : 9), {}, -1}};
        STrackDesc pos{"bone" + std::to_string(b), {0, {}, -1}};
        float q[4] = {1, 0, 0, 0};
        for (size_t k = 0; k < frames.size(); ++k) {
            const int r = int(rng() % 4);
            if (r == 0) {
                q[0] = -q[0], q[1] = -q[1]; // the far side
            } else if (r == 1) {
                q[2] += 0.0005f; // almost the same
            } else {
                for (float& c : q) {
                    c = u(rng);
                }
            }
            float n = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
            for (float& c : q) {
                c /= n;
            }
            SKeyDesc kr;
            kr.frame = frames[k];
            if (rot.keys.kind == 9) {
                for (int i = 0; i < 4; ++i) {
                    kr.v[i] = std::round(q[i] * 10000.0f);
                }
            } else {
                // Packed: the largest component omitted (its index in the frame word's top bits).
                int omit = 0;
                for (int i = 1; i < 4; ++i) {
                    omit = std::fabs(q[i]) > std::fabs(q[omit]) ? i : omit;
                }
                const float sign = q[omit] < 0.0f ? -1.0f : 1.0f;
                kr.frame = frames[k] | (omit << 14);
                for (int i = 0, j = 0; i < 4; ++i) {
                    if (i != omit) {
                        kr.v[j++] = std::round(sign * q[i] / 2.1579845e-05f);
                    }
                }
            }
            rot.keys.keys.push_back(kr);
            SKeyDesc kp;
            kp.frame = frames[k];
            kp.v[0] = u(rng), kp.v[1] = u(rng), kp.v[2] = u(rng);
            pos.keys.keys.push_back(kp);
        }
        f.tracks.push_back(rot);
        f.tracks.push_back(pos);
    }
    return f;
}

bool sameBits(const std::vector<SPoseBone>& a, const std::vector<SPoseBone>& b) {
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::memcmp(&a[i].mRot, &b[i].mRot, sizeof(CQuat)) != 0 ||
            std::memcmp(&a[i].mPos, &b[i].mPos, sizeof(CVector)) != 0 ||
            std::memcmp(&a[i].mScale, &b[i].mScale, sizeof(CVector)) != 0) {
            return false;
        }
    }
    return true;
}

TEST_F(PoseKeysTest, PreparedKeysGiveThePosesTheKeysGaveBitForBit) {
    constexpr int kBones = 12;
    SSkeletonDesc s = chainSkeleton(kBones);
    for (int a = 0; a < 3; ++a) {
        SAnimationDesc anim;
        anim.name = "anim" + std::to_string(a);
        anim.fileName = anim.name + ".ani";
        s.animations.push_back(anim);
        mDisc.add(("animations/" + anim.fileName).c_str(), writeAnimationFile(randomAnimation(kBones, 11u + a)));
    }
    mDisc.mount();
    CSkeleton k;
    loadSkeleton(k, writeSkeletonFile(s));
    std::vector<SPoseBone> prepared(kBones), old(kBones);
    for (int a = 0; a < 3; ++a) {
        SCOPED_TRACE(a);
        SGetPoseInfo info;
        info.mAnimation = a;
        info.mPose = prepared.data();
        info.mFrame = 0.0f;
        k.getPoseFrame(info); // binds the file
        CSkeletalAnimationFile* file = k.mAnimations[a].mFile;
        ASSERT_NE(file, nullptr);
        // The timelines are shared where the frames are (a bone's two tracks, the bones on the
        // common frames), and the quaternion lists prepared.
        std::vector<int> timelines;
        bool quatsPrepared = true;
        for (int t = 0; t < file->mNumTracks; ++t) {
            const SKeyFrameList& l = file->mTracks[t].mKeys;
            if (t % 2 == 1) {
                EXPECT_EQ(l.mTimeline, file->mTracks[t - 1].mKeys.mTimeline);
            }
            if (std::find(timelines.begin(), timelines.end(), l.mTimeline) == timelines.end()) {
                timelines.push_back(l.mTimeline);
            }
            quatsPrepared = quatsPrepared && (l.mType < eKeyQuat || l.mQuats != nullptr);
        }
        EXPECT_EQ(timelines.size(), 2u); // the common frames and the other bones' own
        EXPECT_TRUE(quatsPrepared);
        const std::vector<SBoneAnimationData> kept(file->mTracks, file->mTracks + file->mNumTracks);
        for (float frame = -1.0f; frame < 63.0f; frame += 0.173f) {
            info.mFrame = frame;
            info.mPose = prepared.data();
            k.getPoseFrame(info);
            // The old way: no shared search, no decoded keys, no arcs.
            for (int t = 0; t < file->mNumTracks; ++t) {
                SKeyFrameList& l = file->mTracks[t].mKeys;
                l.mTimeline = -1;
                l.mQuats = nullptr;
                l.mArcs = nullptr;
            }
            info.mPose = old.data();
            k.getPoseFrame(info);
            std::copy(kept.begin(), kept.end(), file->mTracks);
            ASSERT_TRUE(sameBits(prepared, old)) << "frame " << frame;
        }
    }
}

} // namespace
