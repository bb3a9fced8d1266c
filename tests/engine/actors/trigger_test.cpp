// Triggers: position codes of boxes and cylinders, the events of actors crossing a flow trigger,
// one-shot triggers, on-event periods, damage triggers, the candidate list and set-up failures.
#include "engine/actors/actor.h"
#include "engine/actors/trigger.h"
#include "engine/characters/character_classes.h"
#include "engine/game/game.h"
#include "engine/game/game_base.h"
#include "engine/ground/memory/address_word.h"
#include "engine/ground/memory/scratch_memory.h"
#include "engine/ground/strings/strlist.h"
#include "engine/render/mini3d.h"
#include "engine/scene/display_list.h"
#include "engine/scene/game_view.h"
#include "engine/scene/scene_classes.h"
#include "engine/script/kelvo.h"
#include "engine/script/kelvo_globals.h"
#include "engine/script/kelvo_native.h"
#include "tests/engine/actors/entity_test_classes.h"
#include "tools/content/kelvo_asm.h"

#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// Every event lands here as "<event>:<actor name or ->".
std::vector<std::string> theEvents;

// The argument block holds two 32-bit words in signature order: the trigger in word 0, the actor
// in word 1. The actor word has to go through wordToPointer to become a usable pointer, and it may
// be null for events raised without an actor.
void logEvent(const char* event, void* block) {
    uint32_t words[2];
    std::memcpy(words, block, sizeof(words));
    CActor* actor = wordToPointer<CActor>(words[1]);
    theEvents.push_back(std::string(event) + ":" + (actor ? actor->getName() : "-"));
}
// A native receives only its argument block, not the name it was called by, so each event gets its
// own function just to supply the label.
void onEnter(void* b) {
    logEvent("enter", b);
}
void onInside(void* b) {
    logEvent("inside", b);
}
void onLeave(void* b) {
    logEvent("leave", b);
}
void onEnterUp(void* b) {
    logEvent("enterUp", b);
}
void onEnterDown(void* b) {
    logEvent("enterDown", b);
}
void onLeaveUp(void* b) {
    logEvent("leaveUp", b);
}
void onLeaveDown(void* b) {
    logEvent("leaveDown", b);
}
// Tests bind this to onEvent, which is raised without an actor, so its log entry reads "active:-".
void onActive(void* b) {
    logEvent("active", b);
}

// A character for the hero filters and the focus tests.
class CTestHero : public CCharacter {
  public:
    CEntityClassType* getClassType() const override { return &registryEntry; }
    // Plain fields stand behind the state queries, so a test can make the hero dead or limp by
    // assignment, without running any character logic.
    int getDeadState() override { return mDead; }
    bool isSoftBodyActive() override { return mRagdoll; }
    static CEntityClassType registryEntry;
    int mDead = 0;
    bool mRagdoll = false;
};
// No create function is given, unlike CWalker's entry, so tests build this class with new.
CEntityClassType CTestHero::registryEntry("CTestHero", nullptr, nullptr, 1, &CCharacter::registryEntry,
                                          sizeof(CTestHero));

// The renderer looking from (0, 1, 0) down +z, one hero followed by one game view; all put back.
class CFocusStage {
  public:
    // The initializers read the old counts and first list entries before the body overwrites them.
    // Only slot 0 of each list is replaced, which is enough because both counts are set to 1.
    CFocusStage(CActor* hero) : mHeroCount(gHeroCount), mHero0(gHeroList[0]), mViewCount(gGameViewCount) {
        mViewPos = CMini3D::getViewPosition();
        CMini3D::getViewOrientation(&mViewOrient);
        mZoomY = CMini3D::zoomY;
        mZoomX = CMini3D::zoomX;
        CMini3D::setViewPosition(CVector(0.0f, 1.0f, 0.0f));
        CMini3D::setViewOrientation(kMatrixIdentity);
        CMini3D::setZoomValues(1.0f, 1.0f);
        CMini3D::setOrigin(CVector(0.0f, 0.0f, 0.0f));
        mView0 = gGameViewList[0];
        gHeroList[0] = hero;
        gHeroCount = 1;
        view.reset(hero);
        gGameViewList[0] = &view;
        gGameViewCount = 1;
    }
    // The lists must stop pointing at the hero and at the member view here, because the view dies
    // with this object and the hero is deleted later by the fixture.
    ~CFocusStage() {
        gHeroList[0] = mHero0;
        gHeroCount = mHeroCount;
        gGameViewList[0] = mView0;
        gGameViewCount = mViewCount;
        CMini3D::setViewPosition(mViewPos);
        CMini3D::setViewOrientation(mViewOrient);
        CMini3D::setZoomValues(mZoomX, mZoomY);
        CMini3D::setOrigin(CVector(0.0f, 0.0f, 0.0f));
    }
    CGameView view;
    CDisplayList list;

