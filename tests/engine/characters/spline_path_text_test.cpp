// Spline paths in level text and scripts: the "Keys" block (its order, its key blocks, unknown
// and capitalised properties, degrees, refused counts and durations), writing and reading back,
// the property rows, and the key natives with their refusals and null receivers.
#include "engine/ground/strings/strlist.h"
#include "engine/objects/paths/camera_path_actor.h"
#include "engine/script/kelvo.h"
#include "engine/script/kelvo_access.h"
#include "engine/script/kelvo_native.h"
#include "tests/support/degrees.h"
#include "tests/support/entity_text.h"
#include "tests/support/report_capture.h"
#include "tests/support/spline_path_fixture.h"
#include "tools/content/level_file_writer.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Exercises spline path actors through two doors: level text and the script natives. The text
// tests build nested blocks with the level writer, read them into a fresh actor, and then check
// the returned error string, the keys, or the text written back. The native tests lay arguments
// out by byte offset in one raw block, call a proxy on it, and read the result from the start of
// the same block. Exception code and message live in static state of the virtual machine, so a
// check that none was raised must come before the call that raises one, or after a reset.
typedef CLevelFileWriter::Pairs Pairs;
typedef CLevelFileWriter::SBlock SBlock;

class SplinePathTextTest : public PathActorTest {
  protected:
    // The cast is unchecked: the class name in the string must stay that of CCameraPathActor or a
    // class derived from it.
    static CCameraPathActor* newPath() { return static_cast<CCameraPathActor*>(newPathActor("CCameraPathActor")); }
    // Reads an actor block holding the given blocks; "" when read, else the error.
    static std::string readBlocks(CEntity& entity, const Pairs& properties, const std::vector<SBlock>& blocks) {
        CLevelFileWriter writer;
        // The last member of SBlock holds properties written after the nested blocks; the "key
        // block before the count" case uses it to put KeyCount behind Key_0.
        writer.block(SBlock{"actor", properties, blocks, {}});
        EXPECT_TRUE(writer.ok()) << writer.error();
        return readEntityText(entity, writer.text());
    }
    // Returns a copy, so comparisons go by content. The text alone doesn't prove that the latest
    // call raised anything; check the exception code with it.
    static std::string exceptionMessage() {
        return static_cast<const char*>(KelvoVirtualMachine::nativeFunctionExceptionMessage);
    }
};

TEST_F(SplinePathTextTest, BadKeyBlocksAndCountsFailWithTheirMessages) {
    // The duration case uses 3e38 because that still fits a float (the maximum is about 3.4e38),
    // while two such keys would add up to infinity. The refusal therefore has to come from a limit
    // on the value, not from a failed number conversion.
    const struct {
        const char* what;
        SBlock keys;
        // Compared whole, so the wording, the block name and the number format (3e38 comes back as
        // 3e+38) are all part of what is tested.
        const char* error;
    } cases[] = {
        {"key block before the count",
         SBlock{"Keys", {}, {{"Key_0", {{"Position", "1, 2, 3"}}, {}, {}}}, {{"KeyCount", "1"}}},
         "Invalid key block 'Key_0'"},
        {"index past the count", SBlock{"Keys", {{"KeyCount", "5"}}, {{"Key_7", {}, {}, {}}}, {}},
         "Invalid key block 'Key_7'"},
        {"negative index", SBlock{"Keys", {{"KeyCount", "2"}}, {{"Key_-1", {}, {}, {}}}, {}},
         "Invalid key block 'Key_-1'"},
        {"tag not of the key form", SBlock{"Keys", {{"KeyCount", "2"}}, {{"Frame_1", {}, {}, {}}}, {}},
         "Unknown block 'Frame_1'"},
        {"key tag in other letter case", SBlock{"Keys", {{"KeyCount", "2"}}, {{"key_1", {}, {}, {}}}, {}},
         "Unknown block 'key_1'"},
        {"negative count", SBlock{"Keys", {{"KeyCount", "-3"}}, {}, {}}, "Invalid key count -3"},
        {"more keys than a path may have", SBlock{"Keys", {{"KeyCount", "300000"}}, {}, {}},
         "Invalid key count 300000"},
        {"a key longer than the path's times can add up",
         SBlock{"Keys", {{"KeyCount", "2"}}, {{"Key_0", {{"duration", "3e38"}}, {}, {}}}, {}},
         "Error reading key 0: Invalid key duration 3e+38"},
        {"a nested block in a key",
         SBlock{"Keys", {{"KeyCount", "2"}}, {{"Key_1", {}, {SBlock{"Extra", {}, {}, {}}}, {}}}, {}},
         "Error reading key 1: Unexpected sub-block"},
    };
    for (const auto& c : cases) {
        // A new actor for each case keeps the keys of one failed read out of the next.
        CCameraPathActor* path = newPath();
        EXPECT_EQ(readBlocks(*path, {}, {c.keys}), c.error) << c.what;
        // A failed read must still leave a usable count: a -3 stored before the check would show
        // up here.
        EXPECT_GE(path->getKeyCount(), 0) << c.what;
    }
    // Another property than the count is no key data either.
    CCameraPathActor* path = newPath();
    // Only asks that the read fails; the wording is left open.
    EXPECT_NE(readBlocks(*path, {}, {SBlock{"Keys", {{"Count", "2"}}, {}, {}}}), "");
}

