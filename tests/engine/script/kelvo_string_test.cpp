// Script String lengths: the blocks the script machine writes carry their length, which must
// be what measuring the characters gives, for every way a slot gets its characters, and a block
// reused by other code must not keep a length it no longer has.
#include "engine/ground/memory/address_word.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/string_heap.h"
#include "engine/script/kelvo_string.h"

#include <cstring>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace {

uint32_t wordOf(const void* slot) {
    return kelvoStringWord(slot);
}

TEST(KelvoStringTest, CarriedLengthsAreTheMeasuredOnes) {
    alignas(4) uint8_t a[4], b[4], c[4];
    kelvoStringConstruct(a);
    kelvoStringConstruct(b);
    kelvoStringConstruct(c);
    FastString shared;
    shared = "from the engine";
    const uint32_t engineWord = addressToWord(static_cast<const char*>(shared));
    struct SStep {
        const char* what;
        void (*run)(uint8_t* a, uint8_t* b, uint8_t* c, uint32_t engineWord);
    };
    const SStep steps[] = {
        {"set text", [](uint8_t* a, uint8_t*, uint8_t*, uint32_t) { kelvoStringSetText(a, "hello"); }},
        {"set text cut short",
         [](uint8_t*, uint8_t* b, uint8_t*, uint32_t) { kelvoStringSetTextLength(b, "world!", 3); }},
        {"set text stopping at its NUL",
         [](uint8_t*, uint8_t*, uint8_t* c, uint32_t) { kelvoStringSetTextLength(c, "ab\0cd", 5); }},
        {"concatenate",
         [](uint8_t* a, uint8_t* b, uint8_t* c, uint32_t) { kelvoStringConcat(c, wordOf(a), wordOf(b)); }},
        {"concatenate onto itself",
         [](uint8_t* a, uint8_t*, uint8_t* c, uint32_t) { kelvoStringConcat(c, wordOf(c), wordOf(a)); }},
        {"concatenate an engine string",
         [](uint8_t* a, uint8_t*, uint8_t*, uint32_t engine) { kelvoStringConcat(a, engine, wordOf(a)); }},
        {"concatenate empties", [](uint8_t*, uint8_t* b, uint8_t*, uint32_t) { kelvoStringConcat(b, 0, 0); }},
        {"assign shares", [](uint8_t* a, uint8_t* b, uint8_t*, uint32_t) { kelvoStringAssign(b, a); }},
        {"release", [](uint8_t*, uint8_t*, uint8_t* c, uint32_t) { kelvoStringRelease(c); }},
    };
    for (const SStep& s : steps) {
        SCOPED_TRACE(s.what);
        s.run(a, b, c, engineWord);
        for (const uint8_t* slot : {a, b, c}) {
            const uint32_t word = wordOf(slot);
            EXPECT_EQ(kelvoStringLength(word), int(std::strlen(kelvoStringChars(word))));
        }
    }
    EXPECT_STREQ(kelvoStringChars(wordOf(a)), "from the enginehello");
    EXPECT_EQ(kelvoStringLength(engineWord), int(std::strlen("from the engine")));

    // The blocks of released script strings, taken again by engine code that writes fewer
    // characters than it asked for, are measured again. The heap is best fit and earlier code
    // may have left holes of that size: many blocks are released and as many taken, so that
    // some are taken again whatever holes the heap already had.
    constexpr int kReleased = 64;
    alignas(4) uint8_t slots[kReleased][4];
    std::set<const char*> freed;
    for (auto& slot : slots) {
        kelvoStringConstruct(slot);
        kelvoStringSetText(slot, "0123456789");
        freed.insert(kelvoStringChars(wordOf(slot)));
    }
    for (auto& slot : slots) {
        kelvoStringRelease(slot);
    }
    std::vector<char*> taken;
    int reused = 0;
    for (int i = 0; i < kReleased; ++i) {
        char* again = String::allocFast(10);
        ASSERT_NE(again, nullptr);
        taken.push_back(again);
        std::strcpy(again, "abc");
        if (freed.count(again) != 0) {
            ++reused;
            EXPECT_EQ(fastStringLength(again), -1);
            EXPECT_EQ(kelvoStringLength(addressToWord(again)), 3);
        }
    }
    for (char* again : taken) {
        String::decRef(again);
    }
    EXPECT_GT(reused, 0) << "the heap hands released blocks back";
    kelvoStringRelease(a);
    kelvoStringRelease(b);
}

} // namespace
