// The game object's script natives: the exports as scripts link them, messages, fade, rumble,
// HUD, gravity and level requests, lookups, animation caching, the letterbox, material
// animation, videos and cinematics, all called from assembled programs.
#include "engine/characters/ai/actor_group.h"
#include "engine/characters/cinemat.h"
#include "engine/console/controller_reading.h"
#include "engine/console/logical_controls.h"
#include "engine/game/game.h"
#include "engine/game/runtime_classes.h"
#include "engine/ground/memory/address_word.h"
#include "engine/ground/memory/scratch_memory.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/media/anim/skeletal_animation.h"
#include "engine/media/anim/skeletal_animation_file.h"
#include "engine/media/anim/skeletal_system.h"
#include "engine/media/anim/skeleton.h"
#include "engine/physics/physics.h"
#include "engine/render/backend/wiirend.h"
#include "engine/render/material.h"
#include "engine/render/mini3d.h"
#include "engine/render/render_classes.h"
#include "engine/scene/overlay.h"
#include "engine/scene/scene_classes.h"
#include "engine/scene/video.h"
#include "engine/script/kelvo.h"
#include "engine/script/kelvo_globals.h"
#include "engine/script/kelvo_native.h"
#include "platform/gx/gx.h"
#include "tests/support/back_end_reset.h"
#include "tests/support/report_capture.h"
#include "tests/support/temp_disc.h"
#include "tools/content/kelvo_asm.h"
#include "tools/content/material_writer.h"
#include "tools/content/movie_writer.h"
#include "tools/content/skeletal_writer.h"

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace {

// A game object of the test's own, so that every test starts from a fresh one; it can hold
// actor groups and cinematics as a loaded level would.
class CNativesGame : public CGame {
  public:
    // The name is cut to fit the group's own buffer. Groups keep the order in which they are
    // added, so the second one added is the one getActorGroup(1) returns, and the lookup test
    // counts on that.
    void addGroup(const char* name) {
        CActorGroup& group = mActorGroups.add();
        std::snprintf(group.mName, sizeof(group.mName), "%s", name);
    }
    // The game owns the cinematic from here on: the destructor below walks the same mCinematCount
    // entries and deletes them. The array is filled without a check, so a test must stay within
    // the capacity of mCinemats.
    void addCinemat(const char* name) {
        CCinemat* cinemat = new CCinemat;
        std::snprintf(cinemat->mName, sizeof(cinemat->mName), "%s", name);
        mCinemats[mCinematCount++] = cinemat;
    }
    // Movies are recorded; with `reallyPlay` they also go to the real player.
    void playVideo(const char* file) override {
        // The name is stored as a std::string of its own, so the record outlives the queue slot it
        // came from. Tests read it after playQueuedVideos() has emptied the queue.
        played.push_back(file);
        // The qualified call skips virtual dispatch. A plain playVideo(file) would come straight
        // back into this override and never end.
        if (reallyPlay) {
            CGame::playVideo(file);
        }
    }
    std::vector<std::string> played;
    bool reallyPlay = false;

    // Runs when TearDown deletes the game, so the cinematics a test added last exactly as long as
    // the game that lists them.
    ~CNativesGame() override {
        for (int i = 0; i < mCinematCount; ++i) {
            delete mCinemats[i];
        }
    }
};

// Base of the fixtures below. A test writes a small program in the script machine's assembly,
// run() executes it, and the test then inspects the game object, the captured report or the
// program's own data memory. In the programs, arguments are words four bytes apart from the frame
// offset given to the call. A native that returns a value writes it at that offset and takes its
// arguments after it.
class GameNativesTest : public ::testing::Test {
  protected:
    // Both global pointers must name the test's game, since the tests and the engine reach it
    // through either one. The machine comes up before the classes' initClass calls. After this the
    // exports can be found by their prototypes, which the link test checks with no further set-up.
    void SetUp() override {
        mSavedGame = gGame;
        mGame = new CNativesGame;
        gGame = mGame;
        gGameBase = mGame;
        KelvoVirtualMachine::init();
        KelvoGlobals::initClass();
        GameGlobals::initClass();
        GameBaseGlobals::initClass();
        CMaterialSystem::initClass();
        SDamageInfo::initClass();
    }
    // The script machine is shut down while the test's game still exists, and the game is deleted
    // after it. Both globals then return to the game that gGame named before the test.
    void TearDown() override {
        KelvoVirtualMachine::kill();
        delete mGame;
        gGame = mSavedGame;
        gGameBase = mSavedGame;
    }

    // Assembles the program and runs "void main()" to its end on a thread of its own.
    void run(const std::string& source, EProcessTickResult expected = eKelvoFinished) {
        // The previous program goes first: every one of them exports "void main()".
        if (mProgram) {
            // Uses the name of the last program, which is why mProgram has to stay valid until the
            // next run. Anything read through data() belongs to the current program, so results
            // must be checked before run() is called again.
            KelvoVirtualMachine::unloadProgramByName(mProgram->mName);
        }
        std::string asmError;
        // The counter gives each program of a test a name of its own: natives0, natives1 and so
        // on. Unloading by name therefore hits the intended program.
        const std::string name = "natives" + std::to_string(mPrograms++);
        mProgram = kelvoLoadSource(name.c_str(), nullptr, source, asmError);
        // run() is a void helper, so a failed ASSERT leaves run() alone and the calling test
        // carries on with its next statement.
        ASSERT_NE(mProgram, nullptr) << asmError;
        String error;
        // The machine picks the thread's slot, and a negative number means that none was made. The
        // slot is normally 0 in these tests, but not while another thread holds it, which the
        // letterbox test uses.
        const int slot = KelvoVirtualMachine::createThread("void main()", 0, mProgram, error);
        ASSERT_GE(slot, 0) << error;
        mLastError = "";
        EXPECT_EQ(KelvoVirtualMachine::processThreadSynchronously(slot, error), expected) << error;
        // Kept for tests that expect eKelvoNativeException: the script's error text is the
        // evidence they compare.
        mLastError = static_cast<const char*>(error);
    }
    // Calls the native (its linked symbol) with one string argument.
    void runWithString(const char* native, const char* text, EProcessTickResult expected = eKelvoFinished) {
        // The native's symbol and the text are pasted between quotes into the assembler source
        // with no escaping, so neither may contain a quote. The program builds a string at frame
        // offset 16, copies the text into it and passes that offset as the place of the arguments.
        run(std::string(".extern N native \"") + native + "\"\n.string text \"" + text + R"K("
            .func main "void main()"
                cstr [16]
                movs [16], @text
                call #native, zero, #16
                ret
        )K",
            expected);
    }
    // Start of the current program's data. Strings come first, one 4-byte word each, and the
    // globals follow: with two .string lines the first .global lies at offset 8, with one at 4,
    // with none at 0. Adding a string to a program therefore moves the offsets its test reads.
    uint8_t* data() const { return KelvoVirtualMachine::dataMemory() + mProgram->mDataBase; }

    CGame* mSavedGame = nullptr;
    CNativesGame* mGame = nullptr;
    KelvoProgram* mProgram = nullptr;
    int mPrograms = 0;
    std::string mLastError;
};

