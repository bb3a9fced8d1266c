// Skinned tags models for tests and benchmarks (see tags_model_writer.h).
#include "tests/support/tags_model_writer.h"

#include "tests/support/temp_disc.h"
#include "tools/content/skeletal_writer.h"

#include <cmath>

// Everything is tied together by desc.name, which the skeleton, model and animation files all
// start with. The disc is not mounted here, so the caller mounts it before loading the model.
void addTagsModel(CTempDisc& disc, const STagsModelDesc& desc) {
    SSkeletonDesc skeleton;
    SBoneDesc root;
    root.name = "root";
    skeleton.bones.push_back(root);
    const int count = int(desc.animations.size());
    for (int i = 0; i < count; ++i) {
        SAnimationDesc animation;
        animation.name = desc.animations[i];
        animation.fileName = desc.name + "_" + std::to_string(i) + ".ani";
        animation.frames = desc.frames;
        animation.tweenTime = 0.0f;
        // With four animations the links are -1, 2, 3 and 0: animation 0 has no successor and the
        // last returns to it. With two they are -1 and 0.
        animation.nextAnimation = i == 0 ? -1 : i + 1 < count ? i + 1 : 0;
        skeleton.animations.push_back(animation);
        SAnimFileDesc file;
        file.frames = desc.frames;
        for (const STagsModelTag& t : desc.tags) {
            STagDesc tag;
            tag.name = t.name;
            SKeyDesc a, b;
            // Frames count from 0, so the end key of a 31-frame animation sits at frame 30.
            b.frame = desc.frames - 1;
            for (int k = 0; k < 3; ++k) {
                a.v[k] = t.from[k];
                b.v[k] = t.to[k];
            }
            tag.position = {0, {a, b}, -1};
            SKeyDesc turn; // heading, pitch, bank in units of pi / 32768
            // 90 degrees becomes 16384 and 180 degrees 32768. A single key keeps this heading for
            // the whole animation.
            turn.v[0] = std::round(t.headingDegrees / 180.0f * 32768.0f);
            tag.rotation = {8, {turn}, -1};
            file.tags.push_back(tag);
        }
        disc.add("animations/" + animation.fileName, writeAnimationFile(file));
    }
    disc.add("skeletal/" + desc.name + ".skb", writeSkeletonFile(skeleton));
    SSkinnedModelDesc model;
    // The model refers to its skeleton as ".skl", while the file added above ends in ".skb".
    model.skeleton = desc.name + ".skl";
    model.boneCount = 1;
    model.boneHome = {{0, 0, 0}};
    SSkinnedPartDesc part;
    part.name = "body";
    model.parts = {part};
    disc.add("skeletal/" + desc.name + ".bfm", writeSkinnedModelFile(model));
}

// The idle name takes index 0, so the number in each name equals its animation index: "Sky" with
// suffixes "A" and "B" gives Sky0Idle, Sky1A, Sky2B.
std::vector<std::string> numberedTagsAnimations(const std::string& name, const std::vector<std::string>& suffixes) {
    std::vector<std::string> names = {name + "0Idle"};
    for (size_t i = 0; i < suffixes.size(); ++i) {
        names.push_back(name + std::to_string(i + 1) + suffixes[i]);
    }
    return names;
}
