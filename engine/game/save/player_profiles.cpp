// The game object's saved progress: eight player profiles and the settings block in one save
// file, saving and loading with the player dialogs on failure, recording finished levels, the
// four signed-in player slots and which environments a player may enter.
#include "engine/console/console_dialogs.h"
#include "engine/files/stream/stream_memory.h"
#include "engine/game/front_end_text.h"
#include "engine/game/game.h"
#include "engine/game/save/save_memory.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/memory/heap.h"
#include "platform/os/os_reset.h"
#include "platform/vi/vi.h"

#include <cstring>

// Turns the profiles and settings of CGame into one big-endian block and back, and keeps them
// current as levels are finished. saveProfiles fills the block through writeSaveData and hands it
// to the storage functions; loadProfiles reads it back and lets putBufferIntoSaveData replace
// mSaveSettings and mProfiles together. Slots in mCurrentPlayerInfo point to profiles by index,
// and an mIcon of 0 marks a slot as empty. Questions about levels go through ourLevelTable, which
// has no rows until setLevelTableHooks is called.
const char* const kSaveFileDataName = "Velbin";

namespace {

constexpr uint32_t kSaveMagic = 0xAAAAAAAAu;
constexpr uint32_t kSaveVersion = 2;
// Made up of one unlock byte, 3 zeros, two 4-byte settings and 8 spare zeros.
constexpr int kSettingsBlockSize = 20;
// With 8 bytes of magic and version, 20 of settings and eight of these records, the payload comes
// to 8 + 20 + 10272 = 10300 bytes, which kSavePayloadSize has to hold.
[[maybe_unused]] constexpr int kProfileSize = 1284; // one profile record in the file
constexpr int kEnvironmentCount = 11;
constexpr int kLastPeriodNameId = 168;

SLevelTableHooks ourLevelTable;
GlobalAssetImageHook ourImageHook = nullptr;
constexpr int kFirstProfileImage = 35;

constexpr int kLastProfilePicture = 30;

// A picture number read from the save file may be anything: only 0 (the empty picture) to 30
// name a profile picture, any other shows none rather than some other image of the set.
textureStruct* profileImage(int icon) {
    // Icon 0 gives image 35 and icon 30 gives image 65. Without an installed hook every icon gives
    // null, so callers must cope with a missing picture.
    return ourImageHook && icon >= 0 && icon <= kLastProfilePicture ? ourImageHook(kFirstProfileImage + icon) : nullptr;
}

int levelCount() {
    // Both hooks must be present for a count above 0, so code that first checks a level against
    // this count can call row without testing it.
    return ourLevelTable.count && ourLevelTable.row ? ourLevelTable.count() : 0;
}

// The game's fatal stops name the source file and line of the console build.
[[noreturn]] void gameStop(int line, const char* message) {
    gtfoSourceFile = "game";
    gtfoSourceLine = line;
    reallyGTFO("%s", message);
}

// ---- Big-endian fields through the memory streams ------------------------------------------
void put8(COutStream& out, unsigned v) {
    out.putChar(uint8_t(v));
}
void put16(COutStream& out, unsigned v) {
    unsigned char b[2] = {uint8_t(v >> 8), uint8_t(v)};
    out.write(b, 2);
}
void put32(COutStream& out, uint32_t v) {
    unsigned char b[4] = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
    out.write(b, 4);
}
void putZeros(COutStream& out, int n) {
    for (int i = 0; i < n; ++i) {
        out.putChar(0);
    }
}

// A reader that remembers whether every field arrived whole.
struct SFieldReader {
    // Failure is sticky: a short read clears ok and nothing sets it again, so a caller can read a
    // whole record and test ok once at the end.
    CInStream& in;
    bool ok = true;
    uint32_t get(int bytes) {
        // The buffer limits a field to 4 bytes.
        unsigned char b[4] = {};
        if (in.read(b, bytes) != bytes) {
            ok = false;
            return 0;
        }
        // The first byte ends up highest: 00 00 05 04 gives 0x504, or 1284.
        uint32_t v = 0;
        for (int i = 0; i < bytes; ++i) {
            v = v << 8 | b[i];
        }
        return v;
    }
    void bytes(unsigned char* dst, int n) {
        if (in.read(dst, n) != n) {
            ok = false;
        }
    }
};

// The order and widths here are the file format, and readProfile must mirror them field for field.
// A change to either needs a new kSaveVersion, because putBufferIntoSaveData accepts only an equal
// version and would otherwise read old files with shifted fields.
void writeProfile(COutStream& out, const CGame::PlayerProfile& p) {
    out.write(p.mReserved, sizeof(p.mReserved));
    put8(out, p.mIcon);
    putZeros(out, 3);
    // Signed values travel as their 32-bit pattern: -1 is stored as FF FF FF FF and the cast in
    // readProfile turns it back into -1.
    put32(out, uint32_t(p.mLastLevel));
    out.write(p.mLevelDone, CGame::kProfileLevels);
    out.write(p.mLevelFlagA, CGame::kProfileLevels);
    out.write(p.mLevelFlagB, CGame::kProfileLevels);
    putZeros(out, 3);
    for (unsigned v : p.mLevelHigh) {
        put32(out, v);
    }
    for (int v : p.mLevelLow) {
        put32(out, uint32_t(v));
    }
    for (int v : p.mExtraA) {
        put32(out, uint32_t(v));
    }
    for (short v : p.mExtraB) {
        put16(out, uint16_t(v));
    }
    for (short v : p.mExtraC) {
        put16(out, uint16_t(v));
    }
    for (int v : p.mExtraD) {
        put32(out, uint32_t(v));
    }
}

void readProfile(SFieldReader& in, CGame::PlayerProfile& p) {
    in.bytes(p.mReserved, sizeof(p.mReserved));
    p.mIcon = uint8_t(in.get(1));
    // Skips the three zeros written after the icon; leaving this out would shift every later
    // field.
    in.get(3);
    p.mLastLevel = int(in.get(4));
    in.bytes(p.mLevelDone, CGame::kProfileLevels);
    in.bytes(p.mLevelFlagA, CGame::kProfileLevels);
    in.bytes(p.mLevelFlagB, CGame::kProfileLevels);
    in.get(3);
    for (unsigned& v : p.mLevelHigh) {
        v = in.get(4);
    }
    for (int& v : p.mLevelLow) {
        v = int(in.get(4));
    }
    for (int& v : p.mExtraA) {
        v = int(in.get(4));
    }
    for (short& v : p.mExtraB) {
        v = short(in.get(2));
    }
    for (short& v : p.mExtraC) {
        v = short(in.get(2));
    }
    for (int& v : p.mExtraD) {
        v = int(in.get(4));
    }
}

bool validProfile(int profile) {
    return profile >= 0 && profile < CGame::kProfileCount;
}

} // namespace

