// Text cinematics: the block of a level file (properties in any case, events created by class
// name from their own registry and sorted by time), every malformed block refused with its
// message, begin and end, the memory report, and a level's cinematics read and freed with it.
#include "engine/actors/actor.h"
#include "engine/characters/cinemat.h"
#include "engine/files/stream/stream_memory.h"
#include "engine/files/text/reader.h"
#include "engine/game/game.h"
#include "engine/ground/strings/kstring.h"
#include "tests/support/temp_disc.h"
#include "tools/content/level_file_writer.h"

#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// An event class of 32 characters whose instances count themselves.
class CCountedCinematEventWithLongName : public CCinematEventScript {
  public:
    // Constructor and destructor keep live equal to the number of instances in existence, so a
    // test can tell a freed event from a leaked one without looking inside the cinematic.
    CCountedCinematEventWithLongName() { ++live; }
    ~CCountedCinematEventWithLongName() override { --live; }
    // Reports this class's own entry, which is how a test recognises a counted event among script
    // events after sorting.
    CEntityClassType* getClassType() const override { return &registryEntry; }
    static CEntity* create() { return new CCountedCinematEventWithLongName; }
    static int fileVersion;
    static CEntityClassType registryEntry;
    static int live;
};
// Format version 1 is the newest this class reads: the level test loads a level that lists version
// 1 and sees one that lists version 2 refused.
int CCountedCinematEventWithLongName::fileVersion = 1;
int CCountedCinematEventWithLongName::live = 0;
// The name registered here is the one an event block must carry. The class declares no properties
// of its own; its base entry, CCinematEventScript's, is where eventTime comes from once SetUp()
// has called inheritFromBase().
CEntityClassType CCountedCinematEventWithLongName::registryEntry("CCountedCinematEventWithLongName",
                                                                 CCountedCinematEventWithLongName::create,
                                                                 &CCountedCinematEventWithLongName::fileVersion, 1,
                                                                 &CCinematEventScript::registryEntry,
                                                                 int(sizeof(CCountedCinematEventWithLongName)));
// Exactly 32 characters, the longest class name the reader takes; appending one more gives the
// refused name in the malformed cases.
constexpr const char* kCounted = "CCountedCinematEventWithLongName";

// Fixture for reading cinematics from text. The registry and the live counter are global, so each
// test has to leave live at 0 for the next one's counts to hold.
class CinematTest : public ::testing::Test {
  protected:
    void SetUp() override {
        registerCinematEventClasses();
        // Added after the engine's own event classes, since its base entry is one of them. Without
        // this the reader could not create a block named kCounted.
        gCinematEventRegistry->registerEntityClassType(&CCountedCinematEventWithLongName::registryEntry);
        CCountedCinematEventWithLongName::registryEntry.inheritFromBase();
    }
    // Runs the engine's registration again, this time without adding the counted class.
    void TearDown() override { registerCinematEventClasses(); }

    // A cinematic "intro" read from the text the writer builds inside its block; the reader
    // must then stand at the block's end.
    static bool read(CCinemat& cinemat, CLevelFileWriter& body, std::string& error) {
        const std::string inner = body.text();
        EXPECT_TRUE(body.ok()) << body.error();
        std::string whole = "<intro>\n" + inner + "</intro>\n";
        // The stream is given a pointer into whole, which is declared first and therefore outlives
        // both the stream and the reader.
        CInStreamMemory stream(whole.data(), int(whole.size()));
        CReader reader(stream);
        String why;
        // Consumes the opening tag, because readText() starts inside the block.
        EXPECT_TRUE(reader.beginBlock(nullptr, why));
        // Error messages quote this name, as in "Cinemat (intro) has 1 of its 3 events", so it is
        // set before reading.
        std::snprintf(cinemat.mName, sizeof(cinemat.mName), "intro");
        String message;
        const bool ok = cinemat.readText(reader, message);
        // Copied on success as well, so a caller can print it whichever way its assertion fails.
        error = static_cast<const char*>(message);
        // Only a successful read promises a position in the text; after a failure the reader may
        // stand anywhere in the block.
        if (ok) {
            String tag;
            EXPECT_EQ(reader.peek(tag, why), eReaderBlockEnd) << "the cinematic's end is left to the caller";
        }
        return ok;
    }
    // Writes one event block whose only property is its time, given as text just as a level file
    // holds it. The count in the properties block is not adjusted; the caller must make the two
    // agree.
    static CLevelFileWriter& event(CLevelFileWriter& w, const char* time, const char* cls = "CCinematEventScript") {
        return w.block(cls, {{"eventTime", time}});
    }
    // Lists the times in index order. Every entry must be filled, so use it only after a
    // successful read: a failed one can leave null entries.
    static std::vector<float> times(const CCinemat& cinemat) {
        std::vector<float> out;
        for (int i = 0; i < cinemat.getEventCount(); ++i) {
            out.push_back(cinemat.getEvent(i)->mEventTime);
        }
        return out;
    }
};

