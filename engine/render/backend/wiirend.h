// The graphics back end's bring-up, video mode and frame pacing: the render mode, the two
// external frame buffers and the command FIFO, the two-entry frame queue retired by the GPU's
// breakpoint and shown at the retrace, and the per-frame skinned-vertex blocks freed once the
// GPU has finished the frame that reads them.
#pragma once

#include "platform/gx/gx.h"

class CRemoteHeap;

int setupScreen();
int APIDLLinit(char* errorText);
int APIDLLkill();
void setupGX(bool firstTime);
GXRenderModeObj* getGXRenderModeObj();
int APIDLLtoggle();
void writeEndOfFrame();
int APIDLLfinishDMA();
int APIDLLbeginScene();
int APIDLLendScene();
int APIDLLclear(int flags, uint32_t argb);

// Per-frame skinned-vertex memory: a block of `bytes` for this frame, or null for key 0 and when
// full (entries, heap, or this frame's budget).
void* addSkeletalRenderCacheEntry(int key, void* owner, int bytes);
// The block skinned this frame for that pose and owner, or null.
void* findSkeletalRenderCacheEntry(int key, const void* owner);
int skeletalRenderCacheBlocksInUse();
// The cache's heap, for the heap reports.
const CRemoteHeap& skeletalRenderCacheHeap();

extern int PIXX; // the virtual screen the engine draws to
extern int PIXY;
extern float screenSizeX, screenSizeY, screenScaleX, screenScaleY, scaleX, scaleY;
extern bool enableQuickClear;
extern bool gLockTo30Hz;
extern int overScanY;
extern int framesInQueue;
extern int currentFrameNumber;
extern int lastFrameRendered;
extern void* frameBuffer[2];
// Held while commands go into the GPU's FIFO.
extern OSMutex renderMutex;

// True once the back end has been brought up.
bool backEndIsUp();
// Forgets that the back end was brought up (tests bring it up under other settings).
void resetBackEndForTest();
