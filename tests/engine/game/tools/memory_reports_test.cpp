// Memory reports: bank figures against the console budgets on the host's larger banks, the
// actor section by class, the cinematic section, the summary and detail frames and the
// report file.
#include "engine/actors/actor.h"
#include "engine/actors/entity_class_registry.h"
#include "engine/files/stream/stream_memory.h"
#include "engine/game/game.h"
#include "engine/game/program_entry.h"
#include "engine/game/tools/memory_reports.h"
#include "engine/ground/memory/heap.h"
#include "engine/ground/memory/memory_budget.h"
#include "engine/ground/memory/scratch_memory.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/level/portal_set.h"
#include "engine/media/anim/skeletal_animation_file.h"
#include "engine/media/anim/skeletal_system.h"
#include "engine/render/font.h"
#include "engine/render/mini3d.h"
#include "engine/render/model.h"
#include "engine/render/model_cache.h"
#include "engine/render/texture_struct.h"
#include "tests/support/report_capture.h"
#include "tests/support/sound_cue_fixture.h"
#include "tests/support/texture_cache_setup.h"
#include "tools/content/level_set_writer.h"
#include "tools/content/model_writer.h"
#include "tools/content/skeletal_writer.h"
#include "tools/content/texture_asset_writer.h"

#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

// Runs the engine's memory reports against heaps, actors and assets whose sizes the tests set up,
// then searches the printed text for exact rows and totals. Report text comes through reportOf,
// which prints into a static buffer and returns a string copy, while startup lines are read
// through a CReportCapture. The tests work on the engine's globals, such as gGame, the actor
// registry and the asset caches, so a test that adds to them takes the report first, undoes its
// additions and only then checks the text.
std::string reportOf(bool detail, bool withBanner = false) {
    // A fixed buffer outside the heaps: a growing one would take memory while it is measured.
    static char buffer[65536];
    COutStreamMemory out(buffer, sizeof(buffer));
    if (withBanner) {
        gGame->getMemoryUsageReport(out, detail);
    } else {
        // The qualified name picks the base class's report even where gGame's class overrides it,
        // so this text comes without the banner that FramesOfTheSummaryAndDetailForms expects at
        // the start.
        gGame->CGameBase::getMemoryUsageReport(out, detail);
    }
    // The length comes from the stream, so the copy needs no terminating zero. It has to be a copy
    // because the next call prints over the same buffer.
    return std::string(reinterpret_cast<const char*>(out.getBuffer()), size_t(out.getLength()));
}

// Adds the three parts of a heap's accounting to get the size of the whole bank. The tests
// subtract from this span to make up a "largest free block" that stands for a chosen amount of
// used memory.
int heapSpan(const SHeap& heap) {
    return heap.usedBytes + heap.freeBytes + heap.overheadBytes;
}

// The surplus is what the host's bank has beyond the console budget. Free space is the measured
// block less that surplus, and used space is the budget less the free space, which comes to span
// less measured block. With the 24 MB budget, a block 16 MB short of the span gives 8 MB free
// (0x800000) and 16 MB used. The third case is 100 KB past the budget: free goes negative instead
// of stopping at zero, and used exceeds the budget by the same amount.
TEST(MemoryBudget, FreeSpaceIsMeasuredLessTheBanksSurplus) {
    const int span1 = heapSpan(gOurHeap);
    const int span2 = heapSpan(gOurMem2Heap);
    ASSERT_GT(span1, kMem1BudgetBytes) << "the host's MEM1 is larger than the console's";
    ASSERT_GT(span2, kMem2BudgetBytes);
    EXPECT_EQ(bankSurplusBytes(1), span1 - kMem1BudgetBytes);
    EXPECT_EQ(bankSurplusBytes(2), span2 - kMem2BudgetBytes);
    struct SCase {
        int bank;
        int measured;
        int free;
        int used;
    } cases[] = {
        {1, span1, kMem1BudgetBytes, 0},                                            // nothing used
        {1, span1 - 0x1000000, 0x800000, 0x1000000},                                // 16 MB used
        {1, span1 - kMem1BudgetBytes - 102400, -102400, kMem1BudgetBytes + 102400}, // over
        {2, span2 - 4096, kMem2BudgetBytes - 4096, 4096},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.measured);
        EXPECT_EQ(budgetFreeBytes(c.bank, c.measured), c.free);
        EXPECT_EQ(budgetUsedBytes(c.bank, c.measured), c.used);
    }
}

