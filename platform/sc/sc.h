// The console's system configuration: the language, sound mode, progressive-scan and aspect
// settings the player chose on the console. On the host they are program settings
// ("language", "sound-mode", "progressive", "aspect") with the console's defaults.
#pragma once

#include <cstdint>

enum {
    SC_LANG_JAPANESE = 0,
    SC_LANG_ENGLISH = 1,
    SC_LANG_GERMAN = 2,
    SC_LANG_FRENCH = 3,
    SC_LANG_SPANISH = 4,
    SC_LANG_ITALIAN = 5,
    SC_LANG_DUTCH = 6,
    SC_LANG_SIMP_CHINESE = 7,
    SC_LANG_TRAD_CHINESE = 8,
    SC_LANG_KOREAN = 9,
};

enum { SC_SOUND_MODE_MONO = 0, SC_SOUND_MODE_STEREO = 1, SC_SOUND_MODE_SURROUND = 2 };
enum { SC_ASPECT_RATIO_4x3 = 0, SC_ASPECT_RATIO_16x9 = 1 };

// Each is one byte, as the console stores it. The command line only admits values in the
// setting's range (language 0 to 9, sound mode 0 to 2, progressive and aspect 0 or 1); a value
// outside it, which only a test's override can set, reads as the console default.
uint8_t SCGetLanguage();
uint8_t SCGetSoundMode();
uint8_t SCGetProgressiveMode(); // 1 when progressive scan is enabled
uint8_t SCGetAspectRatio();
