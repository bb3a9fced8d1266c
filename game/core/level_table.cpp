// The level table (see level_table.h).
#include "game/core/level_table.h"

#include "engine/files/stream/stream_file.h"
#include "engine/game/game.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/strings/string_utils.h"
#include "game/core/velbin_game.h"

#include <cstring>

namespace Velbin {

// Other code keeps indices into this table as level numbers, so reloading it with the rows in
// another order changes what those numbers mean.
Array<LevelProperty> LevelProperties;

namespace {

constexpr int kFileNameBytes = 48;
constexpr int kNameKeyBytes = 128;
constexpr int kRecordBytes = kFileNameBytes + kNameKeyBytes + 3;
// The row's display name when its key is not in the language map.
constexpr int kUnknownNameStringId = 5;

// Indexed by EShape from star to heart. eShapeNone is one past the end, so GetShapeColor tests the
// range before it reads.
constexpr uint32_t kShapeColors[] = {0xFFFFDA59u, 0xFF8CDC64u, 0xFF6EAAD2u, 0xFFD64634u, 0xFFF099AFu};
constexpr uint32_t kNoShapeColor = 0xFFFFFFFFu;

// A text field of the record, always terminated: the last byte of a full field gives way.
void copyField(char* out, const unsigned char* in, int bytes) {
    std::memcpy(out, in, size_t(bytes));
    // A 48-character file name without a terminator therefore loses its last character.
    out[bytes - 1] = 0;
}

void readRow(const unsigned char* record, LevelProperty& row) {
    copyField(row.mFileName, record, kFileNameBytes);
    copyField(row.mNameStringKey, record + kFileNameBytes, kNameKeyBytes);
    // The id is looked up once, at load, so the language map must already be filled; otherwise the
    // rows end up with the fallback id.
    row.mNameStringID = Text.searchForStrId(row.mNameStringKey);
    if (row.mNameStringID == -1) {
        debugPrintf("%s failed finding string ID %s or the LevelProps.dat is corrupt\n", row.mFileName,
                    row.mNameStringKey);
        // The fallback keeps -1 out of the table, leaving that value to mean an index outside it.
        row.mNameStringID = kUnknownNameStringId;
    }
    const unsigned char* tail = record + kFileNameBytes + kNameKeyBytes;
    row.mGameType = EGameType(tail[0]);
    row.mEnvType = EEnvironmentType(tail[1]);
    row.mIsLMPRLevel = tail[2] != 0;
}

int tableCount() {
    return LevelProperties.mCount;
}

SLevelTableRow tableRow(int level) {
    const LevelProperty& p = LevelProperties[level];
    return SLevelTableRow{p.mNameStringID, p.mEnvType, static_cast<unsigned char>(p.mIsLMPRLevel ? 1 : 0)};
}

} // namespace

uint32_t GetShapeColor(EShape shape) {
    return shape >= eShapeStar && shape < eShapeNone ? kShapeColors[shape] : kNoShapeColor;
}

void LoadLevelProperties() {
    // Emptying comes first, so a second load replaces the rows instead of adding to them, and a
    // failed open leaves none.
    LevelProperties.n(0);
    CInStreamFile file;
    if (!file.open("data", "levelprops.dat", eFileModeBinary)) {
        return;
    }
    // Every read is checked: a file shorter than its count keeps the rows read whole.
    unsigned char count = 0;
    if (file.read(&count, 1) == 1) {
        unsigned char record[kRecordBytes];
        // A row is added only after its 179 bytes have arrived. With a count of 3 in a 400-byte
        // file, two records fit after the count byte and the remaining 41 bytes give no row.
        for (int i = 0; i < count && file.read(record, kRecordBytes) == kRecordBytes; ++i) {
            readRow(record, LevelProperties.add());
        }
        unsigned char trailing;
        file.read(&trailing, 1);
    }
    file.close();
}

int GetIdxOfLevelWithFilename(const char* name) {
    // The search runs in table order, so of two rows with the same file name the later one is
    // never found.
    for (int i = 0; i < LevelProperties.mCount; ++i) {
        if (__kav_stricmp(LevelProperties[i].mFileName, name) == 0) {
            return i;
        }
    }
    return -1;
}

int GetIdxOfFirstLevelOfGameType(EGameType type) {
    for (int i = 0; i < LevelProperties.mCount; ++i) {
        if (LevelProperties[i].mGameType == type) {
            return i;
        }
    }
    return -1;
}

void installLevelTableHooks() {
    SLevelTableHooks hooks;
    // The hooks are functions that read the table when called, so they also follow a later load.
    // The row hook does not check its index, which must stay below the count.
    hooks.count = tableCount;
    hooks.row = tableRow;
    hooks.isBossLevel = isLevelABossLevel;
    setLevelTableHooks(hooks);
}

} // namespace Velbin
