// Level and section files through CWriter (see level_file_writer.h).
#include "tools/content/level_file_writer.h"

#include "engine/files/stream/stream_memory.h"
#include "engine/files/text/writer.h"
#include "engine/ground/strings/kstring.h"

// Builds a level or section file in memory by forwarding each call to one engine text writer over
// one memory stream. Output follows call order, and blocks opened by hand must be closed by hand,
// while the whole-block calls open and close their own. Each write result passes through a shared
// check that keeps the first failure, so calls can be chained and the outcome read once at the
// end.
struct CLevelFileWriter::SState {
    COutStreamMemory out;
    // Must stay below `out`: members are initialised in declaration order, and the writer is bound
    // to that stream.
    CWriter writer{out};
    String err;
};

CLevelFileWriter::CLevelFileWriter() : mState(new SState) {}

// The state type is complete only in this file, so the delete has to be here. Copying is disabled
// in the class, which leaves this object the sole owner.
CLevelFileWriter::~CLevelFileWriter() {
    delete mState;
}

// Only the first failure is kept, since later ones may just follow from it. Writing goes on
// regardless. The ": " makes the message non-empty even when the writer gave none, and ok() relies
// on that.
void CLevelFileWriter::check(bool written, const char* what) {
    if (!written && mError.empty()) {
        mError = std::string(what) + ": " + static_cast<const char*>(mState->err);
    }
}

CLevelFileWriter& CLevelFileWriter::version(int version) {
    return property("version", std::to_string(version));
}

CLevelFileWriter& CLevelFileWriter::setFilename(const std::string& set) {
    return property("set-filename", set);
}

// Tag and value are passed as C strings, so each ends at its first zero byte.
CLevelFileWriter& CLevelFileWriter::property(const std::string& tag, const std::string& value) {
    String text;
    text = value.c_str();
    check(mState->writer.write_String(tag.c_str(), &text, mState->err), tag.c_str());
    return *this;
}

void CLevelFileWriter::writeBlock(const std::string& tag, const Pairs& properties) {
    check(mState->writer.beginBlock(tag.c_str(), mState->err), tag.c_str());
    for (const auto& [name, value] : properties) {
        property(name, value);
    }
    check(mState->writer.endBlock(mState->err), tag.c_str());
}

CLevelFileWriter& CLevelFileWriter::block(const std::string& tag, const Pairs& properties) {
    writeBlock(tag, properties);
    return *this;
}

CLevelFileWriter& CLevelFileWriter::beginBlock(const std::string& tag) {
    check(mState->writer.beginBlock(tag.c_str(), mState->err), tag.c_str());
    return *this;
}

CLevelFileWriter& CLevelFileWriter::endBlock() {
    check(mState->writer.endBlock(mState->err), "end of block");
    return *this;
}

void CLevelFileWriter::writeNamedBlocks(const char* tag, const std::vector<std::pair<std::string, Pairs>>& blocks) {
    check(mState->writer.beginBlock(tag, mState->err), tag);
    for (const auto& [name, properties] : blocks) {
        writeBlock(name, properties);
    }
    check(mState->writer.endBlock(mState->err), tag);
}

CLevelFileWriter& CLevelFileWriter::actors(const std::vector<std::pair<std::string, Pairs>>& actorBlocks) {
    writeNamedBlocks("actors", actorBlocks);
    return *this;
}

// Recurses once per nesting level, closing each inner block before the properties after it are
// written.
void CLevelFileWriter::writeNested(const SBlock& block) {
    check(mState->writer.beginBlock(block.tag.c_str(), mState->err), block.tag.c_str());
    for (const auto& [name, value] : block.properties) {
        property(name, value);
    }
    for (const SBlock& inner : block.blocks) {
        writeNested(inner);
    }
    for (const auto& [name, value] : block.propertiesAfter) {
        property(name, value);
    }
    check(mState->writer.endBlock(mState->err), block.tag.c_str());
}

CLevelFileWriter& CLevelFileWriter::actorBlocks(const std::vector<SBlock>& blocks) {
    check(mState->writer.beginBlock("actors", mState->err), "actors");
    for (const SBlock& actor : blocks) {
        writeNested(actor);
    }
    check(mState->writer.endBlock(mState->err), "actors");
    return *this;
}

CLevelFileWriter& CLevelFileWriter::block(const SBlock& nested) {
    writeNested(nested);
    return *this;
}

CLevelFileWriter& CLevelFileWriter::cinemats(const std::vector<std::pair<std::string, Pairs>>& cinematBlocks) {
    writeNamedBlocks("cinemats", cinematBlocks);
    return *this;
}

CLevelFileWriter&
CLevelFileWriter::groups(const std::vector<std::pair<std::string, std::vector<std::string>>>& groups) {
    check(mState->writer.beginBlock("actor-groups", mState->err), "actor-groups");
    for (const auto& [name, members] : groups) {
        // A multi-line value: the writer encodes the line feeds as separate lines.
        COutStream* value = mState->writer.beginProperty(name.c_str(), mState->err);
        check(value != nullptr, name.c_str());
        // No property was opened, so there is none to end; the group is skipped and the next one
        // tried.
        if (!value) {
            continue;
        }
        for (size_t i = 0; i < members.size(); ++i) {
            // Line feeds go between members, not after the last: {"a", "b"} becomes "a\nb".
            const std::string line = members[i] + (i + 1 < members.size() ? "\n" : "");
            value->write(line.data(), int(line.size()));
        }
        check(mState->writer.endProperty(mState->err), name.c_str());
    }
    check(mState->writer.endBlock(mState->err), "actor-groups");
    return *this;
}

// Copies the stream afresh on each call into the same string, so a reference from an earlier call
// shows the newer text.
const std::string& CLevelFileWriter::text() const {
    mText.assign(reinterpret_cast<const char*>(mState->out.getBuffer()), size_t(mState->out.getLength()));
    return mText;
}

CLevelFileWriter::SBlock splinePathKeys(const std::vector<CLevelFileWriter::Pairs>& keys, int keyCount) {
    CLevelFileWriter::SBlock block;
    block.tag = "Keys";
    // Any count from 0 up is written as given, even if it differs from the blocks that follow.
    // With three keys, -1 gives 3 and 5 stays 5.
    block.properties.emplace_back("KeyCount", std::to_string(keyCount < 0 ? int(keys.size()) : keyCount));
    for (size_t i = 0; i < keys.size(); ++i) {
        block.blocks.push_back({"Key_" + std::to_string(i), keys[i], {}, {}});
    }
    return block;
}
