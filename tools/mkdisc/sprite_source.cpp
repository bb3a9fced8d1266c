// An animated sprite (".sa", under data/) from JSON; every key but a clip's "frames" and a
// layer's "clip" may be left out:
//   {"framesPerSecond": 30, "frameCount": 30, "canvas": [640, 480],
//    "clips": [{"framesPerSecond": 30, "interpolate": ["position", "rotation", "colour", "scale"],
//               "textures": ["fx/SlotSelParticle"],
//               "frames": [{"x": 0, "y": 0, "texture": 0, "colour": [255, 255, 255, 255],
//                           "scaleX": 1, "scaleY": 1, "rotation": 0, "offsetU": 0, "offsetV": 0,
//                           "mirror": false, "flip": false, "caption": "STRING_NAME",
//                           "captionBox": [-100, -20, 100, 20]}]}],
//    "layers": [{"clip": 0, "x": 320, "y": 240, "start": 0, "end": 1, "mode": "loop"}],
//    "colours": [{"time": 0, "colour": [255, 255, 255, 255]}],
//    "cues": [{"time": 0, "sound": "MenuHover", "loop": false}]}
// Texture names are art/ paths without ".tex" ('/' between folders); a frame without "texture"
// draws none. Colours are [red, green, blue, alpha], rotations in degrees, times in seconds. A
// caption names its string; its box is [left, top, right, bottom] from the layer's point (the
// text wraps to the box's width and is drawn centred in it); its anchor and values are not taken
// from sources yet.
#include "tools/content/ui_file_writer.h"
#include "tools/mkdisc/converters.h"
#include "tools/mkdisc/json_source.h"
#include "tools/mkdisc/source_error.h"

#include <algorithm>

namespace {

// The sprite reader's limits.
constexpr size_t kMostTextures = 255; // the count is a byte, and index 255 means none
constexpr size_t kLongestTextureName = 59;
constexpr size_t kLongestName = 255; // caption and sound names
constexpr size_t kMostColourKeys = 128;
constexpr size_t kMostCues = 16;
// A caption box's sides, whole pixels from the layer's point, within a screen's reach.
constexpr long long kLargestOffset = 4096;

uint32_t argbOf(const CJsonValue& value) {
    const std::vector<CJsonValue> channels = value.items(4);
    if (channels.size() != 4) {
        value.fail("four channels [red, green, blue, alpha]");
    }
    const uint32_t r = uint32_t(channels[0].integer(0, 255)), g = uint32_t(channels[1].integer(0, 255)),
                   b = uint32_t(channels[2].integer(0, 255)), a = uint32_t(channels[3].integer(0, 255));
    return a << 24 | r << 16 | g << 8 | b;
}

STestFrame frameOf(const CJsonValue& value, size_t textures) {
    value.allowOnly({"x", "y", "texture", "colour", "scaleX", "scaleY", "rotation", "offsetU", "offsetV", "mirror",
                     "flip", "caption", "captionBox"});
    STestFrame frame;
    frame.x = value.numberOr("x", 0.0f);
    frame.y = value.numberOr("y", 0.0f);
    frame.texture = 255;
    if (value.has("texture")) {
        const CJsonValue texture = value.at("texture", "");
        if (textures == 0) {
            texture.fail("no texture, as the clip names none");
        }
        frame.texture = uint8_t(texture.integer(0, static_cast<long long>(textures) - 1));
    }
    if (value.has("colour")) {
        frame.tags += saColour(argbOf(value.at("colour", "")));
    }
    const std::pair<const char*, char> numbers[] = {
        {"scaleX", 'I'}, {"scaleY", 'J'}, {"rotation", 'R'}, {"offsetU", 'U'}, {"offsetV", 'V'}};
    for (const auto& [key, letter] : numbers) {
        if (value.has(key)) {
            frame.tags += saFloat(letter, value.at(key, "").number());
        }
    }
    const std::pair<const char*, char> flags[] = {{"mirror", 'M'}, {"flip", 'F'}};
    for (const auto& [key, letter] : flags) {
        if (value.has(key) && value.at(key, "").boolean()) {
            frame.tags += saFlag(letter);
        }
    }
    if (value.has("caption")) {
        frame.tags += saCaption(value.at("caption", "").text(kLongestName));
    }
    if (value.has("captionBox")) {
        const CJsonValue box = value.at("captionBox", "");
        const std::vector<CJsonValue> sides = box.items(4);
        if (sides.size() != 4) {
            box.fail("the caption's box as [left, top, right, bottom]");
        }
        const char letters[4] = {'X', 'Y', 'x', 'y'};
        for (size_t i = 0; i < 4; ++i) {
            frame.tags += saFloat(letters[i], float(sides[i].integer(-kLargestOffset, kLargestOffset)));
        }
    }
    return frame;
}

STestClip clipOf(const CJsonValue& value) {
    value.allowOnly({"framesPerSecond", "interpolate", "textures", "frames"});
    STestClip clip;
    clip.framesPerSecond = value.numberOr("framesPerSecond", 30.0f);
    if (value.has("interpolate")) {
        for (const CJsonValue& kind : value.at("interpolate", "").items(5)) {
            clip.interpolation |= uint8_t(1u << kind.choice({"position", "rotation", "colour", "scale", "offset"}));
        }
    }
    if (value.has("textures")) {
        for (const CJsonValue& name : value.at("textures", "").items(kMostTextures)) {
            std::string texture = name.text(kLongestTextureName);
            if (texture.empty()) {
                name.fail("a texture's name under art/");
            }
            std::replace(texture.begin(), texture.end(), '/', '\\');
            clip.textures.push_back(texture);
        }
    }
    for (const CJsonValue& frame : value.at("frames", "the clip's frames").items(0x7FFF)) {
        clip.frames.push_back(frameOf(frame, clip.textures.size()));
    }
    return clip;
}

} // namespace