TEST_F(CinematTest, PropertiesInAnyCaseAndEventsSortedByTime) {
    CLevelFileWriter body;
    body.block("Properties", {{"previewSetupSubroutine", "setUp"},
                              {"SKIPSUBROUTINE", "skipIntro"},
                              {"autoComputeDurationBasedOnLastEvent", "1"},
                              {"Duration", "12.5"},
                              {"NUMEVENTS", "4"}});
    // The blocks are written in the order 5, 1, 3, 0.5 and must come out as 0.5, 1, 3, 5. There
    // are exactly four, as NUMEVENTS says; one more or one fewer would fail the read.
    event(body, "5");
    event(body, "1", kCounted);
    event(body, "3");
    event(body, "0.5");
    CCinemat cinemat;
    std::string error;
    ASSERT_TRUE(read(cinemat, body, error)) << error;
    EXPECT_STREQ(cinemat.mSkipSubroutine, "skipIntro");
    // The written 12.5 stands, although the automatic duration is switched on and the last event
    // is at 5.
    EXPECT_EQ(cinemat.mDuration, 12.5f);
    EXPECT_EQ(times(cinemat), (std::vector<float>{0.5f, 1.0f, 3.0f, 5.0f}));
    EXPECT_EQ(cinemat.getEvent(1)->getClassType(), &CCountedCinematEventWithLongName::registryEntry);
    EXPECT_EQ(CCountedCinematEventWithLongName::live, 1);

    COutStreamMemory out;
    const int bytes = cinemat.getMemoryUsageReport(out, true);
    // The total is made of the events alone, each at the size of its own class; the CCinemat
    // object itself is not included.
    EXPECT_EQ(bytes, 3 * int(sizeof(CCinematEventScript)) + int(sizeof(CCountedCinematEventWithLongName)));
    EXPECT_EQ(out.getLength(), 0) << "the report writes nothing";

    String message;
    // A time other than 0 makes both results visible: end() has to leave 4, begin() has to rewind
    // to 0.
    cinemat.mTime = 4.0f;
    EXPECT_TRUE(cinemat.end(message));
    EXPECT_EQ(cinemat.mTime, 4.0f) << "end changes nothing";
    EXPECT_TRUE(cinemat.begin(message));
    EXPECT_EQ(cinemat.mTime, 0.0f);
    // Freeing destroys the events and also clears the name and the subroutine, so the object is
    // left as an empty cinematic.
    cinemat.freeMemory();
    EXPECT_EQ(cinemat.getEventCount(), 0);
    EXPECT_EQ(cinemat.mName[0], 0);
    EXPECT_EQ(cinemat.mSkipSubroutine[0], 0);
    EXPECT_EQ(CCountedCinematEventWithLongName::live, 0);
}

TEST_F(CinematTest, NoPropertiesOrNoEventsGiveAnEmptyCinematic) {
    // The first pass reads a block with nothing in it, the second one that states a count of 0;
    // both succeed.
    for (bool withProperties : {false, true}) {
        CLevelFileWriter body;
        if (withProperties) {
            body.block("properties", {{"numEvents", "0"}});
        }
        CCinemat cinemat;
        std::string error;
        ASSERT_TRUE(read(cinemat, body, error)) << error;
        EXPECT_EQ(cinemat.getEventCount(), 0);
    }
}