// The printed usage is not capped at the budget: the last case takes 0x1900000 bytes, 25 MB, from
// the span and must print 25600.0K although the budget is 24 MB.
TEST(MemoryBudget, StartupUsageIsTheSpanLessTheLargestBlock) {
    const int span1 = heapSpan(gOurHeap);
    struct SCase {
        int mem1;
        double usedK;
    } cases[] = {{span1, 0.0}, {span1 - 0x1000000, 16384.0}, {span1 - 0x1900000, 25600.0}};
    for (const SCase& c : cases) {
        // A new capture for each case keeps an earlier case's line from satisfying the search.
        CReportCapture capture;
        // The second argument is printed as it is, with no surplus taken off: 1024 bytes must
        // appear as 1.0K.
        logStartupMemory(c.mem1, 1024);
        char expected[80];
        std::snprintf(expected, sizeof(expected), "WIIRUN: Static memory usage: %.1fK\n", c.usedK);
        EXPECT_NE(capture.text().find(expected), std::string::npos) << capture.text();
        EXPECT_NE(capture.text().find("WIIRUN: Largest available memory block (MEM2): 1.0K\n"), std::string::npos);
    }
}

// Allocates real heap memory until the largest block left is smaller than the bank's surplus, so
// that the free figure, block less surplus, comes out near minus 100 KB.
TEST(MemoryReport, FirstBankOverBudgetPrintsTheOverdraft) {
    // Hold all but (surplus - 100 KB) of the largest block: the console would be 100 KB short.
    const int target = bankSurplusBytes(1) - 100 * 1024;
    const int largest = getLargestAvailableMemoryBlock(0x8000);
    // Makes sure that more than 4 KB remains to be allocated, so the size passed to ourMalloc is
    // positive.
    ASSERT_GT(largest, target + 4096);
    void* held = ourMalloc(largest - target);
    ASSERT_NE(held, nullptr);
    // Measured before the report: the report's text, once in a string, takes heap of its own.
    const int measured = getLargestAvailableMemoryBlock(0x8000);
    std::string text = reportOf(false);
    // Freed before the first check on the text, because a failing ASSERT returns at once and would
    // leave the bank short for later tests.
    ourFree(held);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(text, m, std::regex(R"(OVER BUDGET \(24MB budget\): (\d+\.\d)K\n)"))) << text;
    // The probe has a precision of 1 KB, so the overdraft is 100 KB to within that.
    const double overdraft = std::stod(m[1]);
    EXPECT_GE(overdraft, 99.0);
    EXPECT_LE(overdraft, 101.5);
    char expected[64];
    // The division is done in float and only then widened, because the comparison below is on the
    // printed digits and a division in double could round the last one differently.
    std::snprintf(expected, sizeof(expected), "%.1f", double(float(-budgetFreeBytes(1, measured)) / 1024.0f));
    EXPECT_EQ(m[1].str(), expected);
    // The overdraft line replaces the line for available memory; the two must not appear together.
    EXPECT_EQ(text.find("Actual available memory (24MB budget)"), std::string::npos);
}

