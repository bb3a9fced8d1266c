// Entity handles: slot and serial, stale handles, serial wrap-around and the slot limit.
#include "engine/actors/entity.h"
#include "engine/actors/entity_handle.h"
#include "tests/engine/actors/entity_test_classes.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

TEST(EntityHandleTest, NullAndLiveHandles) {
    // Slot 0 with serial 0 is the null handle. A default handle and one made from a null pointer
    // resolve to nothing as well.
    EXPECT_EQ(CEntityHandleBase().ptr(), nullptr);
    EXPECT_EQ(CEntityHandleBase(0, 0).ptr(), nullptr);
    EXPECT_EQ(CEntityHandleBase(static_cast<const CEntity*>(nullptr)).slot, 0);

    CTestProp* prop = new CTestProp;
    CEntityHandleBase handle(prop);
    EXPECT_NE(handle.slot, 0);
    EXPECT_NE(handle.serial, 0);
    EXPECT_EQ(handle.ptr(), prop);
    EXPECT_EQ(CEntityHandle<CActor>(prop).get(), prop);
    EXPECT_EQ(CEntityHandle<CActor>().get(), nullptr);
    // A slot out of range or a wrong serial resolves to nothing.
    EXPECT_EQ(CEntityHandleBase(kMaxEntitySlotEntries, handle.serial).ptr(), nullptr);
    // The sum is an int, so it is cut back to 16 bits. After 65535 it would be 0, which matches no
    // entity either.
    EXPECT_EQ(CEntityHandleBase(handle.slot, uint16_t(handle.serial + 1)).ptr(), nullptr);
    EXPECT_EQ(CEntityHandleBase(handle.slot, 0).ptr(), nullptr);
    EXPECT_TRUE(CEntityHandleBase::validate());
    delete prop;
}

TEST(EntityHandleTest, StaleHandleStaysNullAfterTheSlotIsReused) {
    CTestProp* first = new CTestProp;
    CEntityHandleBase stale(first);
    delete first;
    EXPECT_EQ(stale.ptr(), nullptr);
    EXPECT_TRUE(CEntityHandleBase::validate());

    CTestProp* second = new CTestProp; // the freed slot is handed out again first
    EXPECT_EQ(second->handleSlot, stale.slot);
    // The slot is the same, so the serial alone tells the old handle from the new entity.
    EXPECT_NE(second->handleSerial, stale.serial);
    EXPECT_EQ(stale.ptr(), nullptr);
    EXPECT_EQ(CEntityHandleBase(second).ptr(), second);
    delete second;
    EXPECT_TRUE(CEntityHandleBase::validate());
}

TEST(EntityHandleTest, FreedSlotsAreReusedLastFreedFirst) {
    std::vector<CTestProp*> props;
    for (int i = 0; i < 4; ++i) {
        props.push_back(new CTestProp);
    }
    const uint16_t slot1 = props[1]->handleSlot;
    const uint16_t slot2 = props[2]->handleSlot;
    delete props[1];
    delete props[2];
    CTestProp* a = new CTestProp;
    CTestProp* b = new CTestProp;
    // Freed slots work like a stack: slot2 was freed last and is handed out first, then slot1.
    EXPECT_EQ(a->handleSlot, slot2);
    EXPECT_EQ(b->handleSlot, slot1);
    EXPECT_TRUE(CEntityHandleBase::validate());
    delete a;
    delete b;
    delete props[0];
    delete props[3];
    EXPECT_TRUE(CEntityHandleBase::validate());
}

TEST(EntityHandleTest, SerialWrapsFrom65535To1) {
    // Sets the shared counter directly, instead of creating tens of thousands of entities to reach
    // the end of its range.
    CEntityHandleBase::sNextAvailableUniqueId = 65535;
    CTestProp* last = new CTestProp;
    CTestProp* wrapped = new CTestProp;
    EXPECT_EQ(last->handleSerial, 65535);
    // Zero is passed over, because a handle with serial 0 stands for no entity.
    EXPECT_EQ(wrapped->handleSerial, 1);
    EXPECT_EQ(CEntityHandleBase(wrapped).ptr(), wrapped);
    delete last;
    delete wrapped;
}

TEST(EntityHandleDeathTest, RunningOutOfSlotsIsFatal) {
    EXPECT_EXIT(
        {
            for (int i = 0; i < kMaxEntitySlotEntries; ++i) {
                new CTestProp;
            }
        },
        ::testing::ExitedWithCode(1), "Out of handle slots - increase kMaxEntitySlotEntries");
}

} // namespace