TEST_F(CinematTest, MalformedBlocksAreRefusedWithTheirMessages) {
    // 32 characters and an X make 33, the shortest name that is too long.
    const std::string name33 = std::string(kCounted) + "X";
    struct SCase {
        const char* what;
        std::function<void(CLevelFileWriter&)> write;
        // Left empty for the stray end of block only; the loop below then supplies both the extra
        // text and the message.
        std::string error;
        int live = 0; // counted events made before the failure
    } cases[] = {
        {"a property outside the block", [](CLevelFileWriter& w) { w.property("duration", "3"); },
         "Unknown Cinemat Property"},
        {"an unknown property",
         [](CLevelFileWriter& w) {
             w.block("properties", {{"speed", "3"}});
         },
         "Unknown Cinemat Property"},
        {"a skip subroutine of 64 characters",
         [](CLevelFileWriter& w) {
             // The limit is 63 characters, so 64 is the shortest value refused.
             w.block("properties", {{"skipSubroutine", std::string(64, 's')}});
         },
         "Failed to read cinemat property (skipSubroutine). Input value is too long. 63 characters allowed"},
        {"an event beyond the count",
         [](CLevelFileWriter& w) {
             // Room for one event: the first block fills it and the second is refused, which
             // leaves one counted event alive.
             w.block("properties", {{"numEvents", "1"}});
             event(w, "1", kCounted);
             event(w, "2");
         },
         "Cinemat (intro) has more event blocks than its 1 events", 1},
        {"an event before the count", [](CLevelFileWriter& w) { event(w, "1"); },
         "Cinemat (intro) has more event blocks than its 0 events"},
        {"an entry no block fills",
         [](CLevelFileWriter& w) {
             // Three entries but a single block. The shortfall can only be known at the end of the
             // block, when the one event has already been made.
             w.block("properties", {{"numEvents", "3"}});
             event(w, "2", kCounted);
         },
         "Cinemat (intro) has 1 of its 3 events", 1},
        {"a negative count",
         [](CLevelFileWriter& w) {
             w.block("properties", {{"numEvents", "-1"}});
         },
         "Cinemat (intro) can't hold -1 events"},
        {"an unknown class",
         [](CLevelFileWriter& w) {
             // A count of 1 leaves room for the block, so the failure comes from the class lookup
             // and not from the count.
             w.block("properties", {{"numEvents", "1"}});
             w.block("CCinematEventBang", {});
         },
         "Can't create entity of unknown class type: CCinematEventBang"},
        {"a class name of 33 characters",
         [&](CLevelFileWriter& w) {
             // Here too the count leaves room, so it is the length of the name that is refused.
             w.block("properties", {{"numEvents", "1"}});
             w.block(name33, {});
         },
         "Event class name length (" + name33 + ") too long expected 32 found 33 characters. "},
        {"a stray end of block",
         [](CLevelFileWriter& w) {
             // Both entries are filled, the later time first, so this is the case that gives the
             // order check below a pair to compare: 0 must precede 1 even though the read failed.
             w.block("properties", {{"numEvents", "2"}});
             event(w, "1", kCounted);
             event(w, "0", kCounted);
         },
         "", 2},
    };
    for (SCase& c : cases) {
        SCOPED_TRACE(c.what);
        CLevelFileWriter body;
        c.write(body);
        std::string text = body.text();
        if (c.error.empty()) {
            // An end of another block than the cinematic's, after the events.
            text += "</outro>\n";
            c.error = "Unexpected end of block (outro) in cinemat (intro)";
        }
        CCinemat cinemat;
        std::snprintf(cinemat.mName, sizeof(cinemat.mName), "intro");
        // Wrapped by hand and not through read(), which takes its text straight from the writer
        // and has no place for the appended end tag.
        const std::string whole = "<intro>\n" + text + "</intro>\n";
        CInStreamMemory stream(whole.data(), int(whole.size()));
        CReader reader(stream);
        String message;
        ASSERT_TRUE(reader.beginBlock(nullptr, message));
        EXPECT_FALSE(cinemat.readText(reader, message));
        EXPECT_EQ(std::string(static_cast<const char*>(message)), c.error);
        EXPECT_EQ(CCountedCinematEventWithLongName::live, c.live) << "events read are kept until freed";
        // Entries no block filled are never sorted: the filled ones are in order.
        for (int i = 1; i < cinemat.getEventCount() && cinemat.getEvent(i); ++i) {
            EXPECT_LE(cinemat.getEvent(i - 1)->mEventTime, cinemat.getEvent(i)->mEventTime);
        }
        // Must cope with a partly filled table, such as one event in three entries. Bringing live
        // back to 0 also lets the next case count from zero.
        cinemat.freeMemory();
        EXPECT_EQ(CCountedCinematEventWithLongName::live, 0);
    }
}

// The accepted side of the length limit: a name of 32 characters is read where one of 33 is
// refused.
TEST_F(CinematTest, ThirtyTwoCharactersNameAClass) {
    CLevelFileWriter body;
    body.block("properties", {{"numEvents", "1"}});
    event(body, "2", kCounted);
    CCinemat cinemat;
    std::string error;
    ASSERT_TRUE(read(cinemat, body, error)) << error;
    ASSERT_EQ(cinemat.getEventCount(), 1);
    EXPECT_EQ(cinemat.getEvent(0)->mEventTime, 2.0f);
}

