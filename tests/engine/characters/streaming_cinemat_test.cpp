// Streamed cinematics on a written level (twelve rooms, a breakable gate, a skinned "Hero" and a
// "Marker" without a model): headers of every version and their refusals, element binding,
// caching by normalised name and from packages, cueing, readiness, the clock, reading ahead and
// falling behind, room masks, the camera and its return, stopping and restarting, subtitles, and
// a whole scene played end to end on the virtual clock.
#include "engine/actors/actor.h"
#include "engine/actors/entity_class_registry.h"
#include "engine/characters/character_classes.h"
#include "engine/characters/cinematic_skeleton_model.h"
#include "engine/characters/streaming_cinemat.h"
#include "engine/environment/path_point.h"
#include "engine/files/archive/file_info.h"
#include "engine/files/archive/staging.h"
#include "engine/files/stream/async_file_stream.h"
#include "engine/files/stream/stream_memory.h"
#include "engine/game/game.h"
#include "engine/ground/math/quat.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/level/portal_set.h"
#include "engine/level/room.h"
#include "engine/media/anim/deformable_model_instance.h"
#include "engine/media/anim/skeleton.h"
#include "engine/media/sound/sound_cache.h"
#include "engine/media/sound/sound_engine.h"
#include "engine/scene/game_view.h"
#include "engine/script/kelvo.h"
#include "platform/dvd/dvd.h"
#include "platform/os/os.h"
#include "tests/support/character_fixture.h"
#include "tests/support/compressed_writer.h"
#include "tests/support/report_capture.h"
#include "tests/support/sound_cue_fixture.h"
#include "tests/support/subtitle_writer.h"
#include "tools/content/cinemat_writer.h"
#include "tools/content/kelvo_asm.h"
#include "tools/content/level_file_writer.h"
#include "tools/content/level_set_writer.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kRooms = 12;

// The game of the level: it keeps the subtitles handed to it.
class CFilmGame : public CGame {
  public:
    void setSubtitle(const char* tag, float seconds) override { subtitles.emplace_back(tag, seconds); }
    std::vector<std::pair<std::string, float>> subtitles;
};

std::string exceptionText() {
    return static_cast<const char*>(KelvoVirtualMachine::nativeFunctionExceptionMessage);
}

void clearException() {
    KelvoVirtualMachine::nativeFunctionExceptionCode = 0;
    KelvoVirtualMachine::nativeFunctionExceptionMessage = "";
}

class StreamingCinematTest : public CharacterTest {
  protected:
    void SetUp() override {
        CharacterTest::SetUp();
        KelvoVirtualMachine::init();
        gActorClassRegistry.clear();
        CEntity::initClass(&gActorClassRegistry);
        CActorBase::initClass(&gActorClassRegistry);
        CActor::initClass(&gActorClassRegistry);
        CCinematicSkeletonModel::initClass(&gActorClassRegistry);
        CPathPoint::initClass(&gActorClassRegistry);
        CinematGlobals::initClass();
        mSavedFocalLength = gMainView->mFocalLength;
        mSavedZoomMethod = gMainView->mZoomMethod;
        addFigureFiles();
    }
    void TearDown() override {
        resetStreamingCinematCache();
        DVDHostHoldReads(false);
        mGame.unloadLevel();
        gPortalSet->unload();
        gPortalSet->mCinematicStreaming = false;
        gMainView->mFocalLength = mSavedFocalLength;
        gMainView->mZoomMethod = mSavedZoomMethod;
        gMainView->mStreamingCinematActive = false;
        gMainView->mPos = CVector(0.0f, 0.0f, 0.0f);
        gMainView->mOrient = CEulerAngles(0.0f, 0.0f, 0.0f);
        gGameBase = gGame;
        KelvoVirtualMachine::kill();
        CharacterTest::TearDown();
    }

    // The level "stage": its set of twelve 100-ft rooms (4 by 3) with the breakable "gate", the
    // skinned Hero and the Marker.
    void loadStage() {
        SLevelSetDesc set = generatedLevel(4, 3, 100.0f, 0, 1);
        SSetBreaker gate;
        gate.name = "gate";
        set.breakers.push_back(gate);
        mDisc.add("sets/stage.bst", writeLevelSet(set));
        std::string program, asmError;
        ASSERT_TRUE(kelvoAssemble("global", ".func helper \"void globalHelper()\"\n ret\n", program, asmError))
            << asmError;
        mDisc.add("world/global.kelvo", program);
        ASSERT_TRUE(kelvoAssemble("stage", ".func main \"void main()\"\n ret\n", program, asmError)) << asmError;
        mDisc.add("world/stage.kelvo", program);
        CLevelFileWriter level;
        level.version(19).setFilename("stage");
        level.block("actor-list", {{"Hero", "CCinematicSkeletonModel"}, {"Marker", "CPathPoint"}});
        level.actors(
            {{"Hero", {{"pos", "10, 0, 10"}, {"modelInstance", kFigureModel}}}, {"Marker", {{"pos", "20, 0, 20"}}}});
        ASSERT_TRUE(level.ok()) << level.error();
        mDisc.add("world/stage.lvl", level.text());
        mDisc.mount();
        String error;
        ASSERT_TRUE(mGame.loadLevel("stage.lvl", error)) << static_cast<const char*>(error);
        CStrList errors, warnings;
        ASSERT_TRUE(mGame.getReady(errors, warnings)) << (errors.count() ? errors.get(0) : "");
        ASSERT_EQ(gPortalSet->mNumRooms, kRooms);
        mHero = static_cast<CCinematicSkeletonModel*>(mGame.findActorByName("Hero"));
        mMarker = mGame.findActorByName("Marker");
        ASSERT_TRUE(mHero && mMarker);
    }

