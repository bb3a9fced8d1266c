// The capsule-set test model (see capsule_model.h).
#include "tests/support/capsule_model.h"

#include "tools/content/skeletal_writer.h"

#include <cstring>

// Builds in memory the files of a one-bone skinned model: two animations, a skeleton and a mesh
// file with tags taken from this table. Callers put the returned path and byte pairs on a test
// disc.
const SCapsuleTagPlace kCapsuleTagPlaces[9] = {
    {"breath", {0, 60, 5}},           {"blockchest", {0, 40, 0}},   {"blockrtshoulder", {-10, 50, 0}},
    {"blockltshoulder", {10, 50, 0}}, {"blockrtarm", {-20, 40, 0}}, {"blockltarm01", {20, 40, 0}},
    {"blockrthand", {-30, 30, 0}},    {"blocklthand", {30, 30, 0}}, {"tail", {0, 10, -10}},
};

std::vector<std::pair<std::string, std::string>> capsuleModelFiles(const std::string& name, const char* without) {
    std::vector<std::pair<std::string, std::string>> files;
    SSkeletonDesc skeleton = chainSkeletonDesc(1);
    for (const char* suffix : {"Idle", "Tower"}) {
        SAnimationDesc animation;
        animation.name = name + suffix;
        animation.fileName = animation.name + ".ani";
        animation.frames = 4;
        animation.nextAnimation = -2;
        skeleton.animations.push_back(animation);
        SAnimFileDesc file;
        // The frame count must agree with the one the skeleton declares for this animation above.
        file.frames = 4;
        files.push_back({"animations/" + animation.fileName, writeAnimationFile(file)});
    }
    files.push_back({"skeletal/" + name + ".skb", writeSkeletonFile(skeleton)});
    SSkinnedModelDesc model;
    model.skeleton = name + ".skl";
    model.boneCount = 1;
    // The only bone sits at the origin, so the table's body-space places serve unchanged as
    // offsets from the bone.
    model.boneHome = {{0, 0, 0}};
    SSkinnedPartDesc part;
    part.name = "body";
    model.parts = {part};
    for (const SCapsuleTagPlace& place : kCapsuleTagPlaces) {
        // The null test comes first because strcmp may not be given a null pointer.
        if (without && std::strcmp(without, place.tag) == 0) {
            continue;
        }
        SSkinnedTagDesc tag;
        tag.name = place.tag;
        tag.bone = 0;
        if (std::strcmp(place.tag, "blockrthand") == 0) {
            // Rows are the tag's axes: x to -z, z to +x.
            const float turned[12] = {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0};
            // This fills the first twelve floats, the three axis rows, and leaves the position in
            // elements 12 to 14 to the lines below.
            std::memcpy(tag.offset, turned, sizeof(turned));
        }
        tag.offset[12] = place.pos.x;
        tag.offset[13] = place.pos.y;
        tag.offset[14] = place.pos.z;
        model.tags.push_back(tag);
    }
    files.push_back({"skeletal/" + name + ".bfm", writeSkinnedModelFile(model)});
    return files;
}
