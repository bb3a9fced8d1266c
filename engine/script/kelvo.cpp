// The script machine's memories, export table, native binding and program list (see kelvo.h).
#include "engine/script/kelvo.h"

#include "engine/files/text/dialog_database.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/memory/address_word.h"
#include "engine/ground/strings/string_utils.h"
#include "engine/script/kelvo_access.h"
#include "engine/script/kelvo_builtins.h"
#include "engine/script/kelvo_internal.h"
#include "engine/script/kelvo_opcodes.h"
#include "engine/script/kelvo_string.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>

KelvoExport* KelvoVirtualMachine::exportList = nullptr;
int KelvoVirtualMachine::exportCount = 0;
uint16_t* KelvoVirtualMachine::code = nullptr;
uint8_t* KelvoVirtualMachine::data = nullptr;
KelvoProgram* KelvoVirtualMachine::programList[KELVO_MAX_PROGRAMS];
int KelvoVirtualMachine::programCount = 0;
KelvoThread* KelvoVirtualMachine::threadList = nullptr;
int KelvoVirtualMachine::currentThreadIndex = -1;
KelvoSpecialVariable KelvoVirtualMachine::specialVariableList[KELVO_MAX_SPECIAL_VARIABLES];
int KelvoVirtualMachine::specialVariableCount = 0;
int KelvoVirtualMachine::nativeFunctionCallDepth = 0;
int KelvoVirtualMachine::nativeFunctionExceptionCode = 0;
String KelvoVirtualMachine::nativeFunctionExceptionMessage;
uint32_t KelvoVirtualMachine::timeSlicePointer = 0;
int KelvoVirtualMachine::nextHandle = 0;
KelvoVirtualMachine::FrameTimeHook KelvoVirtualMachine::frameTimeHook = nullptr;
KelvoVirtualMachine::ExceptionReportHook KelvoVirtualMachine::exceptionReportHook = nullptr;
KelvoVirtualMachine::TypeTestHook KelvoVirtualMachine::typeTestHook = nullptr;

CRemoteHeap gKelvoCodeHeap;
CRemoteHeap gKelvoDataHeap;
float gKelvoZeroTimeSlice = 0.0f;

const CRemoteHeap& kelvoCodeHeapForReports() {
    return gKelvoCodeHeap;
}
const CRemoteHeap& kelvoDataHeapForReports() {
    return gKelvoDataHeap;
}

