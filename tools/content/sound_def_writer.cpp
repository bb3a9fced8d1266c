// Sound definition files for tests (see sound_def_writer.h).
#include "tools/content/sound_def_writer.h"

#include "tools/content/asset_dependency_writer.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <strings.h>

namespace {

// Serialises a sound definition into one string, front to back: version, dependencies, channels,
// fade time, priorities, then cues. Each list written here is preceded by its count, and each cue
// carries its sound trees, written recursively. Names end at a zero byte and nothing is aligned,
// so a field's position depends on all those before it. A name must therefore hold no zero byte
// itself.
void appendSoundName(std::string& out, const std::string& name) {
    out += name;
    out += '\0';
}

void appendBool(std::string& out, bool value) {
    appendLittleEndianWord(out, value ? 1u : 0u);
}

// Writes a node before its children, depth first. The type decides which fields follow, so a
// reader must know it before going on; types other than 1 and 3 have none.
void appendNode(std::string& out, const SSoundNodeDesc& node) {
    appendLittleEndianWord(out, unsigned(node.type));
    if (node.type == 1) {
        appendSoundName(out, node.name);
        appendLittleEndianWord(out, unsigned(node.cacheControl));
        appendBool(out, node.loop);
    }
    if (node.type == 3) {
        appendBool(out, node.crossfade);
        appendLittleEndianFloat(out, node.crossfadeTime);
    }
    // Samples write a count too, 0 when they have no children.
    appendLittleEndianWord(out, unsigned(node.children.size()));
    for (const SSoundNodeDesc& child : node.children) {
        appendNode(out, child);
    }
}

void appendCue(std::string& out, const SSoundCueDesc& cue) {
    appendSoundName(out, cue.name);
    appendLittleEndianWord(out, unsigned(cue.limiterType));
    appendLittleEndianWord(out, unsigned(cue.limit));
    appendLittleEndianWord(out, unsigned(cue.channel));
    appendLittleEndianWord(out, unsigned(cue.priority));
    appendBool(out, cue.spatial);
    for (float f : {cue.volume, cue.randomVolume, cue.pitch, cue.randomPitch, cue.fadeIn, cue.fadeOut}) {
        appendLittleEndianFloat(out, f);
    }
    appendBool(out, cue.stopWhenSilent);
    // The file holds the last four speaker volumes in the order 6, 7, 4, 5.
    for (int i : {0, 1, 2, 3, 6, 7, 4, 5}) {
        appendLittleEndianFloat(out, cue.speakerVolumes[i]);
    }
    appendLittleEndianFloat(out, cue.minDist);
    appendLittleEndianFloat(out, cue.maxDist);
    appendLittleEndianWord(out, unsigned(cue.sounds.size()));
    for (const SSoundNodeDesc& sound : cue.sounds) {
        appendNode(out, sound);
    }
}

} // namespace

// The group keeps its default type 3 with crossfade off. An empty list gives a group without
// children.
SSoundNodeDesc soundOfSamples(const std::vector<std::string>& samples, bool loop, int cacheControl) {
    SSoundNodeDesc group;
    for (const std::string& name : samples) {
        SSoundNodeDesc leaf;
        leaf.type = 1;
        leaf.name = name;
        leaf.loop = loop;
        leaf.cacheControl = cacheControl;
        group.children.push_back(leaf);
    }
    return group;
}

std::string soundDefinitionBytes(const SSoundDefinitionDesc& desc) {
    std::string out;
    appendLittleEndianWord(out, unsigned(desc.version));
    appendDependencyList(out, desc.dependencies);
    appendLittleEndianWord(out, unsigned(desc.channels.size()));
    // Channels and priorities keep the order of their lists and are not sorted by id or rank.
    for (const SSoundChannelDesc& c : desc.channels) {
        appendLittleEndianWord(out, unsigned(c.id));
        appendSoundName(out, c.name);
        appendLittleEndianFloat(out, c.mixVolume);
        appendLittleEndianFloat(out, c.defaultVolume);
    }
    appendLittleEndianFloat(out, desc.priorityFadeTime);
    appendLittleEndianWord(out, unsigned(desc.priorities.size()));
    for (const SSoundPriorityDesc& p : desc.priorities) {
        appendLittleEndianWord(out, unsigned(p.rank));
        appendSoundName(out, p.name);
        appendLittleEndianFloat(out, p.duck);
    }
    // Sorting pointers leaves the caller's description untouched and avoids copying each cue's
    // sound tree. They stay valid because `desc` is not changed during the call.
    std::vector<const SSoundCueDesc*> cues;
    for (const SSoundCueDesc& cue : desc.cues) {
        cues.push_back(&cue);
    }
    if (!desc.keepCueOrder) {
        // "b", "A", "C" come out as A, b, C, where a plain byte order would give A, C, b. The sort
        // is stable, so names differing only in case, such as "Bang" and "bang", keep their order
        // in the list.
        std::stable_sort(cues.begin(), cues.end(), [](const SSoundCueDesc* a, const SSoundCueDesc* b) {
            return strcasecmp(a->name.c_str(), b->name.c_str()) < 0;
        });
    }
    appendLittleEndianWord(out, unsigned(cues.size()));
    for (const SSoundCueDesc* cue : cues) {
        appendCue(out, *cue);
    }
    return out;
}

void writeSoundDefinitionFile(const std::string& discDir, const std::string& name, const SSoundDefinitionDesc& desc) {
    // Opening a stream does not create directories, so the path must exist first. Directories
    // already there are left alone.
    std::filesystem::create_directories(discDir + "/sound");
    // Binary mode keeps bytes of value 10 from being changed into line endings on some platforms.
    // An existing file of that name is replaced.
    std::ofstream out(discDir + "/sound/" + name + ".snb", std::ios::binary);
    const std::string bytes = soundDefinitionBytes(desc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}
