// Autorun mode: batch commands from "autorun.txt", one per line, stepped by the game loop (or
// by the batch driver between levels). Each step reopens the command file and skips the lines
// already consumed, so nothing but the line counter survives a level load. Commands are
// outside input: file names they give must be plain names, and are written only inside
// "automation"; their text reaches the log as an argument, never as a format.
#include "engine/files/archive/file_info.h"
#include "engine/files/stream/stream_file.h"
#include "engine/files/text/tweak_vars.h"
#include "engine/game/game_base.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/diagnostics/profile.h"
#include "engine/ground/memory/heap.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/string_utils.h"
#include "engine/ground/strings/strlist.h"
#include "engine/script/kelvo.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

// Runs a script of game commands over many calls. processAutorunFile first settles what the
// previous step left pending, a wait or a script thread, then reads lines until a command needs
// the caller or more time. parseBatchCommandLine splits a line into a command and two parallel
// lists, and executeAutorunCommand acts on them and answers with a code that picks the next state.
// The line counter, state, wait time and thread handle in CGameBase carry progress between calls;
// startAutorun sets the first two before stepping begins, and endAutorunMode resets them.
const char* const kAutorunFilename = "autorun.txt";
const char* const kAutorunLogFilename = "automation\\autorun.log";
const char* const kAutorunRecoveryLogFilename = "automation\\auto_recovery.log";
constexpr int kNameSize = 64;   // parameter names: 63 characters
constexpr int kValueSize = 268; // values: 267 characters

// Stops at the terminating zero as well, so it can be called on the end of a string.
const char* skipBlanks(const char* p) {
    while (*p == ' ' || *p == '\t') {
        ++p;
    }
    return p;
}

// Copies [from, to) trimmed into `out`; false when it does not fit in `size`.
bool copyTrimmed(const char* from, const char* to, char* out, int size) {
    // The cast matters: isspace is undefined for negative values, which a plain char may hold for
    // non-ASCII text.
    while (from < to && std::isspace(static_cast<unsigned char>(*from))) {
        ++from;
    }
    while (to > from && std::isspace(static_cast<unsigned char>(to[-1]))) {
        --to;
    }
    // The test is >= because the terminating zero needs a place too. On failure `out` is left
    // unwritten, so the caller must not read it. Empty text counts as a fit and gives "".
    if (to - from >= size) {
        return false;
    }
    std::memcpy(out, from, size_t(to - from));
    out[to - from] = 0;
    return true;
}

// A plain file name: not empty, no path separator, no "..", no drive.
bool isPlainFileName(const char* name) {
    // The ".." test looks anywhere in the name, so "a..b" is refused along with "..". An empty
    // name is refused too, which matters to callers that fall back on the level name.
    return name[0] != 0 && !std::strpbrk(name, "/\\:") && !std::strstr(name, "..");
}

bool sameName(const char* a, const char* b) {
    return __kav_stricmp(a, b) == 0;
}

} // namespace

// Accepts `name` or `name(a=1, b="x, y")`; the second gives names a and b with values 1 and `x,
// y`. `command` must have room for kNameSize characters. Pairs are appended to the lists, which
// are not cleared here, and a name and its value share the same index.
bool parseBatchCommandLine(const char* line, char* command, CStrList& names, CStrList& values) {
    command[0] = 0;
    const char* open = std::strchr(line, '(');
    const char* nameEnd = open ? open : line + std::strlen(line);
    if (!copyTrimmed(line, nameEnd, command, kNameSize) || command[0] == 0) {
        // copyTrimmed leaves the buffer unwritten when the name is too long, so it is emptied
        // explicitly.
        command[0] = 0;
        return false;
    }
    if (!open) {
        return true; // no parameter list
    }
    // The last ')' closes the list, so a value may contain parentheses itself:
    // `call(signature=void f(int))` gives the value `void f(int)`. Only blanks may follow it.
    const char* close = std::strrchr(open, ')');
    if (!close || *skipBlanks(close + 1) != 0) {
        return false;
    }
    const char* p = skipBlanks(open + 1);
    if (p == close) {
        return true; // "()"
    }
    char name[kNameSize];
    char value[kValueSize];
    for (;;) {
        const char* end = p;
        // A name ends at '=', at ',' or at the closing parenthesis. Without '=' the parameter is
        // still added, with an empty value.
        while (end < close && *end != ',' && *end != '=') {
            ++end;
        }
        if (!copyTrimmed(p, end, name, kNameSize)) {
            return false;
        }
        value[0] = 0;
        p = end;
        if (*p == '=') {
            p = skipBlanks(p + 1);
            if (*p == '"') {
                // A quoted value is copied untrimmed and may hold commas, but there is no escape
                // for a quote inside it. The closing quote must come before the closing
                // parenthesis.
                const char* quote = std::strchr(p + 1, '"');
                if (!quote || quote > close || quote - (p + 1) >= kValueSize) {
                    return false;
                }
                std::memcpy(value, p + 1, size_t(quote - (p + 1)));
                value[quote - (p + 1)] = 0;
                p = skipBlanks(quote + 1);
                // After the closing quote only a comma or the end of the list may follow, so
                // `a="x"y` is rejected.
                if (p < close && *p != ',') {
                    return false;
                }
            } else {
                // An unquoted value runs to the next comma and is trimmed; a value containing a
                // comma must therefore be quoted.
                end = p;
                while (end < close && *end != ',') {
                    ++end;
                }
                if (!copyTrimmed(p, end, value, kValueSize)) {
                    return false;
                }
                p = end;
            }
        }
        names.add(name);
        values.add(value);
        if (p >= close) {
            return true;
        }
        // After a trailing comma, as in `(a=1,)`, p lands on the closing parenthesis and the next
        // round adds one more pair with empty name and value. That pair counts towards the
        // parameter count which the commands check.
        p = skipBlanks(p + 1); // past the comma
    }
}

