// The game's event bus: the veto pass, forced events, slots taken lowest first and refused when
// all 512 are taken, and the delivery scan that re-reads each slot while handlers raise events
// and make or destroy listeners.
#include "game/core/velbin_events.h"
#include "tests/support/report_capture.h"
#include "tests/support/xorshift.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// What the probes were asked, in order: "<name>?<type>" for allowEvent, "<name>!<type>" for
// doEvent.
std::vector<std::string> theCalls;

class CProbe : public VelbinEventListener {
  public:
    explicit CProbe(std::string name) : mName(std::move(name)) {}
    void doEvent(const VelbinEvent& ev) override {
        theCalls.push_back(mName + "!" + std::to_string(ev.type));
        if (onEvent) {
            onEvent(ev);
        }
    }
    bool allowEvent(const VelbinEvent& ev) override {
        theCalls.push_back(mName + "?" + std::to_string(ev.type));
        return !mVeto;
    }

    std::string mName;
    bool mVeto = false;
    std::function<void(const VelbinEvent&)> onEvent;
};

// The slot a listener holds, or -1.
int slotOf(const VelbinEventListener* listener) {
    for (int i = 0; i < VelbinEventDispatcher::kSlotCount; ++i) {
        if (gVelbinEvents.getListener(i) == listener) {
            return i;
        }
    }
    return -1;
}

int freeSlots() {
    int n = 0;
    for (int i = 0; i < VelbinEventDispatcher::kSlotCount; ++i) {
        n += gVelbinEvents.getListener(i) ? 0 : 1;
    }
    return n;
}

VelbinEvent event(int type) {
    return VelbinEvent{type, 0, 0, 0, 0, 1};
}

class EventBusTest : public ::testing::Test {
  protected:
    void SetUp() override {
        theCalls.clear();
        mFreeAtStart = freeSlots();
    }
    void TearDown() override {
        theCalls.clear();
        EXPECT_EQ(freeSlots(), mFreeAtStart) << "every listener of the test left the bus";
    }
    int mFreeAtStart = 0;
};

std::vector<std::string> calls(std::initializer_list<const char*> list) {
    return std::vector<std::string>(list.begin(), list.end());
}

TEST_F(EventBusTest, AVetoFromALaterSlotDropsTheEventForEveryone) {
    EXPECT_TRUE(gVelbinEvents.triggerEvent(event(3), false)) << "nobody listening: allowed, nothing done";
    std::vector<std::unique_ptr<CProbe>> probes;
    for (int i = 0; i < 8; ++i) {
        probes.push_back(std::make_unique<CProbe>(std::to_string(i)));
    }
    for (int i = 1; i < 8; ++i) {
        ASSERT_GT(slotOf(probes[i].get()), slotOf(probes[i - 1].get())) << "construction order is slot order";
    }
    probes[7]->mVeto = true;
    EXPECT_FALSE(gVelbinEvents.triggerEvent(event(3), false));
    EXPECT_EQ(theCalls, calls({"0?3", "1?3", "2?3", "3?3", "4?3", "5?3", "6?3", "7?3"})) << "no doEvent at all";

    // The first veto ends the pass: later listeners are not asked.
    theCalls.clear();
    probes[2]->mVeto = true;
    EXPECT_FALSE(gVelbinEvents.eventAllowed(event(4)));
    EXPECT_EQ(theCalls, calls({"0?4", "1?4", "2?4"}));

    // Forced, the vetoing listeners receive it too and nobody is asked.
    theCalls.clear();
    EXPECT_TRUE(gVelbinEvents.triggerEvent(event(5), true));
    EXPECT_EQ(theCalls, calls({"0!5", "1!5", "2!5", "3!5", "4!5", "5!5", "6!5", "7!5"}));

    // Allowed by all: asked in slot order, then delivered in slot order.
    theCalls.clear();
    probes[2]->mVeto = false;
    probes[7]->mVeto = false;
    probes.resize(2);
    EXPECT_TRUE(gVelbinEvents.triggerEvent(event(6), false));
    EXPECT_EQ(theCalls, calls({"0?6", "1?6", "0!6", "1!6"}));
}

