// Interaction nodes among walkers in the written room: who may use a node (class, name, heroes,
// crowding), its cooling down and release, the script events it raises for characters, the
// animation slots, and the animation-name block of level text.
#include "engine/actors/level_actors.h"
#include "engine/characters/ai/ai_node.h"
#include "engine/files/stream/stream_memory.h"
#include "engine/files/text/reader.h"
#include "engine/files/text/writer.h"
#include "engine/game/game_base.h"
#include "engine/ground/memory/address_word.h"
#include "engine/ground/strings/strlist.h"
#include "engine/script/kelvo.h"
#include "engine/script/kelvo_string.h"
#include "tests/support/walker_fixture.h"

#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// Walkers are placed relative to this point. An offset of 10 units keeps a walker clear of the
// four-foot crowding distance, while 2 or 3 units put it inside.
const CVector kNodeAt(50, 0, 50);

// The node events' calls: the node's and the character's words and the text, if any.
struct SNodeCall {
    // Both actors are kept as 32-bit script words, so tests compare them with addressToWord() of
    // the node and the walker, not with pointers.
    uint32_t node;
    uint32_t character;
    std::string text;
};
// The callbacks are plain functions that receive only an argument block, so they have no fixture
// to write to and record here instead. SetUp and TearDown both empty it, which keeps calls from
// leaking between tests.
std::vector<SNodeCall> theNodeCalls;
void recordNodeCall(void* block) {
    // Completion passes two words: the node, then the character. They are copied out with memcpy,
    // so nothing is assumed about the block's alignment.
    uint32_t words[2];
    std::memcpy(words, block, sizeof(words));
    theNodeCalls.push_back({words[0], words[1], ""});
}
void recordNodeSignal(void* block) {
    // The signal event has a third word, a script string. Its characters are copied into the
    // record, so the text can still be checked after the call has ended.
    uint32_t words[3];
    std::memcpy(words, block, sizeof(words));
    theNodeCalls.push_back({words[0], words[1], kelvoStringChars(words[2])});
}

class AiNodeTest : public WalkerTest {
  protected:
    void SetUp() override {
        WalkerTest::SetUp();
        // The class has to be registered before node() can create a CAINode by name, and the base
        // fixture is set up first.
        CAINode::initClass(&gActorClassRegistry);
        theNodeCalls.clear();
    }
    void TearDown() override {
        theNodeCalls.clear();
        WalkerTest::TearDown();
    }
    // A node set up at `at` after `prepare`; its set-up warnings land in mWarnings.
    CAINode* node(const CVector& at = kNodeAt, const std::function<void(CAINode&)>& prepare = {}) {
        String error;
        auto* n = static_cast<CAINode*>(gActorClassRegistry.createByClassName("CAINode", error));
        EXPECT_NE(n, nullptr) << static_cast<const char*>(error);
        std::snprintf(n->name, sizeof(n->name), "%s", "bench");
        gGameBase->addActorToList(n);
        n->setPos(&at, nullptr);
        // This hook runs after placement but before set-up, so values that set-up reads, such as
        // the context display tag, must be assigned here. Values set on the returned node come too
        // late for it.
        if (prepare) {
            prepare(*n);
        }
        // Emptied first, so the warnings a test sees belong to the latest node alone.
        mWarnings.removeAll();
        // On failure the reason goes to mError and the caller gets null, which is why tests follow
        // node() with an ASSERT that prints mError.
        if (!n->setupGracefully(error, mWarnings)) {
            mError = static_cast<const char*>(error);
            return nullptr;
        }
        gGameBase->enableActor(n, true);
        return n;
    }
    // Tests call this once their first actors exist and before they ask about availability.
    static void buildLists() {
        gGameBase->buildSetActorList();
        gGameBase->buildCharacterList();
    }
    CStrList mWarnings;
};

