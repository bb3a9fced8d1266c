// Message texts of the script machine (see kelvo_text.h).
#include "engine/entity/script/kelvo_text.h"

#include <cstdarg>
#include <cstdio>

void kelvoSetText(KelvoText& text, const char* format, ...) {
    char buffer[4096];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    text = buffer;
}
