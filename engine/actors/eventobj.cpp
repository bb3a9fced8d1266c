// Event commands and conditions (see eventobj.h).
#include "engine/actors/eventobj.h"

#include "engine/actors/entity.h"
#include "engine/files/stream/stream.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/diagnostics/profile.h"
#include "engine/ground/strings/string_utils.h"
#include "engine/script/kelvo.h"

#include <cstdint>
#include <cstring>

// Calls a function that data refers to by name or address, be it script code, a native or a
// built-in constant. setup turns the name into a kind and an address, cached in the object, and
// call switches on that kind. Natives and constants work directly on the caller's argument block.
// A script call goes through beginCall, which pushes an entry on the shared eventCallStackList and
// makes a thread, then processCall, which runs it, then popCall. Since processCall works on the
// top entry, nested calls must end in the reverse order of their start.
SEventCallStackEntry eventCallStackList[CEventBase::kCallStackDepth];
// Number of entries in use: the next call takes this index, and the innermost running one sits
// just below it.
int eventCallStackPtr = 0;
// While true, a name without an export passes setup unbound, and call repeats the lookup until the
// export turns up.
bool CEventBase::allowLateBinding = true;

namespace {
ProfileTag ourBeginCallTag("CEventBase_beginCall");
ProfileTag ourProcessCallTag("CEventBase_processCall");

constexpr int kEventVersion = 1;
constexpr unsigned kFirstNativeAddress = 0x10000; // addresses below are script code

typedef void (*EventFunction)(void* args);

// Null comes back for eUnbound and eScript: a script address is no C++ function and has to run on
// a machine thread. processCall reports null as an unknown type.
EventFunction functionOf(int kind, unsigned function) {
    switch (kind) {
    case CEventBase::eNop:
        return nopFunction;
    case CEventBase::eConstantFalse:
        return constantFalseFunction;
    case CEventBase::eConstantTrue:
        return constantTrueFunction;
    case CEventBase::eNative:
        return reinterpret_cast<EventFunction>(uintptr_t(function));
    default:
        return nullptr;
    }
}

// ---- The script machine as events meet it ----------------------------------------------

struct SExportMeaning {
    int kind;  // export letter code
    int value; // code address or native entry
};

// On a miss the result stays unfilled, so it may be read only after a true answer.
bool findScriptExport(const char* name, SExportMeaning* meaning) {
    const KelvoExport* exp = KelvoVirtualMachine::findExport(name);
    if (!exp) {
        return false;
    }
    meaning->kind = exp->kind;
    meaning->value = exp->value;
    return true;
}

// Runs a native with the machine's native-call depth raised; false with the native's exception
// message (the exception then cleared).
bool runNative(EventFunction f, void* args, String& error) {
    ++KelvoVirtualMachine::nativeFunctionCallDepth;
    f(args);
    --KelvoVirtualMachine::nativeFunctionCallDepth;
    if (KelvoVirtualMachine::nativeFunctionExceptionCode != 0) {
        // The text is taken before the lines below clear it. The code must return to 0, or the
        // next native would be blamed for this exception.
        error = KelvoVirtualMachine::nativeFunctionExceptionMessage;
        KelvoVirtualMachine::nativeFunctionExceptionCode = 0;
        KelvoVirtualMachine::nativeFunctionExceptionMessage = "";
        return false;
    }
    return true;
}

// The game's report of script exceptions, when the game installed one.
void reportScriptException(String& message) {
    if (KelvoVirtualMachine::exceptionReportHook) {
        KelvoVirtualMachine::exceptionReportHook(message);
    }
}

bool isConstantName(const char* name, const char* constant) {
    return __kav_stricmp(name, constant) == 0;
}
} // namespace

void nopFunction(void*) {}

// memcpy writes the answer whatever the alignment of args; the block must hold at least four
// bytes.
void constantTrueFunction(void* args) {
    const int32_t one = 1;
    std::memcpy(args, &one, 4);
}

void constantFalseFunction(void* args) {
    const int32_t zero = 0;
    std::memcpy(args, &zero, 4);
}

// ---- CEventBase ------------------------------------------------------------------------------

CEventBase::CEventBase(const char*, int size) : argSize(size), bindKind(eUnbound), function(0) {}

// The binding travels with the name, so a copy of a bound event needs no lookup of its own.
CEventBase::CEventBase(const CEventBase& other)
    : argSize(other.argSize), functionName(other.functionName), bindKind(other.bindKind), function(other.function) {}

CEventBase& CEventBase::operator=(const CEventBase& other) {
    argSize = other.argSize;
    functionName = other.functionName;
    bindKind = other.bindKind;
    function = other.function;
    return *this;
}

CEventBase::~CEventBase() = default;

