// Checked conversion of engine addresses to 32-bit words (see address_word.h).
#include "engine/ground/memory/address_word.h"

#include "engine/ground/diagnostics/fatal.h"

void addressDoesNotFitWord(const void* p) {
    GTFO("Address %p does not fit in 32 bits", p);
}
