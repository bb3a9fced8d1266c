// A written level with a looping camera path whose script makes a camera and a moving platform
// follow it, run frame by frame: the path goes before its followers, every follower stands at the
// path's pose of its time, and the level's end event fires once per follower and lap.
#include "engine/game/game.h"
#include "engine/game/game_base.h"
#include "engine/game/runtime_classes.h"
#include "engine/ground/strings/strlist.h"
#include "engine/level/portal_set.h"
#include "engine/objects/paths/camera_path_actor.h"
#include "engine/objects/physobj/platform.h"
#include "engine/script/kelvo.h"
#include "engine/script/kelvo_globals.h"
#include "tests/support/spline_path_fixture.h"
#include "tests/support/temp_disc.h"
#include "tools/content/kelvo_asm.h"
#include "tools/content/level_file_writer.h"
#include "tools/content/level_set_writer.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// Actors that only stand where they are put: the camera, and the game type the frame's process
// list is built round.
class CCameraMan : public CActor {
  public:
    // Returns the static entry rather than a per-object one, so every instance shares the type the
    // registry knows.
    CEntityClassType* getClassType() const override { return &registryEntry; }
    static CEntity* create() { return new CCameraMan; }
    static CEntityClassType registryEntry;
};
// The entry ties the class name used in the level's actor-list to the factory, names CActor's
// entry as its parent and records the object size.
CEntityClassType CCameraMan::registryEntry("CCameraMan", CCameraMan::create, nullptr, 1, &CActor::registryEntry,
                                           sizeof(CCameraMan));

int theEnds = 0; // in the program image: a script word can hold its address

// A program with one function that returns at once. The test puts it on the disc as
// world/global.kelvo, next to the level's own program.
const char* const kGlobalProgram = R"K(
    .func helper "void globalHelper()"
        ret
)K";

// setupLevel: the camera and the lift follow the route; pathEnd counts the route's end events.
const char* const kLevelProgram = R"K(
    .extern N find "@CActor findActorByName(String)"
    .extern N follow "void CCameraPathActor::addFollower{@CCameraPathActor}(@CActor)"
    .extern D ends "int theEnds"
    .string route "Route"
    .string camera "Cam"
    .string lift "Lift"
    .func pathEnd "void pathEnd(@CCameraPathActor,@CActor)"
        addi @ends, @ends, one
        ret
    .func setup "void setupLevel()"
        cstr [20]
        movs [20], @route
        call #find, zero, #16
        cstr [28]
        movs [28], @camera
        call #find, zero, #24
        cstr [36]
        movs [36], @lift
        call #find, zero, #32
        mov [40], [16]
        mov [44], [24]
        call #follow, zero, #40
        mov [40], [16]
        mov [44], [32]
        call #follow, zero, #40
        ret
    .func main "void main()"
        ret
)K";

// Sets up the script machine, the class registry and a temporary disc for a full level load. A
// test adds every file to mDisc, mounts it, and only then loads through mGame.
class CameraPathLevelTest : public ::testing::Test {
  protected:
    // The script machine comes up before the globals that are set up on top of it, and the class
    // registry is refilled last.
    void SetUp() override {
        KelvoVirtualMachine::init();
        KelvoGlobals::initClass();
        GameBaseGlobals::initClass();
        // The lookup keeps the name from being exported twice when the fixture runs again in the
        // same process with the export still present.
        if (!KelvoVirtualMachine::findExport("int theEnds")) {
            KelvoVirtualMachine::exportGlobalVariable("int theEnds", &theEnds, nullptr, nullptr);
        }
        // The counter is a plain global that outlives the fixture, so it has to be zeroed for each
        // run.
        theEnds = 0;
        // The registry is shared by the whole process. It is emptied and then filled from the base
        // classes down, so a class is registered after the one it derives from.
        gActorClassRegistry.clear();
        CEntity::initClass(&gActorClassRegistry);
        CActorBase::initClass(&gActorClassRegistry);
        CActor::initClass(&gActorClassRegistry);
        registerSplinePathClasses();
        CPlatform::initClass(&gActorClassRegistry);
        registerDerivedEntityClass(&gActorClassRegistry, &CCameraMan::registryEntry);
    }
    // The level is unloaded while the script machine still runs. Threads and user programs go
    // next, and the machine is killed after them.
    void TearDown() override {
        mGame.unloadLevel();
        KelvoVirtualMachine::killAllThreads();
        KelvoVirtualMachine::unloadAllUserPrograms();
        KelvoVirtualMachine::kill();
        gPortalSet->unload();
        // mGame is destroyed with the fixture soon after this, so the global pointer is set to
        // gGame and cannot be left on a dead object.
        gGameBase = gGame;
    }
    // Assembles the source and stores the result as world/<name>.kelvo. A failed assertion returns
    // from this helper alone: the test is marked failed and no file is added.
    void addProgram(const char* name, const char* source) {
        std::string text;
        std::string err;
        ASSERT_TRUE(kelvoAssemble(name, source, text, err)) << err;
        mDisc.add(std::string("world/") + name + ".kelvo", text);
    }
    CTempDisc mDisc;
    CGame mGame;
};

