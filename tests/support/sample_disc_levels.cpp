// A written sample disc's level table as the runs reach its levels (see sample_disc_levels.h).
#include "tests/support/sample_disc_levels.h"

#include "tools/content/save_file_writer.h"

#include <fstream>
#include <iterator>
#include <vector>

namespace {

// The rows of the level table: the count byte, then rows of 179 bytes, the file name NUL-padded
// to 48 bytes and the name key to 128, then game type, environment and the race flag
// (tools/content/level_table_writer.h).
struct SDiscLevelRow {
    std::string fileName;
    int environment;
    bool race;
};

// Reads the whole table into memory. A file that doesn't open gives an empty string, hence a count
// of 0 and no rows.
std::vector<SDiscLevelRow> discLevelRows(const std::string& disc) {
    std::ifstream in(disc + "/data/levelprops.dat", std::ios::binary);
    const std::string table((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    constexpr size_t kRow = 179, kFileField = 48, kEnvironment = 48 + 128 + 1;
    // Through unsigned char, so that a count above 127 doesn't turn negative.
    const int count = table.empty() ? 0 : int(static_cast<unsigned char>(table[0]));
    std::vector<SDiscLevelRow> rows;
    // Stops at the first row that isn't wholly in the file, whatever the count says. With a count
    // of 3 and 400 bytes, the rows end at 180, 359 and 538, so two are read.
    for (int row = 0; row < count && 1 + (size_t(row) + 1) * kRow <= table.size(); ++row) {
        const size_t at = 1 + size_t(row) * kRow;
        const std::string field = table.substr(at, kFileField);
        // A name that fills its field has no NUL: find then gives npos and substr keeps all 48
        // bytes.
        rows.push_back({field.substr(0, field.find('\0')), static_cast<unsigned char>(table[at + kEnvironment]),
                        table[at + kEnvironment + 1] != 0});
    }
    return rows;
}

} // namespace

int discLevelIndex(const std::string& disc, const std::string& fileName) {
    const std::vector<SDiscLevelRow> rows = discLevelRows(disc);
    for (size_t row = 0; row < rows.size(); ++row) {
        if (rows[row].fileName == fileName) {
            return int(row);
        }
    }
    return -1;
}

int discLevelListSlot(const std::string& disc, const std::string& fileName) {
    const std::vector<SDiscLevelRow> rows = discLevelRows(disc);
    // An index into rows, as both calls read the same file in the same order.
    const int level = discLevelIndex(disc, fileName);
    if (level < 0) {
        return -1;
    }
    int slot = 0;
    for (int row = 0; row < level; ++row) {
        const SDiscLevelRow& r = rows[size_t(row)];
        // Environments 1, 2, 1 (a race) and 1 put row 3 in slot 1: only row 0 counts before it.
        slot += r.environment == rows[size_t(level)].environment && !r.race ? 1 : 0;
    }
    return slot;
}

std::map<std::string, std::string> consolePlayedUpTo(int level, bool handheldUnlocked) {
    SPayloadFields payload;
    payload.settingA = 10;
    payload.settingB = 10;
    payload.handheldUnlocked = handheldUnlocked ? 1 : 0;
    payload.profiles[0].icon = 1;
    payload.profiles[0].lastLevel = level;
    // Level 3 marks rows 0, 1 and 2 as done; level 0 marks none.
    for (int done = 0; done < level; ++done) {
        payload.profiles[0].levelsDone.push_back(done);
    }
    SSaveFileFields header;
    header.title = header.secondLine = header.description = "Velbin";
    return {{"Velbin", makeSaveFile(header, makeSavePayload(payload))}};
}

std::string fourNewProfiles(int level) {
    SPayloadFields payload;
    payload.settingA = 10;
    payload.settingB = 10;
    for (int k = 0; k < 4; ++k) {
        // Pictures count from 1, profiles from 0. levelsDone isn't touched, so no level is added
        // as finished.
        payload.profiles[k].icon = uint8_t(k + 1);
        payload.profiles[k].lastLevel = level;
    }
    SSaveFileFields header;
    header.title = header.secondLine = header.description = "Velbin";
    return makeSaveFile(header, makeSavePayload(payload));
}
