// An entity's level text in a test (see entity_text.h).
#include "tests/support/entity_text.h"

#include "engine/actors/entity.h"
#include "engine/files/stream/stream_memory.h"
#include "engine/files/text/reader.h"
#include "engine/files/text/writer.h"
#include "engine/ground/strings/kstring.h"

#include <gtest/gtest.h>

// Passes an entity through the text writer and reader over memory streams, so no file is involved.
// Block faults fail the running test through gtest, while the entity's own failure comes back in
// the returned string.
std::string writeEntityText(CEntity& entity) {
    COutStreamMemory out;
    String error;
    bool ok;
    {
        CWriter writer(out);
        EXPECT_TRUE(writer.beginBlock("actor", error));
        ok = entity.writeText(writer, error);
        // A separate string keeps the entity's message in error from being touched by the closing.
        String closeError;
        EXPECT_TRUE(writer.endBlock(closeError));
    }
    if (!ok) {
        return std::string("error: ") + static_cast<const char*>(error);
    }
    return std::string(reinterpret_cast<const char*>(out.getBuffer()), size_t(out.getLength()));
}

std::string readEntityText(CEntity& entity, const std::string& text) {
    CInStreamMemory in(text.data(), int(text.size()));
    CReader reader(in);
    String error;
    // The chain stops at the first failing step, so error holds that step's message.
    if (!reader.beginBlock(nullptr, error) || !entity.readText(reader, error) || !reader.endBlock(error)) {
        return static_cast<const char*>(error);
    }
    return "";
}