// call looks up unbound events only, so a binding kept here would go on running the former
// function under the new name. Null counts as an empty name.
void CEventBase::setData(const char* name) {
    functionName = name ? name : "";
    bindKind = eUnbound;
    function = 0;
}

// Starts from unbound, so that a failed lookup leaves no earlier address in force.
bool CEventBase::setup(String& error) {
    bindKind = eUnbound;
    function = 0;
    SExportMeaning meaning;
    if (!findScriptExport(functionName, &meaning)) {
        if (allowLateBinding) {
            return true; // binds at its first call
        }
        error.printf("Function '%s' not found", static_cast<const char*>(functionName));
        return false;
    }
    if (meaning.kind == 'C') {
        bindKind = eScript;
    } else if (meaning.kind == 'N') {
        bindKind = eNative;
    } else {
        // Late binding does not excuse this case: the name exists but cannot be called. The event
        // stays unbound.
        error.printf("'%s' is not a function.  (It is a symbol of kind #%d.)", static_cast<const char*>(functionName),
                     meaning.kind);
        return false;
    }
    function = unsigned(meaning.value);
    return true;
}

// 0xFFFF still counts as script code and 0x10000 is the first native address. With the name gone,
// a later setup has nothing to find the function by and drops the address.
void CEventBase::setFunctionAddress(unsigned address) {
    functionName = "";
    function = address;
    if (address == 0) {
        bindKind = eNop;
        function = 0;
    } else if (address >= kFirstNativeAddress) {
        bindKind = eNative;
    } else {
        bindKind = eScript;
    }
}

void CEventBase::popCall() {
    // The guard keeps an unmatched pop from driving the index below zero.
    if (eventCallStackPtr > 0) {
        --eventCallStackPtr;
    }
}

bool CEventBase::call(void* args, int size, String* error) const {
    String reason;
    bool ok = false;
    // The copies to and from the script's stack rely on this equality. An event of 8 bytes called
    // with 12 fails here, before anything is bound or run.
    if (size != argSize) {
        reason.printf("STACK FRAME SIZE MISMATCH!!  Expected stack frame to be %d bytes, received %d bytes", argSize,
                      size);
    } else {
        if (bindKind == eUnbound) {
            // setup is virtual, so a condition named "true" that was not set up earlier becomes
            // eConstantTrue here instead of going to the script exports.
            const_cast<CEventBase*>(this)->setup(reason);
        }
        switch (bindKind) {
        case eUnbound:
            break; // the set-up's reason, empty when late binding let it pass
        case eNop:
            ok = true;
            break;
        case eNative:
            functionOf(eNative, function)(args);
            ok = true;
            break;
        case eConstantFalse:
            constantFalseFunction(args);
            ok = true;
            break;
        case eConstantTrue:
            constantTrueFunction(args);
            ok = true;
            break;
        case eScript: {
            void* block = beginCall(reason);
            // A failed beginCall leaves no entry behind, so this way out must not pop.
            if (!block) {
                break;
            }
            std::memcpy(block, args, size_t(size));
            ok = processCall(reason);
            // The script's answer and any arguments it wrote come back.
            std::memcpy(args, block, size_t(size));
            // Needed on failure too, since processCall leaves the entry in place either way;
            // without it one of the eight levels would stay taken.
            popCall();
            // A caller that passes an error string gets the reason there. Without one, the hook
            // receives this report and the debug output the warning further down.
            if (!ok && !error) {
                String report;
                report.printf("Call of event %s failed.\n%s", static_cast<const char*>(functionName),
                              static_cast<const char*>(reason));
                reportScriptException(report);
            }
            break;
        }
        default:
            reason = "Unknown type";
            break;
        }
    }
    if (ok) {
        return true;
    }
    if (error) {
        error->printf("Call of event %s failed.%s", static_cast<const char*>(functionName),
                      static_cast<const char*>(reason));
    } else {
        debugPrintf("WARNING: Call of event '%s' failed.  %s\n", static_cast<const char*>(functionName),
                    static_cast<const char*>(reason));
    }
    return false;
}

