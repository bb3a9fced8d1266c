// Free memory as the console would see it. The host's banks are larger than the console's
// budgets (24 MB of MEM1, 64 MB of MEM2), so a measured free figure compared with a budget
// would be meaningless (or negative in usage). Every figure that compares free space with a
// budget takes the measured free space minus the bank's surplus: the heap's span (fixed from
// start-up) minus the budget. Usage then equals span minus free, and a figure falls below
// zero only when usage exceeds the budget. A bank no larger than its budget has no surplus.
#pragma once

constexpr int kMem1BudgetBytes = 0x1800000; // 24 MB
constexpr int kMem2BudgetBytes = 0x4000000; // 64 MB

// Bytes the bank's heap (1: MEM1, 2: MEM2) spans beyond its budget; 0 when none.
int bankSurplusBytes(int bank);
// `measuredFree` bytes of the bank as the console would see them; negative when over budget.
int budgetFreeBytes(int bank, int measuredFree);
// The budget less the free bytes as the console would see them: the bank's usage.
int budgetUsedBytes(int bank, int measuredFree);
