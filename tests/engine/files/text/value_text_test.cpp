// The text forms of values: float formatting, every read form's successes and messages, the
// "slammed to zero" writes, and the limits of names and texts.
#include "engine/files/stream/stream_memory.h"
#include "engine/files/text/text_depot.h"
#include "engine/files/text/value_text.h"
#include "engine/ground/math/vector.h"
#include "engine/ground/strings/kstring.h"
#include "engine/render/texture_struct.h"
#include "tests/support/stream_memory_text.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace {

// Checks the conversions between values and their text form, in both directions. SValue wraps a
// string in an input stream for the read functions, while the write functions fill a
// COutStreamMemory whose text is then compared. Both kinds return a success flag and leave a
// message in err, but a write can succeed and still leave one, when an invalid value was replaced
// by zeros. Many failing reads start from a marker value, to show whether the output was touched.
struct SValue {
    // The stream is built from the member's characters, not the parameter's, so text must stay
    // declared before in: members are initialised in declaration order.
    explicit SValue(const std::string& t) : text(t), in(text.data(), int(text.size())) {}
    std::string text;
    CInStreamMemory in;
};

TEST(ValueTextTest, FormatFloat) {
    // With two decimals, trailing zeros and a bare point are dropped, so 2.00 becomes "2". A value
    // that rounds to zero loses its sign, as -0.004 does, and 0.125, an exact tie, gives "0.12".
    struct {
        float value;
        const char* text;
    } cases[] = {{1.5f, "1.5"},         {2.0f, "2"},       {100.0f, "100"},  {-0.5f, "-0.5"},
                 {1.0f / 3.0f, "0.33"}, {-0.004f, "0"},    {0.0f, "0"},      {-0.0f, "0"},
                 {10.1f, "10.1"},       {-250.0f, "-250"}, {0.125f, "0.12"}, {1e10f, "10000000000"}};
    for (auto& c : cases) {
        char buffer[kFormatFloatBufferSize];
        EXPECT_STREQ(CRWBase::formatFloat(buffer, c.value, 2), c.text) << c.value;
    }
    char buffer[kFormatFloatBufferSize];
    // With no decimals there is no fraction to trim, and the zeros of "100" must stay.
    EXPECT_STREQ(CRWBase::formatFloat(buffer, 100.0f, 0), "100");
    // The largest finite float has 39 digits before the point, which the buffer must hold.
    EXPECT_STREQ(CRWBase::formatFloat(buffer, std::numeric_limits<float>::max(), 2),
                 "340282346638528859811704183484516925440");
}

TEST(ValueTextTest, IntegersAndBooleans) {
    struct {
        const char* text;
        bool ok;
        int value;
        // The two messages mark different failures: text with no number in it, even empty text,
        // fails to parse, while an empty first line already fails as a read. The second line is
        // not tried.
        const char* err;
    } ints[] = {{"42", true, 42, ""},
                {"-7 trailing", true, -7, ""},
                {"x", false, 0, "Failed to parse input string"},
                {"", false, 0, "Failed to parse input string"},
                {"\nsecond line", false, 0, "Failed to read from input stream"}};
    for (auto& c : ints) {
        SValue v(c.text);
        // A marker no case produces, so the check below proves that a failed read leaves the
        // output alone.
        int out = 12345;
        String err;
        EXPECT_EQ(CRWBase::readText_int(v.in, &out, err), c.ok) << c.text;
        EXPECT_EQ(out, c.ok ? c.value : 12345) << c.text;
        EXPECT_STREQ(err, c.err) << c.text;
    }
    // Only numbers above zero count as true, so -1 reads as false, unlike a bool in the tweak
    // file.
    struct {
        const char* text;
        bool value;
    } bools[] = {{"2", true}, {"1", true}, {"0", false}, {"-1", false}};
    for (auto& c : bools) {
        SValue v(c.text);
        bool out = !c.value;
        String err;
        EXPECT_TRUE(CRWBase::readText_bool(v.in, &out, err));
        EXPECT_EQ(out, c.value) << c.text;
    }
    // Booleans are read as numbers; words are refused with the same message as a bad int.
    SValue v("yes");
    bool b = true;
    String err;
    EXPECT_FALSE(CRWBase::readText_bool(v.in, &b, err));
    EXPECT_STREQ(err, "Failed to parse input string");

    // Above the int limit of 2147483647 but within 32 unsigned bits, so a detour through a signed
    // int in either direction would show.
    SValue u("4000000000");
    unsigned int big = 0;
    EXPECT_TRUE(CRWBase::readText_unsigned(u.in, &big, err));
    EXPECT_EQ(big, 4000000000u);
    COutStreamMemory out;
    EXPECT_TRUE(CRWBase::writeText_unsigned(out, &big, err));
    EXPECT_EQ(textOf(out), "4000000000");
}