// Goes the whole way from source text to running frames: programs, level set and level file are
// written to the disc, the level is loaded and its script run, and then the frames are stepped by
// hand.
TEST_F(CameraPathLevelTest, FollowersRideTheRouteFrameByFrame) {
    addProgram("global", kGlobalProgram);
    // In setupLevel each find call gets a block whose first word takes the result and whose next
    // word is the name, so the actors land in [16], [24] and [32]. Each follow call then reads
    // path and actor from [40] and [44].
    addProgram("tour", kLevelProgram);
    mDisc.add("sets/yard.bst", writeLevelSet(generatedLevel(1, 1, 100.0f, 0, 1)));
    CLevelFileWriter level;
    level.version(19).setFilename("yard");
    // These names must match the actor blocks below and, for Route, Cam and Lift, the strings the
    // script searches for.
    level.block(
        "actor-list",
        {{"Route", "CCameraPathActor"}, {"Cam", "CCameraMan"}, {"Lift", "CPlatform"}, {"Director", "CCameraMan"}});
    // A lap of two seconds: 20 ft along +x, then 20 ft along +z, round a smooth corner.
    CLevelFileWriter::SBlock route{"Route",
                                   {{"pos", "30, 2, 30"},
                                    {"loopType", "1"},
                                    {"orientInterpolation", "0"},
                                    {"onReachedEnd", "void pathEnd(@CCameraPathActor,@CActor)"}},
                                   {splinePathKeys({{{"Position", "0, 0, 0"}, {"Orient", "90, 0, 0"}},
                                                    {{"Position", "20, 0, 0"}, {"Orient", "45, 0, 0"}},
                                                    {{"Position", "20, 0, 20"}, {"focalLength", "50"}}})},
                                   {}};
    level.actorBlocks({
        route,
        {"Cam", {{"pos", "40, 1, 40"}}, {}, {}},
        {"Lift", {{"pos", "45, 1, 45"}, {"modelType", "2"}}, {}, {}},
        {"Director", {{"pos", "50, 1, 50"}}, {}, {}},
    });
    ASSERT_TRUE(level.ok()) << level.error();
    mDisc.add("world/tour.lvl", level.text());
    // Mounted only after the last file has been added.
    mDisc.mount();

    String error;
    ASSERT_TRUE(mGame.loadLevel("tour.lvl", error)) << static_cast<const char*>(error);
    CStrList errors;
    CStrList warnings;
    ASSERT_TRUE(mGame.getReady(errors, warnings)) << (errors.count() ? errors.get(0) : "");
    // The followers are attached by the script during this call, so they can be checked only after
    // it.
    ASSERT_TRUE(mGame.scriptInitializeLevel(error)) << static_cast<const char*>(error);

    auto* path = static_cast<CCameraPathActor*>(mGame.findActorByName("Route"));
    CActor* camera = mGame.findActorByName("Cam");
    auto* lift = static_cast<CPlatform*>(mGame.findActorByName("Lift"));
    CActor* director = mGame.findActorByName("Director");
    ASSERT_TRUE(path && camera && lift && director);
    ASSERT_EQ(path->getKeyCount(), 3);
    EXPECT_EQ(path->getTotalTime(), 2.0f);
    ASSERT_TRUE(path->hasFollower(camera)) << "the level script attached them";
    ASSERT_TRUE(path->hasFollower(lift));
    // One above the path's own priority of 40, which puts the path before its followers in the
    // frame.
    EXPECT_EQ(camera->processPriority, 41);
    mGame.enableCurrentGameType(director); // the process list is built round it

    const float dt = 1.0f / 30.0f;
    // 75 frames of 1/30 s make 2.5 s. The two-second lap therefore ends once for each follower,
    // and a second lap is begun but not finished.
    for (int frame = 1; frame <= 75; ++frame) {
        // Read before the frame, because a follower is placed at its current time first and
        // advanced afterwards. Its pose after the frame belongs to this older time.
        const float cameraTime = path->getFollowerTime(camera);
        const float liftTime = path->getFollowerTime(lift);
        // The process list is built from the active set, so these three calls keep this order in
        // every frame.
        mGame.buildActiveSetActorList();
        mGame.buildActorProcessList();
        mGame.processActors(dt);
        // This also holds across the end of the lap: the stored time keeps growing past 2.0 and is
        // not set back to 0.
        EXPECT_NEAR(path->getFollowerTime(camera), cameraTime + dt, 1e-4f) << frame;
        if (frame % 5 != 0) {
            continue;
        }
        // The explicit CActor* converts the platform pointer, so both pairs have the same type and
        // fit one initializer list.
        for (const auto& [actor, time] :
             {std::make_pair(camera, cameraTime), std::make_pair<CActor*>(lift, liftTime)}) {
            CameraPathSKey key;
            path->wEval(time, &key);
            EXPECT_NEAR((actor->pos - key.position).length(), 0.0f, 1e-4f) << frame << " " << actor->getName();
            EXPECT_NEAR(actor->orient.heading, key.orient.heading, 1e-4f) << frame << " " << actor->getName();
        }
        // Frame 15 shows the pose of time 14/30 s. At 20 ft a second that is about 9.33 ft past x
        // = 30, and the tolerance of half a foot leaves room for the smoothed corner.
        if (frame == 15) {
            // Half way along the first leg, turning from 90 towards 45 degrees.
            EXPECT_NEAR(camera->pos.x, 30.0f + 10.0f * (14.0f / 15.0f), 0.5f);
            EXPECT_LT(camera->orient.heading, 90.0f * 3.14159265f / 180.0f);
        }
    }
    EXPECT_EQ(theEnds, 2) << "one lap ended for each follower";
    CameraPathSKey last;
    // Just short of the lap's end, where the value is almost wholly that of the last key.
    path->wEval(1.999f, &last);
    EXPECT_NEAR(last.focalLength, 50.0f, 0.1f);
}

} // namespace
