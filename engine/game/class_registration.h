// The start-up registration of the script groups and entity classes: the engine's folders and
// the title offer their classes (engine/script/class_offers.h), and this registers the
// offers in the one order start-up fixes. The order interleaves the engine's classes with the
// title's; a title slot that the title does not fill stays empty.
#pragma once

// One place of the start-up order: the class's name and whether the title fills it.
struct SStartUpClassSlot {
    const char* name;
    bool title;
};

// The order itself, for the checks of the tests.
int getStartUpClassSlotCount();
const SStartUpClassSlot& getStartUpClassSlot(int index);

// Collects the offers (every engine folder's, then the title's through its registerClasses
// hook) and registers them in order, the entity classes with gActorClassRegistry. An engine slot
// nobody fills and an offer the order has no place for are fatal stops.
void registerStartUpClasses();
