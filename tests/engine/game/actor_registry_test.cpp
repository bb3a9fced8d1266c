// The game object's actor registry: unique names, the name index and wildcard search, the
// recycler, the frame's lists and their limits, the process list's nearby characters, heroes
// and enabling.
#include "engine/actors/actor.h"
#include "engine/actors/entity_class_registry.h"
#include "engine/actors/trigger.h"
#include "engine/characters/ai/actor_group.h"
#include "engine/characters/character_classes.h"
#include "engine/environment/water_actor.h"
#include "engine/environment/wind.h"
#include "engine/game/game.h"
#include "engine/ground/diagnostics/profile.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/level/portal_set.h"
#include "engine/scene/display_list.h"
#include "engine/scene/game_view.h"
#include "tests/support/mini3d_camera_guard.h"
#include "tests/support/report_capture.h"
#include "tests/support/temp_disc.h"
#include "tools/content/level_set_writer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// An actor of a chosen class record that counts what the registry asks of it.
class CRegistryActor : public CActor {
  public:
    // The name is cut to fit the actor's own array. The class record is only pointed to and must
    // outlive the actor; without one, getClassType falls back to CActor's.
    explicit CRegistryActor(const char* actorName, CEntityClassType* type = nullptr) : mType(type) {
        std::snprintf(name, sizeof(name), "%s", actorName);
    }
    CEntityClassType* getClassType() const override { return mType ? mType : CActor::getClassType(); }
    // The override counts the call and passes it on, so the actor still behaves as a plain CActor.
    // The two overrides below work the same way.
    void onEnabled(bool on) override {
        ++mEnabledCalls;
        CActor::onEnabled(on);
    }
    void startProcessing() override {
        ++mStarts;
        CActor::startProcessing();
    }
    void stopProcessing(EStopProcessingReason reason) override {
        mLastStopReason = reason;
        CActor::stopProcessing(reason);
    }
    CEntityClassType* mType;
    int mEnabledCalls = 0;
    int mStarts = 0;
    // It holds -1 until the first stop, so a test can tell "never stopped" from any reason it
    // compares with.
    int mLastStopReason = -1;
};

// The using declarations make these members public, so the tests can run single steps of the frame
// and look at the changed mark directly.
class CRegistryGame : public CGame {
  public:
    using CGameBase::buildActorProcessList;
    using CGameBase::buildSetActorList;
    using CGameBase::mActorListChanged;
};

class ActorRegistryTest : public ::testing::Test {
  protected:
    void TearDown() override {
        // Deleting an actor takes it off the game's list, so each pass meets a new first actor and
        // the loop ends at null. This has to happen while mGame still exists, as it does here.
        while (CActor* actor = mGame.getFirstActor()) {
            delete actor;
        }
        // These globals may still point at the actors just deleted, and gGameBase must not go on
        // naming mGame once the fixture is gone. Left as they are, they would carry dangling
        // pointers into the next test.
        gHeroList[0] = gHeroList[1] = nullptr;
        gHeroCount = 0;
        CurrentGameTypeActor = Current2ndPlayerGameTypeActor = nullptr;
        gGameBase = gGame;
    }
    // The list stands in for ownership: TearDown deletes whatever is still on it. A test that
    // takes an actor off the list has to delete it itself.
    CRegistryActor* add(const char* actorName, CEntityClassType* type = nullptr) {
        auto* actor = new CRegistryActor(actorName, type);
        mGame.addActorToList(actor);
        return actor;
    }
    // A row of six rooms 100 ft wide along x, with the tower, the current game type, filed in
    // the first.
    CRegistryActor* loadRowOfRooms(CTempDisc& disc) {
        disc.add("sets/set.bst", writeLevelSet(generatedLevel(6, 1, 100.0f, 0, 1)));
        disc.mount();
        String error;
        CStrList messages;
        // An ASSERT needs a function that returns void, so a failed load is only recorded here and
        // the callers stop on isLoaded() themselves.
        EXPECT_TRUE(gPortalSet->load("set", error, messages)) << static_cast<const char*>(error);
        CRegistryActor* tower = add("tower");
        // The tower is filed in room 0 by hand, whatever its position is.
        tower->bspRoomCount = 1;
        tower->bspRooms[0] = 0;
        // The caller has to undo both steps at its end, with disableCurrentGameType for the tower
        // and unload for the portal set.
        mGame.enableCurrentGameType(tower);
        return tower;
    }
    CRegistryGame mGame;
};

