// End to end: the built game starts up, loops frames on the virtual clock, and ends through
// the console's power path with exit status 0, also without a level table (every level is then
// refused, not the start-up), and boots on the sample disc the build writes without a file
// missing.
#include "tests/support/command_run.h"
#include "tests/support/png_reader.h"
#include "tests/support/start_up_disc.h"
#include "tests/support/temp_disc.h"
#include "tests/support/xvfb_display.h"
#include "tools/content/input_script_writer.h"
#include "tools/content/texture_asset_writer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using SRun = SCommandRun;

SRun runProgram(const char* program, const std::string& arguments) {
    // A run that never ends is stopped (status 124) rather than holding the test up for good.
    return runCommand(std::string("timeout 120 " VELBIN_BINARY_DIR "/app/") + program + " " + arguments);
}

SRun runGame(const std::string& arguments) {
    return runProgram("velbin_noe", arguments);
}

// Checks that the lines appear in this order.
void expectInOrder(const std::string& log, std::initializer_list<const char*> lines) {
    size_t at = 0;
    for (const char* line : lines) {
        size_t found = log.find(line, at);
        ASSERT_NE(found, std::string::npos) << "missing after offset " << at << ": " << line << "\n" << log;
        at = found + 1;
    }
}

// A splash file of one colour (0xRRGGBBAA) as the texture cache reads it.
std::string splashPicture(uint32_t rgba) {
    return makeTexFile(3, {makeTestImage(8, 8, [rgba](int, int) { return rgba; })});
}

// The colour name of the image's centre pixel: one of the splash files' colours, or "black".
std::string centreColour(const SPngImage& image) {
    const size_t at = (size_t(image.height / 2) * image.width + image.width / 2) * 3;
    const int r = image.rgb[at] > 128, g = image.rgb[at + 1] > 128, b = image.rgb[at + 2] > 128;
    const char* names[2][2][2] = {{{"black", "blue"}, {"green", "cyan"}}, {{"red", "magenta"}, {"yellow", "white"}}};
    return names[r][g][b];
}

class ProgramTest : public ::testing::Test {
  protected:
    void SetUp() override {
        mDisc = makeScratchDirectory("program_");
        std::filesystem::create_directories(mDisc / "data");
        // A development disc: loose files, no archives to mount.
        std::ofstream(mDisc / "staging.yes").flush();
        // The stock materials and the Roman font start-up loads.
        for (const auto& file : startUpDiscFiles()) {
            std::filesystem::path path = mDisc / file.first;
            std::filesystem::create_directories(path.parent_path());
            std::ofstream(path, std::ios::binary).write(file.second.data(), std::streamsize(file.second.size()));
        }
    }
    void TearDown() override { std::filesystem::remove_all(mDisc); }
    // The splash screen's files: the straps red and green, the four pictures blue, yellow, cyan
    // and magenta, and the white texture plain rectangles draw with; and the main menu's title
    // picture, without which the menu cannot open, and the button picture its buttons draw.
    void addSplashFiles() {
        const std::pair<const char*, uint32_t> files[] = {
            {"art/Splash/strapA_NOE_English.tex", 0xFF0000FFu},
            {"art/Splash/strapB_NOE_English.tex", 0x00FF00FFu},
            {"art/Splash/Screen1.tex", 0x0000FFFFu},
            {"art/Splash/Screen2.tex", 0xFFFF00FFu},
            {"art/Splash/Screen3.tex", 0x00FFFFFFu},
            {"art/Splash/Screen4.tex", 0xFF00FFFFu},
            {"art/white.tex", 0xFFFFFFFFu},
            // The effects' three textures, which the first global asset load must find.
            {"art/hotspot1.tex", 0xFFFFFFFFu},
            {"art/spikeyglow.tex", 0xFFFFFFFFu},
            {"art/glowSoft2.tex", 0xFFFFFFFFu},
            {"art/ui/TitleScreenTitleEnglish.tex", 0xFFFFFFFFu},
            {"art/ui/Button.tex", 0xFFFFFFFFu},
        };
        for (const auto& file : files) {
            std::filesystem::path path = mDisc / file.first;
            std::filesystem::create_directories(path.parent_path());
            const std::string bytes = splashPicture(file.second);
            std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
        }
    }

