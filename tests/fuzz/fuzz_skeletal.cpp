// Skeletal assets: skeleton files, animation files and skinned models, each input one file read
// from memory. A skeleton or skinned model loads or makes the fatal stop naming its file and
// field; an animation file loads or is refused with a message and left empty. What loads is
// used: a skeleton's bones posed and looked up, an animation's keys sampled over its frames, a
// skinned model's packets read and its bounds taken.
#include "engine/files/stream/stream_memory.h"
#include "engine/ground/memory/scratch_memory.h"
#include "engine/ground/strings/kstring.h"
#include "engine/media/anim/deformable_model.h"
#include "engine/media/anim/skeletal_animation.h"
#include "engine/media/anim/skeletal_animation_file.h"
#include "engine/media/anim/skeletal_system.h"
#include "engine/media/anim/skeleton.h"
#include "engine/render/material.h"
#include "tests/fuzz/fuzz_engine.h"
#include "tests/fuzz/fuzz_stops.h"
#include "tests/fuzz/fuzz_target.h"
#include "tools/content/skeletal_writer.h"
#include "tools/content/skinned_packet_writer.h"

#include <string>

namespace {

// ---- Seeds --------------------------------------------------------------------------------------

SKeyDesc keyAt(int frame, float a = 0, float b = 0, float c = 0, float d = 0) {
    // Every slot not passed stays zero, so keyAt(0) is an all-zero key at frame 0 and a vector key
    // can leave out the fourth value.
    SKeyDesc k;
    k.frame = frame;
    k.v[0] = a;
    k.v[1] = b;
    k.v[2] = c;
    k.v[3] = d;
    return k;
}

// The entries refer to each other by index, so their order matters. The chain has bones 0 to 3,
// and the head bone, eye bones and mirror indices all have to stay below 4.
SSkeletonDesc fullSkeleton() {
    SSkeletonDesc s = chainSkeletonDesc(4);
    // Bones 2 and 3 name each other, so the mirror relation reads the same from either side.
    s.bones[3].mirror = 2;
    s.bones[2].mirror = 3;
    s.ranges = {"upper", "lower"};
    SVarDefDesc speed;
    speed.name = "speed";
    s.vars = {speed};
    SAnimationDesc walk;
    walk.name = "walk";
    walk.fileName = "walk.ani";
    walk.frames = 10;
    walk.soundCues = {"step"};
    walk.effects = {"dust"};
    walk.events = {{2, 1, 0}, {5, 2, 0}, {7, 0, 9}};
    walk.ints = {1, 2};
    walk.ranges = {{1, 0.0f, 0.5f}};
    SAnimationDesc blend;
    blend.name = "blend";
    blend.blendNode = true;
    // This index means "walk" only because it is first in the animations list below; likewise
    // variable 0 is "speed", the only one.
    blend.nodeAnims[0] = 0;
    blend.nodeVar = 0;
    s.animations = {walk, blend};
    s.headBone = 1;
    s.eyeBones[0] = 2;
    s.eyeBones[1] = 3;
    return s;
}

// The tracks differ in the number that opens their key list (0, 9, 10, 7, and 8 for the root
// rotation), so one file takes the reader through several key encodings. With 12 frames the last
// key can sit at frame 11; bone1 and bone3 stop at 6 and 5, so later frames are sampled past their
// last key.
SAnimFileDesc fullAnimation() {
    SAnimFileDesc f;
    f.frames = 12;
    f.tracks.push_back({"bone0", {0, {keyAt(0, 1, 2, 3), keyAt(11, 4, 5, 6)}, -1}});
    // Both keys have nearly the same length: 7071 squared twice is about 10000 squared.
    f.tracks.push_back({"bone1", {9, {keyAt(0, 10000, 0, 0, 0), keyAt(6, 7071, 7071, 0, 0)}, -1}});
    f.tracks.push_back({"bone2", {10, {keyAt(0, 0.1f, 0.2f, 0.3f), keyAt(11, 0.3f, 0.2f, 0.1f)}, -1}});
    f.tracks.push_back({"bone3", {7, {keyAt(0, 100, 200, 300), keyAt(5, 300, 200, 100)}, -1}});
    f.rootMotion = {0, {keyAt(0), keyAt(11, 0, 0, 5)}, -1};
    f.rootRotation = {8, {keyAt(0), keyAt(11, 1000, 0, 0)}, -1};
    STagDesc grip;
    grip.name = "grip";
    grip.bone = "bone3";
    grip.position.keys = {keyAt(0, 1, 0, 0)};
    f.tags = {grip};
    return f;
}

// Both parts name a bone below boneCount (0 and 1 of 2), which runSkinnedModel checks after
// loading. Without a packet the model returns early, with no LOD, material or palette set.
SSkinnedModelDesc skinnedModel(bool withPacket) {
    SSkinnedModelDesc m;
    m.skeleton = "arm.skl";
    m.boneCount = 2;
    m.boneHome = {{0, 0, 0}, {0, 1, 0}};
    m.parts = {{"upper", 0, {-1, -1, -1, 1, 1, 1}}, {"lower", 1, {-1, -1, -1, 1, 1, 1}}};
    m.tags.push_back({"Grip", 1, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 1, 1}});
    m.morphNames = {"smile"};
    if (!withPacket) {
        return m;
    }
    m.lodCount = 1;
    m.materials = {SMaterialDesc{"", "", 0, 0}};
    m.palettes = {{0, 1}};
    SSkinnedPacket arm;
    // The weights of each vertex add up to 1; the middle one is split evenly between entries 0 and
    // 1, so the triangle spans both.
    arm.vertices = {{{0, 0, 0}, {0, 0, 1}, {{0, 1.0f}}, 0, 0, 0},
                    {{1, 0, 0}, {0, 0, 1}, {{0, 0.5f}, {1, 0.5f}}, 64, 0, 0},
                    {{0, 1, 0}, {0, 0, 1}, {{1, 1.0f}}, 0, 64, 0}};
    arm.triangles = {0, 1, 2};
    const std::vector<uint8_t> bytes = writeSkinnedPacket(arm);
    SBonePacketDesc p;
    p.palette = 0;
    p.show = {0};
    // These counts are given by hand and must agree with the bytes written from arm: three
    // vertices, and three indices for one triangle.
    p.packet.vertexType = 4;
    p.packet.vertexCount = 3;
    p.packet.triangleCount = 1;
    p.packet.data.assign(bytes.begin(), bytes.end());
    p.packet.morphTargets = {{0, 0, 2}};
    m.packets = {p};
    return m;
}

