// The fuzz targets' skinned figure (see fuzz_figure.h).
#include "tests/fuzz/fuzz_figure.h"

#include "engine/ground/memory/scratch_memory.h"
#include "engine/media/anim/skeletal_system.h"
#include "tests/fuzz/fuzz_target.h"
#include "tools/content/material_writer.h"
#include "tools/content/skeletal_writer.h"

#include <string>

// Describes a skeleton, its animations and a model in memory, turns each into file bytes with the
// content writers and puts them on the scratch disc, where one mount at the end covers them all.
// The pieces refer to each other by name and index, so bone order, counts and file names must
// change together.
void fuzzWriteFigure() {
    if (!gScratchMemory) {
        initScratchMemory();
    }
    initSkeletalSystem();
    SSkeletonDesc skeleton;
    const char* bones[] = {"root", "spine", "head"};
    for (int i = 0; i < 3; ++i) {
        SBoneDesc bone;
        bone.name = bones[i];
        // The bones form a chain: root gets parent -1, spine 0 and head 1.
        bone.parent = i - 1;
        skeleton.bones.push_back(bone);
    }
    for (const char* name : {"idle", "wave"}) {
        SAnimationDesc animation;
        animation.name = name;
        animation.fileName = std::string(name) + ".ani";
        animation.frames = 2;
        animation.nextAnimation = -2;
        skeleton.animations.push_back(animation);
        SAnimFileDesc file;
        // Same frame count as the skeleton's entry for this animation.
        file.frames = 2;
        fuzzDiscWrite(std::string("animations/") + name + ".ani", writeAnimationFile(file));
    }
    fuzzDiscWrite("skeletal/figure.skb", writeSkeletonFile(skeleton));
    SSkinnedModelDesc model;
    model.skeleton = "figure.skl";
    model.boneCount = 3;
    model.boneHome = {{0, 0, 0}, {0, 2, 0}, {0, 1, 0}};
    const char* parts[] = {"body", "hat", "cap"};
    for (int i = 0; i < 3; ++i) {
        SSkinnedPartDesc part;
        part.name = parts[i];
        // Body goes on bone 0 (root), hat on 1 (spine), cap on 2 (head).
        part.bone = i;
        model.parts.push_back(part);
    }
    SMaterialDesc skin;
    skin.name = "skin";
    model.materials = {skin};
    fuzzDiscWrite("skeletal/props/figure.bfm", writeSkinnedModelFile(model));
    // The model lists only "skin"; "mud" is an extra material beside it.
    for (const char* material : {"skin", "mud"}) {
        fuzzDiscWrite(std::string("materials/") + material + ".mtb", makeMtbFile(SMaterialAsset()));
    }
    fuzzDiscMount();
}
