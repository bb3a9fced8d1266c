// The built-in natives: String and Vector members and the KelvoGlobals library, called with
// argument blocks laid out as scripts lay them out.
#include "engine/ground/math/random.h"
#include "engine/script/kelvo_builtins.h"
#include "engine/script/kelvo_globals.h"
#include "engine/script/kelvo_string.h"
#include "engine/services/time/time_factors.h"
#include "tests/engine/script/kelvo_fixture.h"
#include "tests/support/report_capture.h"

#include <cmath>

namespace {

// Blocks live in script memory: a free thread's stack. The String variable that a member's
// object points at sits after the block.
class KelvoNativeTest : public KelvoTest {
  protected:
    void SetUp() override {
        KelvoTest::SetUp();
        mBlock = KelvoVirtualMachine::thread(KELVO_MAX_THREADS - 1)->stack;
        mVariable = mBlock + 256;
        kelvoStringConstruct(mBlock);
        kelvoStringConstruct(mVariable);
    }
    void TearDown() override {
        kelvoStringRelease(mVariable); // tests release the String results they leave in mBlock
        KelvoTest::TearDown();
    }

    // Calls a String member on `text` with one or two int parameters; the result's text.
    const char* callString(KelvoNativeFunction fn, const char* text, int a, int b = 0) {
        kelvoStringSetText(mVariable, text);
        kelvoSetPointer(mBlock, 4, mVariable);
        kelvoSetInt(mBlock, 8, a);
        kelvoSetInt(mBlock, 12, b);
        fn(mBlock);
        return kelvoArgString(mBlock, 0);
    }

    float callFloat3(KelvoNativeFunction fn, float a, float b, float c) {
        kelvoSetFloat(mBlock, 4, a);
        kelvoSetFloat(mBlock, 8, b);
        kelvoSetFloat(mBlock, 12, c);
        fn(mBlock);
        return kelvoArgFloat(mBlock, 0);
    }

    void setVector(int offset, float x, float y, float z) {
        const float v[3] = {x, y, z};
        kelvoSetVector(mBlock, offset, v);
    }

    uint8_t* mBlock = nullptr;
    uint8_t* mVariable = nullptr;
};

} // namespace