void setLevelTableHooks(const SLevelTableHooks& hooks) {
    ourLevelTable = hooks;
}

void setGlobalAssetImageHook(GlobalAssetImageHook hook) {
    ourImageHook = hook;
}

textureStruct* CGame::PlayerProfile::getPlayerProfilePic() const {
    return profileImage(mIcon);
}

textureStruct* CGame::getProfilePicForPlayer(int slot) const {
    return slot >= 0 && slot < kPlayerCount ? profileImage(mCurrentPlayerInfo[slot].mIcon) : nullptr;
}

void CGame::PlayerProfile::clear() {
    std::memset(mReserved, 0, sizeof(mReserved));
    mIcon = 0;
    mLastLevel = 0;
    std::memset(mLevelDone, 0, sizeof(mLevelDone));
    std::memset(mLevelHigh, 0, sizeof(mLevelHigh));
    std::memset(mLevelLow, 0, sizeof(mLevelLow));
    std::memset(mExtraA, 0, sizeof(mExtraA));
    std::memset(mExtraB, 0, sizeof(mExtraB));
    std::memset(mExtraC, 0, sizeof(mExtraC));
    std::memset(mExtraD, 0, sizeof(mExtraD));
}

// ---- Save and load -------------------------------------------------------------------------------

bool CGame::writeSaveData(unsigned char* data, int size) const {
    COutStreamMemory out(data, size);
    // Magic and version come first, so the loader can refuse a foreign or older block before it
    // reads any field.
    put32(out, kSaveMagic);
    put32(out, kSaveVersion);
    put8(out, mSaveSettings.mHandheldUnlocked);
    putZeros(out, 3);
    put32(out, uint32_t(mSaveSettings.mSettingA));
    put32(out, uint32_t(mSaveSettings.mSettingB));
    // The 12 is what the settings have used so far: 1 + 3 + 4 + 4 bytes. A new setting takes its
    // space from these 8 zeros, and the reader's rest array has to shrink with it.
    putZeros(out, kSettingsBlockSize - 12);
    for (const PlayerProfile& p : mProfiles) {
        writeProfile(out, p);
    }
    return out.tell() <= size;
}