    std::filesystem::path mDisc;
};

TEST_F(ProgramTest, TenVirtualFramesEndThroughThePowerPath) {
    // An empty level table: a count of 0 and the trailing byte.
    std::ofstream(mDisc / "data" / "levelprops.dat", std::ios::binary).write("\0\0", 2);
    std::filesystem::path log = mDisc / "run.log";
    SRun run = runGame("--frames=10 --time=virtual --disc=" + mDisc.string() + " --log=" + log.string());
    EXPECT_EQ(run.status, 0) << run.output;
    std::ifstream logFile(log);
    std::string logged((std::istreambuf_iterator<char>(logFile)), std::istreambuf_iterator<char>());
    expectInOrder(logged, {"Starting up the application...\n", "} CGame::init\n", "OSShutdownSystem: power off"});
    expectInOrder(run.output, {"Starting up the application...\n", "WIIRUN: Largest available memory block: ",
                               "WIIRUN: Static memory usage: ", "Host I/O must be rewritten for HIO2\n",
                               "MP: handheld link started\n", "CGame::init {\n", "NOE_BUILD is defined. \n",
                               "} CGame::init\n", "Shutting power down.", "OSShutdownSystem: power off"});
}

// The frame limit presses the power button at retrace N; for small N that comes before the
// program has registered its power callback, and the press must wait for it. The one frame image
// (the periodic ones are too far apart to come) is the one written at the press.
TEST_F(ProgramTest, EveryFrameLimitPowersOffAtThatFrame) {
    std::ofstream(mDisc / "data" / "levelprops.dat", std::ios::binary).write("\0\0", 2);
    for (int frames : {1, 2, 3, 60}) {
        SCOPED_TRACE(frames);
        const std::filesystem::path images = mDisc / ("frames" + std::to_string(frames));
        SRun run = runGame("--frames=" + std::to_string(frames) + " --frame-every=1000000 --time=virtual" +
                           " --frame-images=" + images.string() + " --disc=" + mDisc.string());
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_NE(run.output.find("Shutting power down.\n"), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("OSShutdownSystem: power off"), std::string::npos);
        std::vector<std::string> written;
        for (const auto& entry : std::filesystem::directory_iterator(images)) {
            written.push_back(entry.path().filename().string());
        }
        char expected[32];
        std::snprintf(expected, sizeof(expected), "frame_%06d.png", frames);
        EXPECT_EQ(written, std::vector<std::string>{expected});
    }
}

// The sample disc the build writes holds the files a boot opens: both regions' programs start up
// on it and run their first frames (the splash straps) looking for no file it lacks.
TEST(ProgramSampleDiscTest, BothRegionsBootOnTheWrittenDiscMissingNoFile) {
    for (const char* program : {"velbin_noe", "velbin_noa"}) {
        SCOPED_TRACE(program);
        SRun run = runProgram(program, "--frames=10 --time=virtual --disc=" VELBIN_BINARY_DIR "/disc");
        EXPECT_EQ(run.status, 0) << run.output;
        expectInOrder(run.output, {"} CGame::init\n", "Shutting power down.", "OSShutdownSystem: power off"});
        std::string missing;
        for (size_t at = run.output.find("DVD: no file "); at != std::string::npos;
             at = run.output.find("DVD: no file ", at + 1)) {
            missing += run.output.substr(at, run.output.find('\n', at) + 1 - at);
        }
        EXPECT_EQ(missing, "") << run.output;
        // The strings load in the console's language ("Loading %s failed!" otherwise) and in
        // English ("Failed To Load").
        EXPECT_EQ(run.output.find(".lsm failed"), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("Failed To Load"), std::string::npos) << run.output;
    }
}

