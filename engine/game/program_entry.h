// The program's entry: console set-up, the game object's life and the handheld link around it.
#pragma once

// The body of main after the host settings are read; returns 0.
int programMain(int argc, char** argv);

// Runs the game object: init, and only when that succeeds run and kill.
void mainProgram(int argc, char** argv);

// The three start-up memory lines for the largest free MEM1 and MEM2 blocks (bytes); the usage
// line takes the free space as the console would see it (memory_budget.h).
void logStartupMemory(int largestMem1, int largestMem2);
