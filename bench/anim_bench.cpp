// Pose evaluation of skinned models: key decoding of three animations, their weighted blend and
// the bone-to-body matrices, for 60- and 150-bone skeletons; and a frame of playback on four
// channels while the first cross-fades between two animations. Beside them, when Cal3D is
// installed, the same skeleton, tracks, keys and weights set up in Cal3D and run by its mixer.
// And one cloth step on a 20-bone chain.
#include "engine/files/stream/stream_memory.h"
#include "engine/ground/memory/scratch_memory.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/media/anim/cloth_sim.h"
#include "engine/media/anim/deformable_model_instance.h"
#include "engine/media/anim/skeletal_animation.h"
#include "engine/media/anim/skeletal_system.h"
#include "engine/media/anim/skeleton.h"
#include "tools/content/skeletal_sim_writer.h"
#include "tools/content/skeletal_writer.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <string>
#include <vector>

#ifdef VELBIN_HAVE_CAL3D
#include <cal3d/cal3d.h>
#include <cal3d/corekeyframe.h>
#include <cal3d/coretrack.h>
#endif

namespace {

String theRefusal; // what a package handler would report; the benchmark's chunks are sound

// Sizes the weights and the pose buffers; evaluate() samples this many animations, so a side it is
// called on needs at least three.
constexpr int kAnimations = 3;
// Thirty keys two frames apart lie on frames 0 to 58, which makes an animation 59 frames long.
constexpr int kKeys = 30;
constexpr int kKeySpacing = 2; // frames between keys
constexpr float kWeights[kAnimations] = {0.5f, 0.3f, 0.2f};
// Playback: two animations the whole-body channel cross-fades between, one a layer for each of
// three more channels.
constexpr int kPlaybackAnimations = 5;
constexpr float kLayerWeights[3] = {0.5f, 0.3f, 0.2f};
constexpr float kFrameTime = 1.0f / 60.0f;
constexpr int kFramesPerSwap = 30;     // a new cross-fade every half second
constexpr float kCrossFadeTime = 1.0f; // so one is always running

// Five chains off a root, in depth-first order.
int parentOf(int bone, int bones) {
    if (bone == 0) {
        return -1;
    }
    // Rounds the chain length up: 60 bones give (59 + 4) / 5 = 12, so bones 1, 13, 25, 37 and 49
    // hang from the root and the last chain is one bone short. A parent's index is always below
    // its child's, which lets a skeleton be built in one pass.
    const int chain = (bones - 1 + 4) / 5;
    return (bone - 1) % chain == 0 ? 0 : bone - 1;
}

// Key k of animation a on bone b: a unit quaternion and a small offset, the same on both sides.
void keyValue(int a, int b, int k, float q[4], float p[3]) {
    // The rotation is at most 0.3 radians about the axis (1, 0.5, 0.2), whose length is the square
    // root of 1.29. Dividing by that length keeps the quaternion a unit one. The result is stored
    // with w first.
    const float angle = 0.3f * std::sin(0.2f * float(k) + float(a) + 0.1f * float(b));
    const float axisLen = std::sqrt(1.0f + 0.25f + 0.04f);
    const float s = std::sin(angle * 0.5f) / axisLen;
    q[0] = std::cos(angle * 0.5f);
    q[1] = s;
    q[2] = 0.5f * s;
    q[3] = 0.2f * s;
    p[0] = 0.01f * float(k % 5);
    p[1] = 1.0f;
    p[2] = 0.02f * float(a);
}

std::string boneName(int b) {
    return "b" + std::to_string(b);
}

// Writes a skeleton, its animations and an empty model to memory, then feeds them to the same
// package handlers in that order. The memory streams read from local strings, which therefore stay
// in scope through each handler call.
struct SOurSide {
    explicit SOurSide(int bones, int animations = kAnimations, bool loop = false) {
        if (!gScratchMemory) {
            initScratchMemory();
        }
        initSkeletalSystem();
        SSkeletonDesc s;
        for (int b = 0; b < bones; ++b) {
            SBoneDesc d;
            d.name = boneName(b);
            d.parent = parentOf(b, bones);
            s.bones.push_back(d);
        }
        // The animation count is part of the name, so the three-animation and five-animation sides
        // of one bone count, such as bench60_3 and bench60_5, do not share cache names.
        const std::string stem = "bench" + std::to_string(bones) + "_" + std::to_string(animations);
        for (int a = 0; a < animations; ++a) {
            SAnimationDesc anim;
            anim.name = "anim" + std::to_string(a);
            anim.fileName = stem + "_" + std::to_string(a) + ".ani";
            anim.flags = kAnimFlagBindLate;
            anim.nextAnimation = loop ? -2 : -1;
            s.animations.push_back(anim);
        }
        const std::string skl = writeSkeletonFile(s);
        CInStreamMemory sklStream(skl.data(), int(skl.size()));
        const std::string name = stem + ".skl";
        CSkeletonCache::packageHandler__skl(0, name.c_str(), sklStream, theRefusal);
        // Takes the last used cache entry as the skeleton just handed over, so no other skeleton
        // may be loaded between the two statements.
        skeleton = CSkeletonCache::cacheList[CSkeletonCache::cacheUsedCount - 1];
        for (int a = 0; a < animations; ++a) {
            SAnimFileDesc f;
            // The count includes frame 0: 29 * 2 + 1 = 59, with the last key on frame 58.
            f.frames = (kKeys - 1) * kKeySpacing + 1;
            for (int b = 0; b < bones; ++b) {
                STrackDesc rot{boneName(b), {9, {}, -1}};
                STrackDesc pos{boneName(b), {0, {}, -1}};
                for (int k = 0; k < kKeys; ++k) {
                    float q[4], p[3];
                    keyValue(a, b, k, q, p);
                    SKeyDesc kr, kp;
                    kr.frame = kp.frame = k * kKeySpacing;
                    for (int i = 0; i < 4; ++i) {
                        // Rotation components are written as whole ten-thousandths, 0.98877
                        // becoming 9888. The Cal3D side gets the unrounded values, so the two
                        // differ by up to 0.00005 a component.
                        kr.v[i] = std::round(q[i] * 10000.0f);
                    }
                    for (int i = 0; i < 3; ++i) {
                        kp.v[i] = p[i];
                    }
                    rot.keys.keys.push_back(kr);
                    pos.keys.keys.push_back(kp);
                }
                f.tracks.push_back(rot);
                f.tracks.push_back(pos);
            }
            const std::string ani = writeAnimationFile(f);
            CInStreamMemory aniStream(ani.data(), int(ani.size()));
            CSkeletalAnimationFileCache::packageHandler__ani(0, s.animations[size_t(a)].fileName.c_str(), aniStream,
                                                             theRefusal);
        }
        // Buffers get their full size here, so evaluate() resizes none of them inside the timed
        // loop.
        for (auto& p : poses) {
            p.resize(size_t(bones));
        }
        matrices.resize(size_t(bones));

        // A model of the skeleton's bones and nothing to draw, bound to an instance.
        SSkinnedModelDesc m;
        // The model refers to its skeleton by name, so this must match the name the skeleton was
        // loaded under.
        m.skeleton = name;
        m.boneCount = bones;
        const std::string bfm = writeSkinnedModelFile(m);
        CInStreamMemory bfmStream(bfm.data(), int(bfm.size()));
        const std::string modelName = stem + ".bfm";
        CDeformableModelCache::packageHandler__dfm(0, modelName.c_str(), bfmStream, theRefusal);
        instance.setModelName(modelName.c_str());
        String error;
        CStrList messages;
        instance.cache(error, messages);
    }