TEST_F(ActorRegistryTest, UniqueNamesTakeTheNextNumberAndFitIn31Characters) {
    // The next number follows the highest one in use, so 0, 3 and 7 lead to Spinner8 and the gaps
    // are not filled.
    add("Spinner0");
    add("Spinner7");
    add("spinner3");
    // This name is 31 characters long, thirty times "a" and a 9. The base a30b is cut to the same
    // thirty letters, so its next number is 10. Two digits no longer fit behind thirty letters,
    // and the base shrinks to 29 for 29 + 2 = 31.
    const std::string a30(30, 'a');
    add((a30 + "9").c_str());
    // The case table keeps only a pointer to this text, so the string must live as long as the
    // table.
    const std::string a30b = a30 + "b";
    struct Case {
        const char* base;
        std::string expected;
    } cases[] = {
        {"Spinner", "Spinner8"},
        {"Lamp", "Lamp0"},
        {"abcdefghijklmnopqrstuvwxyzABCDE", "abcdefghijklmnopqrstuvwxyzABCD0"}, // 31 cut to 30
        {a30b.c_str(), std::string(29, 'a') + "10"},                            // "a"x30 + "10" would be 32 long
    };
    for (const Case& c : cases) {
        // Room for 31 characters and the terminating zero.
        char out[32];
        mGame.makeUniqueActorName(out, c.base);
        EXPECT_EQ(std::string(out), c.expected) << c.base;
    }
}

TEST_F(ActorRegistryTest, NameIndexFollowsEveryChangeOfTheList) {
    CRegistryActor* door = add("Door");
    add("gate");
    // The search ignores case but needs the whole name, so "Doo" below finds nothing.
    EXPECT_EQ(mGame.findActorByName("DOOR"), door);
    EXPECT_EQ(mGame.findActorByName("Doo"), nullptr);
    // The index has already been searched by now, so this shows that an actor added later is found
    // too, and one that sorts before the others at that.
    CRegistryActor* late = add("Apple");
    EXPECT_EQ(mGame.findActorByName("apple"), late);
    // An actor that deletes itself leaves the index: the search must not meet it again.
    delete late;
    EXPECT_EQ(mGame.findActorByName("apple"), nullptr);
    // Removal only unlinks the actor. It stays alive and must be deleted here, since TearDown no
    // longer reaches it.
    mGame.removeActorFromList(door);
    EXPECT_EQ(mGame.findActorByName("door"), nullptr);
    delete door;
    // The capture has to start before the twins are added, so that the warning is caught whether
    // it comes with the add or with the search.
    CReportCapture capture;
    add("twin");
    add("TWIN");
    // With two equal names it is left open which one is found; the search only has to return one
    // of them.
    EXPECT_NE(mGame.findActorByName("twin"), nullptr);
    EXPECT_NE(capture.text().find("**WARNING** Duplicate actor name: "), std::string::npos);
}

TEST_F(ActorRegistryTest, WildcardSearchStartsAtTheFixedPrefix) {
    CRegistryActor* door1 = add("DOOR1");
    CRegistryActor* doorB = add("door_b");
    add("Doo");
    add("Window");
    add("trapDoor");
    CActorGroup group;
    // DOOR1 and door_b match, whatever their case. "Doo" is shorter than the fixed part, and
    // trapDoor holds it only at its end.
    EXPECT_EQ(mGame.findActorsByWildcard(&group, "Door*"), 2);
    EXPECT_EQ(group.mCount, 2);
    EXPECT_GE(group.find(door1), 0);
    EXPECT_GE(group.find(doorB), 0);

    CActorGroup dirGroup;
    // The part up to the backslash plays no role in the match, and '?' stands for the underscore
    // of door_b.
    EXPECT_EQ(mGame.findActorsByWildcard(&dirGroup, "level\\door?b"), 1);
    EXPECT_EQ(dirGroup.get(0), doorB);

    CReportCapture capture;
    CActorGroup none;
    // A pattern without a fixed prefix gives the search no place to start. It is refused with a
    // report and an empty group, although trapDoor would fit the pattern.
    EXPECT_EQ(mGame.findActorsByWildcard(&none, "*Door"), 0);
    EXPECT_EQ(none.mCount, 0);
    EXPECT_NE(capture.text().find("**ERROR** An actor name wildcard can't begin with a wildcard: '*Door'\n"),
              std::string::npos);
}