TEST(ValueTextTest, FloatsVectorsAndAngles) {
    String err;
    {
        // Text that is no number gives floats the read message, where ints report a parse failure.
        SValue v("abc");
        float f = 3;
        EXPECT_FALSE(CRWBase::readText_float(v.in, &f, err));
        EXPECT_STREQ(err, "Failed to read from input stream");
        EXPECT_EQ(f, 3.0f);
    }
    // A comma must follow its number directly, so "1 , 2, 3" fails, while the blank after a comma
    // is optional, as "1,2,3" shows below. nan and inf do parse, and are refused by the validity
    // test that follows.
    struct {
        const char* text;
        const char* err;
    } badVectors[] = {{"1, 2", "Failed to read from input stream"},
                      {"1 , 2, 3", "Failed to read from input stream"},
                      {"", "Failed to read from input stream"},
                      {"nan, 0, 0", "Invalid vector"},
                      {"0, inf, 0", "Invalid vector"}};
    for (auto& c : badVectors) {
        SValue v(c.text);
        CVector out(7, 7, 7);
        EXPECT_FALSE(CRWBase::readText_CVector(v.in, &out, err)) << c.text;
        EXPECT_STREQ(err, c.err) << c.text;
        // The vector is stored only after it passes the test, so the 7 remains even for nan. Euler
        // angles behave differently, as shown below.
        EXPECT_EQ(out.x, 7.0f);
    }
    {
        SValue v("1,2,3");
        CVector out(0, 0, 0);
        EXPECT_TRUE(CRWBase::readText_CVector(v.in, &out, err));
        EXPECT_EQ(out.x, 1.0f);
        EXPECT_EQ(out.y, 2.0f);
        EXPECT_EQ(out.z, 3.0f);
    }
    {
        // The text gives heading, pitch and bank in degrees, and the fields hold radians: 90
        // becomes about 1.5708 in heading.
        SValue a("90, 0, 0");
        CEulerAngles e(1, 1, 1);
        EXPECT_TRUE(CRWBase::readText_CEulerAngles(a.in, &e, err, true));
        EXPECT_FLOAT_EQ(e.heading, 1.57079637f);
        EXPECT_EQ(e.pitch, 0.0f);
        EXPECT_EQ(e.bank, 0.0f);
        // With true as the last argument angles are normalised: 270 degrees comes back as -90,
        // about -1.5708.
        SValue w("270, 0, 0");
        EXPECT_TRUE(CRWBase::readText_CEulerAngles(w.in, &e, err, true));
        EXPECT_NEAR(e.heading, -1.57079637f, 1e-6f);
        // With false the angle is kept as written, so 270 stays at about 4.7124.
        SValue n("270, 10, -20");
        EXPECT_TRUE(CRWBase::readText_CEulerAngles(n.in, &e, err, false));
        EXPECT_NEAR(e.heading, 4.71238899f, 1e-6f);
        EXPECT_NEAR(e.pitch, 0.174532924f, 1e-6f);
        EXPECT_NEAR(e.bank, -0.349065849f, 1e-6f);
        SValue bad("nan, 0, 0");
        EXPECT_FALSE(CRWBase::readText_CEulerAngles(bad.in, &e, err, false));
        EXPECT_STREQ(err, "Invalid Euler Angles");
        EXPECT_TRUE(std::isnan(e.heading)); // stored before the test
    }
    {
        COutStreamMemory out;
        CVector v(1.5f, -2.0f, 1.0f / 3.0f);
        // err still holds the message of an earlier failed read. Without clearing it, the check
        // for an empty message below would fail.
        err = "";
        EXPECT_TRUE(CRWBase::writeText_CVector(out, &v, err));
        EXPECT_EQ(textOf(out), "1.5, -2, 0.33");
        EXPECT_STREQ(err, "");
        COutStreamMemory slammed;
        // One bad component zeroes the whole vector in the text. The write still returns true, so
        // only err tells the caller that the value was lost.
        CVector nan(std::nanf(""), 0, 0);
        EXPECT_TRUE(CRWBase::writeText_CVector(slammed, &nan, err));
        EXPECT_EQ(textOf(slammed), "0, 0, 0");
        EXPECT_STREQ(err, "Invalid vector - slammed to zero");
    }
    {
        COutStreamMemory out;
        // The constructor's order differs from the text's, so the heading of a quarter turn comes
        // first in the output. The bank of -180 is written as it is, not turned into 180.
        CEulerAngles e(0.0f, 1.57079637f, -3.14159274f); // pitch, heading, bank
        err = "";
        EXPECT_TRUE(CRWBase::writeText_CEulerAngles(out, &e, err));
        EXPECT_EQ(textOf(out), "90, 0, -180");
        COutStreamMemory slammed;
        CEulerAngles inf(0.0f, std::numeric_limits<float>::infinity(), 0.0f);
        EXPECT_TRUE(CRWBase::writeText_CEulerAngles(slammed, &inf, err));
        EXPECT_EQ(textOf(slammed), "0, 0, 0");
        EXPECT_STREQ(err, "Invalid Euler Angles - slammed to zero");
    }
}

