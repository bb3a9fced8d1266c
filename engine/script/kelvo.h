// The Kelvo script machine: shared code and data memories, the export table through which
// programs, engine and game find each other, programs loaded from ".kelvo" files, cooperative
// threads and the interpreter. One machine per run: every member is static.
#pragma once

#include "engine/ground/strings/kstring.h"

#include <cstdint>

class CDialogDatabase;
class CRemoteHeap;
struct CDialogDatabaseEntry;

constexpr int KELVO_MAX_EXPORTS = 4096;
constexpr int KELVO_CODE_WORDS = 65536;
constexpr int KELVO_CODE_WORD_BYTES = 2; // code memory is 16-bit words
constexpr int KELVO_DATA_BYTES = 16384;
constexpr int KELVO_MAX_PROGRAMS = 5;
constexpr int KELVO_MAX_THREADS = 32;
constexpr int KELVO_STACK_SIZE = 4096;
constexpr int KELVO_THREAD_DESTRUCTORS = 64;
constexpr int KELVO_PROGRAM_DESTRUCTORS = 256;
constexpr int KELVO_MAX_SPECIAL_VARIABLES = 100;
constexpr int KELVO_INSTRUCTION_LIMIT = 10000;
constexpr int KELVO_FILE_VERSION = 1;
constexpr int KELVO_CALL_LIMIT = 0xFF0; // frames and native blocks must start below this offset

// Result of running a thread.
enum EProcessTickResult {
    eKelvoFinished = 1,        // returned from its first function; the slot is free
    eKelvoIdle = 0,            // idled, or nothing to run
    eKelvoInvalidPointer = -2, // bad operand pointer, call of a null function
    eKelvoInfiniteLoop = -3,   // more than KELVO_INSTRUCTION_LIMIT instructions in one call
    eKelvoDivideByZero = -4,
    eKelvoStackError = -5, // stack operand, frame or argument block out of range
    eKelvoInvalidOpcode = -7,
    eKelvoThreadError = -8,      // bad thread handle, no thread slot
    eKelvoNativeException = -10, // raised by a native through nativeFunctionException
};

// A native takes one pointer to its argument block on the calling thread's stack: the result
// (absent for void), the object for members, then the parameters; 4 bytes each, vectors 12.
typedef void (*KelvoNativeFunction)(void* block);

struct KelvoExport {
    enum EKind { eCode = 'C', eData = 'D', eMember = 'M', eSize = 'S', eInteger = 'I', eNative = 'N' };
    int kind;         // letter code of EKind
    int programIndex; // index field of the program that added it; 0 for the engine's exports
    int hash;         // computeStringHashIgnoreCase(symbol, 0), compared signed
    int value;        // meaning by kind: code address, machine address, offset, size, value, proxy
};

// One variable that needs destruction. Addresses -1 and -2 are the try-block markers.
struct KelvoDestructorStackEntry {
    int address;    // machine address of the variable
    int destructor; // script function 1..0xFFFF, or a native's address above 0x10000
};

struct KelvoLinkageFixup {
    int codeAddress; // word offset inside the program's code
    bool is16Bit;
    char symbol[512];
};

class KelvoProgram {
  public:
    KelvoProgram();
    ~KelvoProgram();

    // Reads "world/<name>.kelvo", links it and runs its initialisation function.
    bool load(String& err);
    // The same from a program file already in memory; `fileName` names it in messages.
    bool loadFromMemory(const char* fileName, const char* text, int size, String& err);

    bool allocVmMemory(String& err);
    String getInitFunctionName(bool withSignature) const;
    String getDataSegmentLinkageFixupName() const;
    bool runInitializationFunction(String& err);
    bool applyOneFixup(const KelvoLinkageFixup& fixup, String& err, const KelvoExport* exp);
    // Loads the dialog database named after the program and exports each entry to script as the
    // global "CDialogDatabaseEntry <tag>"; the first export that fails ends it.
    bool loadDialogDatabase(String& err);
    void freeMemory();

    char mName[32];
    char mParentName[32];
    int mIndex;
    int mCodeBase; // first code word, -1 when none
    int mCodeSize; // in 16-bit words
    int mDataBase; // byte offset in data memory, -1 when none
    int mDataSize;
    int mStringCount;
    // The program's dialog database: created empty with the program, deleted with it.
    CDialogDatabase* mDialogDatabase;
    KelvoDestructorStackEntry mDestructorStack[KELVO_PROGRAM_DESTRUCTORS];
    int mDestructorCount;

  private:
    class Loader;
    // Walks the linked code once and marks its instruction starts; false with the reason when
    // the code is not safe to run (kelvo_verifier.cpp).
    bool verifyCode(String& err);
};

struct KelvoThread {
    KelvoProgram* program; // may be null (event and destructor threads)
    int pc;                // next instruction; -1 in a free slot
    int frame;             // byte offset of the current frame in the stack
    alignas(4) uint8_t stack[KELVO_STACK_SIZE];
    float timeSlice; // the frame's time step while it may run this frame; 0 after idle()
    KelvoDestructorStackEntry destructorStack[KELVO_THREAD_DESTRUCTORS];
    int destructorCount;
    int handle;       // 1, 2, 3, ...; 0 in a free slot
    int startAddress; // -1 in a free slot