namespace {

// The memories live in the program image: script words hold their addresses, and the image
// lies below 4 GB. Code has a few spare words after its end so that decoding an instruction
// at the last address never reads outside the array; they hold an opcode that is no
// instruction, so that the interpreter needs no bound on the pc: running into them ends the
// thread with "Invalid code address" as the bound did.
constexpr int kCodeSpareWords = 8;
constexpr uint16_t kCodeSpareWord =
    kelvoInstructionWord(EKelvoOpcode(kKelvoOpcodeMask), eKelvoModeZero, eKelvoModeZero, eKelvoModeZero);
alignas(16) KelvoExport ourExportStorage[KELVO_MAX_EXPORTS];
alignas(16) uint16_t ourCodeStorage[KELVO_CODE_WORDS + kCodeSpareWords];
static_assert(sizeof(ourCodeStorage[0]) == KELVO_CODE_WORD_BYTES, "the code heap's unit is one word");
alignas(16) uint8_t ourDataStorage[KELVO_DATA_BYTES];
alignas(16) KelvoThread ourThreadStorage[KELVO_MAX_THREADS];

float ourHugeFloat = 1e32f;

ProfileTag ourFindExportTag("KelvoVirtualMachine_findExport");
ProfileTag ourAddExportTag("KelvoVirtualMachine_addExport");
ProfileTag ourExportGlobalTag("KelvoVirtualMachine_exportGlobalVariable");

// Skips spaces and tabs.
const char* skipSpace(const char* p) {
    while (*p == ' ' || *p == '\t') {
        ++p;
    }
    return p;
}

// Reads a word (up to white space or any of `stops`) into `out`; returns the end.
const char* readToken(const char* p, const char* stops, char* out, int outSize) {
    int n = 0;
    while (*p && *p != ' ' && *p != '\t' && !std::strchr(stops, *p)) {
        if (n < outSize - 1) {
            out[n++] = *p;
        }
        ++p;
    }
    out[n] = 0;
    return p;
}

void appendText(char* buffer, int size, const char* text) {
    size_t used = std::strlen(buffer);
    if (used + 1 < size_t(size)) {
        std::snprintf(buffer + used, size_t(size) - used, "%s", text);
    }
}

// Bytes a value of a script type takes in an argument block: vectors 12, the rest one word.
int blockBytesOf(const char* type) {
    return strcasecmp(type, "vector") == 0 ? 12 : 4;
}

// Bytes of the variable a global declaration names, as far as the machine knows them: 0 for a
// class that exported no size.
int declaredSize(const char* declaration) {
    char words[2][128];
    int n = std::sscanf(declaration, " %127s %127s", words[0], words[1]);
    const char* type = words[0];
    if (n == 2 && strcasecmp(type, "persistent") == 0) {
        type = words[1];
    } else if (n < 1) {
        return 0;
    }
    if (type[0] == '@' || strcasecmp(type, "int") == 0 || strcasecmp(type, "float") == 0 ||
        strcasecmp(type, "bool") == 0 || strcasecmp(type, "string") == 0) {
        return 4;
    }
    if (strcasecmp(type, "vector") == 0) {
        return 12;
    }
    char symbol[160];
    std::snprintf(symbol, sizeof(symbol), "sizeof(%s)", type);
    const KelvoExport* size = KelvoVirtualMachine::findExport(symbol);
    return size && size->kind == KelvoExport::eSize ? size->value : 0;
}

bool containsIgnoreCase(const char* text, const char* word) {
    size_t n = std::strlen(word);
    for (const char* p = text; *p; ++p) {
        if (strncasecmp(p, word, n) == 0) {
            return true;
        }
    }
    return false;
}

} // namespace

KelvoExport* KelvoSpecialVariable::getExport() const {
    for (int i = 0; i < KelvoVirtualMachine::exportCount; ++i) {
        if (KelvoVirtualMachine::exportList[i].hash == exportHash) {
            return &KelvoVirtualMachine::exportList[i];
        }
    }
    return nullptr;
}

uint32_t kelvoNativeAddress(KelvoNativeFunction proxy) {
    return addressToWord(reinterpret_cast<const void*>(proxy));
}

float KelvoVirtualMachine::gameFrameTime() {
    return frameTimeHook ? frameTimeHook() : 1.0f / 30.0f;
}

void KelvoVirtualMachine::init() {
    kelvoResetAccess();
    exportList = ourExportStorage;
    exportCount = 0;
    code = ourCodeStorage;
    std::memset(ourCodeStorage, 0, sizeof(ourCodeStorage));
    std::fill(ourCodeStorage + KELVO_CODE_WORDS, ourCodeStorage + KELVO_CODE_WORDS + kCodeSpareWords, kCodeSpareWord);
    data = ourDataStorage;
    std::memset(ourDataStorage, 0, sizeof(ourDataStorage));
    threadList = ourThreadStorage;
    for (int i = 0; i < KELVO_MAX_THREADS; ++i) {
        std::memset(static_cast<void*>(&threadList[i]), 0, sizeof(KelvoThread));
        freeThreadSlot(i);
    }
    currentThreadIndex = -1;
    gKelvoZeroTimeSlice = 0.0f;
    timeSlicePointer = addressToWord(&gKelvoZeroTimeSlice);
    specialVariableCount = 0;
    nativeFunctionCallDepth = 0;
    nativeFunctionExceptionCode = 0;
    nativeFunctionExceptionMessage.empty();
    nextHandle = 0;
    programCount = 0;
    gKelvoCodeHeap.init(1, 0xFFFF, 1, 10);
    gKelvoDataHeap.init(4, KELVO_DATA_BYTES - 4, 4, 10);
    initNativeProgram();
}