// The first key gives a position alone, so its other fields show the defaults. The second sets
// many properties in mixed letter case, mostly to values that differ from those defaults.
TEST_F(SplinePathTextTest, KeysReadWithDefaultsAnyLetterCaseAndDegrees) {
    CReportCapture report;
    CCameraPathActor* path = newPath();
    const SBlock keys = splinePathKeys({
        {{"Position", "1, 2, 3"}},
        {{"POSITION", "4, 5, 6"},
         {"orient", "90, 45, -30"},
         {"colour", "red"},
         {"KEYNAME", "gate"},
         {"Duration", "-4"},
         {"TanIn", "1, 0, 0"},
         {"tanout", "0, 0, 1"},
         {"easeIn", "0.25"},
         {"EASEOUT", "0.5"},
         {"tangentMode", "0"},
         {"orientationFollowPath", "1"},
         {"FocalLength", "50"}},
    });
    // The block is tagged again as "KEYS" to show that its own name is read in any letter case,
    // unlike the Key_N tags inside it, where "key_1" is refused as unknown.
    ASSERT_EQ(readBlocks(*path, {{"loopType", "2"}}, {SBlock{"KEYS", keys.properties, keys.blocks, {}}}), "");
    // An unknown property inside a key is reported and skipped, while an unknown block makes the
    // whole read fail.
    EXPECT_NE(report.text().find("Ignoring unknown key property 'colour'\n"), std::string::npos) << report.text();
    ASSERT_EQ(path->getKeyCount(), 2);
    EXPECT_EQ(path->loopType, 2);
    const CSplinePath::SSplineKey* only = path->getKey(0);
    EXPECT_EQ(only->position, CVector(1, 2, 3));
    EXPECT_EQ(only->duration, 1.0f);
    EXPECT_EQ(only->tangentMode, 2);
    EXPECT_STREQ(only->keyName, "");
    // getKey returns the base key type. The downcast is unchecked and holds because a camera
    // path's keys are CameraPathSKey.
    EXPECT_EQ(static_cast<const CameraPathSKey*>(only)->focalLength, 28.0f);
    const auto* full = static_cast<const CameraPathSKey*>(path->getKey(1));
    EXPECT_EQ(full->position, CVector(4, 5, 6));
    // Text gives degrees in the order heading, pitch, bank, and the key holds radians: 90 becomes
    // about 1.5708.
    EXPECT_NEAR(full->orient.heading, 90.0f * kDeg, 1e-5f);
    EXPECT_NEAR(full->orient.pitch, 45.0f * kDeg, 1e-5f);
    EXPECT_NEAR(full->orient.bank, -30.0f * kDeg, 1e-5f);
    EXPECT_STREQ(full->keyName, "gate");
    // -4 ends up as 0, not as the default 1 of a key without a duration, and the read still
    // succeeds, whereas 3e38 makes it fail.
    EXPECT_EQ(full->duration, 0.0f) << "a negative duration is refused";
    EXPECT_EQ(full->tanIn, CVector(1, 0, 0));
    EXPECT_EQ(full->tanOut, CVector(0, 0, 1));
    EXPECT_EQ(full->easeIn, 0.25f);
    EXPECT_EQ(full->easeOut, 0.5f);
    EXPECT_EQ(full->tangentMode, 0);
    EXPECT_TRUE(full->orientationFollowPath);
    EXPECT_EQ(full->focalLength, 50.0f);

    // Written back under the written names, with the angles in degrees.
    const std::string text = writeEntityText(*path);
    // These are substrings, so "Position = 4" matches whatever decimals follow.
    for (const char* expected : {"<Keys>", "KeyCount = 2", "<Key_1>", "Position = 4", "Orient = 90", "keyName = gate",
                                 "focalLength = 50", "tangentMode = 0"}) {
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    }
    // The search is case-sensitive: finding the input's spelling would mean that names are echoed
    // instead of taken from the property's own name.
    EXPECT_EQ(text.find("POSITION"), std::string::npos);
}