TEST_F(KelvoNativeTest, StringMembers) {
    struct {
        KelvoNativeFunction fn;
        const char* text;
        int a;
        int b;
        const char* expected;
    } cases[] = {
        {String_right_proxy, "abcdef", 2, 0, "ef"},      {String_right_proxy, "abcdef", 6, 0, "abcdef"},
        {String_right_proxy, "abcdef", 10, 0, "abcdef"}, {String_right_proxy, "abcdef", 0, 0, ""},
        {String_right_proxy, "abcdef", -3, 0, ""},       {String_left_proxy, "abcdef", 2, 0, "ab"},
        {String_left_proxy, "abcdef", 10, 0, "abcdef"},  {String_left_proxy, "abcdef", 0, 0, ""},
        {String_left_proxy, "abcdef", -1, 0, ""},        {String_substring_proxy, "abcde", -3, 2, "ab"},
        {String_substring_proxy, "abcde", 4, 10, "e"},   {String_substring_proxy, "abcde", 7, 1, ""},
        {String_substring_proxy, "abcde", 1, -2, ""},    {String_getCharacter_proxy, "abcde", 2, 0, "c"},
        {String_getCharacter_proxy, "abcde", 5, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        SCOPED_TRACE(c.a);
        EXPECT_STREQ(callString(c.fn, c.text, c.a, c.b), c.expected);
    }
    kelvoStringRelease(mBlock);

    kelvoStringSetText(mVariable, "abcdef");
    String_length_proxy(mBlock);
    EXPECT_EQ(kelvoArgInt(mBlock, 0), 6);
    kelvoStringSetText(mVariable, " 42x");
    String_atoi_proxy(mBlock);
    EXPECT_EQ(kelvoArgInt(mBlock, 0), 42);
    kelvoStringSetText(mVariable, "-2.5e1");
    String_atof_proxy(mBlock);
    EXPECT_FLOAT_EQ(kelvoArgFloat(mBlock, 0), -25.0f);
}

TEST_F(KelvoNativeTest, StringMembersOnANullObject) {
    kelvoStringConstruct(mBlock);
    kelvoSetInt(mBlock, 4, 0);
    kelvoSetInt(mBlock, 8, 3);
    for (KelvoNativeFunction fn :
         {String_right_proxy, String_left_proxy, String_substring_proxy, String_getCharacter_proxy}) {
        kelvoStringSetText(mBlock, "old");
        fn(mBlock);
        EXPECT_STREQ(kelvoArgString(mBlock, 0), "");
    }
    kelvoStringRelease(mBlock);
    for (KelvoNativeFunction fn : {String_length_proxy, String_atoi_proxy, String_atof_proxy}) {
        kelvoSetInt(mBlock, 0, 99);
        fn(mBlock);
        EXPECT_EQ(kelvoArgInt(mBlock, 0), 0);
    }
    EXPECT_EQ(KelvoVirtualMachine::nativeFunctionExceptionCode, 0);
}

TEST_F(KelvoNativeTest, StringResultReplacesTheSlotsString) {
    const int before = kelvoStringBlockCount();
    callString(String_left_proxy, "abcdef", 3);
    callString(String_right_proxy, "abcdef", 3);
    EXPECT_STREQ(kelvoArgString(mBlock, 0), "def");
    EXPECT_EQ(kelvoStringBlockCount(), before + 2); // the text and the one result
    kelvoStringRelease(mBlock);
}

TEST_F(KelvoNativeTest, VectorMembers) {
    float* v = reinterpret_cast<float*>(mVariable + 16);
    v[0] = 3.0f;
    v[1] = 0.0f;
    v[2] = 4.0f;
    kelvoSetPointer(mBlock, 4, v);
    Vector_length_proxy(mBlock);
    EXPECT_FLOAT_EQ(kelvoArgFloat(mBlock, 0), 5.0f);
    kelvoSetPointer(mBlock, 0, v);
    Vector_normalize_proxy(mBlock);
    EXPECT_FLOAT_EQ(v[0], 0.6f);
    EXPECT_FLOAT_EQ(v[2], 0.8f);
    Vector_zero_proxy(mBlock);
    EXPECT_EQ(v[0], 0.0f);
    Vector_normalize_proxy(mBlock); // a zero vector stays zero
    EXPECT_EQ(v[0], 0.0f);
    EXPECT_FALSE(std::isnan(v[1]));

    kelvoSetInt(mBlock, 0, 0); // null objects do nothing
    Vector_zero_proxy(mBlock);
    Vector_normalize_proxy(mBlock);
    kelvoSetInt(mBlock, 4, 0);
    kelvoSetFloat(mBlock, 0, 7.0f);
    Vector_length_proxy(mBlock);
    EXPECT_EQ(kelvoArgFloat(mBlock, 0), 0.0f);
}

TEST_F(KelvoNativeTest, Arithmetic) {
    EXPECT_EQ(callFloat3(KelvoGlobals_sqrt_proxy, -4.0f, 0, 0), 0.0f);
    EXPECT_EQ(callFloat3(KelvoGlobals_sqrt_proxy, 9.0f, 0, 0), 3.0f);
    EXPECT_EQ(callFloat3(KelvoGlobals_limit_proxy, 0.0f, 5.0f, 3.0f), 3.0f);
    EXPECT_EQ(callFloat3(KelvoGlobals_limit_proxy, 0.0f, -1.0f, 3.0f), 0.0f);
    EXPECT_EQ(callFloat3(KelvoGlobals_limit_proxy, 5.0f, 4.0f, 1.0f), 1.0f); // max below min wins
    EXPECT_EQ(callFloat3(KelvoGlobals_fAbs_proxy, -2.5f, 0, 0), 2.5f);
    EXPECT_EQ(callFloat3(KelvoGlobals_floor_proxy, -1.5f, 0, 0), -2.0f);
    EXPECT_EQ(callFloat3(KelvoGlobals_ceil_proxy, -1.5f, 0, 0), -1.0f);
    EXPECT_NEAR(callFloat3(KelvoGlobals_wrapPi_proxy, 4.0f, 0, 0), 4.0f - 2.0f * 3.14159265f, 1e-5f);
    EXPECT_FLOAT_EQ(callFloat3(KelvoGlobals_cos_proxy, 0.0f, 0, 0), 1.0f);
    EXPECT_FLOAT_EQ(callFloat3(KelvoGlobals_sin_proxy, 0.0f, 0, 0), 0.0f);

    kelvoStringConstruct(mBlock); // a String result replaces the string its slot holds
    kelvoSetFloat(mBlock, 4, 2.345f);
    kelvoSetInt(mBlock, 8, 2);
    KelvoGlobals_formatFloat_proxy(mBlock);
    EXPECT_STREQ(kelvoArgString(mBlock, 0), "2.35");
    kelvoSetInt(mBlock, 8, 0);
    KelvoGlobals_formatFloat_proxy(mBlock);
    EXPECT_STREQ(kelvoArgString(mBlock, 0), "2");
    kelvoStringRelease(mBlock);
}

TEST_F(KelvoNativeTest, RandomNumbersShareTheEngineGenerator) {
    gRandomNumber = 12345;
    const unsigned next = (12345u * 1103515245u + 12345u) & 0x7FFFFFFFu;
    const float fraction = float(next) * 4.656612873e-10f;
    EXPECT_FLOAT_EQ(callFloat3(KelvoGlobals_fRand_proxy, 10.0f, 20.0f, 0), 10.0f + 10.0f * fraction);
    EXPECT_EQ(gRandomNumber, next);

    gRandomNumber = 12345;
    kelvoSetFloat(mBlock, 4, fraction + 0.001f);
    KelvoGlobals_randBool_proxy(mBlock);
    EXPECT_EQ(kelvoArgInt(mBlock, 0), 1);
    gRandomNumber = 12345;
    kelvoSetFloat(mBlock, 4, fraction - 0.001f);
    KelvoGlobals_randBool_proxy(mBlock);
    EXPECT_EQ(kelvoArgInt(mBlock, 0), 0);

    gRandomNumber = 12345;
    kelvoSetInt(mBlock, 4, 3);
    kelvoSetInt(mBlock, 8, 3);
    KelvoGlobals_iRand_proxy(mBlock);
    EXPECT_EQ(kelvoArgInt(mBlock, 0), 3);
    EXPECT_EQ(gRandomNumber, next);
}

TEST_F(KelvoNativeTest, Vectors) {
    setVector(4, 1, 2, 3);
    setVector(16, 4, 6, 3);
    KelvoGlobals_distance_proxy(mBlock);
    EXPECT_FLOAT_EQ(kelvoArgFloat(mBlock, 0), 5.0f);
    setVector(4, 1, 2, 3);
    setVector(16, 4, 5, 6);
    KelvoGlobals_dotProduct_proxy(mBlock);
    EXPECT_FLOAT_EQ(kelvoArgFloat(mBlock, 0), 32.0f);

    setVector(12, 1, 0, 0);
    setVector(24, 0, 1, 0);
    KelvoGlobals_crossProduct_proxy(mBlock);
    float r[3];
    kelvoArgVector(mBlock, 0, r);
    EXPECT_EQ(r[0], 0.0f);
    EXPECT_EQ(r[1], 0.0f);
    EXPECT_EQ(r[2], 1.0f);

    // Flight time below zero, and elevations of 90 degrees, give the zero vector.
    setVector(0, 9, 9, 9);
    setVector(12, 0, 0, 0);
    setVector(24, 10, 0, 0);
    kelvoSetFloat(mBlock, 36, -1.0f);
    KelvoGlobals_calcLaunchVelocityTime_proxy(mBlock);
    kelvoArgVector(mBlock, 0, r);
    EXPECT_EQ(r[0], 0.0f);
    kelvoSetFloat(mBlock, 36, 1.0f);
    KelvoGlobals_calcLaunchVelocityTime_proxy(mBlock);
    kelvoArgVector(mBlock, 0, r);
    EXPECT_FLOAT_EQ(r[0], 10.0f);
    EXPECT_FLOAT_EQ(r[1], 16.0f); // gravity 32 for one second
    kelvoSetFloat(mBlock, 36, -90.0f);
    kelvoSetFloat(mBlock, 40, 45.0f);
    KelvoGlobals_calcLaunchVelocityPitch_proxy(mBlock);
    kelvoArgVector(mBlock, 0, r);
    EXPECT_EQ(r[0], 0.0f);
    EXPECT_EQ(r[1], 0.0f);

    setVector(12, 0, 0, 1); // straight ahead: heading 0, pitch 0
    KelvoGlobals_deltaToOrient_proxy(mBlock);
    kelvoArgVector(mBlock, 0, r);
    EXPECT_NEAR(r[0], 0.0f, 1e-6f);
    EXPECT_NEAR(r[1], 0.0f, 1e-6f);
    setVector(12, 0, 1.5707964f, 0); // heading 90 degrees: +x
    KelvoGlobals_orientToDelta_proxy(mBlock);
    kelvoArgVector(mBlock, 0, r);
    EXPECT_NEAR(r[0], 1.0f, 1e-6f);
    EXPECT_NEAR(r[2], 0.0f, 1e-6f);
}

TEST_F(KelvoNativeTest, PatternsLoggingAndDialogLookup) {
    kelvoStringSetText(mBlock + 4, "lev*_?");
    kelvoStringSetText(mBlock + 8, "LEVEL_3");
    KelvoGlobals_simplePatternMatch_proxy(mBlock);
    EXPECT_EQ(kelvoArgInt(mBlock, 0), 1);
    kelvoStringSetText(mBlock + 8, "LEVEL_33");
    KelvoGlobals_simplePatternMatch_proxy(mBlock);
    EXPECT_EQ(kelvoArgInt(mBlock, 0), 0);
    kelvoStringRelease(mBlock + 4);
    kelvoStringRelease(mBlock + 8);

    CReportCapture capture;
    kelvoStringSetText(mVariable, "hello from script");
    kelvoStringAssign(mBlock + 64, mVariable);
    KelvoGlobals_debugPrint_proxy(mBlock + 64);
    EXPECT_NE(capture.text().find("hello from script\n"), std::string::npos);
    kelvoStringRelease(mBlock + 64);

    kelvoSetInt(mBlock, 0, 5);
    kelvoStringConstruct(mBlock + 4);
    KelvoGlobals_findDBEntry_proxy(mBlock);
    EXPECT_EQ(kelvoArgInt(mBlock, 0), 0);
}

TEST_F(KelvoNativeTest, ExportedInDeclarationOrder) {
    KelvoGlobals::initClass();
    const char* symbols[] = {"void idle()",
                             "int beginThread((void()),bool)",
                             "bool killThreadByHandle(int)",
                             "int findThreadByFunction((void()),int)",
                             "void debugPrint(String)",
                             "float limit(float,float,float)",
                             "float distance(Vector,Vector)",
                             "vector crossProduct(vector,vector)",
                             "string formatFloat(float,int)",
                             "vector calcLaunchVelocityPitch(vector,vector,float,float)",
                             "@CDialogDatabaseEntry findDBEntry(String)",
                             "void GTFO(String)"};
    for (const char* symbol : symbols) {
        KelvoExport* exp = KelvoVirtualMachine::findExport(symbol);
        ASSERT_NE(exp, nullptr) << symbol;
        EXPECT_EQ(exp->kind, 'N');
    }
}

TEST_F(KelvoNativeTest, ScriptGTFOEndsOnlyTheCallingThread) {
    KelvoGlobals::initClass();
    KelvoProgram* p = load("t", R"K(
        .extern N idle "void idle()"
        .extern N GTFO "void GTFO(String)"
        .string why "the bridge is out"
        .global r 4
        .func main "void main()"
        loop:
            addi @r, @r, one
            call #idle
            jeqi loop, zero, zero
        .func failing "void failing()"
            cstr [8]
            movs [8], @why
            call #GTFO, zero, #8
            ret
    )K");
    ASSERT_NE(p, nullptr);
    String err;
    KelvoVirtualMachine::createThread("void main()", 0, p, err);
    int failing = KelvoVirtualMachine::createThread("void failing()", 0, p, err);
    KelvoVirtualMachine::beginTick(1.0f / 30);
    EXPECT_EQ(KelvoVirtualMachine::processTick(err), eKelvoNativeException);
    EXPECT_EQ(std::string(err).rfind("the bridge is out\n", 0), 0u) << err;
    KelvoVirtualMachine::killThread(failing);
    KelvoVirtualMachine::beginTick(1.0f / 30);
    EXPECT_EQ(KelvoVirtualMachine::processTick(err), eKelvoIdle);
    EXPECT_EQ(dataInt(p, 4), 2);
}

TEST_F(KelvoNativeTest, EngineNativeGroupsBindTheirNatives) {
    TimefactGlobals::initClass();
    for (const char* symbol : {"void setTimeFactor(float,float)", "void rampTimeFactor(float,float)"}) {
        KelvoExport* exp = KelvoVirtualMachine::findExport(symbol);
        ASSERT_NE(exp, nullptr) << symbol;
        EXPECT_EQ(exp->kind, 'N');
    }
}
