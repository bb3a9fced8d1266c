// The engine half of the game object: level and script state, actor lists, the frame clock and
// the switches every title shares. CGame adds the title-independent main loop on top, and the
// game layer derives its own game object from CGame.
#pragma once

#include "engine/actors/level_actors.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/kvarray.h"
#include "engine/scene/safe_area.h"
#include "engine/services/time/frame_time.h"

class CActor;
class CActorGroup;
class CCinemat;
class CDisplayList;
class CReader;
class CVector;
class CDevMenuNode;
class CRoom;
class CStrList;
class COutStream;
class CInStream;
class KelvoProgram;
class SControlInstance;
struct SCollisionNotify;
enum ELanguage : int;
enum EPlatform : int;

class CGameBase {
  public:
    CGameBase();

    // ---- Virtual operations ----------------------------------------------
    virtual ~CGameBase();
    virtual bool init();
    virtual void kill();
    virtual void run(); // empty here
    virtual void unloadEverything();
    virtual void resetCaches();
    virtual bool cache(CStrList& errors, CStrList& warnings);
    virtual void releaseAssets();
    virtual void setWantsOutdoorShadowMaps(bool wants);
    virtual void createSpecialTextures();
    virtual void unloadLevel();
    virtual void unloadAllMissions();
    virtual bool loadLevel(const char* name, String& error);
    virtual void loadingTickCallback();
    virtual bool loadLevelFromStream(CInStream& stream, String& error);
    virtual bool loadMission(const char* name, String& error);
    virtual bool loadSet(String& error, CStrList& warnings);
    virtual void loadLevelPackages();
    virtual bool loadLevelScript(String& error);
    virtual bool loadScript(const char* name, String& error);
    virtual bool scriptInitializeLevel(String& error);
    virtual KelvoProgram* createProgram(const char* name, String& error);
    virtual bool exportGlobalsForScript(KelvoProgram* program, String& error, bool all);
    virtual void activateWarpRoom();
    virtual void unloadLevelScript();
    virtual bool getReady(CStrList& errors, CStrList& warnings);
    virtual bool setupActors(CStrList& errors, CStrList& warnings);
    virtual bool setupCinemats(CStrList& errors, CStrList& warnings);
    virtual void updateLevelIndicator(const char* text);
    virtual void readIni();
    virtual void writeIni();
    virtual void getStoredMainWindowPosSizeSettings(int& x, int& y, int& w, int& h);
    virtual void saveUserProfile();
    virtual void loadUserProfile();
    virtual void simulate() = 0;
    virtual void simBeginFrame();
    virtual void simStepPrePhysics();
    virtual void simStepPostPhysics();
    virtual void simEndFrame();
    virtual bool gameLoopStart(bool unused, String& error);
    virtual void gameLoopGo(bool unused1, bool unused2);
    virtual void gameLoopPause(bool unused1, bool unused2);
    virtual void gameLoopStop(bool clearLevelChoice);
    virtual void gameLoop() = 0;
    virtual void computeFrameTime(float maxFps);
    virtual void processProfiling();
    virtual void processRequestProfile();
    virtual void profilerMenu();
    virtual void setupAI();
    virtual void processAI();
    virtual void resetAI();
    virtual void debugAI();
    virtual void buildDefaultMenuPage(CDevMenuNode* node);
    virtual void addDebugVars(CDevMenuNode* node);
    virtual void resetCheats();
    virtual void aboutToRemoveActor(CActor* actor);
    virtual void buildSetActorList();
    // False when two heroes are listed already.
    virtual bool setHero(CActor* actor, int index);
    virtual void buildActorProcessList();
    virtual void processActorProcessList();
    virtual void processNetworkSynchronization();
    virtual void installController(int port);
    virtual void defaultControls();
    virtual void debounceControls(bool playersOnly);
    virtual void resetControls();
    virtual int getPlayerPhysicalControllerPort(int player);
    virtual void setPlayerPhysicalControllerPort(int player, int port);
    virtual int getPlayerControllerType(int player) const;
    virtual int getLogicalControlCount() const;
    virtual const char* getLogicalControlDisplayName(int control);
    virtual const char* getLogicalControlParserTag(int control);
    virtual int getAxisMappingForLogicalControl(const char* tag, int player) const;
    virtual int getButtonMappingForLogicalControl(const char* tag, int player) const;
    virtual int getKeyMappingForLogicalControl(const char* tag, int player) const;
    virtual SControlInstance* getControlInstance(int player);
    virtual void queueVideo(const char* name);
    virtual void playQueuedVideos();
    virtual void playVideo(const char* name);
    virtual void setMovieCaptureEnable(bool enable);
    virtual void queueCredits();
    // The current game mode (3: two heroes on two controllers); the engine object knows it.
    virtual int getCurrentGameMode() const;
    // The memory report of the running level: both banks against their budgets, then one
    // section per asset family; `detail` adds headers and per-item lines.
    virtual void getMemoryUsageReport(COutStream& out, bool detail);
    virtual void createMemoryUsageHeader();
    // The detailed report into "level_mem_<platform>_<level>[_<suffix>].txt"; false when the
    // file cannot be opened.
    virtual bool dumpMemoryReports(const char* suffix);
    virtual void getActorMemoryUsageReport(COutStream& out, bool detail);
    virtual void getCinematMemoryUsageReport(COutStream& out, bool detail);
    // MEM1 usage against its budget now (`total`) and at program start (`staticPart`); either
    // may be null. The int is not used.
    virtual void getFixedMemoryOverhead(int count, int* total, int* staticPart) const;
    virtual void setTrashEnable(bool enable);
    virtual void setOverlayEnable(bool enable);
    virtual void setLetterboxMode(int mode);
    virtual void renderLetterbox();
    virtual void setSubtitle(const char* text, float seconds);
    virtual void renderPerformanceMeters();
    virtual void renderMessages();
    virtual void renderScreenFade();
    virtual void renderSafeArea();
    // True while a letterbox mode other than 0 is set.
    virtual bool canSkipCinematic();
    // Unwinds the level script's main thread to its handler; false when nothing may be skipped.
    virtual bool skipCinematic();
    virtual bool supportsLanguage(ELanguage language, EPlatform platform);
    virtual void setAllowHeroDamageEnable(bool enable);
    virtual void setAllowEnemyAttackEnable(bool enable);
    virtual void setAllowHeroControlsEnable(bool enable);
    virtual bool consoleHasInputFocus();
    virtual void notifySetGeometryPartStatusChanged(CRoom* room, bool a, bool b);
    virtual void registerPackageLoadHandlers();
    virtual void initLowLevelSystems();
    virtual void killLowLevelSystems();
    virtual void queueCollisionNotify(const SCollisionNotify& notify);
    virtual void processCollisionNotify();
    virtual void resetCollisionNotifyQueue();
    virtual void awardAchievement(int id);
    virtual bool isAchievementUnlocked(int id);
    virtual void setAchievement(int id, bool unlocked);

