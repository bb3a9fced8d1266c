// Walking level text (see level_text.h).
#include "tools/mkdisc/level_text.h"

#include "engine/files/stream/stream_memory.h"
#include "engine/files/text/reader.h"
#include "engine/ground/strings/kstring.h"

#include <strings.h>

namespace {

// The line of the first character that is not white space at or after `at`: the line the item
// read from there starts on.
int levelTextLineAt(const std::string& text, size_t at) {
    // Skipping the white space first keeps an item from being reported on the line where the
    // previous one ended. In "a\n\n  b" with `at` 1, the skip stops at 5, two newlines lie before
    // it, and the result is 3.
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\r' || text[at] == '\n')) {
        ++at;
    }
    int line = 1;
    for (size_t i = 0; i < at && i < text.size(); ++i) {
        line += text[i] == '\n' ? 1 : 0;
    }
    return line;
}

// Trailing newlines, spaces and full stops go because callers put the reason inside parentheses:
// "bad tag.\n" becomes "bad tag". A null string gives an empty one.
std::string levelTextWhy(const String& why) {
    const char* text = why;
    std::string out = text ? text : "";
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ' || out.back() == '.')) {
        out.pop_back();
    }
    return out;
}

} // namespace

// Peeks at each item, then consumes it according to its kind, and stops at the first failure.
// Sections and the set name gathered before a failure stay in the result, so `ok` has to be
// checked first.
SLevelTextWalk walkLevelText(const std::string& text) {
    SLevelTextWalk walk;
    CInStreamMemory in(text.data(), int(text.size()));
    CReader reader(in);
    String tag, why;
    auto fail = [&](int at, const std::string& expected) {
        walk.line = levelTextLineAt(text, size_t(at));
        walk.expected = expected;
        return walk;
    };
    for (;;) {
        // Taken before the reader handles the item, since reading moves the stream and messages
        // need the item's start.
        const int at = in.tell();
        const int kind = reader.peek(tag, why);
        const int depth = reader.getDepth();
        const char* name = tag;
        if (kind == eReaderEndOfFile) {
            // An open block at the end is reported at the end of the text, naming the innermost
            // one (index `depth - 1`).
            if (depth != 0) {
                return fail(int(text.size()), "the end of block <" + std::string(reader.getBlockName(depth - 1)) +
                                                  "> before the end of the file");
            }
            walk.ok = true;
            return walk;
        }
        if (kind == eReaderBlockStart) {
            // Tested before the block is opened, so exactly `kReaderMaxDepth` blocks may be open
            // at once.
            if (depth >= kReaderMaxDepth) {
                return fail(at, "blocks nested at most " + std::to_string(kReaderMaxDepth) + " deep");
            }
            if (!reader.beginBlock(nullptr, why)) {
                return fail(at, "a block start (" + levelTextWhy(why) + ")");
            }
        } else if (kind == eReaderBlockEnd) {
            if (depth == 0) {
                return fail(at, "a block end only inside a block");
            }
            if (!reader.endBlock(why)) {
                return fail(at, "a block end (" + levelTextWhy(why) + ")");
            }
        } else if (kind == eReaderProperty) {
            const bool top = depth == 0;
            // Only properties directly inside an outermost "section-list" count; those in blocks
            // nested deeper take the generic branch below.
            const bool section = depth == 1 && strcasecmp(reader.getBlockName(0), "section-list") == 0;
            if (top && strcasecmp(name, "version") == 0) {
                int version = 0;
                // Both bounds are inclusive, and an unreadable number gets the same message as one
                // out of range.
                if (!reader.read_int(nullptr, &version, why) || version < kLevelTextOldestVersion ||
                    version > kLevelTextLatestVersion) {
                    return fail(at, "a level version from " + std::to_string(kLevelTextOldestVersion) + " to " +
                                        std::to_string(kLevelTextLatestVersion));
                }
            } else if ((top && strcasecmp(name, "set-filename") == 0) || section) {
                String value;
                if (!reader.read_String(nullptr, &value, why)) {
                    return fail(at, "a name (" + levelTextWhy(why) + ")");
                }
                const std::string named = static_cast<const char*>(value);
                // Inside the list the property's own name is ignored and its value is the section.
                // Order and duplicates are kept, whereas a repeated "set-filename" overwrites the
                // earlier one.
                if (section) {
                    walk.sections.emplace_back(named, levelTextLineAt(text, size_t(at)));
                } else {
                    walk.setName = named;
                    walk.setLine = levelTextLineAt(text, size_t(at));
                }
            } else {
                // Beginning and ending the property without reading its value moves the reader on
                // to the next item.
                if (!reader.beginProperty(why) || !reader.endProperty(why)) {
                    return fail(at, "a property (" + levelTextWhy(why) + ")");
                }
            }
        } else {
            return fail(at, "a block start, a block end or a \"name = value\" line (" + levelTextWhy(why) + ")");
        }
    }
}
