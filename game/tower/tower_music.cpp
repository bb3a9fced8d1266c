// The tower's level-music table (see velbin_tower.h).
#include "game/tower/velbin_tower.h"

namespace {
// "NULL", then 25 pieces of four layers (the last six are one cue four times), then the count's
// own entry, which a level's four-entry window may reach but never plays.
const char* const kLevelMusicNames[] = {
    "NULL",
    "MusicBadlandsA",
    "MusicBadlandsB",
    "MusicBadlandsC",
    "MusicBadlandsD", // 1
    "MusicBhurmaA",
    "MusicBhurmaB",
    "MusicBhurmaC",
    "MusicBhurmaD", // 5
    "MusicButteryloopA",
    "MusicButteryloopB",
    "MusicButteryloopC",
    "MusicButteryloopD", // 9
    "MusicHominidA",
    "MusicHominidB",
    "MusicHominidC",
    "MusicHominidD", // 13
    "MusicJasA",
    "MusicJasB",
    "MusicJasC",
    "MusicJasD", // 17
    "MusicJungleFiestaA",
    "MusicJungleFiestaB",
    "MusicJungleFiestaC",
    "MusicJungleFiestaD", // 21
    "MusicKundaliniFireA",
    "MusicKundaliniFireB",
    "MusicKundaliniFireC",
    "MusicKundaliniFireD", // 25
    "MusicRevivalA",
    "MusicRevivalB",
    "MusicRevivalC",
    "MusicRevivalD", // 29
    "MusicUltralightA",
    "MusicUltralightB",
    "MusicUltralightC",
    "MusicUltralightD", // 33
    "MusicVelvetlipstickA",
    "MusicVelvetlipstickB",
    "MusicVelvetlipstickC",
    "MusicVelvetlipstickD", // 37
    "Shimmer1",
    "Shimmer2",
    "Shimmer3",
    "Shimmer4", // 41
    "Swell1",
    "Swell2",
    "Swell3",
    "Swell4", // 45
    "Waver1",
    "Waver2",
    "Waver3",
    "Waver4", // 49
    "WaverB1",
    "WaverB2",
    "WaverB3",
    "WaverC4", // 53
    "HighSurprise1",
    "HighSurprise2",
    "HighSurprise3",
    "HighSurprise4", // 57
    "Tonetastic1",
    "Tonetastic2",
    "Tonetastic3",
    "Tonetastic4", // 61
    "Jetbell1",
    "Jetbell2",
    "Jetbell3",
    "Jetbell4", // 65
    "Glide1",
    "Glide2",
    "Glide3",
    "Glide4", // 69
    "SpinBass1",
    "SpinBass2",
    "SpinBass3",
    "SpinBass4", // 73
    "BossSquid",
    "BossSquid",
    "BossSquid",
    "BossSquid", // 77
    "BossYeti",
    "BossYeti",
    "BossYeti",
    "BossYeti", // 81
    "PrinceLevel",
    "PrinceLevel",
    "PrinceLevel",
    "PrinceLevel", // 85
    "ButterflyGame",
    "ButterflyGame",
    "ButterflyGame",
    "ButterflyGame", // 89
    "BossVampire",
    "BossVampire",
    "BossVampire",
    "BossVampire", // 93
    "ShapePickup",
    "ShapePickup",
    "ShapePickup",
    "ShapePickup", // 97
    "NumMusic",
};
} // namespace

// The array has internal linkage, so this pointer is how code outside reads the names. Piece p,
// counted from 0, starts at index 1 + 4 * p and fills four entries: piece 0 is 1 to 4, piece 24 is
// 97 to 100, and "NumMusic" sits at 101. The number beside a fourth layer is the index of its
// piece's first layer. A name put in the middle would shift the later starts, so levels that store
// a start index would play something else.
const char* const* const VelbinTower::LevelMusicNames = kLevelMusicNames;
// Taken here because the array's full type is in view; sizeof on LevelMusicNames would measure a
// pointer. The count takes in "NULL" and "NumMusic": 1 + 25 * 4 + 1 = 102, so the last valid index
// is 101, and a four-entry window may start no later than 98.
const int VelbinTower::LevelMusicNameCount = int(sizeof(kLevelMusicNames) / sizeof(kLevelMusicNames[0]));
