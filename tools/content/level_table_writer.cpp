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