// Autorun on the sample disc: a level of the table is brought up as the loading screen brings it
// (loaded, then made ready: its packages, set, script and actors) and played in the game's own
// loop, and a level the game refuses without a word is named; the batch goes on to its exit
// through the power path instead of a fatal stop that speaks of towers.
TEST(ProgramAutorunTest, ATableLevelIsMadeReadyAndPlayedAndOneThatDoesNotLoadIsNamed) {
    const std::filesystem::path dir = makeScratchDirectory("autorun_");
    const std::filesystem::path disc = dir / "disc";
    std::filesystem::copy(VELBIN_BINARY_DIR "/disc", disc, std::filesystem::copy_options::recursive);
    std::ofstream(disc / "autorun.txt") << "loadLevel(levelname=Nowhere.lvl)\n"
                                           "loadLevel(levelname=SampleTower.lvl)\n"
                                           "wait(time=1)\n"
                                           "exitGame()\n";
    std::filesystem::create_directories(dir / "nand");
    const SRun run = runCommand("cd " + dir.string() +
                                " && timeout 120 " VELBIN_BINARY_DIR
                                "/app/velbin_noe --time=virtual --video=none --audio=none --autorun=on --frames=600"
                                " --disc=" +
                                disc.string() + " --nand=" + (dir / "nand").string());
    EXPECT_EQ(run.status, 0) << run.output;
    expectInOrder(run.output,
                  {"Loading level->Nowhere.lvl", "Level Nowhere.lvl could not be loaded.",
                   "Loading level->SampleTower.lvl", "VelbinTower0 successfully setup.", "CGame::gameLoop() {",
                   "Processing command 'wait'", "} CGame::gameLoop()", "OSShutdownSystem: power off"});
    EXPECT_EQ(run.output.find("cannot be played"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("No towers in level"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("FATAL"), std::string::npos) << run.output;
    std::filesystem::remove_all(dir);
}

// The clock is chosen by the settings: nothing may read it before main applies them. Before main
// the settings come from the kernel's copy of the command line, which holds only its first 16 KB:
// a run whose --time=virtual lies beyond that must still run on the virtual clock, timing the
// splash as a short command line does.
TEST_F(ProgramTest, TheClockIsReadOnlyOnceTheSettingsHaveChosenIt) {
    addSplashFiles();
    auto splashTime = [this](const std::string& before) {
        const SRun run = runGame(before + "--frames=10 --time=virtual --disc=" + mDisc.string());
        EXPECT_EQ(run.status, 0) << run.output;
        const size_t at = run.output.find("Time from CGame ctor() to VelbinSplashScreen ctor() = ");
        return at == std::string::npos ? std::string("none") : run.output.substr(at, run.output.find('\n', at) - at);
    };
    std::string padding;
    while (padding.size() < 20000) {
        padding += "--frames=10 ";
    }
    const std::string plain = splashTime("");
    ASSERT_NE(plain, "none");
    EXPECT_EQ(splashTime(padding), plain);
}

// The disc drive names each file a run looks for and does not find, once.
TEST_F(ProgramTest, MissingLevelTableStillRunsTheGame) {
    SRun run = runGame("--frames=10 --time=virtual --disc=" + mDisc.string());
    EXPECT_EQ(run.status, 0) << run.output;
    expectInOrder(run.output, {"} CGame::init\n", "Shutting power down.", "OSShutdownSystem: power off"});
    EXPECT_EQ(run.output.find("CGame::Init Failure!"), std::string::npos);
    const size_t missing = run.output.find("levelprops.dat on the disc\n");
    ASSERT_NE(missing, std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("levelprops.dat", missing + 1), std::string::npos) << run.output;
}

TEST_F(ProgramTest, MalformedSettingsExitWithStatusTwoAndQuoteTheValue) {
    const std::string unwritable = (mDisc / "missing" / "run.log").string();
    struct SCase {
        std::string arguments;
        std::string message;
    };
    const SCase cases[] = {
        {"--frames=ten", "setting --frames needs a whole number from 0 to 4294967295, not 'ten'"},
        {"--frames=99999999999999999999",
         "setting --frames needs a whole number from 0 to 4294967295, not '99999999999999999999'"},
        {"--language=258", "setting --language needs a whole number from 0 to 9, not '258'"},
        {"--aspect=7", "setting --aspect needs a whole number from 0 to 1, not '7'"},
        {"--progressive=9", "setting --progressive needs a whole number from 0 to 1, not '9'"},
        {"--sound-mode=99", "setting --sound-mode needs a whole number from 0 to 2, not '99'"},
        // The banks are mapped before the entry point parses the command line.
        {"--mem1=abc", "setting --mem1 needs a whole number from 1 to 268435456, not 'abc'"},
        {"--mem2=0", "setting --mem2 needs a whole number from 1 to 268435456, not '0'"},
        {"--log=" + unwritable, "setting --log needs a file that can be written, not '" + unwritable + "'"},
        {"--log=" + mDisc.string(), "setting --log needs a file that can be written, not '" + mDisc.string() + "'"},
        {"--disc=" + unwritable, "setting --disc needs an existing directory, not '" + unwritable + "'"},
    };
    for (const SCase& c : cases) {
        SRun run = runGame("--time=virtual --frames=1 " + c.arguments);
        EXPECT_EQ(run.status, 2) << c.arguments << "\n" << run.output;
        EXPECT_NE(run.output.find(c.message + "\nRun with --help for the list of settings.\n"), std::string::npos)
            << c.arguments << "\n"
            << run.output;
        EXPECT_EQ(run.output.find("Starting up"), std::string::npos) << c.arguments;
    }
    EXPECT_FALSE(std::filesystem::exists(mDisc / "missing"));
}

TEST_F(ProgramTest, FrameImagesOfAVirtualRunDecode) {
    std::ofstream(mDisc / "data" / "levelprops.dat", std::ios::binary).write("\0\0", 2);
    std::filesystem::path frames = mDisc / "frames";
    SRun run = runGame("--frames=10 --frame-every=5 --time=virtual --frame-images=" + frames.string() +
                       " --disc=" + mDisc.string());
    EXPECT_EQ(run.status, 0) << run.output;
    int images = 0;
    for (const char* name : {"frame_000005.png", "frame_000010.png"}) {
        SPngImage image;
        ASSERT_TRUE(readPng((frames / name).string(), image)) << name << "\n" << run.output;
        EXPECT_EQ(image.width, 640);
        EXPECT_EQ(image.height, 448); // the NTSC frame less 16 lines of overscan at top and bottom
        ++images;
    }
    EXPECT_EQ(images, int(std::distance(std::filesystem::directory_iterator(frames), {})));
}

// Input files drive the game on the virtual clock: Home opens the menu over the frozen game, the
// cross pad and A choose, and the program leaves the way the choice says.
TEST_F(ProgramTest, AnInputFileDrivesTheHomeMenu) {
    std::ofstream(mDisc / "data" / "levelprops.dat", std::ios::binary).write("\0\0", 2);
    // The splash forbids the home menu: the press comes once the main menu is up (a press skips
    // the straps at 150, the pictures take 15 s).
    addSplashFiles();
    constexpr unsigned kMenu = 1150;
    struct SCase {
        const char* what;
        CInputScriptWriter script;
        std::vector<const char*> lines;
        const char* absent;
    };
    CInputScriptWriter base;
    base.at(0).remote(0, "connect").at(150).remote(0, "press a").at(151).remote(0, "release a");
    base.at(kMenu + 20).remote(0, "press home");
    base.at(kMenu + 21).remote(0, "release home");
    SCase cases[] = {
        {"reset entry",
         base,
         {"Select Btn:2\n", "Reassigned:0\n", "OSRestart: restart with reset code 0"},
         "OSShutdownSystem"},
        {"back", base, {"Select Btn:0\n", "Shutting power down.", "OSShutdownSystem: power off"}, "OSRestart"},
        {"reset button",
         CInputScriptWriter().at(30).reset(true),
         {"I'm resetting now.", "OSRestart: restart"},
         "Select Btn"},
        {"power button",
         CInputScriptWriter().at(30).power(),
         {"Shutting power down.", "OSShutdownSystem"},
         "Select Btn"},
    };
    cases[0].script.at(kMenu + 30).remote(0, "press down").at(kMenu + 31).remote(0, "release down");
    cases[0].script.at(kMenu + 32).remote(0, "press down").at(kMenu + 33).remote(0, "release down");
    cases[0].script.at(kMenu + 40).remote(0, "press a");
    cases[1].script.at(kMenu + 30).remote(0, "press b");
    for (SCase& c : cases) {
        std::filesystem::path input = mDisc / "input.txt";
        ASSERT_TRUE(c.script.writeFile(input.string()));
        SRun run = runGame("--frames=" + std::to_string(kMenu + 200) + " --time=virtual --disc=" + mDisc.string() +
                           " --input=" + input.string());
        EXPECT_EQ(run.status, 0) << c.what << "\n" << run.output;
        std::vector<const char*> lines = {"sizeof(uniRingBufs) = 14336\n", "} CGame::init\n"};
        lines.insert(lines.end(), c.lines.begin(), c.lines.end());
        for (size_t at = 0, i = 0; i < lines.size(); ++i) {
            size_t found = run.output.find(lines[i], at);
            ASSERT_NE(found, std::string::npos) << c.what << ": missing " << lines[i] << "\n" << run.output;
            at = found + 1;
        }
        EXPECT_EQ(run.output.find(c.absent), std::string::npos) << c.what << "\n" << run.output;
    }
}

// "video=none" on a desktop is the headless run: with a display present (a private Xvfb) the
// same splash run writes the same log, the same output and the same frame images as with none.
TEST_F(ProgramTest, VideoNoneWithADisplayRunsAsWithoutOne) {
    CXvfbDisplay display;
    if (!display.available()) {
        // scripts/deps.sh installs Xvfb (CI runs it first): only its absence skips.
        if (!display.installed()) {
            GTEST_SKIP() << display.why();
        }
        FAIL() << display.why();
    }
    std::ofstream(mDisc / "data" / "levelprops.dat", std::ios::binary).write("\0\0", 2);
    addSplashFiles();
    std::filesystem::path input = mDisc / "input.txt";
    ASSERT_TRUE(CInputScriptWriter().at(0).remote(0, "connect").at(150).remote(0, "press a").writeFile(input.string()));
    struct SRunFiles {
        SRun run;
        std::string log;
        std::vector<std::pair<std::string, std::string>> images; // name, bytes
    };
    // The outputs go beside the disc: files written into it would change what the next run finds.
    const std::filesystem::path out = makeScratchDirectory("program_video_none_");
    auto runWith = [&](const char* name, const std::string& environment, const std::string& video) {
        SRunFiles r;
        const std::filesystem::path frames = out / (std::string(name) + "_frames");
        const std::filesystem::path log = out / (std::string(name) + ".log");
        r.run =
            runCommand("env " + environment + " timeout 120 " VELBIN_BINARY_DIR "/app/velbin_noe --frames=400" +
                       " --frame-every=50 --time=virtual --frame-images=" + frames.string() + " --log=" + log.string() +
                       " --disc=" + mDisc.string() + " --input=" + input.string() + video);
        std::ifstream logFile(log);
        r.log.assign(std::istreambuf_iterator<char>(logFile), std::istreambuf_iterator<char>());
        std::vector<std::filesystem::path> paths;
        for (const auto& entry : std::filesystem::directory_iterator(frames)) {
            paths.push_back(entry.path());
        }
        std::sort(paths.begin(), paths.end());
        for (const std::filesystem::path& path : paths) {
            std::ifstream file(path, std::ios::binary);
            r.images.emplace_back(path.filename().string(), std::string(std::istreambuf_iterator<char>(file), {}));
        }
        return r;
    };
    const char* desktop = std::getenv("DISPLAY");
    ASSERT_TRUE(desktop && *desktop);
    SRunFiles headless = runWith("headless", "DISPLAY=", "");
    SRunFiles none = runWith("none", std::string("DISPLAY=") + desktop, " --video=none");
    ASSERT_EQ(headless.run.status, 0) << headless.run.output;
    ASSERT_EQ(none.run.status, 0) << none.run.output;
    EXPECT_NE(headless.log.find("} CGame::init\n"), std::string::npos) << headless.log;
    EXPECT_EQ(none.log, headless.log);
    EXPECT_EQ(none.run.output, headless.run.output);
    ASSERT_EQ(headless.images.size(), 8u);
    ASSERT_EQ(none.images.size(), headless.images.size());
    for (size_t i = 0; i < headless.images.size(); ++i) {
        EXPECT_EQ(none.images[i].first, headless.images[i].first);
        EXPECT_TRUE(none.images[i].second == headless.images[i].second) << headless.images[i].first;
    }
    // The run shows the splash (not black frames throughout), so equal images say something.
    SPngImage strap;
    ASSERT_TRUE(readPng((out / "none_frames" / "frame_000100.png").string(), strap));
    EXPECT_EQ(centreColour(strap), "red");
    std::filesystem::remove_all(out);
}

TEST_F(ProgramTest, AMalformedInputFileStopsWithFileLineAndStatusTwo) {
    std::filesystem::path input = mDisc / "input.txt";
    ASSERT_TRUE(CInputScriptWriter().at(0).remote(0, "connect").raw("3 remote 0 jump").writeFile(input.string()));
    SRun run = runGame("--frames=10 --time=virtual --disc=" + mDisc.string() + " --input=" + input.string());
    EXPECT_EQ(run.status, 2) << run.output;
    EXPECT_NE(run.output.find("input file " + input.string() + ":2: unknown word 'jump'\n"), std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("Starting up"), std::string::npos) << run.output;
}

} // namespace

// A bare run goes through the splash: strap A until a press skips it, the four pictures in
// turn, then the main menu takes its place.
TEST_F(ProgramTest, ABareRunShowsTheSplashPicturesAndGoesOnToTheMainMenu) {
    std::ofstream(mDisc / "data" / "levelprops.dat", std::ios::binary).write("\0\0", 2);
    addSplashFiles();
    std::filesystem::path input = mDisc / "input.txt";
    ASSERT_TRUE(CInputScriptWriter().at(0).remote(0, "connect").at(150).remote(0, "press a").writeFile(input.string()));
    std::filesystem::path frames = mDisc / "frames";
    SRun run = runGame("--frames=1400 --frame-every=25 --time=virtual --frame-images=" + frames.string() +
                       " --disc=" + mDisc.string() + " --input=" + input.string());
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("Time from CGame ctor() to VelbinSplashScreen ctor() = "), std::string::npos);
    std::vector<std::string> seen;
    for (int frame = 25; frame <= 1400; frame += 25) {
        char name[32];
        std::snprintf(name, sizeof(name), "frame_%06d.png", frame);
        SPngImage image;
        ASSERT_TRUE(readPng((frames / name).string(), image)) << name;
        const std::string colour = centreColour(image);
        if (seen.empty() || seen.back() != colour) {
            seen.push_back(colour);
        }
    }
    // Fading in and out from black; the straps' limit is never reached; after the last picture
    // the main menu (which draws nothing yet) replaces the splash.
    std::vector<std::string> pictures;
    for (const std::string& colour : seen) {
        if (colour != "black") {
            pictures.push_back(colour);
        }
    }
    EXPECT_EQ(pictures, (std::vector<std::string>{"red", "blue", "yellow", "cyan", "magenta"}))
        << ::testing::PrintToString(seen);
    EXPECT_EQ(seen.back(), "black") << "the splash is gone at the end";
}