TEST(ValueTextTest, TextsAndTheirLimits) {
    String err;
    {
        CInStreamMemory closed; // an empty value: the reader's value stream is closed
        // Starts non-empty, so the check shows that an empty value really clears the buffer.
        char out[8] = "x";
        EXPECT_TRUE(CRWBase::readText_cstring(closed, out, sizeof(out), err));
        EXPECT_STREQ(out, "");
    }
    {
        // 63 characters and the NUL fill the 64 bytes exactly. One more is refused rather than
        // cut, and the message gives the limit without the NUL.
        SValue ok(std::string(63, 'a'));
        char out[64];
        EXPECT_TRUE(CRWBase::readText_cstring(ok.in, out, sizeof(out), err));
        EXPECT_EQ(std::string(out), std::string(63, 'a'));
        SValue tooLong(std::string(64, 'a'));
        EXPECT_FALSE(CRWBase::readText_cstring(tooLong.in, out, sizeof(out), err));
        EXPECT_STREQ(err, "Input value is too long. 63 characters allowed");
    }
    {
        // The texture name has the same limit of 63 but a message of its own.
        SValue ok(std::string(63, 't'));
        textureStruct t;
        EXPECT_TRUE(CRWBase::readText_textureStruct(ok.in, &t, err));
        EXPECT_EQ(std::string(t.name), std::string(63, 't'));
        SValue tooLong(std::string(64, 't'));
        EXPECT_FALSE(CRWBase::readText_textureStruct(tooLong.in, &t, err));
        EXPECT_STREQ(err, "Filename is too long to be stored as a texture name");
    }
    {
        SValue two("first\nsecond");
        String s;
        EXPECT_TRUE(CRWBase::readText_String(two.in, &s, err));
        EXPECT_STREQ(s, "first"); // the single-line forms see the first line only
    }
    {
        COutStreamMemory out;
        // A null string makes the write fail, unlike an invalid vector, which is replaced and
        // reported as written.
        EXPECT_FALSE(CRWBase::writeText_cstring(out, nullptr, err));
        EXPECT_STREQ(err, "NULL string");
        // Long texts are written whole.
        std::string longText(5000, 'z');
        EXPECT_TRUE(CRWBase::writeText_cstring(out, longText.c_str(), err));
        EXPECT_EQ(out.getLength(), 5000);
    }
    {
        // A tag the depot does not know still reads successfully; the problem shows only in
        // getText(), which returns a placeholder naming the tag.
        SValue tag("hello");
        CTextDepotTag depotTag;
        EXPECT_TRUE(CRWBase::readText_CTextDepotTag(tag.in, &depotTag, err));
        EXPECT_STREQ(depotTag.getTag(), "hello");
        EXPECT_STREQ(depotTag.getText(), "[[Unknown tag 'hello']]");
        COutStreamMemory out;
        // The tag is written, not the text it stands for, so even an unknown tag survives a read
        // and a write unchanged.
        EXPECT_TRUE(CRWBase::writeText_CTextDepotTag(out, &depotTag, err));
        EXPECT_EQ(textOf(out), "hello");
    }
}

} // namespace
