// Skinned "tags models" for tests and benchmarks: a one-bone skeleton whose animations each carry
// the same named tags, every tag moving in a straight line from one point to another over the
// animation and turned by a fixed heading. The numbered behaviours chain one into the next and
// the last back into animation 0, which holds: so a run of behaviours ends where index 0 returns.
#pragma once

#include <string>
#include <vector>

class CTempDisc;

struct STagsModelTag {
    std::string name;
    float from[3] = {0, 0, 0}; // body-space position at the first frame
    float to[3] = {0, 0, 0};   // ... and at the last
    float headingDegrees = 0;  // turn about the body's y axis
};

struct STagsModelDesc {
    std::string name = "SkyPibbetFormation1"; // written as "skeletal/<name>.bfm", named "<name>.dfm"
    std::vector<std::string> animations;      // in index order; index 0 is usually no behaviour
    std::vector<STagsModelTag> tags;
    int frames = 31; // per animation, at 30 frames per second (1 s)
};

// Adds the skeleton, the animation files and the skinned model of the description.
void addTagsModel(CTempDisc& disc, const STagsModelDesc& desc);
// "<name>0Idle" and then "<name><i><suffix>" for i = 1, 2, ... in order of the suffixes.
std::vector<std::string> numberedTagsAnimations(const std::string& name, const std::vector<std::string>& suffixes);
