// Program settings: "--name=value" words on the command line, with defaults that make a bare
// run work. They are readable before main runs (the memory banks are mapped by the first
// static allocation), so the table is parsed from /proc/self/cmdline on first use and again,
// with errors reported, from argv by the entry point. Nothing here allocates.
#pragma once

// What a setting's value must be. A given value is checked when it is parsed; a default is
// trusted.
enum EPlatformSettingForm {
    ePlatformSettingFlag,      // no value ("--help")
    ePlatformSettingNumber,    // a whole number from min to max: decimal, 0x hex or 0 octal, no sign
    ePlatformSettingChoice,    // one of the words in `choices`
    ePlatformSettingDirectory, // an existing directory
    ePlatformSettingOutputDir, // a directory, made when missing: not a file
    ePlatformSettingInputFile, // an existing regular file that can be read
    ePlatformSettingOutputFile // a file that can be written: an existing one, or a new one in an existing directory
};

// One known setting. Platform libraries add their rows to the table in settings.cpp.
struct SPlatformSetting {
    const char* name;         // without the leading "--"
    const char* defaultValue; // null: no value unless given
    const char* help;
    EPlatformSettingForm form;
    unsigned long long min; // numbers only (0 otherwise)
    unsigned long long max;
    const char* const* choices; // choices only: null-terminated
};

// Parses argv against the table. On a malformed or unknown word, or a value out of its
// setting's range or form, writes a message that quotes the word or value into `error`
// (bounded by `errorSize`) and returns false; the entry point then exits with status 2.
bool PlatformParseSettings(int argc, const char* const* argv, char* error, int errorSize);

// Checks the current value of one setting as the parser does (for settings read before the
// entry point has parsed the command line); false with the same message.
bool PlatformCheckSetting(const char* name, char* error, int errorSize);

// Reports a settings error on standard error the way the entry point does and ends the
// program with status 2.
[[noreturn]] void PlatformExitWithSettingsError(const char* error);

// The value of a setting: the one given on the command line, else its default, else null.
const char* PlatformGetSetting(const char* name);

// Typed readers; `ok` (when given) is cleared when the text is not a number, or not one in the
// range of a number setting (only an override can hold such a value).
long long PlatformGetSettingInt(const char* name, long long fallback, bool* ok = nullptr);
bool PlatformSettingIs(const char* name, const char* value);

// Tests override single settings; a null value removes the override.
void PlatformOverrideSetting(const char* name, const char* value);

// Writes the table with defaults and help to standard output ("--help").
void PlatformPrintSettingsHelp();
