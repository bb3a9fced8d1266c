// The fatal stop: the one way the engine stops on a condition it cannot recover from.
// Callers record their source file and line, then call reallyGTFO with a short title;
// the GTFO macro does both.
#pragma once

extern const char* gtfoSourceFile; // cut in place to its last path element by the stop
extern int gtfoSourceLine;
extern int gtfoCalled;           // non-zero while a stop is being handled (re-entry guard)
extern bool assumeGtfoIsBadDisk; // developer switch: present every stop as a damaged disc

// Builds the report, logs it, shows it and ends the program. A second stop during the first
// aborts at once.
[[noreturn]] void reallyGTFO(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The report text of the last stop (for the presentation hooks and tests).
const char* gtfoReportText();

// Presentation hooks filled by later parts of the engine: the debug-tools error box and the
// console's error screen. Both default to nothing; the stop then ends the process itself.
typedef void (*GTFOErrorDisplayHook)(const char* format, const char* report, const char* file, int line);
typedef void (*GTFOReportErrorHook)(const char* report, bool isDiscError);
void setGTFOErrorDisplayHook(GTFOErrorDisplayHook hook);
void setGTFOReportErrorHook(GTFOReportErrorHook hook);

// Translates the damaged-disc text. The message table installs its lookup here; until then
// (and without a table) the English key itself is shown, as a lookup of a missing key does.
typedef const char* (*GTFOMessageLookupHook)(const char* key);
void setGTFOMessageLookupHook(GTFOMessageLookupHook hook);

#define GTFO(...) (gtfoSourceFile = __FILE__, gtfoSourceLine = __LINE__, reallyGTFO(__VA_ARGS__))
