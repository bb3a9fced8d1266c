// The level table writer (see level_table_writer.h).
#include "tools/content/level_table_writer.h"

namespace {

constexpr size_t kFileNameBytes = 48;
constexpr size_t kNameKeyBytes = 128;

// The text padded with NULs to the field; unterminated, it is repeated to fill the field whole.
void appendField(std::string& out, const std::string& text, size_t bytes, bool unterminated) {
    std::string field = text.substr(0, bytes);
    if (unterminated) {
        const std::string fill = text.empty() ? std::string("x") : text;
        while (field.size() < bytes) {
            field += fill[field.size() % fill.size()];
        }
    }
    field.resize(bytes, '\0');
    out += field;
}

} // namespace

std::string makeLevelTable(const std::vector<SLevelTableRowSpec>& rows, const SLevelTableOptions& options) {
    std::string out;
    out += char(options.count >= 0 ? options.count : int(rows.size()));
    for (const SLevelTableRowSpec& row : rows) {
        appendField(out, row.fileName, kFileNameBytes, options.unterminated);
        appendField(out, row.nameKey, kNameKeyBytes, options.unterminated);
        out += char(row.gameType);
        out += char(row.environment);
        out += char(row.flag);
    }
    out += '\0'; // read and ignored
    if (options.cutAt >= 0 && size_t(options.cutAt) < out.size()) {
        out.resize(size_t(options.cutAt));
    }
    return out;
}

int levelTableRowOf(const std::string& table, const std::string& fileName) {
    constexpr size_t kRow = 179, kFileField = 48;
    const int count = table.empty() ? 0 : int(static_cast<unsigned char>(table[0]));
    for (int row = 0; row < count && 1 + (size_t(row) + 1) * kRow <= table.size(); ++row) {
        const std::string field = table.substr(1 + size_t(row) * kRow, kFileField);
        if (field.substr(0, field.find('\0')) == fileName) {
            return row;
        }
    }
    return -1;
}
