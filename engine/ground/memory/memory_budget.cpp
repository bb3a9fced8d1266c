// Free memory against the console budgets (see memory_budget.h).
#include "engine/ground/memory/memory_budget.h"

#include "engine/ground/memory/heap.h"

namespace {

const SHeap& bankHeap(int bank) {
    return bank == 2 ? gOurMem2Heap : gOurHeap;
}

int bankBudget(int bank) {
    return bank == 2 ? kMem2BudgetBytes : kMem1BudgetBytes;
}

} // namespace

int bankSurplusBytes(int bank) {
    initPlatformHeap();
    const SHeap& heap = bankHeap(bank);
    // The three counters always add up to the span from the first header to the end marker.
    long long span = (long long)heap.usedBytes + heap.freeBytes + heap.overheadBytes;
    long long surplus = span - bankBudget(bank);
    return surplus > 0 ? int(surplus) : 0;
}

int budgetFreeBytes(int bank, int measuredFree) {
    return measuredFree - bankSurplusBytes(bank);
}

int budgetUsedBytes(int bank, int measuredFree) {
    return bankBudget(bank) - budgetFreeBytes(bank, measuredFree);
}
