// Program settings: "--name=value" words on the command line, with defaults that make a bare
// run work. They are readable before main runs (the memory banks are mapped by the first
// static allocation), so the table is parsed from /proc/self/cmdline on first use and again,
// with errors reported, from argv by the entry point. Nothing here allocates.
#pragma once

// One known setting. Platform libraries add their rows to the table in settings.cpp.
struct SPlatformSetting {
    const char* name;         // without the leading "--"
    const char* defaultValue; // null: no value unless given
    const char* help;
};

// Parses argv against the table. On a malformed or unknown word, writes a message into
// `error` (bounded by `errorSize`) and returns false; the entry point then exits with status 2.
bool PlatformParseSettings(int argc, const char* const* argv, char* error, int errorSize);

// The value of a setting: the one given on the command line, else its default, else null.
const char* PlatformGetSetting(const char* name);

// Typed readers; `ok` (when given) is cleared when the text is not a number.
long long PlatformGetSettingInt(const char* name, long long fallback, bool* ok = nullptr);
bool PlatformSettingIs(const char* name, const char* value);

// Tests override single settings; a null value removes the override.
void PlatformOverrideSetting(const char* name, const char* value);

// Writes the table with defaults and help to standard output ("--help").
void PlatformPrintSettingsHelp();
