// The engine half of the game object: level and script state, actor lists, the frame clock and
// the switches every title shares. CGame adds the title-independent main loop on top, and the
// game layer derives its own game object from CGame. The virtual operations are declared in
// slot order: that order is the contract the game layer overrides against.
#pragma once

#include "engine/files/strings/kstring.h"

class CActor;
class CActorGroup;
class CDevMenuNode;
class CRoom;
class CStrList;
class COutStream;
class CInStream;
class KelvoProgram;
struct SCollisionNotify;
enum ELanguage : int;
enum EPlatform : int;

// ---- Frame-time globals -----------------------------------------------------------------
// 16.16 fixed-point seconds: 65536 is one second.
extern int deltaT;        // scaled by the global time factor after CGame::computeFrameTime
extern int prevDeltaT;    // deltaT of the previous frame
extern int clipDeltaT;    // upper bound of deltaT: 4096 (1/16 s)
extern float videoDeltaT; // float seconds, before time factors

// Engine ticks per second of the frame code: ticks / 18 is 16.16 fixed point.
constexpr int kFrameTicksPerSecond = 1179648;

class CGameBase {
  public:
    CGameBase();

    // ---- Virtual operations, in slot order ----------------------------------------------
    virtual ~CGameBase();                                                                // 0
    virtual bool init();                                                                 // 1
    virtual void kill();                                                                 // 2
    virtual void run();                                                                  // 3 (empty here)
    virtual void unloadEverything();                                                     // 4
    virtual void resetCaches();                                                          // 5
    virtual void cache(CStrList& errors, CStrList& warnings);                            // 6
    virtual void releaseAssets();                                                        // 7
    virtual void setWantsOutdoorShadowMaps(bool wants);                                  // 8
    virtual void createSpecialTextures();                                                // 9
    virtual void unloadLevel();                                                          // 10
    virtual void unloadAllMissions();                                                    // 11
    virtual bool loadLevel(const char* name, String& error);                             // 12
    virtual void loadingTickCallback();                                                  // 13
    virtual bool loadLevelFromStream(CInStream& stream, String& error);                  // 14
    virtual bool loadMission(const char* name, String& error);                           // 15
    virtual bool loadSet(const char* name, String& error);                               // 16
    virtual bool loadLevelPackages(String& error);                                       // 17
    virtual bool loadLevelScript(String& error);                                         // 18
    virtual bool loadScript(const char* name, String& error);                            // 19
    virtual bool scriptInitializeLevel(String& error);                                   // 20
    virtual KelvoProgram* createProgram(const char* name, String& error);                // 21
    virtual bool exportGlobalsForScript(KelvoProgram* program, String& error, bool all); // 22
    virtual void activateWarpRoom();                                                     // 23
    virtual void unloadLevelScript();                                                    // 24
    virtual bool getReady(CStrList& errors, CStrList& warnings);                         // 25
    virtual bool setupActors(CStrList& errors, CStrList& warnings);                      // 26
    virtual bool setupCinemats(CStrList& errors, CStrList& warnings);                    // 27
    virtual void updateLevelIndicator(const char* text);                                 // 28
    virtual void readIni();                                                              // 29
    virtual void writeIni();                                                             // 30
    virtual void getStoredMainWindowPosSizeSettings(int& x, int& y, int& w, int& h);     // 31
    virtual void saveUserProfile();                                                      // 32
    virtual void loadUserProfile();                                                      // 33
    virtual void simulate() = 0;                                                         // 34
    virtual void simBeginFrame();                                                        // 35
    virtual void simStepPrePhysics();                                                    // 36
    virtual void simStepPostPhysics();                                                   // 37
    virtual void simEndFrame();                                                          // 38
    virtual bool gameLoopStart(bool unused, String& error);                              // 39
    virtual void gameLoopGo(bool unused1, bool unused2);                                 // 40
    virtual void gameLoopPause(bool unused1, bool unused2);                              // 41
    virtual void gameLoopStop(bool clearLevelChoice);                                    // 42
    virtual void gameLoop() = 0;                                                         // 43
    virtual void computeFrameTime(float maxFps);                                         // 44
    virtual void processProfiling();                                                     // 45
    virtual void processRequestProfile();                                                // 46
    virtual void profilerMenu();                                                         // 47
    virtual void setupAI();                                                              // 48
    virtual void processAI();                                                            // 49
    virtual void resetAI();                                                              // 50
    virtual void debugAI();                                                              // 51
    virtual void buildDefaultMenuPage(CDevMenuNode* node);                               // 52
    virtual void addDebugVars(CDevMenuNode* node);                                       // 53
    virtual void resetCheats();                                                          // 54
    virtual void aboutToRemoveActor(CActor* actor);                                      // 55
    virtual void buildSetActorList();                                                    // 56
    virtual void setHero(CActor* actor, int index);                                      // 57
    virtual void buildActorProcessList();                                                // 58
    virtual void processActorProcessList();                                              // 59
    virtual void processNetworkSynchronization();                                        // 60
    virtual void installController(int port);                                            // 61
    virtual void defaultControls();                                                      // 62
    virtual void debounceControls(bool all);                                             // 63
    virtual void resetControls();                                                        // 64
    virtual int getPlayerPhysicalControllerPort(int player);                             // 65
    virtual void setPlayerPhysicalControllerPort(int player, int port);                  // 66
    virtual int getPlayerControllerType(int player);                                     // 67
    virtual int getLogicalControlCount();                                                // 68
    virtual const char* getLogicalControlDisplayName(int control);                       // 69
    virtual const char* getLogicalControlParserTag(int control);                         // 70
    virtual int getAxisMappingForLogicalControl(const char* tag, int player);            // 71
    virtual int getButtonMappingForLogicalControl(const char* tag, int player);          // 72
    virtual int getKeyMappingForLogicalControl(const char* tag, int player);             // 73
    virtual void* getControlInstance(int player);                                        // 74
    virtual void queueVideo(const char* name);                                           // 75
    virtual void playQueuedVideos();                                                     // 76
    virtual void playVideo(const char* name);                                            // 77
    virtual void setMovieCaptureEnable(bool enable);                                     // 78
    virtual void queueCredits();                                                         // 79
    virtual int getMemoryUsageReport(COutStream& out, bool detailed);                    // 80
    virtual void createMemoryUsageHeader();                                              // 81
    virtual void dumpMemoryReports(const char* name);                                    // 82
    virtual int getActorMemoryUsageReport();                                             // 83
    virtual int getCinematMemoryUsageReport();                                           // 84
    virtual void getFixedMemoryOverhead(int count, int* total, int* staticPart);         // 85
    virtual void setTrashEnable(bool enable);                                            // 86
    virtual void setOverlayEnable(bool enable);                                          // 87
    virtual void setLetterboxMode(int mode);                                             // 88
    virtual void renderLetterbox();                                                      // 89
    virtual void setSubtitle(const char* text, float seconds);                           // 90
    virtual void renderPerformanceMeters();                                              // 91
    virtual void renderMessages();                                                       // 92
    virtual void renderScreenFade();                                                     // 93
    virtual void renderSafeArea();                                                       // 94
    virtual bool canSkipCinematic();                                                     // 95
    virtual void skipCinematic();                                                        // 96
    virtual bool supportsLanguage(ELanguage language, EPlatform platform);               // 97
    virtual void setAllowHeroDamageEnable(bool enable);                                  // 98
    virtual void setAllowEnemyAttackEnable(bool enable);                                 // 99
    virtual void setAllowHeroControlsEnable(bool enable);                                // 100
    virtual bool consoleHasInputFocus();                                                 // 101
    virtual void notifySetGeometryPartStatusChanged(CRoom* room, bool a, bool b);        // 102
    virtual void registerPackageLoadHandlers();                                          // 103
    virtual void initLowLevelSystems();                                                  // 104
    virtual void killLowLevelSystems();                                                  // 105
    virtual void queueCollisionNotify(const SCollisionNotify& notify);                   // 106
    virtual void processCollisionNotify();                                               // 107
    virtual void resetCollisionNotifyQueue();                                            // 108
    virtual void awardAchievement(int id);                                               // 109
    virtual bool isAchievementUnlocked(int id);                                          // 110
    virtual void setAchievement(int id, bool unlocked);                                  // 111

