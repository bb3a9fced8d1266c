// Runs a small assembled program's "void main()" for the game core's script natives: the script
// machine made if no start-up has made it, the program loaded from the source, run to its end,
// its data words read back, and everything put back as it was.
#pragma once

#include "engine/script/kelvo.h"
#include "tools/content/kelvo_asm.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

class CScriptRun {
  public:
    CScriptRun() : mMadeMachine(!KelvoVirtualMachine::isInitialized()) {
        if (mMadeMachine) {
            KelvoVirtualMachine::init();
        }
    }
    ~CScriptRun() {
        KelvoVirtualMachine::killAllThreads();
        KelvoVirtualMachine::unloadProgramByName("corenatives");
        if (mMadeMachine) {
            KelvoVirtualMachine::kill();
        }
    }
    CScriptRun(const CScriptRun&) = delete;
    CScriptRun& operator=(const CScriptRun&) = delete;

    // Exports a native group unless a start-up already did.
    void exportOnce(const char* symbol, void (*initClass)()) {
        if (!KelvoVirtualMachine::findExport(symbol)) {
            initClass();
        }
    }
    // Loads and runs the source's "void main()"; the program's first `words` data words after.
    std::vector<int> run(const std::string& source, int words) {
        std::string asmError;
        KelvoProgram* program = kelvoLoadSource("corenatives", nullptr, source, asmError);
        EXPECT_NE(program, nullptr) << asmError;
        if (!program) {
            return {};
        }
        String error;
        const int slot = KelvoVirtualMachine::createThread("void main()", 0, program, error);
        EXPECT_GE(slot, 0) << static_cast<const char*>(error);
        if (slot < 0) {
            return {};
        }
        EXPECT_EQ(KelvoVirtualMachine::processThreadSynchronously(slot, error), eKelvoFinished)
            << static_cast<const char*>(error);
        std::vector<int> out(size_t(words), 0);
        if (words > 0) {
            std::memcpy(out.data(), KelvoVirtualMachine::dataMemory() + program->mDataBase, size_t(words) * 4);
        }
        return out;
    }

  private:
    bool mMadeMachine;
};
