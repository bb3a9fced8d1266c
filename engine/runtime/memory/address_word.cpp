// Checked conversion of engine addresses to 32-bit words (see address_word.h).
#include "engine/runtime/memory/address_word.h"

#include "engine/runtime/diagnostics/fatal.h"

uint32_t addressToWord(const void* p) {
    uintptr_t address = reinterpret_cast<uintptr_t>(p);
    if (address > 0xFFFFFFFFu) {
        GTFO("Address %p does not fit in 32 bits", p);
    }
    return uint32_t(address);
}