// Returns where the arguments go: the new thread's stack for a script, the entry's own buffer for
// the other kinds. A non-null result leaves one entry pushed that needs a popCall; null leaves the
// stack as it was.
void* CEventBase::beginCall(String& error) const {
    profileBegin(ourBeginCallTag);
    void* area = nullptr;
    if (bindKind == eUnbound) {
        const_cast<CEventBase*>(this)->setup(error);
    }
    if (bindKind != eUnbound) {
        // Eight calls may be nested. The ninth finds the index at 8 and stops, after the names are
        // printed from the innermost call outward.
        if (eventCallStackPtr >= kCallStackDepth) {
            for (int i = eventCallStackPtr - 1; i >= 0; --i) {
                debugPrintf("%s\n", eventCallStackList[i].event->getName());
            }
            GTFO("CEventBase::beginCall - call stack overflow calling '%s'.  (Check debug output for call stack - "
                 "somebody probably forgot to end() their call)",
                 static_cast<const char*>(functionName));
        }
        SEventCallStackEntry& entry = eventCallStackList[eventCallStackPtr++];
        entry.event = this;
        entry.threadSlot = -1;
        if (bindKind == eScript) {
            String threadError;
            const int slot = KelvoVirtualMachine::createThread(int(function), argSize, nullptr, threadError);
            if (slot < 0) {
                // The entry was pushed before the thread was tried, so it has to come off again.
                popCall();
                error.printf("Can't create thread.  %s", static_cast<const char*>(threadError));
            } else {
                entry.threadSlot = slot;
                area = KelvoVirtualMachine::thread(slot)->stack; // the arguments start the stack
            }
        } else if (argSize > kCallBufferSize) {
            // The caller copies argSize bytes into the buffer: refuse rather than overrun it.
            popCall();
            // The 128-byte limit holds for the kinds that use the buffer; a script's block lies on
            // its thread's stack.
            error.printf("Argument block of %d bytes does not fit the %d-byte event call buffer", argSize,
                         kCallBufferSize);
        } else {
            area = entry.buffer;
        }
    }
    profileEnd(ourBeginCallTag);
    return area;
}

// Must be called on the event begun last, since it takes the top entry. That entry stays pushed so
// the caller can read the results before popping it.
bool CEventBase::processCall(String& error) const {
    if (eventCallStackPtr <= 0) {
        error = "No event call in progress";
        return false;
    }
    profileBegin(ourProcessCallTag);
    SEventCallStackEntry& entry = eventCallStackList[eventCallStackPtr - 1];
    bool ok;
    if (bindKind == eScript) {
        const int result = KelvoVirtualMachine::processThreadSynchronously(entry.threadSlot, error);
        // The call has to be over when this returns, so a thread that stopped short is killed
        // rather than left waiting for a later frame.
        if (result != eKelvoFinished) {
            KelvoVirtualMachine::killThread(entry.threadSlot);
        }
        if (result == eKelvoIdle) {
            error = "Event call became idle - the function did not complete in one frame.";
        }
        ok = result == eKelvoFinished;
    } else {
        // These kinds work on entry.buffer, the area beginCall returned, and leave their answer
        // there.
        EventFunction f = functionOf(bindKind, function);
        ok = f ? runNative(f, entry.buffer, error) : false;
        if (!f) {
            error = "Unknown type";
        }
    }
    profileEnd(ourProcessCallTag);
    return ok;
}

void CEventBase::loadBinary(CInStream& in) {
    uint8_t bytes[4] = {0, 0, 0, 0};
    in.read(bytes, 4);
    // The lowest byte comes first, so 01 00 00 00 reads as 1 on a machine of either byte order.
    // Bytes the read does not fill stay zero.
    const int version =
        int(uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24);
    if (version != kEventVersion) {
        GTFO("CEventBase::loadBinary - Bad version %d must be %d", version, kEventVersion);
    }
    functionName.readBinary(in, 0);
    // The stream holds a name and no address, so the function is found by setup or the first call.
    bindKind = eUnbound;
    function = 0;
}

// ---- Commands and conditions -----------------------------------------------------------------

bool CEventCommand::setup(String& error) {
    // Settled before the base lookup, which would search the exports for an empty name.
    if (functionName.isEmpty()) {
        bindKind = eNop;
        function = 0;
        return true;
    }
    // The comparison ignores case, so "TRUE" is refused as well. A command has no answer that a
    // constant could supply.
    if (isConstantName(functionName, "true") || isConstantName(functionName, "false")) {
        error = "'true' or 'false' constants are only allowed for event conditions, not event commands.";
        return false;
    }
    return CEventBase::setup(error);
}

// Wraps the other overload for callers with a plain character buffer, which is written on failure
// only.
bool CEventCommand::setup(char* errorText, int errorSize) {
    String error;
    if (setup(error)) {
        return true;
    }
    copyErrorText(errorText, errorSize, error);
    return false;
}

bool CEventCondition::setup(String& error) {
    // Constants are settled before the export lookup, so a script function called "true" or
    // "false" cannot be reached from a condition.
    if (functionName.isEmpty() || isConstantName(functionName, "false")) {
        bindKind = eConstantFalse;
        function = 0;
        return true;
    }
    if (isConstantName(functionName, "true")) {
        bindKind = eConstantTrue;
        function = 0;
        return true;
    }
    return CEventBase::setup(error);
}

void CEventCondition::setFunctionAddress(unsigned address) {
    CEventBase::setFunctionAddress(address);
    // A condition has to write an answer. eNop would leave the block alone, and the caller would
    // read back its own first word as the result.
    if (bindKind == eNop) {
        bindKind = eConstantFalse;
    }
}