// ---- Targets ------------------------------------------------------------------------------------

void initSkeletal() {
    // The three targets share this set-up, so the scratch memory may already exist when it runs
    // again.
    if (!gScratchMemory) {
        initScratchMemory();
    }
    initSkeletalSystem();
    fuzzStartMaterials();
}

// After a stop: what the stopped load left unreferenced in the caches goes.
void emptyCaches() {
    // Users go before what they use: a model names a skeleton and a skeleton names animation
    // files, so an entry held only by one removed earlier can go in the same pass.
    CDeformableModelCache::removeUnused(false);
    CSkeletonCache::removeUnused(false);
    CSkeletalAnimationFileCache::removeUnused(false);
    CMaterialCache::removeUnused(false);
}

// No result is tested after the load: damage ends in a fatal stop matched against kSkeletonStops,
// so the checks below see only a skeleton that loaded.
void runSkeleton(const uint8_t* data, size_t size) {
    CInStreamMemory in(data, int(size));
    CSkeleton skeleton;
    skeleton.loadStreamBinary(in, "fuzz.skb");
    FUZZ_CHECK(skeleton.mNumBones >= 0 && skeleton.mNumBones <= kMaxBones);
    for (int i = 0; i < skeleton.mNumBones; ++i) {
        // A parent comes before its children, so one forward pass can pose the bones. For bone 0
        // this demands a negative parent.
        FUZZ_CHECK(skeleton.mBones[i].mParent < i);
        // Only a hit is required, not index i, because two bones in an input may share a name
        // hash.
        FUZZ_CHECK(skeleton.findBoneByNameHash(skeleton.mBones[i].mNameHash, nullptr, 0) >= 0);
    }
    for (int a = 0; a < skeleton.mNumAnimations; ++a) {
        FUZZ_CHECK(skeleton.findAnimationByName(skeleton.mAnimations[a].mName, nullptr, 0) >= 0);
    }
    CBoneSet all;
    all.reset(&skeleton, -1);
    emptyCaches();
}

void runAnimation(const uint8_t* data, size_t size) {
    CInStreamMemory in(data, int(size));
    CSkeletalAnimationFile file;
    String error;
    if (!file.loadStreamBinary(in, error)) {
        FUZZ_CHECK(error[0] != 0);
        FUZZ_CHECK(file.mNumTracks == 0 && file.mTracks == nullptr && file.mKeyData == nullptr);
        return;
    }
    // Keys sampled at the ends, between keys and past both ends.
    const float frames[] = {
        -1.0f, 0.0f, 0.5f, float(file.mNumFrames) * 0.5f, float(file.mNumFrames), float(file.mNumFrames) + 7.0f};
    // For a 12-frame file this samples -1, 0, 0.5, 6, 12 and 19. The caps on tracks and tags bound
    // the work whatever counts the file declares.
    for (float frame : frames) {
        for (int t = 0; t < file.mNumTracks && t < 16; ++t) {
            // Each track is read both as a vector and as a rotation, whatever its encoding, so
            // both readers have to cope with every kind of key.
            const SKeyFrameList& keys = file.mTracks[t].mKeys;
            (void)keys.vector(frame);
            (void)keys.quat(frame);
        }
        // Tags 0 and 2 pass false, 1 and 3 pass true; a file with a single tag takes only the
        // false path.
        for (int t = 0; t < file.mNumTags && t < 4; ++t) {
            (void)file.mTags[t].getTagToBoneMatrixForFrame(frame, t % 2 == 1);
        }
        CVector move;
        CQuat rot;
        // With frame -1 the span runs backwards from 0, and with frame 0 it is empty.
        file.sumCanceledMovement(0.0f, frame, &move, &rot);
    }
    SSkeletalAnimationFileStats stats;
    file.getStats(&stats);
    FUZZ_CHECK(stats.mDataBytes >= 0);
}

