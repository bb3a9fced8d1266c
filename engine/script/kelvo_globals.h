// The script language's library of free functions: threads, logging, arithmetic, random
// numbers, vectors, launch velocities, dialog lookup and script-raised errors.
#pragma once

class KelvoGlobals {
  public:
    // Exports the natives below, in order. Called once at start-up after the machine's init.
    static void initClass();
};

// The native argument blocks are laid out as the declarations in kelvo_globals.cpp state.
void KelvoGlobals_idle_proxy(void* block);
void KelvoGlobals_beginThread_proxy(void* block);
void KelvoGlobals_killThreadByHandle_proxy(void* block);
void KelvoGlobals_killThreadByFunction_proxy(void* block);
void KelvoGlobals_findThreadByFunction_proxy(void* block);
void KelvoGlobals_isThreadActive_proxy(void* block);
void KelvoGlobals_debugPrint_proxy(void* block);
void KelvoGlobals_iRand_proxy(void* block);
void KelvoGlobals_fRand_proxy(void* block);
void KelvoGlobals_fAbs_proxy(void* block);
void KelvoGlobals_limit_proxy(void* block);
void KelvoGlobals_floor_proxy(void* block);
void KelvoGlobals_ceil_proxy(void* block);
void KelvoGlobals_sqrt_proxy(void* block);
void KelvoGlobals_wrapPi_proxy(void* block);
void KelvoGlobals_cos_proxy(void* block);
void KelvoGlobals_sin_proxy(void* block);
void KelvoGlobals_randBool_proxy(void* block);
void KelvoGlobals_simplePatternMatch_proxy(void* block);
void KelvoGlobals_distance_proxy(void* block);
void KelvoGlobals_crossProduct_proxy(void* block);
void KelvoGlobals_dotProduct_proxy(void* block);
void KelvoGlobals_formatFloat_proxy(void* block);
void KelvoGlobals_calcLaunchVelocityTime_proxy(void* block);
void KelvoGlobals_calcLaunchVelocityPitch_proxy(void* block);
void KelvoGlobals_deltaToOrient_proxy(void* block);
void KelvoGlobals_orientToDelta_proxy(void* block);
void KelvoGlobals_findDBEntry_proxy(void* block);
void KelvoGlobals_GTFO_proxy(void* block);