TEST_F(ActorRegistryTest, RecyclerParksTransientActorsAndHandsThemOutByClass) {
    CRegistryActor* kept = add("kept");
    CRegistryActor* spark = add("spark", &CTrigger::registryEntry);
    // The recycler is asked by class name, so both classes must be known to the registry. The
    // registry is global and may already hold them, hence the lookup before each registration.
    for (CEntityClassType* type : {&CActor::registryEntry, &CTrigger::registryEntry}) {
        if (!gActorClassRegistry.findByClassName(type->className)) {
            gActorClassRegistry.registerEntityClassType(type);
        }
    }
    mGame.addActorToTransientRecycler(kept); // not transient: stays
    EXPECT_EQ(mGame.findActorByName("kept"), kept);
    // The flag is what lets the recycler take an actor; the call for "kept" above had no effect
    // without it.
    spark->actorFlags |= kActorFlag_Transient;
    mGame.addActorToTransientRecycler(spark);
    // A parked actor is off the list and can no longer be found by name.
    EXPECT_EQ(mGame.findActorByName("spark"), nullptr);
    EXPECT_EQ(mGame.getActorFromTransientRecycler("CSpinnerThatDoesNotExist"), nullptr);
    EXPECT_EQ(mGame.getActorFromTransientRecycler("CActor"), nullptr); // another class
    EXPECT_EQ(mGame.getActorFromTransientRecycler("CTrigger"), spark);
    // Handing the actor out puts it back on the list under its old name, which also brings it
    // within reach of TearDown again. The recycler is then empty, so a second request for the
    // class returns null.
    EXPECT_EQ(mGame.findActorByName("spark"), spark);
    EXPECT_EQ(mGame.getActorFromTransientRecycler("CTrigger"), nullptr);
}

TEST_F(ActorRegistryTest, EnablingMarksTheListAndCallsOnlyOnAChange) {
    CRegistryActor* a = add("a");
    CRegistryActor* b = add("b");
    // Without the draw flag b still counts as a set actor but not as a drawn one, which gives 2
    // and 1 below.
    b->actorFlags &= ~kActorFlag_Draws;
    mGame.buildActiveSetActorList();
    EXPECT_EQ(mGame.getSetActorCount(), 2);
    EXPECT_EQ(mGame.getDrawnActorCount(), 1);
    mGame.enableActor(a, true); // already enabled
    EXPECT_EQ(a->mEnabledCalls, 0);
    // The build above cleared the mark, and a call that changes nothing must not set it again, or
    // the lists would be rebuilt for no reason.
    EXPECT_FALSE(mGame.mActorListChanged);
    mGame.enableActor(a, false);
    EXPECT_EQ(a->mEnabledCalls, 1);
    mGame.enableActor(a, false); // disabled already
    EXPECT_EQ(a->mEnabledCalls, 1);
    // Disabling a takes effect in the lists only with this rebuild. Only b remains, and as it does
    // not draw, the drawn count falls to 0.
    mGame.buildActiveSetActorList();
    ASSERT_EQ(mGame.getSetActorCount(), 1);
    EXPECT_EQ(mGame.getSetActor(0), b);
    EXPECT_EQ(mGame.getDrawnActorCount(), 0);
}

