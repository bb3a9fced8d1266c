// Player profiles and the save payload: the byte layout, save and load through the save
// memory (also across a killed writer), the recording of finished levels, the player slots
// and environment access over a level table.
#include "engine/console/console_dialogs.h"
#include "engine/game/game.h"
#include "engine/game/save/save_memory.h"
#include "engine/render/texture_struct.h"
#include "platform/nand/nand.h"
#include "platform/pad/input.h"
#include "platform/settings/settings.h"
#include "tests/support/scratch_save_memory.h"
#include "tests/support/temp_disc.h"

#include <csignal>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Exercises the game object's profiles, save settings and player slots against a scratch save
// memory. The tests fill the profiles with values worked out from their indexes, send them through
// writeSaveData or saveProfiles, clear the copy in memory and check what loadProfiles brings back.
// Other tests hand in damaged files, make the storage refuse, or fork a child that saves or dies
// halfway. The game object is the global one and outlives each test, so the fixture empties
// profiles, slots and front-end state before and after, and takes out the level table and dialog
// hooks.
class ProfilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        game = gGame;
        clearAll();
        game->setGameMode(0);
        game->setCurrentLevelIndex(-1);
        game->clearCurrentPlayerInfo();
        game->resetFrontEndState();
    }
    void TearDown() override {
        clearAll();
        game->clearCurrentPlayerInfo();
        game->setCurrentLevelIndex(-1);
        game->resetFrontEndState();
        setLevelTableHooks(SLevelTableHooks());
        setDialogControls(SDialogControls());
    }
    // Empties profiles and settings by handing in a payload that is refused: 16 zero bytes are too
    // short and lack the magic number, and a refusal leaves zeros behind. The save file is not
    // touched, so a test can call this between saving and loading.
    void clearAll() {
        std::string rejected(16, '\0');
        game->putBufferIntoSaveData(reinterpret_cast<unsigned char*>(&rejected[0]), int(rejected.size()));
    }
    // Gives the fields values that depend on profile, level or extra index, so a swapped index or
    // a wrong offset shows up in a comparison. Profile 6 at level 90, for example, has mLevelLow =
    // -90 - 6 = -96.
    void fillProfiles() {
        CGame::SaveSettings& s = game->getSaveSettings();
        s.mHandheldUnlocked = 1;
        s.mSettingA = 7;
        s.mSettingB = -3;
        for (int i = 0; i < CGame::kProfileCount; ++i) {
            CGame::PlayerProfile& p = game->getProfile(i);
            p.mIcon = uint8_t(i + 1);
            p.mLastLevel = 10 * i;
            p.mReserved[15] = uint8_t(i);
            for (int l = 0; l < CGame::kProfileLevels; ++l) {
                p.mLevelDone[l] = uint8_t((l + i) % 2);
                p.mLevelFlagA[l] = uint8_t((l + i) % 3 == 0);
                p.mLevelFlagB[l] = uint8_t((l * i) % 5 == 0);
                p.mLevelHigh[l] = 0x80000000u + unsigned(l * 1000 + i);
                p.mLevelLow[l] = -l - i;
            }
            for (int e = 0; e < CGame::kProfileExtras; ++e) {
                p.mExtraA[e] = e * 100000 + i;
                p.mExtraB[e] = short(-e);
                p.mExtraC[e] = short(e * 3 + i);
            }
            p.mExtraD[3] = 0x01020304 + i;
        }
    }
    // An empty disc of the test's own: saving reads the banner's pictures from the disc, and the
    // build's sample disc has them, which a forked child (no drive thread) would wait for ever
    // to read.
    CTempDisc disc;
    CScratchSaveMemory memory;
    CGame* game = nullptr;
};