void runSkinnedModel(const uint8_t* data, size_t size) {
    CInStreamMemory in(data, int(size));
    CDeformableModel model;
    model.loadHeader(in, "fuzz.bfm");
    // The data is read from where the header left the stream, so the two calls cannot be swapped.
    model.loadData(in);
    FUZZ_CHECK(model.mPartCount >= 0 && model.mPartCount <= kDeformableModelMaxParts);
    for (int i = 0; i < model.mPartCount; ++i) {
        FUZZ_CHECK(model.mParts[i].bone >= 0 && model.mParts[i].bone < model.mBoneCount);
    }
    // Freed by hand because the model's destructor runs only at the end of the scope, after the
    // caches have been swept.
    model.freeMemory();
    emptyCaches();
}

void seedsSkeleton(FuzzSeeds& out) {
    out.push_back({"bones_only", writeSkeletonFile(chainSkeletonDesc(3))});
    out.push_back({"full", writeSkeletonFile(fullSkeleton())});
    SSkeletonDesc cut = fullSkeleton();
    // The description still holds the later content, but the written file ends after field 6, so
    // the reader meets an early end.
    cut.endAfterField = 6;
    out.push_back({"ends_after_ranges", writeSkeletonFile(cut)});
}

void seedsAnimation(FuzzSeeds& out) {
    out.push_back({"full", writeAnimationFile(fullAnimation())});
    for (int version : {3, 4, 5}) {
        // Only the version differs from "full", so the same content is written in each layout.
        SAnimFileDesc d = fullAnimation();
        d.version = version;
        out.push_back({"version" + std::to_string(version), writeAnimationFile(d)});
    }
    out.push_back({"empty", writeAnimationFile(SAnimFileDesc())});
}

void seedsSkinnedModel(FuzzSeeds& out) {
    out.push_back({"parts_only", writeSkinnedModelFile(skinnedModel(false))});
    out.push_back({"one_packet", writeSkinnedModelFile(skinnedModel(true))});
}

// A skeleton or skinned model of another version, damaged past what its reader refuses, or
// naming a bone, range, palette or material it does not have is meant to stop the program,
// naming the loader and what was wrong.
const char* const kSkeletonStops[] = {"CSkeleton::loadStreamBinary - ", "CSkeletalAnimation::loadStreamBinary - ",
                                      "CUserDataList - ", FUZZ_DEPENDENCY_STOPS, nullptr};
// The file name in the third entry must match the one runSkinnedModel passes to loadHeader. The
// FUZZ_ macros each expand to one or more strings, and the null ends the list.
const char* const kSkinnedModelStops[] = {"CDeformableModel::loadHeader - ",
                                          "CDeformableModel::allocMemory - ",
                                          "Error loading 'fuzz.bfm'.",
                                          "Too many parts in CDeformableModel::allocMemory.",
                                          "Too many LODs in CDeformableModel::allocMemory.",
                                          "CBonePacket::loadHeader - ",
                                          FUZZ_PACKET_STOPS,
                                          FUZZ_MATERIAL_STOPS,
                                          FUZZ_DEPENDENCY_STOPS,
                                          nullptr};

// emptyCaches is also the hook after a stop, since a stopped run never reaches its own call at the
// end.
const SFuzzTarget kSkeleton = {"skeleton", initSkeletal, runSkeleton, seedsSkeleton, kSkeletonStops, emptyCaches};
// There is no list of accepted stops here: a bad animation file has to come back as a refusal with
// a message.
const SFuzzTarget kAnimation = {"animation", initSkeletal, runAnimation, seedsAnimation, nullptr, nullptr};
const SFuzzTarget kSkinnedModel = {"skinned_model",   initSkeletal,       runSkinnedModel,
                                   seedsSkinnedModel, kSkinnedModelStops, emptyCaches};
const CFuzzRegistration theSkeleton(kSkeleton);
const CFuzzRegistration theAnimation(kAnimation);
const CFuzzRegistration theSkinnedModel(kSkinnedModel);

} // namespace
