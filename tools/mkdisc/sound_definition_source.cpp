// A sound definition file (".snb") from JSON. Every key but the cues' names may be left out for
// its default:
//   {"channels": [{"name": "Effects", "id": 0, "mixVolume": 1, "defaultVolume": 1}, ...],
//    "priorityFadeTime": 0, "priorities": [{"name": "Default", "rank": 0, "duck": 0}],
//    "cues": [{"name": "Click", "channel": "Effects", "priority": "Default", "limit": 1,
//              "spatial": false, "volume": 1, "randomVolume": 0, "pitch": 1, "randomPitch": 0,
//              "fadeIn": 0, "fadeOut": 0, "stopWhenSilent": true, "minDist": 0,
//              "maxDist": 1000, "speakerVolumes": [1, 1, 0, 0, 0, 0, 0, 0],
//              "sounds": [{"samples": [{"name": "click", "loop": false, "cache": "static"}],
//                          "crossfade": false, "crossfadeTime": 0}]}]}
// A cue names its channel and priority; the file holds their positions. Each sound is a group
// whose samples playback chooses among; a sample is named as the engine caches it ("fx\\Click"
// plays sound/fx/Click.smp), and another source must make it. Cues are written in the order
// lookups need, whatever the order of the source. Without "channels" the four the front end sets
// the volumes of.
#include "tools/content/sound_def_writer.h"
#include "tools/mkdisc/converters.h"
#include "tools/mkdisc/json_source.h"

#include <algorithm>
#include <strings.h>

namespace {

// The sound engine's tables hold this many channels and priorities.
constexpr size_t kMaxTableEntries = 8;
constexpr size_t kMaxNameLength = 255;

bool booleanOr(const CJsonValue& object, const char* key, bool fallback) {
    return object.has(key) ? object.at(key, "").boolean() : fallback;
}

// The position of the named entry; the first when the key is left out.
template <typename Entry>
int positionOf(const CJsonValue& cue, const char* key, const std::vector<Entry>& entries, const char* what) {
    if (!cue.has(key)) {
        return 0;
    }
    const CJsonValue value = cue.at(key, "");
    const std::string name = value.text(kMaxNameLength);
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].name == name) {
            return int(i);
        }
    }
    std::string known;
    for (const Entry& entry : entries) {
        known += (known.empty() ? "" : ", ") + entry.name;
    }
    value.fail(std::string("the name of one of the ") + what + " " + known);
}

// The disc path of the sample file the engine caches for a name: under sound/, its extension
// replaced by ".smp".
std::string samplePathOf(const std::string& name) {
    std::string path = name;
    std::replace(path.begin(), path.end(), '\\', '/');
    const size_t dot = path.rfind('.');
    if (dot != std::string::npos && (path.rfind('/') == std::string::npos || dot > path.rfind('/'))) {
        path.resize(dot);
    }
    return "sound/" + path + ".smp";
}

SSoundNodeDesc readSound(const CJsonValue& sound, const std::map<std::string, std::string>& made) {
    sound.allowOnly({"samples", "crossfade", "crossfadeTime"});
    SSoundNodeDesc group;
    group.type = 3;
    group.crossfade = booleanOr(sound, "crossfade", false);
    group.crossfadeTime = sound.numberOr("crossfadeTime", 0.0f);
    for (const CJsonValue& sample : sound.at("samples", "the sound's samples").items(256)) {
        sample.allowOnly({"name", "loop", "cache"});
        SSoundNodeDesc leaf;
        leaf.type = 1;
        const CJsonValue name = sample.at("name", "the sample's name");
        leaf.name = name.text(kMaxNameLength);
        leaf.loop = booleanOr(sample, "loop", false);
        leaf.cacheControl = sample.has("cache") ? sample.at("cache", "").choice({"static", "stream", "demand"}) : 0;
        if (made.find(samplePathOf(leaf.name)) == made.end()) {
            name.fail("the name of a sample another source makes (" + samplePathOf(leaf.name) + ")");
        }
        group.children.push_back(leaf);
    }
    return group;
}

} // namespace

