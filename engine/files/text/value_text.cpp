// The text forms of property values (see value_text.h).
#include "engine/files/text/value_text.h"

#include "engine/files/stream/stream.h"
#include "engine/files/text/text_depot.h"
#include "engine/ground/math/scalar_helpers.h"
#include "engine/ground/math/vector.h"
#include "engine/ground/strings/kstring.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Converts property values to and from one line of text. Every reader gets its line through
// readText_cstring(), which also decides what the end of the stream means, then parses it into
// locals. Numbers with a fraction are written through formatFloat() with two decimals, so reading
// a written value back can give a rounded one. Angles are radians in memory and degrees in the
// text. Failures are reported through err, and some writers set it while still returning true.
constexpr float kDegreesToRadians = 0.0174532924f;
constexpr float kRadiansToDegrees = 57.2957764f;
constexpr float kAngleLimit = 3.40282347e+38f;

// A float that may be stored and written: finite (a NaN fails every comparison).
bool isValidAngle(float a) {
    // The limit is the largest finite float, so both infinities fall outside it.
    return a >= -kAngleLimit && a <= kAngleLimit;
}
bool isValidComponent(float a) {
    return std::isfinite(a);
}

// Strings are written whole: the formatted output cuts a single conversion at 2,047 bytes.
bool writeWhole(COutStream& out, const char* text) {
    int n = int(std::strlen(text));
    return n == 0 || out.write(text, n) == n;
}

// Reads the three numbers of a vector or angle text; false unless all three are there.
bool readThreeFloats(CInStream& in, float v[3], String& err) {
    char text[kValueLineSize];
    if (!CRWBase::readText_cstring(in, text, sizeof(text), err)) {
        return false;
    }
    // The blank in the format matches any amount of space or none, so "1,2,3" and "1, 2, 3" both
    // read. A comma must directly follow its number: "1 , 2, 3" stops after the first. An empty
    // text, as at the end of the stream, fails here too.
    if (std::sscanf(text, "%f, %f, %f", &v[0], &v[1], &v[2]) != 3) {
        err = "Failed to read from input stream";
        return false;
    }
    return true;
}

void writeThreeFloats(COutStream& out, float a, float b, float c) {
    // Each number needs its own buffer, because formatFloat() returns the one it was given and the
    // three results are used in a single call.
    char x[kFormatFloatBufferSize], y[kFormatFloatBufferSize], z[kFormatFloatBufferSize];
    out.printf("%s, %s, %s", CRWBase::formatFloat(x, a, 2), CRWBase::formatFloat(y, b, 2),
               CRWBase::formatFloat(z, c, 2));
}

} // namespace

CRWBase::~CRWBase() {}

// Prints with a fixed number of decimals and then shortens the text in place. The buffer must hold
// kFormatFloatBufferSize bytes, and it is also the return value.
char* CRWBase::formatFloat(char* buffer, float value, int decimals) {
    std::snprintf(buffer, kFormatFloatBufferSize, "%.*f", decimals, double(value));
    int n = int(std::strlen(buffer));
    // Only a fraction has trailing zeros to drop ("100" printed without decimals stays).
    if (std::strchr(buffer, '.')) {
        // Drops one character per round from the end: "2.00" becomes "2.0", "2." and then "2",
        // where removing the point ends the loop. "1.50" stops at "1.5", as the 5 is neither a
        // zero nor a point.
        for (int i = 0; i < n - 1; i++) {
            int last = int(std::strlen(buffer)) - 1;
            if (buffer[last] == '0') {
                buffer[last] = 0;
                continue;
            }
            if (buffer[last] == '.') {
                buffer[last] = 0;
            }
            break;
        }
    }
    // A small negative number rounds to a signed zero: -0.001 prints as "-0.00", is cut to "-0"
    // and leaves here as "0".
    if (std::strcmp(buffer, "-0") == 0) {
        std::strcpy(buffer, "0");
    }
    return buffer;
}

bool CRWBase::readText_cstring(CInStream& in, char* out, int capacity, String& err) {
    // A stream already at its end is an empty value, not an error. String and tag readers thus
    // succeed with empty text, while the number readers fail when they parse it.
    if (in.eof() != 0) {
        if (capacity > 0) {
            out[0] = 0;
        }
        return true;
    }
    char line[kValueLineSize];
    int n = in.getLine(line, sizeof(line));
    if (n <= 0) {
        err = "Failed to read from input stream";
        return false;
    }
    // The terminator needs a byte of its own, so a buffer of 8 takes at most 7 characters. Longer
    // input is refused rather than cut, and out is left alone.
    if (n >= capacity) {
        err.printf("Input value is too long. %d characters allowed", capacity - 1);
        return false;
    }
    // The extra byte copies the terminator along with the text.
    std::memcpy(out, line, size_t(n) + 1);
    return true;
}

bool CRWBase::writeText_cstring(COutStream& out, const char* value, String& err) {
    if (!value) {
        err = "NULL string";
        return false;
    }
    writeWhole(out, value);
    return true;
}

bool CRWBase::readText_int(CInStream& in, int* out, String& err) {
    char text[kValueLineSize];
    if (!readText_cstring(in, text, sizeof(text), err)) {
        return false;
    }
    // Parsed into a local, so a failure leaves the caller's value as it was. Text after the number
    // is ignored: "3.7" gives 3.
    int v;
    if (std::sscanf(text, "%d", &v) != 1) {
        err = "Failed to parse input string";
        return false;
    }
    *out = v;
    return true;
}

bool CRWBase::writeText_int(COutStream& out, const int* value, String&) {
    out.printf("%d", *value);
    return true;
}

