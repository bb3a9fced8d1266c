// The threaded interpreter against the interpreter it replaced: random programs over every
// opcode and operand mode (failing operands, division by zero, runaway loops, calls, strings
// included) must end in the state the old interpreter left, recorded below as fingerprints of
// 50 programs each (taken while both ran side by side and agreed on all 400).
#include "engine/ground/memory/address_word.h"
#include "engine/ground/memory/remote_heap.h"
#include "engine/ground/strings/string_heap.h"
#include "engine/script/kelvo.h"
#include "engine/script/kelvo_internal.h"
#include "engine/script/kelvo_string.h"
#include "tests/engine/script/kelvo_fixture.h"

#include <random>
#include <sstream>

namespace {

// Writes one random program: string variables in slots 100..112 that only string
// instructions write, other work in slots 8..60, the global g and through pointers made
// by lea, random jumps between labels, and a helper called with its frame at 200.
// Draws are taken one statement at a time, the later operands of an instruction first: the
// order in which a call's arguments are evaluated differs between compilers, and the programs
// (and so the recorded outcomes) must not.
class CProgramMaker {
  public:
    explicit CProgramMaker(unsigned seed) : mRng(seed) {}

    std::string make() {
        std::ostringstream s;
        s << ".string hello \"Hello\"\n.string n5 \"5\"\n.global g 64\n";
        s << ".func helper \"void helper()\"\n";
        for (int i = 0, n = pick(6); i < n; ++i) {
            s << " " << plainInstruction() << "\n";
        }
        s << " ret\n.func main \"void main()\"\n";
        for (int k = 0; k < 4; ++k) {
            s << " cstr [" << 100 + 4 * k << "]\n";
        }
        // Start values: small and large ints and floats of either sign, and the pointers.
        for (int k = 8; k <= 64; k += 4) {
            const int r = pick(7);
            if (r < 3) {
                s << " mov [" << k << "], #" << pick(400) << "\n";
            } else if (r < 4) {
                s << " mov [" << k << "], #L:" << wideInt() << "\n";
            } else {
                s << " mov [" << k << "], #f:" << float(pick(4000) - 2000) / 16.0f << "\n";
            }
        }
        for (int k = 0; k < 4; ++k) {
            s << " lea " << pointerSlot(k) << ", " << slot() << "\n";
        }
        const int count = 20 + pick(40);
        const int labels = 1 + pick(4);
        std::vector<int> at(static_cast<size_t>(labels));
        for (int& a : at) {
            a = pick(count + 1);
        }
        for (int i = 0; i <= count; ++i) {
            for (int l = 0; l < labels; ++l) {
                if (at[size_t(l)] == i) {
                    s << "L" << l << ":\n";
                }
            }
            if (i == count) {
                break;
            }
            const int kind = pick(20);
            if (kind < 3) {
                s << " " << jump(labels) << "\n";
            } else if (kind < 6) {
                s << " " << stringInstruction(labels) << "\n";
            } else if (kind == 6) {
                s << " call #helper, #200\n";
            } else {
                s << " " << plainInstruction() << "\n";
            }
        }
        s << " ret\n";
        return s.str();
    }

  private:
    int pick(int n) { return int(mRng() % unsigned(n)); }

    std::string slot() { return "[" + std::to_string(8 + 4 * pick(14)) + "]"; }
    // Integers start below the float NaN patterns: a float operation on two NaNs passes on one
    // operand's payload, and which one is the compiler's choice, so the programs keep NaNs to
    // those the arithmetic makes itself (negative floats and the int results still reach them).
    int wideInt() { return int(mRng() % 0x7F000000u); }
    // Pointers made by lea live in slots 80..92, which nothing but lea writes and nothing but
    // indirect operands read: no address enters the arithmetic, so the outcomes do not depend
    // on where the machine's memories lie.
    static std::string pointerSlot(int k) { return "[" + std::to_string(80 + 4 * k) + "]"; }
    std::string stringSlot() { return "[" + std::to_string(100 + 4 * pick(4)) + "]"; }