// Every prototype is linked under its argument types to a native of its own, and the enum and
// the material system's global are there for scripts.
TEST_F(GameNativesTest, ExportsLinkEachPrototypeToItsOwnNative) {
    // These are the full signatures that scripts link against, with return type and argument
    // types. The spelling matters: chainToLevel takes String while most others take string, and a
    // method names its class and its object type in braces.
    const char* const natives[] = {
        "void rumble(int,float,float)",
        "void animation()",
        "void goal()",
        "void channels()",
        "void team()",
        "void clearDebug()",
        "void display(string,float,int)",
        "void setDisplayColor(int,float,float,float)",
        "void setDisplayPosition(int,int,int,ETextAlignX)",
        "void setDisplaySize(int,float)",
        "void setDisplayBoxed(int,bool)",
        "void setDisplayMaxWidth(int,float)",
        "void awardAchievement(int)",
        "void enableHUD(int)",
        "void quitLevel()",
        "void restartLevel()",
        "void chainToLevel(String,String)",
        "void cancelWalkToOnAllCharacters()",
        "void addLight(vector,float,vector,float,float,float,float)",
        "void setGravity(vector)",
        "void resetGravity()",
        "void fade(float,float,float,float,float)",
        "void addHotKeyEvent((void()),String)",
        "@CActor findActorByName(string)",
        "@CActor tryFindActorByName(string)",
        "int findActorsByWildcard(@CActorGroup,string)",
        "@CActorGroup findActorGroupByName(string)",
        "void enableActorsInLevelSection(string,bool)",
        "void cacheSkeletalAnimation(string)",
        "void cacheSkeletalAnimationByName(string)",
        "void letterbox(bool)",
        "void snapProfile()",
        "void pauseEditor(string)",
        "void insertTweakVarInt(string,@int,int,int,int)",
        "void insertTweakVarFloat(string,@float,float,float,float)",
        "void insertTweakVarBool(string,@bool)",
        "void removeTweakVar(string)",
        "void setLevelDescription(string)",
        "void queueVideo(string)",
        "void rollCredits()",
        "void allowEnemyAttack(bool)",
        "void allowHeroControls(bool)",
        "void allowHeroDamage(bool)",
        "void beginCinemat(string)",
        "void endCinemat(string)",
        "bool isRunningOnGen3Platform()",
        "void setMovieCaptureEnable(bool)",
        "void CMaterialSystem::setMaterialAnimation{@CMaterialSystem}(string,E2DTransformControllerSlot,"
        "@SWaveformControl)",
        "void CMaterialSystem::getMaterialAnimation{@CMaterialSystem}(string,E2DTransformControllerSlot,"
        "@SWaveformControl)",
        "void SDamageInfo::constructor{@SDamageInfo}()",
        "void SDamageInfo::destructor{@SDamageInfo}()",
    };
    // Holds the export values seen so far. insert() reports false in its second member when the
    // value is already there, which means two prototypes lead to the same native.
    std::set<int> proxies;
    for (const char* symbol : natives) {
        const KelvoExport* e = KelvoVirtualMachine::findExport(symbol);
        ASSERT_NE(e, nullptr) << symbol;
        EXPECT_EQ(e->kind, 'N') << symbol;
        EXPECT_TRUE(proxies.insert(e->value).second) << symbol << " shares its native";
    }
    // Samples spread over the enum rather than its whole list. Inserting an entry early shifts the
    // later ones, so the values 14, 27, 30 and 43 catch a change that the first would miss. The
    // count, 44, is one more than the last control's 43.
    const struct {
        const char* symbol;
        int value;
    } values[] = {
        {"ELogicalControl eControlFireWeapon", 0}, {"ELogicalControl eRotPlatformLeft", 14},
        {"ELogicalControl eControlOk", 27},        {"ELogicalControl eControlOK2", 30},
        {"ELogicalControl eControlAltAction", 43}, {"ELogicalControl kGameControlCount", 44},
    };
    for (const auto& v : values) {
        const KelvoExport* e = KelvoVirtualMachine::findExport(v.symbol);
        ASSERT_NE(e, nullptr) << v.symbol;
        EXPECT_EQ(e->kind, 'I');
        EXPECT_EQ(e->value, v.value) << v.symbol;
    }
    const KelvoExport* global = KelvoVirtualMachine::findExport("CMaterialSystem gMaterialSystem");
    ASSERT_NE(global, nullptr);
    // The export carries the object's address as a 32-bit word in a signed field, so it is
    // compared as unsigned. An address in the upper half would otherwise read as negative.
    EXPECT_EQ(uint32_t(global->value), addressToWord(&gMaterialSystem));
    // An empty class's object may lie at any byte; the script machine takes only word addresses.
    EXPECT_EQ(alignof(decltype(gMaterialSystem)) % 4, 0u);
}

TEST_F(GameNativesTest, DisplayWritesCentredWhiteTextAndEmptyTextHidesTheSlot) {
    // Slot 3 starts with a visible message of five seconds and unusual settings, so that hiding it
    // is a real change and not the state it already had.
    gGame->displayMessage("before", 5.0f, 3, 10, 20, eTextAlignX_Left, true, 0xFF102030u, nullptr, 2.0f);
    // The second call rewrites the text and the slot but leaves [20] alone, so "hi" is displayed
    // with the same duration of -1 as the empty text.
    run(R"K(
        .extern N display "void display(string,float,int)"
        .string empty ""
        .string hi "hi"
        .func main "void main()"
            cstr [16]
            movs [16], @empty
            mov [20], #f:-1
            mov [24], #3
            call #display, zero, #16
            movs [16], @hi
            mov [24], #7
            call #display, zero, #16
            ret
    )K");
    EXPECT_EQ(gGame->getMessage(3).mRemaining, 0.0f);
    const CGame::SMessage& m = gGame->getMessage(0); // slot 7 is taken as slot 0
    EXPECT_STREQ(m.mText, "hi");
    // A duration of -1 makes the game choose the time from the text: one second plus a twentieth
    // for each character. "hi" has two characters, so 1 + 2/20 gives 1.1 seconds.
    EXPECT_FLOAT_EQ(m.mRemaining, 1.0f + 2.0f / 20.0f);
    EXPECT_EQ(m.mAlignment, eTextAlignX_Center);
    EXPECT_EQ(m.mColour, 0xFFFFFFFFu);
    EXPECT_EQ(m.mScale, 1.0f);
    EXPECT_EQ(m.mX, -1.0f);
}

// The colour is built without alpha; channels out of 0..1 are held to a byte instead of
// spilling into their neighbours.
TEST_F(GameNativesTest, SetDisplayColorBuildsTheColourAndRefusesBadSlots) {
    // Each channel is multiplied by 255 and cut to a whole number, with the top byte left at zero.
    // So 0.5 gives 127.5 and then 7F, and 0.25 gives 63.75 and then 3F. In the last case 2.0 is
    // held at FF and -1.0 at 00.
    const struct {
        int slot;
        float r, g, b;
        unsigned expected;
    } cases[] = {
        {2, 1.0f, 0.5f, 0.0f, 0x00FF7F00u},
        {2, 0.0f, 0.0f, 1.0f, 0x000000FFu},
        {2, 2.0f, -1.0f, 0.25f, 0x00FF003Fu},
    };
    for (const auto& c : cases) {
        char source[512];
        std::snprintf(source, sizeof(source), R"K(
            .extern N color "void setDisplayColor(int,float,float,float)"
            .func main "void main()"
                mov [16], #%d
                mov [20], #f:%g
                mov [24], #f:%g
                mov [28], #f:%g
                call #color, zero, #16
                ret
        )K",
                      c.slot, double(c.r), double(c.g), double(c.b));
        run(source);
        EXPECT_EQ(gGame->getMessage(c.slot).mColour, c.expected) << c.r << " " << c.g << " " << c.b;
    }
    // Colours of all slots are noted first, because a write to slot 9 could land in any of them.
    // The setters refuse a slot out of range, unlike display, which took slot 7 as slot 0.
    unsigned before[CGame::kMessageCount];
    for (int i = 0; i < CGame::kMessageCount; ++i) {
        before[i] = gGame->getMessage(i).mColour;
    }
    CReportCapture capture;
    run(R"K(
        .extern N color "void setDisplayColor(int,float,float,float)"
        .func main "void main()"
            mov [16], #9
            mov [20], #f:1
            mov [24], #f:1
            mov [28], #f:1
            call #color, zero, #16
            ret
    )K");
    // The warning names the game's method, setMessageColor, and not the script's setDisplayColor,
    // so this is the text to search for when a script's call is refused.
    EXPECT_NE(capture.text().find("***WARNING*** invalid text message slot 9 selected in CGame::setMessageColor\n"),
              std::string::npos)
        << capture.text();
    for (int i = 0; i < CGame::kMessageCount; ++i) {
        EXPECT_EQ(gGame->getMessage(i).mColour, before[i]) << i;
    }
}