TEST_F(SplinePathTextTest, AWrittenPathReadsBackEqual) {
    CCameraPathActor* path = placeCameraPath({{CVector(0, 0, 0), 1.5f, 2, CEulerAngles(0.1f, 0.2f, 0.3f)},
                                              {CVector(5, 1, 8), 0.5f, 5, CEulerAngles(-0.4f, 1.2f, 0.0f)},
                                              {CVector(9, 0, 2), 2.0f, 4},
                                              {CVector(12, 3, -4), 1.0f, 1}},
                                             1, CVector(3, 0, 3));
    ASSERT_NE(path, nullptr);
    path->getKey(1)->keyName = "middle";
    // 80 differs from the default 28, so a focal length lost on the way would be noticed.
    static_cast<CameraPathSKey*>(path->getKey(2))->focalLength = 80.0f;
    path->orientInterpolation = 3;
    path->renderLineColor = 0x11223344u;
    path->onReachedEnd.setData("pathEnded");
    const std::string text = writeEntityText(*path);

    CCameraPathActor* copy = newPath();
    ASSERT_EQ(readEntityText(*copy, text), "");
    ASSERT_EQ(copy->getKeyCount(), 4);
    EXPECT_EQ(copy->pos, path->pos);
    EXPECT_EQ(copy->loopType, 1);
    EXPECT_EQ(copy->orientInterpolation, 3);
    EXPECT_EQ(copy->renderLineColor, 0x11223344u);
    EXPECT_STREQ(copy->onReachedEnd.getName(), "pathEnded");
    // Has to come after the name check above and before setupGracefully below.
    copy->onReachedEnd.setData(""); // no script here to bind it to
    // Values are written to two decimals (angles in degrees).
    const float feet = 0.0051f;
    const float radians = 0.0051f * kDeg;
    for (int i = 0; i < 4; ++i) {
        const auto* a = static_cast<const CameraPathSKey*>(path->getKey(i));
        const auto* b = static_cast<const CameraPathSKey*>(copy->getKey(i));
        EXPECT_NEAR((b->position - a->position).length(), 0.0f, feet) << i;
        EXPECT_NEAR(b->orient.heading, a->orient.heading, radians) << i;
        EXPECT_NEAR(b->orient.pitch, a->orient.pitch, radians) << i;
        EXPECT_NEAR((b->tanIn - a->tanIn).length(), 0.0f, feet) << i;
        EXPECT_NEAR((b->tanOut - a->tanOut).length(), 0.0f, feet) << i;
        // Exact comparison works because 1.5, 0.5 and 2.0 survive two decimals unchanged.
        EXPECT_EQ(b->duration, a->duration) << i;
        EXPECT_EQ(b->tangentMode, a->tangentMode) << i;
        EXPECT_STREQ(b->keyName, a->keyName) << i;
        EXPECT_EQ(b->focalLength, a->focalLength) << i;
    }
    EXPECT_EQ(copy->getKey(0)->tangentMode, 2) << "the set-up's end modes are what is saved";
    // The last key was placed with a duration of 1 but has no stretch after it, so set-up had
    // already made it 0 before the path was written.
    EXPECT_EQ(copy->getKey(3)->duration, 0.0f);
    CStrList warnings;
    String error;
    // The copy has only been read so far; it is set up before its positions are compared with
    // those of the placed path.
    ASSERT_TRUE(copy->setupGracefully(error, warnings)) << static_cast<const char*>(error);
    // The durations add up to 1.5 + 0.5 + 2 = 4, so 5.5 also compares how both paths treat a time
    // beyond that sum.
    for (float t : {0.0f, 0.7f, 1.9f, 3.3f, 5.5f}) {
        // Wider than the limit for single values, since a point on the curve blends several
        // rounded ones.
        EXPECT_NEAR((path->getWPosForTime(t) - copy->getWPosForTime(t)).length(), 0.0f, 0.02f) << t;
    }
}

