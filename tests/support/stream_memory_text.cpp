// What a memory stream holds, as text (see stream_memory_text.h).
#include "tests/support/stream_memory_text.h"

#include "engine/files/stream/stream_memory.h"

std::string textOf(const COutStreamMemory& out) {
    return std::string(reinterpret_cast<const char*>(out.getBuffer()), size_t(out.getLength()));
}
