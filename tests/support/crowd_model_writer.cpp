// The crowd model's files (see crowd_model_writer.h).
#include "tests/support/crowd_model_writer.h"

#include "tools/content/skeletal_writer.h"

// Builds the crowd model's files in memory and returns them as path and content pairs: the
// animations first, then the skeleton, then the skinned model. The bone count ties them together,
// as it sets the chain's length, the model's bone count, the spread of parts over bones and the
// default palette. Nothing is written to disc here.
std::vector<std::pair<std::string, std::string>> writeCrowdModelFiles(const SCrowdModelDesc& d) {
    std::vector<std::pair<std::string, std::string>> files;
    SSkeletonDesc skeleton;
    for (int b = 0; b < d.bones; ++b) {
        SBoneDesc bone;
        bone.name = "crowd" + std::to_string(b);
        // Bone 0 gets parent -1 and so is the root; each later bone hangs from the one before it.
        bone.parent = b - 1;
        skeleton.bones.push_back(bone);
    }
    for (int a = 0; a < d.animations; ++a) {
        SAnimationDesc anim;
        anim.name = "walk" + std::to_string(a);
        anim.fileName = d.prefix + std::to_string(a) + ".ani";
        anim.frames = d.frames;
        anim.nextAnimation = -2;
        skeleton.animations.push_back(anim);
        SAnimFileDesc file;
        file.frames = d.frames;
        // The height at the last frame: with 6 frames, animation 2 ends at 0.1 * 3 * 5 = 1.5.
        const float rise = 0.1f * float(a + 1) * float(d.frames - 1);
        STrackDesc root{"crowd0", {0, {}, -1}};
        SKeyDesc first, last;
        first.frame = 0;
        last.frame = d.frames - 1;
        last.v[1] = rise;
        root.keys.keys = {first, last};
        file.tracks.push_back(root);
        // A single-bone skeleton has no crowd1 for this track to name.
        if (d.bones > 1) {
            STrackDesc arm{"crowd1", {0, {}, -1}};
            SKeyDesc out;
            out.frame = d.frames - 1;
            out.v[0] = 0.5f * float(a + 1);
            arm.keys.keys = {first, out};
            file.tracks.push_back(arm);
        }
        files.emplace_back("animations/" + anim.fileName, writeAnimationFile(file));
    }
    files.emplace_back("skeletal/" + d.prefix + ".skb", writeSkeletonFile(skeleton));

    SSkinnedModelDesc m;
    m.skeleton = d.prefix + ".skl";
    m.boneCount = d.bones;
    m.lodCount = 1;
    for (int b = 0; b < d.bones; ++b) {
        m.boneHome.push_back({0.0f, b == 0 ? 0.0f : 0.25f, 0.0f});
    }
    for (int p = 0; p < d.parts; ++p) {
        SSkinnedPartDesc part;
        part.name = "part" + std::to_string(p);
        // Parts go round the bones in turn: with 22 bones, part 25 lands on bone 3. The test
        // avoids a division by zero when there are no bones.
        part.bone = d.bones > 0 ? p % d.bones : 0;
        m.parts.push_back(part);
        SBonePacketDesc packet;
        packet.palette = 0;
        // Each packet shows just the part of its own number, so parts can be told apart by what is
        // drawn.
        packet.show = {int16_t(p)};
        SGXPacket gx;
        gx.vertices = {SGXVertex{{0, 0, 0}, {0, 0, -64}, 0, 0}, SGXVertex{{1, 0, 0}, {0, 0, -64}, 1, 0},
                       SGXVertex{{0, 1, 0}, {0, 0, -64}, 0, 1}};
        gx.triangles = {0, 1, 2};
        packet.packet = gxRenderPacket(gx);
        m.packets.push_back(packet);
    }
    m.materials = {SMaterialDesc{"", "", 0, 0}};
    std::vector<int32_t> palette = d.firstPalette;
    // Without a given palette, entry b is bone b.
    if (palette.empty()) {
        for (int b = 0; b < d.bones; ++b) {
            palette.push_back(b);
        }
    }
    m.palettes = {palette};
    files.emplace_back("skeletal/" + d.modelName + ".bfm", writeSkinnedModelFile(m));
    return files;
}
