// Console configuration from the program settings (see sc.h).
#include "platform/sc/sc.h"

#include "platform/settings/settings.h"

namespace {

// The settings table supplies the console default and the range, so the fallback is only
// reached when an override is out of range.
uint8_t settingByte(const char* name, long long fallback) {
    return uint8_t(PlatformGetSettingInt(name, fallback) & 0xFF);
}

} // namespace

uint8_t SCGetLanguage() {
    return settingByte("language", SC_LANG_ENGLISH);
}
uint8_t SCGetSoundMode() {
    return settingByte("sound-mode", SC_SOUND_MODE_STEREO);
}
uint8_t SCGetProgressiveMode() {
    return settingByte("progressive", 0);
}
uint8_t SCGetAspectRatio() {
    return settingByte("aspect", SC_ASPECT_RATIO_4x3);
}