    // Camera, Hero (spine and head; the head's recorded index is the arm's) and Marker; frame f
    // moves each along its own line and turns it. The camera's zoom grows by 0.1 a frame.
    static SCinematDesc scene(int frames, float fps = 20.0f, int version = 10) {
        SCinematDesc d;
        d.version = version;
        d.fps = fps;
        d.elements = {{"camera", {}},
                      {"Hero", {{boneHash("spine"), kFigureSpine}, {boneHash("head"), kFigureArm}}},
                      {"Marker", {}}};
        for (int f = 0; f < frames; ++f) {
            SCinematFrameDesc frame;
            SCinematElementFrame camera;
            camera.zoom = uint16_t(2048.0f * (1.0f + 0.1f * float(f)));
            camera.root = cinematTransform(CVector(float(f), 10, 0), CEulerAngles(0, 0.1f * float(f), 0));
            SCinematElementFrame hero;
            hero.root = cinematTransform(CVector(0, 0, 2.0f * float(f)), CEulerAngles(0, 0.05f * float(f), 0));
            hero.parts = {cinematTransform(CVector(0, 2.0f + 0.1f * float(f), 0), CEulerAngles(0.01f * float(f), 0, 0)),
                          cinematTransform(CVector(0, 3, 0.2f * float(f)), CEulerAngles(0, 0, 0.02f * float(f)))};
            SCinematElementFrame marker;
            marker.root = cinematTransform(CVector(5, 0, float(f)), CEulerAngles(0, -0.1f * float(f), 0));
            frame.elements = {camera, hero, marker};
            d.frames.push_back(frame);
        }
        return d;
    }
    void addScene(const std::string& name, const SCinematDesc& desc) {
        mDisc.add("cinemats/" + name + ".cinemat", writeCinematFile(desc));
        mDisc.mount();
    }
    // The disc's reads done and seen by every open stream.
    static void settle() {
        for (int pass = 0; pass < 4; ++pass) {
            DVDHostWaitIdle();
            for (int i = 0; i < gStreamingCinematCount; ++i) {
                if (gStreamingCinematList[i]->mStream) {
                    gStreamingCinematList[i]->mStream->poll();
                }
            }
        }
    }
    // One simulation step of the scenes: the clock, the disc, the poses.
    static void step(float dt) {
        processStreamingCinemats(dt);
        settle();
        applyStreamingCinemats();
    }
    // Caches, cues at the start and plays a written scene.
    CStreamingCinemat* start(const std::string& name) {
        cacheStreamingCinemat(name.c_str());
        cueStreamingCinemat(name.c_str(), 0.0f);
        settle();
        playStreamingCinemat(name.c_str());
        EXPECT_EQ(exceptionText(), "");
        return findStreamingCinemat(name.c_str());
    }

    CFilmGame mGame;
    CCinematicSkeletonModel* mHero = nullptr;
    CActor* mMarker = nullptr;
    float mSavedFocalLength = 0.0f;
    EZoomMethod mSavedZoomMethod = EZoomMethod(0);
};
using StreamingCinematDeathTest = StreamingCinematTest;

TEST_F(StreamingCinematTest, HeadersOfEveryVersionAndTheirRefusals) {
    loadStage();
    const struct {
        int version;
        int elements; // -1: the scene's three
        const char* error;
    } cases[] = {
        {10, -1, ""},
        {9, -1, ""},
        {8, -1, ""},
        {7, -1, "Can't cache cinemat 'v'.  Old streaming cinemat v.cinemat is version 7 (newest is 10)"},
        {11, -1, "Can't cache cinemat 'v'.  Could not load cinemat v.cinemat. Invalid version 11. Corrupt file?"},
        {10, 0, "Can't cache cinemat 'v'.  Could not load cinemat v.cinemat. No elements."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        SCinematDesc desc = scene(4, 20.0f, c.version);
        if (c.elements >= 0) {
            desc.elements.clear();
            desc.frames.clear();
            desc.frameCountOverride = 4;
        }
        addScene("v", desc);
        CReportCapture capture;
        cacheStreamingCinemat("v");
        EXPECT_EQ(exceptionText(), c.error);
        clearException();
        CStreamingCinemat* s = findStreamingCinemat("v");
        if (c.error[0]) {
            EXPECT_EQ(s, nullptr);
            EXPECT_EQ(gStreamingCinematCount, 0) << "a failed scene is not kept";
            continue;
        }
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->mVersion, c.version);
        EXPECT_EQ(s->mNumFrames, 4);
        EXPECT_EQ(s->mFps, 20.0f);
        EXPECT_EQ(s->mHeaderSize, cinematHeaderSize(desc));
        EXPECT_EQ(s->mFrameSize, cinematFrameSize(desc));
        EXPECT_EQ(s->mFrameSize, (c.version == 8 ? 0 : 24) + 20 + 68 + 60 + 20);
        EXPECT_EQ(capture.text().find("CINEMAT: Loading cinemat v.cinemat with version " + std::to_string(c.version) +
                                      " (newest is 10)\n") != std::string::npos,
                  c.version < 10);
        EXPECT_NE(capture.text().find("Frame size: " + std::to_string(s->mFrameSize) + " bytes\n"), std::string::npos);
        resetStreamingCinematCache();
    }
    // A version-8 header carries two vectors more.
    EXPECT_EQ(cinematHeaderSize(scene(1, 20.0f, 8)) - cinematHeaderSize(scene(1, 20.0f, 10)), 24);
    // No file at all.
    cacheStreamingCinemat("absent");
    EXPECT_EQ(exceptionText(), "Can't cache cinemat 'absent'.  Could not open cinemat file");
}

