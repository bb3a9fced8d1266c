// The structured text writer: its exact output, its sticky failure, its limits and messages,
// the fatal stop on open blocks, and round trips of every value form through the reader.
#include "engine/files/stream/stream_memory.h"
#include "engine/files/text/reader.h"
#include "engine/files/text/writer.h"
#include "engine/ground/math/vector.h"
#include "engine/ground/strings/kstring.h"
#include "engine/media/anim/deformable_model_instance.h"
#include "engine/media/effects/keyframed_curves.h"
#include "engine/render/model_instance.h"
#include "engine/render/texture_struct.h"
#include "tests/support/stream_memory_text.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <new>
#include <string>

namespace {

std::string readAllWritten(CInStream& in) {
    std::string s;
    // The result stays an int until the end test. Narrowed to a signed char first, a byte such as
    // 0xC3 would be negative and end the loop in the middle of the text.
    for (int c = in.getChar(); c >= 0; c = in.getChar()) {
        s += char(c);
    }
    return s;
}

// Writes the raw value as property "p" inside a block and returns the file's text.
std::string writeValue(const std::string& value) {
    COutStreamMemory out;
    String err;
    {
        // The inner scope destroys the writer before the text is read, so the destructor's check
        // for open blocks runs on each value too.
        CWriter writer(out);
        EXPECT_TRUE(writer.beginBlock("b", err));
        COutStream* v = writer.beginProperty("p", err);
        EXPECT_NE(v, nullptr);
        // An empty value makes no write call at all, so endProperty alone has to produce the
        // quoted empty form.
        if (!value.empty()) {
            v->write(value.data(), int(value.size()));
        }
        EXPECT_TRUE(writer.endProperty(err));
        EXPECT_TRUE(writer.endBlock(err));
    }
    return textOf(out);
}

// Each open block adds one tab to the lines inside it, and a closing tag goes back to the tab
// count of its opening tag. The float is written without trailing zeros and the bool as a digit.
TEST(WriterTest, ExactOutput) {
    COutStreamMemory out;
    String err;
    {
        CWriter writer(out);
        int i = 42;
        float f = 1.5f;
        bool b = true;
        ASSERT_TRUE(writer.beginBlock("world", err));
        ASSERT_TRUE(writer.write_int("version", &i, err));
        ASSERT_TRUE(writer.beginBlock("actor", err));
        ASSERT_TRUE(writer.write_float("speed", &f, err));
        ASSERT_TRUE(writer.write_bool("on", &b, err));
        // Depth counts the blocks open now, world and actor. The properties written before this
        // are closed and leave nothing behind.
        EXPECT_EQ(writer.getDepth(), 2);
        ASSERT_TRUE(writer.endBlock(err));
        ASSERT_TRUE(writer.endBlock(err));
    }
    EXPECT_EQ(textOf(out), "<world>\n\tversion = 42\n\t<actor>\n\t\tspeed = 1.5\n\t\ton = 1\n\t</actor>\n</world>\n");
}

// Spaces at the edges force quotes, while special characters take a backslash without quotes. A
// value with a newline is written one line per row between '<' and '>'. "a\n" splits into "a" and
// an empty last line, and that empty line is written as a pair of quotes so that the final newline
// survives; "a\nb" needs no such line.
TEST(WriterTest, ValueEncoding) {
    struct {
        std::string value;
        std::string body; // what stands between "<b>\n" and "</b>\n"
    } cases[] = {
        {"", "\tp = \"\"\n"},
        {"plain", "\tp = plain\n"},
        {" edge ", "\tp = \" edge \"\n"},
        {"<=>\\\"\t/", "\tp = \\<\\=\\>\\\\\\\"\\t/\n"},
        {"a\n", "\tp = <\n\t\ta\n\t\t\"\"\n\t>\n"},
        {"a\nb", "\tp = <\n\t\ta\n\t\tb\n\t>\n"},
        {"x>", "\tp = x\\>\n"},
        // In a multi-line value a line ending in '>' is quoted: unquoted, the reader would
        // take it for the closing line.
        {"a>\nb", "\tp = <\n\t\t\"a\\>\"\n\t\tb\n\t>\n"},
    };
    for (auto& c : cases) {
        EXPECT_EQ(writeValue(c.value), "<b>\n" + c.body + "</b>\n") << c.value;
    }
}

TEST(WriterTest, RoundTripOfAwkwardStrings) {
    // The awkward cases are edge spaces, empty first, middle and last lines, lines that are or end
    // in '>', text that already holds quotes or backslashes, and bytes above 127. None holds a
    // zero byte, since the values are C strings and would end there.
    const char* values[] = {"",         " lead", "trail ",  "a\nb",        "a\n",    "\nb",
                            "a>\nb",    "x>",    "<=>\"\\", "tab\there",   "a\n\nb", "  \n  ",
                            "line>\n>", "\\",    "end\\",   "\"quoted\"",  "\"\"",   "a\n>\nb>",
                            "/slash/",  "\t",    "a\n\n",   "uni \xC3\xA9"};
    for (const char* v : values) {
        std::string text = writeValue(v);
        CInStreamMemory in(text.data(), int(text.size()));
        CReader reader(in);
        String err;
        // The block is called "b", but a null name opens it without asking for a particular one.
        ASSERT_TRUE(reader.beginBlock(nullptr, err)) << v;
        CInStream* value = reader.beginProperty(err);
        ASSERT_NE(value, nullptr) << v << ": " << static_cast<const char*>(err) << "\n" << text;
        EXPECT_EQ(readAllWritten(*value), std::string(v)) << text;
        ASSERT_TRUE(reader.endProperty(err));
        ASSERT_TRUE(reader.endBlock(err)) << v;
    }
}

// All values share one block and many share a name, so the reading half must ask for them in
// exactly the order in which they were written.
TEST(WriterTest, EveryValueFormRoundTrips) {
    // The lowest int is spelled as a subtraction because 2147483648 does not fit an int, so
    // negating it would not give an int constant.
    int ints[] = {0, -1, 2147483647, -2147483647 - 1};
    // Each of these is exact in binary and short in decimal, which is why the values read back can
    // be compared with EXPECT_EQ.
    float floats[] = {0.0f, 1.5f, -0.25f, 100.0f, 12345.75f};
    bool bools[] = {false, true};
    const char* strings[] = {"", "name", " spaced ", "with = and <tags>", "back\\slash"};
    CVector vectors[] = {CVector(0, 0, 0), CVector(1.5f, -2.25f, 300.0f)};
    CEulerAngles angles[] = {CEulerAngles(0, 0, 0), CEulerAngles(0.5f, -1.25f, 3.0f)};
    textureStruct texture;
    std::strcpy(texture.name, "textures\\wall_01.tga");

    COutStreamMemory out;
    String err;
    {
        CWriter w(out);
        ASSERT_TRUE(w.beginBlock("values", err));
        for (int& i : ints)
            ASSERT_TRUE(w.write_int("i", &i, err));
        for (float& f : floats)
            ASSERT_TRUE(w.write_float("f", &f, err));
        for (bool& b : bools)
            ASSERT_TRUE(w.write_bool("b", &b, err));
        for (const char* s : strings) {
            String str;
            str = s;
            ASSERT_TRUE(w.write_String("s", &str, err));
        }
        for (CVector& v : vectors)
            ASSERT_TRUE(w.write_CVector("v", &v, err));
        for (CEulerAngles& e : angles)
            ASSERT_TRUE(w.write_CEulerAngles("e", &e, err));
        ASSERT_TRUE(w.write_textureStruct("t", &texture, err));
        ASSERT_TRUE(w.endBlock(err));
    }
    std::string text = textOf(out);
    CInStreamMemory in(text.data(), int(text.size()));
    CReader r(in);
    ASSERT_TRUE(r.beginBlock("values", err));
    for (int i : ints) {
        // Each target starts at a value that differs from the expected one, so a read that reports
        // success but stores nothing is caught. Here 1 is not among the ints; below, -1 is not
        // among the floats and the bool starts inverted.
        int v = 1;
        ASSERT_TRUE(r.read_int("i", &v, err));
        EXPECT_EQ(v, i);
    }
    for (float f : floats) {
        float v = -1;
        ASSERT_TRUE(r.read_float("f", &v, err));
        EXPECT_EQ(v, f);
    }
    for (bool b : bools) {
        bool v = !b;
        ASSERT_TRUE(r.read_bool("b", &v, err));
        EXPECT_EQ(v, b);
    }
    for (const char* s : strings) {
        String v;
        ASSERT_TRUE(r.read_String("s", &v, err)) << static_cast<const char*>(err);
        EXPECT_STREQ(v, s);
    }
    for (CVector& e : vectors) {
        CVector v(9, 9, 9);
        ASSERT_TRUE(r.read_CVector("v", &v, err));
        EXPECT_EQ(v.x, e.x);
        EXPECT_EQ(v.y, e.y);
        EXPECT_EQ(v.z, e.z);
    }
    for (CEulerAngles& e : angles) {
        // Angles are held in radians and written in degrees, so 3.0 becomes 171.89. Half of the
        // last decimal, 0.005 degrees, is about 8.73e-5 radians and stays inside the 1e-4 allowed
        // below.
        CEulerAngles v(9, 9, 9);
        ASSERT_TRUE(r.read_CEulerAngles("e", &v, err, false));
        // Two decimals of degrees: within 0.005 degrees.
        EXPECT_NEAR(v.pitch, e.pitch, 1e-4f);
        EXPECT_NEAR(v.heading, e.heading, 1e-4f);
        EXPECT_NEAR(v.bank, e.bank, 1e-4f);
    }
    // The texture is checked by its tag alone, and the block must then close.
    ASSERT_TRUE(r.expectPropertyTag("t", err));
    ASSERT_TRUE(r.endBlock(err));
}

// Model instances, skinned-model instances and colour curves through the writer's property
// stream and back through the reader's; the curve's value spans many lines.
TEST(WriterTest, ModelAndColourCurveFormsRoundTrip) {
    // In each array, element 0 stays as constructed and covers the default form, while element 1
    // is filled in.
    CModelInstance models[2];
    models[1].setModelName("props\\crate_01.smf");
    CDeformableModelInstance figures[2];
    figures[1].setModelName(std::string(79, 'k').c_str()); // the longest name it holds
    CKeyFramedARGB curves[2];
    curves[1].mType = 1;
    // The keys mix negative numbers, values above 1 and magnitudes from 1e-05 to 3.5e+10. They are
    // compared exactly after the round trip, so the text must keep enough digits at both ends of
    // that range.
    const CKeyFramedARGB::SKeyFrame keys[] = {
        {-0.5f, 0.0f, 1.0f, 0.25f, 0.75f}, {1e-05f, 1.0f, 0.5f, 0.125f, 0.0f}, {3.5e+10f, -2.0f, 100.0f, 0.0f, 1.0f}};
    for (const CKeyFramedARGB::SKeyFrame& k : keys) {
        curves[1].mKeys.add(k);
    }

    COutStreamMemory out;
    String err;
    {
        CWriter w(out);
        ASSERT_TRUE(w.beginBlock("values", err));
        for (int i = 0; i < 2; ++i) {
            COutStream* v = w.beginProperty("m", err);
            // The chain stops at the first failure, so a null stream is never dereferenced and
            // endProperty is not called after a failed write.
            ASSERT_TRUE(v && CRWBase::writeText_CModelInstance(*v, &models[i], err) && w.endProperty(err));
            v = w.beginProperty("d", err);
            ASSERT_TRUE(v && CRWBase::writeText_CDFMInstance(*v, &figures[i], err) && w.endProperty(err));
            v = w.beginProperty("c", err);
            ASSERT_TRUE(v && CRWBase::writeText_CKeyFramedARGB(*v, &curves[i], err) && w.endProperty(err));
        }
        ASSERT_TRUE(w.endBlock(err));
    }
    const std::string text = textOf(out);
    CInStreamMemory in(text.data(), int(text.size()));
    CReader r(in);
    ASSERT_TRUE(r.beginBlock("values", err));
    for (int i = 0; i < 2; ++i) {
        CModelInstance model;
        // The target already holds a name, so reading the default model back must replace it and
        // not merely leave it alone.
        model.setModelName("old.smf");
        CInStream* v = r.beginProperty(err);
        ASSERT_TRUE(v && CRWBase::readText_CModelInstance(*v, &model, err) && r.endProperty(err))
            << static_cast<const char*>(err) << "\n"
            << text;
        EXPECT_STREQ(model.getModelName(), models[i].getModelName());

        CDeformableModelInstance figure;
        figure.setModelName("old.dfm");
        v = r.beginProperty(err);
        ASSERT_TRUE(v && CRWBase::readText_CDFMInstance(*v, &figure, err) && r.endProperty(err))
            << static_cast<const char*>(err) << "\n"
            << text;
        EXPECT_STREQ(figure.getModelName(), figures[i].getModelName());

        CKeyFramedARGB curve;
        curve.mType = 7;
        // The leftover key must be dropped by the read. If new keys were appended to it, the
        // second curve would come back with four keys instead of three.
        curve.mKeys.add(CKeyFramedARGB::SKeyFrame{9.0f, 9.0f, 9.0f, 9.0f, 9.0f});
        v = r.beginProperty(err);
        ASSERT_TRUE(v && CRWBase::readText_CKeyFramedARGB(*v, &curve, err) && r.endProperty(err))
            << static_cast<const char*>(err) << "\n"
            << text;
        EXPECT_EQ(curve.mType, curves[i].mType);
        // This must be an ASSERT, since the loop below indexes both key lists with the same k.
        ASSERT_EQ(curve.mKeys.mCount, curves[i].mKeys.mCount) << text;
        for (int k = 0; k < curve.mKeys.mCount; ++k) {
            const CKeyFramedARGB::SKeyFrame& got = curve.mKeys[k];
            const CKeyFramedARGB::SKeyFrame& want = curves[i].mKeys[k];
            EXPECT_EQ(got.mTime, want.mTime) << k;
            EXPECT_EQ(got.mA, want.mA) << k;
            EXPECT_EQ(got.mR, want.mR) << k;
            EXPECT_EQ(got.mG, want.mG) << k;
            EXPECT_EQ(got.mB, want.mB) << k;
        }
    }
    ASSERT_TRUE(r.endBlock(err));
}

TEST(WriterTest, FailureIsSticky) {
    COutStreamMemory out;
    String err;
    // The block refused below is never opened, so destroying this writer at the end of the test
    // does not meet the fatal stop for open blocks.
    CWriter w(out);
    std::string name65(65, 'n');
    EXPECT_FALSE(w.beginBlock(name65.c_str(), err));
    EXPECT_EQ(std::string(err), "Invalid tag (" + name65 + ").");
    int i = 1;
    // The tag is valid this time. The call fails only because of the earlier failure, and the
    // message replaces the one about the tag.
    EXPECT_FALSE(w.beginBlock("ok", err));
    EXPECT_STREQ(err, "The stream failed on previous call");
    // The text is cleared before each call, so a message left by the previous one cannot satisfy
    // the next check.
    err = "";
    EXPECT_FALSE(w.endBlock(err));
    EXPECT_STREQ(err, "The stream failed on previous call");
    err = "";
    EXPECT_EQ(w.beginProperty("ok", err), nullptr);
    EXPECT_STREQ(err, "The stream failed on previous call");
    err = "";
    EXPECT_FALSE(w.endProperty(err));
    EXPECT_STREQ(err, "The stream failed on previous call");
    err = "";
    EXPECT_FALSE(w.write_int("ok", &i, err));
    EXPECT_STREQ(err, "The stream failed on previous call");
    // The refused tag must not leave even a partial line in the output.
    EXPECT_EQ(out.getLength(), 0);
}

TEST(WriterTest, LimitsAndMisuse) {
    struct {
        const char* expected;
        // Each run returns the result of its last call, the one expected to fail. The calls before
        // it are joined with && and must succeed, otherwise a different message would be found in
        // err.
        bool (*run)(CWriter&, String&);
    } cases[] = {
        {"No block to close", [](CWriter& w, String& e) { return w.endBlock(e); }},
        {"No property to end", [](CWriter& w, String& e) { return w.endProperty(e); }},
        {"Invalid tag ().", [](CWriter& w, String& e) { return w.beginProperty("", e) != nullptr; }},
        {"Invalid tag (a b).", [](CWriter& w, String& e) { return w.beginBlock("a b", e); }},
        {"Property was never started", [](CWriter& w, String& e) { return w.beginBlock("b", e) && w.endProperty(e); }},
        {"Please property was never closed",
         [](CWriter& w, String& e) { return w.beginProperty("p", e) && w.beginProperty("q", e); }},
        {"Previous property wasn't closed",
         [](CWriter& w, String& e) { return w.beginProperty("p", e) && w.beginBlock("q", e); }},
        {"Previous property wasn't closed",
         [](CWriter& w, String& e) { return w.beginBlock("b", e) && w.beginProperty("p", e) && w.endBlock(e); }},
        {"Hierarchy is too deep. Please reconsider organization.",
         [](CWriter& w, String& e) {
             // Sixteen blocks may be open at once, and the seventeenth is refused.
             for (int i = 0; i < 16; i++) {
                 if (!w.beginBlock("b", e))
                     return false;
             }
             return w.beginBlock("b", e);
         }},
        {"Hierarchy too deep. Please reconsider organization",
         [](CWriter& w, String& e) {
             // A property takes a level of its own, so with sixteen blocks open there is no room
             // for one. The wording differs slightly from that of the block case above.
             for (int i = 0; i < 16; i++) {
                 if (!w.beginBlock("b", e))
                     return false;
             }
             return w.beginProperty("p", e) != nullptr;
         }},
    };
    for (auto& c : cases) {
        COutStreamMemory out;
        String err;
        // The failed writer keeps entries open, so it is abandoned rather than destroyed
        // (destruction would be the fatal stop tested below).
        alignas(CWriter) unsigned char storage[sizeof(CWriter)];
        // Placement new leaves the destructor to an explicit call, and none is made. The storage
        // is a local of the loop body, so each case gets a fresh writer.
        CWriter& w = *new (storage) CWriter(out);
        EXPECT_FALSE(c.run(w, err)) << c.expected;
        EXPECT_STREQ(err, c.expected);
        String again;
        // Some cases still have blocks open here, which endBlock could otherwise close. It must
        // refuse all the same, because the failure outlasts the call that caused it.
        EXPECT_FALSE(w.endBlock(again));
        EXPECT_STREQ(again, "The stream failed on previous call") << c.expected;
    }
}

TEST(WriterDeathTest, OpenBlocksAtDestructionStop) {
    // EXPECT_EXIT runs the block in a child process, so the stop does not end the test run. It
    // checks both the exit code and the text on the error output.
    EXPECT_EXIT(
        {
            COutStreamMemory out;
            String err;
            CWriter w(out);
            w.beginBlock("b", err);
        },
        ::testing::ExitedWithCode(1), "Not all blocks were closed before dying.");
}

} // namespace
