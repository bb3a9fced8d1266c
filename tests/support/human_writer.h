// The human test files: a humanoid skeleton ("human.skl": root, pelvis, spine, head, both upper
// arms and both feet) and two models on it, "props\\human.dfm" and "main_character.dfm", each
// with a rag-doll; its animations carry the names the human tables look for and the ranges the
// human reads.
#pragma once

class CTempDisc;

// The human skeleton's animations, in file order; each tweens in over 0.25 s by default.
enum EHumanAnim {
    eHumanIdle,
    eHumanStand,        // "stand_empty_blend", range standAni
    eHumanForward,      // "move_empty_blend_forward", 41 frames
    eHumanBack,         // "move_empty_blend_back", 21 frames
    eHumanRight,        // "move_empty_blend_right"
    eHumanLeft,         // "move_empty_blend_left"
    eHumanTurnRight,    // "turn_empty_blend_right", range turnAni
    eHumanTurnLeft,     // "turn_empty_blend_left", range turnAni
    eHumanLying,        // range getupAni, waitingToGetUp from frame 10
    eHumanJump,         // ranges jumpAni and noGravity
    eHumanWeapon,       // range weaponAni
    eHumanNoLook,       // range noCodeLookAt
    eHumanHurtBigFront, // "hurt_big_empty_front"
    eHumanAnimCount
};
// The human skeleton's bones.
enum {
    eHumanRoot,
    eHumanPelvis,
    eHumanSpine,
    eHumanHead,
    eHumanLeftArm,
    eHumanRightArm,
    eHumanLeftFoot,
    eHumanRightFoot,
    eHumanBoneCount
};

constexpr const char* kHumanModel = "props\\human.dfm";
constexpr const char* kMainModel = "main_character.dfm";

// The human bones' names, in file order.
extern const char* const kHumanBoneNames[eHumanBoneCount];

// Adds the skeleton, its animation files, both models and their rag-dolls to the disc.
void addHumanFiles(CTempDisc& disc);