// The clock turns time into frame numbers by the rate: a rate beyond any recording's (too fast
// for the frame numbers, too slow for the scene ever to end) is refused with the header, and a
// time far past the scene (a sound track running on) still names its last frame.
TEST_F(StreamingCinematTest, RatesBeyondAnyRecordingAreRefused) {
    loadStage();
    const struct {
        float fps;
        bool cached;
    } cases[] = {
        {1000.0f, true},  {0.001f, true},  {1000.5f, false}, {1e30f, false}, {INFINITY, false},
        {0.0009f, false}, {1e-40f, false}, {NAN, false},     {0.0f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fps);
        addScene("r", scene(4, c.fps));
        cacheStreamingCinemat("r");
        CStreamingCinemat* s = findStreamingCinemat("r");
        if (!c.cached) {
            EXPECT_EQ(s, nullptr);
            EXPECT_EQ(exceptionText().rfind("Can't cache cinemat 'r'.  Could not load cinemat r.cinemat. Bad frame "
                                            "count 4 or rate ",
                                            0),
                      0u)
                << exceptionText();
            clearException();
            continue;
        }
        ASSERT_NE(s, nullptr) << exceptionText();
        for (float t : {1e30f, 1e9f, INFINITY}) {
            s->mTime = t;
            EXPECT_EQ(s->getCurrentFrame(), 3) << t;
        }
        s->mTime = -1e30f;
        EXPECT_EQ(s->getCurrentFrame(), 0);
        resetStreamingCinematCache();
    }
}

// A frame record that would move something outside the world (a recording gone wrong, a
// damaged file) is not taken: the scene keeps the poses of the last frame it read, says so,
// and goes on with the frames after it.
TEST_F(StreamingCinematTest, AFrameOutsideTheWorldKeepsThePosesBefore) {
    loadStage();
    const struct {
        int element; // 0 camera, 1 Hero, 2 Marker
        int part;    // -1: the root
        float x, z;
    } cases[] = {
        {1, -1, 0.0f, -1.6e29f},
        {2, -1, NAN, 2.0f},
        {0, -1, 40000.0f, 0.0f},
        {1, 0, 0.0f, INFINITY},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.element << "/" << c.part);
        SCinematDesc desc = scene(6, 10.0f);
        SCinematTransformDesc& bad = c.part < 0 ? desc.frames[2].elements[size_t(c.element)].root
                                                : desc.frames[2].elements[size_t(c.element)].parts[size_t(c.part)];
        bad.x = c.x;
        bad.z = c.z;
        addScene("bad", desc);
        CStreamingCinemat* s = start("bad");
        ASSERT_NE(s, nullptr);
        CReportCapture capture;
        // Frames 1 and 2 are read at frame 1 (a root's record of frame 2 is its next one), 2 and
        // 3 at frame 2 (a part's record of frame 2 is its current one).
        step(0.1f);
        step(0.1f);
        EXPECT_NE(capture.text().find("CINEMAT: Frame 2 of cinemat bad.cinemat places something outside the world\n"),
                  std::string::npos)
            << capture.text();
        EXPECT_LE(s->mElements[1].mCurrent.z, 2.0f) << "frame 1's records at most";
        EXPECT_TRUE(std::isfinite(mMarker->pos.x) && std::isfinite(mHero->pos.z));
        step(0.1f); // frames 3 and 4
        EXPECT_EQ(s->mElements[1].mCurrent.z, 6.0f);
        EXPECT_EQ(s->mElements[2].mCurrent.z, 3.0f);
        EXPECT_NEAR(mMarker->pos.z, 3.0f, 1e-3f);
        stopStreamingCinemats();
        resetStreamingCinematCache();
    }
}

TEST_F(StreamingCinematTest, ElementsBindToActorsBreakersAndTheCamera) {
    loadStage();
    SCinematDesc desc = scene(2);
    desc.elements.push_back({"gate", {}});
    for (SCinematFrameDesc& f : desc.frames) {
        f.elements.emplace_back();
    }
    addScene("bind", desc);
    cacheStreamingCinemat("bind");
    ASSERT_EQ(exceptionText(), "");
    CStreamingCinemat* s = findStreamingCinemat("bind");
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->mElements.mCount, 4);
    EXPECT_EQ(s->mElements[0].mType, CStreamingCinemat::CElement::eCamera);
    EXPECT_EQ(s->mElements[0].mFrameSize, 88);
    EXPECT_EQ(s->mElements[1].mType, CStreamingCinemat::CElement::eSkinnedActor);
    EXPECT_EQ(s->mElements[1].mActor, mHero);
    EXPECT_EQ(s->mElements[1].mFrameSize, 60);
    EXPECT_EQ(s->mElements[2].mType, CStreamingCinemat::CElement::eActor);
    EXPECT_EQ(s->mElements[2].mActor, mMarker);
    EXPECT_EQ(s->mElements[3].mType, CStreamingCinemat::CElement::eBreaker);
    EXPECT_EQ(s->mElements[3].mBreaker, gPortalSet->findBreakerByName("gate"));
    EXPECT_GE(s->mElements[3].mBreaker, 0);

    // An element named like no actor or breaker refuses the scene.
    SCinematDesc stray = scene(2);
    stray.elements[2].name = "Nobody";
    addScene("stray", stray);
    cacheStreamingCinemat("stray");
    EXPECT_EQ(exceptionText(),
              "Can't cache cinemat 'stray'.  Could not load cinemat stray.cinemat.  Could not find actor/breaker for "
              "Nobody");
    clearException();

    // An actor called "camera" takes the name: the element poses it instead of the view.
    String error;
    auto* stand = static_cast<CActor*>(gActorClassRegistry.createByClassName("CPathPoint", error));
    ASSERT_NE(stand, nullptr);
    std::snprintf(stand->name, sizeof(stand->name), "camera");
    mGame.addActorToList(stand);
    CStrList warnings;
    ASSERT_TRUE(stand->setupGracefully(error, warnings));
    SCinematDesc onStand = scene(2);
    onStand.elements[0].camera = 0; // its frame data is an actor's
    addScene("stand", onStand);
    cacheStreamingCinemat("stand");
    ASSERT_EQ(exceptionText(), "");
    CStreamingCinemat* t = findStreamingCinemat("stand");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->mElements[0].mType, CStreamingCinemat::CElement::eActor);
    EXPECT_EQ(t->mElements[0].mActor, stand);
    EXPECT_EQ(t->mFrameSize, cinematFrameSize(onStand));
}

