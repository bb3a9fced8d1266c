// The sound script functions: the global functions of SoundGlobals, the script struct SSfxInfo
// and the two starts engine code shares with them (see sound_classes.h). Scripts keep an int
// for a playing sound: the value of its HSoundInstance.
#include "engine/ground/math/vector.h"
#include "engine/ground/memory/address_word.h"
#include "engine/media/sound/sound_classes.h"
#include "engine/media/sound/sound_cue_instance.h"
#include "engine/media/sound/sound_engine.h"
#include "engine/script/kelvo.h"
#include "engine/script/kelvo_access.h"
#include "engine/script/kelvo_native.h"

// Scripts lay the struct out as five words.
static_assert(sizeof(SSfxInfo) == 20, "SSfxInfo is 20 bytes in scripts");

namespace {

struct SSpeakerName {
    const char* name;
    EControllerSpeaker value;
};
const SSpeakerName theSpeakerNames[] = {
    {"eControllerSpeaker_None", eControllerSpeaker_None}, {"eControllerSpeaker_1", eControllerSpeaker_1},
    {"eControllerSpeaker_2", eControllerSpeaker_2},       {"eControllerSpeaker_3", eControllerSpeaker_3},
    {"eControllerSpeaker_4", eControllerSpeaker_4},       {"eControllerSpeaker_Only", eControllerSpeaker_Only},
};

// What a start reads of the struct, its words already turned into addresses.
struct SSfxStart {
    const char* name;
    uint32_t flags;
    int controllerSpeakers;
    CVector* position;
    void* userData;
};

int startDescribed(const SSfxStart& start) {
    HSound sound; // a temporary: the instance keeps its own reference
    if (!start.name || !sound.find(start.name)) {
        return 0;
    }
    HSoundInstance instance;
    if ((start.flags & kSfxInfoSpatialized) && start.position) {
        instance = sound.start(*start.position, nullptr, nullptr, start.controllerSpeakers);
    } else if (start.flags & kSfxInfoTracked) {
        instance = sound.start(start.position, start.userData, nullptr, start.controllerSpeakers);
    } else {
        instance = sound.start(nullptr, nullptr, start.controllerSpeakers, false);
    }
    return int(instance.mHandle);
}

// The handle of the script thread running the native; its vectors live while it does.
int callingThread() {
    const int slot = KelvoVirtualMachine::currentThreadIndex;
    return slot >= 0 && KelvoVirtualMachine::threadList ? KelvoVirtualMachine::thread(slot)->handle : 0;
}

// A started instance that follows a vector of the calling script.
void followWhileThreadLives(int handle) {
    if (CSoundCueInstance* instance = HSoundInstance(handle).dereference()) {
        instance->setTrackedThread(callingThread());
    }
}

SSfxInfo* scriptInfo(void* block, int offset) {
    return static_cast<SSfxInfo*>(kelvoArgVariable(block, offset, int(sizeof(SSfxInfo))));
}

// bool cacheSfx(string name)
void SoundGlobals_cacheSfx_proxy(void* block) {
    HSound sound;
    kelvoSetBool(block, 0, sound.cache(kelvoArgString(block, 4), true));
}

// int startSfx(string name)
void SoundGlobals_startSfx_proxy(void* block) {
    HSound sound;
    int handle = 0;
    if (sound.find(kelvoArgString(block, 4))) {
        handle = int(sound.start(nullptr, nullptr, 0, false).mHandle);
    }
    kelvoSetInt(block, 0, handle);
}

// int startSfxSpatialized(string name, vector pos)
void SoundGlobals_startSfxSpatialized_proxy(void* block) {
    float v[3];
    kelvoArgVector(block, 8, v);
    HSound sound;
    int handle = 0;
    if (sound.find(kelvoArgString(block, 4))) {
        handle = int(sound.start(CVector(v[0], v[1], v[2]), nullptr, nullptr, 0).mHandle);
    }
    kelvoSetInt(block, 0, handle);
}

// int startSfxTracked(string name, @CVector pos, @void data)
void SoundGlobals_startSfxTracked_proxy(void* block) {
    auto* position = static_cast<CVector*>(kelvoArgVariable(block, 8, 12));
    void* data = wordToAddress(uint32_t(kelvoArgInt(block, 12))); // the script's own value, never read
    const int handle = startSfxTracked(kelvoArgString(block, 4), position, data);
    followWhileThreadLives(handle);
    kelvoSetInt(block, 0, handle);
}

// int startSfxInfo(@SSfxInfo info)
void SoundGlobals_startSfxInfo_proxy(void* block) {
    kelvoSetInt(block, 0, 0);
    const SSfxInfo* info = scriptInfo(block, 4);
    if (!info) {
        return;
    }
    // The struct's words were set by the script: its name must still be a live script string
    // and its vector must lie in script memory.
    SSfxStart start;
    start.name = kelvoIsStringWord(info->mName) ? kelvoStringChars(info->mName) : nullptr;
    start.flags = info->mFlags;
    start.controllerSpeakers = int(info->mControllerSpeakers);
    start.position = reinterpret_cast<CVector*>(kelvoAccess(info->mPosition, 12));
    start.userData = wordToAddress(info->mUserData);
    const int handle = startDescribed(start);
    if (start.flags & kSfxInfoTracked && !(start.flags & kSfxInfoSpatialized)) {
        followWhileThreadLives(handle);
    }
    kelvoSetInt(block, 0, handle);
}

// void setSfxInfo(@SSfxInfo info, string name)
void SoundGlobals_setSfxInfo_proxy(void* block) {
    if (SSfxInfo* info = scriptInfo(block, 0)) {
        const uint32_t name = kelvoStringWord(kelvoSlot(block, 4));
        info->mName = kelvoIsStringWord(name) ? name : 0;
        info->mFlags = info->mControllerSpeakers = info->mPosition = info->mUserData = 0;
    }
}

// void setSfxSpatializedInfo(@SSfxInfo info, @CVector pos)
void SoundGlobals_setSfxSpatializedInfo_proxy(void* block) {
    if (SSfxInfo* info = scriptInfo(block, 0)) {
        info->mFlags = (info->mFlags | kSfxInfoSpatialized) & ~kSfxInfoTracked;
        info->mPosition = addressToWord(kelvoArgVariable(block, 4, 12));
    }
}

// void setSfxTrackedInfo(@SSfxInfo info, @CVector pos, @void data)
void SoundGlobals_setSfxTrackedInfo_proxy(void* block) {
    if (SSfxInfo* info = scriptInfo(block, 0)) {
        info->mFlags = (info->mFlags | kSfxInfoTracked) & ~kSfxInfoSpatialized;
        info->mPosition = addressToWord(kelvoArgVariable(block, 4, 12));
        info->mUserData = uint32_t(kelvoArgInt(block, 8));
    }
}

// void addSfxControllerSpeakerInfo(@SSfxInfo info, EControllerSpeaker s)
void SoundGlobals_addSfxControllerSpeakerInfo_proxy(void* block) {
    if (SSfxInfo* info = scriptInfo(block, 0)) {
        info->mControllerSpeakers |= uint32_t(kelvoArgInt(block, 4));
    }
}

// void removeSfxControllerSpeakerInfo(@SSfxInfo info, EControllerSpeaker s)
void SoundGlobals_removeSfxControllerSpeakerInfo_proxy(void* block) {
    if (SSfxInfo* info = scriptInfo(block, 0)) {
        info->mControllerSpeakers &= ~uint32_t(kelvoArgInt(block, 4));
    }
}

// void killSfx(int handle)
void SoundGlobals_killSfx_proxy(void* block) {
    HSoundInstance(kelvoArgInt(block, 0)).stop(false);
}

// bool isSfxActive(int handle)
void SoundGlobals_isSfxActive_proxy(void* block) {
    kelvoSetBool(block, 0, HSoundInstance(kelvoArgInt(block, 4)).isActive());
}

// bool setMusic(string name)
void SoundGlobals_setMusic_proxy(void* block) {
    gSound->setMusic(kelvoArgString(block, 4));
    kelvoSetBool(block, 0, true);
}

// bool setAmbience(string name)
void SoundGlobals_setAmbience_proxy(void* block) {
    gSound->setAmbience(kelvoArgString(block, 4));
    kelvoSetBool(block, 0, true);
}

// int cacheSfxEventGroup(string name)
void SoundGlobals_cacheSfxEventGroup_proxy(void* block) {
    kelvoSetInt(block, 0, 0);
}

void SSfxInfo_constructor_proxy(void* block) {
    if (SSfxInfo* info = scriptInfo(block, 0)) {
        *info = SSfxInfo{0, 0, 0, 0, 0};
    }
}

void SSfxInfo_destructor_proxy(void*) {}

const SKelvoNativeEntry theGlobals[] = {
    {"bool cacheSfx(string name)", SoundGlobals_cacheSfx_proxy},
    {"int startSfx(string name)", SoundGlobals_startSfx_proxy},
    {"int startSfxSpatialized(string name, vector pos)", SoundGlobals_startSfxSpatialized_proxy},
    {"int startSfxTracked(string name, @CVector pos, @void data)", SoundGlobals_startSfxTracked_proxy},
    {"int startSfxInfo(@SSfxInfo info)", SoundGlobals_startSfxInfo_proxy},
    {"void setSfxInfo(@SSfxInfo info, string name)", SoundGlobals_setSfxInfo_proxy},
    {"void setSfxSpatializedInfo(@SSfxInfo info, @CVector pos)", SoundGlobals_setSfxSpatializedInfo_proxy},
    {"void setSfxTrackedInfo(@SSfxInfo info, @CVector pos, @void data)", SoundGlobals_setSfxTrackedInfo_proxy},
    {"void addSfxControllerSpeakerInfo(@SSfxInfo info, EControllerSpeaker s)",
     SoundGlobals_addSfxControllerSpeakerInfo_proxy},
    {"void removeSfxControllerSpeakerInfo(@SSfxInfo info, EControllerSpeaker s)",
     SoundGlobals_removeSfxControllerSpeakerInfo_proxy},
    {"void killSfx(int handle)", SoundGlobals_killSfx_proxy},
    {"bool isSfxActive(int handle)", SoundGlobals_isSfxActive_proxy},
    {"bool setMusic(string name)", SoundGlobals_setMusic_proxy},
    {"bool setAmbience(string name)", SoundGlobals_setAmbience_proxy},
    {"int cacheSfxEventGroup(string name)", SoundGlobals_cacheSfxEventGroup_proxy},
};

} // namespace

