// Structured text: the input read as a tree of blocks and properties, each property's value
// put through every text conversion. A tree that reads whole is written again with the
// writer and must read back the same; a second walk skips what the first one read.
#include "engine/files/stream/stream_memory.h"
#include "engine/files/text/reader.h"
#include "engine/files/text/text_depot.h"
#include "engine/files/text/writer.h"
#include "engine/ground/math/vector.h"
#include "engine/ground/strings/kstring.h"
#include "tests/fuzz/fuzz_target.h"

#include <string>
#include <vector>

namespace {

// Bounds both walks. A tree that reaches this many items counts as not whole in readTree, so run
// does not write it back.
constexpr int kMaxItems = 4096;

// One step of the walk through the tree. The tree is kept as a flat list in reading order, with
// the nesting held by the start and end items: a block a holding x = 1 becomes start "a", property
// "x" with "1", end with no name.
struct SItem {
    int kind; // EReaderTag
    std::string name;
    std::string value;
    bool operator==(const SItem& o) const { return kind == o.kind && name == o.name && value == o.value; }
};

// Drains the stream until getChar returns a negative value. A zero byte is not an end, so values
// with embedded NULs are kept whole.
std::string readAll(CInStream& in) {
    std::string s;
    for (int c = in.getChar(); c >= 0; c = in.getChar()) {
        s += char(c);
    }
    return s;
}

// One conversion of a value, from its own copy.
template <class T> void readAs(const std::string& value, bool (*read)(CInStream&, T*, String&)) {
    CInStreamMemory in(value.data(), int(value.size()));
    T out;
    String err;
    // The result is ignored on purpose: a value may suit one type and not another, and either
    // answer is fine as long as the conversion returns.
    read(in, &out, err);
}

void convert(const std::string& value) {
    readAs<int>(value, CRWBase::readText_int);
    readAs<unsigned>(value, CRWBase::readText_unsigned);
    readAs<float>(value, CRWBase::readText_float);
    readAs<bool>(value, CRWBase::readText_bool);
    readAs<String>(value, CRWBase::readText_String);
    readAs<CTextDepotTag>(value, CRWBase::readText_CTextDepotTag);
    readAs<CVector>(value, CRWBase::readText_CVector);
    for (bool wrap : {false, true}) {
        CInStreamMemory in(value.data(), int(value.size()));
        CEulerAngles angles;
        String err;
        CRWBase::readText_CEulerAngles(in, &angles, err, wrap);
    }
    CInStreamMemory in(value.data(), int(value.size()));
    char text[16];
    String err;
    // An accepted string has to fit with its terminator, so at most 15 characters in the 16 byte
    // array.
    if (CRWBase::readText_cstring(in, text, int(sizeof(text)), err)) {
        FUZZ_CHECK(std::string(text).size() < sizeof(text));
    }
}

// The items of the text; false when the reader refuses it somewhere (items holds what came
// before). With convertValues, every value is converted too.
bool readTree(const std::string& text, std::vector<SItem>& items, bool convertValues) {
    CInStreamMemory stream(text.data(), int(text.size()));
    CReader reader(stream);
    String err;
    String tag;
    while (items.size() < size_t(kMaxItems)) {
        int kind = reader.peek(tag, err);
        const std::string name = static_cast<const char*>(tag);
        switch (kind) {
        case eReaderEndOfFile:
            // The end of the text is good only outside all blocks; a block left open makes the
            // tree not whole.
            return reader.getDepth() == 0;
        case eReaderBlockStart:
            if (!reader.beginBlock(nullptr, err)) {
                return false;
            }
            // Checked after the block is entered, so the reader itself must refuse the block that
            // would go one too deep. The writable function relies on this limit.
            FUZZ_CHECK(reader.getDepth() <= kReaderMaxDepth);
            items.push_back({kind, name, ""});
            break;
        case eReaderBlockEnd:
            if (!reader.endBlock(err)) {
                return false;
            }
            items.push_back({kind, "", ""});
            break;
        case eReaderProperty: {
            CInStream* value = reader.beginProperty(err);
            if (!value) {
                return false;
            }
            // The value is copied out while the property is still open; the stream belongs to the
            // reader and is not used after endProperty.
            items.push_back({kind, name, readAll(*value)});
            if (!reader.endProperty(err)) {
                return false;
            }
            // Conversions work on the stored copy after the property is closed, so they cannot
            // move the reader's position.
            if (convertValues) {
                convert(items.back().value);
            }
            break;
        }
        default:
            // Any other kind means that peek met something it could not read, and it must say
            // what.
            FUZZ_CHECK(err[0] != 0);
            return false;
        }
    }
    return false;
}

// Skips every other item instead of reading it.
void skipAlternately(const std::string& text) {
    CInStreamMemory stream(text.data(), int(text.size()));
    CReader reader(stream);
    String err;
    String tag;
    for (int i = 0; i < kMaxItems; ++i) {
        int kind = reader.peek(tag, err);
        if (kind == eReaderBlockEnd) {
            if (!reader.endBlock(err)) {
                return;
            }
        } else if (kind == eReaderBlockStart && i % 2 == 0) {
            // Here i counts steps, block ends included. A block that starts on an even step is
            // entered and one on an odd step is skipped; properties are skipped on both. In the
            // "nested" seed, a is entered at step 0 and b is skipped at step 1.
            if (!reader.beginBlock(nullptr, err)) {
                return;
            }
        } else if (kind == eReaderBlockStart || kind == eReaderProperty) {
            if (!reader.skip(err)) {
                return;
            }
        } else {
            return;
        }
    }
}

// The writer takes blocks 16 deep and a property inside 15.
bool writable(const std::vector<SItem>& items) {
    int depth = 0;
    for (const SItem& item : items) {
        depth += item.kind == eReaderBlockStart ? 1 : item.kind == eReaderBlockEnd ? -1 : 0;
        // Only properties need the test, since readTree has already held the blocks to
        // kReaderMaxDepth. A property directly inside the deepest allowed block can be read but
        // not written.
        if (item.kind == eReaderProperty && depth >= kReaderMaxDepth) {
            return false;
        }
    }
    return true;
}

std::string writeTree(const std::vector<SItem>& items) {
    COutStreamMemory out;
    String err;
    {
        // The writer lives in its own scope, so it is gone before the buffer is taken from the
        // stream below.
        CWriter writer(out);
        for (const SItem& item : items) {
            bool ok = true;
            if (item.kind == eReaderBlockStart) {
                ok = writer.beginBlock(item.name.c_str(), err);
            } else if (item.kind == eReaderBlockEnd) {
                ok = writer.endBlock(err);
            } else {
                COutStream* value = writer.beginProperty(item.name.c_str(), err);
                ok = value != nullptr;
                // An empty value is begun and ended with nothing written between, and must still
                // read back as an empty property.
                if (ok && !item.value.empty()) {
                    value->write(item.value.data(), int(item.value.size()));
                }
                ok = ok && writer.endProperty(err);
            }
            // The items came from a whole tree that passed writable, so the writer has no ground
            // to refuse one.
            FUZZ_CHECK(ok);
        }
    }
    // The length is given explicitly because the text may hold zero bytes, which would cut a plain
    // C string short.
    return std::string(reinterpret_cast<const char*>(out.getBuffer()), size_t(out.getLength()));
}

void run(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<SItem> items;
    bool whole = readTree(text, items, true);
    // Runs on refused input too, since skipping takes other paths through the reader than reading
    // does.
    skipAlternately(text);
    if (!whole || !writable(items)) {
        return;
    }
    const std::string written = writeTree(items);
    std::vector<SItem> again;
    FUZZ_CHECK(readTree(written, again, false));
    // Items are compared rather than text, because the writer may lay out spaces, quotes and
    // escapes differently from the input. Values are not converted again: equal ones would only
    // repeat the first pass.
    FUZZ_CHECK(again == items);
}

void seeds(FuzzSeeds& out) {
    out.push_back({"properties", "<world>\n"
                                 "\tversion = 3\n"
                                 "\t<actor>\n"
                                 "\t\tname = door \\\"main\\\"\n"
                                 "\t\tposition = 1.5, -2, 3e2\n"
                                 "\t\tangles = 90, 0, -180\n"
                                 "\t\tenabled = 1\n"
                                 "\t\ttag = \"  padded  \"\n"
                                 "\t\tempty = \"\"\n"
                                 "\t\tnotes = <\n"
                                 "\t\t\tfirst line\n"
                                 "\t\t\t\"\"\n"
                                 "\t\t\tthird \\< \\> \\= \\t \\/ \\\\\n"
                                 "\t\t>\n"
                                 "\t</actor>\n"
                                 "</world>\n"});
    out.push_back({"nested", "<a>\n<b>\n<c>\nx = <y>\n</c>\n</b>\n</a>\n"});
    out.push_back({"flat", "n = 5\nf = -0.25\ns = text with spaces  \r\n"});
}

const SFuzzTarget kTarget = {"reader", nullptr, run, seeds, nullptr, nullptr};
const CFuzzRegistration theRegistration(kTarget);

} // namespace
