// The human test files: a humanoid skeleton ("human.skl": a root and the main character's bone
// names) and two models on it, "props\\human.dfm" and "main_character.dfm" (the latter with
// the hand tags and the parts "hands", "legs", "torso", "head"), each with a rag-doll, and the
// character info "main_character" whose one variant dresses the main model. The animations
// carry the names the human tables and the main character's slot list look for and the ranges
// both read; the skeleton has the main character's seven blend variables.
#pragma once

#include <string>
#include <vector>

class CHuman;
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
    eHumanFlail,        // "FLAIL"
    eHumanJumpUpStart,  // "JUMP_AIMED_GADGET_UP_START": jumpAni, noGravity
    eHumanJumpUpEnd,    // "JUMP_AIMED_GADGET_UP_END": jumpAni, jumpHangTime, jumpLanding from 5
    eHumanJumpRightStart,
    eHumanJumpRightEnd,
    eHumanBigHurtFront,  // "HURT_BIG_GADGET_FRONT", 21 frames: bigHurtAni, checkHitWall
    eHumanHitWallBack,   // "HIT_WALL_GADGET_BACK"
    eHumanHitWallFront,  // "HIT_WALL_GADGET_FRONT"
    eHumanDodge,         // range dodgeAni
    eHumanMediumHurtMid, // "hurt_medium_empty_mid_blend"
    eHumanAmbient10,     // "amb_idle_10"
    eHumanAnimCount
};
// The human skeleton's bones.
enum {
    eHumanRoot,
    eHumanPelvis,
    eHumanSpine1,
    eHumanSpine2,
    eHumanSpine3,
    eHumanNeck,
    eHumanHead,
    eHumanLeftArm,
    eHumanRightArm,
    eHumanRightAnkle,
    eHumanRightFoot,
    eHumanRightToe,
    eHumanLeftAnkle,
    eHumanLeftFoot,
    eHumanLeftToe,
    eHumanBoneCount
};
// The main model's parts, in file order.
enum { eHumanPartHands, eHumanPartLegs, eHumanPartTorso, eHumanPartHead, eHumanPartCount };

constexpr const char* kHumanModel = "props\\human.dfm";
constexpr const char* kMainModel = "main_character.dfm";

// The human bones' names, in file order.
extern const char* const kHumanBoneNames[eHumanBoneCount];

// What runs of whole levels add to the human files; the defaults leave the files as every other
// test reads them (no root motion, no geometry to draw).
struct SHumanFileOptions {
    // Feet per second of root motion each move animation carries in its own direction.
    float walkSpeed = 0.0f;
    // The up jump's start rises by this many feet and its end comes down as far, the start
    // then playing on into the end and the end into the stand animation.
    float jumpRise = 0.0f;
    // The main model draws a white box, 2 x 6 x 1 ft, standing on its root.
    bool drawnBody = false;
    // Extra animations after eHumanAnimCount, 11 frames each, firing signal 400 at frame 8.
    std::vector<std::string> nodeAnimations;
};

// Adds the skeleton, its animation files, both models, their rag-dolls and the character info
// to the disc.
void addHumanFiles(CTempDisc& disc, const SHumanFileOptions& options = {});
// Fills a human's bone slots from the skeleton by the names above (the feet are "bone_R_Foot"
// and "bone_L_Foot"); false with the first missing name in `error`.
bool findHumanBones(CHuman& human, char* error);