int startSfxInfo(SSfxInfo* info) {
    if (!info) {
        return 0;
    }
    SSfxStart start;
    start.name = static_cast<const char*>(wordToAddress(info->mName));
    start.flags = info->mFlags;
    start.controllerSpeakers = int(info->mControllerSpeakers);
    start.position = wordToPointer<CVector>(info->mPosition);
    start.userData = wordToAddress(info->mUserData);
    return startDescribed(start);
}

int startSfxTracked(const char* name, CVector* position, void* userData) {
    SSfxStart start{name, kSfxInfoTracked, 0, position, userData};
    return startDescribed(start);
}

void SoundGlobals::initClass() {
    KelvoVirtualMachine::forwardDeclareClass("CVector");
    KelvoVirtualMachine::forwardDeclareClass("SSfxInfo");
    KelvoVirtualMachine::exportEnum("EControllerSpeaker");
    for (const SSpeakerName& s : theSpeakerNames) {
        KelvoVirtualMachine::exportEnumValue("EControllerSpeaker", s.name, s.value);
    }
    kelvoExportNatives(nullptr, theGlobals);
}

void SSfxInfo::initClass() {
    KelvoVirtualMachine::exportClass("SSfxInfo", nullptr, int(sizeof(SSfxInfo)));
    KelvoVirtualMachine::exportEnum("EControllerSpeaker");
    KelvoVirtualMachine::exportNativeFunction("SSfxInfo", "void constructor()", SSfxInfo_constructor_proxy);
    KelvoVirtualMachine::exportNativeFunction("SSfxInfo", "void destructor()", SSfxInfo_destructor_proxy);
}
