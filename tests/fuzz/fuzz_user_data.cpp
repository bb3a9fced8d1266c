// User data: the input is a user-data block. It loads, or stops with the block's own messages
// for a wrong version or an impossible count; what loads answers lookups by name.
#include "engine/files/stream/stream_memory.h"
#include "engine/files/text/user_data.h"
#include "engine/ground/strings/string_utils.h"
#include "tests/fuzz/fuzz_target.h"

#include <cstring>
#include <string>

namespace {

CUserDataList* ourList = nullptr;

void init() {
    ourList = new CUserDataList;
}

void run(const uint8_t* data, size_t size) {
    CInStreamMemory in(data, int(size));
    ourList->loadBinary(in);
    for (int i = 0; i < ourList->getCount(); ++i) {
        const CUserDataItem& item = ourList->getItem(i);
        if (item.mType == eUserDataString) {
            FUZZ_CHECK(item.mString != nullptr);
            FUZZ_CHECK(std::strlen(item.mString) <= size);
        }
    }
    for (const char* name : {"name", "scale", "", "a"}) {
        float f;
        ourList->getFloat(name, &f);
        ourList->getString(name);
    }
    ourList->empty();
}

void forget() {
    ourList->empty();
}

std::string item(const char* name, uint32_t type) {
    std::string bytes;
    fuzzPutWord(bytes, computeStringHashIgnoreCase(name, 0));
    fuzzPutWord(bytes, type);
    return bytes;
}

std::string stringItem(const char* name, const std::string& text) {
    std::string bytes = item(name, eUserDataString) + text + '\0';
    bytes.resize((bytes.size() + 3) / 4 * 4, '\0');
    return bytes;
}

std::string header(uint32_t count) {
    std::string bytes;
    fuzzPutWord(bytes, 1);
    fuzzPutWord(bytes, count);
    return bytes;
}

void seeds(FuzzSeeds& out) {
    std::string mixed = header(5) + stringItem("name", "door") + stringItem("scale", "1.5") + item("a", eUserDataInt);
    fuzzPutWord(mixed, 42);
    mixed += item("b", eUserDataFloat);
    fuzzPutWord(mixed, 0x3fc00000); // 1.5f
    mixed += item("c", 7);
    out.push_back({"mixed", mixed});
    out.push_back({"empty", header(0)});
    out.push_back({"long_string", header(1) + stringItem("name", std::string(300, 'x'))});
}

// Blocks of another version or with an impossible count are meant to stop the program; one
// shorter than its count is read as far as it goes.
const char* const kStops[] = {"CUserDataList - Bad file version", "CUserDataList - Bad item count", nullptr};
const SFuzzTarget kTarget = {"user_data", init, run, seeds, kStops, forget};
const CFuzzRegistration theRegistration(kTarget);

} // namespace
