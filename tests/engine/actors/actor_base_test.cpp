// The actor base: construction, set-up (graceful and fatal), enabling, processing flags, the
// intrusive list, attachment and resting links, creation and deletion.
#include "engine/actors/actor.h"
#include "engine/actors/actor_base.h"
#include "engine/files/stream/stream_memory.h"
#include "engine/game/game.h"
#include "engine/game/game_base.h"
#include "engine/ground/strings/strlist.h"
#include "engine/media/effects/effect_instance.h"
#include "engine/media/effects/flarion.h"
#include "engine/media/effects/particle_fx.h"
#include "tests/engine/actors/entity_test_classes.h"
#include "tests/support/flarion_fixture.h"
#include "tests/support/report_capture.h"
#include "tests/support/temp_disc.h"
#include "tools/content/effect_writer.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

// GoogleTest builds a new fixture for each test, but the class registry and the game's actor list
// behind gGameBase are shared by the whole process. A test therefore deletes the actors it creates
// and undoes what it changes in a class entry, or later tests would start from a different state.
class ActorTest : public ::testing::Test {
  protected:
    // Runs before each test, so registerTestClasses has to bear being called again in the same
    // process.
    void SetUp() override {
        registerTestClasses();
        gGameBase = gGame; // the game object keeps the level's actor list
    }

    // The boxes tested here are square in plan, so lo and hi serve both x and z and the height
    // range comes separately: -4, 0, 4, 8 stands for min (-4, 0, -4) and max (4, 8, 4). The
    // comparison is exact, without a tolerance.
    static bool boxIs(const CActorBase& a, float lo, float loY, float hi, float hiY) {
        return a.boundingBox.min == CVector(lo, loY, lo) && a.boundingBox.max == CVector(hi, hiY, hi);
    }
};

// The values a level file's actor starts from before its properties are read.
TEST_F(ActorTest, ConstructionDefaults) {
    CTestProp* prop = new CTestProp;
    // Drawn and a candidate for the process list, but not processing until the list takes it.
    EXPECT_EQ(prop->actorFlags, kActorFlag_Draws | kActorFlag_ProcessCandidate);
    EXPECT_EQ(prop->createStatus, kCreateStatusEnabled);
    EXPECT_EQ(prop->processPriority, 100);
    EXPECT_EQ(prop->processRadius, 250.0f);
    EXPECT_EQ(prop->setupState, 0);
    // No part is -1 because 0 is a usable part number: DisablingReleasesRiders rests its rider on
    // part 0.
    EXPECT_EQ(prop->restPart, -1);
    EXPECT_TRUE(prop->restOnActorValid);
    EXPECT_EQ(prop->bspNode, -1);
    EXPECT_STREQ(prop->getName(), "");
    EXPECT_TRUE(boxIs(*prop, -4.0f, 0.0f, 4.0f, 8.0f));
    EXPECT_FLOAT_EQ(prop->boundingSphereRadius, 6.9282032f); // half the 8-unit cube's diagonal, 4·√3
    // Midway up the box, which spans y 0 to 8 with the actor at the origin.
    EXPECT_EQ(prop->wBoundsCenter, CVector(0.0f, 4.0f, 0.0f));
    // Two 32-bit words, the actor and the damage, which is the block recordFilter copies out in
    // actor_move_test.cpp.
    EXPECT_EQ(prop->damageFilterEvent.getArgSize(), 8);
    EXPECT_EQ(prop->getDefaultProcessPriority(), 100);
    EXPECT_EQ(prop->getSaveStateSize(), 128);
    EXPECT_EQ(prop->getDeadState(), 1);
    EXPECT_STREQ(prop->getTagNameForCarryHand(0), "unknown");
    delete prop;
}

