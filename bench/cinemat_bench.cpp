// A streamed cinematic's frame: a scene of 20 elements (the camera, ten skinned extras with four
// recorded bones each and nine plain actors) advanced by the clock and applied, as the game's
// simulation step does every frame; the goal is under 0.2 ms of the console's 16.7-ms frame. The
// scene is small enough for its read-ahead buffer to hold it whole, so the frames measured read
// from memory, as a scene cued in time does. No peer does this work; the time stands alone.
#include "engine/actors/entity_class_registry.h"
#include "engine/characters/character_classes.h"
#include "engine/characters/cinematic_skeleton_model.h"
#include "engine/characters/streaming_cinemat.h"
#include "engine/environment/path_point.h"
#include "engine/files/stream/async_file_stream.h"
#include "engine/game/game.h"
#include "engine/ground/memory/scratch_memory.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/string_utils.h"
#include "engine/ground/strings/strlist.h"
#include "engine/media/anim/skeletal_system.h"
#include "platform/dvd/dvd.h"
#include "tests/support/temp_disc.h"
#include "tools/content/cinemat_writer.h"
#include "tools/content/level_file_writer.h"
#include "tools/content/skeletal_writer.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>
#include <string>

namespace {

// The level gets ten skinned extras and nine plain actors; with the camera element that makes 20
// elements, the count the benchmark checks before it measures anything.
constexpr int kSkinned = 10;
constexpr int kPlain = 9;
constexpr int kFrames = 30;
constexpr float kFps = 30.0f;
// One step is one recorded frame at kFps, so the 30 frames take about 30 steps to play through.
constexpr float kStep = 1.0f / 30.0f;

// These names go both into the skeleton file and, hashed, into the part lists of the scene's
// elements, so the recorded parts and the skeleton's bones agree on names and order.
const char* const kBones[4] = {"root", "spine", "head", "arm"};

// Builds the whole test world in its constructor: content files on a temporary disc, then the
// level, its actors and finally the playing scene. The scene pointer stays null if the level fails
// to load, and the benchmark must test it before use. It is borrowed from the cinematic cache, so
// nothing here deletes it.
struct SScene {
    std::unique_ptr<CTempDisc> disc;
    CStreamingCinemat* scene = nullptr;

