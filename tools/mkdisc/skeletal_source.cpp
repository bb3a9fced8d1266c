// Skeletons (".skb", under skeletal/) and their animations (".ani", under animations/) from a
// small key-frame JSON form. An animation:
//   {"frames": 30,
//    "tracks": [{"bone": "Root", "position": [[0, 0, 0, 0], [29, 0, 1, 0]],
//                "rotation": [[0, 0, 0, 0], [29, 90, 0, 0]], "scale": [[0, 1, 1, 1]]}],
//    "rootMotion": [[0, 0, 0, 0]], "rootRotation": [[0, 0, 0, 0]],
//    "tags": [{"name": "Hand", "bone": "Arm", "position": [...], "rotation": [...], "scale": [...]}]}
// A key is [frame, x, y, z]; a rotation key is [frame, heading, pitch, bank] in degrees (about
// y, x and z). Frames run from 0 to "frames" - 1, each list's in rising order. A skeleton:
//   {"bones": [{"name": "Root"}, {"name": "Arm", "parent": "Root", "mirror": "Arm"}],
//    "ranges": ["Upper"], "variables": [{"name": "Speed", "default": 0, "min": 0, "max": 1}],
//    "animations": [{"name": "Wave", "file": "Wave.ani", "fps": 30, "tweenTime": 0.2,
//                    "next": "loop", "nextTweenTime": 0, "nextFrame": 0,
//                    "ranges": [{"range": "Upper", "from": 0, "to": 29}],
//                    "signals": [{"frame": 20, "code": 400}],
//                    "effects": [{"frame": 0, "effect": "Sparkle", "bone": "Arm", "chance": 1}]}],
//    "head": "Root", "eyes": ["EyeL", "EyeR"]}
// Bones come in depth-first order (each one's parent is the bone before it or one of that
// bone's ancestors), so every subtree is a run of bones as posing needs. An animation plays the
// file another source makes under animations/, for as many frames as that file has; "next" is
// "hold" (the default), "loop" or the name of the animation that follows. Its "ranges" mark the
// frames from "from" to "to" as inside one of the skeleton's ranges (what a character asks of the
// animation it plays: standing, turning, getting up), and its "signals" send a code to whoever
// plays it when it passes a frame. Each of its "effects" starts an effect when the animation
// passes the frame, attached to a bone of the skeleton (or to a "tag" of the model instead), when
// a draw of the engine's generator is below the chance. Signals and effects are each listed in the
// order of their frames; the animation's events interleave them by frame.
#include "tools/content/skeletal_writer.h"
#include "tools/mkdisc/converters.h"
#include "tools/mkdisc/json_source.h"
#include "tools/mkdisc/source_error.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <strings.h>