// Formats once, then sends the same text to the log file and the debug output. Text beyond 4,095
// characters is cut off. If the log cannot be opened, the debug output still gets the message.
void CGameBase::updateAutorunLog(const char* format, ...) {
    char text[4096];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    // The log is opened for appending and closed again for each message, so no open log file has
    // to be carried from step to step.
    COutStreamFile log;
    if (log.open(kAutorunLogFilename, "at")) {
        log.write(text, int(std::strlen(text)));
        log.close();
    }
    debugPrintf("%s", text);
}

// With the counter at 0 the next step skips no lines and starts at the first one.
void CGameBase::startAutorun() {
    mAutorunLineCounter = 0;
    mAutorunState = 0;
}

// Used for a normal end, for errors and for exitGame. It sets the state to 0, so a caller that
// wants another final state must assign it afterwards.
void CGameBase::endAutorunMode() {
    mAutorunLineCounter = -1;
    mAutorunState = 0;
    std::time_t now = std::time(nullptr);
    updateAutorunLog("Autorun log closed %s\n", std::asctime(std::localtime(&now)));
    COutStreamFile recovery;
    // Opening with "wt" and closing at once leaves the recovery log empty.
    if (recovery.open(kAutorunRecoveryLogFilename, "wt")) {
        recovery.close();
    }
}