// Set-up brings each angle into the range from -pi to pi and marks the orientation dirty only when
// that changed something. Heading 4 becomes about -2.283, while exactly pi stays, so the upper end
// belongs to the range. Bank 10 needs two turns taken off: one would leave about 3.717, still past
// pi, and the second gives about -2.566.
TEST_F(ActorTest, SetupWrapsOrientation) {
    struct Case {
        CEulerAngles in;
        CEulerAngles out;
        bool dirty;
    } cases[] = {
        {{0.0f, 4.0f, 0.0f}, {0.0f, 4.0f - 6.28318530717958647692f, 0.0f}, true},
        {{0.0f, 3.14159265358979323846f, 0.0f}, {0.0f, 3.14159265358979323846f, 0.0f}, false},
        {{-4.0f, 0.5f, 10.0f}, {-4.0f + 6.28318530717958647692f, 0.5f, 10.0f - 2 * 6.28318530717958647692f}, true},
    };
    for (const Case& c : cases) {
        // A fresh actor for each case, since the dirty mark and the set-up state of the previous
        // one would carry over.
        CTestProp* prop = new CTestProp;
        prop->orient = c.in;
        String error;
        CStrList warnings;
        ASSERT_TRUE(prop->setupGracefully(error, warnings)) << error;
        EXPECT_FLOAT_EQ(prop->orient.pitch, c.out.pitch);
        EXPECT_FLOAT_EQ(prop->orient.heading, c.out.heading);
        EXPECT_FLOAT_EQ(prop->orient.bank, c.out.bank);
        EXPECT_EQ(prop->isDirty(CActorBase::orientPropertyIndex), c.dirty);
        CMatrix expected;
        // The expected matrix is built from the angles as set-up left them and compared exactly,
        // so set-up has to generate the body matrix after wrapping; one made from the unwrapped
        // angles could differ in the last bits.
        expected.genMatrix(prop->orient);
        EXPECT_TRUE(prop->bodyMatrix == expected);
        // The state goes from 0 after construction to 2 after a successful set-up, or to -1 after
        // a failed one.
        EXPECT_EQ(prop->setupState, 2);
        delete prop;
    }
}

// Set-up follows the position the level gave (written straight into the member, as the level
// reader does) and leaves the starting of processing to the game's process list, even for an
// actor that was processing before.
TEST_F(ActorTest, SetupCentresTheBoundsOnThePositionAndStopsProcessing) {
    CTestProp* prop = new CTestProp;
    prop->pos = CVector(10.0f, 2.0f, -5.0f);
    // Turns processing on first; otherwise the flag would be clear from construction and the check
    // below would prove nothing.
    prop->startProcessing();
    String error;
    CStrList warnings;
    ASSERT_TRUE(prop->setupGracefully(error, warnings)) << error;
    EXPECT_EQ(prop->wBoundsCenter, CVector(10.0f, 6.0f, -5.0f)); // the box stands 8 high on its origin
    EXPECT_EQ(prop->actorFlags & kActorFlag_Processes, 0u);
    EXPECT_EQ(prop->createStatus, kCreateStatusEnabled);
    delete prop;
}

// A graceful failure is told three ways, by the false return, the error text and state -1, and the
// actor stays alive for the caller to delete. Its box becomes a cube of side 6 centred on the
// origin in height too, unlike CTestProp's default box, which stands on it.
TEST_F(ActorTest, GracefulFailureLeavesTheSmallCube) {
    CTestFailingActor* actor = new CTestFailingActor;
    String error;
    CStrList warnings;
    EXPECT_FALSE(actor->setupGracefully(error, warnings));
    EXPECT_STREQ(error, "no model");
    EXPECT_EQ(actor->setupState, -1);
    EXPECT_TRUE(boxIs(*actor, -3.0f, -3.0f, 3.0f, 3.0f));
    delete actor;
}

TEST_F(ActorTest, DeprecatedClassOnlyWarns) {
    CTestProp::registryEntry.flags |= CEntityClassType::kFlagDeprecated;
    CTestProp* prop = new CTestProp;
    String error;
    CStrList warnings;
    EXPECT_TRUE(prop->setupGracefully(error, warnings));
    // Asserted rather than expected, because the next line reads entry 0 and needs the list to
    // hold one.
    ASSERT_EQ(warnings.count(), 1);
    EXPECT_STREQ(warnings.get(0), "Actor class 'CTestProp' is deprecated.  Please find another solution.");
    // The flag belongs to the class entry and not to this actor: left set, every later set-up of a
    // CTestProp in the same process would add the warning.
    CTestProp::registryEntry.flags &= ~CEntityClassType::kFlagDeprecated;
    delete prop;
}