namespace {

// The readers' limits: names are fields of these sizes with their terminator.
constexpr size_t kSkelLongestBoneName = 23;
constexpr size_t kSkelLongestRangeName = 15;
constexpr size_t kSkelLongestAnimationName = 63;
constexpr size_t kSkelLongestFileName = 127;
constexpr size_t kSkelMostBones = 128;
constexpr size_t kSkelMostRanges = 16;
constexpr size_t kSkelMostVariables = 32;
constexpr size_t kSkelMostTracks = 1024;
constexpr size_t kSkelMostKeys = 32767;
constexpr size_t kSkelMostSignals = 64;
// An animation's effect record holds the effect's name in 32 bytes and a tag's in 28.
constexpr size_t kSkelLongestEffectName = 31;
constexpr size_t kSkelLongestTagName = 27;
constexpr size_t kSkelMostEffects = 64;
// Angle keys store their frame in 16 bits.
constexpr int kSkelMostFrames = 32767;

bool skelDirectlyIn(const std::string& path, const char* folder) {
    const size_t length = std::strlen(folder);
    return path.compare(0, length, folder) == 0 && path.find('/', length) == std::string::npos;
}

// A list of keys [frame, a, b, c]: rotations in degrees become 16-bit angles of pi / 32768.
SKeyListDesc skelKeys(const CJsonValue& list, int frames, bool rotation) {
    SKeyListDesc out;
    out.kind = rotation ? 8 : 0;
    const std::vector<CJsonValue> keys = list.items(kSkelMostKeys);
    if (keys.empty()) {
        list.fail("at least one key");
    }
    int previous = -1;
    for (const CJsonValue& key : keys) {
        const std::vector<CJsonValue> values = key.items(4);
        if (values.size() != 4) {
            key.fail(rotation ? "a key [frame, heading, pitch, bank]" : "a key [frame, x, y, z]");
        }
        SKeyDesc k;
        k.frame = values[0].integer(0, frames - 1);
        if (k.frame <= previous) {
            values[0].fail("a frame after the key before's, " + std::to_string(previous));
        }
        previous = k.frame;
        for (int i = 0; i < 3; ++i) {
            const float v = values[size_t(i) + 1].number();
            if (!rotation) {
                k.v[i] = v;
                continue;
            }
            if (!(v >= -360.0f && v <= 360.0f)) {
                values[size_t(i) + 1].fail("an angle in degrees from -360 to 360");
            }
            // Whole turns wrap: 180 degrees is stored as -180.
            const long units = std::lround(double(v) * 32768.0 / 180.0);
            k.v[i] = float(int16_t(uint16_t(units & 0xFFFF)));
        }
        out.keys.push_back(k);
    }
    return out;
}

// A track's or tag's lists: position, rotation and scale, each optional.
struct SSkelLists {
    SKeyListDesc position{0, {}, -1}, rotation{8, {}, -1}, scale{1, {}, -1};
    bool hasPosition = false, hasRotation = false, hasScale = false;
};

SSkelLists skelListsOf(const CJsonValue& owner, int frames) {
    SSkelLists out;
    if ((out.hasPosition = owner.has("position"))) {
        out.position = skelKeys(owner.at("position", ""), frames, false);
    }
    if ((out.hasRotation = owner.has("rotation"))) {
        out.rotation = skelKeys(owner.at("rotation", ""), frames, true);
    }
    if ((out.hasScale = owner.has("scale"))) {
        out.scale = skelKeys(owner.at("scale", ""), frames, false);
        out.scale.kind = 1;
    }
    return out;
}

std::string skelName(const CJsonValue& value, size_t longest) {
    const std::string name = value.text(longest);
    if (name.empty()) {
        value.fail("a name of 1 to " + std::to_string(longest) + " printable ASCII characters");
    }
    return name;
}

// The index of the bone named by `value` among the first `count` of `bones`.
int skelBoneIndex(const CJsonValue& value, const std::vector<SBoneDesc>& bones, size_t count,
                  const char* expected = "the name of one of the skeleton's bones") {
    const std::string name = value.text(kSkelLongestBoneName);
    for (size_t i = 0; i < count; ++i) {
        if (strcasecmp(bones[i].name.c_str(), name.c_str()) == 0) {
            return int(i);
        }
    }
    value.fail(expected);
}

} // namespace