TEST_F(ProfilesTest, ThePayloadHoldsBigEndianFieldsAtTheirOffsets) {
    fillProfiles();
    std::vector<unsigned char> data(kSavePayloadSize, 0xEE);
    std::memset(data.data(), 0, data.size());
    ASSERT_TRUE(game->writeSaveData(data.data(), kSavePayloadSize));
    // Puts the number together byte by byte, highest first, so the check does not depend on the
    // byte order of the machine that runs it.
    auto be32 = [&](size_t at) {
        return uint32_t(data[at]) << 24 | uint32_t(data[at + 1]) << 16 | uint32_t(data[at + 2]) << 8 | data[at + 3];
    };
    EXPECT_EQ(be32(0), 0xAAAAAAAAu);
    EXPECT_EQ(be32(4), 2u);
    EXPECT_EQ(data[8], 1);
    EXPECT_EQ(be32(12), 7u);
    EXPECT_EQ(be32(16), uint32_t(-3));
    // Header and settings take 28 bytes and each profile 1284, so profile 1 starts at 1312. Unlike
    // profile 0 it also tests the stride, and its index shows in the values.
    size_t p1 = 28 + 1284; // profile 1
    EXPECT_EQ(data[p1 + 15], 1);
    EXPECT_EQ(data[p1 + 16], 2);
    EXPECT_EQ(data[p1 + 17] | data[p1 + 18] | data[p1 + 19], 0) << "padding is zero";
    EXPECT_EQ(be32(p1 + 20), 10u);
    EXPECT_EQ(data[p1 + 24 + 0], 1);  // (0 + 1) % 2
    EXPECT_EQ(data[p1 + 115 + 2], 1); // (2 + 1) % 3 == 0
    EXPECT_EQ(data[p1 + 206 + 5], 1); // 5 * 1 % 5 == 0
    // Three arrays of 91 bytes from 24, 115 and 206 end at 297; three bytes of padding bring the
    // next 32-bit array to 300.
    EXPECT_EQ(data[p1 + 297] | data[p1 + 298] | data[p1 + 299], 0);
    EXPECT_EQ(be32(p1 + 300 + 4 * 90), 0x80000000u + 90001u);
    // The 91 words from 300 end at 300 + 364 = 664, and this array ends at 1028 in the same way.
    // Level 2 of profile 1 holds -2 - 1 = -3.
    EXPECT_EQ(be32(p1 + 664 + 4 * 2), uint32_t(-3));
    EXPECT_EQ(be32(p1 + 1028 + 4 * 29), uint32_t(2900001));
    EXPECT_EQ(data[p1 + 1148 + 2 * 1 + 1], 0xFF); // -1 as 16 bits
    EXPECT_EQ(data[p1 + 1208 + 2 * 29 + 1], 88);  // 29 * 3 + 1
    EXPECT_EQ(be32(p1 + 1268 + 12), 0x01020305u);
    EXPECT_EQ(28 + 8 * 1284, kSavePayloadSize);
}

TEST_F(ProfilesTest, SaveThenLoadGivesEqualProfilesAndSettings) {
    fillProfiles();
    ASSERT_EQ(game->saveProfiles(), 0);
    std::string file = readSaveMemoryFile(kSaveFileDataName);
    // 2560 bytes come before the payload, whose 10300 bytes are taken up to 10304, the next
    // multiple of 32.
    ASSERT_EQ(file.size(), size_t(2560 + 10304));
    std::vector<CGame::PlayerProfile> saved(CGame::kProfileCount);
    for (int i = 0; i < CGame::kProfileCount; ++i) {
        saved[size_t(i)] = game->getProfile(i);
    }
    clearAll();
    EXPECT_EQ(game->getProfile(3).mIcon, 0);
    ASSERT_EQ(game->loadProfiles(), 0);
    EXPECT_EQ(game->getSaveSettings().mHandheldUnlocked, 1);
    EXPECT_EQ(game->getSaveSettings().mSettingA, 7);
    EXPECT_EQ(game->getSaveSettings().mSettingB, -3);
    for (int i = 0; i < CGame::kProfileCount; ++i) {
        EXPECT_EQ(std::memcmp(&saved[size_t(i)], &game->getProfile(i), sizeof(CGame::PlayerProfile)), 0) << i;
    }
}