TEST_F(StreamingCinematTest, WithoutALevelElementsStayUnbound) {
    mDisc.mount();
    const std::string header = writeCinematHeader(scene(3));
    CInStreamMemory in(header.data(), int(header.size()));
    CStreamingCinemat s;
    char error[256] = "";
    ASSERT_TRUE(s.loadHeader(in, error, "early.cinemat")) << error;
    EXPECT_STREQ(s.mName, "early.cinemat");
    for (int i = 0; i < s.mElements.mCount; ++i) {
        EXPECT_EQ(s.mElements[i].mType, CStreamingCinemat::CElement::eUnbound);
    }
    EXPECT_EQ(s.mFrameSize, 24 + 20 + 60 + 20) << "no camera data without a camera";
}

TEST_F(StreamingCinematTest, NamesAreNormalisedAndTheCacheHoldsSixtyFour) {
    loadStage();
    addScene("intro", scene(3));
    for (const char* name : {"intro", "cinemats\\Intro", "INTRO.cinemat", "other\\intro.bin"}) {
        cacheStreamingCinemat(name);
        EXPECT_EQ(exceptionText(), "") << name;
    }
    EXPECT_EQ(gStreamingCinematCount, 1) << "one key: the file part with \".cinemat\"";
    EXPECT_STREQ(gStreamingCinematList[0]->mName, "intro.cinemat");
    EXPECT_EQ(findStreamingCinemat("Intro.Cinemat"), gStreamingCinematList[0]);

    // Package entries cache their headers under their own keys; an entry of a cached key is
    // left alone, and a full cache drops entries with a line.
    const std::string header = writeCinematHeader(scene(3));
    String refusal;
    for (int i = 1; i < kMaxStreamingCinemats; ++i) {
        CInStreamMemory in(header.data(), int(header.size()));
        EXPECT_TRUE(CStreamingCinemat::packageHandler__cin(0, ("scenes\\s" + std::to_string(i)).c_str(), in, refusal));
    }
    ASSERT_EQ(gStreamingCinematCount, kMaxStreamingCinemats);
    EXPECT_STREQ(gStreamingCinematList[5]->mName, "s5.cinemat");
    EXPECT_EQ(gStreamingCinematList[5]->mNumFrames, 3);
    CReportCapture capture;
    CInStreamMemory again(header.data(), int(header.size()));
    EXPECT_TRUE(CStreamingCinemat::packageHandler__cin(0, "s5", again, refusal));
    EXPECT_EQ(capture.text(), "") << "a cached key is left alone";
    CInStreamMemory late(header.data(), int(header.size()));
    EXPECT_TRUE(CStreamingCinemat::packageHandler__cin(0, "late", late, refusal)) << "a full cache passes it over";
    EXPECT_NE(capture.text().find("Streaming cinemat cache full.  (Size is 64)"), std::string::npos);
    cacheStreamingCinemat("late");
    EXPECT_EQ(exceptionText(), "Can't cache cinemat 'late'.  Streaming cinemat cache full.  (Size is 64)");
    clearException();
    cacheStreamingCinemat("s7");
    EXPECT_EQ(exceptionText(), "") << "a cached name is no error with a full cache";
}

// A package entry whose header does not load, or whose name makes no key, is refused with the
// header's own message: the package's load reports it and nothing of the scene stays cached.
TEST_F(StreamingCinematTest, ABadPackageHeaderIsRefusedWithItsMessage) {
    loadStage();
    SCinematDesc old = scene(2);
    old.version = 6;
    SCinematDesc later = scene(2);
    later.version = 49;
    SCinematDesc empty = scene(2);
    empty.elements.clear();
    const std::string tooLong(kStreamingCinematNameSize, 'n');
    const struct {
        std::string name;
        std::string bytes;
        std::string refusal;
    } cases[] = {
        {"old", writeCinematHeader(old), "Old streaming cinemat old.cinemat is version 6 (newest is 10)"},
        {"later", writeCinematHeader(later), "Could not load cinemat later.cinemat. Invalid version 49. Corrupt file?"},
        {"empty", writeCinematHeader(empty), "Could not load cinemat empty.cinemat. No elements."},
        {"cut", writeCinematHeader(scene(2)).substr(0, 10),
         "Could not load cinemat cut.cinemat. Unexpected end of data."},
        {tooLong, writeCinematHeader(scene(2)), "Could not load cinemat " + tooLong + ". The name is too long."},
    };
    for (const auto& c : cases) {
        CInStreamMemory in(c.bytes.data(), int(c.bytes.size()));
        String refusal;
        EXPECT_FALSE(CStreamingCinemat::packageHandler__cin(0, c.name.c_str(), in, refusal)) << c.name;
        EXPECT_EQ(std::string(refusal), c.refusal);
        EXPECT_EQ(gStreamingCinematCount, 0) << c.name;
    }
}

TEST_F(StreamingCinematDeathTest, ACompressedFileStopsTheProgram) {
    loadStage();

    // A compressed scene caches (its header is read through the decompressor) but cannot stream.
    const std::string file = writeCinematFile(scene(4));
    const ByteVector packed = makeKWZFile(eCompressionLZW, ByteVector(file.begin(), file.end()));
    mDisc.add("editdata/staging/common/cinemats/packed.cinemat.kwz", std::string(packed.begin(), packed.end()));
    mDisc.mount();
    EXPECT_DEATH(
        {
            gUseStagingArea = true;
            gCompressedStagingArea = true;
            addGetFileInfoHook(getStagingAreaFileInfo);
            addGetFileInfoHook(getLocalFileInfo);
            cacheStreamingCinemat("packed");
            if (exceptionText().empty()) {
                cueStreamingCinemat("packed", 0.0f);
            }
        },
        "Streaming cinemats cannot be compressed");
}