TEST_F(EventBusTest, AListenerRegisteredTwiceHoldsOneSlotAndLeavesCleanly) {
    CReportCapture capture;
    {
        CProbe probe("a");
        const int slot = slotOf(&probe);
        ASSERT_GE(slot, 0);
        gVelbinEvents.registerListener(&probe);
        EXPECT_TRUE(gVelbinEvents.validate());
        EXPECT_EQ(freeSlots(), mFreeAtStart - 1);
        EXPECT_TRUE(gVelbinEvents.triggerEvent(event(7), false));
        EXPECT_EQ(theCalls, calls({"a?7", "a!7"}));
    }
    EXPECT_EQ(capture.text().find("Could Not"), std::string::npos) << capture.text();
}

TEST_F(EventBusTest, TheTableHoldsExactly512AndAFreedSlotIsTakenLowestFirst) {
    std::vector<std::unique_ptr<CProbe>> probes;
    for (int i = 0; i < mFreeAtStart; ++i) {
        probes.push_back(std::make_unique<CProbe>("p"));
    }
    ASSERT_EQ(freeSlots(), 0);
    EXPECT_EQ(slotOf(probes.back().get()), VelbinEventDispatcher::kSlotCount - 1);

    CReportCapture capture;
    auto refused = std::make_unique<CProbe>("refused");
    refused->mVeto = true;
    EXPECT_EQ(capture.text(), "Could Not Register Listener! Not Enough Slots!\n");
    EXPECT_EQ(slotOf(refused.get()), -1);
    probes.resize(1); // quiet: only the refused one and the first stay
    theCalls.clear();
    EXPECT_TRUE(gVelbinEvents.triggerEvent(event(8), false)) << "the refused one is never asked";
    EXPECT_EQ(theCalls, calls({"p?8", "p!8"}));
    capture.clear();
    refused.reset();
    EXPECT_EQ(capture.text(), "Could Not Find Listener! Not Removed!\n");

    // Refill, then free two slots: the next listeners take the lower one first.
    while (freeSlots() > 0) {
        probes.push_back(std::make_unique<CProbe>("p"));
    }
    const int high = slotOf(probes[300].get());
    const int low = slotOf(probes[100].get());
    ASSERT_LT(low, high);
    probes[300].reset();
    probes[100].reset();
    CProbe first("first");
    CProbe second("second");
    EXPECT_EQ(slotOf(&first), low);
    EXPECT_EQ(slotOf(&second), high);
    EXPECT_TRUE(gVelbinEvents.validate());
    probes.clear();
}

TEST_F(EventBusTest, ANestedEventReachesLaterSlotsBeforeTheOuterOne) {
    CProbe a("a");
    CProbe b("b");
    CProbe c("c");
    a.onEvent = [](const VelbinEvent& ev) {
        if (ev.type == 1) {
            gVelbinEvents.triggerEvent(event(2), false);
        }
    };
    EXPECT_TRUE(gVelbinEvents.triggerEvent(event(1), false));
    EXPECT_EQ(theCalls, calls({"a?1", "b?1", "c?1", "a!1", "a?2", "b?2", "c?2", "a!2", "b!2", "c!2", "b!1", "c!1"}));

    // A nested event raised from the veto pass is handled whole before the pass goes on.
    theCalls.clear();
    a.onEvent = nullptr;
    CProbe d("d");
    struct CRaisingVetoer : CProbe {
        using CProbe::CProbe;
        bool allowEvent(const VelbinEvent& ev) override {
            if (ev.type == 3) {
                gVelbinEvents.triggerEvent(event(4), true);
            }
            return CProbe::allowEvent(ev);
        }
    };
    std::unique_ptr<CProbe> lastOne = std::make_unique<CRaisingVetoer>("e");
    d.mVeto = false;
    EXPECT_TRUE(gVelbinEvents.triggerEvent(event(3), false));
    EXPECT_EQ(theCalls, calls({"a?3", "b?3", "c?3", "d?3", "a!4", "b!4", "c!4", "d!4", "e!4", "e?3", "a!3", "b!3",
                               "c!3", "d!3", "e!3"}));
}

