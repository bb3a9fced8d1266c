// The value text form of a texture handle (declared with the other forms in
// engine/files/text/value_text.h): its name, fewer than 64 characters; nothing is loaded.
#include "engine/files/stream/stream.h"
#include "engine/files/text/value_text.h"
#include "engine/ground/strings/kstring.h"
#include "engine/render/texture_struct.h"

#include <cstring>

bool CRWBase::readText_textureStruct(CInStream& in, textureStruct* out, String& err) {
    char text[kValueLineSize];
    if (!readText_cstring(in, text, sizeof(text), err)) {
        return false;
    }
    if (std::strlen(text) >= sizeof(out->name)) {
        err = "Filename is too long to be stored as a texture name";
        return false;
    }
    std::strcpy(out->name, text);
    return true;
}

bool CRWBase::writeText_textureStruct(COutStream& out, const textureStruct* value, String&) {
    out.printf("%s", value->name);
    return true;
}
