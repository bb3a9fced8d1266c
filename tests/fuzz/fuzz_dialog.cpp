// Dialog databases: the input, cut at NUL bytes, is a program's database and two more files it
// may include ("a" and "b"). The database loads or fails with a message; what loads is sorted
// and answers lookups, and the text depot translates through it.
#include "engine/files/text/dialog_database.h"
#include "engine/files/text/language.h"
#include "engine/files/text/text_depot.h"
#include "engine/ground/strings/kstring.h"
#include "tests/fuzz/fuzz_target.h"

#include <string>
#include <vector>

namespace {

void run(const uint8_t* data, size_t size) {
    std::vector<std::string> files = fuzzSplit(data, size, 3);
    files.resize(3);
    const std::string dir = std::string("world/") + getLanguageCode(getCurrentLanguage()) + "/";
    fuzzDiscWrite(dir + "fuzz.txt", files[0]);
    fuzzDiscWrite(dir + "a.txt", files[1]);
    fuzzDiscWrite(dir + "b.txt", files[2]);
    fuzzDiscMount();

    CDialogDatabase* db = new CDialogDatabase;
    String err;
    if (!db->load("scripts\\fuzz.kelvo", err)) {
        FUZZ_CHECK(err[0] != 0);
        delete db;
        return;
    }
    for (int i = 0; i < db->getCount(); ++i) {
        const CDialogDatabaseEntry& e = db->getEntry(i);
        FUZZ_CHECK(i == 0 || CDialogDatabase::dbEntryCmp(&db->getEntry(i - 1), &e) <= 0);
        FUZZ_CHECK(db->find(e.tag) != nullptr);
        e.estimateDurationBasedOnText();
    }
    const int count = db->getCount();
    theTextDepot.addDatabase(db);
    if (count > 0) {
        theTextDepot.translate(db->getEntry(count / 2).tag);
    }
    theTextDepot.translate("missing tag");
    CTextDepot::kill();
}

void seeds(FuzzSeeds& out) {
    out.push_back({"records", "\xEF\xBB\xBFintro_01.wav, Welcome to the tower\r\n"
                              "// the narrator\n"
                              "\n"
                              "  outro , See you  // trailing comment\n"
                              "escapes, A \\\"quote\\\"\\tthen\\nlines\\\\\n"
                              "wrapped, one \\\n"
                              "  two \\\\\\\n"
                              "three\n"});
    out.push_back({"includes", fuzzJoin({"a, from main\n#include \"a\"\nz, after\n",
                                         "b, from a\n  #include   \"b\"  // comment\n", "c, deepest\n"})});
    out.push_back({"cycle", fuzzJoin({"#include \"a\"\n", "#include \"b\"\n", "#include \"FUZZ\"\n"})});
}

const SFuzzTarget kTarget = {"dialog", nullptr, run, seeds, nullptr, nullptr};
const CFuzzRegistration theRegistration(kTarget);

} // namespace