void KelvoVirtualMachine::kill() {
    if (!exportList) {
        return;
    }
    while (programCount > 0) {
        unloadProgramByIndex(programCount - 1);
    }
    gKelvoCodeHeap.kill();
    gKelvoDataHeap.kill();
    kelvoResetAccess();
    exportList = nullptr;
    exportCount = 0;
    code = nullptr;
    data = nullptr;
    threadList = nullptr;
    currentThreadIndex = -1;
}

// ---------------------------------------------------------------------------------------------
// Export table

KelvoExport* KelvoVirtualMachine::addExport(int programIndex, int kind, const char* symbol, int value, char* err,
                                            int errSize) {
    KelvoProfileScope profile(ourAddExportTag);
    switch (kind) {
    case KelvoExport::eCode:
        if (value < 1 || value > 0xFFFF) {
            GTFO("Invalid VM code address 0x%X for symbol '%s'", unsigned(value), symbol);
        }
        break;
    case KelvoExport::eData:
        if (value & 3) {
            GTFO("Invalid data address 0x%X for symbol '%s'", unsigned(value), symbol);
        }
        break;
    case KelvoExport::eMember:
        if (value < 0 || (value & 3)) {
            GTFO("Invalid member variable offset %d for symbol '%s'", value, symbol);
        }
        break;
    case KelvoExport::eSize:
        if (value < 0 || (value & 3)) {
            GTFO("Invalid class size %d for symbol '%s'", value, symbol);
        }
        break;
    default:
        break;
    }

    int hash = int(computeStringHashIgnoreCase(symbol, 0));
    int low = 0;
    int high = exportCount;
    while (low < high) {
        int mid = (low + high) / 2;
        if (exportList[mid].hash < hash) {
            low = mid + 1;
        } else {
            high = mid;
        }
    }
    char message[600];
    message[0] = 0;
    if (low < exportCount && exportList[low].hash == hash) {
        std::snprintf(message, sizeof(message), "Symbol %s already exported", symbol);
    } else if (exportCount >= KELVO_MAX_EXPORTS) {
        std::snprintf(message, sizeof(message), "Export table full.  Need to increase KELVO_MAX_EXPORTS.");
    }
    if (message[0]) {
        if (err) {
            std::snprintf(err, size_t(errSize), "%s", message);
            return nullptr;
        }
        GTFO("KelvoVirtualMachine::addExport - %s", message);
    }
    std::memmove(&exportList[low + 1], &exportList[low], sizeof(KelvoExport) * size_t(exportCount - low));
    exportList[low] = {kind, programIndex, hash, value};
    ++exportCount;
    return &exportList[low];
}

KelvoExport* KelvoVirtualMachine::findExport(const char* symbol) {
    KelvoProfileScope profile(ourFindExportTag);
    if (!exportList) {
        return nullptr;
    }
    int hash = int(computeStringHashIgnoreCase(symbol, 0));
    int low = 0;
    int high = exportCount - 1;
    while (low <= high) {
        int mid = (low + high) / 2;
        if (exportList[mid].hash == hash) {
            return &exportList[mid];
        }
        if (exportList[mid].hash < hash) {
            low = mid + 1;
        } else {
            high = mid - 1;
        }
    }
    return nullptr;
}

KelvoExport* KelvoVirtualMachine::getExportForCodeAddress(int address) {
    for (int i = 1; i < programCount; ++i) {
        KelvoProgram* p = programList[i];
        if (p->mCodeBase < 0 || address < p->mCodeBase || address >= p->mCodeBase + p->mCodeSize) {
            continue;
        }
        KelvoExport* best = nullptr;
        for (int e = 0; e < exportCount; ++e) {
            KelvoExport& x = exportList[e];
            if (x.programIndex == p->mIndex && x.kind == KelvoExport::eCode && x.value <= address &&
                (!best || x.value > best->value)) {
                best = &x;
            }
        }
        return best;
    }
    return nullptr;
}

