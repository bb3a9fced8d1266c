// Streamed cinematics (".cinemat", under cinemats/, where the game streams them from) from JSON,
// written through the content library's cinematic writer:
//   {"fps": 30, "frames": 60,
//    "elements": [{"name": "camera", "keys": [{"frame": 0, "at": [0, 6, -20], "angles": [10, 0, 0], "zoom": 1}]},
//                 {"name": "Dancer", "skeleton": "Villager",
//                  "keys": [{"frame": 0, "at": [0, 0, 0], "angles": [0, 90, 0]}],
//                  "bones": [{"bone": "Head", "keys": [{"frame": 30, "at": [0, 5, 0], "angles": [20, 0, 0]}]}]}]}
// Each element is the camera ("camera") or an actor of the level by name, whose place and angles
// (pitch, heading, bank in degrees) the scene sets every frame; an actor with a skinned model may
// have bones of the skeleton another source makes ("skeleton", without ".skb") posed in its
// body space. Keys are given at some frames, in rising order; the frames between take the line
// between their two keys (the angles turning the short way round), those before the first key
// or after the last that key. The camera's
// "zoom" times 18 is its focal length. The frames stream in full from the disc, uncompressed, as
// the game needs them.
#include "engine/ground/math/scalar_helpers.h"
#include "engine/ground/strings/string_utils.h"
#include "tools/content/cinemat_writer.h"
#include "tools/mkdisc/converters.h"
#include "tools/mkdisc/json_source.h"
#include "tools/mkdisc/made_files.h"
#include "tools/mkdisc/model_solids.h"
#include "tools/mkdisc/source_error.h"

#include <cmath>
#include <strings.h>

namespace {

// A minute at 60 frames a second keeps a scene of a few elements within a few megabytes; the
// reader takes names of any length but the level's actor names are 64 bytes.
constexpr int kCinematMostFrames = 3600;
constexpr size_t kCinematMostElements = 64;
constexpr size_t kCinematMostBones = 128;
constexpr size_t kCinematLongestName = 63;
constexpr float kCinematDegrees = 3.14159265358979f / 180.0f;
// The zoom word counts 2048ths.
constexpr float kCinematMostZoom = 65535.0f / 2048.0f;

struct SCinematKey {
    int frame = 0;
    CVector at{0, 0, 0};
    CVector angles{0, 0, 0}; // radians: pitch, heading, bank
    float zoom = 1.0f;
};

CVector cinematVector(const CJsonValue& value, const char* what) {
    const SModelPoint p = modelPointOf(value, what);
    return CVector(p[0], p[1], p[2]);
}

std::vector<SCinematKey> cinematKeysOf(const CJsonValue& owner, int frames, bool camera) {
    std::vector<SCinematKey> keys;
    const std::vector<CJsonValue> listed = owner.at("keys", "its keys").items(size_t(frames));
    if (listed.empty()) {
        owner.at("keys", "").fail("at least one key");
    }
    for (const CJsonValue& key : listed) {
        key.allowOnly(camera ? std::vector<const char*>{"frame", "at", "angles", "zoom"}
                             : std::vector<const char*>{"frame", "at", "angles"});
        SCinematKey k;
        const CJsonValue frame = key.at("frame", "the frame it is at");
        k.frame = frame.integer(0, frames - 1);
        if (!keys.empty() && k.frame <= keys.back().frame) {
            frame.fail("a frame after the key before's, " + std::to_string(keys.back().frame));
        }
        if (key.has("at")) {
            k.at = cinematVector(key.at("at", ""), "a place [x, y, z]");
        }
        if (key.has("angles")) {
            const CVector degrees = cinematVector(key.at("angles", ""), "[pitch, heading, bank] in degrees");
            for (float d : {degrees.x, degrees.y, degrees.z}) {
                if (!(d >= -180.0f && d <= 180.0f)) {
                    key.at("angles", "").fail("[pitch, heading, bank] in degrees from -180 to 180");
                }
            }
            k.angles = degrees * kCinematDegrees;
        }
        if (camera) {
            k.zoom = key.numberOr("zoom", 1.0f);
            if (!(k.zoom > 0.0f && k.zoom <= kCinematMostZoom)) {
                key.at("zoom", "").fail("a zoom above 0 and at most 31.99");
            }
        }
        keys.push_back(k);
    }
    return keys;
}

// The key of `keys` at frame f: the line between the two keys around it.
SCinematKey cinematKeyAt(const std::vector<SCinematKey>& keys, int f) {
    if (f <= keys.front().frame) {
        return keys.front();
    }
    for (size_t i = 1; i < keys.size(); ++i) {
        if (f <= keys[i].frame) {
            const SCinematKey& a = keys[i - 1];
            const SCinematKey& b = keys[i];
            const float t = float(f - a.frame) / float(b.frame - a.frame);
            SCinematKey k;
            k.frame = f;
            k.at = a.at + (b.at - a.at) * t;
            // Angles turn the short way round.
            const CVector turn(wrapPi(b.angles.x - a.angles.x), wrapPi(b.angles.y - a.angles.y),
                               wrapPi(b.angles.z - a.angles.z));
            k.angles = a.angles + turn * t;
            k.zoom = a.zoom + (b.zoom - a.zoom) * t;
            return k;
        }
    }
    return keys.back();
}

SCinematTransformDesc cinematTransformOf(const SCinematKey& k) {
    return cinematTransform(k.at, CEulerAngles(k.angles.x, k.angles.y, k.angles.z));
}

} // namespace