TEST_F(AiNodeTest, ClassNameAndHeroFiltersDecideWhoMayUseTheNode) {
    struct SCase {
        const char* classes;
        const char* pattern;
        int heroFlag;
        bool hero;
        bool available;
    };
    // The walker is a CWalker named guard_1. CCharacter admits it, so the class filter takes more
    // than the exact class name, and GUARD_? matches it, so case is ignored. With the hero flag
    // set, a hero passes even when class and name both mismatch (CPlatform, cook*). The flag does
    // nothing for a non-hero, and a hero without the flag is filtered like anyone else.
    const SCase cases[] = {
        {"*", "*", 0, false, true},          {"CCharacter", "guard*", 0, false, true},
        {"CPlatform", "*", 0, false, false}, {"*", "cook*", 0, false, false},
        {"*", "GUARD_?", 0, false, true},    {"CPlatform", "cook*", 1, true, true},
        {"CPlatform", "*", 1, false, false}, {"CPlatform", "*", 0, true, false},
    };
    // Only 2 units from the node, yet the accepting cases pass, because a character does not crowd
    // the node for itself.
    CWalker* w = make("guard_1", CVector(50, 0, 52));
    CAINode* n = node();
    ASSERT_TRUE(w && n) << mError;
    buildLists();
    for (const SCase& c : cases) {
        n->allowedClasses = c.classes;
        n->filterBaseName = c.pattern;
        n->heroCanUseMeFlag = c.heroFlag;
        // List entry and count are changed together, so the walker is a hero only in the cases
        // that say so.
        gHeroList[0] = c.hero ? w : nullptr;
        gHeroCount = c.hero ? 1 : 0;
        EXPECT_EQ(n->isAvailable(w), c.available) << c.classes << " " << c.pattern << " " << c.heroFlag;
    }
    EXPECT_FALSE(n->isAvailable(nullptr));
}

TEST_F(AiNodeTest, AnotherCharacterWithinFourFeetCrowdsTheNode) {
    CWalker* user = make("user", CVector(50, 0, 50));
    // 53 - 50 = 3 units from the node, inside the limit of four.
    CWalker* other = make("other", CVector(53, 0, 50));
    CAINode* n = node(kNodeAt, [](CAINode& a) { a.allowedClasses = "*"; });
    ASSERT_TRUE(user && other && n) << mError;
    buildLists();
    // Standing on the node itself does not crowd it for the user.
    EXPECT_FALSE(n->isAvailable(user));
    // 54.5 - 50 = 4.5 units, just past the limit, so the node opens for the user.
    const CVector away(54.5f, 0, 50);
    other->setPos(&away, nullptr);
    EXPECT_TRUE(n->isAvailable(user));
    // The other one is crowded by the user standing on the node.
    EXPECT_FALSE(n->isAvailable(other));
}

TEST_F(AiNodeTest, ReleaseCoolsDownForTheIdleTimeOrFreesAtOnce) {
    CWalker* w = make("user", CVector(50, 0, 60));
    CAINode* n = node();
    ASSERT_TRUE(w && n) << mError;
    buildLists();
    // The step counts below depend on this default: 19 steps of 0.25 make 4.75 s, still cooling,
    // and the twentieth reaches 5.0 s. Quarters are exact in binary floating point, so no rounding
    // shifts the boundary.
    ASSERT_EQ(n->idleTime, 5.0f);
    n->release(true);
    EXPECT_EQ(n->mNodeState, CAINode::kStateCoolingDown);
    for (int i = 0; i < 19; ++i) {
        n->process(0.25f);
        ASSERT_FALSE(n->isAvailable(w)) << "after " << 0.25f * float(i + 1) << " s";
    }
    n->process(0.25f);
    EXPECT_TRUE(n->isAvailable(w));
    EXPECT_EQ(n->mCoolDownTimer, 0.0f);

    // Only 1 s of the 5 s has passed when release(false) arrives, so it must end a cooling down
    // already under way.
    n->release(true);
    n->process(1.0f);
    n->release(false);
    EXPECT_TRUE(n->isAvailable(w));

    // A node in use stays in use whatever the release asks.
    for (bool coolDown : {true, false}) {
        // The state is set by hand, with no user behind it, so this checks that release() goes by
        // the state alone.
        n->mNodeState = CAINode::kStateInUse;
        n->release(coolDown);
        EXPECT_EQ(n->mNodeState, CAINode::kStateInUse);
        EXPECT_FALSE(n->isAvailable(w));
    }
}