TEST_F(GameNativesTest, MessageSettersWriteValidSlotsAndNameThemselvesForBadOnes) {
    // The slot number stays in [16] for all four calls and only [20] is rewritten between them, as
    // an int, a float or a bool according to the native. The position call is the one that also
    // uses [24] and [28].
    run(R"K(
        .extern N pos "void setDisplayPosition(int,int,int,ETextAlignX)"
        .extern N size "void setDisplaySize(int,float)"
        .extern N boxed "void setDisplayBoxed(int,bool)"
        .extern N width "void setDisplayMaxWidth(int,float)"
        .func main "void main()"
            mov [16], #5
            mov [20], #100
            mov [24], #200
            mov [28], #2
            call #pos, zero, #16
            mov [20], #f:1.5
            call #size, zero, #16
            mov [20], #4
            call #boxed, zero, #16
            mov [20], #f:300
            call #width, zero, #16
            ret
    )K");
    const CGame::SMessage& m = gGame->getMessage(5);
    EXPECT_EQ(m.mX, 100.0f);
    EXPECT_EQ(m.mY, 200.0f);
    EXPECT_EQ(m.mAlignment, ETextAlignX(2));
    EXPECT_EQ(m.mScale, 1.5f);
    EXPECT_TRUE(m.mBoxed); // any non-zero word
    EXPECT_EQ(m.mMaxWidth, 300.0f);

    CReportCapture capture;
    // Slot -1 checks the lower bound. The same four words serve every call, since each setter must
    // turn the slot down whatever the other arguments hold.
    run(R"K(
        .extern N pos "void setDisplayPosition(int,int,int,ETextAlignX)"
        .extern N size "void setDisplaySize(int,float)"
        .extern N boxed "void setDisplayBoxed(int,bool)"
        .extern N width "void setDisplayMaxWidth(int,float)"
        .func main "void main()"
            mov [16], #-1
            mov [20], #1
            mov [24], #1
            mov [28], #1
            call #pos, zero, #16
            call #size, zero, #16
            call #boxed, zero, #16
            call #width, zero, #16
            ret
    )K");
    for (const char* setter : {"setMessagePosition", "setMessageSize", "setMessageBoxed", "setMessageMaxWidth"}) {
        // Each setter has to name itself in its warning. Four calls that all reported the same
        // method would fail three of these searches.
        const std::string line =
            std::string("***WARNING*** invalid text message slot -1 selected in CGame::") + setter + "\n";
        EXPECT_NE(capture.text().find(line), std::string::npos) << line;
    }
    // Slot 5 still has the position written by the first program, not the 1 that the refused call
    // carried.
    EXPECT_EQ(gGame->getMessage(5).mX, 100.0f);
}

TEST_F(GameNativesTest, FadeStartsFromTheCurrentColourAndRefusesBadArguments) {
    // A fade between equal colours with no duration puts a known colour on screen. The cases below
    // can then recognise it as the starting point of their own fades.
    gGame->fadeFromTo(0x40102030u, 0x40102030u, 0.0f);
    // Opacity is the top byte, followed by red, green and blue: 128 10 20 30 becomes 80 0A 14 1E.
    // Opacity and channels must lie within 0 to 255, where 255.5 is already too much. The duration
    // may be zero but not negative.
    const struct {
        const char* args; // opacity, r, g, b, duration
        bool accepted;
        unsigned to;
        float duration;
    } cases[] = {
        {"255 0 0 0 1", true, 0xFF000000u, 1.0f},
        {"128 10 20 30 0.5", true, 0x800A141Eu, 0.5f},
        {"0 255 255 255 0", true, 0x00FFFFFFu, 0.0f},
        {"256 0 0 0 1", false, 0, 0},
        {"255 0 0 0 -1", false, 0, 0},
        {"-1 0 0 0 1", false, 0, 0},
        {"0 0 0 255.5 1", false, 0, 0},
    };
    for (const auto& c : cases) {
        float a[5];
        std::sscanf(c.args, "%f %f %f %f %f", &a[0], &a[1], &a[2], &a[3], &a[4]);
        char source[512];
        std::snprintf(source, sizeof(source), R"K(
            .extern N fade "void fade(float,float,float,float,float)"
            .func main "void main()"
                mov [16], #f:%g
                mov [20], #f:%g
                mov [24], #f:%g
                mov [28], #f:%g
                mov [32], #f:%g
                call #fade, zero, #16
                ret
        )K",
                      double(a[0]), double(a[1]), double(a[2]), double(a[3]), double(a[4]));
        // The cases share one game, so by the first refused one the target is the 0x00FFFFFF of
        // the case before it. A refused call has to leave those values as they are, which is why
        // they are read again for each case.
        const unsigned fromBefore = gGame->getFadeFrom();
        const unsigned toBefore = gGame->getFadeTarget();
        CReportCapture capture;
        run(source);
        const bool warned = capture.text().find("WARNING: Invalid parameters to fade()\n") != std::string::npos;
        EXPECT_EQ(warned, !c.accepted) << c.args;
        if (c.accepted) {
            // A fade starts from the colour on screen and not from the target of the previous
            // fade. No frame runs between the cases, so the colour on screen stays 0x40102030
            // throughout, even after the fade with zero duration.
            EXPECT_EQ(gGame->getFadeFrom(), 0x40102030u) << c.args;
            EXPECT_EQ(gGame->getFadeTarget(), c.to) << c.args;
            EXPECT_EQ(gGame->getFadeDuration(), c.duration) << c.args;
        } else {
            EXPECT_EQ(gGame->getFadeFrom(), fromBefore) << c.args;
            EXPECT_EQ(gGame->getFadeTarget(), toBefore) << c.args;
        }
        EXPECT_EQ(gGame->getFadeColor(), 0x40102030u) << c.args; // nothing jumps
    }
}

