// The threaded interpreter against the interpreter it replaced: random programs over every
// opcode and operand mode (failing operands, division by zero, runaway loops, calls, strings
// included) run through both from the same start must end in the same state.
#include "engine/entity/script/kelvo.h"
#include "engine/entity/script/kelvo_internal.h"
#include "engine/files/strings/string_heap.h"
#include "engine/runtime/memory/remote_heap.h"
#include "tests/engine/entity/script/kelvo_fixture.h"

#include <random>
#include <sstream>

namespace {

// Writes one random program: string variables in slots 100..112 that only string
// instructions write, other work in slots 8..60, the global g and through pointers made
// by lea, random jumps between labels, and a helper called with its frame at 200.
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
        // Start values: small and large ints and floats of either sign, and a few pointers.
        for (int k = 8; k <= 64; k += 4) {
            const int r = pick(8);
            if (r < 3) {
                s << " mov [" << k << "], #" << pick(400) - 200 << "\n";
            } else if (r < 4) {
                s << " mov [" << k << "], #L:" << int(mRng()) << "\n";
            } else if (r < 7) {
                s << " mov [" << k << "], #f:" << float(pick(4000) - 2000) / 16.0f << "\n";
            } else {
                s << " lea [" << k << "], [" << 8 + 4 * pick(12) << "]\n";
            }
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
            return "[[" + std::to_string(8 + 4 * pick(14)) + "]+" + std::to_string(4 * pick(3)) + "]";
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
            return "#" + std::to_string(pick(200) - 100);
        }
        if (r < 80) {
            return "#L:" + std::to_string(int(mRng()));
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
            return std::string(op) + " " + place() + ", " + (op[0] == 'l' ? slot() : value());
        }
        return std::string(kThree[pick(27)]) + " " + place() + ", " + value() + ", " + value();
    }

    std::string jump(int labels) {
        static const char* const kJumps[] = {"jlti", "jltf", "jlei", "jlef", "jeqi", "jeqf",
                                             "jeqv", "jeqb", "jnei", "jnef", "jnev", "jneb"};
        return std::string(kJumps[pick(12)]) + " L" + std::to_string(pick(labels)) + ", " + value() + ", " + value();
    }

    std::string text() {
        const int r = pick(3);
        return r == 0 ? stringSlot() : r == 1 ? "@hello" : "@n5";
    }
    std::string stringInstruction(int labels) {
        switch (pick(8)) {
        case 0:
            return "movs " + stringSlot() + ", " + text();
        case 1:
        case 2:
            return "cat " + stringSlot() + ", " + text() + ", " + text();
        case 3:
            return "itos " + stringSlot() + ", " + value();
        case 4:
            return std::string(pick(2) ? "ftos " : "vtos ") + stringSlot() + ", " + value();
        case 5:
            return "btos " + stringSlot() + ", " + value();
        case 6:
            return std::string(pick(2) ? "ceqs " : "cnes ") + slot() + ", " + text() + ", " + text();
        default:
            return std::string(pick(2) ? "jeqs L" : "jnes L") + std::to_string(pick(labels)) + ", " + text() + ", " +
                   text();
        }
    }

    std::mt19937 mRng;
};

// Everything a step leaves behind: its result and message, the thread's registers, stack,
// destructor stack and String texts, the program's data, and the string heap's counts.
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
               sameWords(stack, o.stack) && destructors == o.destructors && strings == o.strings &&
               sameWords(data, o.data) && usedBlocks == o.usedBlocks && usedBytes == o.usedBytes;
    }

    // Memory word by word, where two NaNs count as equal: which operand's payload a float
    // operation on two NaNs passes on is the compiler's choice (both are the same NaN to a script).
    static bool sameWords(const std::string& a, const std::string& b) {
        if (a.size() != b.size()) {
            return false;
        }
        for (size_t i = 0; i < a.size(); i += 4) {
            float x = 0, y = 0;
            const size_t n = a.size() - i < 4 ? a.size() - i : 4;
            std::memcpy(&x, a.data() + i, n);
            std::memcpy(&y, b.data() + i, n);
            if (std::memcmp(a.data() + i, b.data() + i, n) != 0 && !(n == 4 && x != x && y != y)) {
                return false;
            }
        }
        return true;
    }
};

SOutcome runOnce(const std::string& source, bool reference) {
    SOutcome out;
    KelvoVirtualMachine::init();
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
    // whatever ran before: both runs start from the same cells.
    std::memset(gKelvoWorkCells, 0, sizeof(gKelvoWorkCells));
    out.result = int(reference ? KelvoVirtualMachine::processCurrentThreadReference(err)
                               : KelvoVirtualMachine::processCurrentThread(err));
    KelvoVirtualMachine::selectThread(-1);
    out.message = static_cast<const char*>(err);
    out.live = t->isLive();
    if (out.live) {
        out.pc = t->pc;
        out.frame = t->frame;
        out.stack.assign(reinterpret_cast<const char*>(t->stack), KELVO_STACK_SIZE);
        out.destructors.assign(reinterpret_cast<const char*>(t->destructorStack),
                               sizeof(KelvoDestructorStackEntry) * size_t(t->destructorCount));
        for (int k = 0; k < 4; ++k) {
            uint32_t word;
            std::memcpy(&word, t->stack + 100 + 4 * k, 4);
            out.strings += kelvoIsStringWord(word) ? std::string(kelvoStringChars(word)) : "<not a string>";
            out.strings += '|';
        }
    }
    const uint8_t* data = KelvoVirtualMachine::dataMemory() + program->mDataBase;
    out.data.assign(reinterpret_cast<const char*>(data), size_t(program->mDataSize));
    out.usedBlocks = getFastStringHeap().mUsedBlocks;
    out.usedBytes = getFastStringHeap().mUsedBytes;
    KelvoVirtualMachine::kill();
    return out;
}

} // namespace

TEST(KelvoDispatch, ThreadedInterpreterMatchesTheOldOneOnRandomPrograms) {
    int finished = 0, failed = 0, runaway = 0;
    for (unsigned seed = 1; seed <= 400; ++seed) {
        const std::string source = CProgramMaker(seed).make();
        const SOutcome fresh = runOnce(source, false);
        const SOutcome old = runOnce(source, true);
        ASSERT_TRUE(fresh == old) << "seed " << seed << "\n"
                                  << source << "\nnew: " << fresh.result << " " << fresh.message << " at " << fresh.pc
                                  << "\nold: " << old.result << " " << old.message << " at " << old.pc;
        finished += fresh.result == eKelvoFinished;
        failed += fresh.result < 0 && fresh.result != eKelvoInfiniteLoop;
        runaway += fresh.result == eKelvoInfiniteLoop;
    }
    // The table reaches the paths that matter: programs that end, fail and run away.
    EXPECT_GT(finished, 20);
    EXPECT_GT(failed, 100);
    EXPECT_GT(runaway, 5);
}