// Returns 0 at the end of the script, 1 while waiting or just after starting a thread, 2 to load
// the level in gLevelToLoad, 3 to unload, 4 while the script thread exists, 8 to exit and -1 on an
// error. The work sits in a lambda called on the spot, so whichever return is taken, its result is
// stored in mAutorunLastStep.
int CGameBase::processAutorunFile() {
    mAutorunLastStep = [this]() -> int {
        if (!isInAutorunMode()) {
            // Outside autorun the stored state is the answer: 0 after endAutorunMode, or 8 once
            // exitGame has run.
            return mAutorunState;
        }
        switch (mAutorunState) {
        case 0:
        case 7:
            break;
        case 8:
            return 8;
        case 1:
            // Time is counted only inside the game loop; elsewhere a pending wait ends at once.
            // With 0.05 seconds left and frames of 0.02, the calls leave 0.03, 0.01 and -0.01, and
            // the third goes on to the next command.
            if (mInGameLoop) {
                mAutorunWaitSeconds -= mGameFrameTime;
                if (mAutorunWaitSeconds > 0.0f) {
                    return 1;
                }
            }
            break;
        case 4: {
            // The thread is looked up anew by its handle on each step. A negative slot means it is
            // gone, so the handle is cleared and reading resumes.
            int slot = KelvoVirtualMachine::findThreadByHandle(mAutorunThreadHandle);
            if (slot >= 0) {
                return 4;
            }
            mAutorunThreadHandle = 0;
            break;
        }
        default:
            updateAutorunLog("Unexpected order of operations. Internal error.");
            endAutorunMode();
            return -1;
        }

        // Cleared before any command is read, so a name found here after this step was put there
        // by a loadLevel command in it.
        gLevelToLoad[0] = 0;
        CInStreamFile file;
        if (!file.open(kAutorunFilename, eFileModeText)) {
            updateAutorunLog("%s(%d) : Failed to open file", kAutorunFilename, -1);
            endAutorunMode();
            return -1;
        }
        char line[1025];
        // Skips what earlier steps consumed: with the counter at 3, three reads are thrown away
        // and the fourth line is next. The counter counts getLine calls, so this loop and the
        // command read below must keep the same buffer size.
        for (int i = 0; i < mAutorunLineCounter; ++i) {
            if (file.getLine(line, sizeof(line)) < 0) {
                updateAutorunLog("%s(%d) : Failed to read from file", kAutorunFilename, i + 1);
                file.close();
                endAutorunMode();
                return -1;
            }
        }
        for (;;) {
            // Running out of lines is the normal end, so it is tested before reading; a read that
            // fails after this is reported as an error.
            if (file.eof() || file.peek() < 0) {
                file.close();
                endAutorunMode();
                return 0;
            }
            // Counted before the command runs, so a command that ends the step is not repeated by
            // the next one. Blank and comment lines count too, which keeps the logged number equal
            // to the line's place in the file.
            ++mAutorunLineCounter;
            if (file.getLine(line, sizeof(line)) < 0) {
                updateAutorunLog("%s(%d) : Failed to read next command.\n", kAutorunFilename, mAutorunLineCounter);
                file.close();
                endAutorunMode();
                return -1;
            }
            // Comments go before trimming, so a line holding only blanks and a comment becomes
            // empty and is skipped.
            removeCPlusPlusComments(line);
            trimSpace(line);
            if (line[0] == 0) {
                continue;
            }
            char command[kNameSize];
            CStrList names;
            CStrList values;
            parseBatchCommandLine(line, command, names, values); // a failure leaves no command
            updateAutorunLog("%s(%d) : Processing command '%s'\n", kAutorunFilename, mAutorunLineCounter, command);
            int result = executeAutorunCommand(command, names, values);
            switch (result) {
            // Commands that finish at once run back to back within a single step.
            case 0:
                continue;
            case 1:
                mAutorunState = 1;
                // Outside the game loop, or with a time of zero or less, the wait is dropped and
                // the next line is read in the same step.
                if (mInGameLoop && mAutorunWaitSeconds > 0.0f) {
                    file.close();
                    return 1;
                }
                mAutorunState = 0;
                continue;
            case 2:
            case 3:
                // The caller carries out the level change; state 0 lets the next step go straight
                // on to the following line.
                mAutorunState = 0;
                file.close();
                return result;
            case 4:
                // This step reports 1; later steps report 4 for as long as the thread is found.
                mAutorunState = 4;
                file.close();
                return 1;
            case 8:
                file.close();
                endAutorunMode();
                // Must follow endAutorunMode, which would reset the state to 0.
                mAutorunState = 8;
                return 8;
            default:
                file.close();
                endAutorunMode();
                return -1;
            }
        }
    }();
    return mAutorunLastStep;
}

namespace {

// The report and profile commands: at most one parameter, named "filename".
bool checkFileParameter(CGameBase& game, const char* command, CStrList& names, CStrList& values,
                        const char** filename) {
    *filename = nullptr;
    // No parameter is valid and leaves *filename null, which tells the caller to build a name from
    // the level.
    if (names.count() > 1) {
        game.updateAutorunLog("Expecting no more than 1 parameter for command '%s'.\n", command);
        game.updateAutorunLog("Syntax is %s([filename=<filename>]).\n", command);
        return false;
    }
    if (names.count() == 1) {
        if (!sameName(names.get(0), "filename")) {
            game.updateAutorunLog("Invalid token '%s' in command '%s'.\n", names.get(0), command);
            game.updateAutorunLog("Syntax is %s([filename=<filename>]).\n", command);
            return false;
        }
        *filename = values.get(0);
    }
    return true;
}

} // namespace