// Rumble asks the motor of an active record's port; -1 asks all four records; the player's
// setting switches it off.
TEST_F(GameNativesTest, RumbleStartsTheMotorOfActiveRecordsOnly) {
    // The test takes over the motor and the controller type of port 1 and ties player record 2 to
    // that port. Both are engine globals that outlive the test's game, so they are saved here and
    // put back at the end.
    const int port = 1;
    CForceFeedback& motor = gForceFeedback->mForceFeedback[port];
    const CForceFeedback savedMotor = motor;
    const int savedType = gController[port].mType;
    motor.mPort = port;
    motor.mEnabled = 1;
    gController[port].mType = 1;
    // All records are cleared first, so that record 2 is the one tied to port 1 by this test. Case
    // {1, 3} then shows that asking for record 1 leaves that motor off.
    for (int i = 0; i < CGame::kPlayerCount; ++i) {
        gGame->getCurrentPlayerInfo(i).clear();
    }
    CGame::CurrentPlayerInfo& record = gGame->getCurrentPlayerInfo(2);
    record.mController = port;
    // The icon decides whether record 2 counts as active: 0 is no player. With player -1 the motor
    // starts even though the icon is 0, so that request does not look at the icon. Asking for
    // record 2 by number does.
    const struct {
        int player;
        int icon;
        bool enabled;
        bool rumbles;
    } cases[] = {
        {2, 0, true, false},                       // record 2 holds no player
        {2, 3, false, false},                      // rumble switched off
        {2, 3, true, true},   {1, 3, true, false}, // another record: not record 2's port
        {-1, 0, true, true},                       // every record, active or not
    };
    for (const auto& c : cases) {
        char source[512];
        std::snprintf(source, sizeof(source), R"K(
            .extern N rumble "void rumble(int,float,float)"
            .func main "void main()"
                mov [16], #%d
                mov [20], #f:0.5
                mov [24], #f:1
                call #rumble, zero, #16
                ret
        )K",
                      c.player);
        // The motor is stopped before each case. Otherwise the one started by the third case would
        // still be on in the fourth and look like a wrong rumble.
        motor.mTimeLeft = 0.0f;
        motor.mMotorOn = false;
        record.mIcon = c.icon;
        gIsRumbleEnabled = c.enabled;
        run(source);
        EXPECT_EQ(motor.mMotorOn, c.rumbles) << c.player << " " << c.icon << " " << c.enabled;
        EXPECT_EQ(motor.mTimeLeft, c.rumbles ? 0.5f : 0.0f) << c.player << " " << c.icon << " " << c.enabled;
    }
    gIsRumbleEnabled = true;
    motor = savedMotor;
    gController[port].mType = savedType;
}

TEST_F(GameNativesTest, HudGravityLevelRequestsAndDebugBits) {
    // All the level request state gets values that differ from the reset ones, so each change the
    // natives make, and each value they leave alone, can be told apart.
    strcpy(gLevelToLoad, "tower1");
    gSaveGameId = 7;
    gCheckpointId = 3;
    gGame->setCurrentLevelIndex(12);
    // The physics world may already be up from elsewhere in the test program. It is created here
    // only if it is missing, and the same flag decides at the end whether to shut it down.
    const bool ownWorld = !gPhysics->mWorld;
    if (ownWorld) {
        gPhysics->init();
    }
    const CVector savedGravity = gPhysics->getGravityVector();
    CReportCapture capture;
    // A vector argument takes three consecutive words, here 1, 2, 3 at [16] to [24], while each
    // String takes one word. The frame offsets are reused after each call.
    run(R"K(
        .extern N hud "void enableHUD(int)"
        .extern N grav "void setGravity(vector)"
        .extern N chain "void chainToLevel(String,String)"
        .extern N anim "void animation()"
        .extern N goal "void goal()"
        .string next "tower2"
        .func main "void main()"
            mov [16], zero
            call #hud, zero, #16
            mov [16], #f:1
            mov [20], #f:2
            mov [24], #f:3
            call #grav, zero, #16
            cstr [16]
            movs [16], @next
            cstr [20]
            movs [20], @next
            call #chain, zero, #16
            call #anim
            call #goal
            ret
    )K");
    // The script's argument means "enable" and the stored flag means "hidden", so the two are
    // opposite: enableHUD(0) sets the flag to 1, and enableHUD(1) below brings it back to 0.
    EXPECT_EQ(gGame->getHudHidden(), 1);
    EXPECT_FALSE(gOverlay->isShown());
    const CVector g = gPhysics->getGravityVector();
    EXPECT_EQ(g.x, 1.0f);
    EXPECT_EQ(g.y, 2.0f);
    EXPECT_EQ(g.z, 3.0f);
    EXPECT_EQ(gSaveGameId, -1);
    EXPECT_EQ(gCheckpointId, 3);          // a chained level keeps its checkpoint
    EXPECT_STREQ(gLevelToLoad, "tower1"); // and stores nothing
    EXPECT_NE(capture.text().find("********* LEVEL CHANGING ********\nLevel: tower2\nLevel #: 12\n"
                                  "*********************************\n"),
              std::string::npos)
        << capture.text();
    // animation() and goal() each add a bit of their own to the mask, 0x40 and 0x04 together, so
    // the later call does not replace the earlier one. clearDebug() in the next program removes
    // both.
    EXPECT_EQ(gGame->getDebugDisplayMask(), 0x44);

    // The chained level has just set this to -1. It needs another value again, or the check after
    // quitLevel and restartLevel could not show that they reset it too.
    gSaveGameId = 7;
    run(R"K(
        .extern N hud "void enableHUD(int)"
        .extern N reset "void resetGravity()"
        .extern N quit "void quitLevel()"
        .extern N restart "void restartLevel()"
        .extern N clear "void clearDebug()"
        .func main "void main()"
            mov [16], #1
            call #hud, zero, #16
            call #reset
            call #quit
            call #restart
            call #clear
            ret
    )K");
    EXPECT_EQ(gGame->getHudHidden(), 0);
    // resetGravity() goes to the engine's default of 32 downwards on y, not to whatever was set
    // before setGravity. That is why the test restores the saved vector itself afterwards.
    EXPECT_EQ(gPhysics->getGravityVector().y, -32.0f);
    EXPECT_EQ(gPhysics->getGravityVector().x, 0.0f);
    EXPECT_STREQ(gLevelToLoad, "");
    EXPECT_EQ(gSaveGameId, -1);
    EXPECT_EQ(gCheckpointId, -1);
    EXPECT_EQ(gGame->getDebugDisplayMask(), 0);
    // The vector is put back before a world created here is shut down, so a world that was already
    // up goes on with the gravity it had.
    gPhysics->setGravity(savedGravity);
    if (ownWorld) {
        gPhysics->kill();
    }
    gSaveGameId = -1;
    gCheckpointId = -1;
}

TEST_F(GameNativesTest, FindActorGroupByNameIgnoresCase) {
    mGame->addGroup("Guards");
    mGame->addGroup("doors");
    // This native returns a value, so the result arrives in [16] and the string argument is built
    // at [20]. The result is copied into a global after each call because the next one overwrites
    // [16].
    run(R"K(
        .extern N find "@CActorGroup findActorGroupByName(string)"
        .string upper "DOORS"
        .string none "windows"
        .global found 4
        .global missing 4
        .func main "void main()"
            cstr [20]
            movs [20], @upper
            call #find, zero, #16
            mov @found, [16]
            movs [20], @none
            call #find, zero, #16
            mov @missing, [16]
            ret
    )K");
    // Two strings take the first eight bytes of data, which puts found at 8 and missing at 12.
    // "DOORS" has to lead to the second group added, "doors", and a name that matches no group
    // gives a null pointer.
    EXPECT_EQ(uint32_t(kelvoArgInt(data(), 8)), addressToWord(mGame->getActorGroup(1)));
    EXPECT_EQ(kelvoArgInt(data(), 12), 0);
}