  private:
    int mHeroCount;
    CActor* mHero0;
    int mViewCount;
    CGameView* mView0;
    CVector mViewPos;
    CMatrix mViewOrient;
    float mZoomX, mZoomY;
};

// With default settings a trigger stands at the origin: x from -5 to 5, y from 0 to 10 and z about
// 4.5 either way. The positions in the tests below are chosen against that box, so a changed
// default size or shape would shift many expectations at once.
class TriggerTest : public ::testing::Test {
  protected:
    // The machine has to be up before the natives are exported to it, and both must be ready
    // before a test sets up a trigger that names them in an event.
    void SetUp() override {
        KelvoVirtualMachine::init();
        KelvoGlobals::initClass();
        registerTestClasses();
        gGameBase = gGame;
        if (!gScratchMemory) {
            initScratchMemory(); // the box kernel takes its local query from it
        }
        // Parameter names are part of these signatures, yet the tests bind events with "void
        // tEnter(@CTrigger,@CActor)". Matching therefore depends on the name and the types, not on
        // parameter names or spacing.
        const SKelvoNativeEntry natives[] = {
            {"void tEnter(@CTrigger t, @CActor a)", onEnter},
            {"void tInside(@CTrigger t, @CActor a)", onInside},
            {"void tLeave(@CTrigger t, @CActor a)", onLeave},
            {"void tEnterUp(@CTrigger t, @CActor a)", onEnterUp},
            {"void tEnterDown(@CTrigger t, @CActor a)", onEnterDown},
            {"void tLeaveUp(@CTrigger t, @CActor a)", onLeaveUp},
            {"void tLeaveDown(@CTrigger t, @CActor a)", onLeaveDown},
            {"void tActive(@CTrigger t, @CActor a)", onActive},
        };
        kelvoExportNatives(nullptr, natives);
        // The log is shared by the whole program, so entries from an earlier test would otherwise
        // appear in this one.
        theEvents.clear();
    }
    // Actors go before the machine is shut down, so triggers that still hold event bindings are
    // destroyed while it exists.
    void TearDown() override {
        for (CActor* a : mActors) {
            deleteActor(a);
        }
        KelvoVirtualMachine::kill();
    }
    // Set-up gathers a trigger's candidates from the game's actors, so a prop meant to raise
    // events must be added before setupOrFail is called. The fixture deletes the prop at the end
    // of the test.
    CActor* addProp(const char* name, const CVector& at) {
        CTestProp* p = new CTestProp;
        std::strcpy(p->name, name);
        p->setPos(&at, nullptr);
        gGame->addActorToList(p);
        mActors.push_back(p);
        return p;
    }
    // Each trigger is called "gate" and admits CTestProp until a test says otherwise. It is not
    // set up yet, so a test can still change its fields and events before calling setupOrFail.
    CTrigger* addTrigger(int type) {
        CTrigger* t = new CTrigger;
        std::strcpy(t->name, "gate");
        t->activationType = type;
        t->allowedActorClasses = "CTestProp";
        gGame->addActorToList(t);
        mActors.push_back(t);
        return t;
    }
    // Sets the trigger up, expecting success; the warnings one per line.
    static std::string setupOrFail(CTrigger* t) {
        // EXPECT is used because gtest's ASSERT macros return without a value and so cannot be
        // used in a function returning a string. After a failed set-up the test carries on with
        // the failure recorded.
        String error;
        CStrList warnings;
        EXPECT_TRUE(t->setupGracefully(error, warnings)) << error;
        std::string all;
        for (int i = 0; i < warnings.count(); ++i) {
            all += warnings.get(i);
            all += "\n";
        }
        return all;
    }
    // Everything listed here is deleted in TearDown, so a test that deletes an actor itself must
    // also take it out of this list.
    std::vector<CActor*> mActors;
};