// A class's property table starts with its parent's rows and appends its own. With N actor rows,
// the spline's are N to N+3 and the camera path's N+4 and N+5.
TEST_F(SplinePathTextTest, ThePathClassesAddTheirRows) {
    const CEntityClassType& actor = CActor::registryEntry;
    const CEntityClassType& spline = CSplinePath::registryEntry;
    const char* const splineKeys[] = {"renderKeyColor", "renderLineColor", "loopType", "orientInterpolation"};
    // Fatal on purpose: the loop below indexes past the actor's rows and relies on this count.
    ASSERT_EQ(spline.numProperties, actor.numProperties + 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_STREQ(spline.properties[actor.numProperties + i].key, splineKeys[i]);
    }
    EXPECT_EQ(spline.createFunc, nullptr) << "levels place only the subclasses";
    const CEntityClassType& camera = CCameraPathActor::registryEntry;
    ASSERT_EQ(camera.numProperties, spline.numProperties + 2);
    EXPECT_STREQ(camera.properties[spline.numProperties].key, "onReachedStart");
    EXPECT_EQ(camera.properties[spline.numProperties + 1].type, CEntityProperty::eDataEventCommand);
    EXPECT_EQ(camera.latestVersion, 9);
    EXPECT_EQ(CSplinePath::registryEntry.latestVersion, 1);
}

// ---- Natives ----------------------------------------------------------------------------------