// The letterbox belongs to the level's main thread; another thread is refused.
TEST_F(GameNativesTest, LetterboxOnlyFromTheMainThread) {
    const std::string source = R"K(
        .extern N letterbox "void letterbox(bool)"
        .func main "void main()"
            mov [16], one
            call #letterbox, zero, #16
            ret
    )K";
    // A first thread that idles keeps slot 0, so the next runs on another thread.
    std::string asmError;
    // Loaded directly and not through run(), which would execute it to its end, and this loop has
    // none: the jump compares zero with zero and is taken each time. It stays loaded under a name
    // of its own while run() works beside it.
    KelvoProgram* idler = kelvoLoadSource("idler", nullptr, R"K(
        .extern N idle "void idle()"
        .func spin "void spin()"
        again:
            call #idle
            jeqi again, zero, zero
    )K",
                                          asmError);
    ASSERT_NE(idler, nullptr) << asmError;
    String error;
    // The idler must get slot 0, because that slot is what makes a thread the main one here. With
    // any other slot the first run below could become the main thread and be allowed.
    ASSERT_EQ(KelvoVirtualMachine::createThread("void spin()", 0, idler, error), 0) << error;
    {
        CReportCapture capture;
        // The refusal is a printed error and not an exception: run() expects the script to finish
        // normally, and the letterbox mode is still 0 afterwards.
        run(source);
        EXPECT_NE(capture.text().find("ERROR: letterBox() can only be called from the main thread."),
                  std::string::npos);
        EXPECT_EQ(gGame->getLetterboxMode(), 0);
    }
    // Killing the idler frees slot 0, and the next thread created takes it. The same program that
    // was refused above is then accepted.
    KelvoVirtualMachine::killThread(0);
    run(source); // now on thread 0
    EXPECT_EQ(gGame->getLetterboxMode(), 1);
    gGame->setLetterboxMode(0);
}

// Animation caching fails loudly: the script stops with the reason.
TEST_F(GameNativesTest, AnimationCachingRaisesScriptExceptions) {
    const struct {
        const char* native;
        const char* expected;
    } cases[] = {
        {"void cacheSkeletalAnimation(string)", "Error in cacheSkeletalAnimation_proxy: "},
        {"void cacheSkeletalAnimationByName(string)", "cacheSkeletalAnimationByName: walk not found in any skeleton"},
    };
    for (const auto& c : cases) {
        runWithString(c.native, "walk", eKelvoNativeException);
        // rfind with position 0 can match at the very beginning and nowhere else, so this is a
        // test for a prefix. The rest of the message may vary.
        EXPECT_EQ(mLastError.rfind(c.expected, 0), 0u) << mLastError;
    }
}

// By name, the animation is looked up in the cached skeletons and its file loaded: the animation
// that waited for it is bound to it. A file that cannot be loaded stops the script naming it.
TEST_F(GameNativesTest, AnimationCachingByNameLoadsTheFileASkeletonWaitsFor) {
    if (!gScratchMemory) {
        initScratchMemory();
    }
    // The skeletal system is not part of the fixture's set-up, so this test starts it itself.
    initSkeletalSystem();
    SSkeletonDesc skeleton;
    skeleton.bones.push_back(SBoneDesc{"root"});
    // Both animations are listed in the skeleton, but only stride.ani is put on the disc. "leap"
    // can therefore be found by name and still fail when its file is loaded.
    for (const char* animation : {"Stride", "Leap"}) {
        SAnimationDesc a;
        a.name = animation;
        a.fileName = std::string(animation) == "Stride" ? "stride.ani" : "leap.ani";
        a.frames = 1;
        a.flags = kAnimFlagBindLate; // waits for its file instead of loading it
        skeleton.animations.push_back(a);
    }
    CTempDisc disc;
    disc.add("skeletal/hero.skb", writeSkeletonFile(skeleton));
    disc.add("animations/stride.ani", writeAnimationFile(SAnimFileDesc{}));
    disc.mount();
    String error;
    CStrList messages;
    CSkeleton* hero = CSkeletonCache::load("hero", error, messages);
    ASSERT_NE(hero, nullptr) << error;
    // Starting point for the binding checks: after loading the skeleton the animation has no file
    // yet. Without the late-binding flag the pointer could already be set and the natives would
    // prove nothing.
    ASSERT_EQ(hero->mAnimations[0].mFile, nullptr);

    // The cases run in order on one skeleton. The first finds "Stride" whatever the letter case
    // and loads its file. The third asks for that same file by file name. The second and fourth
    // both fail on leap.ani, with a message that depends on the native called.
    const struct {
        const char* native;
        const char* name;
        const char* failure; // null: the script goes on
    } cases[] = {
        {"void cacheSkeletalAnimationByName(string)", "STRIDE", nullptr},
        {"void cacheSkeletalAnimationByName(string)", "leap", "cacheSkeletalAnimationByName: leap.ani"},
        {"void cacheSkeletalAnimation(string)", "stride.ani", nullptr},
        {"void cacheSkeletalAnimation(string)", "leap.ani", "Error in cacheSkeletalAnimation_proxy: Can't open"},
    };
    for (const auto& c : cases) {
        runWithString(c.native, c.name, c.failure ? eKelvoNativeException : eKelvoFinished);
        if (c.failure) {
            EXPECT_EQ(mLastError.rfind(c.failure, 0), 0u) << mLastError;
        }
        // Checked after failures as well as successes: a failed load must not disturb the file
        // already bound to the first animation, nor leave something behind in the second.
        CSkeletalAnimationFile* stride = CSkeletalAnimationFileCache::find("stride.ani");
        ASSERT_NE(stride, nullptr) << c.name;
        EXPECT_EQ(hero->mAnimations[0].mFile, stride) << c.name;
        EXPECT_EQ(hero->mAnimations[1].mFile, nullptr) << c.name;
    }
    // The order matters. The test gives up its reference, then the unused skeleton is removed, and
    // the animation files go last, because the skeleton's first animation points at stride.ani
    // until then. The final check shows that nothing kept the file.
    static_cast<CSkeletonCacheEntry*>(hero)->removeRef();
    CSkeletonCache::removeUnused(false);
    CSkeletalAnimationFileCache::removeUnused(false);
    EXPECT_EQ(CSkeletalAnimationFileCache::find("stride.ani"), nullptr);
}

TEST_F(GameNativesTest, SwitchesDescriptionProfileAndPlatform) {
    CReportCapture capture;
    // [20] is set to one before the platform question, so that a 0 in the global afterwards was
    // written by the native and is not what the frame happened to hold. The three switches before
    // it share the zero in [16].
    run(R"K(
        .extern N enemy "void allowEnemyAttack(bool)"
        .extern N controls "void allowHeroControls(bool)"
        .extern N damage "void allowHeroDamage(bool)"
        .extern N capture "void setMovieCaptureEnable(bool)"
        .extern N describe "void setLevelDescription(string)"
        .extern N snap "void snapProfile()"
        .extern N gen3 "bool isRunningOnGen3Platform()"
        .string text "The tower at dusk"
        .global gen 4
        .func main "void main()"
            mov [16], zero
            call #enemy, zero, #16
            call #controls, zero, #16
            call #damage, zero, #16
            mov [16], one
            call #capture, zero, #16
            cstr [16]
            movs [16], @text
            call #describe, zero, #16
            call #snap
            mov [20], one
            call #gen3, zero, #20
            mov @gen, [20]
            ret
    )K");
    EXPECT_FALSE(gGame->isEnemyAttackAllowed());
    EXPECT_FALSE(gGame->areHeroControlsAllowed());
    EXPECT_FALSE(gGame->isHeroDamageAllowed());
    EXPECT_TRUE(gGame->isMovieCaptureEnabled());
    EXPECT_STREQ(gGame->getLevelDescription(), "The tower at dusk");
    EXPECT_TRUE(gGame->isProfileRequested());
    EXPECT_NE(capture.text().find("******* snapProfile requested - PROFILE TAKEN\n"), std::string::npos);
    EXPECT_EQ(kelvoArgInt(data(), 4), 0);
}