TEST_F(StreamingCinematTest, CueingChecksTheSceneAndItsStartTime) {
    loadStage();
    addScene("cue", scene(5)); // 4 frame steps at 20 a second: 0.2 s
    cueStreamingCinemat("cue", 0.0f);
    EXPECT_EQ(exceptionText(), "Can't cue cinemat 'cue'.  Cinemat wasn't cached.");
    clearException();
    cacheStreamingCinemat("cue");
    CStreamingCinemat* s = findStreamingCinemat("cue");
    ASSERT_NE(s, nullptr);
    EXPECT_FLOAT_EQ(streamingCinematGetDuration("cue"), 0.2f);
    for (float t : {-0.01f, 0.201f}) {
        cueStreamingCinemat("cue", t);
        char expected[128];
        std::snprintf(expected, sizeof(expected), "Can't cue cinemat 'cue' - initialCursorPos %g invalid.", double(t));
        EXPECT_EQ(exceptionText(), expected);
        clearException();
        EXPECT_EQ(s->mState, CStreamingCinemat::eIdle) << "nothing else happens";
        EXPECT_EQ(s->mStream, nullptr);
    }
    CReportCapture capture;
    cueStreamingCinemat("cue", s->getDuration());
    EXPECT_EQ(exceptionText(), "") << "the end itself is a start";
    EXPECT_EQ(s->mState, CStreamingCinemat::eCued);
    EXPECT_NE(capture.text().find("CINEMAT: Cueing cue.cinemat\n"), std::string::npos);
    ASSERT_NE(s->mStream, nullptr);
    EXPECT_EQ(s->mStream->tell(), s->mHeaderSize + 4 * s->mFrameSize);
    EXPECT_EQ(streamingCinematGetFrame("cue"), 4.0f);
    // Its read-ahead buffer, the whole small file, comes from the stream buffer.
    EXPECT_NE(s->mInputBuffer, 0u);
    EXPECT_EQ(streamBufferHeap.mUsedBytes, (s->mHeaderSize + 5 * s->mFrameSize + 31) / 32 * 32);
    s->stop();
    EXPECT_EQ(streamBufferHeap.mUsedBytes, 0);
    EXPECT_EQ(s->mStream, nullptr);
}

TEST_F(StreamingCinematTest, PlayNeedsACueAndWarnsWhenTheDataIsNotInYet) {
    loadStage();
    addScene("late", scene(6));
    cacheStreamingCinemat("late");
    CReportCapture capture;
    playStreamingCinemat("late");
    EXPECT_EQ(exceptionText(), "Can't play cinemat 'late'.  The cinemat was never cued.");
    EXPECT_NE(
        capture.text().find("**ERROR** Can't start playing cinemat 'late.cinemat'.  The cinemat was never cued\n"),
        std::string::npos);
    clearException();
    playStreamingCinemat("nothing");
    EXPECT_EQ(exceptionText(), "Can't play cinemat 'nothing'.  Cinemat wasn't cached.");
    clearException();

    // Cued but the disc has not delivered: it plays, warned, and falls behind until the data
    // comes.
    DVDHostHoldReads(true);
    cueStreamingCinemat("late", 0.0f);
    capture.clear();
    playStreamingCinemat("late");
    EXPECT_EQ(exceptionText(), "");
    EXPECT_TRUE(isStreamingCinematPlaying("late"));
    EXPECT_NE(
        capture.text().find("**WARNING** Not really ready to play cinemat 'late.cinemat', but I'll try.  The data "
                            "has not been read from disk yet.  You didn't cue the cinemat far enough in "
                            "advance.\n"),
        std::string::npos);
    EXPECT_NE(capture.text().find("Beginning playback of cinemat late.cinemat\n"), std::string::npos);
    capture.clear();
    processStreamingCinemats(0.05f);
    applyStreamingCinemats();
    EXPECT_NE(capture.text().find("WARNING!  Streaming fell behind for cinemat late.cinemat\n"), std::string::npos);
    DVDHostHoldReads(false);
    capture.clear();
    step(0.05f);
    EXPECT_EQ(capture.text().find("fell behind"), std::string::npos) << "caught up";
    EXPECT_NEAR(mMarker->pos.z, 2.0f, 1e-4f);

    playStreamingCinemat("late");
    EXPECT_EQ(exceptionText(), "Can't play cinemat 'late'.  The cinemat is already playing.");
}

TEST_F(StreamingCinematTest, AOneFrameSceneStopsOnItsFirstStep) {
    loadStage();
    addScene("blink", scene(1));
    CStreamingCinemat* s = start("blink");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(streamingCinematGetDuration("blink"), 0.0f);
    EXPECT_TRUE(isStreamingCinematPlaying("blink"));
    processStreamingCinemats(1.0f / 30.0f);
    EXPECT_FALSE(isStreamingCinematPlaying("blink"));
    EXPECT_EQ(s->mState, CStreamingCinemat::eIdle);
}

TEST_F(StreamingCinematTest, TheLastFrameHasNoFollowerAndKeepsThePreviousRecords) {
    loadStage();
    addScene("short", scene(3, 10.0f)); // 0.2 s
    CStreamingCinemat* s = start("short");
    ASSERT_NE(s, nullptr);
    step(0.1f);
    const SCinematTransform current = s->mElements[2].mCurrent;
    const SCinematTransform next = s->mElements[2].mNext;
    EXPECT_EQ(current.z, 1.0f);
    EXPECT_EQ(next.z, 2.0f);
    CReportCapture capture;
    step(0.1f); // the last frame: nothing after it to read
    EXPECT_NE(capture.text().find("WARNING!  Streaming fell behind for cinemat short.cinemat\n"), std::string::npos);
    EXPECT_EQ(s->mElements[2].mCurrent.z, current.z);
    EXPECT_EQ(s->mElements[2].mNext.z, next.z);
    EXPECT_TRUE(isStreamingCinematPlaying("short")) << "applied once more at its end";
    processStreamingCinemats(0.1f);
    EXPECT_FALSE(isStreamingCinematPlaying("short"));
}