// codePoint gives 0 for a point inside. Outside, it gives 1 or -1 by the side of local x = 0 the
// point is on, even when it missed in height: (0, -0.02, 0) gives 1 and (-3, 10.02, 0) gives -1.
// For the cylinder, with half axes of 5 and 4.5, (-3.6, 3.2) sums to 0.518 + 0.506 = 1.024, just
// over 1, so it is outside on the negative side.
TEST_F(TriggerTest, PositionCodesOfBoxesAndCylinders) {
    CTrigger* box = addTrigger(CTrigger::eActivationContainsActor);
    CTrigger* cylinder = addTrigger(CTrigger::eActivationContainsActor);
    cylinder->shape = CTrigger::eShapeCylinder;
    const struct {
        CVector point;
        int box;
        int cylinder;
    } cases[] = {
        {CVector(4.9f, 0.0f, 4.4f), 0, 1},     // a box corner lies outside the ellipse
        {CVector(5.1f, 0.0f, 0.0f), 1, 1},     // past +x
        {CVector(-5.1f, 5.0f, 0.0f), -1, -1},  // past -x
        {CVector(0.0f, -0.02f, 0.0f), 1, 1},   // below the floor's slack
        {CVector(-1.0f, -0.005f, 0.0f), 0, 0}, // within the slack
        {CVector(0.0f, 10.005f, 0.0f), 0, 0},  {CVector(-3.0f, 10.02f, 0.0f), -1, -1},
        {CVector(0.0f, 5.0f, 4.49f), 0, 0}, // on the ellipse's minor axis
        {CVector(-3.6f, 1.0f, 3.2f), 0, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(box->codePoint(c.point), c.box) << c.point.x << "," << c.point.y << "," << c.point.z;
        EXPECT_EQ(cylinder->codePoint(c.point), c.cylinder) << c.point.x << "," << c.point.y << "," << c.point.z;
    }
    // Moved and turned a quarter about y, local +x points along world -z.
    CEulerAngles quarter(0.0f, 1.5707964f, 0.0f);
    // The world x offset of the first turned point is about 0, so a code of 1 can only come from
    // its local x of 5.2. This shows that the side is judged in the trigger's own frame.
    // bodyMatrix must already reflect the turn when the points are computed from it.
    const CVector at(100.0f, 0.0f, 0.0f);
    box->setPosEulerAngles(&at, &quarter);
    const CVector localPlusX = at + box->bodyMatrix.xformB2I(CVector(5.2f, 1.0f, 0.0f));
    EXPECT_EQ(box->codePoint(localPlusX), 1);
    EXPECT_EQ(box->codePoint(at + box->bodyMatrix.xformB2I(CVector(0.0f, 1.0f, 4.4f))), 0);
    EXPECT_EQ(box->codePoint(at + box->bodyMatrix.xformB2I(CVector(-5.2f, 1.0f, 0.0f))), -1);
}

TEST_F(TriggerTest, CrossingAFlowTriggerAgainstTheFlow) {
    CTrigger* t = addTrigger(CTrigger::eActivationFlow);
    t->actorEnterEvent.setData("void tEnter(@CTrigger,@CActor)");
    t->actorInsideEvent.setData("void tInside(@CTrigger,@CActor)");
    t->actorLeaveEvent.setData("void tLeave(@CTrigger,@CActor)");
    // The trailing spaces and semicolon are deliberate: the expected "enterUp" entry shows that
    // such a tail does not stop the event from binding.
    t->actorEnterUpStreamEvent.setData("void tEnterUp(@CTrigger,@CActor)  ; ");
    t->actorEnterDownStreamEvent.setData("void tEnterDown(@CTrigger,@CActor)");
    t->actorLeaveUpStreamEvent.setData("void tLeaveUp(@CTrigger,@CActor)");
    t->actorLeaveDownStreamEvent.setData("void tLeaveDown(@CTrigger,@CActor)");
    CActor* walker = addProp("walker", CVector(8.0f, 0.0f, 0.0f));
    setupOrFail(t);
    // The walker stands at 8, 6, 4 and so on to -8. It is inside at 4, 2, 0, -2 and -4, which
    // gives five inside events, the first in the same frame as the enter event. Moving from the
    // side coded 1 to the side coded -1 counts as up stream.
    for (float x = 8.0f; x >= -8.0f; x -= 2.0f) {
        const CVector p(x, 0.0f, 1.0f);
        walker->setPos(&p, nullptr);
        t->processAutonomy(1.0f / 30.0f);
    }
    // Order matters here: the direction event comes before the plain enter or leave event. The
    // last position, -8, adds nothing because the walker had already left at -6.
    const std::vector<std::string> expected = {"enterUp:walker", "enter:walker",   "inside:walker",
                                               "inside:walker",  "inside:walker",  "inside:walker",
                                               "inside:walker",  "leaveUp:walker", "leave:walker"};
    EXPECT_EQ(theEvents, expected);
    EXPECT_FALSE(t->active);
}

TEST_F(TriggerTest, OneShotTriggerFiresOnceAndDisablesItself) {
    CTrigger* t = addTrigger(CTrigger::eActivationContainsActor);
    t->oneShot = true;
    t->actorEnterEvent.setData("void tEnter(@CTrigger,@CActor)");
    CActor* walker = addProp("walker", CVector(0.0f, 0.0f, 0.0f));
    // One bound event raises no one-shot warning; the warning appears when several events are
    // bound, as a later test checks.
    EXPECT_EQ(setupOrFail(t), "");
    // The enabled check stands in for the game loop, which would not process a disabled actor.
    // Without the one-shot behaviour the loop would run all three frames.
    for (int frame = 0; frame < 3 && t->isEnabled(); ++frame) {
        t->processAutonomy(1.0f / 30.0f);
    }
    EXPECT_EQ(theEvents, std::vector<std::string>({"enter:walker"}));
    EXPECT_FALSE(t->isEnabled());
    // The one-shot rule switches off the trigger alone, not the actor that set it off.
    EXPECT_EQ(walker->createStatus, kCreateStatusEnabled);
}

TEST_F(TriggerTest, OnEventRunsAtOnceAndThenEachPeriod) {
    CTrigger* t = addTrigger(CTrigger::eActivationContainsActor);
    t->onEvent.setData("void tActive(@CTrigger,@CActor)");
    t->onEventPeriod = 1.0f;
    addProp("sitter", CVector(0.0f, 1.0f, 0.0f));
    setupOrFail(t);
    std::vector<int> firedAt;
    // Steps of 0.25 add up to the period of 1.0 exactly in binary floating point, so no rounding
    // moves a firing by a frame. The first firing is in frame 0 without waiting, the next ones
    // four steps later each, at 4 and 8.
    for (int frame = 0; frame < 10; ++frame) {
        const size_t before = theEvents.size();
        t->processAutonomy(0.25f);
        if (theEvents.size() != before) {
            firedAt.push_back(frame);
        }
    }
    EXPECT_EQ(firedAt, std::vector<int>({0, 4, 8}));
    EXPECT_EQ(theEvents[0], "active:-");
}

TEST_F(TriggerTest, DamageTriggerCountsHitsAboveTheThreshold) {
    CTrigger* t = addTrigger(CTrigger::eActivationDamage);
    t->onEvent.setData("void tActive(@CTrigger,@CActor)");
    t->damageThreshold = 10;
    setupOrFail(t);
    // Set-up itself makes a damage trigger collidable; the test never sets the flag.
    EXPECT_NE(t->actorFlags & kActorFlag_Collidable, 0u);
    std::unique_ptr<SDamageInfo> damage(new SDamageInfo);
    const struct {
        float strength;
        bool newAttack;
        bool counted;
        float hitPointsAfter;
        size_t events;
    } hits[] = {
        {5.0f, true, false, 100.0f, 0}, // below the threshold
        {60.0f, true, true, 40.0f, 0},  // first hit of 60
        {60.0f, false, true, 40.0f, 0}, // the same attack again counts 0
        {60.0f, true, true, 100.0f, 1}, // second attack of 60: fires, back to full
    };
    // An attack is known by its damage record: until reset is called, further hits with it are one
    // attack. The second 60 leaves 40, the repeat takes nothing off, and the next attack brings 40
    // - 60 below zero, which raises the event and restores 100. The result of getHurt says that
    // the hit was accepted, not that points were lost.
    for (const auto& h : hits) {
        if (h.newAttack) {
            damage->reset();
        }
        damage->strength = h.strength;
        EXPECT_EQ(t->getHurt(*damage), h.counted) << h.strength;
        EXPECT_EQ(t->hitPoints, h.hitPointsAfter);
        EXPECT_EQ(theEvents.size(), h.events);
    }
    // A kind outside a partial mask is ignored.
    t->damageTypes = 0x1; // bullets only
    damage->reset();
    damage->strength = 200.0f;
    damage->damageType = eDamageFire;
    EXPECT_FALSE(t->getHurt(*damage));
    // A hit of 200 exceeds the full 100 points and fires at once. The total of 2 is this event
    // plus the one from the table, so the fire hit added none.
    damage->reset();
    damage->strength = 200.0f;
    damage->damageType = eDamageBullet;
    EXPECT_TRUE(t->getHurt(*damage));
    EXPECT_EQ(theEvents.size(), 2u);
}

TEST_F(TriggerTest, TooManyCandidatesLeaveTheListEmpty) {
    for (int count : {64, 65}) {
        // The first round's 64 props must be gone before the second round starts, or its 65 would
        // be counted on top of them.
        for (CActor* a : mActors) {
            deleteActor(a);
        }
        // Without this, TearDown would delete the same actors a second time.
        mActors.clear();
        for (int i = 0; i < count; ++i) {
            char name[32];
            std::snprintf(name, sizeof(name), "p%d", i);
            addProp(name, CVector(float(i) * 100.0f, 0.0f, 0.0f));
        }
        CTrigger* t = addTrigger(CTrigger::eActivationContainsActor);
        t->actorEnterEvent.setData("void tEnter(@CTrigger,@CActor)");
        setupOrFail(t);
        // The limit is 64, and going over it empties the list instead of keeping the first 64.
        // Set-up still succeeds in that case. The props stand 100 ft apart, so candidates are
        // chosen without regard to being near the trigger.
        EXPECT_EQ(t->candidateCount, count == 64 ? 64 : 0) << count;
    }
}

TEST_F(TriggerTest, SetupRefusesABadClassExpressionAndWarnsOfOddSettings) {
    // The dollar sign is the only fault in this expression, and it makes set-up return false with
    // an error rather than a warning.
    CTrigger* bad = addTrigger(CTrigger::eActivationContainsActor);
    bad->allowedActorClasses = "CActor $ CProp";
    String error;
    CStrList warnings;
    EXPECT_FALSE(bad->setupGracefully(error, warnings));
    EXPECT_STREQ(error,
                 "Invalid character in allowedActorClasses string. Only class name and logical operators allowed");

    // These settings are odd but usable, so set-up succeeds with warnings. It is a flow trigger
    // with no up or down stream event, and a one-shot trigger with two events bound.
    CTrigger* quiet = addTrigger(CTrigger::eActivationFlow);
    quiet->actorEnterEvent.setData("void tEnter(@CTrigger,@CActor)");
    quiet->actorInsideEvent.setData("void tInside(@CTrigger,@CActor)");
    quiet->oneShot = true;
    const std::string all = setupOrFail(quiet);
    EXPECT_NE(all.find("Flow trigger doesn't use any actually 'flow' events."), std::string::npos) << all;
    EXPECT_NE(all.find("One-shot trigger specifies multiple events that can be raised."), std::string::npos);

    // The legacy type becomes "contains actor", and clears the direction events.
    CTrigger* legacy = addTrigger(CTrigger::eActivationLegacyContains);
    legacy->actorEnterUpStreamEvent.setData("void tEnterUp(@CTrigger,@CActor)");
    setupOrFail(legacy);
    EXPECT_EQ(legacy->activationType, CTrigger::eActivationContainsActor);
    EXPECT_STREQ(legacy->actorEnterUpStreamEvent.getName(), "");
}

// A character passes the dead and rag-doll filters by its state: "any" takes either, 1 needs
// the state, 0 refuses it.
TEST_F(TriggerTest, DeadAndRagdollFiltersLookAtTheCharactersState) {
    // The hero is not put in the game's actor list and the trigger is not set up; the filter is
    // asked directly. Listing the hero in mActors is only for its deletion.
    CTestHero* hero = new CTestHero;
    std::strcpy(hero->name, "hero");
    mActors.push_back(hero);
    CTrigger* t = addTrigger(CTrigger::eActivationHeroNear);
    // This names the base class, and CTestHero passes because it derives from it. With
    // addTrigger's default of CTestProp the class check would refuse the hero before its state
    // mattered.
    t->allowedActorClasses = "CCharacter";
    constexpr int any = CTrigger::kFilterAny;
    const struct {
        int deadFilter, ragdollFilter, dead;
        bool ragdoll, valid;
    } cases[] = {
        {any, any, 1, true, true}, {1, any, 1, false, true}, {1, any, 0, false, false},
        {0, any, 1, false, false}, {0, any, 0, false, true}, {any, 1, 0, true, true},
        {any, 1, 0, false, false}, {any, 0, 0, true, false}, {any, 0, 0, false, true},
    };
    // The two filters are independent and both must pass. With the dead filter at any and the
    // rag-doll filter at 1, a living limp hero is valid and a living firm one is not.
    for (const auto& c : cases) {
        t->filterDeadExclusive = c.deadFilter;
        t->filterSBSActiveExclusive = c.ragdollFilter;
        hero->mDead = c.dead;
        hero->mRagdoll = c.ragdoll;
        EXPECT_EQ(t->isValidOriginator(hero), c.valid)
            << c.deadFilter << " " << c.ragdollFilter << " " << c.dead << " " << c.ragdoll;
    }
}

TEST_F(TriggerTest, HeroesNearOrLookingAtTheTriggerFocusIt) {
    CTestHero* hero = new CTestHero;
    std::strcpy(hero->name, "hero");
    mActors.push_back(hero);
    // The stage is a local of the test body, so it takes the hero out of the global lists before
    // TearDown deletes him.
    std::unique_ptr<CFocusStage> stage(new CFocusStage(hero));
    CTrigger* near = addTrigger(CTrigger::eActivationHeroNear);
    CTrigger* look = addTrigger(CTrigger::eActivationHeroLooksAt);
    for (CTrigger* t : {near, look}) {
        t->actorEnterEvent.setData("void tEnter(@CTrigger,@CActor)");
        t->actorLeaveEvent.setData("void tLeave(@CTrigger,@CActor)");
        // The distance is measured to the trigger's position at z = 20, not to its box. At z = 12
        // the hero is 3.5 ft from the box face but 8 ft from the position, and is not near. At z =
        // 15 he is exactly 5 ft away, which still counts.
        t->playerFocusDistance = 5.0f;
        const CVector at(0.0f, 0.0f, 20.0f);
        t->setPos(&at, nullptr);
        setupOrFail(t);
        EXPECT_NE(t->actorFlags & kActorFlag_Draws, 0u); // the drawing pass offers it the list
    }
    struct Step {
        CVector hero;
        float viewHeading; // the view stands at the hero's feet plus one foot, looking this way
        bool nearFocus;
        bool lookFocus;
    } steps[] = {
        {CVector(0.0f, 0.0f, 12.0f), 0.0f, false, false},       // 8 ft away: neither
        {CVector(0.0f, 0.0f, 16.0f), 0.0f, true, true},         // inside, looking in
        {CVector(0.0f, 0.0f, 11.5f), 0.0f, false, false},       // backed off
        {CVector(0.0f, 0.0f, 15.2f), 3.14159265f, true, false}, // near, looking away
        {CVector(0.0f, 0.0f, 15.0f), 0.0f, true, true},         // near, ray meets the box
    };
    std::vector<std::string> nearEvents;
    std::vector<std::string> lookEvents;
    bool nearBefore = false;
    bool lookBefore = false;
    // Events mark changes of focus, not focus itself. Step 2 enters both triggers and step 3
    // leaves both. Step 4 enters only the near one, because the view is turned away. Step 5 enters
    // only the looking one, since the near one has kept its focus and stays silent.
    for (const Step& step : steps) {
        hero->setPos(&step.hero, nullptr);
        stage->view.mPos = step.hero + CVector(0.0f, 1.0f, 0.0f);
        stage->view.mOrient = CEulerAngles(0.0f, step.viewHeading, 0.0f);
        stage->list.reset();
        for (CTrigger* t : {near, look}) {
            // Clearing for each trigger keeps the two logs apart, as their entries look the same.
            // The actor part is "-" because focus events carry no actor.
            theEvents.clear();
            t->addToDisplayList(stage->list);
            t->processAutonomy(1.0f / 30.0f);
            const bool focus = t == near ? step.nearFocus : step.lookFocus;
            // A reference, so the assignment at the end of the pass updates the right trigger's
            // state for the next step.
            bool& before = t == near ? nearBefore : lookBefore;
            std::vector<std::string> expected;
            if (focus && !before) {
                expected.push_back("enter:-");
            } else if (before && !focus) {
                expected.push_back("leave:-");
            }
            EXPECT_EQ(theEvents, expected) << (t == near ? "near " : "look ") << step.hero.z;
            EXPECT_EQ(t->active, focus);
            before = focus;
        }
    }
    // Whatever the triggers pushed on the display list must have been popped again, or the depth
    // would not be back at 0.
    EXPECT_EQ(stage->list.instanceDepth, 0);
}

TEST_F(TriggerTest, CameraInsideActivatesTheTrigger) {
    CGameView view;
    CGameView* saved = gMainView;
    // The global now points at a local, so it has to be restored before the test returns. The
    // checks in between are EXPECTs, which do not leave the function early.
    gMainView = &view;
    CActor* walker = addProp("walker", CVector(30.0f, 0.0f, 0.0f)); // a candidate of both
    CTrigger* camera = addTrigger(CTrigger::eActivationCameraInside);
    CTrigger* either = addTrigger(CTrigger::eActivationActorOrCamera);
    for (CTrigger* t : {camera, either}) {
        t->onEvent.setData("void tActive(@CTrigger,@CActor)");
        setupOrFail(t);
    }
    const struct {
        CVector camera;
        CVector walker;
        bool cameraActive;
        bool eitherActive;
    } frames[] = {
        {CVector(0.0f, 20.0f, 0.0f), CVector(30.0f, 0.0f, 0.0f), false, false},
        {CVector(1.0f, 2.0f, 1.0f), CVector(30.0f, 0.0f, 0.0f), true, true},
        {CVector(0.0f, 20.0f, 0.0f), CVector(1.0f, 0.0f, 0.0f), false, true},
    };
    // A camera height of 20 is above the 10 ft box, so in the first frame neither trigger is
    // active. In the second the camera is inside, which satisfies both. In the third only the
    // walker is inside, which satisfies just the trigger that takes either.
    for (const auto& f : frames) {
        view.mPos = f.camera;
        walker->setPos(&f.walker, nullptr);
        camera->processAutonomy(1.0f / 30.0f);
        either->processAutonomy(1.0f / 30.0f);
        EXPECT_EQ(camera->active, f.cameraActive);
        EXPECT_EQ(either->active, f.eitherActive);
    }
    gMainView = saved;
}

// The natives as scripts call them, on the trigger the test hands over.
CTrigger* theScriptTrigger = nullptr;
CActor* theScriptActor = nullptr;
// A native's result goes in word 0 of the block, the same word that holds the first argument of a
// native without a result.
void scriptTrigger_proxy(void* block) {
    kelvoSetPointer(block, 0, static_cast<const void*>(theScriptTrigger));
}
void scriptActor_proxy(void* block) {
    kelvoSetPointer(block, 0, static_cast<const void*>(theScriptActor));
}
void seeBool_proxy(void* block) {
    theEvents.push_back(kelvoArgInt(block, 0) ? "true" : "false");
}

// A member call that returns a value lays out its block as result, object, argument. For
// containsActor at 24 these are words 24, 28 and 32, and seeBool called at 24 then reads the
// result as its own argument. A void member has no result word, so the object comes first:
// setMaxHitPoints at 40 finds it in word 40 and the value in 44. In nobody the object word 20 is
// zero.
const char* const kTriggerNatives = R"K(
    .extern N trigger "@CTrigger scriptTrigger()"
    .extern N actor "@CActor scriptActor()"
    .extern N seeB "void seeBool(bool)"
    .extern N contains "bool CTrigger::containsActor{@CTrigger}(@CActor)"
    .extern N maxHp "void CTrigger::setMaxHitPoints{@CTrigger}(float)"
    .extern N enableIn "void CTrigger::enableActorsInsideMe{@CTrigger}(String)"
    .string props "CTestProp"
    .func main "void main()"
        call #trigger, zero, #16
        call #actor, zero, #20
        mov [28], [16]
        mov [32], [20]
        call #contains, zero, #24
        call #seeB, zero, #24
        mov [28], [16]
        mov [32], zero
        call #contains, zero, #24
        call #seeB, zero, #24
        mov [40], [16]
        mov [44], #f:150.75
        call #maxHp, zero, #40
        mov [48], [16]
        cstr [52]
        movs [52], @props
        call #enableIn, zero, #48
        ret
    .func nobody "void nobody()"
        mov [20], zero
        mov [24], zero
        call #contains, zero, #16
        ret
)K";