// The opposite of the overdraft test: with the heaps as they stand, neither the startup lines nor
// either form of the report may show a shortage.
TEST(MemoryReport, DefaultBanksPrintNoNegativeFigure) {
    CReportCapture capture;
    logStartupMemory(getLargestAvailableMemoryBlock(32768), getLargestAvailableMemoryBlockOnMem2(32768));
    // Starting at -1 makes the checks for zero or more fail if the call leaves either result
    // unset.
    int total = -1;
    int staticPart = -1;
    gLargestAvailableMemoryBlockAtProgramStartup = getLargestAvailableMemoryBlock(32768);
    gLargestAvailableMemoryBlockAtProgramStartupMem2 = getLargestAvailableMemoryBlockOnMem2(32768);
    gGame->getFixedMemoryOverhead(10, &total, &staticPart);
    EXPECT_GE(total, 0);
    EXPECT_GE(staticPart, 0);
    EXPECT_LT(total, kMem1BudgetBytes);
    for (bool detail : {false, true}) {
        // The captured startup lines are put in front of the report, so one search for a minus
        // sign covers both.
        std::string text = capture.text() + reportOf(detail, true);
        EXPECT_EQ(text.find("OVER BUDGET"), std::string::npos) << text;
        // Looks for a hyphen directly before a digit. The dashes of the section headers do not
        // match, since a space or another dash follows them.
        EXPECT_FALSE(std::regex_search(text, std::regex(R"(-\d)"))) << text;
        EXPECT_TRUE(std::regex_search(text, std::regex(R"(Actual available memory \(24MB budget\): \d+\.\dK\n)")));
        EXPECT_TRUE(
            std::regex_search(text, std::regex(R"(Actual available memory \(64MB budget\) \(MEM2\): \d+\.\dK\n)")));
    }
}

// An actor class of its own whose instances report the sizes a test gives them.
CEntityClassType theSizedType("CSizedActor", nullptr, nullptr, 1, &CActor::registryEntry, int(sizeof(CActor)));
// Reports a size chosen by the test instead of its real one, so the expected sums do not depend on
// the layout of CActor. Its class type is theSizedType, which makes the report count it on a row
// of its own, apart from CActor.
class CSizedActor : public CActor {
  public:
    explicit CSizedActor(int bytes) : mBytes(bytes) {}
    CEntityClassType* getClassType() const override { return &theSizedType; }
    int getMemorySizeInBytes() const override { return mBytes; }
    int mBytes;
};

// The registry is emptied and refilled with two classes, and three actors join the game's list.
// The totals of 3 hold only if the game lists no other actor at that point.
TEST(MemoryReport, ActorsAreCountedAndSummedByClass) {
    gActorClassRegistry.clear();
    gActorClassRegistry.registerEntityClassType(&CActor::registryEntry);
    gActorClassRegistry.registerEntityClassType(&theSizedType);
    // Actors live in engine memory (script words may hold their addresses).
    CActor* actors[] = {new CSizedActor(1000), new CSizedActor(1000), new CSizedActor(1001)};
    for (CActor* actor : actors) {
        gGame->addActorToList(actor);
    }
    // Both reports are taken while the actors are still listed; the checks can wait because the
    // text is already copied.
    std::string detail = reportOf(true);
    std::string summary = reportOf(false);
    for (CActor* actor : actors) {
        // Off the list before the delete, or the game would keep a pointer to a destroyed actor.
        gGame->removeActorFromList(actor);
        delete actor;
    }
    gActorClassRegistry.clear();

    char line[128];
    // The average is a whole number: 3001 / 3 is 1000.33 and prints as 1000. The third actor's
    // extra byte shows that the total is summed from the instances and not made from average times
    // count.
    std::snprintf(line, sizeof(line), "%-30s%5d @ %6dea = %7d bytes\n", "CSizedActor", 3, 1000, 3001);
    EXPECT_NE(detail.find("\n-- Actors ------------------------------------------\nMemory usage for actors by type\n" +
                          std::string(line) + "---------------------------------------\n"),
              std::string::npos)
        << detail;
    // The row "CSizedActor " cannot match this by accident, because the letter before "Actor"
    // there is d and not C.
    EXPECT_EQ(detail.find("CActor "), std::string::npos); // a class without actors prints no line
    std::snprintf(line, sizeof(line), "%-30s%5d              %7d bytes\n", "TOTAL", 3, 3001);
    EXPECT_NE(detail.find(line), std::string::npos);
    // The summary gives the same sum in kilobytes: 3001 / 1024 is 2.93, printed as 2.9.
    EXPECT_NE(summary.find("3 actors: 2.9K\n"), std::string::npos) << summary;
}

