// The engine's thin calls over the console OS, on the ground floor so that every subsystem may
// use them: the region's language, the engine clock, the processor speed, mutex handles and
// threads, and calendar time.
#pragma once

#include "engine/ground/os/region.h"

#include <ctime>

extern int cpuSpeed; // processor clock in MHz, set by initInt

// ---- Language ----------------------------------------------------------------------------
// The engine language for the console's language setting, read once and cached.
int getInitialLanguage();
// The region table behind it: console language (SC_LANG_*) to engine language.
int engineLanguageForConsoleLanguage(int consoleLanguage, ERegion region);

// ---- Clock and processor -----------------------------------------------------------------
// Engine ticks: the time base / 51, exactly 1,179,648 per second on the host; the low 32 bits
// only, so the value wraps about every 61 minutes.
unsigned getTime();
void initInt(); // sets cpuSpeed
void killInt(); // nothing to undo

// ---- Output, mutexes, threads ------------------------------------------------------------
// osDebugPrint, where the debug channels end, lives with them in diagnostics/debug_print.h.

// Opaque handles to recursive console mutexes; created with operator new and never freed.
void* createMutex();
bool lockMutex(void* m); // always true
void unlockMutex(void* m);

void* getCurrentThread();
// Sleeps seconds × the time-base rate ticks; zero or negative sleeps nothing.
void sleepThread(double seconds);

// ---- Calendar ----------------------------------------------------------------------------
void getDateTime(std::tm* t);