// Returns the code processAutorunFile switches on: 0 done, 1 wait, 2 load, 3 unload, 4 thread
// started, 8 exit, -1 end the run. Bad parameters to loadLevel, unloadLevel, wait, skipFirstMIP
// and call give -1, while the dump commands and setGlobalVariable only log them and return 0, so
// the script continues.
int CGameBase::executeAutorunCommand(const char* command, CStrList& names, CStrList& values) {
    const int count = names.count();
    if (sameName(command, "loadLevel")) {
        if (count != 1) {
            updateAutorunLog("Expecting 1 parameter for command 'loadLevel'.\n");
            return -1;
        }
        if (!sameName(names.get(0), "levelname")) {
            updateAutorunLog("Invalid tag. Syntax is 'loadLevel(levelname=<filename>'.\n");
            return -1;
        }
        std::snprintf(gLevelToLoad, sizeof(gLevelToLoad), "%s", values.get(0));
        updateAutorunLog("\tLoading level->%s\n", gLevelToLoad);
        return 2;
    }
    if (sameName(command, "unloadLevel")) {
        if (count != 0) {
            updateAutorunLog("Expecting no parameter for command 'unloadLevel'.\n");
            return -1;
        }
        updateAutorunLog("\tLevel Unloaded\n\n");
        // Nothing is unloaded here; the code travels through processAutorunFile to its caller.
        return 3;
    }
    if (sameName(command, "wait")) {
        if (count != 1) {
            updateAutorunLog("Expecting 1 parameter for command 'wait'.\n");
            return -1;
        }
        if (!sameName(names.get(0), "time")) {
            updateAutorunLog("Invalid tag. Syntax is 'wait(time=<seconds>'.\n");
            return -1;
        }
        float seconds = 0.0f;
        // sscanf reads a leading number and ignores what follows, so "2.5s" waits 2.5 seconds.
        if (std::sscanf(values.get(0), "%f", &seconds) != 1) {
            updateAutorunLog("Invalid value parameter. Syntax is 'wait(time=<seconds>'.\n");
            return -1;
        }
        mAutorunWaitSeconds = seconds;
        return 1;
    }
    if (sameName(command, "skipFirstMIP")) {
        if (count != 1) {
            updateAutorunLog("Expecting 1 parameter for command 'skipFirstMIP'.\n");
            return -1;
        }
        if (!sameName(names.get(0), "value")) {
            updateAutorunLog("Invalid tag. Syntax is 'skipFirstMIP(value=<0|1>)'.\n");
            return -1;
        }
        int value = 0;
        if (std::sscanf(values.get(0), "%d", &value) != 1) {
            updateAutorunLog("Invalid value parameter. Syntax is 'skipFirstMIP(value=<0|1>)'.\n");
            return -1;
        }
        gForceSkipFirstMIP = value != 0;
        return 0;
    }
    if (sameName(command, "call")) {
        // Used as a flag: non-null means a specific message is already logged, and the shared
        // syntax line below follows it.
        const char* failure = nullptr;
        if (count != 1) {
            updateAutorunLog("Expecting 1 parameter for command 'call'.\n");
            failure = "";
        } else if (!sameName(names.get(0), "signature")) {
            updateAutorunLog("Invalid token '%s' in command 'call'.\n", names.get(0));
            failure = "";
        } else if (!simplePatternMatch("void *(@* *)", values.get(0), false)) {
            updateAutorunLog("Function prototype needs to match 'void *(@* *)'.\n");
            failure = "";
        }
        // The whole prototype text is the lookup key, and it is looked up only after the checks
        // above have passed.
        KelvoExport* function = failure ? nullptr : KelvoVirtualMachine::findExport(values.get(0));
        if (!failure && !function) {
            updateAutorunLog("Failed to function '%s' in script.\n", values.get(0));
            failure = "";
        }
        if (failure) {
            updateAutorunLog("Syntax is call(prototype=<function-prototype>).\n");
            return -1;
        }
        // The thread needs the program that owns the function. It is matched by mIndex, not by
        // loop position, and null entries are passed over.
        KelvoProgram* program = nullptr;
        for (int i = 0; i < KELVO_MAX_PROGRAMS; ++i) {
            KelvoProgram* candidate = KelvoVirtualMachine::program(i);
            if (candidate && candidate->mIndex == function->programIndex) {
                program = candidate;
            }
        }
        String error;
        int slot = KelvoVirtualMachine::createThread(function->value, 0, program, error);
        if (slot < 0) {
            updateAutorunLog("Failed to start a thread to execute function '%s' in script.\n", values.get(0));
            return -1;
        }
        // The handle is kept, not the slot, because the state 4 step finds the thread by handle.
        mAutorunThreadHandle = KelvoVirtualMachine::thread(slot)->handle;
        return 4;
    }
    if (sameName(command, "dumpProfile")) {
        const char* filename = nullptr;
        if (!checkFileParameter(*this, "dumpProfile", names, values, &filename)) {
            return 0;
        }
        const char* name = filename ? filename : mLevelName;
        char path[kValueSize + 32];
        if (!isPlainFileName(name)) {
            updateAutorunLog("Refused profile name '%s': a plain file name is written inside automation.\n", name);
            return 0;
        }
        // A given name is used as it stands, while the level name gets an extension:
        // `filename=run1` writes automation\run1, and level "forest" without a parameter writes
        // automation\forest.tpf.
        if (filename) {
            std::snprintf(path, sizeof(path), "automation\\%s", name);
        } else {
            std::snprintf(path, sizeof(path), "automation\\%s.tpf", name);
        }
        PROFILE_DUMP_FILENAME(path);
        return 0;
    }
    if (sameName(command, "setGlobalVariable")) {
        // The three parameters must come in this order. The count is tested first, so the name
        // checks do not index past a shorter list.
        if (count != 3 || !sameName(names.get(0), "category") || !sameName(names.get(1), "label") ||
            !sameName(names.get(2), "value")) {
            updateAutorunLog(count != 3 ? "Expecting 3 parameters for command 'setGlobalVariable'.\n"
                                        : "Parse error. Possibly a spelling mistake.\n");
            updateAutorunLog("Syntax is setGlobalVariable(category=<category>, label=<label>, value=<value>).\n");
            return 0;
        }
        const char* label = values.get(1);
        const char* value = values.get(2);
        CGlobalVariable* variable = gGVars->findMember(values.get(0), label);
        if (!variable) {
            updateAutorunLog("Failed to find global variable by name '%s'.\n", label);
            return 0;
        }
        // The variable's own type decides how the text is parsed. Text that does not parse is
        // logged and the variable keeps its old value.
        switch (variable->mType) {
        case eGlobalVarInt: {
            int v = 0;
            if (std::sscanf(value, "%d", &v) != 1) {
                updateAutorunLog("Failed to parse value parameter %s='%s'. Required to be a int.\n", label, value);
            } else {
                *static_cast<int*>(variable->mValue) = v;
            }
            break;
        }
        case eGlobalVarFloat: {
            float v = 0.0f;
            if (std::sscanf(value, "%f", &v) != 1) {
                updateAutorunLog("Failed to parse value parameter %s='%s'. Required to be a float.\n", label, value);
            } else {
                *static_cast<float*>(variable->mValue) = v;
            }
            break;
        }
        case eGlobalVarBool:
            // Only "yes" and "no" are accepted; "1" or "true" is logged as an error.
            if (sameName(value, "yes") || sameName(value, "no")) {
                *static_cast<bool*>(variable->mValue) = sameName(value, "yes");
            } else {
                updateAutorunLog("Failed to parse value parameter %s='%s'. Required to be either 'yes' or 'no'.\n",
                                 label, value);
            }
            break;
        default:
            updateAutorunLog("Undefined global variable type '%s'.\n", label);
            break;
        }
        return 0;
    }
    if (sameName(command, "exitGame")) {
        // Unexpected parameters are logged, but the game still exits.
        if (count != 0) {
            updateAutorunLog("Expecting no parameters for command 'exitGame'.\n");
            updateAutorunLog("Syntax is exitGame().\n");
        }
        return 8;
    }
    if (sameName(command, "dumpMemoryReport")) {
        const char* filename = nullptr;
        if (!checkFileParameter(*this, "dumpMemoryReport", names, values, &filename)) {
            return 0;
        }
        char path[kValueSize + 32];
        if (filename) {
            if (!isPlainFileName(filename)) {
                updateAutorunLog("Refused file name '%s': a plain file name is written inside automation.\n", filename);
                return 0;
            }
            std::snprintf(path, sizeof(path), "automation\\%s", filename);
        } else {
            // Unlike in dumpProfile, an empty level name is allowed here, since the prefix still
            // makes a usable name: mem_.txt.
            if (!isPlainFileName(mLevelName) && mLevelName[0]) {
                updateAutorunLog("Refused file name '%s': a plain file name is written inside automation.\n",
                                 mLevelName);
                return 0;
            }
            std::snprintf(path, sizeof(path), "automation\\mem_%s.txt", mLevelName);
        }
        COutStreamFile out;
        // If the file cannot be opened, the report is skipped without a message and the script
        // goes on.
        if (out.open(path, "wt")) {
            getMemoryUsageReport(out, false);
            dumpHeapStats(&gOurHeap, 1, &out);
            getMemoryUsageReport(out, true);
            out.close();
        }
        return 0;
    }
    // These are recognised so that a script using them keeps running: falling through to the end
    // would return -1 and stop it. Their parameters are still checked.
    for (const char* ignored : {"dumpMemoryUsageSummary", "dumpMemoryUsageDetail"}) {
        if (sameName(command, ignored)) {
            const char* filename = nullptr;
            if (checkFileParameter(*this, ignored, names, values, &filename)) {
                updateAutorunLog("%s command is only supported when __MEMDBG__ is defined. Command ignored.\n",
                                 ignored);
            }
            return 0;
        }
    }
    // An unknown or empty command ends the run.
    return -1;
}