TEST_F(TriggerTest, NativesTestEnableAndSetHitPoints) {
    KelvoVirtualMachine::exportNativeFunction(nullptr, "@CTrigger scriptTrigger()", scriptTrigger_proxy);
    KelvoVirtualMachine::exportNativeFunction(nullptr, "@CActor scriptActor()", scriptActor_proxy);
    KelvoVirtualMachine::exportNativeFunction(nullptr, "void seeBool(bool b)", seeBool_proxy);
    // This must come before the source is loaded, because its extern lines name the trigger's
    // natives.
    CTrigger::initClass(&gActorClassRegistry); // the machine is up now: the natives go in
    std::string err;
    KelvoProgram* program = kelvoLoadSource("gates", nullptr, kTriggerNatives, err);
    ASSERT_NE(program, nullptr) << err;
    CTrigger* t = addTrigger(CTrigger::eActivationDamage);
    setupOrFail(t);
    theScriptTrigger = t;
    theScriptActor = addProp("inside", CVector(1.0f, 1.0f, 1.0f));
    CActor* sleeper = addProp("sleeper", CVector(-2.0f, 1.0f, 0.0f));
    CActor* outsider = addProp("outsider", CVector(20.0f, 1.0f, 0.0f));
    // Both props start disabled and differ only in place: the sleeper at x = -2 is inside the box,
    // the outsider at x = 20 is not. Only the sleeper may be woken, which proves that the native
    // looks at position and not just at class.
    gGame->enableActor(sleeper, false);
    gGame->enableActor(outsider, false);
    String error;
    int slot = KelvoVirtualMachine::createThread("void main()", 0, program, error);
    ASSERT_GE(slot, 0) << error;
    ASSERT_EQ(KelvoVirtualMachine::processThreadSynchronously(slot, error), eKelvoFinished) << error;
    // The second answer comes from passing a null actor, which is a valid question with the answer
    // false. Only a null trigger is an error.
    EXPECT_EQ(theEvents, std::vector<std::string>({"true", "false"}));
    // The maximum is kept as a whole number and the current points are not, so 150.75 is cut to
    // 150 in one and stays whole in the other.
    EXPECT_EQ(t->maxHitPoints, 150);
    EXPECT_EQ(t->hitPoints, 150.75f);
    EXPECT_TRUE(sleeper->isEnabled());
    EXPECT_FALSE(outsider->isEnabled());

    // A call on a null object ends the thread with a native exception and a message naming the
    // member, instead of crashing the test.
    slot = KelvoVirtualMachine::createThread("void nobody()", 0, program, error);
    ASSERT_GE(slot, 0) << error;
    EXPECT_EQ(KelvoVirtualMachine::processThreadSynchronously(slot, error), eKelvoNativeException);
    EXPECT_NE(std::string(error).find("CTrigger::containsActor - called on NULL object"), std::string::npos) << error;
    // TearDown deletes the actors these globals point at, so they must not keep the old addresses.
    theScriptTrigger = nullptr;
    theScriptActor = nullptr;
}

