// Entities through the text form (see entity_text_io.h).
#include "tests/support/entity_text_io.h"

#include "engine/entity/entity.h"
#include "engine/files/stream/stream_memory.h"
#include "engine/files/strings/kstring.h"
#include "engine/files/text/reader.h"
#include "engine/files/text/writer.h"

// Carries one entity to and from block text in memory, reporting every fault it checks through the
// returned string and not through gtest. The text helper at the end builds input that the read
// function can take.
std::string writeEntityText(CEntity& entity) {
    COutStreamMemory out;
    String error;
    bool ok = true;
    {
        CWriter writer(out);
        String blockError;
        if (!writer.beginBlock("actor", blockError)) {
            return std::string("error: ") + static_cast<const char*>(blockError);
        }
        ok = entity.writeText(writer, error);
        // The block is closed even after a failed write, with blockError taking the message so
        // that the entity's own stays in error.
        writer.endBlock(blockError);
    }
    if (!ok) {
        return std::string("error: ") + static_cast<const char*>(error);
    }
    // The length is passed explicitly, so the copy does not depend on a terminating zero.
    return std::string(reinterpret_cast<const char*>(out.getBuffer()), size_t(out.getLength()));
}

std::string readEntityText(CEntity& entity, const std::string& text) {
    CInStreamMemory in(text.data(), int(text.size()));
    CReader reader(in);
    String error;
    if (!reader.beginBlock(nullptr, error) || !entity.readText(reader, error) || !reader.endBlock(error)) {
        return static_cast<const char*>(error);
    }
    return "";
}

std::string entityTextBlock(const std::string& lines) {
    return "<actor>\n" + lines + "</actor>\n";
}