int CGame::saveProfiles() {
    // Returns 0 when saved and 1 when saving is disabled or has just failed. Once mSaveDisabled is
    // set, later calls stop here and neither touch storage nor show the dialog again.
    if (mSaveDisabled) {
        return 1;
    }
    // Fills gStorageDeviceList, whose first entry is read below.
    pollStorageDevices(false);
    unsigned char* buffer = static_cast<unsigned char*>(ourMalloc(kSavePayloadSize));
    if (!buffer) {
        gameStop(6471, "Not enough memory to save");
    }
    // Zeroes the part of the payload beyond the written fields, so the file holds no leftover heap
    // contents.
    std::memset(buffer, 0, kSavePayloadSize);
    if (!writeSaveData(buffer, kSavePayloadSize)) {
        // Freed before gameStop, which does not return.
        ourFree(buffer);
        gameStop(6484, "Error trying to save!");
    }
    SConsoleFileInfo info;
    std::memset(&info, 0, sizeof(info));
    info.mSize = kSavePayloadSize;
    std::strcpy(info.mName, kSaveFileDataName);
    std::strcpy(info.mDescription, kSaveFileDataName);
    std::strcpy(info.mSecondLine, kSaveFileDataName);
    std::strcpy(info.mTitle, "Velbin"); // the save's header title: ours to choose
    SConsoleFileIcon icon;
    std::memset(icon.mData, 0, sizeof(icon.mData));
    int code = createStorageDeviceFileBegin(gStorageDeviceList[0].mId, info, icon, buffer);
    if (code != 0) {
        String keep = translateFrontEndText(273);
        String manage = translateFrontEndText(291);
        SConsoleFileIcon none;
        const char* message =
            getStorageDeviceErrorMessageString(code, getStorageDeviceFileSize(0, kSavePayloadSize, none));
        // Answer 1 is the second button, which leads to the console's data manager. The black
        // screen takes effect only after the flush and the next retrace, hence the wait before
        // leaving. With any other answer the game goes on without saving.
        if (wiiRunDialog(message, keep, manage, nullptr, -1, 0) == 1) {
            VISetBlack(true);
            VIFlush();
            VIWaitForRetrace();
            OSReturnToDataManager();
        }
        mSaveDisabled = true;
        ourFree(buffer);
        return 1;
    }
    ourFree(buffer);
    return code;
}