TEST(MemoryReport, FramesOfTheSummaryAndDetailForms) {
    std::string summary = reportOf(false, true);
    // With a start position of 0, rfind can match only at the very beginning, so nothing may be
    // printed ahead of the banner.
    EXPECT_EQ(summary.rfind("****************************************************\n\n Memory usage summary\n\n"
                            "****************************************************\n\n",
                            0),
              0u)
        << summary;
    EXPECT_NE(summary.find("\n0 cinemats: 0.0K\n"), std::string::npos);
    EXPECT_NE(summary.find("Largest available block: "), std::string::npos);
    EXPECT_EQ(summary.find("-- "), std::string::npos); // no section headers in the summary
    EXPECT_TRUE(summary.ends_with("Stack Trace: 0 bytes, 0.0K\n"));

    std::string detail = reportOf(true, true);
    EXPECT_NE(detail.find(" Memory usage detail\n"), std::string::npos);
    const char* order[] = {"\n-- Memory 1 Stats ---",
                           "Largest available memory blocks:",
                           "\n-- Memory 2 Stats ---",
                           "\n-- Set geometry ---",
                           "\n-- Textures ---",
                           "\n-- Skeletal models",
                           "\n-- Simple models ---",
                           "\n-- Actors ---",
                           "\n-- Particle FX effects",
                           "\n-- POD ---",
                           "\n-- Sound ---",
                           "\n-- Cinemat ---",
                           "Memory usage for cinemats\n",
                           "\n-- Fonts ---",
                           "\n-- Misc ---",
                           "Stack Trace: "};
    // Each search starts where the previous item was found, so a section that is present but out
    // of order fails just like one that is absent.
    size_t at = 0;
    for (const char* item : order) {
        size_t found = detail.find(item, at);
        ASSERT_NE(found, std::string::npos) << item << "\n" << detail;
        at = found;
    }
}

// The detail report's text under one section header, up to the next header.
std::string sectionOf(const std::string& report, const std::string& name) {
    // The newline ties the match to the start of a line, and the space after the name keeps it
    // from matching a header whose first word merely begins with it.
    const size_t start = report.find("\n-- " + name + " ");
    if (start == std::string::npos) {
        return "";
    }
    // Searching from start + 1 skips the newline in front of the header and finds the one that
    // ends it; the body begins one character later.
    const size_t body = report.find('\n', start + 1) + 1;
    const size_t end = report.find("\n-- ", body);
    // The last section has no header after it, so its text runs to the end of the report.
    return report.substr(body, end == std::string::npos ? std::string::npos : end - body);
}

