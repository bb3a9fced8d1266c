// Subtitle set files for tests (see subtitle_writer.h).
#include "tests/support/subtitle_writer.h"

#include "tools/content/asset_dependency_writer.h"

#include <cstdint>

namespace {

void word(std::string& out, uint32_t v) {
    appendLittleEndianWord(out, v);
}

} // namespace

// The record count comes after the dependency list and before the first record, so a reader knows
// how many to take.
std::string makeSubtitleFile(const std::vector<SSubtitleRecord>& records, unsigned version,
                             const std::vector<std::string>& dependencies) {
    std::string out;
    word(out, version);
    appendDependencyList(out, dependencies);
    word(out, uint32_t(records.size()));
    for (const SSubtitleRecord& r : records) {
        out += r.tag;
        out += '\0';
        // Padding is measured from the start of the file. For a tag starting on a multiple of 4,
        // "ab" with its terminator fills 4 bytes and "abcd" fills 8.
        while (out.size() % 4 != 0) {
            out += '\0';
        }
        word(out, uint32_t(r.start));
        word(out, uint32_t(r.end));
    }
    return out;
}
