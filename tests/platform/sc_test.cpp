// Console configuration: console defaults and program-setting overrides.
#include "platform/sc/sc.h"
#include "platform/settings/settings.h"

#include <gtest/gtest.h>

namespace {

// No override is in force here, so each getter must fall back to its default. The other test
// clears its own overrides for this reason.
TEST(SystemConfigTest, DefaultsAreTheConsoles) {
    EXPECT_EQ(SCGetLanguage(), SC_LANG_ENGLISH);
    EXPECT_EQ(SCGetSoundMode(), SC_SOUND_MODE_STEREO);
    EXPECT_EQ(SCGetProgressiveMode(), 0);
    EXPECT_EQ(SCGetAspectRatio(), SC_ASPECT_RATIO_4x3);
}

TEST(SystemConfigTest, SettingsOverrideEachValueWithinItsRange) {
    PlatformOverrideSetting("language", "9");
    PlatformOverrideSetting("sound-mode", "2");
    PlatformOverrideSetting("progressive", "1");
    PlatformOverrideSetting("aspect", "1");
    EXPECT_EQ(SCGetLanguage(), SC_LANG_KOREAN);
    EXPECT_EQ(SCGetSoundMode(), SC_SOUND_MODE_SURROUND);
    EXPECT_EQ(SCGetProgressiveMode(), 1);
    EXPECT_EQ(SCGetAspectRatio(), SC_ASPECT_RATIO_16x9);
    // Out of range (the command line refuses it): the console default, not the low byte 3.
    PlatformOverrideSetting("language", "259");
    EXPECT_EQ(SCGetLanguage(), SC_LANG_ENGLISH);
    // 258 is 0x102, and its low byte 2 is the surround value accepted above. Getting stereo back
    // shows the whole number is range-checked before it is narrowed.
    PlatformOverrideSetting("sound-mode", "258");
    EXPECT_EQ(SCGetSoundMode(), SC_SOUND_MODE_STEREO);
    // Overrides outlast the test that sets them, so nullptr withdraws each one before another test
    // reads the defaults.
    for (const char* name : {"language", "sound-mode", "progressive", "aspect"}) {
        PlatformOverrideSetting(name, nullptr);
    }
}

} // namespace