// A script-made damage record starts reset: a new attack, the generic kind, no strength.
TEST_F(GameNativesTest, DamageRecordConstructorResetsIt) {
    static_assert(sizeof(SDamageInfo) <= 512, "the script's record below holds a damage record");
    // The first word of the record is spoiled with -5, so a constructor that did nothing would be
    // noticed. The native receives the address of the global, not a copy, and resets the record in
    // place in the script's memory.
    run(R"K(
        .extern N ctor "void SDamageInfo::constructor{@SDamageInfo}()"
        .global info 512
        .func main "void main()"
            mov @info, #-5
            lea [16], @info
            call #ctor, zero, #16
            ret
    )K");
    SDamageInfo record;
    // The program has no strings, so the record starts right at data(). It is copied out before
    // its fields are read as a real SDamageInfo.
    std::memcpy(&record, data(), sizeof(record));
    EXPECT_GT(record.attackId, 0);
    EXPECT_EQ(record.damageType, int(eDamageGeneric));
    EXPECT_EQ(record.strength, 0.0f);
    EXPECT_EQ(record.collisionPoint.x, 0.0f);
}

// ---- Material animation -------------------------------------------------------------------

class MaterialAnimationTest : public GameNativesTest {
  protected:
    // The base set-up comes first, since it registers the material natives. The cache flag is a
    // global, so its old value is remembered for TearDown.
    void SetUp() override {
        GameNativesTest::SetUp();
        // A cache that keeps what it loads: the natives and the test see one material.
        mCacheWasUp = CMaterialCache::materialCacheInitted;
        CMaterialCache::materialCacheInitted = true;
        SMaterialAsset asset;
        // What the "get" test reads back from slot 4 is type 3, bias 0.5 and frequency 2. The
        // tests that write use other slots, so this wave also shows whether a neighbour was
        // touched.
        asset.transform.controllers[4] = {1, 3, 0.5f, 0.25f, 2.0f, 0.0f}; // U translation: a sine
        mDisc.add("materials/wavy.mtb", makeMtbFile(asset));
        mDisc.mount();
    }
    // The test's references are released first, then the cache drops what is unused, while it is
    // still switched on. Only then do the old flag and the base fixture's state come back.
    void TearDown() override {
        for (CMaterial* m : mHeld) {
            CMaterialCache::removeReference(m);
        }
        CMaterialCache::removeUnused(false);
        CMaterialCache::materialCacheInitted = mCacheWasUp;
        GameNativesTest::TearDown();
    }
    // The test holds the material while the natives work on it, as a level's model would.
    CMaterial* hold(const char* name) {
        String error;
        CMaterial* m = CMaterialCache::loadByName(name, 0, error);
        EXPECT_NE(m, nullptr) << error;
        // Each successful load counts as a reference, and TearDown gives back one for each entry
        // in this list. Holding the same material twice is therefore balanced too.
        mHeld.push_back(m);
        return m;
    }
    // Calls set or get on the named material with the slot; the wave is the program's first
    // global (20 bytes, after the one string), filled by `prelude` first.
    void call(const char* method, const char* material, int slot, const char* prelude = "") {
        // The method name completes the symbol, so "set" links setMaterialAnimation. The material
        // name and the prelude are pasted in unescaped, and prelude lines are separated by line
        // breaks. The whole source must fit the buffer, since snprintf would cut it off. The
        // object goes in [16], then name, slot and the address of the wave.
        char source[1024];
        std::snprintf(source, sizeof(source), R"K(
            .extern N method "void CMaterialSystem::%sMaterialAnimation{@CMaterialSystem}(string,E2DTransformControllerSlot,@SWaveformControl)"
            .extern D system "CMaterialSystem gMaterialSystem"
            .string name "%s"
            .global wave 20
            .func main "void main()"
                %s
                lea [16], @system
                cstr [20]
                movs [20], @name
                mov [24], #%d
                lea [28], @wave
                call #method, zero, #16
                ret
        )K",
                      method, material, prelude, slot);
        run(source);
    }
    // The wave follows the one string's word, hence the 4. This is a view into the current
    // program's data, so it must be read before the next call() replaces the program.
    SWaveformControl& wave() const { return *reinterpret_cast<SWaveformControl*>(data() + 4); }

    CTempDisc mDisc;
    bool mCacheWasUp = false;
    std::vector<CMaterial*> mHeld;
};

TEST_F(MaterialAnimationTest, SetWritesTheSlotAndGetReadsItBack) {
    // With no prelude the wave starts empty, and the native fills it through the pointer it is
    // given.
    call("get", "wavy", 4);
    EXPECT_EQ(wave().type, EWaveType(3));
    EXPECT_EQ(wave().bias, 0.5f);
    EXPECT_EQ(wave().frequency, 2.0f);

    CMaterial* material = hold("wavy");
    ASSERT_NE(material, nullptr);
    // The wave's words in order are type, bias, amplitude and frequency, at offsets 0, 4, 8 and
    // 12. Type 2 is the square wave.
    call("set", "wavy", 2, "mov @wave, #2\n mov @wave+4, #f:0.75\n mov @wave+8, #f:1.5\n mov @wave+12, #f:4");
    const C2DTransform& t = material->transform;
    EXPECT_EQ(t.controllers[2].type, eWaveType_Square);
    EXPECT_EQ(t.controllers[2].bias, 0.75f);
    EXPECT_EQ(t.controllers[2].amplitude, 1.5f);
    EXPECT_EQ(t.controllers[2].frequency, 4.0f);
    EXPECT_EQ(t.controllers[4].frequency, 2.0f);      // the other slots keep their waves
    EXPECT_NE(t.flags & C2DTransform::kFlagScale, 0); // restarted: the new wave counts
}

TEST_F(MaterialAnimationTest, UnknownSlotLeavesTheWavesAndMissingMaterialsAreReported) {
    CMaterial* material = hold("wavy");
    ASSERT_NE(material, nullptr);
    // A copy of the transform, taken before the call. The one read afterwards is a reference to
    // the live material, so the loop compares old values with current ones.
    const C2DTransform before = material->transform;
    {
        CReportCapture capture;
        // Slot 6 is refused with a message and the script still finishes, as call() expects. The
        // unfilled wave passed along must not reach any controller.
        call("set", "wavy", 6);
        EXPECT_NE(capture.text().find("setMaterialAnimation(): Unknown transform controller 6"), std::string::npos);
    }
    const C2DTransform& after = material->transform;
    for (int i = 0; i < C2DTransform::kControllers; ++i) {
        EXPECT_EQ(after.controllers[i].type, before.controllers[i].type) << i;
        EXPECT_EQ(after.controllers[i].bias, before.controllers[i].bias) << i;
        EXPECT_EQ(after.controllers[i].frequency, before.controllers[i].frequency) << i;
    }
    CReportCapture capture;
    call("get", "nowhere", 1);
    EXPECT_NE(capture.text().find("ERROR: getMaterialAnimationWave: "), std::string::npos) << capture.text();
}

TEST_F(MaterialAnimationTest, NullObjectRaises) {
    // Only the object is passed, as null, and the other three arguments are never set. The native
    // has to check the object before it uses them, and it raises an exception instead of printing
    // as it does for an unknown slot.
    run(R"K(
        .extern N set "void CMaterialSystem::setMaterialAnimation{@CMaterialSystem}(string,E2DTransformControllerSlot,@SWaveformControl)"
        .func main "void main()"
            mov [16], zero
            call #set, zero, #16
            ret
    )K",
        eKelvoNativeException);
    EXPECT_EQ(mLastError.rfind("CMaterialSystem::setMaterialAnimation - called on NULL object", 0), 0u) << mLastError;
}

// ---- Videos -------------------------------------------------------------------------------