// Covers the status as level text. The key matches in either case, a number above zero enables
// (7), zero or less disables (0 and -3), and text that is no number is refused with a false
// return.
TEST_F(ActorTest, CreateStatusTextAndDisabledSetup) {
    CTestProp* prop = new CTestProp;
    String error;
    for (const char* text : {"0", "-3"}) {
        // The stream gets its length explicitly, so the terminating zero is not part of what it
        // reads.
        CInStreamMemory in(text, int(std::strlen(text)));
        EXPECT_TRUE(prop->readPropertyText("CREATESTATUS", in, error));
        EXPECT_EQ(prop->createStatus, kCreateStatusDisabled) << text;
    }
    CInStreamMemory bad("x", 1);
    EXPECT_FALSE(prop->readPropertyText("createStatus", bad, error));

    // Set up and left disabled: not processed.
    prop->startProcessing();
    CStrList warnings;
    ASSERT_TRUE(prop->setupGracefully(error, warnings));
    EXPECT_EQ(prop->createStatus, kCreateStatusDisabled);
    EXPECT_EQ(prop->actorFlags & kActorFlag_Processes, 0u);
    EXPECT_EQ(prop->bspNode, -1);

    // Only the success of writing is checked here, not the text that was written.
    COutStreamMemory out;
    EXPECT_TRUE(prop->writePropertyText("createStatus", out, error));
    CInStreamMemory enabled("7", 1);
    EXPECT_TRUE(prop->readPropertyText("createStatus", enabled, error));
    EXPECT_EQ(prop->createStatus, kCreateStatusEnabled);
    // Unknown keys are dropped without complaint.
    CInStreamMemory ignored("1 2 3", 5);
    EXPECT_TRUE(prop->readPropertyText("noSuchKey", ignored, error));
    delete prop;
}

TEST_F(ActorTest, EnablingGoesThroughTheGame) {
    CTestProp* prop = new CTestProp;
    String error;
    CStrList warnings;
    ASSERT_TRUE(prop->setupGracefully(error, warnings));
    // Comes after set-up because set-up clears the processing flag; the flag must be on for the
    // check after enable(false) to mean anything.
    prop->startProcessing();
    prop->enable(false);
    EXPECT_EQ(prop->createStatus, kCreateStatusDisabled);
    EXPECT_EQ(prop->actorFlags & kActorFlag_Processes, 0u);
    // Enabling again is checked by the status alone; the test makes no claim about whether
    // processing resumes at once.
    prop->enable(true);
    EXPECT_EQ(prop->createStatus, kCreateStatusEnabled);
    prop->beginCinematControl();
    EXPECT_NE(prop->actorFlags & kActorFlag_CinematControl, 0u);
    prop->endCinematControl();
    EXPECT_EQ(prop->actorFlags & kActorFlag_CinematControl, 0u);
    delete prop;
}

TEST_F(ActorTest, BaseProcessWarns) {
    CTestProp* prop = new CTestProp;
    // The name is written straight into the actor's character array, as the warning quotes it.
    std::strcpy(prop->name, "Lazy");
    // Must exist before process is called to catch the report. The whole captured text is
    // compared, so any further message would fail the test too.
    CReportCapture capture;
    prop->process(0.1f);
    EXPECT_EQ(capture.text(), "**WARNING** Actor Lazy is flushing CPU cycles down the toilet and should turn off the "
                              "kActorFlag_Processes flag\n");
    delete prop;
}

// Each member's listLink holds the address of the pointer that points at it, either the head or
// the previous member's nextInList. Removal can then rewrite that pointer without treating the
// first member specially. The list here goes a, b, c; then a, c; then c, a; then a; then empty.
TEST_F(ActorTest, IntrusiveListStaysLinked) {
    // The last member left keeps the address of this variable in listLink, so the head has to
    // outlive the members.
    CActor* head = nullptr;
    CTestProp* a = new CTestProp;
    CTestProp* b = new CTestProp;
    CTestProp* c = new CTestProp;
    a->addToEndOfList(&head);
    b->addToEndOfList(&head);
    c->addToEndOfList(&head);
    EXPECT_EQ(head, a);
    EXPECT_EQ(a->nextInList, b);
    EXPECT_EQ(c->listLink, &b->nextInList);
    b->detachFromList();
    EXPECT_EQ(a->nextInList, c);
    EXPECT_EQ(c->listLink, &a->nextInList);
    a->addToEndOfList(&head); // moves to the end
    EXPECT_EQ(head, c);
    EXPECT_EQ(c->nextInList, a);
    EXPECT_EQ(a->listLink, &c->nextInList);
    delete c; // leaves the list on destruction
    EXPECT_EQ(head, a);
    EXPECT_EQ(a->listLink, &head);
    delete a;
    EXPECT_EQ(head, nullptr);
    // Already detached, so its destruction has no list left to mend.
    delete b;
}