class SplinePathNativesTest : public SplinePathTextTest {
  protected:
    void SetUp() override {
        SplinePathTextTest::SetUp();
        // The key positions are local to the path's origin at (5, 0, 5), so in the world the keys
        // start at (5, 0, 5), (5, 0, 15) and (15, 0, 15).
        mPath = placeCameraPath({{CVector(0, 0, 0)}, {CVector(0, 0, 10)}, {CVector(10, 0, 10)}}, 0, CVector(5, 0, 5));
        // A fatal failure in SetUp makes gtest skip the test body, so the tests use mPath without
        // checking it.
        ASSERT_NE(mPath, nullptr);
        mPath->getKey(0)->keyName = "start";
        // This name and the next differ only in letter case, which gives the name search two
        // matches to choose from.
        mPath->getKey(1)->keyName = "corner";
        mPath->getKey(2)->keyName = "Corner";
    }
    CVector vectorResult() const {
        float v[3];
        std::memcpy(v, mBlock, sizeof(v));
        return CVector(v[0], v[1], v[2]);
    }
    // Constructs a string in the block. The test must release it before those bytes serve another
    // purpose; to change the text, set it again on the same string.
    void setString(int offset, const char* text) {
        kelvoStringConstruct(mBlock + offset);
        kelvoStringSetText(mBlock + offset, text);
    }
    // Fills twelve bytes, so an argument following a vector at offset 8 starts at 20.
    void setVector(int offset, const CVector& v) {
        const float f[3] = {v.x, v.y, v.z};
        kelvoSetVector(mBlock, offset, f);
    }
    CCameraPathActor* mPath = nullptr;
    // The result comes first, then the path pointer, then the arguments, in four-byte slots. The
    // pointer thus sits at 0 for a native without a result, at 4 after an int, float or string,
    // and at 12 after a vector.
    alignas(4) unsigned char mBlock[64] = {};
};

TEST_F(SplinePathNativesTest, KeysAreFoundByNameWithOrWithoutAnException) {
    kelvoSetPointer(mBlock, 4, mPath);
    setString(8, "CORNER");
    CSplinePath_findKeyByName_proxy(mBlock);
    EXPECT_EQ(kelvoArgInt(mBlock, 0), 1) << "the lower of two matching keys";
    EXPECT_EQ(KelvoVirtualMachine::nativeFunctionExceptionCode, 0);

    kelvoStringSetText(mBlock + 8, "nowhere");
    // Runs before the search that raises, because nothing in this test resets the exception code.
    CSplinePath_findKeyByNameGraceful_proxy(mBlock);
    EXPECT_EQ(kelvoArgInt(mBlock, 0), -1);
    EXPECT_EQ(KelvoVirtualMachine::nativeFunctionExceptionCode, 0) << "the graceful search raises nothing";

    CSplinePath_findKeyByName_proxy(mBlock);
    EXPECT_EQ(kelvoArgInt(mBlock, 0), -1);
    EXPECT_EQ(KelvoVirtualMachine::nativeFunctionExceptionCode, int(eKelvoNativeException));
    EXPECT_EQ(exceptionMessage(), "CSplinePath::findKeyByName - Key name not found");
    // The key index written next takes the same four bytes, so the string has to be released
    // first.
    kelvoStringRelease(mBlock + 8);

    kelvoSetInt(mBlock, 8, 0);
    // The result slot must hold a constructed string before the proxy assigns to it. The path
    // pointer at 4 is still in place from the start of the test.
    kelvoStringConstruct(mBlock);
    CSplinePath_getKeyName_proxy(mBlock);
    EXPECT_STREQ(kelvoStringChars(kelvoStringWord(mBlock)), "start");
    // One past the last key: the "start" left by the previous call must be replaced by an empty
    // string.
    kelvoSetInt(mBlock, 8, 3);
    CSplinePath_getKeyName_proxy(mBlock);
    EXPECT_STREQ(kelvoStringChars(kelvoStringWord(mBlock)), "");
    kelvoStringRelease(mBlock);
}