TEST_F(GameNativesTest, QueuedVideosKeepTheBaseNameUnderVideo) {
    const struct {
        const char* file;
        const char* stored;
    } cases[] = {
        {"x\\y\\credits.thp", "video\\credits"},
        {"intro", "video\\intro"},
        {"D:\\movies\\ending.final.thp", "video\\ending.final"},
    };
    CReportCapture capture;
    for (const auto& c : cases) {
        gGame->queueVideo(c.file);
        EXPECT_STREQ(gGame->getQueuedVideo(gGame->getQueuedVideoCount() - 1), c.stored) << c.file;
        EXPECT_NE(capture.text().find(std::string("GAME: video queued '") + c.stored + "'\n"), std::string::npos);
    }
    // A name longer than a slot is cut to the slot, not written past it.
    const std::string longName(200, 'm');
    gGame->queueVideo(longName.c_str());
    EXPECT_EQ(std::string(gGame->getQueuedVideo(3)), "video\\" + std::string(63 - 6, 'm'));
    gGame->playQueuedVideos();
    EXPECT_EQ(gGame->getQueuedVideoCount(), 0);
    ASSERT_EQ(mGame->played.size(), 4u);
    EXPECT_EQ(mGame->played[0], "video\\credits");
    EXPECT_EQ(mGame->played[2], "video\\ending.final");
}

TEST_F(GameNativesTest, NinthQueuedVideoStopsTheProgram) {
    // Eight entries fill the queue exactly, and that is still accepted. The ninth ends the
    // program, so EXPECT_DEATH makes that call in a child process and this process keeps its
    // eight.
    for (int i = 0; i < CGameBase::kMaxQueuedVideos; ++i) {
        gGame->queueVideo("movie");
    }
    EXPECT_EQ(gGame->getQueuedVideoCount(), 8);
    EXPECT_DEATH(gGame->queueVideo("one_more"), "CGame::queueVideo - too many");
}

TEST_F(GameNativesTest, ScriptVideosAndCreditsPlayWithTheNextBurst) {
    // This is a raw literal, so the two backslashes in the name reach the assembler as they stand
    // and are resolved there. The queue then strips the folder and the extension.
    run(R"K(
        .extern N queue "void queueVideo(string)"
        .extern N credits "void rollCredits()"
        .string name "movies\\intro.thp"
        .func main "void main()"
            cstr [16]
            movs [16], @name
            call #queue, zero, #16
            call #credits
            ret
    )K");
    EXPECT_TRUE(mGame->played.empty()); // nothing plays until the burst
    gGame->playQueuedVideos();
    EXPECT_EQ(mGame->played, (std::vector<std::string>{"video\\intro", "video\\credits"}));
    // The C++ call queues the same movie as the script's rollCredits(). It lands at index 0
    // because the burst above emptied the queue.
    gGame->queueCredits();
    EXPECT_STREQ(gGame->getQueuedVideo(0), "video\\credits");
}

// A movie that cannot be opened is reported and skipped; the queue goes on.
TEST_F(GameNativesTest, MissingMovieIsReportedAndTheQueueGoesOn) {
    // Without this the override would just record the names, and the player's error path would
    // never run.
    mGame->reallyPlay = true;
    // Queued names have lost their extension, so the player needs a default one to build a file
    // name.
    CVideoPlayer::setDefaultVideoFileExtension(".thp");
    gGame->queueVideo("missing_one");
    gGame->queueVideo("missing_two");
    CReportCapture capture;
    gGame->playQueuedVideos();
    EXPECT_EQ(mGame->played.size(), 2u);
    const std::string& text = capture.text();
    // Two reports are needed, one for each movie. The second search starts just past the first
    // hit, so one error cannot be counted twice.
    const size_t first = text.find("*** ERROR *** ");
    ASSERT_NE(first, std::string::npos) << text;
    EXPECT_NE(text.find("*** ERROR *** ", first + 1), std::string::npos) << text;
    EXPECT_NE(text.find("missing_two"), std::string::npos) << text;
    EXPECT_EQ(gGame->getQueuedVideoCount(), 0);
}

// The credits play through the movie player: each frame is drawn full screen and presented, in
// the movie's order; a quit request ends a movie before its first frame.
class MoviePlaybackTest : public GameNativesTest {
  protected:
    static constexpr int kFrames = 4;
    // The reds are 40, 100, 160 and 220, which lets a colour identify its frame. A fifth frame
    // would give 280 and wrap round to 24 in a byte, so a longer movie needs a smaller step.
    static uint8_t red(int f) { return uint8_t(40 + 60 * f); }

    void SetUp() override {
        GameNativesTest::SetUp();
        bringUpBackEndOnce();
        CVideoPlayer::setDefaultVideoFileExtension(".thp");
        SMovieDesc movie;
        movie.sound = false;
        for (int f = 0; f < kFrames; ++f) {
            movie.frames.push_back({red(f), 200, 30, {}});
        }
        mDisc.add("video/credits.thp", writeMovie(movie));
        mDisc.mount();
        // The list is static and survives from one test to the next, so it is emptied before the
        // callback can add to it.
        presented.clear();
        mSavedCallback = CMini3D::toggleCallback;
        // Each presented frame: the colour at the centre of what was drawn.
        CMini3D::toggleCallback = [] {
            GXRenderModeObj* mode = getGXRenderModeObj();
            uint8_t rgb[3];
            // Reads a single pixel from the middle of the frame buffer. The movie's frames are of
            // one colour, so one pixel tells which frame was drawn.
            GXHostReadEFB(rgb, mode->fbWidth / 2, mode->efbHeight / 2, 1, 1);
            presented.push_back({rgb[0], rgb[1], rgb[2]});
        };
        mGame->reallyPlay = true;
    }
    // The callback and the quit flag are globals, and the quit test leaves the flag set. Left that
    // way, it would end the movies of later tests as well.
    void TearDown() override {
        CMini3D::toggleCallback = mSavedCallback;
        gQuitFlag = false;
        GameNativesTest::TearDown();
    }
    // The movie frame a presented colour shows; -1 for none.
    static int frameOf(const std::vector<int>& rgb) {
        for (int f = 0; f < kFrames; ++f) {
            // Each channel may be off by 6. The reds lie 60 apart, so a colour can match one frame
            // at most.
            if (std::abs(rgb[0] - red(f)) <= 6 && std::abs(rgb[1] - 200) <= 6 && std::abs(rgb[2] - 30) <= 6) {
                return f;
            }
        }
        return -1;
    }

    static std::vector<std::vector<int>> presented;
    void (*mSavedCallback)() = nullptr;
    CTempDisc mDisc;
};
std::vector<std::vector<int>> MoviePlaybackTest::presented;

TEST_F(MoviePlaybackTest, RolledCreditsPlayFrameByFrame) {
    run(R"K(
        .extern N credits "void rollCredits()"
        .func main "void main()"
            call #credits
            ret
    )K");
    CReportCapture capture;
    gGame->playQueuedVideos();
    EXPECT_EQ(capture.text().find("*** ERROR ***"), std::string::npos) << capture.text();
    // One of the four frames may be missing and a frame may be shown twice. Going backwards is an
    // error, and so is a colour that belongs to no frame. The last one presented must be the
    // movie's final frame.
    ASSERT_GE(int(presented.size()), kFrames - 1);
    int last = -1;
    for (const auto& rgb : presented) {
        const int f = frameOf(rgb);
        ASSERT_GE(f, 0) << rgb[0] << " " << rgb[1] << " " << rgb[2];
        EXPECT_GE(f, last) << "frames in the movie's order";
        last = f;
    }
    EXPECT_EQ(last, kFrames - 1);
}