    // ---- Non-virtual operations ---------------------------------------------------------
    void initFrameTime();
    // ---- Videos and cinematics ----
    static constexpr int kMaxQueuedVideos = 8;
    static constexpr int kVideoPathLength = 64;
    static constexpr int kMaxActiveCinemats = 5;
    int getQueuedVideoCount() const { return mQueuedVideoCount; }
    const char* getQueuedVideo(int i) const { return mQueuedVideos[i]; }
    bool isMovieCaptureEnabled() const { return mMovieCapture; }
    // Starts or stops a created cinematic by name (ignoring case); false with the reason.
    bool playCinemat(const char* name, String& error);
    bool stopCinemat(const char* name, String& error);
    int getActiveCinematCount() const { return mActiveCinematCount; }
    CCinemat* getActiveCinemat(int i) const { return mActiveCinemats[i]; }
    // Ends every active cinematic, dropping their messages.
    void endActiveCinemats();
    // One frame of every active cinematic: its clock and the events it reaches.
    void processActiveCinemats(float dt);
    // ---- Script-facing switches ----
    // Non-zero: the engine overlay draws nothing.
    int getHudHidden() const { return mHudHidden; }
    void setHudHidden(int hidden) { mHudHidden = hidden; }
    void setLevelDescription(const char* text);
    // The profiler takes the next frame.
    void requestProfile() { mProfileRequested = true; }
    bool isProfileRequested() const { return mProfileRequested; }
    int getLetterboxMode() const { return mLetterboxMode; }
    bool isHeroDamageAllowed() const { return mAllowHeroDamage; }
    bool isEnemyAttackAllowed() const { return mAllowEnemyAttack; }
    bool areHeroControlsAllowed() const { return mAllowHeroControls; }
    // The level's actor group of that name, ignoring case; null when none.
    CActorGroup* findActorGroupByName(const char* name);
    // A view's debug drawing: one node that floats the visible actors' names above them.
    void addDebugActorName3DToDisplayList(CDisplayList& list);
    // ---- Screen overlays: brightness, the screen saver's turn and the safe area ----
    void renderBrightness();  // a full-screen grey quad brightening or darkening the frame
    void renderScreenSaver(); // the safe-area frame when shown, then the brightness again
    static int getSafeAreaSizeX() { return kSafeAreaSizeX; }
    static int getSafeAreaSizeY() { return kSafeAreaSizeY; }
    static int getSafeAreaBorderX() { return kSafeAreaBorderX; }
    static int getSafeAreaBorderY() { return kSafeAreaBorderY; }
    int mSafeAreaDisplay = 0; // non-zero: the safe-area frame is drawn
    float getLetterboxPosition() const { return mLetterboxPosition; }
    // Frees the cached assets that nothing uses any more; unlike resetCaches it keeps fonts,
    // effects and the textures still in use. Called between levels and at shut-down.
    void resetUnused();
    void processScript();
    // Records the first script exception; the next pre-physics step stops the program with it.
    void reportScriptException(String& text);
    bool isScriptExceptionRecorded() const { return mFatalMessagePending; }
    void clearScriptException() { mFatalMessagePending = false; } // when a game loop starts
    bool isLevelLoaded() const { return mLevelName[0] != 0; }
    // Batch automation: on while an autorun file is being worked through.
    bool isInAutorunMode() const { return mAutorunLineCounter >= 0; }
    // One step of the autorun state machine; the state code (0 done, 2 load, 3 unload, 8 exit...).
    int processAutorunFile();
    // Switches autorun mode on: the next step starts at the first line of the command file.
    void startAutorun();
    // The code the last step returned (the game loop leaves on 2, 3 and 8; its caller acts).
    int getLastAutorunStep() const { return mAutorunLastStep; }
    // Runs one parsed command; its result code.
    int executeAutorunCommand(const char* command, CStrList& names, CStrList& values);
    // Appends the text (at most 4,096 characters) to the autorun log and the debug output.
    void updateAutorunLog(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // The level's game-type actors (first and second player), or null.
    CActor* getCurrentGameTypeActor();
    CActor* getCurrent2ndPlayerGameTypeActor();
    // Fills the first free one of the two; clears whichever holds it. Both return true.
    bool enableCurrentGameType(CActor* gameType);
    bool disableCurrentGameType(CActor* gameType);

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
    // The listed actor of that name (ignoring case), or null: a binary search of the name
    // index, which is rebuilt after any change of the list.
    CActor* findActorByName(const char* name);
    // Adds every listed actor whose name matches (after the directory part is dropped) to the
    // group; the number added. A pattern may not begin with a wildcard.
    int findActorsByWildcard(CActorGroup* group, const char* pattern);
    CActor* getFirstActor() const { return mActorListHead; }
    // Enabled <-> disabled through CActorBase::onEnabled; nothing for null or a deleted actor.
    void enableActor(CActor* actor, bool on);
    // Enables or disables the actors of the named level section.
    void enableActorsInLevelSection(const char* section, bool enable);
    // Transient actors are parked instead of deleted and handed out again by class.
    void addActorToTransientRecycler(CActor* actor);
    CActor* getActorFromTransientRecycler(const char* className);

    // ---- The frame's lists ------------------------------------------------------------------
    void buildActiveSetActorList(); // the enabled actors, when the list changed
    void buildCharacterList();
    int getSetActorCount() const { return mSetActorCount; }
    CActor* getSetActor(int i) const { return mSetActorList[i]; }
    int getDrawnActorCount() const { return mDrawnActorCount; }
    CActor* getDrawnActor(int i) const { return mDrawnActorList[i]; }
    int getCharacterCount() const { return mCharacterCount; }
    CActor* getCharacter(int i) const { return mCharacterList[i]; }
    int getWaterActorCount() const { return mWaterActorCount; }
    int getWindActorCount() const { return mWindActorCount; }
    int getActorProcessCount() const { return mActorProcessCount; }
    CActor* getActorProcessListEntry(int i) const { return mActorProcessList[i]; }
    // The first wind actor that knows the wind at `pos`, else the global wind.
    bool getWindVel(const CVector& pos, CVector* vel);

    // ---- Heroes -------------------------------------------------------------------------------
    // The only hero, or the nearest one (squared distance below 32,767 squared); null for none.
    CActor* getClosestHero(const CVector& pos);
    void removeHero(CActor* actor);
    bool isHero(const CActor* actor);

    // ---- Contacts and attacks -----------------------------------------------------------------
    // True the first time the pair is seen among the last 400.
    bool actorDamagedByAttack(CActor* actor, int attack);
    void resetActorAttackHistory();

    // ---- The level as loaded ----------------------------------------------------------------
    static constexpr int kMaxCinemats = 48;
    static constexpr int kMaxLevelSections = 16;
    static char levelSections[16][64]; // entry k-1 names section k
    int getLevelSectionCount() const { return mLevelSectionCount; }
    const char* getLevelDescription() const { return mLevelDescription; }
    const char* getSetFileName() const { return mSetName; }
    int getActorGroupCount() const { return mActorGroups.mCount; }
    CActorGroup* getActorGroup(int i);
    int getCinematCount() const { return mCinematCount; }
    CCinemat* getCinemat(int i) const { return mCinemats[i]; }
    float getFallOutHeight() const { return mFallOutHeight; }
    // The gravity walking characters fall by, feet per second squared.
    float getCharacterGravity() const { return mCharacterFloat; }
    // Developer switches read by the physical actors: the rigid-body world drawn for debugging
    // (box actors then draw nothing), and the cheat word that hides the level's physics objects.
    int getPhysicsDebugDraw() const { return mPhysicsDebugDraw; }
    void setPhysicsDebugDraw(int on) { mPhysicsDebugDraw = on; }
    // The developer switch that labels actors with their names in the 3D view.
    bool getDebugActorNames() const { return mDebugActorNames; }
    void setDebugActorNames(bool on) { mDebugActorNames = on; }
    static constexpr int kCheatHidePhysicsObjects = 0;
    bool arePhysicsObjectsHidden() const { return mCheats[kCheatHidePhysicsObjects] != 0; }
    void setPhysicsObjectsHidden(bool hidden) { mCheats[kCheatHidePhysicsObjects] = hidden ? 1 : 0; }
    // While set, every AI controller skips its frame.
    static constexpr int kCheatFreezeAi = 1;
    bool isAiFrozen() const { return mCheats[kCheatFreezeAi] != 0; }
    void setAiFrozen(bool frozen) { mCheats[kCheatFreezeAi] = frozen ? 1 : 0; }

  protected:
    static constexpr int kLevelSectionCount = 16;
    static constexpr int kMaxActorsInSet = 7000;
    static constexpr int kMaxWaterActors = 800;
    static constexpr int kMaxWindActors = 64;
    static constexpr int kNearbyCharacterSlots = 24;
    static constexpr int kCheatWordCount = 20;

    // Level identity.
    char mLevelName[64];
    char mLevelDescription[256];
    char mSetName[64];
    bool mWantsOutdoorShadowMaps;
    int mLevelSectionCount;
    Array<CActorGroup> mActorGroups;
    CCinemat* mCinemats[kMaxCinemats];
    int mCinematCount;

    // Actor lists (filled by the level reader and the actor registry).
    CActor* mActorListHead;
    CActor* mRecyclerHead; // parked transient actors
    bool mActorListChanged;
    CActor** mNameIndex; // kMaxActorsInSet entries, sorted by name ignoring case
    int mNameIndexCount; // -1: rebuild before use
    CActor** mSetActorList;
    int mSetActorCount;
    CActor** mDrawnActorList;
    int mDrawnActorCount;
    CActor** mActorProcessList; // the set list's room plus the nearby table's
    int mActorProcessCount;
    CActor** mCharacterList;
    int mCharacterCount;
    CActor** mWaterActorList;
    int mWaterActorCount;
    CActor** mWindActorList;
    int mWindActorCount;
    struct SNearbyCharacter {
        CActor* actor;
        float distanceSq;
    };
    SNearbyCharacter mNearbyCharacters[kNearbyCharacterSlots];
    int mNearbyCharacterCount;

    // Level parsing: the block being read (one flag per named block).
    struct SLevelBlocks;
    bool readLevelProperty(CReader& reader, const String& tag, SLevelBlocks& inside, String& error);
    bool readLevelBlockStart(CReader& reader, const String& tag, SLevelBlocks& inside, String& error);
    bool readLevelBlockEnd(CReader& reader, const String& tag, SLevelBlocks& inside, String& error);
    bool readLevelSection(const String& tag, CReader& reader, String& error);
    void rebuildNameIndex();
    void addToSetList(CActor* actor, const char* fullMessage);
    void offerNearbyCharacter(CActor* actor);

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
    float mAutorunWaitSeconds; // "wait": seconds left
    int mAutorunThreadHandle;  // "call": the script thread watched
    int mAutorunLastStep;
    void endAutorunMode();

    CCinemat* mActiveCinemats[kMaxActiveCinemats]; // in the order they were started
    int mActiveCinematCount;
    char mQueuedVideos[kMaxQueuedVideos][kVideoPathLength];
    int mQueuedVideoCount;
    int mHudHidden;
    int mCheats[kCheatWordCount];
    int mPhysicsDebugDraw = 0;
    bool mDebugActorNames = false;
};

extern CGameBase* gGameBase;
extern float gameBrightness; // 0 to 1; 0.5 draws no correction
extern CActor* gSimActor;    // the actor whose process step is running; null between actors
extern CActor* CurrentGameTypeActor;
extern CActor* Current2ndPlayerGameTypeActor;
extern char gLevelToLoad[64];
extern bool gQuitFlag; // a quit was requested: loading stops early

// Splits a batch command line into the command name (at most 63 characters; `command` holds
// 64) and its parameters: name(a=1, b="x, y", c). False for a malformed line.
bool parseBatchCommandLine(const char* line, char* command, CStrList& names, CStrList& values);
