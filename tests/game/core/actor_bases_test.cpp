// The game's actor bases: on the event bus for exactly their lifetime with the bus's operations
// routed to the actor's, the defaults of a game actor, the parent a game actor attaches to at
// set-up, the game type's fields and music, the classes' registration, and isPartyPlay.
#include "engine/actors/entity_class_registry.h"
#include "engine/game/game.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/script/kelvo.h"
#include "game/core/velbin_actor.h"
#include "game/core/velbin_game_type.h"
#include "tests/game/core/script_run.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// Overrides nothing of the game actor.
class CPlainGameActor : public VelbinActor {};

// Overrides the two bus operations once, as a game actor does.
class CCountingGameActor : public VelbinActor {
  public:
    // Keeps the type alone, in order of arrival, so a test can compare the whole history with one
    // vector.
    void doEvent(const VelbinEvent& ev) override { mReceived.push_back(ev.type); }
    // Returning false refuses the event. The initial veto of -1 matches none of the types sent
    // here (17, 18 and 19), so nothing is refused until a test sets it.
    bool allowEvent(const VelbinEvent& ev) override { return ev.type != mVetoed; }
    std::vector<int> mReceived;
    int mVetoed = -1;
};

class CTestGameType : public VelbinGameType {
  public:
    // Resets at construction, so the first values the test reads are those resetVars leaves
    // behind.
    CTestGameType() { resetVars(); }
    CVector getViewPos() const override { return CVector(0.0f, 0.0f, 0.0f); }
    CEulerAngles getViewOrient() const override { return CEulerAngles(0.0f, 0.0f, 0.0f); }
};

// Scans the bus's slots and compares addresses without following them, so the test can still ask
// about an actor it has just destroyed.
bool onTheBus(const VelbinEventListener* listener) {
    for (int i = 0; i < VelbinEventDispatcher::kSlotCount; ++i) {
        if (gVelbinEvents.getListener(i) == listener) {
            return true;
        }
    }
    return false;
}

TEST(VelbinActorBase, IsOnTheBusForItsLifetimeWithTheBusRoutedToTheActor) {
    auto actor = std::make_unique<CCountingGameActor>();
    // The conversion to the listener base is done while the actor lives. That base may sit at
    // another address than the actor itself, and the pointer is needed again after the reset
    // below.
    const VelbinEventListener* listener = actor.get();
    EXPECT_TRUE(onTheBus(listener));
    EXPECT_TRUE(gVelbinEvents.triggerEvent(VelbinEvent{17, 0, 0, 0, 0, 1}, false));
    actor->mVetoed = 18;
    EXPECT_FALSE(gVelbinEvents.triggerEvent(VelbinEvent{18, 0, 0, 0, 0, 1}, false));
    // 17 went through and was recorded. 18 was vetoed, so triggerEvent returned false and doEvent
    // must not have seen it.
    EXPECT_EQ(actor->mReceived, std::vector<int>{17});

    // A game actor that overrides neither receives every event and vetoes none.
    auto plain = std::make_unique<CPlainGameActor>();
    EXPECT_TRUE(onTheBus(plain.get()));
    // The counting actor is still on the bus, but its veto is 18, so 19 passes both actors.
    EXPECT_TRUE(gVelbinEvents.triggerEvent(VelbinEvent{19, 0, 0, 0, 0, 1}, false));
    EXPECT_EQ(plain->getBlocker(), nullptr);
    EXPECT_EQ(plain->getVelbinActorType(), 25);
    actor.reset();
    // Destroying the actor is the sole step between being found and not being found; no call takes
    // it off the bus by hand.
    EXPECT_FALSE(onTheBus(listener));
}

TEST(VelbinActor, AttachesToTheParentItNamesOnlyWhileThatParentLives) {
    String error;
    CStrList warnings;
    auto parent = std::make_unique<CActor>();
    auto child = std::make_unique<CPlainGameActor>(); // names nothing
    EXPECT_TRUE(child->setup(error, warnings)) << static_cast<const char*>(error);
    EXPECT_EQ(child->attachParent, nullptr);

    auto gone = std::make_unique<CActor>();
    // The handle is made while its actor lives and the actor is destroyed before set-up. A handle
    // that no longer resolves must count as no parent: set-up succeeds, attaches nothing and
    // leaves the error text empty.
    child->mParentActor = CEntityHandle<CActor>(gone.get());
    gone.reset();
    EXPECT_TRUE(child->setup(error, warnings)) << static_cast<const char*>(error);
    EXPECT_EQ(child->attachParent, nullptr);
    EXPECT_TRUE(error.isEmpty());

    child->mParentActor = CEntityHandle<CActor>(parent.get());
    EXPECT_TRUE(child->setup(error, warnings));
    // Attachment is linked from both ends, so the child's parent pointer and the head of the
    // parent's child list are both checked.
    EXPECT_EQ(child->attachParent, parent.get());
    EXPECT_EQ(parent->firstAttachedChild, child.get());
    // The child goes first while the parent lives on, which shows that its destruction unlinks it
    // from the parent's list.
    child.reset();
    EXPECT_EQ(parent->firstAttachedChild, nullptr);
}