    bool isLive() const { return pc >= 0; }
};

// A global declared "persistent". The export is kept by its hash and owner: entries of the
// sorted export table move whenever another export is added or removed.
struct KelvoSpecialVariable {
    char name[64];
    int exportHash;
    int programIndex;
    int type; // 0 bool, 1 int, 2 float
    bool flag;

    KelvoExport* getExport() const;
};

// The size of the error buffers the export calls write into unless told otherwise.
constexpr int kKelvoErrorTextSize = 1200;

class KelvoVirtualMachine {
  public:
    // Memories, exports and native binding.
    static void init();
    static void kill();
    static bool isInitialized() { return exportList != nullptr; }
    // With `err`, a refused export writes its message there (cut to `errSize`) and returns null;
    // without, it is a fatal stop.
    static KelvoExport* addExport(int programIndex, int kind, const char* symbol, int value, char* err,
                                  int errSize = kKelvoErrorTextSize);
    static KelvoExport* findExport(const char* symbol);
    static KelvoExport* getExportForCodeAddress(int address);
    static void exportNativeFunction(const char* className, const char* declaration, KelvoNativeFunction proxy);
    static void exportClass(const char* name, const char* baseName, int size);
    static void forwardDeclareClass(const char*) {}
    static void exportEnum(const char*) {}
    static void exportEnumValue(const char* enumName, const char* valueName, int value);
    static void exportMemberVariable(const char* className, const char* declaration, int offset);
    static KelvoExport* exportGlobalVariable(const char* declaration, void* address, KelvoProgram* program, char* err,
                                             int errSize = kKelvoErrorTextSize);
    static void nativeFunctionException(const char* message, EProcessTickResult code);
    static void removeExportsOfProgram(int programIndex);

    // Programs.
    static KelvoProgram* createProgram(const char* name, const char* parentName, String& err);
    static int findProgramByName(const char* name);
    static bool unloadProgramByName(const char* name);
    static void unloadProgramByIndex(int index);
    static void unloadAllUserPrograms();
    static const CDialogDatabaseEntry* findDialogEntryByTag(const char* tag);

    // Threads and scheduling.
    static int createThread(int address, int argumentBytes, KelvoProgram* program, String& err);
    static int createThread(const char* symbol, int argumentBytes, KelvoProgram* program, String& err);
    static int killThread(int slot);
    static void killAllThreads();
    static int findThreadByHandle(int handle);
    static void selectThread(int slot);
    static void beginTick(float frameTime);
    static EProcessTickResult processTick(String& err);
    static EProcessTickResult processThreadSynchronously(int slot, String& err);
    static EProcessTickResult handleExceptionOnCurrentThread(String& err);
    static void dumpCallStack(int slot); // one "%04X: %s" line per frame to the debug log

    // The interpreter.
    static EProcessTickResult processCurrentThread(String& err);
    static void destructVariable(const KelvoDestructorStackEntry& entry);
    static void runThreadDestructors(int slot);
    static void stringDestructor(void* block);

    // Machine addresses of code and data.
    static uint8_t* dataMemory() { return data; }
    static uint16_t* codeMemory() { return code; }
    static KelvoThread* thread(int slot) { return &threadList[slot]; }
    static KelvoProgram* program(int index) { return programList[index]; }

    // Hooks the game object installs: its frame time (time slice of synchronous runs) and the
    // report of script exceptions. Both are optional; without them the time slice is 1/30 s
    // and exceptions are only logged.
    typedef float (*FrameTimeHook)();
    typedef void (*ExceptionReportHook)(String& message);
    typedef bool (*TypeTestHook)(void* entity, int classNameHash); // CEntity::isOfTypeHash
    static FrameTimeHook frameTimeHook;
    static ExceptionReportHook exceptionReportHook;
    static TypeTestHook typeTestHook;
    static float gameFrameTime();

    static KelvoExport* exportList;
    static int exportCount;
    static uint16_t* code;
    static uint8_t* data;
    static KelvoProgram* programList[KELVO_MAX_PROGRAMS];
    static int programCount;
    static KelvoThread* threadList;
    static int currentThreadIndex;
    static KelvoSpecialVariable specialVariableList[KELVO_MAX_SPECIAL_VARIABLES];
    static int specialVariableCount;
    static int nativeFunctionCallDepth;
    static int nativeFunctionExceptionCode;
    static String nativeFunctionExceptionMessage;
    static uint32_t timeSlicePointer; // the script global gTimeSlice: address of a time slice
    static int nextHandle;

  private:
    static void initNativeProgram();
    static int findFreeThreadSlot();
    static void freeThreadSlot(int slot);
};

// Starts the script function at `address` as a new thread and runs it up to its first idle().
// The new handle, or 0 when nothing was started or the thread already finished.
int beginThread(int address, bool allowDuplicateFunction);

// The code address of a native's proxy as the export table and call instruction hold it.
uint32_t kelvoNativeAddress(KelvoNativeFunction proxy);

// The code memory's heap (in words of KELVO_CODE_WORD_BYTES) and the data memory's (in bytes), for
// the heap reports.
const CRemoteHeap& kelvoCodeHeapForReports();
const CRemoteHeap& kelvoDataHeapForReports();
