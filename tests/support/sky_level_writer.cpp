// The sky-diving mode's files for tests and benchmarks (see sky_level_writer.h).
#include "tests/support/sky_level_writer.h"

#include "tests/support/temp_disc.h"
#include "tools/content/model_writer.h"
#include "tools/content/skeletal_writer.h"

// Provides both halves of a sky-diving test: the assets put on a temporary disc and the text of a
// level that uses them. The animation names drive the skeleton's entries and the .ani files alike,
// so one list keeps them in step. For a level, skyCourse builds the actor list, to which a caller
// can append others before writeSkyLevel turns it into text.
const char* const kSkyAnimationNames[kSkyAnimationCount] = {
    "CharacterVelbinSkydiverIdle1",  "CharacterVelbinSkydiverIdle2",   "CharacterVelbinSkydiverHit",
    "CharacterVelbinSkydiverHit2",   "CharacterVelbinSkydiverSkyDive", "CharacterPibbetSkydiverIdle1",
    "CharacterPibbetSkydiverAttack", "CharacterPibbetSkydiverHit",     "CharacterPibbetSkydiverRocketeer",
};

namespace {

const char* const kSkinnedModels[] = {
    "CharacterVelbinSkydiverPlayer1", "CharacterVelbinSkydiverPlayer2", "CharacterVelbinSkydiverPlayer3",
    "CharacterVelbinSkydiverPlayer4", "CharacterPibbetSkydiver",        "VelbinRocket",
    "CharacterBossFokkerBomb",
};

const char* const kStaticModels[] = {"SkyRing", "SkyObstacleMine", "placeholder"};

} // namespace

void addSkyDivingAssets(CTempDisc& disc) {
    SSkeletonDesc skeleton;
    for (int i = 0; i < 2; ++i) {
        SBoneDesc bone;
        bone.name = "bone" + std::to_string(i);
        // Bone 0 gets parent -1, the root, and bone 1 gets parent 0.
        bone.parent = i - 1;
        skeleton.bones.push_back(bone);
    }
    for (const char* name : kSkyAnimationNames) {
        SAnimationDesc animation;
        animation.name = name;
        animation.fileName = std::string(name) + ".ani";
        animation.frames = 2;
        animation.nextAnimation = -2;
        skeleton.animations.push_back(animation);
        // Only the frame count is set, so these animations carry no tags of their own.
        SAnimFileDesc file;
        file.frames = 2;
        disc.add("animations/" + animation.fileName, writeAnimationFile(file));
    }
    disc.add("skeletal/skydiving.skb", writeSkeletonFile(skeleton));
    for (const char* name : kSkinnedModels) {
        SSkinnedModelDesc model;
        model.skeleton = "skydiving.skl";
        model.boneCount = 2;
        // One home per bone, matching boneCount; the second sits 1 along y from the first.
        model.boneHome = {{0, 0, 0}, {0, 1, 0}};
        SSkinnedPartDesc part;
        part.name = "body";
        part.bone = 0;
        // Lowest corner, then highest. The rocket and the bomb share the players' box too, which
        // measures 1 by 2 by 0.5.
        const float box[6] = {-kSkyPlayerHalfWidth, -kSkyPlayerHalfHeight, -kSkyPlayerHalfDepth,
                              kSkyPlayerHalfWidth,  kSkyPlayerHalfHeight,  kSkyPlayerHalfDepth};
        std::copy(box, box + 6, part.box);
        model.parts = {part};
        disc.add(std::string("skeletal/") + name + ".bfm", writeSkinnedModelFile(model));
    }
    for (const char* name : kStaticModels) {
        SModelDesc model;
        model.materials = {SMaterialDesc()}; // embedded, untextured: drawn opaque
        model.parts = {quadPart("Body", 0, -1, -1, 1, 1, 0)};
        disc.add(std::string("models/") + name + ".smb", writeModelFile(model));
    }
}

// One pass fills two lists in the actors' order: name with class for "actor-list", and name with
// properties for the actors' own blocks. The name is what ties the two entries together, so each
// actor needs its own.
std::string writeSkyLevel(const std::vector<SSkyActorSpec>& actors) {
    CLevelFileWriter level;
    level.version(19).setFilename("oneroom");
    CLevelFileWriter::Pairs list;
    std::vector<std::pair<std::string, CLevelFileWriter::Pairs>> blocks;
    for (const SSkyActorSpec& a : actors) {
        list.emplace_back(a.name, a.className);
        blocks.emplace_back(a.name, a.properties);
    }
    level.block("actor-list", list);
    level.actors(blocks);
    return level.text();
}

std::vector<SSkyActorSpec> skyCourse(const CLevelFileWriter::Pairs& gameType,
                                     const std::vector<std::string>& ringPositions,
                                     const CLevelFileWriter::Pairs& ringProperties) {
    // The game type comes first, so ring i stands at index i + 1; with no positions it is the only
    // actor.
    std::vector<SSkyActorSpec> actors = {{"VelbinSkydivingGameType0", "VelbinSkydivingGameType", gameType}};
    for (size_t i = 0; i < ringPositions.size(); ++i) {
        CLevelFileWriter::Pairs properties = {{"pos", ringPositions[i]}};
        // The shared properties follow the ring's own "pos"; a "pos" among them would be a second
        // entry, not a replacement.
        properties.insert(properties.end(), ringProperties.begin(), ringProperties.end());
        actors.push_back({"VelbinSkyRing" + std::to_string(i), "VelbinSkyRing", properties});
    }
    return actors;
}