std::vector<SDiscFile> gatherCinemat(const std::string& source, const std::string& discPath, const std::string& text,
                                     const std::map<std::string, std::string>& made) {
    if (discPath.rfind("cinemats/", 0) != 0 || discPath.find('/', 9) != std::string::npos) {
        throw CSourceError(source, "", "a streamed cinematic in cinemats/, where the game streams them from");
    }
    const nlohmann::json doc = parseJsonSource(source, text);
    const CJsonValue root(source, "", doc);
    root.allowOnly({"fps", "frames", "elements"});
    SCinematDesc scene;
    scene.fps = root.numberOr("fps", 30.0f);
    if (!(scene.fps >= 1.0f && scene.fps <= 60.0f)) {
        root.at("fps", "").fail("frames a second, from 1 to 60");
    }
    const int frames = root.at("frames", "the scene's frame count").integer(1, kCinematMostFrames);
    const std::vector<CJsonValue> elements = root.at("elements", "the scene's elements").items(kCinematMostElements);
    if (elements.empty()) {
        root.at("elements", "").fail("at least one element");
    }
    // Each element's keys, then each of its bones' keys.
    std::vector<std::vector<std::vector<SCinematKey>>> keys;
    for (const CJsonValue& element : elements) {
        element.allowOnly({"name", "keys", "skeleton", "bones"});
        SCinematElementDesc e;
        const CJsonValue name = element.at("name", "the actor it moves, or \"camera\"");
        e.name = name.text(kCinematLongestName);
        if (e.name.empty()) {
            name.fail("the name of an actor of the level, or \"camera\"");
        }
        for (const SCinematElementDesc& other : scene.elements) {
            if (strcasecmp(other.name.c_str(), e.name.c_str()) == 0) {
                name.fail("a name no other element has (without regard to case)");
            }
        }
        const bool camera = e.isCamera();
        keys.push_back({cinematKeysOf(element, frames, camera)});
        if (element.has("bones") != element.has("skeleton") || (camera && element.has("bones"))) {
            element.fail(camera ? "no bones: the camera has none"
                                : "both \"skeleton\" and \"bones\", or neither: bones are named in a skeleton");
        }
        if (element.has("bones")) {
            const CJsonValue skeletonValue = element.at("skeleton", "");
            const std::string skeleton = skeletonValue.text(kCinematLongestName);
            std::vector<SMadeBone> bones;
            const auto found = made.find("skeletal/" + skeleton + ".skb");
            if (skeleton.empty() || found == made.end() || !readMadeSkeletonBones(found->second, bones)) {
                skeletonValue.fail("the name of a skeleton another source makes in skeletal/ (without \".skb\")");
            }
            for (const CJsonValue& bone : element.at("bones", "").items(kCinematMostBones)) {
                bone.allowOnly({"bone", "keys"});
                const CJsonValue boneName = bone.at("bone", "the bone it poses");
                const std::string named = boneName.text(23);
                int index = -1;
                for (size_t b = 0; b < bones.size() && index < 0; ++b) {
                    index = strcasecmp(bones[b].name.c_str(), named.c_str()) == 0 ? int(b) : -1;
                }
                if (index < 0) {
                    boneName.fail("the name of one of the bones of skeleton " + skeleton);
                }
                // The skeleton stores each bone's name hash; the scene finds its bones by it.
                e.parts.push_back({computeStringHashIgnoreCase(bones[size_t(index)].name.c_str(), 0), index});
                keys.back().push_back(cinematKeysOf(bone, frames, false));
            }
        }
        scene.elements.push_back(e);
    }
    for (int f = 0; f < frames; ++f) {
        SCinematFrameDesc frame;
        for (size_t i = 0; i < scene.elements.size(); ++i) {
            SCinematElementFrame data;
            const SCinematKey root = cinematKeyAt(keys[i][0], f);
            data.root = cinematTransformOf(root);
            if (scene.elements[i].isCamera()) {
                data.zoom = uint16_t(std::lround(root.zoom * 2048.0f));
            }
            for (size_t b = 1; b < keys[i].size(); ++b) {
                data.parts.push_back(cinematTransformOf(cinematKeyAt(keys[i][b], f)));
            }
            frame.elements.push_back(data);
        }
        scene.frames.push_back(frame);
    }
    return {{discPath, writeCinematFile(scene)}};
}