TEST_F(TriggerTest, PropertyRowsFollowTheActorRowsInOrder) {
    CEntityClassType& type = CTrigger::registryEntry;
    const char* keys[] = {"shape",
                          "triggerSize",
                          "allowedActorClasses",
                          "filterBaseName",
                          "filterHeroExclusive",
                          "filterDeadExclusive",
                          "filterSBSActiveExclusive",
                          "damageTypes",
                          "damageThreshold",
                          "maxHitPoints",
                          "causedByEnvironment",
                          "activationType",
                          "onEvent",
                          "risingEdgeEvent",
                          "fallingEdgeEvent",
                          "actorEnterEvent",
                          "actorInsideEvent",
                          "actorLeaveEvent",
                          "actorEnterUpStreamEvent",
                          "actorEnterDownStreamEvent",
                          "actorLeaveUpStreamEvent",
                          "actorLeaveDownStreamEvent",
                          "target",
                          "oneShot",
                          "onEventPeriod",
                          "playerFocusDistance"};
    // Inherited rows come first in the table, so the trigger's own begin at the actor's count.
    // Comparing from there keeps the test valid when the actor gains rows.
    const int first = CActor::registryEntry.numProperties;
    // ASSERT stops the test on a wrong count, which keeps the loop below from reading past the end
    // of a shorter table. A new trigger property needs a key in the list and a change to both 26s.
    ASSERT_EQ(type.numProperties, first + 26);
    for (int i = 0; i < 26; ++i) {
        EXPECT_STREQ(type.properties[first + i].key, keys[i]) << i;
    }
}

} // namespace