    // Samples each animation at the same frame, folds the poses into poses[0] and builds the
    // matrices from that. The fold overwrites poses[0], which is harmless as the next call samples
    // it afresh.
    void evaluate(float frame) {
        for (int a = 0; a < kAnimations; ++a) {
            SGetPoseInfo info;
            info.mAnimation = a;
            info.mFrame = frame;
            info.mPose = poses[a].data();
            skeleton->getPoseFrame(info);
        }
        // The mixer's normalised weights as two successive blends.
        float total = kWeights[0];
        for (int a = 1; a < kAnimations; ++a) {
            // Dividing by the running total makes the successive blends come out at the intended
            // weights. The steps are 0.3 / 0.8 = 0.375, then 0.2 / 1.0 = 0.2, which leaves the
            // first pose 0.625 * 0.8 = 0.5 and the second 0.375 * 0.8 = 0.3.
            total += kWeights[a];
            tweenPoses(poses[0].data(), poses[a].data(), kWeights[a] / total, &skeleton->mAllBones);
        }
        skeleton->computeMatricesForPose(matrices.data(), poses[0].data());
    }

    CSkeleton* skeleton = nullptr;
    std::vector<SPoseBone> poses[kAnimations];
    std::vector<CXForm> matrices;
    CDeformableModelInstance instance;
};

void BM_PlaybackFrame(benchmark::State& state) {
    const int bones = int(state.range(0));
    SOurSide side(bones, kPlaybackAnimations, true);
    CDeformableModelInstance& instance = side.instance;
    instance.setAnimation(0, 0.0f, 0.0f, 0);
    for (int c = 0; c < 3; ++c) {
        const int channel = instance.addChannel(float(c + 1), -1, "layer", eChannelType_Pose);
        CAnimInfo info;
        // Animations 0 and 1 belong to the cross-fading channel, so the three layers take 2, 3 and
        // 4.
        info.mAnimation = 2 + c;
        info.mTweenTime = 0.0f;
        info.mWeight = kLayerWeights[c];
        info.mChannel = channel;
        instance.setAnimation(info);
    }
    int frame = 0;
    int current = 0;
    for (auto _ : state) {
        // The test also holds on frame 0, so the first iteration already starts a fade, from
        // animation 0 to 1. With 30 frames of 1/60 second between swaps, each new fade starts when
        // the last is half done.
        if (frame++ % kFramesPerSwap == 0) {
            current ^= 1;
            // The incoming animation is given the channel's present frame, not frame 0, so it
            // joins at the point the outgoing one has reached.
            instance.setAnimation(current, instance.mChannels[0].mFrame, kCrossFadeTime, 0);
        }
        instance.advance(kFrameTime);
        instance.poseToAnimation();
        instance.makeAllMatricesValid();
        benchmark::DoNotOptimize(instance.getOneMatrix(bones - 1));
    }
    // Items are bones, so the reported rate can be compared between the 60-bone and 150-bone runs.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PlaybackFrame)->Arg(60)->Arg(150);

void BM_PoseEvaluation(benchmark::State& state) {
    SOurSide side(int(state.range(0)));
    float frame = 0.0f;
    for (auto _ : state) {
        side.evaluate(frame);
        benchmark::DoNotOptimize(side.matrices.data());
        // A step of 0.37 makes most samples fall between keys, so decoding has to interpolate. A
        // pass takes about 157 evaluations before the frame exceeds 58 and starts again at 0.
        frame += 0.37f;
        if (frame > float((kKeys - 1) * kKeySpacing)) {
            frame = 0.0f;
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PoseEvaluation)->Arg(60)->Arg(150);

#ifdef VELBIN_HAVE_CAL3D
// The skeleton, tracks and keys of our side in a Cal3D core model.
void buildCal3DCore(CalCoreModel& core, int bones, int animations, float fps) {
    CalCoreSkeleton* coreSkeleton = new CalCoreSkeleton;
    for (int b = 0; b < bones; ++b) {
        CalCoreBone* bone = new CalCoreBone(boneName(b));
        bone->setParentId(parentOf(b, bones));
        bone->setCoreSkeleton(coreSkeleton);
        bone->setTranslation(CalVector(0.0f, 1.0f, 0.0f));
        const int id = coreSkeleton->addCoreBone(bone);
        if (bone->getParentId() >= 0) {
            // Cal3D wants the link in both directions, and adding a bone does not enter it in its
            // parent's child list. The parent is already in the skeleton, because its index is the
            // lower one.
            coreSkeleton->getCoreBone(bone->getParentId())->addChildId(id);
        }
        coreSkeleton->mapCoreBoneName(id, boneName(b));
    }
    // Must follow the linking of all the bones, as it works down from the roots through the child
    // lists; an unlinked bone would not be reached.
    coreSkeleton->calculateState();
    core.setCoreSkeleton(coreSkeleton);
    for (int a = 0; a < animations; ++a) {
        CalCoreAnimation* anim = new CalCoreAnimation;
        anim->setDuration(float((kKeys - 1) * kKeySpacing) / fps);
        for (int b = 0; b < bones; ++b) {
            CalCoreTrack* track = new CalCoreTrack;
            track->create();
            // The loop index serves as the bone id because the bones were added in the same order,
            // from 0 up.
            track->setCoreBoneId(b);
            for (int k = 0; k < kKeys; ++k) {
                float q[4], p[3];
                keyValue(a, b, k, q, p);
                CalCoreKeyframe* key = new CalCoreKeyframe;
                key->create();
                key->setTime(float(k * kKeySpacing) / fps);
                // CalQuaternion takes x, y, z, w, while keyValue() stores w first, hence the
                // reordering.
                key->setRotation(CalQuaternion(q[1], q[2], q[3], q[0]));
                key->setTranslation(CalVector(p[0], p[1], p[2]));
                track->addCoreKeyframe(key);
            }
            anim->addCoreTrack(track);
        }
        core.addCoreAnimation(anim);
    }
}

void BM_Cal3DPoseEvaluation(benchmark::State& state) {
    const int bones = int(state.range(0));
    const float fps = 30.0f;
    CalCoreModel core("bench");
    buildCal3DCore(core, bones, kAnimations, fps);
    CalModel model(&core);
    for (int a = 0; a < kAnimations; ++a) {
        // A delay of 0 brings each cycle to its full weight without a fade-in, so the loop does
        // not begin with a partial blend.
        model.getMixer()->blendCycle(a, kWeights[a], 0.0f);
    }
    for (auto _ : state) {
        // Advances by 0.37 of a frame, the step used for our side, here turned into seconds. The
        // mixer keeps the time itself and loops the cycles, so no reset is needed.
        model.getMixer()->updateAnimation(0.37f / fps);
        model.getMixer()->updateSkeleton();
        benchmark::DoNotOptimize(model.getSkeleton()->getBone(bones - 1)->getTranslationAbsolute());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Cal3DPoseEvaluation)->Arg(60)->Arg(150);

// The mixer's side of a playback frame: two cycles cross-fading on the same cadence, three more
// at the layers' weights.
void BM_Cal3DPlaybackFrame(benchmark::State& state) {
    const int bones = int(state.range(0));
    CalCoreModel core("bench");
    buildCal3DCore(core, bones, kPlaybackAnimations, 30.0f);
    CalModel model(&core);
    model.getMixer()->blendCycle(0, 1.0f, 0.0f);
    for (int c = 0; c < 3; ++c) {
        model.getMixer()->blendCycle(2 + c, kLayerWeights[c], 0.0f);
    }
    int frame = 0;
    int current = 0;
    for (auto _ : state) {
        if (frame++ % kFramesPerSwap == 0) {
            // Cal3D fades each cycle separately: the old one is faded out and the new one faded in
            // over the same time. The index must flip between the two calls, or the cycle just
            // cleared would be started again.
            model.getMixer()->clearCycle(current, kCrossFadeTime);
            current ^= 1;
            model.getMixer()->blendCycle(current, 1.0f, kCrossFadeTime);
        }
        model.getMixer()->updateAnimation(kFrameTime);
        model.getMixer()->updateSkeleton();
        benchmark::DoNotOptimize(model.getSkeleton()->getBone(bones - 1)->getTranslationAbsolute());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Cal3DPlaybackFrame)->Arg(60)->Arg(150);
#endif

// One cloth step on a hanging chain of 20 simulated bones (each the tip of its bone, linked to
// the next, two capsules on the trunk), the animation pose restored before each step as a
// character's frame would. The step must stay awake: the points swing under gravity.
void BM_ClothStep(benchmark::State& state) {
    constexpr int kChain = 20;
    if (!gScratchMemory) {
        initScratchMemory();
    }
    initSkeletalSystem();
    SSkeletonDesc s;
    // Makes 21 bones in a single line: root c0, whose parent comes out as -1, and the 20 simulated
    // bones c1 to c20.
    for (int b = 0; b <= kChain; ++b) {
        SBoneDesc d;
        d.name = "c" + std::to_string(b);
        d.parent = b - 1;
        s.bones.push_back(d);
    }
    const std::string skl = writeSkeletonFile(s);
    CInStreamMemory sklStream(skl.data(), int(skl.size()));
    CSkeletonCache::packageHandler__skl(0, "clothbench.skl", sklStream, theRefusal);
    SSkinnedModelDesc m;
    m.skeleton = "clothbench.skl";
    m.boneCount = kChain + 1;
    for (int b = 0; b <= kChain; ++b) {
        // The root's home is at height 25; each other bone gets an offset of 1 down and 0.2
        // sideways. The sideways part keeps the chain from hanging straight, so gravity has
        // something to swing.
        m.boneHome.push_back(b == 0 ? std::vector<float>{0, 25, 0} : std::vector<float>{0.2f, -1, 0});
        // In a single chain the first child is the next bone; -1 marks the last bone as having
        // none.
        m.firstChild.push_back(b < kChain ? b + 1 : -1);
    }
    const std::string dfm = writeSkinnedModelFile(m);
    CInStreamMemory dfmStream(dfm.data(), int(dfm.size()));
    CDeformableModelCache::packageHandler__dfm(0, "clothbench.bfm", dfmStream, theRefusal);
    CDeformableModelInstance instance;
    instance.setModelName("clothbench.bfm");
    String error;
    CStrList messages;
    if (!instance.cache(error, messages)) {
        // SkipWithError only marks the run as failed and does not leave the function, so the
        // return is needed to keep the code below from using a model that is not set up.
        state.SkipWithError((const char*)error);
        return;
    }
    SClothDesc desc;
    // Starts at 1 because the root is driven by the animation pose and is not simulated.
    for (int b = 1; b <= kChain; ++b) {
        SClothBoneDesc bone;
        bone.name = "c" + std::to_string(b);
        // The tip repeats the offset that the next bone has in the model's home pose, so a
        // simulated point starts where the following bone begins.
        bone.tip[0] = 0.2f;
        bone.tip[1] = -1.0f;
        bone.spring = 2.0f;
        bone.collide = 1;
        desc.bones.push_back(bone);
        // Bone 1 has no simulated bone before it, so the links start with c1 to c2, giving 19
        // links for 20 bones.
        if (b > 1) {
            desc.links.push_back({0, 0, "c" + std::to_string(b - 1), bone.name, 0.0f});
        }
    }
    desc.capsules = {{"c0"}, {"c1"}};
    const std::string text = writeClothFile(desc);
    CInStreamMemory clothStream(text.data(), int(text.size()));
    CClothSim cloth;
    // The order matters: setup binds what load has read to the instance, and the short circuit
    // skips it when loading fails.
    if (!cloth.load(clothStream, error) || !cloth.setup(&instance, error)) {
        state.SkipWithError("cloth set-up failed");
        return;
    }
    // Static storage keeps an array of kMaxBones poses off the stack. It is filled once before the
    // timing starts and only read in the loop.
    static SPoseBone animated[kMaxBones];
    instance.getPose(animated);
    const CVector position(0, 0, 0);
    const CMatrix orient = kMatrixIdentity;
    for (auto _ : state) {
        instance.setPose(animated, nullptr);
        cloth.pump();
        cloth.process(1.0f / 30.0f, &instance, nullptr, &position, &orient, 2);
        // The last of the 20 simulated bones, index 19, is c20 at the free end of the chain.
        benchmark::DoNotOptimize(cloth.mSims[kChain - 1].mPoint);
    }
    // Counts the 20 simulated bones and leaves out the root, so the rate is per simulated bone.
    state.SetItemsProcessed(state.iterations() * kChain);
}
BENCHMARK(BM_ClothStep);

} // namespace

BENCHMARK_MAIN();