TEST_F(ActorRegistryTest, SectionEnablingFindsTheSectionByName) {
    std::snprintf(CGameBase::levelSections[0], 64, "east");
    std::snprintf(CGameBase::levelSections[1], 64, "West");
    CRegistryActor* inWest = add("w");
    // An actor's section number is one above the index in levelSections, so 2 means "West" at
    // index 1.
    inWest->levelSection = 2;
    CRegistryActor* inEast = add("e");
    inEast->levelSection = 1;
    CReportCapture capture;
    mGame.enableActorsInLevelSection("WEST", false);
    EXPECT_FALSE(inWest->isEnabled());
    EXPECT_TRUE(inEast->isEnabled());
    // An unknown section name must leave the actors of all sections as they are.
    mGame.enableActorsInLevelSection("north", false);
    EXPECT_TRUE(inEast->isEnabled());
    EXPECT_NE(capture.text().find("1\n"), std::string::npos);
}

TEST_F(ActorRegistryTest, HeroesFillSlotsAndTheClosestSkipsAnEmptyOne) {
    CRegistryActor* a = add("a");
    CRegistryActor* b = add("b");
    a->pos = CVector(10.0f, 0.0f, 0.0f);
    EXPECT_TRUE(mGame.setHero(a, 1));
    // The count is the highest slot in use plus one, not the number of heroes. Slot 0 is empty
    // here, so code that walks the list up to gHeroCount must expect null entries.
    EXPECT_EQ(gHeroCount, 2);
    EXPECT_EQ(gHeroList[0], nullptr);
    EXPECT_EQ(mGame.getClosestHero(CVector(0.0f, 0.0f, 0.0f)), a);
    EXPECT_TRUE(mGame.isHero(a));
    EXPECT_FALSE(mGame.isHero(nullptr));
    // Hero 0 named after hero 1 keeps hero 1.
    EXPECT_TRUE(mGame.setHero(b, 0));
    EXPECT_EQ(gHeroList[0], b);
    EXPECT_EQ(gHeroList[1], a);
    CRegistryActor* c = add("c");
    // A slot of -1 asks for the first free one. Both are taken, so the call fails and the list
    // stays unchanged.
    EXPECT_FALSE(mGame.setHero(c, -1)); // two heroes listed
    mGame.removeHero(a);
    mGame.removeHero(b);
    EXPECT_EQ(gHeroCount, 0);
    // With both slots empty again, the order of the calls decides: b takes slot 0 and a takes slot
    // 1.
    EXPECT_TRUE(mGame.setHero(b, -1));
    EXPECT_TRUE(mGame.setHero(a, -1));
    EXPECT_EQ(gHeroList[0], b);
    EXPECT_EQ(gHeroList[1], a);
    b->pos = CVector(100.0f, 0.0f, 0.0f);
    // Seen from x = 90, b is 10 away and a, still at x = 10, is 80 away.
    EXPECT_EQ(mGame.getClosestHero(CVector(90.0f, 0.0f, 0.0f)), b);
    EXPECT_EQ(mGame.getClosestHero(CVector(1e6f, 0.0f, 0.0f)), nullptr); // beyond any hero
}

