// Checked reads of JSON sources (see json_source.h).
#include "tools/mkdisc/json_source.h"

#include "tools/mkdisc/source_error.h"

#include <algorithm>

namespace {

// Gives checked access to a parsed JSON document through small views, each made of a file name, a
// key path and a reference to one node. at() and items() step down to child views and extend the
// path, while the typed readers check the node's kind and limits before they return a plain value.
// Faults end in a thrown CSourceError that carries the file and the place. The views copy neither
// the document nor the file name, so both must outlive them.
const char* jsonKindOf(const nlohmann::json& value) {
    return value.type_name();
}

} // namespace

nlohmann::json parseJsonSource(const std::string& file, const std::string& text) {
    try {
        return nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error& e) {
        // The parser counts bytes from 1 and may point past the end of the text, so the position
        // is moved to count from 0 and held within the text. The test for 0 keeps the subtraction
        // from wrapping round. An error at byte 12 counts the line feeds among the first 11
        // characters.
        const size_t end = std::min(size_t(e.byte == 0 ? 0 : e.byte - 1), text.size());
        const long line = 1 + std::count(text.begin(), text.begin() + long(end), '\n');
        throw CSourceError(file, "line " + std::to_string(line), "well-formed JSON");
    }
}

void CJsonValue::fail(const std::string& expected) const {
    // An empty path is the root of the document, for which no key can be named.
    throw CSourceError(mFile, mPath.empty() ? "" : "key " + mPath, expected);
}

CJsonValue CJsonValue::at(const char* key, const char* what) const {
    if (!mValue.is_object()) {
        fail(std::string("an object, not ") + jsonKindOf(mValue));
    }
    const std::string path = mPath.empty() ? key : mPath + "." + key;
    auto it = mValue.find(key);
    if (it == mValue.end()) {
        throw CSourceError(mFile, "key " + path, std::string(what) + ", but the key is missing");
    }
    return CJsonValue(mFile, path, *it);
}

bool CJsonValue::has(const char* key) const {
    // A value that is not an object answers false instead of failing. A key holding null counts as
    // present.
    return mValue.is_object() && mValue.contains(key);
}

std::vector<std::string> CJsonValue::keys() const {
    if (!mValue.is_object()) {
        fail(std::string("an object, not ") + jsonKindOf(mValue));
    }
    std::vector<std::string> out;
    for (auto it = mValue.begin(); it != mValue.end(); ++it) {
        out.push_back(it.key());
    }
    return out;
}

void CJsonValue::allowOnly(std::initializer_list<const char*> keys) const {
    allowOnly(std::vector<const char*>(keys));
}

void CJsonValue::allowOnly(const std::vector<const char*>& keys) const {
    if (!mValue.is_object()) {
        fail(std::string("an object, not ") + jsonKindOf(mValue));
    }
    for (auto it = mValue.begin(); it != mValue.end(); ++it) {
        if (std::none_of(keys.begin(), keys.end(), [&](const char* k) { return it.key() == k; })) {
            std::string known;
            for (const char* k : keys) {
                known += known.empty() ? k : std::string(", ") + k;
            }
            // The message names the unexpected key itself, not the object that holds it.
            const std::string path = mPath.empty() ? it.key() : mPath + "." + it.key();
            throw CSourceError(mFile, "key " + path, "one of the keys " + known);
        }
    }
}

int CJsonValue::integer(long long min, long long max) const {
    // The kind is tested first, so the conversions run on whole numbers only. A number written as
    // 2.0 is a float to the parser and is refused.
    if (!mValue.is_number_integer() || mValue.get<long long>() < min || mValue.get<long long>() > max) {
        fail("a whole number from " + std::to_string(min) + " to " + std::to_string(max));
    }
    // The limits the caller gives must fit an int for this narrowing to keep the value.
    return int(mValue.get<long long>());
}

float CJsonValue::number() const {
    if (!mValue.is_number()) {
        fail(std::string("a number, not ") + jsonKindOf(mValue));
    }
    return mValue.get<float>();
}

float CJsonValue::numberOr(const char* key, float fallback) const {
    // The fallback covers a missing key only; a key with a value of the wrong kind still fails.
    return has(key) ? at(key, "").number() : fallback;
}

bool CJsonValue::boolean() const {
    if (!mValue.is_boolean()) {
        fail(std::string("true or false, not ") + jsonKindOf(mValue));
    }
    return mValue.get<bool>();
}

std::string CJsonValue::text(size_t maxLength) const {
    if (!mValue.is_string()) {
        fail(std::string("a text in quotes, not ") + jsonKindOf(mValue));
    }
    const std::string& s = mValue.get_ref<const std::string&>();
    // Where char is signed, bytes from 0x80 up are negative and caught by the first comparison;
    // where it is unsigned, the second one catches them. Tabs and line feeds are refused too.
    if (s.size() > maxLength || std::any_of(s.begin(), s.end(), [](char c) { return c < 0x20 || c > 0x7E; })) {
        fail("a text of at most " + std::to_string(maxLength) + " printable ASCII characters");
    }
    return s;
}

std::string CJsonValue::fontText(size_t maxLength) const {
    if (!mValue.is_string()) {
        fail(std::string("a text in quotes, not ") + jsonKindOf(mValue));
    }
    const std::string expected = "a text of at most " + std::to_string(maxLength) +
                                 " characters from U+0020 to U+007E and U+00A0 to U+00FF, line feeds and returns";
    // nlohmann-json has checked the UTF-8: a lead byte and its continuation bytes.
    const std::string& s = mValue.get_ref<const std::string&>();
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        unsigned code = c;
        if (c >= 0x80) {
            // Characters up to U+00FF need at most two bytes in UTF-8, with a lead byte no higher
            // than 0xC3. Longer sequences and higher leads lie outside the range.
            if ((c & 0xE0) != 0xC0 || c > 0xC3 || i + 1 >= s.size()) {
                fail(expected);
            }
            // Joins the low bits of both bytes and steps over the second: C3 A9 gives 0xC0 | 0x29
            // = 0xE9.
            code = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(s[++i]) & 0x3Fu);
        }
        if ((code < 0x20 && code != '\n' && code != '\r') || (code >= 0x7F && code < 0xA0)) {
            fail(expected);
        }
        out.push_back(char(code));
    }
    // Measured after decoding, so a two-byte character counts as one.
    if (out.size() > maxLength) {
        fail(expected);
    }
    return out;
}

int CJsonValue::choice(std::initializer_list<const char*> names) const {
    std::string known;
    for (const char* n : names) {
        known += known.empty() ? std::string("\"") + n + "\"" : std::string(", \"") + n + "\"";
    }
    if (mValue.is_string()) {
        int index = 0;
        for (const char* n : names) {
            if (mValue.get_ref<const std::string&>() == n) {
                return index;
            }
            ++index;
        }
    }
    // Reached for an unknown name and for a value that is not text. The comparison above is exact,
    // case included.
    fail("one of " + known);
}

std::vector<CJsonValue> CJsonValue::items(size_t maxCount) const {
    if (!mValue.is_array()) {
        fail(std::string("a list in brackets, not ") + jsonKindOf(mValue));
    }
    // Only the upper limit is checked here; callers that need an exact or least number test the
    // size of the result.
    if (mValue.size() > maxCount) {
        fail("at most " + std::to_string(maxCount) + " entries");
    }
    std::vector<CJsonValue> out;
    for (size_t i = 0; i < mValue.size(); ++i) {
        out.emplace_back(mFile, mPath + "[" + std::to_string(i) + "]", mValue[i]);
    }
    return out;
}