std::vector<SDiscFile> convertSprite(const std::string& source, const std::string& discPath, const std::string& text) {
    if (discPath.rfind("data/", 0) != 0 || discPath.find('/', 5) != std::string::npos) {
        throw CSourceError(source, "", "a sprite in data/, where the game reads them");
    }
    const nlohmann::json doc = parseJsonSource(source, text);
    const CJsonValue root(source, "", doc);
    root.allowOnly({"framesPerSecond", "frameCount", "canvas", "clips", "layers", "colours", "cues"});
    STestSprite sprite;
    sprite.framesPerSecond = root.numberOr("framesPerSecond", 30.0f);
    if (root.has("frameCount")) {
        sprite.frameCount = int16_t(root.at("frameCount", "").integer(1, 0x7FFF));
    }
    if (root.has("canvas")) {
        const CJsonValue canvas = root.at("canvas", "");
        const std::vector<CJsonValue> sides = canvas.items(2);
        if (sides.size() != 2) {
            canvas.fail("the canvas as [width, height]");
        }
        sprite.canvasWidth = int16_t(sides[0].integer(1, 0x7FFF));
        sprite.canvasHeight = int16_t(sides[1].integer(1, 0x7FFF));
    }
    if (root.has("clips")) {
        for (const CJsonValue& clip : root.at("clips", "").items(0x7FFF)) {
            sprite.clips.push_back(clipOf(clip));
        }
    }
    if (root.has("layers")) {
        for (const CJsonValue& value : root.at("layers", "").items(100000)) {
            value.allowOnly({"clip", "x", "y", "start", "end", "mode"});
            STestLayer layer;
            const CJsonValue clip = value.at("clip", "the number of the clip the layer plays");
            if (sprite.clips.empty()) {
                clip.fail("a clip, but the sprite has none");
            }
            layer.clip = int16_t(clip.integer(0, static_cast<long long>(sprite.clips.size()) - 1));
            layer.x = value.numberOr("x", 0.0f);
            layer.y = value.numberOr("y", 0.0f);
            layer.start = value.numberOr("start", 0.0f);
            layer.end = value.numberOr("end", 0.0f);
            if (value.has("mode")) {
                layer.mode = uint8_t(1 + value.at("mode", "").choice({"hold", "loop", "pingpong"}));
            }
            sprite.layers.push_back(layer);
        }
    }
    if (root.has("colours")) {
        for (const CJsonValue& key : root.at("colours", "").items(kMostColourKeys)) {
            key.allowOnly({"time", "colour"});
            sprite.colourKeys.emplace_back(key.at("time", "the key's time in seconds").number(),
                                           argbOf(key.at("colour", "the key's colour [red, green, blue, alpha]")));
        }
    }
    if (root.has("cues")) {
        for (const CJsonValue& value : root.at("cues", "").items(kMostCues)) {
            value.allowOnly({"time", "sound", "loop"});
            STestCue cue;
            cue.time = value.at("time", "the cue's time in seconds").number();
            cue.sound = value.at("sound", "the sound cue's name").text(kLongestName);
            cue.mark = value.has("loop") && value.at("loop", "").boolean() ? 'L' : 0;
            sprite.cues.push_back(cue);
        }
    }
    return {{discPath, makeSpriteFile(sprite)}};
}
