// Actor groups: membership without duplicates, order kept on removal, the distance sort and the
// full-group stop.
#include "engine/actors/actor.h"
#include "engine/characters/ai/actor_group.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// Checks the group's container rules directly from C++, without scripts. Each test makes its own
// named actors, hands the group bare pointers to them and compares slots by address. The last test
// runs its body in a child process, because overfilling a group ends the program.
class CGroupActor : public CActor {};

// Names start at a0, so the number in a name is the actor's index here. The vector owns the
// actors, and their addresses stay put when it grows or is returned.
std::vector<std::unique_ptr<CGroupActor>> makeActors(int count) {
    std::vector<std::unique_ptr<CGroupActor>> actors;
    for (int i = 0; i < count; ++i) {
        actors.push_back(std::make_unique<CGroupActor>());
        std::snprintf(actors.back()->name, sizeof(actors.back()->name), "a%d", i);
    }
    return actors;
}

TEST(ActorGroup, AddKeepsTheFirstAndRefusesNull) {
    auto actors = makeActors(2);
    CActorGroup group;
    EXPECT_EQ(group.add(nullptr), -1);
    EXPECT_EQ(group.mCount, 0);
    EXPECT_EQ(group.add(actors[0].get()), 0);
    EXPECT_EQ(group.add(actors[1].get()), 1);
    EXPECT_EQ(group.add(actors[0].get()), 0);
    EXPECT_EQ(group.mCount, 2);
    EXPECT_EQ(group.get(1), actors[1].get());
}

// A stranger and a null are answered with false and change nothing. Taking a0 out of a0, a1, a2
// moves the others down to slots 0 and 1.
TEST(ActorGroup, RemovingKeepsTheOrderOfTheRest) {
    auto actors = makeActors(3);
    CActorGroup group;
    for (auto& actor : actors) {
        group.add(actor.get());
    }
    auto stranger = makeActors(1);
    EXPECT_FALSE(group.removeByPointer(stranger[0].get()));
    EXPECT_FALSE(group.removeByPointer(nullptr));
    ASSERT_TRUE(group.removeByPointer(actors[0].get()));
    ASSERT_EQ(group.mCount, 2);
    EXPECT_EQ(group.get(0), actors[1].get());
    EXPECT_EQ(group.get(1), actors[2].get());
    EXPECT_EQ(group.find(actors[0].get()), -1);
}

// The x values 5, 1, 3, 1 must come out as a1, a3, a2, a0.
TEST(ActorGroup, SortsNearestFirst) {
    auto actors = makeActors(4);
    const float x[] = {5.0f, 1.0f, 3.0f, 1.0f};
    CActorGroup group;
    for (int i = 0; i < 4; ++i) {
        actors[i]->pos = CVector(x[i], 0.0f, 0.0f);
        group.add(actors[i].get());
    }
    group.sortByDistanceToPoint(CVector(0.0f, 0.0f, 0.0f));
    // The two actors at 1 keep their order: equal distances are not exchanged.
    EXPECT_EQ(group.get(0), actors[1].get());
    EXPECT_EQ(group.get(1), actors[3].get());
    EXPECT_EQ(group.get(2), actors[2].get());
    EXPECT_EQ(group.get(3), actors[0].get());
}

// 257 actors are offered to 256 slots, so the one refused is a256. The parentheses are escaped
// because the message is matched as a regular expression.
TEST(ActorGroup, TheActorAfterTheLastSlotIsAFatalStop) {
    EXPECT_EXIT(
        {
            auto actors = makeActors(CActorGroup::kMaxActors + 1);
            CActorGroup group;
            std::snprintf(group.mName, sizeof(group.mName), "crowd");
            for (auto& actor : actors) {
                group.add(actor.get());
            }
        },
        ::testing::ExitedWithCode(1), "actor group 'crowd' is full \\(256 actors\\) - can't add actor a256");
}

} // namespace
