// Writes sound definition files (".snb"), the file the sound engine reads at start-up: the
// header with its mix channels, priority fade time and priorities, then the cue block with
// every cue field and each cue's nested sound tree. Little-endian words and floats, booleans
// as words, names zero-terminated without padding.
#pragma once

#include <string>
#include <vector>

// One node of a cue's sound tree. Kind 1 is a sample (name, cache control, loop); kinds 0, 2
// and 3 are groups (3 also carries the crossfade settings).
struct SSoundNodeDesc {
    int type = 3;
    std::string name;           // kind 1
    int cacheControl = 0;       // kind 1: 0 static, 1 stream, 2 demand
    bool loop = false;          // kind 1
    bool crossfade = false;     // kind 3
    float crossfadeTime = 0.0f; // kind 3
    std::vector<SSoundNodeDesc> children;
};

// A group (kind 3 by default) of sample leaves with the given names.
SSoundNodeDesc soundOfSamples(const std::vector<std::string>& samples, bool loop = false, int cacheControl = 0);

struct SSoundCueDesc {
    std::string name;
    int limiterType = 0;
    int limit = 1;
    int channel = 0;
    int priority = 0;
    bool spatial = false;
    float volume = 1.0f;
    float randomVolume = 0.0f;
    float pitch = 1.0f;
    float randomPitch = 0.0f;
    float fadeIn = 0.0f;
    float fadeOut = 0.0f;
    bool stopWhenSilent = true;
    float speakerVolumes[8] = {1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}; // in array order
    float minDist = 0.0f;
    float maxDist = 1000.0f;
    std::vector<SSoundNodeDesc> sounds;
};

struct SSoundChannelDesc {
    int id = 0;
    std::string name;
    float mixVolume = 1.0f;
    float defaultVolume = 1.0f;
};

struct SSoundPriorityDesc {
    int rank = 0;
    std::string name;
    float duck = 0.0f;
};

struct SSoundDefinitionDesc {
    int version = 11;
    std::vector<std::string> dependencies;
    // The front end sets the volumes of channel positions 0 to 3: four channels by default.
    std::vector<SSoundChannelDesc> channels = {
        {0, "Effects", 1.0f, 1.0f}, {1, "Dialog", 1.0f, 1.0f}, {2, "Music", 1.0f, 1.0f}, {3, "Ambience", 1.0f, 1.0f}};
    float priorityFadeTime = 0.0f;
    std::vector<SSoundPriorityDesc> priorities = {{0, "Default", 0.0f}};
    // Written in ascending case-insensitive order of their names, as lookups need, unless
    // `keepCueOrder` is set.
    std::vector<SSoundCueDesc> cues;
    bool keepCueOrder = false;
};

// The whole file.
std::string soundDefinitionBytes(const SSoundDefinitionDesc& desc);
// Writes `name` (".snb" added) into `discDir`/sound.
void writeSoundDefinitionFile(const std::string& discDir, const std::string& name, const SSoundDefinitionDesc& desc);