void KelvoVirtualMachine::removeExportsOfProgram(int programIndex) {
    kelvoTakeBackRegions(programIndex);
    int kept = 0;
    for (int i = 0; i < exportCount; ++i) {
        if (exportList[i].programIndex != programIndex) {
            exportList[kept++] = exportList[i];
        }
    }
    exportCount = kept;
}

// ---------------------------------------------------------------------------------------------
// Binding by declaration strings

void KelvoVirtualMachine::exportNativeFunction(const char* className, const char* declaration,
                                               KelvoNativeFunction proxy) {
    char returnType[128];
    char name[128];
    char symbol[1024];
    const char* p = skipSpace(declaration);
    p = readToken(p, "(", returnType, sizeof(returnType));
    p = skipSpace(p);
    p = readToken(p, "(", name, sizeof(name));
    p = skipSpace(p);
    if (*p != '(' || !returnType[0] || !name[0] || p + 1 - declaration < 4) {
        GTFO("Invalid native function declaration '%s'", declaration);
    }
    ++p;
    // The block the native reads: result, object, parameters.
    int blockBytes = (strcasecmp(returnType, "void") == 0 ? 0 : blockBytesOf(returnType)) + (className ? 4 : 0);
    if (className) {
        std::snprintf(symbol, sizeof(symbol), "%s %s::%s{@%s}(", returnType, className, name, className);
    } else {
        std::snprintf(symbol, sizeof(symbol), "%s %s(", returnType, name);
    }
    p = skipSpace(p);
    if (*p != ')') {
        for (;;) {
            char type[256];
            char paramName[128];
            p = skipSpace(p);
            if (*p == '(') {
                // A parameter of function type keeps its parenthesised type, "(void())".
                const char* start = p;
                int depth = 0;
                while (*p) {
                    if (*p == '(') {
                        ++depth;
                    } else if (*p == ')' && --depth == 0) {
                        ++p;
                        break;
                    }
                    ++p;
                }
                if (depth != 0 || size_t(p - start) >= sizeof(type)) {
                    GTFO("Invalid native function declaration '%s'", declaration);
                }
                std::memcpy(type, start, size_t(p - start));
                type[p - start] = 0;
            } else {
                p = readToken(p, ",)=", type, sizeof(type));
            }
            p = skipSpace(p);
            p = readToken(p, ",)=", paramName, sizeof(paramName));
            p = skipSpace(p);
            if (!type[0] || !paramName[0]) {
                GTFO("Invalid native function declaration '%s'", declaration);
            }
            appendText(symbol, sizeof(symbol), type);
            blockBytes += blockBytesOf(type);
            if (*p == '=') {
                while (*p && *p != ',' && *p != ')') {
                    ++p;
                }
            }
            if (*p == ',') {
                appendText(symbol, sizeof(symbol), ",");
                ++p;
                continue;
            }
            if (*p == ')') {
                break;
            }
            GTFO("Invalid native function declaration '%s'", declaration);
        }
    }
    ++p; // the ")"
    p = skipSpace(p);
    if (*p == ';') {
        p = skipSpace(p + 1);
    }
    if (*p) {
        GTFO("Invalid native function declaration '%s'", declaration);
    }
    appendText(symbol, sizeof(symbol), ")");
    addExport(0, KelvoExport::eNative, symbol, int(kelvoNativeAddress(proxy)), nullptr);
    kelvoRecordNative(kelvoNativeAddress(proxy), blockBytes);
}

void KelvoVirtualMachine::exportClass(const char* name, const char*, int size) {
    if (size >= 1) {
        char symbol[300];
        std::snprintf(symbol, sizeof(symbol), "sizeof(%s)", name);
        addExport(0, KelvoExport::eSize, symbol, size, nullptr);
    }
}