// A level of one room with one texture, one animation file, one simple model, one font and two
// samples in use: each family's own report fills its section with that asset.
TEST(MemoryReport, EachAssetFamilyReportsUnderItsSection) {
    // Loads one asset of each family, takes a single detail report while they are in use, releases
    // them and then checks the sections. Searching by section matters, since a name found
    // elsewhere in the report would prove nothing about the family's own listing.
    CTextureCacheSetup disc(16);
    disc.add("art/pic.tex", makeTexFile(3, {makeTestImage(8, 8, [](int, int) { return 0xFF0000FFu; })}));
    disc.add("sets/one.bst", writeLevelSet(generatedLevel(1, 1, 20.0f, 0, 1)));
    disc.add("animations/walk.ani", writeAnimationFile(SAnimFileDesc{}));
    SModelDesc box;
    box.parts = {quadPart("side", -1, -1, -1, 1, 1, 0)};
    disc.add("models/box.smb", writeModelFile(box));
    String error;
    CStrList messages;
    ASSERT_TRUE(gPortalSet->load("one", error, messages)) << static_cast<const char*>(error);
    textureStruct pic;
    pic.setName("pic");
    ASSERT_TRUE(CMini3D::cacheTexture(&pic, error, messages)) << static_cast<const char*>(error);
    initSkeletalSystem();
    CSkeletalAnimationFile* walk = CSkeletalAnimationFileCache::load("walk.ani", error, messages);
    ASSERT_NE(walk, nullptr) << static_cast<const char*>(error);
    CModelCache::init();
    CModel* model = CModelCache::load("box", error, messages);
    ASSERT_NE(model, nullptr) << static_cast<const char*>(error);
    // Nothing in the engine fills the font cache: the test puts a font in use there.
    const bool fontCacheWasOn = CFontCache::initted;
    CFontCache::init();
    auto* font = new CBitFontCacheEntry;
    std::snprintf(font->name, sizeof(font->name), "Roman");
    // A count of one marks the font as in use. Slot 0 and the used count of 1 below have to agree,
    // as the test fills the cache by hand.
    font->refCount = 1;
    CFontCache::cacheList[0] = font;
    CFontCache::cacheUsedCount = 1;
    CSoundCueSetup sounds({"click"}); // its two samples cached from chunks

    const std::string detail = reportOf(true);

    // The count must be zero before removeUnused, which is there to take out entries nobody refers
    // to; the test never deletes the font itself.
    font->refCount = 0;
    CFontCache::removeUnused(false);
    CFontCache::initted = fontCacheWasOn;
    // The reference is given back before the whole model cache is shut down.
    CModelCache::removeReference(model);
    CModelCache::kill();
    CSkeletalAnimationFileCache::removeReference(walk);
    CSkeletalAnimationFileCache::removeUnused(false);
    CMini3D::releaseTexture(&pic);
    gPortalSet->unload();

    EXPECT_NE(sectionOf(detail, "Set geometry").find("Collision geometry: 2 parts, 12 polys"), std::string::npos)
        << detail;
    const std::string textures = sectionOf(detail, "Textures");
    // The newline in front demands a row start. Since the section text begins after its header's
    // line end, at least one other line must come before the row.
    EXPECT_NE(textures.find("\npic "), std::string::npos) << textures;
    EXPECT_NE(textures.find("TOTAL: 3 textures"), std::string::npos) << textures; // with white and black
    const std::string skeletal = sectionOf(detail, "Skeletal models and animations");
    EXPECT_NE(skeletal.find("\nwalk.ani "), std::string::npos) << skeletal;
    EXPECT_NE(skeletal.find("TOTAL for 1 animations"), std::string::npos) << skeletal;
    const std::string models = sectionOf(detail, "Simple models");
    EXPECT_NE(models.find("\nbox "), std::string::npos) << models;
    EXPECT_NE(models.find("TOTAL for 1 models"), std::string::npos) << models;
    const std::string fonts = sectionOf(detail, "Fonts");
    EXPECT_NE(fonts.find("\nRoman "), std::string::npos) << fonts;
    EXPECT_NE(fonts.find("TOTAL for 1 fonts"), std::string::npos) << fonts;
    const std::string sound = sectionOf(detail, "Sound");
    EXPECT_NE(sound.find("\ntest_cue_tone.smp "), std::string::npos) << sound;
    // The count is right-aligned in a fixed column, so the run of spaces is part of what is
    // checked.
    EXPECT_NE(sound.find("Total for    2 sample (.smp) files"), std::string::npos) << sound;
}

// The report goes to the current directory, so the test moves into a fresh temporary one and reads
// the file back from there.
TEST(MemoryReport, DumpWritesTheDetailFileNamedByPlatformAndLevel) {
    // This has to be a writable array, as mkdtemp replaces the six X characters in place.
    char directory[] = "/tmp/velbin_memreport_XXXXXX";
    ASSERT_NE(mkdtemp(directory), nullptr);
    char saved[4096];
    ASSERT_NE(getcwd(saved, sizeof(saved)), nullptr);
    ASSERT_EQ(chdir(directory), 0);
    bool written = gGame->dumpMemoryReports("after");
    std::ifstream in(std::string(directory) + "/level_mem_WII__after.txt");
    std::stringstream text;
    // Streams on this host do not translate line ends, so a CR in the file reaches the string and
    // can be checked.
    text << in.rdbuf();
    // EXPECT and not ASSERT, so that a failure here does not skip the cleanup below. The file goes
    // before the directory, because rmdir removes only empty directories.
    EXPECT_EQ(chdir(saved), 0);
    std::remove((std::string(directory) + "/level_mem_WII__after.txt").c_str());
    rmdir(directory);
    EXPECT_TRUE(written);
    // Text mode: the console wrote line ends as CR LF.
    EXPECT_NE(text.str().find(" Memory usage detail\r\n"), std::string::npos) << text.str();
}

} // namespace
