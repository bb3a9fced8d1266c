// Shared fixture of the script machine tests: a fresh machine per test, programs assembled
// from readable sources, and a helper that runs one function as a thread.
#pragma once

#include "engine/ground/strings/kstring.h"
#include "engine/script/kelvo.h"
#include "engine/script/kelvo_native.h"
#include "tools/content/kelvo_asm.h"

#include <gtest/gtest.h>
#include <string>

class KelvoTest : public ::testing::Test {
  protected:
    void SetUp() override { KelvoVirtualMachine::init(); }
    void TearDown() override { KelvoVirtualMachine::kill(); }

    // Assembles and loads a program; fails the test on error.
    KelvoProgram* load(const char* name, const std::string& source, const char* parent = nullptr) {
        std::string err;
        KelvoProgram* program = kelvoLoadSource(name, parent, source, err);
        EXPECT_NE(program, nullptr) << err;
        return program;
    }

    // Loads a program file given as text; the message on failure.
    bool loadText(const char* name, const std::string& text, String& err) {
        KelvoProgram* program = KelvoVirtualMachine::createProgram(name, nullptr, err);
        if (!program) {
            return false;
        }
        std::string file = std::string(name) + ".kelvo";
        return program->loadFromMemory(file.c_str(), text.data(), int(text.size()), err);
    }

    // Starts `symbol` as a thread of program 1 and runs one step of it.
    EProcessTickResult run(const char* symbol, String& err, int* slotOut = nullptr) {
        int slot = KelvoVirtualMachine::createThread(symbol, 0, KelvoVirtualMachine::program(1), err);
        EXPECT_GE(slot, 0) << err;
        if (slotOut) {
            *slotOut = slot;
        }
        if (slot < 0) {
            return eKelvoThreadError;
        }
        return KelvoVirtualMachine::processThreadSynchronously(slot, err);
    }

    // The int at a global of program 1's data (after its strings).
    static int32_t dataInt(KelvoProgram* p, int offset) {
        return kelvoArgInt(KelvoVirtualMachine::dataMemory() + p->mDataBase, offset);
    }
    static float dataFloat(KelvoProgram* p, int offset) {
        return kelvoArgFloat(KelvoVirtualMachine::dataMemory() + p->mDataBase, offset);
    }
    static const char* dataString(KelvoProgram* p, int offset) {
        return kelvoArgString(KelvoVirtualMachine::dataMemory() + p->mDataBase, offset);
    }
};