TEST_F(ActorRegistryTest, NearestTwentyFourCharactersRunFirst) {
    // The tower stands in the first room of the row, "far" in the last.
    CTempDisc disc;
    CRegistryActor* tower = loadRowOfRooms(disc);
    ASSERT_TRUE(gPortalSet->isLoaded());
    CRegistryActor* hero = add("hero", &CCharacter::registryEntry);
    mGame.setHero(hero, 0);
    std::vector<CRegistryActor*> people;
    // Added farthest first, so the farthest takes a slot before the nearer ones push it out.
    for (int i = 25; i >= 1; --i) {
        char n[16];
        std::snprintf(n, sizeof(n), "person%d", i);
        CRegistryActor* person = add(n, &CCharacter::registryEntry);
        person->pos = CVector(float(i), 0.0f, 0.0f);
        person->bspRoomCount = 1;
        person->bspRooms[0] = 0;
        // The flag marks the person as already running, so being dropped shows up as a stop with a
        // reason and a cleared flag.
        person->actorFlags |= kActorFlag_Processes;
        people.push_back(person);
    }
    CRegistryActor* prop = add("prop");
    prop->bspRoomCount = 1;
    prop->bspRooms[0] = 0;
    // The lower number sorts first, which puts the prop ahead of the tower although it was added
    // later.
    prop->processPriority = -5;
    CRegistryActor* far = add("far");
    // Filed five rooms away, beyond its process radius.
    far->pos = far->wBoundsCenter = CVector(550.0f, 1.0f, 50.0f);
    // Here the portal set finds the room from the position: rooms are 100 wide, so x = 550 lies in
    // room 5.
    gPortalSet->putActorIntoBsp(far);
    ASSERT_EQ(far->bspRoomCount, 1);
    ASSERT_EQ(far->bspRooms[0], 5);
    far->actorFlags |= kActorFlag_Processes;
    // The process list is built from the set list, so this order matters.
    mGame.buildActiveSetActorList();
    mGame.buildActorProcessList();

    // The list holds the 24 nearest people, the prop and the tower. Left out are person25, the
    // hero and "far".
    ASSERT_EQ(mGame.getActorProcessCount(), 24 + 2);
    for (int i = 0; i < 24; ++i) {
        const CActor* person = mGame.getActorProcessListEntry(i);
        // A result of 0 from rfind with start 0 means that the name begins with "person". The
        // order among the 24 is not checked.
        EXPECT_EQ(std::string(person->name).rfind("person", 0), 0u);
        EXPECT_NE(person, people[0]) << "the farthest must not be among the nearby";
    }
    EXPECT_EQ(people[0]->mLastStopReason, int(eStopProcessingOutOfRange));
    EXPECT_FALSE(people[0]->actorFlags & kActorFlag_Processes);
    EXPECT_EQ(mGame.getActorProcessListEntry(24), prop); // sorted by priority before the tower
    EXPECT_EQ(mGame.getActorProcessListEntry(25), tower);
    EXPECT_EQ(far->mLastStopReason, int(eStopProcessingOutOfRange));
    EXPECT_EQ(hero->mStarts, 0); // outside two-player mode a hero is not processed here
    mGame.disableCurrentGameType(tower);
    EXPECT_EQ(mGame.getCurrentGameTypeActor(), nullptr);
    gPortalSet->unload();
}

// What the game view shows is simulated however far it lies from the game type: the view's
// rooms of its last frame count as distance 0.
TEST_F(ActorRegistryTest, RoomsTheGameViewSeesAreSimulated) {
    CTempDisc disc;
    CRegistryActor* tower = loadRowOfRooms(disc);
    ASSERT_TRUE(gPortalSet->isLoaded());
    CRegistryActor* far = add("far");
    far->pos = far->wBoundsCenter = CVector(550.0f, 1.0f, 50.0f);
    gPortalSet->putActorIntoBsp(far);
    ASSERT_EQ(far->bspRooms[0], 5);
    mGame.buildActiveSetActorList();

    // The game view stands in room 4 and looks along +x into room 5, then back the other way.
    CMini3DCameraGuard camera;
    // The view is a global shared with other tests, so everything changed on it is saved here and
    // put back after the loop.
    CGameView& view = *gGameViewList[0];
    const CVector savedPos = view.mPos;
    const CEulerAngles savedOrient = view.mOrient;
    const bool savedPortals = view.mRenderOptions.usePortalVisibility;
    float savedWindow[4];
    std::copy(view.mWindow, view.mWindow + 4, savedWindow);
    view.setWindow(0, 0, 640, 480);
    view.mRenderOptions.usePortalVisibility = false; // every room the frustum meets
    // x = 450 is the middle of room 4, and "far" stands 100 further along x in room 5.
    view.mPos = view.mVisPos = CVector(450.0f, 6.0f, 50.0f);
    const float quarterTurn = 1.5707964f;
    bool processed[2] = {false, false};
    for (int turned = 0; turned < 2; ++turned) {
        view.mOrient = CEulerAngles(0.0f, turned ? -quarterTurn : quarterTurn, 0.0f);
        CDisplayList list;
        view.createDisplayList(list);
        // Drawing gives the view a last frame, from which buildActorProcessList takes the rooms in
        // sight. Without it the new orientation would have no effect on the list.
        view.renderDisplayList(list);
        // The running flag and the reason are set afresh for each pass, so the stop expected in
        // the second pass cannot be left over from the first.
        far->actorFlags |= kActorFlag_Processes;
        far->mLastStopReason = -1;
        mGame.buildActorProcessList();
        for (int i = 0; i < mGame.getActorProcessCount(); ++i) {
            processed[turned] = processed[turned] || mGame.getActorProcessListEntry(i) == far;
        }
        if (turned) {
            EXPECT_EQ(far->mLastStopReason, int(eStopProcessingOutOfRange));
        }
    }
    // The count is cleared because the rooms it refers to go away with the unload below, and a
    // later test must not find them still in view.
    view.mVisibleRoomCount = 0;
    view.mPos = view.mVisPos = savedPos;
    view.mOrient = savedOrient;
    view.mRenderOptions.usePortalVisibility = savedPortals;
    view.setWindow(savedWindow[0], savedWindow[1], savedWindow[2], savedWindow[3]);
    EXPECT_TRUE(processed[0]) << "room 5 is in view";
    EXPECT_FALSE(processed[1]) << "the view turned away: room 5 is five rooms from the tower";
    mGame.disableCurrentGameType(tower);
    gPortalSet->unload();
}