std::vector<SDiscFile> convertAnimation(const std::string& source, const std::string& discPath,
                                        const std::string& text) {
    if (!skelDirectlyIn(discPath, "animations/")) {
        throw CSourceError(source, "", "an animation in animations/, where the game reads them");
    }
    const nlohmann::json doc = parseJsonSource(source, text);
    const CJsonValue root(source, "", doc);
    root.allowOnly({"frames", "tracks", "rootMotion", "rootRotation", "tags"});
    SAnimFileDesc file;
    file.frames = root.at("frames", "the animation's frame count").integer(1, kSkelMostFrames);
    if (root.has("tracks")) {
        for (const CJsonValue& track : root.at("tracks", "").items(kSkelMostTracks)) {
            track.allowOnly({"bone", "position", "rotation", "scale"});
            const std::string bone = skelName(track.at("bone", "the bone the track moves"), kSkelLongestBoneName);
            const SSkelLists lists = skelListsOf(track, file.frames);
            if (!lists.hasPosition && !lists.hasRotation && !lists.hasScale) {
                track.fail("one of the keys position, rotation, scale");
            }
            for (const auto& [has, list] :
                 {std::pair{lists.hasPosition, &lists.position}, std::pair{lists.hasRotation, &lists.rotation},
                  std::pair{lists.hasScale, &lists.scale}}) {
                if (has) {
                    file.tracks.push_back({bone, *list});
                }
            }
        }
    }
    if (root.has("rootMotion")) {
        file.rootMotion = skelKeys(root.at("rootMotion", ""), file.frames, false);
    }
    if (root.has("rootRotation")) {
        file.rootRotation = skelKeys(root.at("rootRotation", ""), file.frames, true);
    }
    if (root.has("tags")) {
        for (const CJsonValue& tag : root.at("tags", "").items(kSkelMostTracks)) {
            tag.allowOnly({"name", "bone", "position", "rotation", "scale"});
            STagDesc t;
            t.name = skelName(tag.at("name", "the tag's name"), kSkelLongestBoneName);
            t.bone = tag.has("bone") ? skelName(tag.at("bone", ""), kSkelLongestBoneName) : "";
            const SSkelLists lists = skelListsOf(tag, file.frames);
            t.position = lists.position;
            t.rotation = lists.rotation;
            t.scale = lists.scale;
            file.tags.push_back(t);
        }
    }
    return {{discPath, writeAnimationFile(file)}};
}

