// Cinematics. Streamed ("streaming_cinemat"): the input is "cinemats\fuzz.cinemat", cached while
// a level of a skinned "Hero" (the figure) and a plain "Marker" is loaded, so that its elements
// bind to them or to the camera; a scene that caches is cued, played to its end (or for a
// while) on its disc reads, each frame's poses applied, and stopped. Its header is refused with
// its message, or its frames are streamed and applied; the actors stay inside the world. Text
// ("text_cinemat"): the input is a cinematic's block as a level file holds it, read into the
// cinematic "c"; its events come out sorted by time.
#include "engine/actors/actor.h"
#include "engine/actors/actor_base.h"
#include "engine/actors/entity_class_registry.h"
#include "engine/characters/character_classes.h"
#include "engine/characters/cinemat.h"
#include "engine/characters/cinematic_skeleton_model.h"
#include "engine/characters/streaming_cinemat.h"
#include "engine/environment/path_point.h"
#include "engine/files/stream/async_file_stream.h"
#include "engine/files/stream/stream_memory.h"
#include "engine/files/text/reader.h"
#include "engine/game/game.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/string_utils.h"
#include "engine/ground/strings/strlist.h"
#include "engine/scene/game_view.h"
#include "engine/script/kelvo.h"
#include "platform/dvd/dvd.h"
#include "platform/os/os.h"
#include "tests/fuzz/fuzz_engine.h"
#include "tests/fuzz/fuzz_figure.h"
#include "tests/fuzz/fuzz_target.h"
#include "tools/content/cinemat_writer.h"
#include "tools/content/kelvo_asm.h"
#include "tools/content/level_file_writer.h"
#include "tools/content/level_set_writer.h"

#include <cmath>
#include <memory>
#include <string>

