// A console played before (see saved_profile.h).
#include "tests/support/saved_profile.h"

#include "tools/content/save_file_writer.h"

#include <fstream>
#include <iterator>

// Two independent helpers: one fills a payload and a header and has the content writers turn them
// into bytes, the other searches the disc's level table from its first row.
std::string savedUpToLevel(int level) {
    SPayloadFields payload;
    payload.settingA = 10;
    payload.settingB = 10;
    payload.profiles[0].icon = 1;
    payload.profiles[0].lastLevel = level;
    // Level 3 marks 0, 1 and 2 as done; level 0 marks none.
    for (int done = 0; done < level; ++done) {
        payload.profiles[0].levelsDone.push_back(done);
    }
    SSaveFileFields header;
    header.title = header.secondLine = header.description = "Velbin";
    return makeSaveFile(header, makeSavePayload(payload));
}

int levelTableRow(const std::filesystem::path& disc, const std::string& fileName) {
    // The table's count byte, then rows of 179 bytes, each starting with the level's file name
    // NUL-padded to 48 bytes (tools/content/level_table_writer.h).
    std::ifstream in(disc / "data" / "levelprops.dat", std::ios::binary);
    const std::string table((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    constexpr size_t kRow = 179, kFileField = 48;
    // Without the unsigned cast, counts above 127 would turn negative where char is signed.
    const int count = table.empty() ? 0 : int(static_cast<unsigned char>(table[0]));
    // A row counts only when wholly present: row 0 needs 1 + 179 = 180 bytes.
    for (int row = 0; row < count && 1 + (size_t(row) + 1) * kRow <= table.size(); ++row) {
        const std::string field = table.substr(1 + size_t(row) * kRow, kFileField);
        // A name filling all 48 bytes has no NUL; find then gives npos and the whole field is
        // compared.
        if (field.substr(0, field.find('\0')) == fileName) {
            return row;
        }
    }
    return -1;
}