    // A destination: mostly the stack, sometimes failing, indirect or global.
    std::string place() {
        const int r = pick(100);
        if (r < 70) {
            return slot();
        }
        if (r < 74) {
            return "[L:" + std::to_string(8 + 4 * pick(14)) + "]";
        }
        if (r < 76) {
            // The stack's edges: before its start, and around its end for 4- and 12-byte operands.
            static const char* const kEdges[] = {"[-8]", "[-1]", "[4084]", "[4085]", "[4092]", "[4093]", "[4095]"};
            return kEdges[pick(7)];
        }
        if (r < 80) {
            // Two draws: never in one expression, whose operands a compiler may take in either order.
            const std::string displacement = std::to_string(4 * pick(3));
            return "[" + pointerSlot(pick(4)) + "+" + displacement + "]";
        }
        return "@g+" + std::to_string(4 * pick(10));
    }
    // A source: a place or a constant.
    std::string value() {
        const int r = pick(100);
        if (r < 60) {
            return place();
        }
        if (r < 75) {
            return "#" + std::to_string(pick(200));
        }
        if (r < 80) {
            return "#L:" + std::to_string(wideInt());
        }
        if (r < 88) {
            return "#f:" + std::to_string(float(pick(2000) - 1000) / 64.0f);
        }
        return pick(2) ? "zero" : "one";
    }

    std::string plainInstruction() {
        static const char* const kTwo[] = {"mov", "movv", "ftoi", "itof", "lea"};
        static const char* const kThree[] = {"addi", "addf", "addv", "subi",  "subf", "subv", "muli", "mulf", "mulvf",
                                             "dot",  "divi", "divf", "divvf", "modi", "modf", "clti", "cltf", "clei",
                                             "clef", "ceqi", "ceqf", "ceqv",  "ceqb", "cnei", "cnef", "cnev", "cneb"};
        const int r = pick(40);
        if (r == 0) {
            return "enter #" + std::to_string(pick(4200));
        }
        if (r == 1 && pick(3) == 0) {
            return "op " + std::to_string(pick(2) ? 2 : 66 + pick(62));
        }
        if (r < 12) {
            const char* op = kTwo[pick(5)];
            if (op[0] == 'l') {
                const std::string from = slot();
                return "lea " + pointerSlot(pick(4)) + ", " + from;
            }
            const std::string from = value();
            return std::string(op) + " " + place() + ", " + from;
        }
        const std::string second = value();
        const std::string first = value();
        const std::string to = place();
        return std::string(kThree[pick(27)]) + " " + to + ", " + first + ", " + second;
    }

    std::string jump(int labels) {
        static const char* const kJumps[] = {"jlti", "jltf", "jlei", "jlef", "jeqi", "jeqf",
                                             "jeqv", "jeqb", "jnei", "jnef", "jnev", "jneb"};
        const std::string second = value();
        const std::string first = value();
        const int label = pick(labels);
        return std::string(kJumps[pick(12)]) + " L" + std::to_string(label) + ", " + first + ", " + second;
    }

    std::string text() {
        const int r = pick(3);
        return r == 0 ? stringSlot() : r == 1 ? "@hello" : "@n5";
    }
    std::string stringInstruction(int labels) {
        switch (pick(8)) {
        case 0: {
            const std::string from = text();
            return "movs " + stringSlot() + ", " + from;
        }
        case 1:
        case 2: {
            const std::string second = text();
            const std::string first = text();
            return "cat " + stringSlot() + ", " + first + ", " + second;
        }
        case 3: {
            const std::string from = value();
            return "itos " + stringSlot() + ", " + from;
        }
        case 4: {
            const std::string from = value();
            const std::string to = stringSlot();
            return std::string(pick(2) ? "ftos " : "vtos ") + to + ", " + from;
        }
        case 5: {
            const std::string from = value();
            return "btos " + stringSlot() + ", " + from;
        }
        case 6: {
            const std::string second = text();
            const std::string first = text();
            const std::string to = slot();
            return std::string(pick(2) ? "ceqs " : "cnes ") + to + ", " + first + ", " + second;
        }
        default: {
            const std::string second = text();
            const std::string first = text();
            const int label = pick(labels);
            return std::string(pick(2) ? "jeqs L" : "jnes L") + std::to_string(label) + ", " + first + ", " + second;
        }
        }
    }

