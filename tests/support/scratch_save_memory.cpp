// The scratch save memory (see scratch_save_memory.h).
#include "tests/support/scratch_save_memory.h"

#include "platform/nand/nand.h"
#include "platform/settings/settings.h"
#include "tests/support/temp_disc.h"

#include <fstream>
#include <sstream>

// Points the "nand" setting at a new scratch directory for the object's lifetime, while the two
// free functions reach the same files through the host path of a save-memory name.
CScratchSaveMemory::CScratchSaveMemory() : mDir(makeScratchDirectory("nand")) {
    PlatformOverrideSetting("nand", mDir.c_str());
    NANDHostClearInjections();
    char home[NAND_MAX_PATH];
    NANDGetHomeDir(home);
    NANDChangeDir(home);
}

CScratchSaveMemory::~CScratchSaveMemory() {
    NANDHostClearInjections();
    PlatformOverrideSetting("nand", nullptr);
    // The constructor leaves these two settings alone; clearing them here keeps a test's own
    // values from outlasting the object.
    PlatformOverrideSetting("nand-blocks", nullptr);
    PlatformOverrideSetting("nand-files", nullptr);
}

void writeSaveFile(const char* name, const SSaveFileFields& fields, const std::string& data) {
    NANDInit();
    // Truncating leaves no tail of a longer earlier file behind the new bytes.
    std::ofstream out(NANDHostPath(name), std::ios::binary | std::ios::trunc);
    std::string bytes = makeSaveFile(fields, data);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

std::string readSaveMemoryFile(const char* name) {
    std::ifstream in(NANDHostPath(name), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
