// Autorun: the batch command line parser, stepping through the command file (several commands
// in one step, waits, the end of the mode with its logs) and the commands' handling of outside
// input: file names confined to "automation", command text never used as a format.
#include "engine/files/text/tweak_vars.h"
#include "engine/game/game.h"
#include "engine/ground/strings/strlist.h"
#include "tests/support/temp_disc.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Checks the parsing of single command lines, then whole command files run through gGame. An
// AutorunTest puts a script on a temporary disc and starts the mode with commands(); each
// processAutorunFile() call then runs one step and returns a code, such as 8 for an exit, 2 for a
// level load, 3 for an unload, -1 when a command ends the mode and 0 when idle. Effects are read
// back from variables bound to the fixture and from files in a scratch working directory.
struct SParsed {
    bool ok;
    std::string command;
    std::vector<std::pair<std::string, std::string>> parameters;
};

// Copies the parser's output into plain values that compare easily. Names and values are parallel
// lists: entry i of one belongs to entry i of the other, so a parameter without a value still
// needs an entry in both.
SParsed parse(const char* line) {
    char command[64];
    CStrList names;
    CStrList values;
    SParsed out;
    out.ok = parseBatchCommandLine(line, command, names, values);
    out.command = command;
    for (int i = 0; i < names.count(); ++i) {
        out.parameters.push_back({names.get(i), values.get(i)});
    }
    return out;
}

TEST(BatchCommandLine, SplitsNameAndParameters) {
    SParsed p = parse("exitGame");
    EXPECT_TRUE(p.ok);
    EXPECT_EQ(p.command, "exitGame");
    EXPECT_TRUE(p.parameters.empty());

    p = parse("exitGame()");
    EXPECT_TRUE(p.ok);
    EXPECT_TRUE(p.parameters.empty());

    // Blanks around names, values and separators are dropped.
    p = parse("setGlobalVariable( category = Game , label=speed,value =  2.5  )");
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.command, "setGlobalVariable");
    using P = std::vector<std::pair<std::string, std::string>>;
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(p.parameters, (P{{"category", "Game"}, {"label", "speed"}, {"value", "2.5"}}));

    // Quotes shield the comma and the parentheses of the signature. A bare word such as flag
    // counts as a parameter with an empty value.
    p = parse("call(signature=\"void go(int a, int b)\", flag)");
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.parameters, (P{{"signature", "void go(int a, int b)"}, {"flag", ""}}));

    // Inside quotes the blanks are part of the value, unlike in the unquoted case above.
    p = parse("dumpMemoryReport(filename=\"  spaced, name  \")");
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.parameters, (P{{"filename", "  spaced, name  "}}));
}

TEST(BatchCommandLine, MalformedLinesFail) {
    // 63 characters and the terminator just fill the 64 byte command buffer, so this is the
    // longest name that passes.
    const std::string name63(63, 'a');
    EXPECT_TRUE(parse(name63.c_str()).ok);
    // One fault per line: a command name of 64 characters, bare and with parentheses, no name at
    // all, an open parenthesis, an open quote, text after the end, a parameter name of 64
    // characters and a value of 268.
    for (std::string line :
         {std::string(64, 'a'), std::string(64, 'a') + "()", std::string("(x=1)"), std::string("wait(time=1"),
          std::string("call(signature=\"void f()"), std::string("wait(time=1) extra"),
          "wait(" + std::string(64, 'n') + "=1)", "wait(time=" + std::string(268, 'v') + ")"}) {
        SCOPED_TRACE(line);
        EXPECT_FALSE(parse(line.c_str()).ok);
    }
}

