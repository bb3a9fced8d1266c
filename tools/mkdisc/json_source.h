// JSON sources read with every value checked: each read names the key path it reads, so a
// fault says which file, which key and what was expected there (CSourceError).
#pragma once

#include <cstddef>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

class CJsonValue {
  public:
    CJsonValue(const std::string& file, const std::string& path, const nlohmann::json& value)
        : mFile(file), mPath(path), mValue(value) {}

    // An object's key, which must be there; `what` says what it holds, for the message.
    CJsonValue at(const char* key, const char* what) const;
    bool has(const char* key) const;
    // An object's keys, in name order.
    std::vector<std::string> keys() const;
    // Where the value is in its file ("strings[3]"), for messages.
    const std::string& path() const { return mPath; }
    // Fails on any key of the object not in `keys` (a misspelt key would otherwise be ignored).
    void allowOnly(std::initializer_list<const char*> keys) const;
    void allowOnly(const std::vector<const char*>& keys) const;

    // The value's JSON kind, for sources where one key takes several forms.
    bool isNumber() const { return mValue.is_number(); }
    bool isText() const { return mValue.is_string(); }
    bool isList() const { return mValue.is_array(); }
    bool isObject() const { return mValue.is_object(); }

    int integer(long long min, long long max) const;
    float number() const;
    // An object's number under `key`, or `fallback` when the key is left out.
    float numberOr(const char* key, float fallback) const;
    bool boolean() const;
    // Printable ASCII text of at most `maxLength` characters.
    std::string text(size_t maxLength) const;
    // Text the game draws: the printable characters up to U+00FF its fonts hold, one byte each,
    // with line feeds and carriage returns; at most `maxLength` of them.
    std::string fontText(size_t maxLength) const;
    // One of `names`: its index.
    int choice(std::initializer_list<const char*> names) const;
    std::vector<CJsonValue> items(size_t maxCount) const;

    [[noreturn]] void fail(const std::string& expected) const;

  private:
    const std::string& mFile;
    std::string mPath;
    const nlohmann::json& mValue;
};

// Parses a source's text; a syntax fault names the line it is on. The document must outlive
// the values read from it.
nlohmann::json parseJsonSource(const std::string& file, const std::string& text);