TEST_F(ActorRegistryTest, CapacitiesAreFatalStops) {
    struct Case {
        CEntityClassType* type;
        int count;
        const char* message;
    } cases[] = {
        {&CWaterActorBase::registryEntry, 801, "Too many water actors in the set\\."},
        {&CWindActor::registryEntry, 65, "Too many wind actors in the set\\."},
    };
    // Each case runs in a child process, so the actors it adds never reach this process's mGame
    // and the next case starts with an empty list. The messages are patterns, hence the escaped
    // dots and brackets.
    for (const Case& c : cases) {
        EXPECT_EXIT(
            {
                for (int i = 0; i < c.count; ++i) {
                    char n[16];
                    std::snprintf(n, sizeof(n), "x%d", i);
                    add(n, c.type);
                }
                mGame.buildActiveSetActorList();
            },
            ::testing::ExitedWithCode(1), c.message);
    }
    EXPECT_EXIT(
        {
            for (int i = 0; i < 7001; ++i) {
                char n[16];
                std::snprintf(n, sizeof(n), "x%d", i);
                add(n);
            }
            mGame.findActorByName("x0");
        },
        ::testing::ExitedWithCode(1), "Too many actors in situation \\(max is 7000\\)");
}

// A plain TEST is enough, since the tags must be on the global list without a game object and
// without any of the operations being run here.
TEST(ActorRegistryProfiling, TheGameObjectsTimedOperationsHaveTheirTags) {
    const char* const names[] = {
        "CGameBase_findActorByName",
        "CGameBase_findActorsByWildcard",
        "CGameBase_buildActiveSetActorList",
        "CGameBase_loadScript",
        "CGameBase_exportGlobalsForScript",
        "CGameBase_getReady",
        "CGameBase_processScript",
        "CGameBase_gameLoopStart",
        "CGameBase_gameLoopGo",
        "CGameBase_computeFrameTime",
        "CGameBase_buildCharacterList",
        "CGameBase_buildActorProcessList",
        "CGameBase_buildActorProcessList_computeSimDistances",
        "CGameBase_processActorProcessList",
        "CGameBase_processNetworkSynchronization",
        "CGameBase_buildActorProcessList_sort",
        "CGameBase_getWaterHeight",
        "CGameBase_checkIfInFluid",
        "CGameBase_processCollisionNotify",
        "CGameBase_simBeginFrame",
    };
    for (const char* name : names) {
        int found = 0;
        for (const ProfileTag* tag = profileTagListFirst; tag; tag = tag->mNext) {
            // The comparison adds 1 for each tag of that name. A total of 0 means the tag is
            // missing, and 2 or more that it is listed twice.
            found += std::strcmp(tag->mName, name) == 0;
        }
        EXPECT_EQ(found, 1) << name;
    }
}

} // namespace