// Attaching and resting both add at the front, so the second child and the second rider come
// first. Two of each are needed: only the newer one has a sibling link that is not null
// beforehand, which shows that deletion clears the links along the whole chain and not just the
// first entry.
TEST_F(ActorTest, DeletingReleasesChildrenAndRiders) {
    CTestProp* parent = new CTestProp;
    CTestProp* child1 = new CTestProp;
    CTestProp* child2 = new CTestProp;
    CTestProp* rider1 = new CTestProp;
    CTestProp* rider2 = new CTestProp;
    parent->attachActor(child1);
    parent->attachActor(child2);
    rider1->restOnActor(parent, 3);
    rider2->restOnActor(parent, 4);
    EXPECT_EQ(parent->firstAttachedChild, child2);
    EXPECT_EQ(child2->nextAttachedSibling, child1);
    EXPECT_EQ(parent->firstRestingOnMe, rider2);
    EXPECT_EQ(rider1->restPart, 3);
    // Children and riders are released, not deleted with the parent; the test still owns them and
    // deletes them at the end.
    delete parent;
    for (CTestProp* a : {child1, child2}) {
        EXPECT_EQ(a->attachParent, nullptr);
        EXPECT_EQ(a->nextAttachedSibling, nullptr);
    }
    for (CTestProp* a : {rider1, rider2}) {
        EXPECT_EQ(a->restingOnActor, nullptr);
        EXPECT_EQ(a->nextRestingOnSame, nullptr);
    }
    for (CTestProp* a : {child1, child2, rider1, rider2}) {
        delete a;
    }
}

TEST_F(ActorTest, DisablingReleasesRiders) {
    CTestProp* support = new CTestProp;
    CTestProp* rider = new CTestProp;
    rider->restOnActor(support, 0);
    // Calls the hook directly, so the release is shown to come from onEnabled itself and not from
    // the rest of enable.
    support->onEnabled(false);
    EXPECT_EQ(support->firstRestingOnMe, nullptr);
    EXPECT_EQ(rider->restingOnActor, nullptr);
    delete rider;
    delete support;
}

TEST_F(ActorTest, CreateActorOfTypeCopiesErrorsWithinTheBuffer) {
    char buffer[32];
    // Filler that makes a write past the given size visible.
    std::memset(buffer, '#', sizeof(buffer));
    const std::string longName(300, 'Q');
    // Only 24 of the 32 bytes are offered. The text is cut to 23 characters plus its terminator at
    // index 23, so index 24 must still hold the filler.
    EXPECT_EQ(createActorOfType(longName.c_str(), buffer, 24), nullptr);
    EXPECT_STREQ(buffer, "Can't create entity of ");
    EXPECT_EQ(buffer[24], '#');
    // With the full 32 bytes the message is cut at 31 characters, in the middle of a word, and
    // still terminated.
    EXPECT_EQ(createActorOfType("CActor", buffer, int(sizeof(buffer))), nullptr);
    EXPECT_STREQ(buffer, "Can't create instance of abstra");
    // A caller that does not want the error text may pass a null buffer with size 0.
    EXPECT_EQ(createActorOfType("CActor", nullptr, 0), nullptr);

    CActor* actor = createActorOfType("CTestProp", buffer, int(sizeof(buffer)));
    ASSERT_NE(actor, nullptr);
    // This overload only constructs; set-up is left to the caller, whereas the overload taking a
    // position returns an actor already in state 2.
    EXPECT_EQ(actor->setupState, 0);
    deleteActor(actor);
}