void KelvoVirtualMachine::exportEnumValue(const char* enumName, const char* valueName, int value) {
    char symbol[300];
    std::snprintf(symbol, sizeof(symbol), "%s %s", enumName, valueName);
    addExport(0, KelvoExport::eInteger, symbol, value, nullptr);
}

void KelvoVirtualMachine::exportMemberVariable(const char* className, const char* declaration, int offset) {
    char type[128];
    char name[128];
    if (std::sscanf(declaration, "%127s %127s", type, name) != 2) {
        GTFO("Invalid member variable declaration '%s'", declaration);
    }
    char symbol[400];
    std::snprintf(symbol, sizeof(symbol), "%s %s::%s", type, className, name);
    addExport(0, KelvoExport::eMember, symbol, offset, nullptr);
}

KelvoExport* KelvoVirtualMachine::exportGlobalVariable(const char* declaration, void* address, KelvoProgram* program,
                                                       char* err, int errSize) {
    KelvoProfileScope profile(ourExportGlobalTag);
    char message[600];
    int index = program ? program->mIndex : 0;
    KelvoExport* exp =
        addExport(index, KelvoExport::eData, declaration, int(addressToWord(address)), message, int(sizeof(message)));
    char report[1200];
    report[0] = 0;
    if (!exp) {
        std::snprintf(report, sizeof(report), "%s", message);
    } else if (containsIgnoreCase(declaration, "persistent")) {
        char type[64];
        char name[64];
        const char* at = declaration;
        while (*at && strncasecmp(at, "persistent", 10) != 0) {
            ++at;
        }
        if (std::sscanf(at + 10, " %63s %63s", type, name) != 2) {
            std::snprintf(report, sizeof(report), "Error parsing persistent value declaration: '%s'", declaration);
        } else if (specialVariableCount >= KELVO_MAX_SPECIAL_VARIABLES) {
            std::snprintf(report, sizeof(report),
                          "Too many Kelvo special variables.  Increase KELVO_MAX_SPECIAL_VARIABLES");
        } else {
            int typeCode = -1;
            if (strcasecmp(type, "bool") == 0) {
                typeCode = 0;
            } else if (strcasecmp(type, "int") == 0) {
                typeCode = 1;
            } else if (strcasecmp(type, "float") == 0) {
                typeCode = 2;
            }
            if (typeCode < 0) {
                std::snprintf(report, sizeof(report),
                              "Invalid data type '%s' in Kelvo special variable declaration '%s'", type, declaration);
            } else {
                KelvoSpecialVariable& v = specialVariableList[specialVariableCount++];
                std::snprintf(v.name, sizeof(v.name), "%s", name);
                v.exportHash = exp->hash;
                v.programIndex = exp->programIndex;
                v.type = typeCode;
                v.flag = true;
            }
        }
    }
    if (exp) {
        kelvoHandRegion(address, declaredSize(declaration), index);
    }
    if (report[0]) {
        if (err) {
            std::snprintf(err, size_t(errSize), "%s", report);
        } else {
            GTFO("Error exporting global variable declaration '%s'.  %s", declaration, report);
        }
        return nullptr;
    }
    return exp;
}

void KelvoVirtualMachine::nativeFunctionException(const char* message, EProcessTickResult code) {
    if (nativeFunctionExceptionCode != 0) {
        return; // the first fault of a call is its cause; what follows from it says less
    }
    nativeFunctionExceptionCode = code;
    nativeFunctionExceptionMessage = message ? message : "";
}