// Two characters and one node: the first to use it holds it, whoever else asks and wherever the
// user stands, until the user gives it back; a release from anyone else leaves it in use.
TEST_F(AiNodeTest, ANodeInUseIsTakenByNoOneElseUntilItsUserGivesItBack) {
    CWalker* first = make("first", kNodeAt);
    CWalker* second = make("second", kNodeAt + CVector(10, 0, 0));
    CAINode* n = node(kNodeAt, [](CAINode& a) {
        a.allowedClasses = "*";
        a.animationNames[0][0] = "bow";
    });
    ASSERT_TRUE(first && second && n) << mError;
    buildLists();
    ASSERT_TRUE(first->useNode(n));
    EXPECT_EQ(n->mNodeState, CAINode::kStateInUse);
    EXPECT_EQ(first->mNode, n);
    // The user stepping off the node crowds it no more: only the claim keeps the other off.
    const CVector aside = kNodeAt + CVector(0, 0, -10);
    first->setPos(&aside, nullptr);
    EXPECT_FALSE(n->isAvailable(second));
    // A refused claim must leave the asker without a node, or it could later release one it never
    // held.
    EXPECT_FALSE(second->useNode(n));
    EXPECT_EQ(second->mNode, nullptr);
    n->release(false);
    EXPECT_EQ(n->mNodeState, CAINode::kStateInUse) << "a release that is not the user's";

    struct SCase {
        bool completed;
        int state;
        bool availableAtOnce;
    };
    // The first pass starts with the claim made above. It ends with a free node, so the second
    // pass has to claim it again before releasing it as completed.
    for (const SCase& c : {SCase{false, CAINode::kStateFree, true}, SCase{true, CAINode::kStateCoolingDown, false}}) {
        SCOPED_TRACE(c.completed ? "completed" : "left");
        if (!first->mNode) {
            ASSERT_TRUE(first->useNode(n));
            // Moved aside again, so that a crowding user cannot be the reason the second walker is
            // refused.
            first->setPos(&aside, nullptr);
        }
        first->releaseNode(c.completed);
        EXPECT_EQ(first->mNode, nullptr);
        EXPECT_EQ(n->mNodeState, c.state);
        EXPECT_EQ(n->isAvailable(second), c.availableAtOnce);
    }
    // One step as long as the whole idle time is enough to finish the cooling down left by the
    // second pass.
    n->process(n->idleTime);
    ASSERT_TRUE(second->useNode(n)) << "free once its idle time has passed";
    EXPECT_EQ(n->mNodeState, CAINode::kStateInUse);
    EXPECT_FALSE(first->useNode(n));
}

// A node whose user is gone, or let it go without giving it back, is free at its next frame; one
// put in use by other means stays in use.
TEST_F(AiNodeTest, ANodeWhoseUserIsGoneIsFreedAtItsNextFrame) {
    CWalker* keeper = make("keeper", kNodeAt + CVector(10, 0, 0));
    CAINode* n = node(kNodeAt, [](CAINode& a) {
        a.allowedClasses = "*";
        a.animationNames[0][0] = "bow";
    });
    ASSERT_TRUE(keeper && n) << mError;
    buildLists();
    // The user is lost in two ways: first it forgets the node but stays in the level, then it is
    // deleted outright. Both leave the node marked in use with nobody holding it.
    for (bool removed : {false, true}) {
        SCOPED_TRACE(removed ? "the user removed" : "the user starting afresh");
        CWalker* user = make(removed ? "gone" : "reset", kNodeAt + CVector(0, 0, -10));
        ASSERT_NE(user, nullptr) << mError;
        ASSERT_TRUE(user->useNode(n));
        n->process(0.1f);
        EXPECT_EQ(n->mNodeState, CAINode::kStateInUse) << "held while its user holds it";
        if (removed) {
            // Taken off the actor list before deletion, so the list is not left with a dangling
            // pointer.
            removeActorFromList(user);
            delete user;
        } else {
            user->mNode = nullptr;
        }
        // Losing the user changes nothing by itself. The node notices in process(), so it stays
        // unavailable until its next frame.
        EXPECT_FALSE(n->isAvailable(keeper));
        n->process(0.1f);
        EXPECT_EQ(n->mNodeState, CAINode::kStateFree);
        EXPECT_TRUE(n->isAvailable(keeper));
    }
    // No user has claimed the node here, so process() has no lost user to detect and must leave
    // the state alone.
    n->mNodeState = CAINode::kStateInUse;
    n->process(1.0f);
    EXPECT_EQ(n->mNodeState, CAINode::kStateInUse);
}

TEST_F(AiNodeTest, CharactersRaiseTheCompletionAndSignalEvents) {
    CWalker* w = make("user", CVector(50, 0, 60));
    CAINode* n = node();
    ASSERT_TRUE(w && n) << mError;
    // Without functions nothing is called.
    n->completionNotify(w);
    n->animationSignalNotify(w, "wave");
    EXPECT_TRUE(theNodeCalls.empty());

    n->completionEvent.setFunctionAddress(kelvoNativeAddress(recordNodeCall));
    n->animationSignalEvent.setFunctionAddress(kelvoNativeAddress(recordNodeSignal));
    n->completionNotify(w);
    n->animationSignalNotify(w, "wave");
    // A null signal name raises no event, so the three calls here leave two records.
    n->animationSignalNotify(w, nullptr);
    ASSERT_EQ(theNodeCalls.size(), 2u);
    for (const SNodeCall& call : theNodeCalls) {
        EXPECT_EQ(call.node, addressToWord(n));
        EXPECT_EQ(call.character, addressToWord(w));
    }
    EXPECT_EQ(theNodeCalls[0].text, "");
    EXPECT_EQ(theNodeCalls[1].text, "wave");

    // A character leaving its node after completing tells the node and cools it down.
    w->mNode = n;
    // The node was assigned directly, without useNode(), yet the release still raises the
    // completion event, making the third record, and starts the cooling down.
    w->releaseNode(true);
    EXPECT_EQ(theNodeCalls.size(), 3u);
    EXPECT_EQ(n->mNodeState, CAINode::kStateCoolingDown);
}