TEST_F(MoviePlaybackTest, QuitRequestEndsTheMovie) {
    // Set before playback starts, so the movie must end before it shows anything. This counts as a
    // normal end: no error is reported and the queue is still emptied.
    gQuitFlag = true;
    gGame->queueCredits();
    CReportCapture capture;
    gGame->playQueuedVideos();
    EXPECT_TRUE(presented.empty());
    EXPECT_EQ(capture.text().find("*** ERROR ***"), std::string::npos) << capture.text();
    EXPECT_EQ(gGame->getQueuedVideoCount(), 0);
}

// ---- Cinematics ---------------------------------------------------------------------------

class CinematTest : public GameNativesTest {
  protected:
    void SetUp() override {
        GameNativesTest::SetUp();
        // Six cinematics, one more than can run at a time, so the limit can be reached with one
        // left over to be refused.
        for (const char* name : {"Intro", "Bridge", "Boss", "Door", "Lift", "Ending"}) {
            mGame->addCinemat(name);
        }
    }
    // Names in the order of the active list, in the spelling of the cinematics themselves. A test
    // can so compare the members and their order in one step.
    std::vector<std::string> active() const {
        std::vector<std::string> names;
        for (int i = 0; i < gGame->getActiveCinematCount(); ++i) {
            names.push_back(gGame->getActiveCinemat(i)->mName);
        }
        return names;
    }
};

TEST_F(CinematTest, PlayFindsByNameIgnoringCaseAndRefusesDuplicatesAndUnknowns) {
    // The messages repeat the name as the caller wrote it, "INTRO", while the active list shows
    // the cinematic's own "Intro". A name that is not in the level is told apart from one that is
    // already running, and no failure changes the list.
    String error;
    EXPECT_TRUE(gGame->playCinemat("intro", error)) << error;
    EXPECT_FALSE(gGame->playCinemat("INTRO", error));
    EXPECT_STREQ(error, "CGameBase::playCinemat() failed - cinemat \"INTRO\" already active");
    EXPECT_FALSE(gGame->playCinemat("Credits", error));
    EXPECT_STREQ(error, "CGameBase::playCinemat() failed - cinemat \"Credits\" not found");
    EXPECT_FALSE(gGame->stopCinemat("Credits", error));
    EXPECT_STREQ(error, "CGameBase::endCinemat() failed - cinemat \"Credits\" not found");
    EXPECT_EQ(active(), std::vector<std::string>{"Intro"});
}

TEST_F(CinematTest, AtMostFiveRunAndStoppingKeepsTheOthersInOrder) {
    String error;
    for (const char* name : {"Intro", "Bridge", "Boss", "Door", "Lift"}) {
        EXPECT_TRUE(gGame->playCinemat(name, error)) << error;
    }
    EXPECT_FALSE(gGame->playCinemat("Ending", error));
    EXPECT_STREQ(error, "CGameBase::playCinemat() failed - Too Many active cinemats, max is 5. Can't start 'Ending'");
    // Stopping one in the middle closes the gap and keeps the others in order. Stopping "Lift"
    // below covers the end of the list, where nothing has to move up. Each stop frees a place, so
    // "Ending", refused while five were running, can then start at the end.
    EXPECT_TRUE(gGame->stopCinemat("bridge", error)) << error;
    EXPECT_EQ(active(), (std::vector<std::string>{"Intro", "Boss", "Door", "Lift"}));
    EXPECT_FALSE(gGame->stopCinemat("Bridge", error));
    EXPECT_STREQ(error, "CGameBase::endCinemat() failed - cinemat \"Bridge\" not active");
    EXPECT_TRUE(gGame->stopCinemat("Lift", error)); // the last one
    EXPECT_TRUE(gGame->playCinemat("Ending", error));
    EXPECT_EQ(active(), (std::vector<std::string>{"Intro", "Boss", "Door", "Ending"}));
    gGame->endActiveCinemats();
    EXPECT_EQ(gGame->getActiveCinematCount(), 0);
}

// The script natives print a failure instead of stopping the script.
TEST_F(CinematTest, ScriptNativesPrintFailures) {
    CReportCapture capture;
    // The second begin reuses the string in [16], so "boss" is asked for twice and only the first
    // request works. "Door" exists but was never started, so ending it fails too. run() expects
    // the script to get through all of this to its end.
    run(R"K(
        .extern N begin "void beginCinemat(string)"
        .extern N end "void endCinemat(string)"
        .string boss "boss"
        .string door "Door"
        .func main "void main()"
            cstr [16]
            movs [16], @boss
            call #begin, zero, #16
            call #begin, zero, #16
            movs [16], @door
            call #end, zero, #16
            ret
    )K");
    EXPECT_EQ(active(), std::vector<std::string>{"Boss"});
    EXPECT_NE(capture.text().find("CGameBase::playCinemat() failed - cinemat \"boss\" already active\n"),
              std::string::npos)
        << capture.text();
    EXPECT_NE(capture.text().find("CGameBase::endCinemat() failed - cinemat \"Door\" not active\n"), std::string::npos);
}

// Skipping unwinds the level script's main thread to its handler, and only under letterbox.
TEST_F(CinematTest, SkipNeedsALetterboxAndUnwindsTheMainThread) {
    std::string asmError;
    // The loop inside the try block never ends by itself, since it compares zero with zero. The
    // handler can therefore be reached only when the thread is unwound to it, and skipped turns to
    // 1 only then.
    KelvoProgram* level = kelvoLoadSource("level", nullptr, R"K(
        .extern N idle "void idle()"
        .global skipped 4
        .func main "void main()"
            try handler
        wait:
            call #idle
            jeqi wait, zero, zero
        handler:
            mov @skipped, one
            call #idle
            ret
    )K",
                                          asmError);
    ASSERT_NE(level, nullptr) << asmError;
    String error;
    ASSERT_EQ(KelvoVirtualMachine::createThread("void main()", 0, level, error), 0) << error;
    // Runs the thread up to its first idle, so that it has entered the try block. Before that
    // there would be no handler to unwind to.
    ASSERT_EQ(KelvoVirtualMachine::processThreadSynchronously(0, error), eKelvoIdle) << error; // in its try block
    KelvoThread* main = KelvoVirtualMachine::thread(0);
    // Position and destructor count are noted so that the refused skip can be shown to leave the
    // thread exactly where it was, with nothing unwound.
    const int pc = main->pc;
    const int depth = main->destructorCount;

    gGame->setLetterboxMode(0);
    EXPECT_FALSE(gGame->canSkipCinematic());
    EXPECT_FALSE(gGame->skipCinematic());
    EXPECT_EQ(main->pc, pc);
    EXPECT_EQ(main->destructorCount, depth);
    // The program was loaded directly and not through run(), so mProgram is not set and data()
    // cannot be used. The address is built from the level's own base, and skipped lies at offset 0
    // because there are no strings.
    EXPECT_EQ(kelvoArgInt(KelvoVirtualMachine::dataMemory() + level->mDataBase, 0), 0);

    gGame->setLetterboxMode(1);
    main->timeSlice = 1.0f / 30.0f;
    EXPECT_TRUE(gGame->canSkipCinematic());
    EXPECT_TRUE(gGame->skipCinematic());
    // The global is already 1 with no tick in between, so skipCinematic() itself lets the thread
    // run its handler.
    EXPECT_EQ(kelvoArgInt(KelvoVirtualMachine::dataMemory() + level->mDataBase, 0), 1);
    // The handler idles once more before it returns, so the thread is still there after the skip:
    // it was unwound, not killed.
    EXPECT_TRUE(main->isLive());
    gGame->setLetterboxMode(0);
}

} // namespace