void KelvoVirtualMachine::initNativeProgram() {
    KelvoProgram* native = new (std::nothrow) KelvoProgram;
    if (!native) {
        GTFO("Out of memory");
    }
    std::strcpy(native->mName, "_native");
    native->mParentName[0] = 0;
    native->mIndex = 0;
    programList[0] = native;
    programCount = 1;

    kelvoExportBuiltinMembers();
    // Scripts register it as a destructor by address (the String constructor instruction).
    kelvoRecordNative(kelvoNativeAddress(&KelvoVirtualMachine::stringDestructor), 4);

    exportGlobalVariable("@float gTimeSlice", &timeSlicePointer, native, nullptr);
    exportGlobalVariable("float kHugeFloat", &ourHugeFloat, native, nullptr);
}

// ---------------------------------------------------------------------------------------------
// Programs

KelvoProgram* KelvoVirtualMachine::createProgram(const char* name, const char* parentName, String& err) {
    if (!name || !name[0]) {
        err = "Program must have a name";
        return nullptr;
    }
    char baseName[32];
    kelvoBaseName(name, baseName, sizeof(baseName));
    if (findProgramByName(baseName) >= 0) {
        err = "Program already loaded";
        return nullptr;
    }
    const char* parent = (parentName && parentName[0]) ? parentName : "_native";
    if (findProgramByName(parent) < 0) {
        err.printf("Parent program '%s' not loaded", parent);
        return nullptr;
    }
    if (programCount >= KELVO_MAX_PROGRAMS) {
        err.printf("Max number of programs (%d) reached", KELVO_MAX_PROGRAMS);
        return nullptr;
    }
    KelvoProgram* program = new (std::nothrow) KelvoProgram;
    if (!program) {
        err = "Out of memory";
        return nullptr;
    }
    std::snprintf(program->mName, sizeof(program->mName), "%s", baseName);
    std::snprintf(program->mParentName, sizeof(program->mParentName), "%s", parent);
    // The index tags the program's exports. Programs keep their index when earlier ones are
    // unloaded, so the count may name a loaded program's index: take the next unused one.
    int index = programCount;
    for (bool taken = true; taken;) {
        taken = false;
        for (int i = 0; i < programCount; ++i) {
            if (programList[i]->mIndex == index) {
                taken = true;
                ++index;
            }
        }
    }
    program->mIndex = index;
    programList[programCount++] = program;
    return program;
}

int KelvoVirtualMachine::findProgramByName(const char* name) {
    if (!name) {
        return -1;
    }
    for (int i = 0; i < programCount; ++i) {
        if (strcasecmp(programList[i]->mName, name) == 0) {
            return i;
        }
    }
    return -1;
}

bool KelvoVirtualMachine::unloadProgramByName(const char* name) {
    int index = findProgramByName(name);
    if (index < 0) {
        return false;
    }
    unloadProgramByIndex(index);
    return true;
}

void KelvoVirtualMachine::unloadProgramByIndex(int index) {
    if (index < 0 || index >= programCount) {
        return;
    }
    KelvoProgram* program = programList[index];
    // Children always come after their parent; unloading one moves the rest down, so look
    // again from the start of the tail after each.
    for (int i = index + 1; i < programCount;) {
        if (strcasecmp(programList[i]->mParentName, program->mName) == 0) {
            unloadProgramByIndex(i);
        } else {
            ++i;
        }
    }
    program->freeMemory();
    delete program;
    for (int i = index; i + 1 < programCount; ++i) {
        programList[i] = programList[i + 1];
    }
    --programCount;
    programList[programCount] = nullptr;
}

void KelvoVirtualMachine::unloadAllUserPrograms() {
    while (programCount > 1) {
        unloadProgramByIndex(programCount - 1);
    }
}

const CDialogDatabaseEntry* KelvoVirtualMachine::findDialogEntryByTag(const char* tag) {
    // The native program (index 0) has no database of its own.
    for (int i = 1; i < programCount; ++i) {
        const CDialogDatabase* database = programList[i]->mDialogDatabase;
        const CDialogDatabaseEntry* entry = database ? database->find(tag) : nullptr;
        if (entry) {
            return entry;
        }
    }
    return nullptr;
}