TEST_F(ActorTest, CreateActorAtRunTime) {
    // The game's list is shared with other tests and need not be empty, so its head is compared
    // with this value and not with null.
    CActor* const headBefore = gGameBase->getFirstActor();
    CReportCapture capture;
    EXPECT_EQ(createActorOfType("CActor", CVector(1.0f, 2.0f, 3.0f)), nullptr);
    // Here the actor is constructed and then fails its set-up; the unchanged head below shows that
    // it does not stay in the game's list.
    EXPECT_EQ(createActorOfType("CTestFailingActor", CVector(1.0f, 2.0f, 3.0f)), nullptr);
    EXPECT_EQ(gGameBase->getFirstActor(), headBefore);
    EXPECT_NE(capture.text().find("Can't create instance of abstract type CActor\n"), std::string::npos);
    EXPECT_NE(capture.text().find("Can't setup actor.  no model\n"), std::string::npos);

    CActor* first = createActorOfType("CTestProp", CVector(1.0f, 2.0f, 3.0f));
    CActor* second = createActorOfType("CTestProp", CVector(0.0f, 0.0f, 0.0f));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Names are made from the class name without its leading C and a number counting from 0. The
    // lookup below ignores case.
    EXPECT_STREQ(first->getName(), "TestProp0");
    EXPECT_STREQ(second->getName(), "TestProp1");
    EXPECT_EQ(gGameBase->findActorByName("testprop1"), second);
    EXPECT_EQ(first->pos, CVector(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(first->setupState, 2);
    EXPECT_NE(capture.text().find("Created actor 'TestProp0' of class 'CTestProp\n"), std::string::npos);
    deleteActor(first);
    deleteActor(second);
    EXPECT_EQ(gGameBase->getFirstActor(), headBefore);
}

// A tracked effect starts through the effects facade, placed at the actor and attached to its
// position and body matrix so that it follows; an effect nobody cached gives no instance.
TEST_F(ActorTest, ATrackedEffectStartsThroughTheEffectsFacadeAndFollowsTheActor) {
    CTempDisc disc;
    disc.add(effectFilePath("fx_sparks"), writeEffectFile(SEffectFileDesc{}));
    disc.mount();
    // The order matters: the disc must be mounted and the effects running before cacheEffect can
    // load the file. Being declared later, the effects are also torn down before the disc.
    CFlarionRun effects;
    String error;
    CStrList messages;
    ASSERT_TRUE(CParticleFx::cacheEffect("fx_sparks", error, messages)) << static_cast<const char*>(error);
    CTestProp* prop = new CTestProp; // in engine memory: script words may hold its address
    prop->pos = CVector(1, 2, 3);

    // Handle 0 means that no instance was started.
    EXPECT_EQ(prop->startTrackedEffect("NoSuchEffect"), 0);
    const int handle = prop->startTrackedEffect("fx_sparks");
    CEffectInstance* instance = gFlarion->getEffectInstanceFromHandle(handle);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->mPosition, CVector(1, 2, 3));
    EXPECT_EQ(instance->mAttachType, eAttachPointers);
    // The instance keeps addresses inside the actor, not copies, which is what makes it follow.
    EXPECT_EQ(instance->mAttachPosition, &prop->pos);
    EXPECT_EQ(instance->mAttachOrientation, &prop->bodyMatrix);
    // Killed before the actor is deleted, since the instance still points at the actor's position
    // and matrix.
    CParticleFx::killEffect(handle);
    delete prop;
}

TEST_F(ActorTest, ConditionHookPassesTheActor) {
    CTestProp* prop = new CTestProp;
    CEventCondition always("bool <actor>_isOn(@CActor actor)", 8);
    // The constant is answered without a separate setup call, unlike the damage filter in
    // actor_move_test.cpp, which must first be tied to a function.
    always.setData("TRUE");
    EXPECT_TRUE(prop->callEventConditionPassingThis(always));
    always.setData("");
    EXPECT_FALSE(prop->callEventConditionPassingThis(always));
    // No data is set on this command, and calling it still reports success.
    CEventCommand nothing("void <actor>_hit(@CActor actor)", 4);
    EXPECT_TRUE(prop->callEventCommandPassingThis(nothing));
    delete prop;
}

using ActorDeathTest = ActorTest;

// EXPECT_EXIT runs its block in a child process and matches the exit code and the error output, so
// the fatal exit does not end the test program and the actors made there need no deletion.
TEST_F(ActorDeathTest, UngracefulFailureIsFatal) {
    EXPECT_EXIT(
        {
            CTestFailingActor* actor = new CTestFailingActor;
            std::strcpy(actor->name, "Broken");
            actor->setupUngracefully();
        },
        ::testing::ExitedWithCode(1), "Cant' setup actor Broken.  no model");
    // The smallest circle: the first attachment is legal, and the second ends the process because
    // a is already b's parent.
    EXPECT_EXIT(
        {
            CTestProp* a = new CTestProp;
            CTestProp* b = new CTestProp;
            a->attachActor(b);
            b->attachActor(a);
        },
        ::testing::ExitedWithCode(1), "CActorBase::attachActor - circular involving");
}

} // namespace