    std::mt19937 mRng;
};

// FNV-1a over `n` bytes, going on from `h` (start from kFnvStart).
constexpr uint64_t kFnvStart = 14695981039346656037ull;
uint64_t fnv1a(uint64_t h, const void* p, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        h = (h ^ static_cast<const uint8_t*>(p)[i]) * 1099511628211ull;
    }
    return h;
}

// Memory as the script sees it, word by word, with what depends on where things lie replaced
// by marks: addresses in the thread's stack, the data memory, the work cells and the string
// pool (a String's text is compared through its slot), and the native String destructor. A
// NaN becomes the one quiet NaN: which operand's payload a float operation on two NaNs passes
// on is the compiler's choice (both are the same NaN to a script).
std::string normalized(const uint8_t* bytes, size_t size, const uint8_t* stack) {
    const uint32_t stackWord = addressToWord(stack);
    const uint32_t dataWord = addressToWord(KelvoVirtualMachine::dataMemory());
    const uint32_t cellsWord = addressToWord(gKelvoWorkCells);
    const uint32_t poolWord = addressToWord(String::fastMemoryPool);
    const uint32_t destructorWord = kelvoNativeAddress(&KelvoVirtualMachine::stringDestructor);
    std::string out(reinterpret_cast<const char*>(bytes), size);
    for (size_t i = 0; i + 4 <= size; i += 4) {
        uint32_t w;
        std::memcpy(&w, bytes + i, 4);
        if (w - stackWord < uint32_t(KELVO_STACK_SIZE)) {
            w = 0xA0000000u | (w - stackWord);
        } else if (w - dataWord < uint32_t(KELVO_DATA_BYTES)) {
            w = 0xB0000000u | (w - dataWord);
        } else if (w - cellsWord < uint32_t(sizeof(gKelvoWorkCells))) {
            w = 0xC0000000u | (w - cellsWord);
        } else if (w - poolWord < uint32_t(String::kFastMemoryPoolSize) && kelvoIsStringWord(w)) {
            // A live string's block, not an integer that only happens to fall in the pool.
            w = 0xD0000000u;
        } else if (w == destructorWord) {
            w = 0xE0000000u;
        } else if ((w & 0x7F800000u) == 0x7F800000u && (w & 0x007FFFFFu) != 0) {
            w = 0x7FC00000u;
        }
        std::memcpy(&out[i], &w, 4);
    }
    return out;
}

// Everything a step leaves behind: its result and message, the thread's registers, stack,
// destructor stack and String texts, the program's data, and the blocks the string heap
// gained.
struct SOutcome {
    int result = 0;
    std::string message;
    int pc = 0;
    int frame = 0;
    bool live = false;
    std::string stack;
    std::string destructors;
    std::string strings;
    std::string data;
    int usedBlocks = 0;
    int usedBytes = 0;

    bool operator==(const SOutcome& o) const {
        return result == o.result && message == o.message && pc == o.pc && frame == o.frame && live == o.live &&
               stack == o.stack && destructors == o.destructors && strings == o.strings && data == o.data &&
               usedBlocks == o.usedBlocks && usedBytes == o.usedBytes;
    }

    // FNV-1a over all of it.
    uint64_t fingerprint() const {
        const int numbers[] = {result, pc, frame, live ? 1 : 0, usedBlocks, usedBytes};
        uint64_t h = fnv1a(kFnvStart, numbers, sizeof(numbers));
        for (const std::string* t : {&message, &stack, &destructors, &strings, &data}) {
            h = fnv1a(h, t->data(), t->size());
            h = fnv1a(h, "|", 1);
        }
        return h;
    }
};