    // ---- Non-virtual operations ---------------------------------------------------------
    void initFrameTime();
    // Frees the cached assets that nothing uses any more; unlike resetCaches it keeps fonts,
    // effects and the textures still in use. Called between levels and at shut-down.
    void resetUnused();
    void processScript();
    void buildActiveSetActorList(); // the level set's active actors
    // Batch automation: on while an autorun file is being worked through.
    bool isInAutorunMode() const { return mAutorunLineCounter >= 0; }
    // One step of the autorun state machine; the state code (0 done, 2 load, 3 unload, 8 exit...).
    int processAutorunFile();
    // The level's game-type actor, or null when the level has none.
    CActor* getCurrentGameTypeActor();

    // Frame time as handed to updates (seconds, scaled) and its unscaled forms.
    float getGameFrameTime() const { return mGameFrameTime; }
    float getRealElapsedTime() const { return mRealElapsedTime; }
    float getUnscaledFrameTime() const { return mUnscaledFrameTime; }
    float getActorFrameTime() const { return mActorFrameTime; }
    bool isInGameLoop() const { return mInGameLoop; }
    const char* getLevelName() const { return mLevelName; }
    float getLevelClock(int which) const { return which == 0 ? mLevelClock0 : mLevelClock1; }

    // A script exception that must stop the program: stopped at the next pre-physics step,
    // outside the script machine.
    void setPendingFatalMessage(const char* text);

