// Tagged text: the input laid out by the parser at a width taken from its first byte, in a
// font of letters, digits and space; it parses or is refused with its message, and what parses
// is placed in a box. Tags reach the glyphs of logical controls with no control mapped.
#include "engine/files/stream/stream_memory.h"
#include "engine/game/game_base.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/render/font.h"
#include "engine/scene/tagged_text.h"
#include "tests/fuzz/fuzz_target.h"
#include "tools/content/font_writer.h"

#include <string>

namespace {

CBitFont* ourFont = nullptr;

void init() {
    STestFont f;
    f.charSpacing = 0;
    f.lineHeight = 12;
    std::string chars = " ?abcdefghijklmnopqrstuvwxyz0123456789.,";
    for (char c : chars) {
        f.glyphs.push_back({std::string(1, c), 0, 0, 0, 10, 12, 0});
    }
    const std::string bytes = makeFntFile(3, f);
    CInStreamMemory in(bytes.data(), int(bytes.size()));
    String error;
    CStrList warnings;
    static CBitFont theFont;
    if (!theFont.loadFnt(in, "fuzz.fnt", error, warnings)) {
        fuzzCheckFailed("the fuzz font loads", __FILE__, __LINE__);
    }
    ourFont = &theFont;
    gGameBase = nullptr; // no control is mapped
}

void run(const uint8_t* data, size_t size) {
    if (size == 0) {
        return;
    }
    const int width = 10 + 4 * data[0];
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    CTaggedTextParser parser;
    parser.setFont(ourFont);
    char error[kTaggedTextErrorSize] = {};
    if (!parser.parse(text.c_str(), width, error)) {
        FUZZ_CHECK(error[0] != 0);
        return;
    }
    parser.position(0, 0, width, eTextAlignX_Center, eTextAlignY_Bottom);
    for (int i = 0; i < parser.elements.mCount; ++i) {
        FUZZ_CHECK(parser.elements[i].text[kTaggedTextMaxChars] == 0);
    }
}

void seeds(FuzzSeeds& out) {
    out.push_back({"lines", std::string(1, char(40)) + "ab cd@@nl@@ef@@doubleNewLine@@gh ij kl"});
    out.push_back({"glyphs", std::string(1, char(100)) + "press @@startButtonName@@ then @@aButtonName@@"});
    out.push_back({"wrap", std::string(1, char(5)) + "aa bb cc dd ee ff"});
}

const SFuzzTarget kTarget = {"tagged_text", init, run, seeds, nullptr, nullptr};
const CFuzzRegistration theRegistration(kTarget);

} // namespace
