// Members of String and Vector (see kelvo_builtins.h). The object of a member is a pointer
// to the variable; a null object gives the default result and raises nothing.
#include "engine/script/kelvo_builtins.h"

#include "engine/script/kelvo.h"
#include "engine/script/kelvo_native.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// The characters of the String variable the object points at; null for a null object.
const char* objectText(void* block, int offset) {
    // The block holds the address of the String variable. The variable itself then serves as a
    // block whose String sits at offset 0.
    void* variable = kelvoArgVariable(block, offset, 4);
    return variable ? kelvoArgString(variable, 0) : nullptr;
}

// String::substring: a negative start becomes 0, the run is cut at the end of the text.
void setSubstring(void* block, const char* text, int start, int run) {
    int length = text ? int(std::strlen(text)) : 0;
    if (start < 0) {
        start = 0;
    }
    // Added in 64 bits, as both numbers come from the script. "kelvo" with start 3 and run 10
    // gives run 2; start 7 gives run -2, which the next test turns into the default result.
    if (int64_t(start) + run > length) {
        run = length - start;
    }
    if (!text || run <= 0) {
        kelvoSetString(block, 0, nullptr);
        return;
    }
    // The length goes along because the source text carries on after the run.
    kelvoStringSetTextLength(kelvoSlot(block, 0), text + start, run);
}

// Resolves all 12 bytes, so the callers may copy the three floats in one go.
float* objectVector(void* block, int offset) {
    return static_cast<float*>(kelvoArgVariable(block, offset, 12));
}

} // namespace

// The result takes offset 0, so the object pointer follows at 4 and the arguments start at 8.
void String_length_proxy(void* block) {
    const char* text = objectText(block, 4);
    kelvoSetInt(block, 0, text ? int(std::strlen(text)) : 0);
}

void String_getCharacter_proxy(void* block) {
    setSubstring(block, objectText(block, 4), kelvoArgInt(block, 8), 1);
}

void String_substring_proxy(void* block) {
    setSubstring(block, objectText(block, 4), kelvoArgInt(block, 8), kelvoArgInt(block, 12));
}

void String_left_proxy(void* block) {
    const int n = kelvoArgInt(block, 8);
    // With n of 0 or less the object is not even looked up.
    setSubstring(block, n > 0 ? objectText(block, 4) : nullptr, 0, n);
}

void String_right_proxy(void* block) {
    const char* text = objectText(block, 4);
    const int n = kelvoArgInt(block, 8);
    if (!text || n <= 0) {
        kelvoSetString(block, 0, nullptr);
        return;
    }
    const int length = int(std::strlen(text));
    // A suffix ends at the text's own terminator: "kelvo" with n 2 starts at text + 3. With n of 5
    // or more the whole text is returned.
    kelvoSetString(block, 0, n < length ? text + length - n : text);
}

void String_atoi_proxy(void* block) {
    const char* text = objectText(block, 4);
    kelvoSetInt(block, 0, text ? std::atoi(text) : 0);
}

void String_atof_proxy(void* block) {
    const char* text = objectText(block, 4);
    kelvoSetFloat(block, 0, text ? float(std::atof(text)) : 0.0f);
}

// There is no result slot, so the object pointer is at offset 0.
void Vector_zero_proxy(void* block) {
    float* v = objectVector(block, 0);
    if (v) {
        const float zero[3] = {0.0f, 0.0f, 0.0f};
        std::memcpy(v, zero, 12);
    }
}

void Vector_length_proxy(void* block) {
    float* p = objectVector(block, 4);
    float length = 0.0f;
    if (p) {
        float v[3];
        // Copied out because an address from a script need not be aligned for floats.
        std::memcpy(v, p, 12);
        length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    }
    kelvoSetFloat(block, 0, length);
}

void Vector_normalize_proxy(void* block) {
    float* p = objectVector(block, 0);
    if (!p) {
        return;
    }
    float v[3];
    std::memcpy(v, p, 12);
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // A zero or NaN length leaves the vector as it was. {3, 4, 0} has length 5 and becomes {0.6,
    // 0.8, 0}.
    if (length > 0.0f) {
        const float scale = 1.0f / length;
        for (float& c : v) {
            c *= scale;
        }
        std::memcpy(p, v, 12);
    }
}

void kelvoExportBuiltinMembers() {
    KelvoVirtualMachine::exportNativeFunction("String", "int length()", String_length_proxy);
    KelvoVirtualMachine::exportNativeFunction("String", "String getCharacter(int N)", String_getCharacter_proxy);
    KelvoVirtualMachine::exportNativeFunction("String", "String substring(int start, int run)", String_substring_proxy);
    KelvoVirtualMachine::exportNativeFunction("String", "String left(int n)", String_left_proxy);
    KelvoVirtualMachine::exportNativeFunction("String", "String right(int n)", String_right_proxy);
    KelvoVirtualMachine::exportNativeFunction("String", "int atoi()", String_atoi_proxy);
    KelvoVirtualMachine::exportNativeFunction("String", "float atof()", String_atof_proxy);

    // The class comes before the members that name it; its 12 bytes cover the offsets 0, 4 and 8.
    KelvoVirtualMachine::exportClass("Vector", nullptr, 12);
    KelvoVirtualMachine::exportMemberVariable("Vector", "float x", 0);
    KelvoVirtualMachine::exportMemberVariable("Vector", "float y", 4);
    KelvoVirtualMachine::exportMemberVariable("Vector", "float z", 8);
    KelvoVirtualMachine::exportNativeFunction("Vector", "void zero()", Vector_zero_proxy);
    KelvoVirtualMachine::exportNativeFunction("Vector", "float length()", Vector_length_proxy);
    KelvoVirtualMachine::exportNativeFunction("Vector", "void normalize()", Vector_normalize_proxy);
}