int CGame::loadProfiles() {
    // The result is 1 when there is no file or its contents are rejected, -2 when the read fails
    // for a reason other than damage, and 0 when the block was taken over.
    if (!doesStorageDeviceFileExist(kSaveFileDataName)) {
        return 1;
    }
    unsigned char* buffer = static_cast<unsigned char*>(ourMalloc(kSavePayloadSize));
    if (!buffer) {
        gameStop(6543, "Out of memory! Cannot load save game!");
    }
    std::memset(buffer, 0, kSavePayloadSize);
    int result = loadStorageDeviceFileBegin(0, kSaveFileDataName, buffer, 0, kSavePayloadSize);
    // Damage is let through on purpose: the loop below returns the same stored code again, and the
    // dialog that offers to erase the file hangs on it.
    if (result != 0 && result != kStorageErrorDamagedData) {
        debugPrintf("Load profile failed %d\n", result);
        ourFree(buffer);
        return -2;
    }
    int status = 0;
    // A load from offset 0 has already finished when the call above returns, so this normally ends
    // on the first pass. Success is reported as 1, since 0 means still busy.
    do {
        result = storageDeviceFileProcess(&status);
    } while (result == 0);
    if (result == kStorageErrorDamagedData) {
        String keep = translateFrontEndText(272);
        String erase = translateFrontEndText(275);
        if (wiiRunDialog(getStorageDeviceErrorMessageString(kStorageErrorDamagedData, 0), keep, erase, nullptr, -1,
                         0) == 1) {
            deleteStorageDeviceFileBegin(0, kSaveFileDataName);
        }
    }
    // A negative code leaves mSaveSettings and mProfiles as they were; the buffer is not parsed.
    if (result < 0) {
        ourFree(buffer);
        return 0;
    }
    bool accepted = putBufferIntoSaveData(buffer, kSavePayloadSize);
    ourFree(buffer);
    return accepted ? 0 : 1;
}

bool CGame::putBufferIntoSaveData(unsigned char* data, int size) {
    CInStreamMemory stream(data, size);
    SFieldReader in{stream};
    bool ok = in.get(4) == kSaveMagic;
    // The && keeps the version from being read once the magic has failed.
    ok = ok && in.get(4) == kSaveVersion;
    if (ok) {
        SaveSettings settings{};
        settings.mHandheldUnlocked = uint8_t(in.get(1));
        in.get(3);
        settings.mSettingA = int(in.get(4));
        settings.mSettingB = int(in.get(4));
        unsigned char rest[kSettingsBlockSize - 12];
        in.bytes(rest, sizeof(rest));
        // Fields are read into this copy first and moved to mProfiles only when every one arrived
        // whole, so a truncated block never leaves a mix of old and new profiles. Being static, it
        // makes the function unfit for two calls at once.
        static PlayerProfile profiles[kProfileCount]; // 10 KB: kept off the stack
        for (PlayerProfile& p : profiles) {
            readProfile(in, p);
        }
        ok = in.ok;
        if (ok) {
            mSaveSettings = settings;
            std::memcpy(mProfiles, profiles, sizeof(mProfiles));
        }
    }
    if (!ok) {
        // A rejected payload zeroes the block; the main menu, which reads it, then turns the
        // volumes up as for a missing save.
        mSaveSettings = SaveSettings{0, 0, 0};
        std::memset(mProfiles, 0, sizeof(mProfiles));
    }
    return ok;
}

void CGame::setSaveDataForProfile(int profile, bool flagA, int low, bool flagB, int high) {
    int level = mCurrentLevelIndex;
    // Modes 2 and 3 record nothing, and the range check keeps the level inside the profile's
    // arrays.
    if (mGameMode == 3 || mGameMode == 2 || !validProfile(profile) || level < 0 || level >= kProfileLevels) {
        return;
    }
    PlayerProfile& p = mProfiles[profile];
    // The last level moves on only when the level before it is finished: ending level 5 sets
    // mLastLevel to 5 if mLevelDone[4] is 1. Level 0 never changes it.
    if (level >= 1 && p.mLevelDone[level - 1] == 1) {
        p.mLastLevel = level;
    }
    p.mLevelDone[level] = 1;
    // Both flags stick: once earned, a later run without them does not take them away.
    if (p.mLevelFlagA[level] == 0) {
        p.mLevelFlagA[level] = flagA;
    }
    if (p.mLevelFlagB[level] == 0) {
        p.mLevelFlagB[level] = flagB;
    }
    // A stored 0 is "no time yet": the first finish always records its time.
    if (p.mLevelLow[level] == 0 || low < p.mLevelLow[level]) {
        p.mLevelLow[level] = low;
    }
    // The larger value wins, compared as unsigned, so high must not be negative.
    if (p.mLevelHigh[level] < unsigned(high)) {
        p.mLevelHigh[level] = unsigned(high);
    }
}