TEST_F(SplinePathNativesTest, KeyPosesAreWorldPosesAndBadIndicesGiveZero) {
    CReportCapture report;
    // The constructor takes the heading second, unlike the text form, where it comes first.
    const CEulerAngles turned(0.0f, 90.0f * kDeg, 0.0f);
    mPath->warpToEulerAngles(mPath->pos, turned);
    mPath->getKey(2)->orient = CEulerAngles(0.0f, 0.5f, 0.0f);
    kelvoSetPointer(mBlock, 12, mPath);
    kelvoSetInt(mBlock, 16, 1);
    CSplinePath_kelvo_getWKeyPos_proxy(mBlock);
    const CVector p = vectorResult();
    // The key's local (0, 0, 10) turns into (10, 0, 0), and adding the origin (5, 0, 5) gives (15,
    // 0, 5).
    EXPECT_NEAR(p.x, 15.0f, 1e-5f) << "local +z turned to world +x";
    EXPECT_NEAR(p.z, 5.0f, 1e-5f);
    kelvoSetInt(mBlock, 16, 2);
    CSplinePath_kelvo_getWKeyOrient_proxy(mBlock);
    EXPECT_NEAR(vectorResult().y, 90.0f * kDeg + 0.5f, 1e-5f) << "heading in y";
    // The nearest indices outside the valid 0 to 2. The first bad call finds a non-zero
    // orientation in the result bytes, so the zeros must be written by the call itself.
    for (int bad : {-1, 3}) {
        kelvoSetInt(mBlock, 16, bad);
        CSplinePath_kelvo_getWKeyPos_proxy(mBlock);
        EXPECT_EQ(vectorResult(), CVector(0, 0, 0));
        CSplinePath_kelvo_getWKeyOrient_proxy(mBlock);
        EXPECT_EQ(vectorResult(), CVector(0, 0, 0));
    }
    EXPECT_NE(report.text().find("CSplinePath::kelvo_getWKeyPos - invalid key '3'\n"), std::string::npos);
    EXPECT_NE(report.text().find("CSplinePath::kelvo_getWKeyOrient - invalid key '-1'\n"), std::string::npos);

    // These natives return a float, so the pointer moves from 12 to 4. The point set below covers
    // bytes 8 to 19 and with them the old pointer and index.
    kelvoSetPointer(mBlock, 4, mPath);
    CSplinePath_getTotalTime_proxy(mBlock);
    // Three keys make two stretches of 1 each; the last key adds nothing.
    EXPECT_EQ(kelvoArgFloat(mBlock, 0), 2.0f);
    // The whole path lies at height 0, so a point 3 above the last key is closest to that key, at
    // the path's total time.
    setVector(8, mPath->kelvo_getWKeyPos(2) + CVector(0, 3, 0));
    CSplinePath_kelvo_findClosestTimeToPoint_proxy(mBlock);
    EXPECT_NEAR(kelvoArgFloat(mBlock, 0), 2.0f, 1e-3f);
}