TEST_F(CinematTest, EventsCopyAndCompareAsTheyShould) {
    // Engine memory, as events a level makes: a command's call may hand its address to scripts.
    std::unique_ptr<CCinematEventScript> events[3] = {std::make_unique<CCinematEventScript>(),
                                                      std::make_unique<CCinematEventScript>(),
                                                      std::make_unique<CCinematEventScript>()};
    CCinematEventScript& a = *events[0];
    CCinematEventScript& b = *events[1];
    a.mEventTime = 2.0f;
    a.mDuration = 7.0f;
    a.mCommand.setData("onCue");
    // Copies the command and the duration; b keeps its own time of 0 although a's is 2.
    b.copyMe(a);
    EXPECT_STREQ(b.mCommand.getName(), "onCue");
    EXPECT_EQ(b.mDuration, 7.0f);
    EXPECT_EQ(b.mEventTime, 0.0f) << "the time is not copied";
    EXPECT_EQ(a.process(0.1f), 3);
    EXPECT_EQ(events[2]->execute(), 3) << "an empty command runs nothing";
    // The compare function takes pointers to the event pointers, as a qsort comparator over an
    // array of pointers does. With a at 2 and b at 0, a against b gives 1, which sorts the earlier
    // time first.
    const CCinematEventBase* pa = &a;
    const CCinematEventBase* pb = &b;
    EXPECT_EQ(eventsCompareFunction(&pa, &pb), 1);
    EXPECT_EQ(eventsCompareFunction(&pb, &pa), -1);
    EXPECT_EQ(eventsCompareFunction(&pa, &pa), 0);
    EXPECT_EQ(gCinematEventRegistry, &theCinematEventRegistry);
    EXPECT_EQ(theCinematEventRegistry.capacity, kCinematEventRegistryCapacity);
    EXPECT_EQ(gCinematEventRegistry->findByClassName("CCinematEventBase"), &CCinematEventBase::registryEntry);
    // The base class can be found by name but has no create function, so no instance can be made
    // through its entry.
    EXPECT_EQ(CCinematEventBase::registryEntry.createFunc, nullptr);
    EXPECT_NE(CCinematEventScript::registryEntry.findProperty("eventTime"), nullptr);
}

// Adds a disc and a game of its own. The disc is declared first, so the game is destroyed before
// it.
class CinematLevelTest : public CinematTest {
  protected:
    void TearDown() override {
        // The level goes first, while the event classes are still registered as the test had them;
        // the base tear-down then registers them anew.
        mGame.unloadLevel();
        gGameBase = gGame;
        CinematTest::TearDown();
    }
    CTempDisc mDisc;
    CGame mGame;
};

TEST_F(CinematLevelTest, ALevelsCinematicsAreReadReportedAndFreedWithIt) {
    CLevelFileWriter level;
    level.version(19);
    level.block("cinemat-version-list", {{kCounted, "1"}});
    // Names the cinematics; the blocks inside "cinemats" follow in the same order, and
    // getCinemat(0) is the first of them.
    level.block("cinemat-list", {{"cinemat", "intro"}, {"cinemat", "outro"}});
    level.beginBlock("cinemats");
    // The block stays open after its properties so that the two events land inside it; the
    // endBlock() after them closes it. Their times are written as 2, 1 to show that a level's
    // events are sorted too.
    level.beginBlock("intro").block("properties", {{"duration", "3"}, {"numEvents", "2"}});
    event(level, "2", kCounted);
    event(level, "1", kCounted);
    level.endBlock();
    level.beginBlock("outro").endBlock();
    level.endBlock();
    ASSERT_TRUE(level.ok()) << level.error();
    mDisc.add("world/film.lvl", level.text());
    mDisc.mount();
    String error;
    ASSERT_TRUE(mGame.loadLevel("film.lvl", error)) << static_cast<const char*>(error);
    ASSERT_EQ(mGame.getCinematCount(), 2);
    const CCinemat* intro = mGame.getCinemat(0);
    EXPECT_EQ(intro->mDuration, 3.0f);
    EXPECT_EQ(times(*intro), (std::vector<float>{1.0f, 2.0f}));
    EXPECT_EQ(CCountedCinematEventWithLongName::live, 2);

    COutStreamMemory out;
    mGame.getCinematMemoryUsageReport(out, false);
    // The length comes from the stream, so the text needs no terminator in the buffer.
    const std::string summary(reinterpret_cast<const char*>(out.getBuffer()), size_t(out.getLength()));
    char expected[64];
    // Only the two events of "intro" have a size to add; "outro" has none and still counts as a
    // cinemat. The sum is divided by 1024 and shown with one decimal.
    std::snprintf(expected, sizeof(expected), "2 cinemats: %.1fK\n",
                  double(2 * int(sizeof(CCountedCinematEventWithLongName))) / 1024.0);
    EXPECT_EQ(summary, expected);

    // A version newer than the class's is refused.
    mGame.unloadLevel();
    EXPECT_EQ(CCountedCinematEventWithLongName::live, 0);
    EXPECT_EQ(mGame.getCinematCount(), 0);
    CLevelFileWriter newer;
    newer.block("cinemat-version-list", {{kCounted, "2"}});
    mDisc.add("world/newer.lvl", newer.text());
    // The second level was added after the first mount, so the disc is mounted again before
    // loading it.
    mDisc.mount();
    EXPECT_FALSE(mGame.loadLevel("newer.lvl", error));
    EXPECT_NE(std::string(static_cast<const char*>(error)).find("is saved in level in format version 2"),
              std::string::npos)
        << static_cast<const char*>(error);
}

} // namespace