// A disc with the command file and a working directory of its own for the logs.
class AutorunTest : public ::testing::Test {
  protected:
    void SetUp() override {
        mWork = makeScratchDirectory("autorun");
        // The working directory belongs to the whole process, so the old one is saved before the
        // change and restored in TearDown.
        ASSERT_NE(getcwd(mSaved, sizeof(mSaved)), nullptr);
        ASSERT_EQ(chdir(mWork.c_str()), 0);
        ::mkdir("automation", 0777);
        // The registry is given pointers to fixture members, so these entries must be removed
        // before the fixture is destroyed.
        gGVars->insertInt("Batch", "count", &mCount, 0, 100, 1);
        gGVars->insertFloat("Batch", "speed", &mSpeed, 0.0f, 10.0f, 0.5f);
        gGVars->insertBool("Batch", "fast", &mFast);
    }
    void TearDown() override {
        gGVars->remove("Batch", "count");
        gGVars->remove("Batch", "speed");
        gGVars->remove("Batch", "fast");
        EXPECT_EQ(chdir(mSaved), 0);
    }
    // Can be called again within a test: it replaces the script and starts the mode anew.
    void commands(const std::string& text) {
        mDisc.add("autorun.txt", text);
        mDisc.mount();
        gGame->startAutorun();
    }
    // A file that is missing reads as an empty string, so a test that expects an empty file must
    // also ask exists().
    std::string read(const std::string& path) {
        std::ifstream in(mWork + "/" + path);
        std::stringstream text;
        text << in.rdbuf();
        // Logs and reports are written in text mode: line ends as CR LF.
        std::string out;
        for (char c : text.str()) {
            // With the CRs dropped, expected texts can be written with a plain \n.
            if (c != '\r') {
                out += c;
            }
        }
        return out;
    }
    bool exists(const std::string& path) {
        struct stat info;
        return ::stat((mWork + "/" + path).c_str(), &info) == 0;
    }

    CTempDisc mDisc;
    std::string mWork;
    char mSaved[4096];
    int mCount = 0;
    float mSpeed = 1.0f;
    bool mFast = false;
};

TEST_F(AutorunTest, VariablesAndExitRunInOneStep) {
    commands("// a batch\n\n   \nsetGlobalVariable(category=Batch, label=count, value=7)\n"
             "setGlobalVariable(category=Batch, label=speed, value=2.5) // comment\n"
             "setGlobalVariable(category=Batch, label=fast, value=yes)\nexitGame\nunloadLevel\n");
    // 8 is the code for the exit, not a line number. Shorter scripts below return it too.
    EXPECT_EQ(gGame->processAutorunFile(), 8);
    EXPECT_EQ(mCount, 7);
    EXPECT_EQ(mSpeed, 2.5f);
    EXPECT_TRUE(mFast);
    EXPECT_FALSE(gGame->isInAutorunMode());
    EXPECT_EQ(gGame->processAutorunFile(), 8); // the exit stays until read
    std::string log = read("automation/autorun.log");
    EXPECT_NE(log.find("autorun.txt(4) : Processing command 'setGlobalVariable'\n"), std::string::npos) << log;
    EXPECT_NE(log.find("autorun.txt(7) : Processing command 'exitGame'\n"), std::string::npos);
    // The exit ends the step at once, so the command after it is not even logged.
    EXPECT_EQ(log.find("Processing command 'unloadLevel'"), std::string::npos);
    EXPECT_EQ(log.find("autorun.txt(1)"), std::string::npos); // comment and blank lines: no entry
    EXPECT_NE(log.find("Autorun log closed "), std::string::npos);
}

TEST_F(AutorunTest, BadValuesAreLoggedAndTheFileGoesOn) {
    commands("setGlobalVariable(category=Batch, label=speed, value=fast)\n"
             "setGlobalVariable(category=Batch, label=missing, value=1)\n"
             "setGlobalVariable(category=Batch, label=fast, value=maybe)\n"
             "setGlobalVariable(category=Batch, label=count)\nexitGame\n");
    // Each of the four bad lines is logged and skipped, and the step still gets to exitGame.
    EXPECT_EQ(gGame->processAutorunFile(), 8);
    // A value that cannot be parsed leaves the variable at its starting value.
    EXPECT_EQ(mSpeed, 1.0f);
    EXPECT_FALSE(mFast);
    std::string log = read("automation/autorun.log");
    EXPECT_NE(log.find("Failed to parse value parameter speed='fast'. Required to be a float.\n"), std::string::npos);
    EXPECT_NE(log.find("Failed to find global variable by name 'missing'.\n"), std::string::npos);
    EXPECT_NE(log.find("Required to be either 'yes' or 'no'.\n"), std::string::npos);
    EXPECT_NE(log.find("Expecting 3 parameters for command 'setGlobalVariable'.\n"), std::string::npos);
}

TEST_F(AutorunTest, WaitOutsideTheGameLoopEndsAtOnce) {
    ASSERT_FALSE(gGame->isInGameLoop());
    commands("wait(time=5)\nexitGame()\n");
    // The wait is passed over outside the game loop, so the exit behind it is reached within the
    // same call instead of after 5 seconds.
    EXPECT_EQ(gGame->processAutorunFile(), 8);
}