SOutcome runOnce(const std::string& source) {
    SOutcome out;
    KelvoVirtualMachine::init();
    const int blocksBefore = getFastStringHeap().mUsedBlocks;
    const int bytesBefore = getFastStringHeap().mUsedBytes;
    std::string loadError;
    KelvoProgram* program = kelvoLoadSource("eq", nullptr, source, loadError);
    if (!program) {
        out.message = "load: " + loadError;
        KelvoVirtualMachine::kill();
        return out;
    }
    String err;
    const int slot = KelvoVirtualMachine::createThread("void main()", 0, program, err);
    KelvoThread* t = KelvoVirtualMachine::thread(slot);
    KelvoVirtualMachine::selectThread(slot);
    t->timeSlice = 1.0f / 30.0f;
    // A vector read through an immediate operand sees the rest of its work cell, left by
    // whatever ran before: every run starts from the same cells.
    std::memset(gKelvoWorkCells, 0, sizeof(gKelvoWorkCells));
    out.result = int(KelvoVirtualMachine::processCurrentThread(err));
    KelvoVirtualMachine::selectThread(-1);
    out.message = static_cast<const char*>(err);
    out.live = t->isLive();
    if (out.live) {
        out.pc = t->pc;
        out.frame = t->frame;
        out.stack = normalized(t->stack, KELVO_STACK_SIZE, t->stack);
        out.destructors = normalized(reinterpret_cast<const uint8_t*>(t->destructorStack),
                                     sizeof(KelvoDestructorStackEntry) * size_t(t->destructorCount), t->stack);
        for (int k = 0; k < 4; ++k) {
            const uint32_t word = kelvoStringWord(t->stack + 100 + 4 * k);
            out.strings += kelvoIsStringWord(word) ? std::string(kelvoStringChars(word)) : "<not a string>";
            out.strings += '|';
        }
    }
    EXPECT_EQ(program->mDataBase % 4, 0);
    out.data = normalized(KelvoVirtualMachine::dataMemory() + program->mDataBase, size_t(program->mDataSize), t->stack);
    out.usedBlocks = getFastStringHeap().mUsedBlocks - blocksBefore;
    out.usedBytes = getFastStringHeap().mUsedBytes - bytesBefore;
    KelvoVirtualMachine::kill();
    return out;
}

} // namespace

// What the interpreter before threaded dispatch left after programs 1-50, 51-100, ...
const uint64_t kOldOutcomes[8] = {0x2bc7e805c34055abull, 0xb29ebe8c0c007d97ull, 0x931a065c98bccc0aull,
                                  0xec3d24ef87c77010ull, 0x8b09edd23daa4358ull, 0xc7bd3fba00ef9ae8ull,
                                  0xa7fb499fb79e2432ull, 0x69d7952b15fbe405ull};

// The programs those outcomes were recorded from, all 400 texts in one fingerprint. A compiler
// that made other programs from the same seeds (two draws in one expression, taken in its own
// order) would fail the comparison below for no fault of the interpreter: this tells the two apart.
const uint64_t kRecordedPrograms = 0xa879f94d32e4aa34ull;

TEST(KelvoDispatch, RandomProgramsAreTheRecordedOnesWhateverTheCompiler) {
    // One line as recorded, readable where the fingerprint is not: an indirect operand's slot
    // and displacement are separate draws.
    const std::string third = CProgramMaker(3).make();
    EXPECT_NE(third.find("\n muli @g+8, [[84]+8], [48]\n"), std::string::npos) << third;
    uint64_t h = kFnvStart;
    for (unsigned seed = 1; seed <= 400; ++seed) {
        const std::string source = CProgramMaker(seed).make();
        h = fnv1a(h, source.data(), source.size());
    }
    EXPECT_EQ(h, kRecordedPrograms);
}

TEST(KelvoDispatch, RandomProgramsEndAsUnderTheOldInterpreter) {
    int finished = 0, failed = 0, runaway = 0;
    uint64_t group = 0;
    for (unsigned seed = 1; seed <= 400; ++seed) {
        const SOutcome outcome = runOnce(CProgramMaker(seed).make());
        group = group * 31 + outcome.fingerprint();
        if (seed % 50 == 0) {
            EXPECT_EQ(group, kOldOutcomes[seed / 50 - 1]) << "programs " << seed - 49 << " to " << seed;
            group = 0;
        }
        finished += outcome.result == eKelvoFinished;
        failed += outcome.result < 0 && outcome.result != eKelvoInfiniteLoop;
        runaway += outcome.result == eKelvoInfiniteLoop;
    }
    // The table reaches the paths that matter: programs that end, fail and run away.
    EXPECT_GT(finished, 20);
    EXPECT_GT(failed, 100);
    EXPECT_GT(runaway, 5);
}
