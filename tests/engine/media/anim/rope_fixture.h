// Shared set-up of the bone-simulation tests: a hanging rope of skinned bones on the scratch
// disc, and the simulation definition cache emptied after each test.
#pragma once

#include "tests/engine/media/anim/anim_fixture.h"

#include <string>

class CDeformableModelInstance;
struct SRagdollBoneDesc;

class RopeTest : public SkeletalTest {
  protected:
    void TearDown() override;

    // "bone0" (the root, 5 ft up) down to "bone<count-1>", each 1 ft below its parent, as
    // "skeletal/<dir>rope.bfm" over "skeletal/rope.skb"; with animations, two one-frame ones
    // ("idle", "sway"). The disc is mounted.
    void addRope(int count = 5, const std::string& dir = "", bool animations = false);
    static void bind(CDeformableModelInstance& instance, const char* name = "rope.bfm");
    // A rag-doll bone for rope bone "bone<index>": pointing down the rope, its body halfway along.
    static SRagdollBoneDesc ragdollBone(int index, int shape = 0);
};