TEST_F(EventBusTest, ListenersMadeOrDestroyedDuringDeliveryFollowTheSlotScan) {
    auto a = std::make_unique<CProbe>("a");
    auto b = std::make_unique<CProbe>("b");
    auto c = std::make_unique<CProbe>("c");
    // b destroys the later c: c misses the event. Then b destroys the earlier a: nothing changes
    // for the current pass.
    b->onEvent = [&](const VelbinEvent& ev) {
        if (ev.type == 10) {
            c.reset();
        } else if (ev.type == 11) {
            a.reset();
        }
    };
    EXPECT_TRUE(gVelbinEvents.triggerEvent(event(10), true));
    EXPECT_EQ(theCalls, calls({"a!10", "b!10"}));
    theCalls.clear();
    auto d = std::make_unique<CProbe>("d"); // takes c's freed slot, after b
    EXPECT_TRUE(gVelbinEvents.triggerEvent(event(11), true));
    EXPECT_EQ(theCalls, calls({"a!11", "b!11", "d!11"}));
    EXPECT_EQ(a, nullptr);

    // A listener made mid-scan sees the event only when the lowest free slot lies ahead: now a's
    // old slot, before b, is free.
    std::unique_ptr<CProbe> made;
    b->onEvent = [&](const VelbinEvent&) {
        if (!made) {
            made = std::make_unique<CProbe>("early");
        }
    };
    theCalls.clear();
    EXPECT_TRUE(gVelbinEvents.triggerEvent(event(12), true));
    EXPECT_EQ(theCalls, calls({"b!12", "d!12"}));
    EXPECT_LT(slotOf(made.get()), slotOf(b.get()));
    std::unique_ptr<CProbe> late;
    b->onEvent = [&](const VelbinEvent&) {
        if (!late) {
            late = std::make_unique<CProbe>("late");
        }
    };
    theCalls.clear();
    EXPECT_TRUE(gVelbinEvents.triggerEvent(event(13), true));
    EXPECT_EQ(theCalls, calls({"early!13", "b!13", "d!13", "late!13"}));
}

// Long random runs of listeners made and destroyed, also from inside deliveries: the table
// never holds a listener twice and holds exactly the live ones.
TEST_F(EventBusTest, RandomRunsKeepEveryListenerOnceAndOnlyTheLiveOnes) {
    SXorShift32 random{0x9E3779B9u};
    std::vector<std::unique_ptr<CProbe>> live;
    for (int step = 0; step < 4000; ++step) {
        const int action = random.below(10);
        if (action < 4 && int(live.size()) < mFreeAtStart) {
            auto probe = std::make_unique<CProbe>("r");
            // Some listeners destroy another one, or make one, when they receive an event.
            const int kind = random.below(4);
            CProbe* raw = probe.get();
            if (kind == 0) {
                raw->onEvent = [&live, &random, raw](const VelbinEvent&) {
                    const int victim = random.below(int(live.size()));
                    if (!live.empty() && live[size_t(victim)].get() != raw) {
                        live.erase(live.begin() + victim);
                    }
                };
            } else if (kind == 1) {
                raw->onEvent = [&live, this](const VelbinEvent&) {
                    if (int(live.size()) < mFreeAtStart) {
                        live.push_back(std::make_unique<CProbe>("m"));
                    }
                };
            }
            live.push_back(std::move(probe));
        } else if (action < 7 && !live.empty()) {
            live.erase(live.begin() + random.below(int(live.size())));
        } else {
            theCalls.clear();
            gVelbinEvents.triggerEvent(event(random.below(76)), random.below(2) == 0);
        }
        ASSERT_TRUE(gVelbinEvents.validate()) << "step " << step;
        ASSERT_EQ(freeSlots(), mFreeAtStart - int(live.size())) << "step " << step;
        for (const auto& probe : live) {
            ASSERT_GE(slotOf(probe.get()), 0) << "step " << step;
        }
    }
}

// A listener made by static initialisation, as the remote input is: whatever the order in which
// the program's statics are made, the bus is ready for it and keeps its slot.
class CStaticListener : public VelbinEventListener {
  public:
    void doEvent(const VelbinEvent&) override {}
    bool allowEvent(const VelbinEvent&) override { return true; }
};
CStaticListener theStaticListener;

TEST(VelbinEventDispatcher, AListenerMadeByStaticInitialisationHoldsASlot) {
    EXPECT_GE(slotOf(&theStaticListener), 0);
}

TEST(VelbinEvent, InstantWinAndLossCarryThePlayerOnly) {
    const VelbinEvent win = VelbinEvent::InstaWin(2);
    const VelbinEvent lose = VelbinEvent::InstaLose(3);
    for (const auto& c : {std::make_pair(win, 48), std::make_pair(lose, 49)}) {
        EXPECT_EQ(c.first.type, c.second);
        EXPECT_EQ(c.first.p0, 0);
        EXPECT_EQ(c.first.p1, 0);
        EXPECT_EQ(c.first.p2, 0);
        EXPECT_EQ(c.first.fieldCount, 1);
    }
    EXPECT_EQ(win.player, 2);
    EXPECT_EQ(lose.player, 3);
}

} // namespace
