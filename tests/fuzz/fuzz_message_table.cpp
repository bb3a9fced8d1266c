// The message table: the input is the table file on the disc. It loads, or stops with one of
// the table's own format messages; what loads answers lookups of its keys and of others.
#include "engine/files/text/message_table.h"
#include "tests/fuzz/fuzz_target.h"
#include "tests/support/file_system_reset.h"

#include <cstring>
#include <string>

namespace {

const char* const kPath = "world\\en-US\\msglist.txt";

void run(const uint8_t* data, size_t size) {
    fuzzDiscFile("world/en-US/msglist.txt", std::string(reinterpret_cast<const char*>(data), size));
    if (initMessage(kPath)) {
        for (const char* key : {"", "File not found", "a", "\xff"}) {
            FUZZ_CHECK(messageLookup(key) != nullptr);
        }
        FUZZ_CHECK(std::strlen(getMessageDoubleByteFont()) < 256);
    }
    killMessage();
}

void seeds(FuzzSeeds& out) {
    const std::string header = "Message list\n0\nDouble byte\n1\nFont\n\"kanji.fnt\"\n";
    out.push_back({"entries", header + "\"Zebra\", \"Zebre\"\r\n"
                                       "\"File not found\",\"Fichier introuvable\"\n"
                                       "\"Apple\"  \"Pomme\"\n"
                                       "\"Tab\\tand\\nline \\\"q\\\" \\\\ \\'\", \"x\"\n"});
    out.push_back({"header_only", header});
    out.push_back({"no_font", "a\n0\nb\n0\nc\n\n\"k\", \"v\"\n"});
}

// A damaged table is meant to stop the program with one of these.
const char* const kStops[] = {"Error reading message file on line", "Unknown character escape sequence",
                              "Message too long on line",           "Too many messages in",
                              "Unknown message file version",       nullptr};
void cleanUp() {
    killMessage();
    CFileSystemReset::reset();
}

const SFuzzTarget kTarget = {"message_table", nullptr, run, seeds, kStops, cleanUp};
const CFuzzRegistration theRegistration(kTarget);

} // namespace
