/*
 * Loads a one-function Kelvo program, runs it to its end and checks that 40 plus 2 lands in its
 * global data.
 */
#include "tests/engine/entity/script/kelvo_fixture.h"

TEST_F(KelvoTest, SmokeAddsTwoNumbers) {
    KelvoProgram* p = load("smoke", R"K(
        .global result 4 "int gResult"
        .func main "void main()"
            addi @result, #40, #2
            ret
    )K");
    ASSERT_NE(p, nullptr);
    std::string err;
    EXPECT_EQ(run("void main()", err), eKelvoFinished) << err;
    EXPECT_EQ(dataInt(p, 0), 42);
}