std::vector<SDiscFile> gatherSoundDefinition(const std::string& source, const std::string& discPath,
                                             const std::string& text, const std::map<std::string, std::string>& made) {
    const nlohmann::json doc = parseJsonSource(source, text);
    const CJsonValue root(source, "", doc);
    root.allowOnly({"channels", "priorityFadeTime", "priorities", "cues"});
    SSoundDefinitionDesc desc;
    if (root.has("channels")) {
        desc.channels.clear();
        for (const CJsonValue& channel : root.at("channels", "").items(kMaxTableEntries)) {
            channel.allowOnly({"name", "id", "mixVolume", "defaultVolume"});
            SSoundChannelDesc c;
            c.name = channel.at("name", "the channel's name").text(kMaxNameLength);
            c.id = channel.has("id") ? channel.at("id", "").integer(0, 1000000) : int(desc.channels.size());
            c.mixVolume = channel.numberOr("mixVolume", 1.0f);
            c.defaultVolume = channel.numberOr("defaultVolume", 1.0f);
            desc.channels.push_back(c);
        }
    }
    desc.priorityFadeTime = root.numberOr("priorityFadeTime", 0.0f);
    if (root.has("priorities")) {
        desc.priorities.clear();
        for (const CJsonValue& priority : root.at("priorities", "").items(kMaxTableEntries)) {
            priority.allowOnly({"name", "rank", "duck"});
            SSoundPriorityDesc p;
            p.name = priority.at("name", "the priority's name").text(kMaxNameLength);
            p.rank = priority.has("rank") ? priority.at("rank", "").integer(0, 1000000) : 0;
            p.duck = priority.numberOr("duck", 0.0f);
            desc.priorities.push_back(p);
        }
    }
    std::vector<std::string> names; // compared as lookups compare them, without regard to case
    if (root.has("cues")) {
        for (const CJsonValue& cue : root.at("cues", "").items(65536)) {
            cue.allowOnly({"name", "channel", "priority", "limit", "spatial", "volume", "randomVolume", "pitch",
                           "randomPitch", "fadeIn", "fadeOut", "stopWhenSilent", "minDist", "maxDist", "speakerVolumes",
                           "sounds"});
            SSoundCueDesc c;
            const CJsonValue name = cue.at("name", "the cue's name");
            c.name = name.text(kMaxNameLength);
            for (const std::string& other : names) {
                if (strcasecmp(other.c_str(), c.name.c_str()) == 0) {
                    name.fail("a name no other cue has (without regard to case), but \"" + other + "\" comes before");
                }
            }
            names.push_back(c.name);
            c.channel = positionOf(cue, "channel", desc.channels, "channels");
            c.priority = positionOf(cue, "priority", desc.priorities, "priorities");
            c.limit = cue.has("limit") ? cue.at("limit", "").integer(1, 256) : 1;
            c.spatial = booleanOr(cue, "spatial", false);
            c.volume = cue.numberOr("volume", 1.0f);
            c.randomVolume = cue.numberOr("randomVolume", 0.0f);
            c.pitch = cue.numberOr("pitch", 1.0f);
            c.randomPitch = cue.numberOr("randomPitch", 0.0f);
            c.fadeIn = cue.numberOr("fadeIn", 0.0f);
            c.fadeOut = cue.numberOr("fadeOut", 0.0f);
            c.stopWhenSilent = booleanOr(cue, "stopWhenSilent", true);
            c.minDist = cue.numberOr("minDist", 0.0f);
            c.maxDist = cue.numberOr("maxDist", 1000.0f);
            if (cue.has("speakerVolumes")) {
                const std::vector<CJsonValue> volumes = cue.at("speakerVolumes", "").items(8);
                if (volumes.size() != 8) {
                    cue.at("speakerVolumes", "").fail("eight speaker volumes");
                }
                for (size_t i = 0; i < 8; ++i) {
                    c.speakerVolumes[i] = volumes[i].number();
                }
            }
            if (cue.has("sounds")) {
                for (const CJsonValue& sound : cue.at("sounds", "").items(256)) {
                    c.sounds.push_back(readSound(sound, made));
                }
            }
            desc.cues.push_back(c);
        }
    }
    return {{discPath, soundDefinitionBytes(desc)}};
}