TEST(VelbinGameType, StartsWithNoPlayerAndSilentMusicAndResetsItsOwnWords) {
    auto made = std::make_unique<CTestGameType>();
    CTestGameType& type = *made;
    EXPECT_EQ(type.getLocalPlayerIndex(), -1);
    EXPECT_EQ(type.getVelbinActorType(), 25);
    EXPECT_EQ(type.mMusic.mEvolvedPercentage, 0);
    EXPECT_FALSE(type.mMusic.mHasBase);
    for (const auto& layer : type.mMusic.mLayers) {
        EXPECT_EQ(layer.mTarget, 0.0f);
    }
    EXPECT_EQ(type.mView, nullptr);
    // Every field gets a value unlike its reset value, so the checks below can tell cleared from
    // kept: the 9 in mResetWords must become 0, while the 7 in mTypeWords and the 4 in
    // mCameraWords must survive.
    type.setLocalPlayerIndex(2);
    type.mPlayTime = 12.5f;
    type.mTypeWords[0] = 7;
    type.mResetWords[1] = 9;
    type.mCameraWords[5] = 4;
    type.resetVars();
    EXPECT_EQ(type.getLocalPlayerIndex(), -1);
    EXPECT_EQ(type.mPlayTime, 0.0f);
    EXPECT_EQ(type.mResetWords[1], 0);
    EXPECT_EQ(type.mTypeWords[0], 7) << "the concrete type's own";
    EXPECT_EQ(type.mCameraWords[5], 4);
}

// Registration as start-up does it, into a registry of the test's own.
TEST(VelbinActorClasses, RegisterAbstractWithTheParentRowBelowTheGameType) {
    CScriptRun machine; // the engine classes export their natives
    CEntityClassTypeRegistry registry(8);
    // Bases are registered before the classes derived from them, since each row is linked to its
    // parent's row.
    CEntity::initClass(&registry);
    CActorBase::initClass(&registry);
    CActor::initClass(&registry);
    VelbinActor::initClass(&registry);
    VelbinGameType::initClass(&registry);
    VelbinActor::initClass(&registry); // a second start-up keeps one row
    VelbinGameType::initClass(&registry);

    CEntityClassType* actor = registry.findByClassName("VelbinActor");
    CEntityClassType* type = registry.findByClassName("VelbinGameType");
    ASSERT_NE(actor, nullptr);
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(actor->baseType, &CActor::registryEntry);
    EXPECT_STREQ(type->baseType->className, "VelbinActor");
    // A null create function is what marks a class as abstract in its row: there is nothing to
    // call to make an instance.
    EXPECT_EQ(actor->createFunc, nullptr);
    EXPECT_EQ(type->createFunc, nullptr);
    // The count includes inherited properties. The actor adds one, the parent handle, to those of
    // CActor, and the game type adds none, so its total equals the actor's.
    EXPECT_EQ(actor->numProperties, CActor::registryEntry.numProperties + 1);
    EXPECT_EQ(type->numProperties, actor->numProperties);
    // Looked up through the game type although the actor declares it, so the search has to reach
    // inherited properties.
    const CEntityProperty* parent = type->findProperty("MPARENTACTOR");
    ASSERT_NE(parent, nullptr);
    EXPECT_EQ(parent->type, CEntityProperty::eDataActorHandle);
    EXPECT_EQ(parent->size, 4);
    auto probe = std::make_unique<CPlainGameActor>();
    // The offset is measured on a live object, because offsetof is not guaranteed for classes that
    // are not standard layout. A wrong offset would make property access touch some other field.
    EXPECT_EQ(reinterpret_cast<const char*>(&probe->mParentActor) - reinterpret_cast<const char*>(probe.get()),
              ptrdiff_t(parent->offset));
}

TEST(VelbinGameTypeGlobals, PartyPlayIsGameModeTwoOnly) {
    CScriptRun script;
    script.exportOnce("bool isPartyPlay()", VelbinGameTypeGlobals::initClass);
    // The game object is shared with other tests, so its mode is put back at the end. The checks
    // in the loop are EXPECTs, which do not leave the test on failure, so the restore is still
    // reached.
    const int savedMode = gGame->getGameMode();
    for (int mode : {0, 1, 2, 3}) {
        SCOPED_TRACE(mode);
        gGame->setGameMode(mode);
        EXPECT_EQ(VelbinGameTypeGlobals::isPartyPlay(), mode == 2);
        const std::vector<int> read = script.run(R"K(
            .extern N party "bool isPartyPlay()"
            .global r 4
            .func main "void main()"
                mov [16], #5
                call #party, zero, #16
                mov @r, [16]
                ret
        )K",
                                                 1);
        // The script writes 5 where the result goes before it calls the native. A native that
        // stored nothing would give 5 here, which matches neither the 1 expected for mode 2 nor
        // the 0 expected for the others.
        EXPECT_EQ(read, std::vector<int>{mode == 2 ? 1 : 0});
        KelvoVirtualMachine::unloadProgramByName("corenatives");
    }
    gGame->setGameMode(savedMode);
}

} // namespace