std::vector<SDiscFile> gatherSkeleton(const std::string& source, const std::string& discPath, const std::string& text,
                                      const std::map<std::string, std::string>& made) {
    if (!skelDirectlyIn(discPath, "skeletal/")) {
        throw CSourceError(source, "", "a skeleton in skeletal/, where the game reads them");
    }
    const nlohmann::json doc = parseJsonSource(source, text);
    const CJsonValue root(source, "", doc);
    root.allowOnly({"bones", "ranges", "variables", "animations", "head", "eyes"});
    SSkeletonDesc skeleton;
    const std::vector<CJsonValue> bones = root.at("bones", "the skeleton's bones").items(kSkelMostBones);
    if (bones.empty()) {
        root.at("bones", "").fail("at least one bone");
    }
    for (size_t i = 0; i < bones.size(); ++i) {
        bones[i].allowOnly({"name", "parent", "mirror", "axes"});
        SBoneDesc bone;
        const CJsonValue name = bones[i].at("name", "the bone's name");
        bone.name = skelName(name, kSkelLongestBoneName);
        for (size_t j = 0; j < i; ++j) {
            if (strcasecmp(skeleton.bones[j].name.c_str(), bone.name.c_str()) == 0) {
                name.fail("a name no other bone has (without regard to case), but bones[" + std::to_string(j) +
                          "] has it");
            }
        }
        if (bones[i].has("parent")) {
            const CJsonValue parent = bones[i].at("parent", "");
            bone.parent = skelBoneIndex(parent, skeleton.bones, i, "the name of a bone before this one");
            // Depth-first: the parent is the bone before or one of its ancestors.
            int walk = int(i) - 1;
            while (walk >= 0 && walk != bone.parent) {
                walk = skeleton.bones[size_t(walk)].parent;
            }
            if (walk != bone.parent) {
                parent.fail("the bone before this one or one of its ancestors (bones in depth-first order)");
            }
        } else if (i > 0) {
            bones[i].fail("a parent: only the first bone is the root");
        }
        if (bones[i].has("axes")) {
            const CJsonValue axes = bones[i].at("axes", "");
            const std::vector<CJsonValue> values = axes.items(9);
            if (values.size() != 9) {
                axes.fail("the animation axes as nine numbers, row by row");
            }
            for (size_t k = 0; k < 9; ++k) {
                bone.axes[k] = values[k].number();
            }
        }
        skeleton.bones.push_back(bone);
    }
    // Mirrors may name bones further on: resolved once every bone is known.
    for (size_t i = 0; i < bones.size(); ++i) {
        if (bones[i].has("mirror")) {
            skeleton.bones[i].mirror = skelBoneIndex(bones[i].at("mirror", ""), skeleton.bones, skeleton.bones.size());
        }
    }
    if (root.has("ranges")) {
        for (const CJsonValue& range : root.at("ranges", "").items(kSkelMostRanges)) {
            skeleton.ranges.push_back(skelName(range, kSkelLongestRangeName));
        }
    }
    if (root.has("variables")) {
        for (const CJsonValue& variable : root.at("variables", "").items(kSkelMostVariables)) {
            variable.allowOnly({"name", "default", "min", "max"});
            SVarDefDesc v;
            v.name = skelName(variable.at("name", "the variable's name"), kSkelLongestBoneName);
            v.defaultValue = variable.numberOr("default", 0.0f);
            v.min = variable.numberOr("min", 0.0f);
            v.max = variable.numberOr("max", 1.0f);
            if (!(v.min <= v.defaultValue && v.defaultValue <= v.max)) {
                variable.fail("min <= default <= max");
            }
            skeleton.vars.push_back(v);
        }
    }
    std::vector<CJsonValue> animations;
    if (root.has("animations")) {
        animations = root.at("animations", "").items(4096);
    }
    for (size_t i = 0; i < animations.size(); ++i) {
        const CJsonValue& animation = animations[i];
        animation.allowOnly(
            {"name", "file", "fps", "tweenTime", "next", "nextTweenTime", "nextFrame", "ranges", "signals", "effects"});
        SAnimationDesc a;
        const CJsonValue name = animation.at("name", "the animation's name");
        a.name = skelName(name, kSkelLongestAnimationName);
        for (size_t j = 0; j < i; ++j) {
            if (strcasecmp(skeleton.animations[j].name.c_str(), a.name.c_str()) == 0) {
                name.fail("a name no other animation has (without regard to case), but animations[" +
                          std::to_string(j) + "] has it");
            }
        }
        const CJsonValue file = animation.at("file", "the animation file it plays, under animations/");
        a.fileName = skelName(file, kSkelLongestFileName);
        const auto it = made.find("animations/" + a.fileName);
        // The file's frame count is its third word.
        if (a.fileName.find('/') != std::string::npos || !a.fileName.ends_with(".ani") || it == made.end() ||
            it->second.size() < 12) {
            file.fail("the name of an .ani another source makes in animations/");
        }
        const auto byte = [&](size_t k) { return uint32_t(uint8_t(it->second[8 + k])) << (8 * k); };
        a.frames = int32_t(byte(0) | byte(1) | byte(2) | byte(3));
        a.fps = animation.numberOr("fps", 30.0f);
        if (!(a.fps > 0.0f && a.fps <= 1000.0f)) {
            animation.at("fps", "").fail("frames a second, more than 0 and at most 1000");
        }
        a.tweenTime = animation.numberOr("tweenTime", 0.2f);
        a.nextTweenTime = animation.numberOr("nextTweenTime", 0.0f);
        a.nextFrame = animation.numberOr("nextFrame", 0.0f);
        if (animation.has("ranges")) {
            for (const CJsonValue& span : animation.at("ranges", "").items(kSkelMostRanges)) {
                span.allowOnly({"range", "from", "to"});
                SAnimRangeDesc r;
                const CJsonValue range = span.at("range", "the skeleton's range it marks");
                const std::string rangeName = range.text(kSkelLongestRangeName);
                r.range = -1;
                for (size_t k = 0; k < skeleton.ranges.size() && r.range < 0; ++k) {
                    r.range = strcasecmp(skeleton.ranges[k].c_str(), rangeName.c_str()) == 0 ? int32_t(k) : -1;
                }
                if (r.range < 0) {
                    range.fail("the name of one of the skeleton's ranges");
                }
                r.start = float(span.at("from", "the first frame inside the range").integer(0, a.frames - 1));
                const CJsonValue to = span.at("to", "the last frame inside the range");
                r.end = float(to.integer(0, a.frames - 1));
                if (r.end < r.start) {
                    to.fail("a frame at or after \"from\"");
                }
                a.ranges.push_back(r);
            }
        }
        if (animation.has("signals")) {
            int lastSignal = 0;
            for (const CJsonValue& signal : animation.at("signals", "").items(kSkelMostSignals)) {
                signal.allowOnly({"frame", "code"});
                SAnimEventDesc event;
                const CJsonValue frame = signal.at("frame", "the frame it is sent at");
                event.frame = int16_t(frame.integer(0, a.frames - 1));
                if (event.frame < lastSignal) {
                    frame.fail("signals in the order of their frames");
                }
                lastSignal = event.frame;
                event.type = 0;
                event.index = signal.at("code", "the code it sends").integer(0, 0x7FFFFFFF);
                a.events.push_back(event);
            }
        }
        if (animation.has("effects")) {
            int lastEffect = 0;
            for (const CJsonValue& effect : animation.at("effects", "").items(kSkelMostEffects)) {
                effect.allowOnly({"frame", "effect", "bone", "tag", "chance"});
                SAnimEffectDesc e;
                e.name = skelName(effect.at("effect", "the name of the effect it starts"), kSkelLongestEffectName);
                if (effect.has("bone") == effect.has("tag")) {
                    effect.fail("one of \"bone\" and \"tag\", where the effect is attached");
                }
                if (effect.has("bone")) {
                    e.bone = skelBoneIndex(effect.at("bone", ""), skeleton.bones, skeleton.bones.size());
                } else {
                    e.tag = skelName(effect.at("tag", ""), kSkelLongestTagName);
                }
                e.probability = effect.numberOr("chance", 1.0f);
                SAnimEventDesc event;
                const CJsonValue frame = effect.at("frame", "the frame the effect starts at");
                event.frame = int16_t(frame.integer(0, a.frames - 1));
                if (event.frame < lastEffect) {
                    frame.fail("effects in the order of their frames");
                }
                lastEffect = event.frame;
                event.type = 2;
                event.index = int32_t(a.effects.size());
                a.effects.push_back(e);
                a.events.push_back(event);
            }
        }
        std::stable_sort(a.events.begin(), a.events.end(),
                         [](const SAnimEventDesc& x, const SAnimEventDesc& y) { return x.frame < y.frame; });
        skeleton.animations.push_back(a);
    }
    // "next" may name an animation further on.
    for (size_t i = 0; i < animations.size(); ++i) {
        if (!animations[i].has("next")) {
            continue;
        }
        const CJsonValue next = animations[i].at("next", "");
        const std::string name = next.text(kSkelLongestAnimationName);
        int32_t index = name == "hold" ? -1 : name == "loop" ? -2 : -3;
        for (size_t j = 0; j < skeleton.animations.size() && index == -3; ++j) {
            if (strcasecmp(skeleton.animations[j].name.c_str(), name.c_str()) == 0) {
                index = int32_t(j);
            }
        }
        if (index == -3) {
            next.fail("\"hold\", \"loop\" or the name of one of the skeleton's animations");
        }
        skeleton.animations[i].nextAnimation = index;
    }
    if (root.has("head")) {
        skeleton.headBone = skelBoneIndex(root.at("head", ""), skeleton.bones, skeleton.bones.size());
    }
    if (root.has("eyes")) {
        const CJsonValue eyes = root.at("eyes", "");
        const std::vector<CJsonValue> names = eyes.items(2);
        if (names.size() != 2) {
            eyes.fail("two bones [left, right]");
        }
        for (size_t e = 0; e < 2; ++e) {
            skeleton.eyeBones[e] = skelBoneIndex(names[e], skeleton.bones, skeleton.bones.size());
        }
    }
    return {{discPath, writeSkeletonFile(skeleton)}};
}
