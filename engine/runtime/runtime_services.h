// Runtime services of the game object that their own parts of the engine will build: debris
// chunks, the job queue and float set-up, the editor tools' queued drawing, the debug and
// developer menus, and the logical controls. Each does nothing yet.
#pragma once

// Debris chunks.
class CChunks {
  public:
    void init();
    void kill();
    void process(float dt);
};
extern CChunks* gChunks;

// Job queue: no worker threads, so every wait returns at once.
class CJobQueue {
  public:
    static void init();
    static void kill();
};
class CJobListener {
  public:
    void waitUntilAllJobsFinished();
};
void initFloat();
void killFloat();

// Editor tools: debug drawing queued with a lifetime.
class CEditorTools {
  public:
    void processQueuedRenderCalls();
    // The memory summary line; `out` holds at least 64 characters.
    void getMemUsageInfo(char* out);
    static void initClass();
};
extern CEditorTools* gEd;

// Debug flags and developer menus.
void initDebugInfo();
void updateDebugMenu(float dt);
class CMenuController {
  public:
    bool isMenuActive() const { return false; }
};
extern CMenuController* gMenuController;

// Logical controls and the key table.
void initControls();
void killControls();
void clearInput();
void resetIdleControlTimers();
void setMenuControlMode(int mode); // 0 play, 1 menus
class CKeyTable {
  public:
    void allowExtendedKeys(int allow);
    void clear();
};
extern CKeyTable* gKey;

// Scratch memory.
void initScratchMemory();
void killScratchMemory();

// Script natives of the game object and of the game base.
class GameGlobals {
  public:
    static void initClass();
};
class GamesysGlobals {
  public:
    static void initClass();
};
class GameBaseGlobals {
  public:
    static void initClass();
};

// The largest block ourMalloc could serve now (MEM1), to 1 KB, searching upwards from
// `minimum`; 0 when not even that fits.
int getLargestAvailableMemoryBlock(int minimum);