TEST_F(StreamingCinematTest, RoomMasksSetAndClearRoomsByteByByte) {
    loadStage();
    SCinematDesc desc = scene(3);
    desc.roomMask[0] = 0x05;                       // rooms 0 and 2 on, 1 and 3 to 7 off
    desc.roomMask[1] = 0x00;                       // rooms 8 to 11 untouched
    desc.roomMask[2] = 0xFF;                       // rooms 16 on: beyond the set
    desc.frames[1].elements[0].roomMask[1] = 0x0A; // frame 1: rooms 9 and 11 on, 8 and 10 off
    desc.frames[1].elements[0].roomMask[0] = 0x00;
    addScene("rooms", desc);
    auto flags = []() {
        std::string out;
        for (int r = 0; r < gPortalSet->mNumRooms; ++r) {
            out += gPortalSet->mRooms[r]->mKeepLoaded ? '1' : '0';
        }
        return out;
    };
    gPortalSet->mRooms[1]->mKeepLoaded = true;
    gPortalSet->mRooms[8]->mKeepLoaded = true;
    cacheStreamingCinemat("rooms");
    cueStreamingCinemat("rooms", 0.0f);
    EXPECT_EQ(flags(), "101000001000") << "the header's mask at cue";
    settle();
    playStreamingCinemat("rooms");
    step(1.0f / 20.0f); // frame 1
    EXPECT_EQ(flags(), "101000000101") << "a zero byte leaves its eight rooms";
    stopStreamingCinemats();
    EXPECT_EQ(flags(), "000000000000") << "stop clears every room";
}

TEST_F(StreamingCinematTest, AWholeScenePlaysPosesAndGivesEverythingBack) {
    loadStage();
    const int frames = 9;
    const SCinematDesc desc = scene(frames, 20.0f);
    addScene("duel", desc);
    gMainView->mFocalLength = 35.0f;
    gMainView->mZoomMethod = EZoomMethod(2);
    cacheStreamingCinemat("duel");
    cueStreamingCinemat("duel", 0.0f);
    settle();
    EXPECT_EQ(mHero->actorFlags & kActorFlag_CinematControl, 0u);
    playStreamingCinemat("duel");
    ASSERT_EQ(exceptionText(), "");
    CStreamingCinemat* s = findStreamingCinemat("duel");
    EXPECT_TRUE(s->holdsCamera());
    EXPECT_TRUE(gMainView->mStreamingCinematActive);
    EXPECT_TRUE(gPortalSet->mCinematicStreaming);
    EXPECT_TRUE(mHero->actorFlags & kActorFlag_CinematControl);
    EXPECT_TRUE(mMarker->actorFlags & kActorFlag_CinematControl);

    auto lerp = [](float a, float b, float f) { return a + (b - a) * f; };
    auto record = [&](int element, int f) { return desc.frames[size_t(f)].elements[size_t(element)]; };
    const CSkeleton* skeleton = mHero->modelInstance.mSkeleton;
    int checked = 0;
    while (isStreamingCinematPlaying("duel")) {
        step(1.0f / 30.0f);
        if (!isStreamingCinematPlaying("duel")) {
            break;
        }
        const float t = s->mTime;
        const int f = s->getCurrentFrame();
        if (f + 1 >= frames) {
            continue; // the last frame keeps the records before it
        }
        SCOPED_TRACE(t);
        const float fraction = t * 20.0f - std::floor(t * 20.0f);
        // The camera: the view at the interpolated pose, zoomed by the frame.
        EXPECT_NEAR(gMainView->mPos.x, lerp(record(0, f).root.x, record(0, f + 1).root.x, fraction), 1e-3f);
        EXPECT_NEAR(gMainView->mPos.y, 10.0f, 1e-4f);
        EXPECT_NEAR(
            gMainView->mOrient.heading,
            lerp(cinematAngle(record(0, f).root.heading), cinematAngle(record(0, f + 1).root.heading), fraction),
            1e-3f);
        EXPECT_NEAR(gMainView->mFocalLength, 18.0f * float(record(0, f).zoom) / 2048.0f, 1e-4f);
        EXPECT_EQ(gMainView->mZoomMethod, EZoomMethod(1));
        // The Hero's root and its two bones (bones are not interpolated).
        EXPECT_NEAR(mHero->pos.z, lerp(record(1, f).root.z, record(1, f + 1).root.z, fraction), 1e-3f);
        EXPECT_NEAR(
            mHero->orient.heading,
            lerp(cinematAngle(record(1, f).root.heading), cinematAngle(record(1, f + 1).root.heading), fraction),
            1e-3f);
        const CVector spine = mHero->modelInstance.getBoneOrgInBodySpace(kFigureSpine);
        EXPECT_NEAR(spine.y, record(1, f).parts[0].y, 1e-4f);
        const CVector head = mHero->modelInstance.getBoneOrgInBodySpace(kFigureHead);
        EXPECT_NEAR(head.z, record(1, f).parts[1].z, 1e-4f);
        const CEulerAngles spineAngles = quat2euler_L2P(mHero->modelInstance.calcBoneOrientInBodySpace(kFigureSpine));
        EXPECT_NEAR(spineAngles.pitch, cinematAngle(record(1, f).parts[0].pitch), 1e-3f);
        const CVector arm = mHero->modelInstance.getBoneOrgInBodySpace(kFigureArm);
        EXPECT_NEAR(arm.x, 1.0f, 1e-4f) << "the arm stays home: the recorded index was corrected";
        // The Marker, a plain actor.
        EXPECT_NEAR(mMarker->pos.z, lerp(record(2, f).root.z, record(2, f + 1).root.z, fraction), 1e-3f);
        EXPECT_NEAR(mMarker->pos.x, 5.0f, 1e-4f);
        ++checked;
    }
    EXPECT_GE(checked, 10);
    EXPECT_EQ(s->mElements[1].mParts[1].mBoneIndex, kFigureHead) << "the hint is kept corrected";
    EXPECT_EQ(skeleton->mBones[kFigureHead].mNameHash, int32_t(boneHash("head")));
    // Stopped at its end: the view, the set and the actors are given back.
    EXPECT_EQ(gMainView->mFocalLength, 35.0f);
    EXPECT_EQ(gMainView->mZoomMethod, EZoomMethod(0));
    EXPECT_FALSE(gMainView->mStreamingCinematActive);
    EXPECT_FALSE(gPortalSet->mCinematicStreaming);
    EXPECT_EQ(mHero->actorFlags & kActorFlag_CinematControl, 0u);
    EXPECT_EQ(mMarker->actorFlags & kActorFlag_CinematControl, 0u);
    EXPECT_EQ(s->mStream, nullptr);
    EXPECT_EQ(streamBufferHeap.mUsedBytes, 0);
}