void CGame::deleteSaveData() {
    // Only the unlock byte and the progress fields are reset; mSettingA, mSettingB and the extra
    // arrays keep their values. The final saveProfiles call puts the result in the file.
    mSaveSettings.mHandheldUnlocked = 0;
    for (PlayerProfile& p : mProfiles) {
        p.mIcon = 0;
        p.mLastLevel = 0;
        std::memset(p.mLevelDone, 0, sizeof(p.mLevelDone));
        std::memset(p.mLevelFlagA, 0, sizeof(p.mLevelFlagA));
        std::memset(p.mLevelFlagB, 0, sizeof(p.mLevelFlagB));
        std::memset(p.mLevelHigh, 0, sizeof(p.mLevelHigh));
        std::memset(p.mLevelLow, 0, sizeof(p.mLevelLow));
    }
    saveProfiles();
}

void CGame::setLastLevelPlayedForAllActiveProfiles() {
    for (const CurrentPlayerInfo& info : mCurrentPlayerInfo) {
        // Changes memory only; the new level reaches the file with the next saveProfiles.
        if (info.mIcon != 0 && validProfile(info.mProfile)) {
            mProfiles[info.mProfile].mLastLevel = mCurrentLevelIndex;
        }
    }
}

void CGame::debugPrintOutCurrentPlayers() const {
    for (int i = 0; i < kPlayerCount; ++i) {
        const CurrentPlayerInfo& info = mCurrentPlayerInfo[i];
        debugPrintf("Player %d: state %d icon %d controller %d profile %d\n", i, info.mState, info.mIcon,
                    info.mController, info.mProfile);
    }
}

void CGame::debugPrintOutPlayerProfiles() const {
    for (int i = 0; i < kProfileCount; ++i) {
        const PlayerProfile& p = mProfiles[i];
        int done = 0;
        for (unsigned char d : p.mLevelDone) {
            done += d != 0;
        }
        debugPrintf("Profile %d: icon %d last level %d levels done %d\n", i, p.mIcon, p.mLastLevel, done);
    }
}

// ---- Players ---------------------------------------------------------------------------------

void CGame::clearCurrentPlayerInfo() {
    for (CurrentPlayerInfo& info : mCurrentPlayerInfo) {
        info.mIcon = 0;
        info.mController = -1;
        info.mProfile = -1;
    }
    mFirstPlayerController = -1;
}

int CGame::getNumPlayers() const {
    int n = 0;
    for (const CurrentPlayerInfo& info : mCurrentPlayerInfo) {
        n += info.mIcon != 0;
    }
    return n;
}

int CGame::getNextActivePlayerInfoIndex(int slot) const {
    for (int step = 1; step <= kPlayerCount; ++step) {
        // The slot itself is tried last, so a lone player is his own successor: from slot 2 the
        // order is 3, 0, 1, 2. The second modulo keeps a negative slot in range, and -1 starts the
        // search at slot 0.
        int index = ((slot + step) % kPlayerCount + kPlayerCount) % kPlayerCount;
        if (mCurrentPlayerInfo[index].mIcon != 0) {
            return index;
        }
    }
    return -1;
}

int CGame::getNextActivePlayerController(int controller) const {
    // Controller -1 means no predecessor and yields the first active player.
    int slot = controller == -1 ? -1 : getPlayerIndexWithController(controller);
    int next = getNextActivePlayerInfoIndex(slot);
    return next < 0 ? -1 : mCurrentPlayerInfo[next].mController;
}

int CGame::getControllerIndexWithPlayer(int slot) const {
    return slot >= 0 && slot < kPlayerCount ? mCurrentPlayerInfo[slot].mController : -1;
}

void CGame::resetFirstPlayerController(int excluded) {
    // The last qualifying slot in table order, not the first: with slots 0 and 3 qualifying the
    // first player is slot 3's.
    mFirstPlayerController = -1;
    for (const CurrentPlayerInfo& info : mCurrentPlayerInfo) {
        // Passing -1 as excluded leaves out nobody, because slots without a controller are
        // rejected anyway.
        if (info.mController != -1 && info.mController != excluded && validProfile(info.mProfile)) {
            mFirstPlayerController = info.mController;
        }
    }
}