TEST_F(AutorunTest, LoadAndUnloadLeaveTheStepAndResumeOnTheNextLine) {
    commands("loadLevel(levelname=castle)\nunloadLevel\nexitGame\n");
    // Loading and unloading are left to the caller: the step returns a code, with the level name
    // in gLevelToLoad, and the next call goes on with the following line.
    EXPECT_EQ(gGame->processAutorunFile(), 2);
    EXPECT_STREQ(gLevelToLoad, "castle");
    EXPECT_EQ(gGame->processAutorunFile(), 3);
    EXPECT_EQ(gGame->processAutorunFile(), 8);
}

TEST_F(AutorunTest, AnUnknownCommandEndsTheModeAndEmptiesTheRecoveryLog) {
    {
        // Old content is put in first, so that an empty file afterwards proves it was cleared and
        // not merely never written.
        std::ofstream recovery("automation/auto_recovery.log");
        recovery << "left over";
    }
    commands("%s%s%s%n\n");
    EXPECT_EQ(gGame->processAutorunFile(), -1);
    EXPECT_FALSE(gGame->isInAutorunMode());
    // Checked apart from the content, because read() gives an empty string for a missing file as
    // well.
    EXPECT_TRUE(exists("automation/auto_recovery.log"));
    EXPECT_EQ(read("automation/auto_recovery.log"), "");
    // The command's text reaches the log as it stands, never as a format.
    EXPECT_NE(read("automation/autorun.log").find("Processing command '%s%s%s%n'"), std::string::npos);
    EXPECT_EQ(gGame->processAutorunFile(), 0); // off: the idle state
}

TEST_F(AutorunTest, ReportNamesMustBePlainAndStayInsideAutomation) {
    // Only the first name is accepted. A parent path, an absolute path and a backslash are
    // refused, but a refusal does not end the mode, so exitGame is still reached.
    commands("dumpMemoryReport(filename=report.txt)\ndumpMemoryReport(filename=../escaped.txt)\n"
             "dumpMemoryReport(filename=\"/tmp/abs.txt\")\ndumpMemoryReport(filename=sub\\x.txt)\n"
             "dumpMemoryReport(file=x)\ndumpProfile(filename=../p.tpf)\nexitGame\n");
    EXPECT_EQ(gGame->processAutorunFile(), 8);
    EXPECT_NE(read("automation/report.txt").find("Memory usage summary"), std::string::npos);
    EXPECT_NE(read("automation/report.txt").find("USED: "), std::string::npos);
    EXPECT_NE(read("automation/report.txt").find("Memory usage detail"), std::string::npos);
    // From inside automation, ../escaped.txt would land directly in the working directory, which
    // is where this looks.
    EXPECT_FALSE(exists("escaped.txt"));
    EXPECT_FALSE(exists("automation/sub/x.txt"));
    std::string log = read("automation/autorun.log");
    EXPECT_NE(log.find("Refused file name '../escaped.txt'"), std::string::npos) << log;
    EXPECT_NE(log.find("Refused file name '/tmp/abs.txt'"), std::string::npos);
    EXPECT_NE(log.find("Refused file name 'sub\\x.txt'"), std::string::npos);
    EXPECT_NE(log.find("Refused profile name '../p.tpf'"), std::string::npos);
    EXPECT_NE(log.find("Invalid token 'file' in command 'dumpMemoryReport'.\n"
                       "Syntax is dumpMemoryReport([filename=<filename>]).\n"),
              std::string::npos);
}

TEST_F(AutorunTest, CallChecksItsPrototypeAndNamesTheParameterDifferently) {
    commands("call(signature=notAPrototype)\n");
    // Unlike a refused file name, a failed call command ends the mode with -1.
    EXPECT_EQ(gGame->processAutorunFile(), -1);
    std::string log = read("automation/autorun.log");
    EXPECT_NE(log.find("Function prototype needs to match 'void *(@* *)'.\n"
                       "Syntax is call(prototype=<function-prototype>).\n"),
              std::string::npos)
        << log;
    // The usage text says prototype, but the parameter that is accepted is signature, so following
    // the text literally gives an invalid token.
    commands("call(prototype=\"void main()\")\n");
    EXPECT_EQ(gGame->processAutorunFile(), -1);
    EXPECT_NE(read("automation/autorun.log").find("Invalid token 'prototype' in command 'call'.\n"), std::string::npos);
}

} // namespace