TEST_F(StreamingCinematTest, ScriptStopRestartAndTheCameraOfTwoScenes) {
    loadStage();
    addScene("long", scene(21)); // 1 s
    // A second scene of the gate alone: no camera, no actor of the first.
    SCinematDesc extras;
    extras.fps = 20.0f;
    extras.elements = {{"gate", {}}};
    extras.frames.resize(21);
    addScene("extras", extras);
    CStreamingCinemat* camera = start("long");
    CStreamingCinemat* other = start("extras");
    ASSERT_TRUE(camera && other);
    EXPECT_TRUE(camera->holdsCamera());
    EXPECT_FALSE(other->holdsCamera());
    step(0.1f);
    const float focal = gMainView->mFocalLength;

    // Stopping the scene without the camera leaves the view to the other.
    stopStreamingCinemat("extras");
    EXPECT_NEAR(other->mTime, 0.99f, 1e-5f) << "a script stop jumps to 0.01 s before the end";
    EXPECT_TRUE(isStreamingCinematPlaying("extras"));
    step(0.1f);
    step(0.1f);
    EXPECT_FALSE(isStreamingCinematPlaying("extras"));
    EXPECT_TRUE(gMainView->mStreamingCinematActive);
    EXPECT_TRUE(gPortalSet->mCinematicStreaming);
    EXPECT_NE(gMainView->mFocalLength, mSavedFocalLength);
    EXPECT_GT(gMainView->mFocalLength, focal) << "still zoomed by the camera's scene";

    // Restart: back to the start of a playing scene; an idle one is left alone.
    restartStreamingCinemat("extras");
    EXPECT_EQ(other->mStream, nullptr);
    const float before = camera->mTime;
    EXPECT_GT(before, 0.2f);
    restartStreamingCinemat("LONG");
    EXPECT_EQ(camera->mTime, 0.0f);
    EXPECT_EQ(camera->mStream->tell(), camera->mHeaderSize);
    CReportCapture capture;
    restartStreamingCinemat("ghost");
    stopStreamingCinemat("ghost"); // ignored without a line
    EXPECT_FALSE(isStreamingCinematPlaying("ghost"));
    EXPECT_EQ(streamingCinematGetFrame("ghost"), 0.0f);
    EXPECT_EQ(streamingCinematGetDuration("ghost"), 0.0f);
    EXPECT_EQ(capture.text(), "WARNING: restartStreamingCinemat() - can't find ghost\n"
                              "WARNING: isStreamingCinematPlaying() - can't find ghost\n"
                              "WARNING: streamingCinematGetFrame() - can't find ghost\n"
                              "WARNING: streamingCinematGetDuration() - can't find ghost\n");

    // Cueing a playing scene makes it cued again: no clock, no poses, its actors kept.
    step(0.1f);
    cueStreamingCinemat("long", 0.5f);
    EXPECT_EQ(camera->mState, CStreamingCinemat::eCued);
    const float z = mMarker->pos.z;
    step(0.1f);
    EXPECT_EQ(mMarker->pos.z, z);
    EXPECT_EQ(camera->mTime, 0.5f);
    EXPECT_TRUE(mMarker->actorFlags & kActorFlag_CinematControl);
    EXPECT_TRUE(gMainView->mStreamingCinematActive);
    // Played again, it still gives back the focal length it found at first.
    settle();
    playStreamingCinemat("long");
    step(0.1f);
    cueStreamingCinemat("long", 0.2f);
    // Stopped from cued, the scene that played lets its actors and the camera go.
    stopStreamingCinemats();
    EXPECT_EQ(camera->mState, CStreamingCinemat::eIdle);
    EXPECT_EQ(mMarker->actorFlags & kActorFlag_CinematControl, 0u);
    EXPECT_FALSE(gMainView->mStreamingCinematActive);
    EXPECT_FALSE(gPortalSet->mCinematicStreaming);
    EXPECT_EQ(gMainView->mFocalLength, mSavedFocalLength);
}