bool CGame::doesAPlayerHaveAProfile() const {
    for (const CurrentPlayerInfo& info : mCurrentPlayerInfo) {
        if (validProfile(info.mProfile)) {
            return true;
        }
    }
    return false;
}

int CGame::getMaxPlayersForCurrentGameMode() const {
    static const int kMax[] = {2, 4, 4, 2};
    // Indexed by game mode, 0 to 3. Any other mode gives -1, which no player count can equal, so
    // returnTrueIfLastPlayerForGameMode is then false.
    return mGameMode >= 0 && mGameMode <= 3 ? kMax[mGameMode] : -1;
}

int CGame::getMinPlayersForCurrentGameMode() const {
    static const int kMin[] = {1, 2, 2, 2};
    return mGameMode >= 0 && mGameMode <= 3 ? kMin[mGameMode] : -1;
}

bool CGame::returnTrueIfLastPlayerForGameMode() const {
    return getNumPlayers() == getMaxPlayersForCurrentGameMode();
}

// ---- Levels and environments -----------------------------------------------------------------

bool CGame::isWiiDSLevel(int level) const {
    int count = levelCount();
    if (level < 0 || level >= count) {
        return false;
    }
    SLevelTableRow row = ourLevelTable.row(level);
    // The result is true for the last unflagged row of an environment. If levels 4 to 7 are the
    // unflagged rows of environment 1, only level 7 qualifies; environment 10 has none.
    if (row.mFlag || row.mEnvironment == 10) {
        return false;
    }
    for (int later = level + 1; later < count; ++later) {
        SLevelTableRow other = ourLevelTable.row(later);
        if (!other.mFlag && other.mEnvironment == row.mEnvironment) {
            return false;
        }
    }
    return true;
}

bool CGame::isEnvironmentAccessibleToPlayer(int env, int slot) const {
    if (env < 0 || env >= kEnvironmentCount || slot < 0 || slot >= kPlayerCount) {
        return false;
    }
    int profile = mCurrentPlayerInfo[slot].mProfile;
    if (!validProfile(profile)) {
        return false;
    }
    const PlayerProfile& p = mProfiles[profile];
    int count = levelCount();
    // Finished levels open their environment, and the first unfinished one that counts opens its
    // own and ends the walk. Say rows 0 and 1 are environment 0, rows 2 and 3 environment 1, rows
    // 4 and 5 environment 2, and only row 0 is done. Row 1 is the last of its environment and is
    // skipped, so row 2 decides: environments 0 and 1 are open, 2 is closed.
    for (int level = 0; level < count; ++level) {
        SLevelTableRow row = ourLevelTable.row(level);
        if (row.mFlag) {
            continue;
        }
        // Rows beyond what a profile records count as unfinished.
        bool done = level < kProfileLevels && p.mLevelDone[level];
        if (done) {
            if (row.mEnvironment == env) {
                return true;
            }
            continue;
        }
        // An unfinished level of this kind does not block the way; the walk goes on to the next
        // environment.
        if (isWiiDSLevel(level)) {
            continue;
        }
        return row.mEnvironment == env;
    }
    // Reached when no row blocks, as with everything finished or with an empty level table.
    return true;
}

bool CGame::isEnvironmentAccessibleToAnyPlayers(int env) const {
    int first = getNextActivePlayerInfoIndex(-1);
    if (first < 0) {
        return false;
    }
    for (int step = 0; step < kPlayerCount; ++step) {
        // Wraps round from the first active slot, so all slots are visited once; empty ones are
        // passed over by their icon.
        int slot = (first + step) % kPlayerCount;
        if (mCurrentPlayerInfo[slot].mIcon != 0 && isEnvironmentAccessibleToPlayer(env, slot)) {
            return true;
        }
    }
    return false;
}

bool CGame::isLastLevelPeriod() const {
    int level = mCurrentLevelIndex;
    return level >= 0 && level < levelCount() && ourLevelTable.row(level).mNameStringId == kLastPeriodNameId;
}

bool CGame::isInPartyPlayLevel(int level) const {
    // Without the hook no level counts as a boss level, and the answer is true for every number.
    return !(ourLevelTable.isBossLevel && ourLevelTable.isBossLevel(level));
}