namespace {

// ---- Streamed cinematics ------------------------------------------------------------------------

CGame* ourFilmGame = nullptr;
// Both actors are looked up by name once, in the level that init loads, and serve every input
// after that, so a run that moves them has to put them back.
CActor* ourHero = nullptr;
CActor* ourMarker = nullptr;

void initStreamingCinemat() {
    OSSetVirtualTime(true);
    fuzzStartMaterials();
    fuzzWriteFigure();
    // The registry is refilled before the level loads, because the level's actor list names its
    // classes as text.
    gActorClassRegistry.clear();
    CEntity::initClass(&gActorClassRegistry);
    CActorBase::initClass(&gActorClassRegistry);
    CActor::initClass(&gActorClassRegistry);
    CCinematicSkeletonModel::initClass(&gActorClassRegistry);
    CPathPoint::initClass(&gActorClassRegistry);
    KelvoVirtualMachine::init();
    CinematGlobals::initClass();
    // Writes two programs that just return: world/global.kelvo with "void globalMain()" and
    // world/stage.kelvo with "void stageMain()". The machine is started before this and the level
    // that goes with them is loaded after.
    for (const char* script : {"global", "stage"}) {
        const std::string source = std::string(".func main \"void ") + script + "Main()\"\n ret\n";
        std::string program, asmError;
        FUZZ_CHECK(kelvoAssemble(script, source, program, asmError));
        fuzzDiscWrite(std::string("world/") + script + ".kelvo", program);
    }
    CLevelFileWriter level;
    level.version(19).setFilename("stage");
    level.block("actor-list", {{"Hero", "CCinematicSkeletonModel"}, {"Marker", "CPathPoint"}});
    level.actors(
        {{"Hero", {{"pos", "10, 0, 10"}, {"modelInstance", kFuzzFigureModel}}}, {"Marker", {{"pos", "20, 0, 20"}}}});
    fuzzDiscWrite("world/stage.lvl", level.text());
    fuzzDiscFile("sets/stage.bst", writeLevelSet(generatedLevel(2, 1, 100.0f, 0, 1)));
    // Static, so that the game and the actors found in it outlive this function and stay valid for
    // the runs.
    static CGame theGame;
    ourFilmGame = &theGame;
    String error;
    FUZZ_CHECK(ourFilmGame->loadLevel("stage.lvl", error));
    CStrList errors, warnings;
    FUZZ_CHECK(ourFilmGame->getReady(errors, warnings));
    ourHero = ourFilmGame->findActorByName("Hero");
    ourMarker = ourFilmGame->findActorByName("Marker");
    // Hero needs a model instance because the scenes pose its parts; Marker is moved as a whole.
    FUZZ_CHECK(ourHero && ourMarker && ourHero->getDFMInstancePtr());
}

// The disc's reads done and seen by the open streams.
void settleCinemats() {
    // Waiting comes before polling, so a poll finds finished reads; the further passes take in
    // reads begun after an earlier wait.
    for (int pass = 0; pass < 3; ++pass) {
        DVDHostWaitIdle();
        for (int i = 0; i < gStreamingCinematCount; ++i) {
            if (gStreamingCinematList[i]->mStream) {
                gStreamingCinematList[i]->mStream->poll();
            }
        }
    }
}

void stopCinemats() {
    resetStreamingCinematCache();
}

void runStreamingCinemat(const uint8_t* data, size_t size) {
    fuzzDiscFile("cinemats/fuzz.cinemat", std::string(reinterpret_cast<const char*>(data), size));
    // Until the header is accepted the pointer owns the scene, so a refused input frees it on
    // return. Nothing has been listed or moved by then.
    std::unique_ptr<CStreamingCinemat> read(new CStreamingCinemat);
    char error[256] = {};
    if (!read->load("fuzz", error)) {
        FUZZ_CHECK(error[0] != 0);
        return;
    }
    CStreamingCinemat* scene = read.release();
    // Listed by hand, as the functions below reach the scene through this list and not through a
    // parameter. The reset at the end of the run takes it out again, so the next input starts with
    // an empty list.
    gStreamingCinematList[gStreamingCinematCount++] = scene;
    // What an accepted header promises: a frame to show and a usable rate. The comparison with 0
    // also turns away a NaN rate.
    FUZZ_CHECK(scene->mNumFrames >= 1 && scene->mFps > 0.0f && std::isfinite(scene->getDuration()));
    scene->cue(0.0f);
    // The reads that cueing asked for are finished before play starts, so the outcome does not
    // depend on disc timing.
    settleCinemats();
    scene->play();
    // At most 12 steps of 1/30 s, or 0.4 s. At 20 frames a second that is 8 frames, enough for the
    // six-frame seed; a longer scene is cut off by the count.
    for (int step = 0; step < 12 && scene->getState() == CStreamingCinemat::ePlaying; ++step) {
        processStreamingCinemats(1.0f / 30.0f);
        // Between advancing and applying, so that frames asked for in this step have arrived
        // before their poses are used.
        settleCinemats();
        applyStreamingCinemats();
        FUZZ_CHECK(isPositionInWorld(ourHero->pos) && isPositionInWorld(ourMarker->pos));
        const int frame = scene->getCurrentFrame();
        FUZZ_CHECK(frame >= 0 && frame < scene->mNumFrames);
    }
    stopStreamingCinemats();
    resetStreamingCinematCache();
    // Back to the positions the level gave them, so that the next input does not start from where
    // this scene left the actors.
    ourHero->warpTo(CVector(10, 0, 10), CMatrix());
    ourMarker->warpTo(CVector(20, 0, 20), CMatrix());
}

// Camera, Hero (spine and head) and Marker, moving a little each frame.
SCinematDesc filmScene(int frames, int version) {
    SCinematDesc d;
    d.version = version;
    d.fps = 20.0f;
    // The order here is the order of the entries in every frame below, and Hero's parts are
    // likewise spine, then head. Parts are named by a hash that ignores case.
    d.elements = {{"camera", {}},
                  {"Hero", {{computeStringHashIgnoreCase("spine", 0), 1}, {computeStringHashIgnoreCase("head", 0), 0}}},
                  {"Marker", {}}};
    for (int f = 0; f < frames; ++f) {
        SCinematFrameDesc frame;
        SCinematElementFrame camera;
        // Grows by 100 a frame: 2048, 2148, up to 2548 in the sixth. The 16-bit field would wrap
        // from frame 635 on, far beyond the seeds.
        camera.zoom = uint16_t(2048 + 100 * f);
        camera.roomMask[0] = uint8_t(f);
        camera.root = cinematTransform(CVector(float(f), 10, 0), CEulerAngles(0, 0.1f * float(f), 0));
        SCinematElementFrame hero;
        hero.root = cinematTransform(CVector(0, 0, 2.0f * float(f)), CEulerAngles(0, 0.05f * float(f), 0));
        hero.parts = {cinematTransform(CVector(0, 2, 0), CEulerAngles(0.01f * float(f), 0, 0)),
                      cinematTransform(CVector(0, 3, 0.2f * float(f)), CEulerAngles(0, 0, 0))};
        SCinematElementFrame marker;
        marker.root = cinematTransform(CVector(5, 0, float(f)), CEulerAngles(0, -0.1f * float(f), 0));
        frame.elements = {camera, hero, marker};
        d.frames.push_back(frame);
    }
    return d;
}

void seedsStreamingCinemat(FuzzSeeds& out) {
    // The three seeds use versions 10, 8 and 9, so that mutation starts from each of them.
    out.push_back({"six_frames", writeCinematFile(filmScene(6, 10))});
    out.push_back({"version_8", writeCinematFile(filmScene(3, 8))});
    SCinematDesc one = filmScene(1, 9);
    // The element list and the frame's entries are cut together, because a frame carries one entry
    // per element.
    one.elements.resize(1);
    one.frames[0].elements.resize(1);
    out.push_back({"camera_only", writeCinematFile(one)});
}

// ---- Text cinematics ----------------------------------------------------------------------------

void initTextCinemat() {
    // The event classes must be known before a block is read, since it names them as text, such as
    // CCinematEventScript.
    registerCinematEventClasses();
}

void runTextCinemat(const uint8_t* data, size_t size) {
    CInStreamMemory in(data, int(size));
    CReader reader(in);
    CCinemat cinemat;
    std::snprintf(cinemat.mName, sizeof(cinemat.mName), "c");
    String error;
    const bool read = cinemat.readText(reader, error);
    FUZZ_CHECK(read || error[0] != 0);
    const int count = cinemat.getEventCount();
    // Checked after a refused read too, when some events may already be in; the order below is
    // checked just for an accepted one.
    FUZZ_CHECK(count >= 0 && count <= 1024);
    for (int i = 1; read && i < count; ++i) {
        const float a = cinemat.getEvent(i - 1)->mEventTime, b = cinemat.getEvent(i)->mEventTime;
        // A NaN time has no order, so a pair that contains one passes.
        FUZZ_CHECK(std::isnan(a) || std::isnan(b) || a <= b);
    }
    // Begin and end must succeed even for a cinematic whose text was refused.
    FUZZ_CHECK(cinemat.begin(error) && cinemat.end(error));
    COutStreamMemory out;
    char report[64];
    // The stream gets 63 of the 64 bytes; a report that needs more room must still return a size
    // that is not negative.
    out.open(report, sizeof(report) - 1);
    FUZZ_CHECK(cinemat.getMemoryUsageReport(out, true) >= 0);
    cinemat.freeMemory();
    FUZZ_CHECK(cinemat.getEventCount() == 0);
}

void seedsTextCinemat(FuzzSeeds& out) {
    // The events stand in the wrong order, 2.0 before 0.5, so the seed reaches the sorting. The
    // last brace closes the block itself, whose opening one is not part of the input.
    out.push_back({"two_events", "properties {\n  skipSubroutine = \"skip\";\n  duration = 4.5;\n"
                                 "  autoComputeDurationBasedOnLastEvent = true;\n  numEvents = 2;\n}\n"
                                 "CCinematEventScript {\n  eventTime = 2.0;\n}\n"
                                 "CCinematEventScript {\n  eventTime = 0.5;\n}\n"
                                 "}\n"});
    out.push_back({"no_events", "properties {\n  numEvents = 0;\n  previewSetupSubroutine = \"p\";\n}\n"});
}

// An unbound element is meant to stop the program when applied; with the level loaded every
// element binds or the header is refused.
const SFuzzTarget kStreamingCinemat = {
    "streaming_cinemat", initStreamingCinemat, runStreamingCinemat, seedsStreamingCinemat, nullptr, stopCinemats};
// Needs no release function: the cinematic is local to the run, which frees its events itself.
const SFuzzTarget kTextCinemat = {"text_cinemat", initTextCinemat, runTextCinemat, seedsTextCinemat, nullptr, nullptr};
// Registration happens in the constructor, so the target it refers to is defined above it.
const CFuzzRegistration theStreamingCinemat(kStreamingCinemat);
const CFuzzRegistration theTextCinemat(kTextCinemat);

} // namespace