TEST_F(StreamingCinematTest, TheSoundTrackStartsWithPlayAndItsSubtitlesFollowTheFrames) {
    // The mixer runs on the virtual clock: the track plays exactly as far as the test lets it.
    // Set before the level, whose load may bring up the sound device.
    const bool wasVirtual = OSIsVirtualTime();
    OSSetVirtualTime(true);
    struct SClockBack {
        bool virtualTime;
        ~SClockBack() { OSSetVirtualTime(virtualTime); }
    } clockBack{wasVirtual};
    loadStage();
    // After the level: its load starts the sound engine afresh. The voice lasts half a second.
    CSoundCueSetup cues({"voice.wav"}, 64, {}, 16000);
    addScene("talk", scene(21)); // 1 s at 20 frames a second
    // In the scene's frames: line one from frame 0, line two from 6, none from 9.
    mDisc.add("data/subtitle/voice.subb", makeSubtitleFile({{"line_one", 0, 6}, {"line_two", 6, 9}}));
    mDisc.mount();
    cacheStreamingCinematAndAudio("talk", "voice.wav");
    ASSERT_EQ(exceptionText(), "");
    CStreamingCinemat* s = findStreamingCinemat("talk");
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(bool(s->mSound));
    ASSERT_NE(s->mSubtitles.getSet(), nullptr);
    cueStreamingCinemat("talk", 0.0f);
    settle();
    EXPECT_EQ(CSoundCueSetup::liveInstancesOf(s->mSound), 0) << "cueing starts no sound";
    playStreamingCinemat("talk");
    EXPECT_EQ(CSoundCueSetup::liveInstancesOf(s->mSound), 1) << "the track starts with the scene";
    const HSoundInstance track = s->mSoundInstance;
    ASSERT_TRUE(track.isActive());

    // Each game frame the track plays 1/30 s while the scenes step only 0.01 s: the clock is
    // the track's playback time, and the poses and subtitles follow the frame under it.
    float heard = 0.0f;
    int steps = 0;
    std::vector<int> subtitleFrames;
    for (; steps < 60; ++steps) {
        OSAdvanceVirtualTime(OS_TIMER_CLOCK / 30);
        gSound->process(1.0f / 30.0f);
        if (!track.isActive()) {
            break;
        }
        SCOPED_TRACE(steps);
        EXPECT_GE(track.getPlaybackTime(), heard) << "the track never runs back";
        heard = track.getPlaybackTime();
        const size_t shown = mGame.subtitles.size();
        step(0.01f);
        EXPECT_EQ(s->mTime, heard);
        const int frame = s->getCurrentFrame();
        EXPECT_EQ(frame, int(std::floor(heard * 20.0f)));
        EXPECT_NEAR(mMarker->pos.z, heard * 20.0f, 1e-3f) << "the Marker moves one foot a frame";
        if (mGame.subtitles.size() != shown) {
            subtitleFrames.push_back(frame);
        }
    }
    EXPECT_FALSE(track.isActive()) << "the voice ended";
    EXPECT_GT(heard, 0.45f) << "the clock went as far as the voice";
    EXPECT_LT(float(steps) * 0.01f, 0.2f) << "far beyond the frame time";
    const std::vector<std::pair<std::string, float>> lines = {
        {"line_one", 0.2f}, {"line_two", 0.1f}, {"", 0.0f}}; // durations at 30 subtitle frames a second
    ASSERT_EQ(mGame.subtitles.size(), lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(mGame.subtitles[i].first, lines[i].first);
        EXPECT_NEAR(mGame.subtitles[i].second, lines[i].second, 1e-5f);
    }
    ASSERT_EQ(subtitleFrames.size(), 3u);
    EXPECT_LT(subtitleFrames[0], 6);
    EXPECT_EQ(subtitleFrames[1], 6);
    EXPECT_EQ(subtitleFrames[2], 9);

    // With the track over the clock runs on the frame time again, from where the sound left it.
    const float last = s->mTime;
    step(0.05f);
    EXPECT_NEAR(s->mTime, last + 0.05f, 1e-5f);
    EXPECT_TRUE(isStreamingCinematPlaying("talk"));

    // Played again, the track starts afresh; stopping the scene stops it at once, even when its
    // cue would fade out.
    cueStreamingCinemat("talk", 0.0f);
    settle();
    playStreamingCinemat("talk");
    ASSERT_TRUE(s->mSoundInstance.isActive());
    EXPECT_NE(s->mSoundInstance.mHandle, track.mHandle);
    s->mSound.dereference()->mFadeOut = 0.5f;
    stopStreamingCinemats();
    EXPECT_EQ(CSoundCueSetup::liveInstancesOf(s->mSound), 0);

    CReportCapture capture;
    addScene("mute", scene(3));
    cacheStreamingCinematAndAudio("mute", "quiet.wav");
    EXPECT_EQ(exceptionText(), "") << "missing subtitles are no error";
    EXPECT_NE(capture.text().find("CINEMAT: *** WARNING *** error caching subtitles for quiet.wav - "),
              std::string::npos);
}

// A marker that notes how many scenes were still cached when it was deleted.
class CWatcher : public CPathPoint {
  public:
    ~CWatcher() override { scenesAtDeath = gStreamingCinematCount; }
    static int scenesAtDeath;
};
int CWatcher::scenesAtDeath = -1;

TEST_F(StreamingCinematTest, ActorsLeavingAndTheLevelGoingLeaveNothingBehind) {
    loadStage();
    auto* watcher = new CWatcher;
    std::snprintf(watcher->name, sizeof(watcher->name), "Watcher");
    mGame.addActorToList(watcher);
    String error;
    CStrList warnings;
    ASSERT_TRUE(watcher->setupGracefully(error, warnings));
    SCinematDesc desc = scene(21);
    desc.elements.push_back({"Watcher", {}});
    addScene("exit", desc);
    CStreamingCinemat* s = start("exit");
    ASSERT_NE(s, nullptr);
    step(0.05f);
    deleteActor(mMarker);
    mMarker = nullptr;
    EXPECT_EQ(s->mElements[2].mActor, nullptr) << "the element lets the actor go";
    EXPECT_EQ(s->mElements[1].mActor, mHero);
    step(0.05f); // the Marker's element poses nothing
    EXPECT_TRUE(isStreamingCinematPlaying("exit"));
    EXPECT_NEAR(mHero->pos.z, 4.0f, 1e-3f); // frame 2 at 20 a second
    // The level goes while the scene plays: the scene stops before the actors are deleted.
    CWatcher::scenesAtDeath = -1;
    mGame.unloadLevel();
    EXPECT_EQ(CWatcher::scenesAtDeath, 0) << "no scene held the actor when it went";
    EXPECT_EQ(gStreamingCinematCount, 0);
    EXPECT_FALSE(gMainView->mStreamingCinematActive);
    EXPECT_FALSE(gPortalSet->mCinematicStreaming);
}

TEST_F(StreamingCinematTest, TheNineScriptFunctionsAreExported) {
    for (const char* symbol :
         {"void cacheStreamingCinemat(string)", "void cacheStreamingCinematAndAudio(string,string)",
          "void cueStreamingCinemat(string,float)", "void playStreamingCinemat(string)",
          "void stopStreamingCinemat(string)", "bool isStreamingCinematPlaying(string)",
          "float streamingCinematGetFrame(string)", "float streamingCinematGetDuration(string)",
          "void restartStreamingCinemat(string)"}) {
        EXPECT_NE(KelvoVirtualMachine::findExport(symbol), nullptr) << symbol;
    }
    EXPECT_NE(streamBufferHeap.mSize, 0);
    EXPECT_EQ(streamBufferHeap.mSize, kStreamingCinematStreamBufferSize);
}

} // namespace
