// The colour curve's text form: its exact lines, reading them back, and the damaged texts it
// refuses without stopping the program.
#include "engine/effects/keyframed_curves.h"
#include "engine/files/stream/stream_memory.h"
#include "engine/files/strings/kstring.h"

#include <gtest/gtest.h>
#include <string>

namespace {

std::string saved(const CKeyFramedARGB& curve) {
    COutStreamMemory out;
    curve.saveText(out);
    return std::string(reinterpret_cast<const char*>(out.getBuffer()), size_t(out.getLength()));
}

// Loads the text into the curve; the message, or "ok".
std::string load(CKeyFramedARGB& curve, const std::string& text) {
    CInStreamMemory in(text.data(), int(text.size()));
    String message;
    message = "stale";
    if (!curve.loadText(in, message)) {
        return static_cast<const char*>(message);
    }
    return message == "" ? "ok" : std::string("ok with message: ") + static_cast<const char*>(message);
}

std::string curveText(const char* version, const char* type, const char* count, const std::string& rows) {
    return std::string("// CKeyFramedARGB version\n") + version + "\nType\n" + type + "\nCount\n" + count +
           "\nData {\n" + rows + "} Data\n";
}

TEST(KeyFramedARGBTextTest, SavesItsLinesAndLoadsThemBack) {
    CKeyFramedARGB curve;
    EXPECT_EQ(saved(curve), "// CKeyFramedARGB version\n1\nType\n0\nCount\n0\nData {\n} Data\n");

    curve.mType = 2;
    curve.mKeys.add(CKeyFramedARGB::SKeyFrame{0.0f, 1.0f, 0.5f, 0.25f, 0.0f});
    curve.mKeys.add(CKeyFramedARGB::SKeyFrame{1.5f, 0.2f, 1.0f, 1.0f, 0.125f});
    const std::string text = saved(curve);
    EXPECT_EQ(text, "// CKeyFramedARGB version\n1\nType\n2\nCount\n2\nData {\n"
                    "0, 1, 0.5, 0.25, 0\n1.5, 0.2, 1, 1, 0.125\n} Data\n");

    CKeyFramedARGB back;
    back.mKeys.add(CKeyFramedARGB::SKeyFrame{7.0f, 7.0f, 7.0f, 7.0f, 7.0f}); // replaced, not kept
    ASSERT_EQ(load(back, text), "ok");
    EXPECT_EQ(back.mType, 2);
    ASSERT_EQ(back.mKeys.mCount, 2);
    EXPECT_EQ(back.mKeys[0].mR, 0.5f);
    EXPECT_EQ(back.mKeys[0].mG, 0.25f);
    EXPECT_EQ(back.mKeys[1].mTime, 1.5f);
    EXPECT_EQ(back.mKeys[1].mA, 0.2f);
    EXPECT_EQ(back.mKeys[1].mB, 0.125f);
    EXPECT_EQ(saved(back), text);
}

TEST(KeyFramedARGBTextTest, LinesAreReadByPositionNotByTheirWords) {
    // The label lines are skipped whatever they say; a row's extra words are skipped with the
    // rest of its line, and blanks before the numbers are allowed.
    CKeyFramedARGB curve;
    ASSERT_EQ(load(curve, "anything\n 1 and more\nlabel\n1\nlabel\n1\nlabel\n  3, 0.5, 0, 1, 0 trailing words\nend"),
              "ok");
    EXPECT_EQ(curve.mType, 1);
    ASSERT_EQ(curve.mKeys.mCount, 1);
    EXPECT_EQ(curve.mKeys[0].mTime, 3.0f);
    EXPECT_EQ(curve.mKeys[0].mA, 0.5f);
    EXPECT_EQ(curve.mKeys[0].mG, 1.0f);
}

TEST(KeyFramedARGBTextTest, DamagedTextsAreRefusedWithAMessage) {
    const std::string row = "0, 1, 1, 1, 1\n";
    struct {
        std::string text;
        const char* message;
    } cases[] = {
        {curveText("2", "1", "1", row), "Invalid CKeyFramedARGB version number 2"},
        {curveText("-1", "1", "1", row), "Invalid CKeyFramedARGB version number -1"},
        {curveText("one", "1", "1", row), "Corrupt CKeyFramedARGB"},
        {curveText("1", "loop", "1", row), "Corrupt CKeyFramedARGB"},
        {curveText("1", "1", "many", row), "Corrupt CKeyFramedARGB"},
        // A negative count is refused instead of stopping the program in the key array.
        {curveText("1", "1", "-3", row), "Corrupt CKeyFramedARGB"},
        {curveText("1", "1", "1", "0, 1, 1, 1\n"), "Corrupt CKeyFramedARGB"},
        {curveText("1", "1", "1", "0 1 1 1 1\n"), "Corrupt CKeyFramedARGB"},
        {"", "Corrupt CKeyFramedARGB"},
        {"// CKeyFramedARGB version\n", "Corrupt CKeyFramedARGB"},
    };
    for (const auto& c : cases) {
        CKeyFramedARGB curve;
        EXPECT_EQ(load(curve, c.text), c.message) << c.text;
    }
}

TEST(KeyFramedARGBTextTest, ACountBeyondTheRowsFailsWithTheRowsReadSoFar) {
    // The count asks for far more keys than the text holds: the read runs out of rows instead
    // of reserving memory for all of them.
    CKeyFramedARGB curve;
    EXPECT_EQ(load(curve, curveText("1", "2", "2000000000", "0, 1, 1, 1, 1\n0.5, 0, 0, 0, 0\n")),
              "Corrupt CKeyFramedARGB");
    EXPECT_EQ(curve.mType, 2);
    ASSERT_EQ(curve.mKeys.mCount, 2);
    EXPECT_EQ(curve.mKeys[1].mTime, 0.5f);
    EXPECT_LT(curve.mKeys.mAllocated, 1000);
}

} // namespace