    SScene() {
        if (!gScratchMemory) {
            initScratchMemory();
        }
        initSkeletalSystem();
        gGameBase = gGame;
        // The benchmark library may call the benchmark function several times while it settles the
        // iteration count, and each call builds a new SScene. Clearing first keeps the classes
        // from being registered on top of the previous call's.
        gActorClassRegistry.clear();
        CEntity::initClass(&gActorClassRegistry);
        CActorBase::initClass(&gActorClassRegistry);
        CActor::initClass(&gActorClassRegistry);
        CCinematicSkeletonModel::initClass(&gActorClassRegistry);
        CPathPoint::initClass(&gActorClassRegistry);
        CinematGlobals::initClass();

        disc = std::make_unique<CTempDisc>();
        SSkeletonDesc skeleton;
        for (int i = 0; i < 4; ++i) {
            SBoneDesc b;
            b.name = kBones[i];
            // Gives parents -1, 0, 1, 0: spine and arm hang from the root, head from the spine.
            b.parent = i == 0 ? -1 : i == 3 ? 0 : i - 1;
            skeleton.bones.push_back(b);
        }
        for (const char* name : {"idle", "stand"}) {
            SAnimationDesc a;
            a.name = name;
            a.fileName = std::string(name) + ".ani";
            a.frames = 1;
            skeleton.animations.push_back(a);
            SAnimFileDesc file;
            disc->add("animations/" + a.fileName, writeAnimationFile(file));
        }
        disc->add("skeletal/extra.skb", writeSkeletonFile(skeleton));
        SSkinnedModelDesc model;
        model.skeleton = "extra.skl";
        model.boneCount = 4;
        model.parts = {{"body", 0, {-1, 0, -1, 1, 6, 1}}};
        disc->add("skeletal/extra.bfm", writeSkinnedModelFile(model));

        SCinematDesc desc;
        desc.fps = kFps;
        // The camera comes first and has no actor in the level list, so the level's actor i is
        // scene element i + 1.
        desc.elements.push_back({"camera", {}});
        CLevelFileWriter level;
        level.version(19);
        CLevelFileWriter::Pairs list;
        std::vector<std::pair<std::string, CLevelFileWriter::Pairs>> blocks;
        // Names run Extra0 to Extra9, then Mark10 to Mark18. The same string goes into the level's
        // actor list and the scene's element, which is what pairs the two.
        for (int i = 0; i < kSkinned + kPlain; ++i) {
            const bool skinned = i < kSkinned;
            const std::string name = (skinned ? "Extra" : "Mark") + std::to_string(i);
            list.push_back({name, skinned ? "CCinematicSkeletonModel" : "CPathPoint"});
            if (skinned) {
                blocks.push_back({name, {{"modelInstance", "extra.dfm"}}});
            }
            SCinematElementDesc element;
            element.name = name;
            // The skinned test in the loop condition leaves plain elements with no parts at all.
            for (int b = 0; skinned && b < 4; ++b) {
                element.parts.push_back({computeStringHashIgnoreCase(kBones[b], 0), b});
            }
            desc.elements.push_back(element);
        }
        level.block("actor-list", list).actors(blocks);
        disc->add("world/bench.lvl", level.text());
        // Element e stands at x = e and drifts 0.1 along z per frame while turning, so the
        // transforms change from frame to frame; by frame 29 it is at z = 2.9.
        for (int f = 0; f < kFrames; ++f) {
            SCinematFrameDesc frame;
            for (size_t e = 0; e < desc.elements.size(); ++e) {
                SCinematElementFrame data;
                data.zoom = 2048;
                data.root =
                    cinematTransform(CVector(float(e), 0, 0.1f * float(f)), CEulerAngles(0, 0.02f * float(f), 0));
                // The part count is taken from the element's description, so frame data and
                // description cannot disagree: four parts for an extra, none for the camera or a
                // mark, 40 in a frame.
                for (size_t b = 0; b < desc.elements[e].parts.size(); ++b) {
                    data.parts.push_back(
                        cinematTransform(CVector(0, float(b), 0), CEulerAngles(0.01f * float(f), 0, 0.01f * float(b))));
                }
                frame.elements.push_back(data);
            }
            desc.frames.push_back(frame);
        }
        disc->add("cinemats/crowd.cinemat", writeCinematFile(desc));
        // Mounted once all the files are added and before the level load, which reads from it.
        disc->mount();

        String error;
        if (!gGame->loadLevel("bench.lvl", error)) {
            std::fprintf(stderr, "level: %s\n", static_cast<const char*>(error));
            return;
        }
        // A failed set-up is printed but does not stop the run.
        for (CActor* a = gGame->getFirstActor(); a; a = a->getNextActorInSituation()) {
            CStrList warnings;
            if (!a->setupGracefully(error, warnings)) {
                std::fprintf(stderr, "%s: %s\n", a->getName(), static_cast<const char*>(error));
            }
        }
        cacheStreamingCinemat("crowd");
        cueStreamingCinemat("crowd", 0.0f);
        scene = findStreamingCinemat("crowd");
        // Alternates between waiting for the disc and polling the stream, up to four times, so
        // that the opening data is in before playback starts. Skipped when the scene was not
        // found.
        for (int i = 0; i < 4 && scene; ++i) {
            DVDHostWaitIdle();
            scene->mStream->poll();
        }
        playStreamingCinemat("crowd");
    }
    // The cinematic cache is reset while the level's actors still exist, and the level is unloaded
    // before the disc goes, since members are destroyed after this body.
    ~SScene() {
        resetStreamingCinematCache();
        gGame->unloadLevel();
    }
};

void BM_StreamedSceneFrame(benchmark::State& state) {
    SScene s;
    // A partly built scene would give a misleadingly fast time, so the run is reported as an error
    // instead.
    if (!s.scene || s.scene->mElements.mCount != 1 + kSkinned + kPlain) {
        state.SkipWithError("the scene did not come up");
        return;
    }
    // Two full rounds first, so the read-ahead holds the whole file.
    for (int i = 0; i < 2 * kFrames; ++i) {
        // Warm-up waits for the disc between advancing and applying; the timed loop below leaves
        // that wait out.
        processStreamingCinemats(kStep);
        DVDHostWaitIdle();
        applyStreamingCinemats();
        if (s.scene->mTime >= s.scene->getDuration() - kStep) {
            restartStreamingCinemat("crowd");
        }
    }
    // Restarting within one step of the end keeps the scene playing for any number of iterations.
    // The restart is inside the timing, spread over a whole pass of the scene.
    for (auto _ : state) {
        processStreamingCinemats(kStep);
        applyStreamingCinemats();
        if (s.scene->mTime >= s.scene->getDuration() - kStep) {
            restartStreamingCinemat("crowd");
        }
    }
    state.counters["elements"] = double(s.scene->mElements.mCount);
    state.counters["frameBytes"] = double(s.scene->mFrameSize);
}
BENCHMARK(BM_StreamedSceneFrame)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