bool CRWBase::readText_unsigned(CInStream& in, unsigned int* out, String& err) {
    char text[kValueLineSize];
    if (!readText_cstring(in, text, sizeof(text), err)) {
        return false;
    }
    unsigned int v;
    if (std::sscanf(text, "%u", &v) != 1) {
        err = "Failed to parse input string";
        return false;
    }
    *out = v;
    return true;
}

bool CRWBase::writeText_unsigned(COutStream& out, const unsigned int* value, String&) {
    FastStringf text("%u", *value);
    out.printf("%s", static_cast<const char*>(text));
    return true;
}

bool CRWBase::readText_float(CInStream& in, float* out, String& err) {
    char text[kValueLineSize];
    if (!readText_cstring(in, text, sizeof(text), err)) {
        return false;
    }
    float v;
    if (std::sscanf(text, "%f", &v) != 1) {
        err = "Failed to read from input stream";
        return false;
    }
    *out = v;
    return true;
}

bool CRWBase::writeText_float(COutStream& out, const float* value, String&) {
    char text[kFormatFloatBufferSize];
    // Two decimals are kept, so 0.126 is written as "0.13" and 0.004 as "0".
    out.printf("%s", formatFloat(text, *value, 2));
    return true;
}

// Takes a number, not a word: "1" and "2" are true, "0" and "-1" are false, and "true" fails to
// parse.
bool CRWBase::readText_bool(CInStream& in, bool* out, String& err) {
    int v;
    if (!readText_int(in, &v, err)) {
        return false;
    }
    *out = v > 0;
    return true;
}

bool CRWBase::writeText_bool(COutStream& out, const bool* value, String&) {
    out.printf("%d", *value ? 1 : 0);
    return true;
}

bool CRWBase::readText_String(CInStream& in, String* out, String& err) {
    char text[kValueLineSize];
    if (!readText_cstring(in, text, sizeof(text), err)) {
        return false;
    }
    *out = text;
    return true;
}

bool CRWBase::writeText_String(COutStream& out, const String* value, String& err) {
    return writeText_cstring(out, *value, err);
}

bool CRWBase::readText_CTextDepotTag(CInStream& in, CTextDepotTag* out, String& err) {
    char text[kValueLineSize];
    if (!readText_cstring(in, text, sizeof(text), err)) {
        return false;
    }
    FastString tag;
    tag = text;
    // Only the tag comes from the stream; the display text is looked up at this point from the
    // databases listed then.
    out->importTextForTag(tag);
    return true;
}

bool CRWBase::writeText_CTextDepotTag(COutStream& out, const CTextDepotTag* value, String& err) {
    // The tag is written, not its text, so that reading it back does a fresh lookup.
    String tag = value->getTag();
    return writeText_cstring(out, tag, err);
}

bool CRWBase::readText_CVector(CInStream& in, CVector* out, String& err) {
    float v[3] = {0.0f, 0.0f, 0.0f};
    if (!readThreeFloats(in, v, err)) {
        return false;
    }
    // Reading three numbers is not enough, since %f also accepts "nan" and "inf". The check comes
    // before the stores, so a refused vector leaves out unchanged.
    if (!isValidComponent(v[0]) || !isValidComponent(v[1]) || !isValidComponent(v[2])) {
        err = "Invalid vector";
        return false;
    }
    out->x = v[0];
    out->y = v[1];
    out->z = v[2];
    return true;
}

bool CRWBase::writeText_CVector(COutStream& out, const CVector* value, String& err) {
    if (!isValidComponent(value->x) || !isValidComponent(value->y) || !isValidComponent(value->z)) {
        // Zeros are written in place of the bad value, so the output still holds three numbers
        // that readText_CVector() accepts. The result is true, and err is the only sign that the
        // value was replaced.
        writeThreeFloats(out, 0.0f, 0.0f, 0.0f);
        err = "Invalid vector - slammed to zero";
        return true;
    }
    writeThreeFloats(out, value->x, value->y, value->z);
    return true;
}

bool CRWBase::readText_CEulerAngles(CInStream& in, CEulerAngles* out, String& err, bool wrap) {
    float v[3]; // heading, pitch, bank in degrees
    if (!readThreeFloats(in, v, err)) {
        return false;
    }
    for (float& a : v) {
        // The conversion comes first because wrapPi() is given radians: a text value of 90 becomes
        // about 1.5708. Without wrap, whole turns are kept, so 720 stays about 12.566.
        a *= kDegreesToRadians;
        if (wrap) {
            a = wrapPi(a);
        }
    }
    out->heading = v[0];
    out->pitch = v[1];
    out->bank = v[2];
    if (!isValidAngle(v[0]) || !isValidAngle(v[1]) || !isValidAngle(v[2])) {
        err = "Invalid Euler Angles";
        return false;
    }
    return true;
}

bool CRWBase::writeText_CEulerAngles(COutStream& out, const CEulerAngles* value, String& err) {
    // Handled like a bad vector: one invalid angle turns all three into zeros, and the call
    // returns true with err set.
    if (!isValidAngle(value->heading) || !isValidAngle(value->pitch) || !isValidAngle(value->bank)) {
        writeThreeFloats(out, 0.0f, 0.0f, 0.0f);
        err = "Invalid Euler Angles - slammed to zero";
        return true;
    }
    // Rounding to two decimals happens in degrees: 1.5708 radians comes out as "90", and steps
    // finer than a hundredth of a degree are lost.
    writeThreeFloats(out, value->heading * kRadiansToDegrees, value->pitch * kRadiansToDegrees,
                     value->bank * kRadiansToDegrees);
    return true;
}
