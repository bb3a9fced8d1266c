// Writes the crowd model the AI's crowds draw, with its skeleton and animations, through the
// skeletal writers.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The crowd model of the AI's crowds and its files: a skeleton "<prefix>.skl" of `bones` bones,
// a chain, whose `animations` animations ("<prefix>0.ani" ...) of `frames` frames each lift the
// root by a tenth of the frame number times (animation + 1) and swing the second bone out in
// x; and the skinned model "npc\crowd\medium_male.bfm" (or `modelName`) with `parts` parts
// (part i on bone i mod bones, each with a bone packet of one triangle on palette 0 showing
// it), one embedded material, and a first palette listing `firstPalette` (empty: the bones in
// order). The crowds need 22 bones, 93 parts and animations 3, 4 and 8. The part records are
// 58 bytes: an even count keeps the embedded material that follows them on a 4-byte boundary,
// where the material reader aligns its strings.
struct SCrowdModelDesc {
    int bones = 22;
    int parts = 94;
    int animations = 9;
    int frames = 6;
    std::vector<int32_t> firstPalette;
    std::string modelName = "npc/crowd/medium_male";
    std::string prefix = "crowd"; // of the skeleton and animation files
};
// (disc path, bytes) of every file.
std::vector<std::pair<std::string, std::string>> writeCrowdModelFiles(const SCrowdModelDesc& desc);