    // ---- The level's actor list -------------------------------------------------------------
    // Appends the actor (naming a nameless one first); null is ignored.
    void addActorToList(CActor* actor);
    void removeActorFromList(CActor* actor);
    // Names a nameless actor after its class without the leading "C": Spinner0, Spinner1, ...
    void giveActorUniqueName(CActor* actor);
    void makeUniqueActorName(char* out, const char* base);
    // The listed actor of that name (ignoring case), or null.
    CActor* findActorByName(const char* name);
    CActor* getFirstActor() const { return mActorListHead; }
    // Enabled <-> disabled through CActorBase::onEnabled; nothing for null or a deleted actor.
    void enableActor(CActor* actor, bool on);

  protected:
    static constexpr int kLevelSectionCount = 16;
    static constexpr int kCheatWordCount = 20;

    // Level identity.
    char mLevelName[64];
    char mLevelDescription[256];
    char mSetName[64];
    bool mWantsOutdoorShadowMaps;
    char mLevelSections[kLevelSectionCount][64];

    // Actor lists (filled by the level reader and the actor registry).
    CActor* mActorListHead;
    CActor** mActorProcessList;
    int mActorProcessCount;
    CActor** mCharacterList;
    int mCharacterCount;

    // Frame time.
    unsigned mLastTimeStamp;  // engine ticks of the last frame boundary
    float mGameFrameTime;     // seconds, scaled by the time factor
    float mRealElapsedTime;   // seconds between the last two frame boundaries, before clipping
    float mUnscaledFrameTime; // seconds, clipped but not scaled
    float mActorFrameTime;    // seconds of the last processActors call

    // Two level clocks advanced by the unscaled frame time, and values read by other parts.
    float mLevelClock0;
    float mLevelClock1;
    float mFallOutHeight;  // -999.9: read by the walking characters
    float mCharacterFloat; // 32.0: read by the walking characters
    int mShadowSetupValue; // 3: read by the scene views' shadow set-up
    float mLowestFloat;    // -2147483648.0

    // Profiling.
    bool mProfileRequested;
    bool mProfileRunning;
    bool mCaptureNextSpike;
    float mLastFrameRate;
    int mSpikeSettleCounter;

    int mBlankFrameCounter;
    bool mInGameLoop;
    int mLetterboxMode;
    float mLetterboxPosition;

  public:
    int subtitleMode; // exported to scripts as "int subtitleMode"
  protected:
    bool mAllowHeroDamage;
    bool mAllowEnemyAttack;
    bool mAllowHeroControls;
    bool mMovieCapture;

    bool mFatalMessagePending;
    String mPendingFatalMessage;

    // Autorun: lines consumed (-1 while autorun mode is off) and the last command's result.
    int mAutorunLineCounter;
    int mAutorunState;

    int mActiveCinematCount;
    int mCheats[kCheatWordCount];
};

extern CGameBase* gGameBase;
extern CActor* gSimActor;    // the actor whose process step is running; null between actors
extern CActor* gHeroList[2]; // the heroes, null when empty; both are used in game mode 3
extern char gLevelToLoad[64];