TEST_F(SplinePathNativesTest, WarpingTheFirstKeyMovesThePathAndKeepsTheOthers) {
    CReportCapture report;
    // World positions are recorded before the warp: the path's origin is about to move, so the
    // other keys' local positions must change for these to stay.
    const CVector second = mPath->kelvo_getWKeyPos(1);
    const CVector third = mPath->kelvo_getWKeyPos(2);
    kelvoSetPointer(mBlock, 0, mPath);
    kelvoSetInt(mBlock, 4, 0);
    setVector(8, CVector(-20, 2, 0));
    setVector(20, CVector(0.0f, 1.0f, 0.0f));
    CSplinePath_kelvo_warpKey_proxy(mBlock);
    EXPECT_EQ(mPath->pos, CVector(-20, 2, 0)) << "set-up re-bases the origin on the moved key";
    EXPECT_EQ(mPath->getKey(0)->position, CVector(0, 0, 0));
    EXPECT_NEAR(mPath->kelvo_getWKeyOrient(0).y, 1.0f, 1e-5f);
    const CVector second2 = mPath->kelvo_getWKeyPos(1);
    const CVector third2 = mPath->kelvo_getWKeyPos(2);
    EXPECT_NEAR((second2 - second).length(), 0.0f, 1e-4f);
    EXPECT_NEAR((third2 - third).length(), 0.0f, 1e-4f);
    EXPECT_NEAR((mPath->getWPosForTime(0.0f) - CVector(-20, 2, 0)).length(), 0.0f, 1e-4f);

    // Refusals change nothing.
    kelvoSetInt(mBlock, 4, 9);
    CSplinePath_kelvo_warpKey_proxy(mBlock);
    EXPECT_EQ(mPath->pos, CVector(-20, 2, 0));
    // The actor slot still holds the bits of the float -20 from the vector above, not a pointer.
    // The call relies on the bad index being refused before the actor is touched.
    CSplinePath_warpKeyToActor_proxy(mBlock);
    kelvoSetInt(mBlock, 4, 1);
    kelvoSetInt(mBlock, 8, 0);
    CSplinePath_warpKeyToActor_proxy(mBlock);
    const std::string name = mPath->getName();
    EXPECT_NE(report.text().find("*** ERROR *** invalid key '9' sent to CSplinePath::warpKey() for " + name),
              std::string::npos);
    EXPECT_NE(report.text().find("*** ERROR *** invalid key '9' sent to CSplinePath::warpKeyToActor() for " + name),
              std::string::npos);
    EXPECT_NE(report.text().find("*** ERROR *** NULL destActor sent to CSplinePath::warpKeyToActor() for " + name),
              std::string::npos);
    // The second key was the target of the null-actor call, and it must not have moved.
    EXPECT_NEAR((mPath->kelvo_getWKeyPos(1) - second).length(), 0.0f, 1e-4f);

    // To an actor's pose.
    CCameraPathActor* marker = newPath();
    const CVector at(1, 1, 1);
    marker->warpToEulerAngles(at, CEulerAngles(0.0f, -0.5f, 0.0f));
    kelvoSetPointer(mBlock, 8, marker);
    // The path at 0 and key index 1 at 4 are left from the refused call; only the actor changed.
    CSplinePath_warpKeyToActor_proxy(mBlock);
    EXPECT_NEAR((mPath->kelvo_getWKeyPos(1) - at).length(), 0.0f, 1e-4f);
    EXPECT_NEAR(mPath->kelvo_getWKeyOrient(1).y, -0.5f, 1e-5f);
}

TEST_F(SplinePathNativesTest, NativesOnNoPathRaiseTheirMessages) {
    const struct {
        // The proxies share one signature, which lets a single loop call them all.
        void (*proxy)(void*);
        const char* message;
    } cases[] = {
        {CSplinePath_kelvo_getWKeyPos_proxy, "CSplinePath::kelvo_getWKeyPos - called on NULL object"},
        {CSplinePath_kelvo_getWKeyOrient_proxy, "CSplinePath::kelvo_getWKeyOrient - called on NULL object"},
        {CSplinePath_getKeyName_proxy, "CSplinePath::getKeyName - called on NULL object"},
        {CSplinePath_findKeyByName_proxy, "CSplinePath::findKeyByName - called on NULL object"},
        {CSplinePath_findKeyByNameGraceful_proxy, "CSplinePath::findKeyByNameGraceful - called on NULL object"},
        {CSplinePath_kelvo_warpKey_proxy, "CSplinePath::kelvo_warpKey - called on NULL object"},
        {CSplinePath_warpKeyToActor_proxy, "CSplinePath::warpKeyToActor - called on NULL object"},
        {CSplinePath_getTotalTime_proxy, "CSplinePath::getTotalTime - called on NULL object"},
        {CSplinePath_kelvo_findClosestTimeToPoint_proxy,
         "CSplinePath::kelvo_findClosestTimeToPoint - called on NULL object"},
    };
    for (const auto& c : cases) {
        // A zeroed block gives every proxy a null path wherever it looks for it, at 0, 4 or 12, so
        // the cases need no layouts of their own.
        std::memset(mBlock, 0, sizeof(mBlock));
        // Without this reset, the code raised by one case would satisfy the check of the next.
        KelvoVirtualMachine::nativeFunctionExceptionCode = 0;
        c.proxy(mBlock);
        EXPECT_EQ(KelvoVirtualMachine::nativeFunctionExceptionCode, int(eKelvoNativeException)) << c.message;
        EXPECT_EQ(exceptionMessage(), c.message);
    }
}

} // namespace