TEST_F(ProfilesTest, APayloadOfAnotherVersionOrMagicOrTooShortLoadsNothing) {
    struct {
        uint32_t magic;
        uint32_t version;
        size_t cut;
    } cases[] = {{0xAAAAAAAAu, 1, 0}, {0xAAAAAAAAu, 3, 0}, {0xAAAAAAABu, 2, 0}, {0xAAAAAAAAu, 2, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        // Starts from filled profiles, so the zeros checked below prove that a refused payload
        // clears what was there and does not merely leave it.
        fillProfiles();
        SPayloadFields fields;
        fields.magic = c.magic;
        fields.version = c.version;
        fields.settingA = 9;
        fields.profiles[2].icon = 4;
        fields.profiles[2].levelsDone = {0, 1};
        std::string payload = makeSavePayload(fields);
        payload.resize(payload.size() - c.cut);
        SSaveFileFields file;
        file.dataLength = 10300;
        // The cut byte is put back as a zero, so the file keeps its full length; the short payload
        // itself is tested by the direct call below, which passes the reduced size.
        writeSaveFile(kSaveFileDataName, file, payload + std::string(c.cut, '\0'));
        if (c.cut) {
            EXPECT_FALSE(
                game->putBufferIntoSaveData(reinterpret_cast<unsigned char*>(&payload[0]), int(payload.size())));
        } else {
            EXPECT_EQ(game->loadProfiles(), 1);
        }
        EXPECT_EQ(game->getSaveSettings().mSettingA, 0);
        EXPECT_EQ(game->getSaveSettings().mHandheldUnlocked, 0);
        for (int i = 0; i < CGame::kProfileCount; ++i) {
            EXPECT_EQ(game->getProfile(i).mIcon, 0);
            EXPECT_EQ(game->getProfile(i).mLevelDone[i], 0);
            EXPECT_EQ(game->getProfile(i).mLevelFlagA[i], 0);
        }
    }
    // The writer's payload of our version loads.
    SPayloadFields good;
    good.profiles[2].icon = 4;
    good.profiles[2].extraC29 = -2;
    writeSaveFile(kSaveFileDataName, SSaveFileFields{}, makeSavePayload(good));
    EXPECT_EQ(game->loadProfiles(), 0);
    EXPECT_EQ(game->getProfile(2).mIcon, 4);
    EXPECT_EQ(game->getProfile(2).mExtraC[29], -2);
}

TEST_F(ProfilesTest, NoSaveFileLoadsAsMissing) {
    EXPECT_EQ(game->loadProfiles(), 1);
}

// The dialog calls acceptChoice with two numbers only, so the wanted line, 0 or 1, and the count
// of accepted dialogs pass through globals that a test sets beforehand.
int theDialogChoice = 0;
int theDialogCalls = 0;
bool acceptChoice(int, int button) {
    // Frame 0: "next" (down) when the second choice is wanted; then accept.
    int frame = wiiDialogFrames();
    if (button == 12 && frame == 0 && theDialogChoice == 1) {
        return true;
    }
    // Accepting waits for frame 1, so a move made in frame 0 has taken effect before the choice is
    // confirmed.
    if (button == 28 && frame >= 1) {
        ++theDialogCalls;
        return true;
    }
    return false;
}

TEST_F(ProfilesTest, ADamagedSaveOffersDeletionAndLeavesTheProfilesAsTheyWere) {
    SDialogControls controls;
    controls.pressed = acceptChoice;
    setDialogControls(controls);
    SSaveFileFields damaged;
    damaged.badCrc = true;
    writeSaveFile(kSaveFileDataName, damaged, makeSavePayload(SPayloadFields{}));
    fillProfiles();
    theDialogChoice = 0;
    theDialogCalls = 0;
    // 0 does not mean that profiles were loaded: an answered dialog gives the same result whether
    // the file was kept or deleted.
    EXPECT_EQ(game->loadProfiles(), 0);
    EXPECT_EQ(theDialogCalls, 1) << "the damaged-data dialog ran";
    EXPECT_EQ(game->getProfile(1).mIcon, 2) << "profiles unchanged";
    EXPECT_TRUE(doesStorageDeviceFileExist(kSaveFileDataName)) << "the first choice keeps the file";
    theDialogChoice = 1;
    EXPECT_EQ(game->loadProfiles(), 0);
    EXPECT_FALSE(doesStorageDeviceFileExist(kSaveFileDataName)) << "the second choice deletes it";
}

TEST_F(ProfilesTest, ADeclinedFailedSaveTurnsSavingOff) {
    SDialogControls controls;
    controls.pressed = acceptChoice;
    setDialogControls(controls);
    theDialogChoice = 0;
    // The storage check answers that there is no space, which brings up the error dialog; choice 0
    // goes on without saving.
    NANDHostInjectCheckAnswer(NAND_CHECK_HOME_NO_SPACE);
    EXPECT_EQ(game->saveProfiles(), 1);
    EXPECT_TRUE(game->isSaveDisabled());
    EXPECT_FALSE(doesStorageDeviceFileExist(kSaveFileDataName));
    EXPECT_EQ(game->saveProfiles(), 1) << "no further save is tried";
    EXPECT_FALSE(doesStorageDeviceFileExist(kSaveFileDataName));
}

// The logical controls with no input to come (no script, no live devices): nobody can answer the
// error dialog, which takes its first line, going on without saving; waiting for a press would
// hold the game for ever, which the child's alarm ends.
TEST_F(ProfilesTest, AFailedSaveThatNoInputCanAnswerGoesOnWithoutSaving) {
    setDialogControls(defaultDialogControls());
    PlatformInputClear();
    NANDHostInjectCheckAnswer(NAND_CHECK_HOME_NO_SPACE);
    // The statement runs in a child process. Exit code 0 needs the result 1, saving turned off, a
    // dialog begun and no file; 3 reports that one of these failed, and a child ended by the alarm
    // has no exit code at all, so it fails too.
    EXPECT_EXIT(
        {
            alarm(20);
            const int result = game->saveProfiles();
            _exit(result == 1 && game->isSaveDisabled() && wiiDialogsBegun() > 0 &&
                          !doesStorageDeviceFileExist(kSaveFileDataName)
                      ? 0
                      : 3);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(ProfilesTest, ASavedGameSurvivesTheEndOfTheProgramThatSavedIt) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        fillProfiles();
        // _exit leaves without running destructors, so the child does not take down the fixture
        // that the parent still uses.
        _exit(game->saveProfiles() == 0 ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(game->getProfile(6).mIcon, 0) << "nothing of the saving program is in this one";
    ASSERT_EQ(game->loadProfiles(), 0);
    EXPECT_EQ(game->getProfile(6).mIcon, 7);
    EXPECT_EQ(game->getProfile(6).mLevelLow[90], -96);
    EXPECT_EQ(game->getSaveSettings().mSettingB, -3);
}

TEST_F(ProfilesTest, AWriterKilledBeforeClosingLeavesThePreviousSave) {
    fillProfiles();
    ASSERT_EQ(game->saveProfiles(), 0);
    std::string before = readSaveMemoryFile(kSaveFileDataName);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A save of the same length keeps the file and rewrites it in place: die in the middle.
        NANDFileInfo f;
        if (NANDOpen(kSaveFileDataName, &f, NAND_ACCESS_RW) == NAND_RESULT_OK) {
            std::string garbage(6000, 'G');
            // 2560 is where the payload starts, so the 6000 bytes land in the payload and the
            // header before it stays as it was.
            NANDSeek(&f, 2560, NAND_SEEK_SET);
            NANDWrite(&f, garbage.data(), uint32_t(garbage.size()));
        }
        // SIGKILL cannot be caught, so nothing closes the file or cleans up; what was written
        // without a close must not reach the stored save.
        raise(SIGKILL);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(readSaveMemoryFile(kSaveFileDataName), before);
    clearAll();
    ASSERT_EQ(game->loadProfiles(), 0);
    EXPECT_EQ(game->getProfile(7).mLastLevel, 70);
}

TEST_F(ProfilesTest, FinishingALevelRecordsItIntoTheProfile) {
    CGame::PlayerProfile& p = game->getProfile(2);
    p.mLastLevel = 1;
    game->setCurrentLevelIndex(5);
    // After the profile come flag A, the time for mLevelLow, flag B and the value for mLevelHigh.
    // The level is not passed but taken from the current level index.
    game->setSaveDataForProfile(2, true, 50, false, 300);
    EXPECT_EQ(p.mLastLevel, 1) << "level 4 not finished";
    EXPECT_EQ(p.mLevelDone[5], 1);
    EXPECT_EQ(p.mLevelFlagA[5], 1);
    EXPECT_EQ(p.mLevelLow[5], 50) << "a stored 0 is no time yet: the first time always goes in";
    EXPECT_EQ(p.mLevelHigh[5], 300u);
    game->setSaveDataForProfile(2, false, 70, true, 200);
    EXPECT_EQ(p.mLevelFlagA[5], 1) << "kept from the first finish";
    EXPECT_EQ(p.mLevelFlagB[5], 1);
    EXPECT_EQ(p.mLevelLow[5], 50) << "a slower time keeps the best";
    EXPECT_EQ(p.mLevelHigh[5], 300u) << "a lower second high keeps the first";
    game->setSaveDataForProfile(2, false, 41, false, 0);
    EXPECT_EQ(p.mLevelLow[5], 41) << "a faster time replaces it";
    p.mLevelDone[4] = 1;
    // With level 4 now marked done, finishing level 5 may move mLastLevel from 1 to 5.
    game->setSaveDataForProfile(2, false, 0, false, 0);
    EXPECT_EQ(p.mLastLevel, 5);

    // Game modes 2 and 3, a profile out of range and a level out of range change nothing.
    struct {
        int mode;
        int profile;
        int level;
    } ignored[] = {{2, 3, 6}, {3, 3, 6}, {0, 8, 6}, {0, -1, 6}, {0, -5, 6}, {0, 3, 91}, {0, 3, -1}};
    // Eight profiles run from 0 to 7 and 91 levels from 0 to 90, so 8 and 91 are the first numbers
    // past the end.
    for (const auto& c : ignored) {
        SCOPED_TRACE(c.profile);
        game->setGameMode(c.mode);
        game->setCurrentLevelIndex(c.level);
        game->setSaveDataForProfile(c.profile, true, -1, true, 99);
        for (int i = 0; i < CGame::kProfileCount; ++i) {
            EXPECT_EQ(game->getProfile(i).mLevelDone[6], 0);
            EXPECT_EQ(game->getProfile(i).mLevelFlagB[90], 0);
        }
    }
}

TEST_F(ProfilesTest, PlayerSlotsAndLimits) {
    EXPECT_EQ(game->getNextActivePlayerInfoIndex(2), -1);
    EXPECT_EQ(game->getNextActivePlayerController(-1), -1);
    CGame::CurrentPlayerInfo& two = game->getCurrentPlayerInfo(2);
    two.mIcon = 3;
    two.mController = 6;
    two.mProfile = 1;
    // The search starts behind the given slot and goes round to it again, so a lone player is
    // found from its own slot.
    EXPECT_EQ(game->getNextActivePlayerInfoIndex(2), 2);
    EXPECT_EQ(game->getNextActivePlayerInfoIndex(-1), 2);
    EXPECT_EQ(game->getNumPlayers(), 1);
    CGame::CurrentPlayerInfo& zero = game->getCurrentPlayerInfo(0);
    zero.mIcon = 1;
    zero.mController = 4;
    zero.mProfile = 0;
    EXPECT_EQ(game->getNextActivePlayerInfoIndex(2), 0) << "after 3 comes 0";
    EXPECT_EQ(game->getNextActivePlayerController(6), 4);
    EXPECT_EQ(game->getNextActivePlayerController(4), 6);
    EXPECT_EQ(game->getPlayerIndexWithController(6), 2);
    EXPECT_EQ(game->getControllerIndexWithPlayer(0), 4);
    CGame::CurrentPlayerInfo& three = game->getCurrentPlayerInfo(3);
    three.mController = 7;
    three.mProfile = 5;
    // The last qualifying slot in table order (0 to 3) gives the first player's controller; a slot
    // qualifies with a controller that is not the excluded one and a profile 0 to 7. Slots 0, 2
    // and 3 hold controllers 4, 6 and 7; slot 2 without a profile leaves slots 0 and 3
    // qualifying, which picks slot 3.
    const struct {
        int profiles[3]; // of slots 0, 2 and 3
        int excluded;
        int first;
    } firsts[] = {
        {{0, 1, 5}, -1, 7}, {{0, 1, 5}, 4, 7},   {{0, 1, 5}, 7, 6},     {{0, -1, 5}, -1, 7},
        {{0, 1, 8}, -1, 6}, {{0, -1, 8}, -1, 4}, {{-1, -1, 8}, -1, -1}, {{0, -1, -1}, 4, -1},
    };
    // With profiles 0, 1, 8 slot 3 drops out, since 8 is past the last profile, and slot 2 gives
    // controller 6. With 0, -1, -1 and controller 4 excluded no slot is left, which gives -1.
    for (const auto& f : firsts) {
        zero.mProfile = f.profiles[0];
        two.mProfile = f.profiles[1];
        three.mProfile = f.profiles[2];
        game->resetFirstPlayerController(f.excluded);
        EXPECT_EQ(game->getFirstPlayerController(), f.first)
            << f.profiles[0] << " " << f.profiles[1] << " " << f.profiles[2] << " without " << f.excluded;
    }
    zero.mProfile = 0;
    two.mProfile = 1;
    three.mProfile = 5;
    EXPECT_TRUE(game->doesAPlayerHaveAProfile());
    // Mode, most players, fewest players; mode 4 has neither limit and gives -1 for both.
    const int limits[][3] = {{0, 2, 1}, {1, 4, 2}, {2, 4, 2}, {3, 2, 2}, {4, -1, -1}};
    for (const auto& l : limits) {
        game->setGameMode(l[0]);
        EXPECT_EQ(game->getMaxPlayersForCurrentGameMode(), l[1]);
        EXPECT_EQ(game->getMinPlayersForCurrentGameMode(), l[2]);
    }
    game->setGameMode(0);
    EXPECT_TRUE(game->returnTrueIfLastPlayerForGameMode());
    game->clearCurrentPlayerInfo();
    EXPECT_EQ(game->getNumPlayers(), 0);
    EXPECT_FALSE(game->doesAPlayerHaveAProfile());
    EXPECT_EQ(game->getFirstPlayerController(), -1);
}

// Environments 0, 0, 1 (flagged off), 2, 2, 1, 10.
const SLevelTableRow kRows[] = {{1, 0, 0}, {2, 0, 0}, {3, 1, 1}, {4, 2, 0}, {5, 2, 0}, {168, 1, 0}, {6, 10, 0}};
// Must match the length of kRows, because row indexes the table without a check.
int rowCount() {
    return 7;
}
SLevelTableRow row(int level) {
    return kRows[level];
}
bool bossLevel(int level) {
    return level == 5;
}

TEST_F(ProfilesTest, EnvironmentsOpenInTableOrder) {
    SLevelTableHooks hooks;
    hooks.count = rowCount;
    hooks.row = row;
    hooks.isBossLevel = bossLevel;
    setLevelTableHooks(hooks);
    // The last unflagged level of each environment but 10 is a handheld level.
    const bool handheld[] = {false, true, false, false, true, true, false};
    // Levels 1 and 4 are the last of environments 0 and 2. In environment 1 level 2 is flagged,
    // which leaves level 5; level 6 is in environment 10 and does not count.
    for (int level = 0; level < 7; ++level) {
        EXPECT_EQ(game->isWiiDSLevel(level), handheld[level]) << level;
    }
    CGame::CurrentPlayerInfo& one = game->getCurrentPlayerInfo(1);
    one.mIcon = 2;
    one.mProfile = 3;
    EXPECT_TRUE(game->isEnvironmentAccessibleToPlayer(0, 1));
    EXPECT_FALSE(game->isEnvironmentAccessibleToPlayer(2, 1));
    EXPECT_FALSE(game->isEnvironmentAccessibleToPlayer(11, 1));
    EXPECT_FALSE(game->isEnvironmentAccessibleToPlayer(0, 0)) << "no profile";
    CGame::PlayerProfile& p = game->getProfile(3);
    p.mLevelDone[0] = 1;
    // Level 1 is a handheld level: skipped; level 3 (environment 2) opens.
    EXPECT_TRUE(game->isEnvironmentAccessibleToPlayer(2, 1));
    // Environment 1 stays shut: its level 2 is flagged and its level 5 is a handheld level.
    EXPECT_FALSE(game->isEnvironmentAccessibleToPlayer(1, 1));
    EXPECT_TRUE(game->isEnvironmentAccessibleToAnyPlayers(2));
    one.mProfile = 9;
    EXPECT_FALSE(game->isEnvironmentAccessibleToPlayer(0, 1)) << "a profile index out of range opens nothing";
    one.mIcon = 0;
    EXPECT_FALSE(game->isEnvironmentAccessibleToAnyPlayers(0));
    // Level 5 is the one that bossLevel names. It counts as the last level although level 6
    // follows it in the table.
    game->setCurrentLevelIndex(5);
    EXPECT_TRUE(game->isLastLevelPeriod());
    EXPECT_FALSE(game->isInPartyPlayLevel(5));
    EXPECT_TRUE(game->isInPartyPlayLevel(3));
}

textureStruct theImages[128];
textureStruct* image(int index) {
    return index >= 0 && index < 128 ? &theImages[index] : nullptr;
}

TEST_F(ProfilesTest, PicturesAreTheGlobalImagesAfterNumber35) {
    setGlobalAssetImageHook(image);
    game->getProfile(2).mIcon = 4;
    // The picture number is the icon plus 35, so icon 4 gives image 39.
    EXPECT_EQ(game->getProfile(2).getPlayerProfilePic(), &theImages[39]);
    game->getCurrentPlayerInfo(1).mIcon = 7;
    EXPECT_EQ(game->getProfilePicForPlayer(1), &theImages[42]);
    EXPECT_EQ(game->getProfilePicForPlayer(4), nullptr);
    EXPECT_EQ(game->getProfilePicForPlayer(-1), nullptr);
    // Only 0 to 30 are pictures: a number from a damaged save never picks another image.
    struct Case {
        int icon, image;
    } cases[] = {{0, 35}, {30, 65}, {31, -1}, {255, -1}, {-3, -1}};
    for (const Case& c : cases) {
        game->getProfile(2).mIcon = static_cast<unsigned char>(c.icon);
        game->getCurrentPlayerInfo(1).mIcon = c.icon;
        textureStruct* want = c.image < 0 ? nullptr : &theImages[c.image];
        // mIcon of a profile is one unsigned byte and cannot hold -3, which would turn into 253;
        // the player slot holds an int, so the negative case is checked there alone.
        if (c.icon >= 0) {
            EXPECT_EQ(game->getProfile(2).getPlayerProfilePic(), want) << c.icon;
        }
        EXPECT_EQ(game->getProfilePicForPlayer(1), want) << c.icon;
    }
    // The hook is global and TearDown leaves it in place, so the test takes it out itself.
    setGlobalAssetImageHook(nullptr);
    EXPECT_EQ(game->getProfilePicForPlayer(1), nullptr);
}

TEST_F(ProfilesTest, DeletingSaveDataKeepsReservedAndExtrasAndSaves) {
    fillProfiles();
    game->deleteSaveData();
    for (int i = 0; i < CGame::kProfileCount; ++i) {
        const CGame::PlayerProfile& p = game->getProfile(i);
        EXPECT_EQ(p.mIcon, 0);
        // fillProfiles sets this flag in each profile, as 0 * i % 5 is 0, so the zero shows the
        // deletion.
        EXPECT_EQ(p.mLevelFlagB[0], 0);
        EXPECT_EQ(p.mReserved[15], i);
        EXPECT_EQ(p.mExtraD[3], 0x01020304 + i);
    }
    EXPECT_EQ(game->getSaveSettings().mHandheldUnlocked, 0);
    EXPECT_EQ(game->getSaveSettings().mSettingA, 7);
    clearAll();
    // The test never calls saveProfiles, so a file that loads shows that deleteSaveData saved by
    // itself. Extra 1 of profile 5 comes back as 1 * 100000 + 5.
    ASSERT_EQ(game->loadProfiles(), 0);
    EXPECT_EQ(game->getProfile(5).mExtraA[1], 100005);
}

} // namespace