TEST_F(AiNodeTest, SetUpLooksAtPointAndAnimationSlots) {
    // An unknown tag is only a warning: set-up succeeds and the context entry stays null. Placing
    // the node at the origin makes the look-at point below equal to its bare offset, 4 up and 2
    // along z.
    CAINode* n = node(CVector(0, 0, 0), [](CAINode& a) { a.contextDisplayTag = "nowhere"; });
    ASSERT_NE(n, nullptr) << mError;
    ASSERT_EQ(mWarnings.count(), 1);
    EXPECT_STREQ(mWarnings.get(0), "bench - Undefined context display tag 'nowhere'");
    EXPECT_EQ(n->mContextEntry, nullptr);
    EXPECT_EQ(n->actorFlags & (kActorFlag_Draws | kActorFlag_Collidable), 0u);
    EXPECT_FALSE(n->renderTransparent());

    const CVector look = n->getLookAtPoint();
    EXPECT_NEAR(look.x, 0.0f, 1e-5f);
    EXPECT_NEAR(look.y, 4.0f, 1e-5f);
    EXPECT_NEAR(look.z, 2.0f, 1e-5f);

    for (int i = 0; i < CAINode::kMaxAnis; ++i) {
        n->mAnimationIds[i] = 100 + i;
    }
    // Deliberately smaller than the number of slots. The ids still run from 100 to 106 and the
    // eighth call wraps to 100, so getNextAni() cycles through the slots regardless of numAnis.
    n->numAnis = 2;
    std::vector<int> got;
    for (int i = 0; i < 8; ++i) {
        got.push_back(n->getNextAni());
    }
    EXPECT_EQ(got, (std::vector<int>{100, 101, 102, 103, 104, 105, 106, 100}));
}

TEST_F(AiNodeTest, AWrittenAnimationBlockReadsBack) {
    CAINode* n = node();
    ASSERT_NE(n, nullptr) << mError;
    n->numAnis = 2;
    n->animationNames[0][0] = "sit_down";
    n->animationNames[1][3] = "stand_up";
    // Slot 6 lies beyond numAnis = 2, so its return shows that writing is not cut off at that
    // count.
    n->animationNames[6][2] = "last";
    n->idleTime = 7.5f;
    COutStreamMemory out;
    String error;
    {
        CWriter writer(out);
        ASSERT_TRUE(writer.beginBlock("actor", error));
        ASSERT_TRUE(n->writeText(writer, error)) << static_cast<const char*>(error);
        ASSERT_TRUE(writer.endBlock(error));
    }
    // Built from the stream's length, since the buffer need not end in a zero.
    const std::string text(reinterpret_cast<const char*>(out.getBuffer()), size_t(out.getLength()));
    EXPECT_NE(text.find("Animation_list"), std::string::npos) << text;
    EXPECT_EQ(text.find("Animation_List"), std::string::npos) << text;

    // The copy is only read into, never set up or put on the actor list, so the unique_ptr is its
    // sole owner.
    auto copy = std::make_unique<CAINode>();
    CInStreamMemory in(text.data(), int(text.size()));
    CReader reader(in);
    ASSERT_TRUE(reader.beginBlock(nullptr, error));
    ASSERT_TRUE(copy->readText(reader, error)) << static_cast<const char*>(error);
    EXPECT_EQ(copy->numAnis, 2);
    EXPECT_STREQ(copy->animationNames[0][0], "sit_down");
    EXPECT_STREQ(copy->animationNames[1][3], "stand_up");
    EXPECT_STREQ(copy->animationNames[6][2], "last");
    // A slot that was never named comes back as an empty string, not null.
    EXPECT_STREQ(copy->animationNames[3][1], "");
    EXPECT_EQ(copy->idleTime, 7.5f);
    // Reading restores the names only; the animation ids stay at -1.
    for (int id : copy->mAnimationIds) {
        EXPECT_EQ(id, -1);
    }

    // A block cut short fails.
    const std::string shortText = "{\n numAnis 1\n animationNames_0_0 \"a\"\n}\n";
    CInStreamMemory cut(shortText.data(), int(shortText.size()));
    CReader cutReader(cut);
    auto other = std::make_unique<CAINode>();
    EXPECT_FALSE(other->readBlockText("ANIMATION_LIST", cutReader, error));
}

} // namespace
