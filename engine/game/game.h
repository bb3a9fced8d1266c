// The title-independent game object: the main loop, the simulation step, the light pool, the
// players' controls, fonts, overlays and debug aids over CGameBase. The game layer's game object
// derives from it; the one instance is reached through gGame.
#pragma once

#include "engine/console/logical_controls.h"
#include "engine/game/game_base.h"
#include "engine/ground/math/matrix.h"
#include "engine/ground/math/vector.h"
#include "engine/scene/tagged_text.h"

// The developer switches that stay in the shipped program; hold flags (7, 8, 9, 10, 12) fire
// for one frame 4 s after they are switched. Scripts and menus pass any int, which the lookups
// range-check: the fixed type makes every int a value the enumeration can hold.
enum EDebugFlag : int {
    eDebugFlagShowSafeFrame = 0,
    eDebugFlagShowPerfMeter = 1,
    eDebugFlagShowDebugValues = 2,
    eDebugFlagUseAIPlayer = 3,
    eDebugFlagUseInfiniplay = 4,
    eDebugFlagUseShapeCam = 5,
    eDebugFlagScreenSaverMode = 6,
    eDebugFlagLoadTestSaveData = 7,
    eDebugFlagDeleteSaveData = 8,
    eDebugFlagInstaWin = 9,
    eDebugFlagInstaLose = 10,
    eDebugFlagPosiTrack = 11,
    eDebugFlagDoTheThing = 12,
    eDebugFlagBigProfileHeads = 13,
    eDebugFlagUnlockAllLevels = 14,
    eDebugFlagUnlockWIIDSLevels = 15,
    eDebugFlagRunLevelLoadingStressTest = 16,
    eDebugFlagScreenStackDebug = 17,
    eDebugFlagSetStoryProgressToCurrentLevel = 18,
};

class CBitFont;
struct textureStruct;

class CGame : public CGameBase {
  public:
    static constexpr int kLightPoolSize = 8;
    static constexpr int kPlayerCount = 4;
    static constexpr int kMessageCount = 6;
    static constexpr int kDebugFlagCount = 19;
    static constexpr int kDebugValueCount = 20;

    // One flash light of the pool; remaining 0 marks a free entry.
    struct SLight {
        int mType;
        CVector mPosition;
        CVector mSize;
        CMatrix mOrientation; // identity from addLight
        unsigned mColor;      // 0x00RRGGBB
        float mIntensity;
        float mDuration;  // seconds
        float mRampUp;    // seconds of fade-in, 0 for none
        float mRampDown;  // seconds of fade-out, 0 for none
        float mRemaining; // seconds left
        int mSwitch1;
        int mSwitch2;
        int mLastWord;

        void process(float dt);
    };

    // A signed-in player slot of the front end; active while it shows a picture.
    struct CurrentPlayerInfo {
        int mState;      // the front end's sign-in state; 5 after clear
        int mIcon;       // picture number; 0 when the slot holds no player
        int mController; // controller port, -1 for none
        int mProfile;    // profile index 0 to 7, -1 for none

        void clear();
    };

    // ---- Saved progress ---------------------------------------------------------------
    static constexpr int kProfileCount = 8;
    static constexpr int kProfileLevels = 91; // levels of the table a profile records
    static constexpr int kProfileExtras = 30;

    // One saved player profile: an icon and the progress through the level table.
    struct PlayerProfile {
        unsigned char mReserved[16];
        unsigned char mIcon; // picture number; 0 when the slot holds no profile
        int mLastLevel;
        unsigned char mLevelDone[kProfileLevels];
        unsigned char mLevelFlagA[kProfileLevels]; // kept from the first finish that set it
        unsigned char mLevelFlagB[kProfileLevels];
        unsigned mLevelHigh[kProfileLevels]; // highest value reported
        int mLevelLow[kProfileLevels];       // lowest value reported
        int mExtraA[kProfileExtras];
        short mExtraB[kProfileExtras];
        short mExtraC[kProfileExtras];
        int mExtraD[4];

        // Everything but the two flag arrays.
        void clear();
        // The profile's picture: image 35 + mIcon of the title's global asset set.
        textureStruct* getPlayerProfilePic() const;
    };

    // The saved settings block. Until a save is read the volumes are full, which is what the
    // player hears then: a save written before one is read (the debug menu's test data at
    // power-on) keeps them, not a silence that every later run would load.
    struct SaveSettings {
        static constexpr int kFullVolume = 10;
        unsigned char mHandheldUnlocked = 0;
        int mSettingA = kFullVolume; // the effects volume, 0 to 10
        int mSettingB = kFullVolume; // the music volume, 0 to 10
    };

    CGame();
    ~CGame() override;

    // ---- Overrides of CGameBase -----------------------------------------------------------
    bool init() override;
    void kill() override;
    void run() override;
    // The batch driver of autorun mode (the setting "autorun"), in place of run's frames.
    void runAutorunBatch();
    void createSpecialTextures() override;
    // The banner of the summary or detail form, then the base's report.
    void getMemoryUsageReport(COutStream& out, bool detail) override;
    void getFixedMemoryOverhead(int count, int* total, int* staticPart) const override;
    void loadingTickCallback() override;
    void updateLevelIndicator(const char* text) override;
    void readIni() override;
    void writeIni() override;
    void getStoredMainWindowPosSizeSettings(int& x, int& y, int& w, int& h) override;
    void simulate() override;
    void simStepPrePhysics() override;
    void simStepPostPhysics() override;
    void simEndFrame() override;
    bool gameLoopStart(bool unused, String& error) override;
    void gameLoopGo(bool unused1, bool unused2) override;
    void gameLoopPause(bool unused1, bool unused2) override;
    void gameLoopStop(bool clearLevelChoice) override;
    void gameLoop() override;
    void computeFrameTime(float maxFps) override;
    void buildDefaultMenuPage(CDevMenuNode* node) override;
    void addDebugVars(CDevMenuNode* node) override;
    void installController(int port) override;
    void defaultControls() override;
    void debounceControls(bool playersOnly) override;
    void resetControls() override;
    int getPlayerPhysicalControllerPort(int player) override;
    void setPlayerPhysicalControllerPort(int player, int port) override;
    int getPlayerControllerType(int player) const override;
    int getLogicalControlCount() const override;
    const char* getLogicalControlDisplayName(int control) override;
    const char* getLogicalControlParserTag(int control) override;
    int getAxisMappingForLogicalControl(const char* tag, int player) const override;
    int getButtonMappingForLogicalControl(const char* tag, int player) const override;
    int getKeyMappingForLogicalControl(const char* tag, int player) const override;
    SControlInstance* getControlInstance(int player) override;
    void setOverlayEnable(bool enable) override;
    void renderLetterbox() override;
    void renderPerformanceMeters() override;
    void renderMessages() override;
    void renderScreenFade() override;
    int getCurrentGameMode() const override { return mGameMode; }
    // Level bring-up and take-down: the overlay, views, fonts and post effects join the base's.
    bool getReady(CStrList& errors, CStrList& warnings) override;
    bool cache(CStrList& errors, CStrList& warnings) override;
    void releaseAssets() override;
    void unloadLevel() override;
    void unloadEverything() override;
    void resetCaches() override;

    // ---- Virtual operations of CGame ---------------------------------------
    virtual void simStuffThatCannotRunParallelWithRendering();
    virtual void processActors(float dt);
    virtual void processCharacterPresentation(float dt); // empty
    virtual void processKeys();
    virtual void processPlayerControls();
    virtual void processSlewControls(); // empty
    virtual void processSound();
    virtual bool processGameMenu();
    virtual void initFonts();
    virtual void killFonts();
    virtual void cacheFonts();
    // Never null: a font that cannot be allocated or loaded is a fatal stop.
    virtual CBitFont* loadFont(const char* name);
    virtual void scaleFontsToScreenResolution();
    // The logical control whose parser tag equals `tag` ignoring case ("@@Tag@@" unwrapped
    // first); -1 for none.
    virtual int findLogicalControlByTag(const char* tag) const;

    // ---- Non-virtual operations -------------------------------------------------------------
    // ---- Frame drawing and screen overlays ----
    void render(); // one frame: the screens, then the overlays in their fixed order
    void fadeFromTo(unsigned from, unsigned to, float seconds);
    void resetScreenFade();
    float getCineBarsLinearT();
    void renderCineBars();
    // Slot outside 0 to 5: a warning and slot 0. Null or empty text clears the slot; negative
    // seconds mean 1 + length / 20; a null font means gMediumFont.
    void displayMessage(const char* text, float seconds, int slot, int x, int y, ETextAlignX alignment, bool boxed,
                        unsigned colour, CBitFont* font, float scale);
    // One on-screen message slot.
    struct SMessage {
        char mText[256];
        float mRemaining; // seconds; shown while above 0
        ETextAlignX mAlignment;
        CBitFont* mFont;
        bool mBoxed;
        unsigned mColour;
        float mX, mY;    // 640 x 480 grid over the safe area; negative: centred / three quarters down
        float mMaxWidth; // wrap width in pixels; 0 or negative: as wide as the alignment allows
        float mScale;
    };
    const SMessage& getMessage(int slot) const { return mMessages[slot]; }
    // A slot's settings; a slot outside 0 to 5 changes nothing and is reported.
    void setMessageColor(int slot, unsigned colour);
    void setMessagePosition(int slot, int x, int y, ETextAlignX alignment);
    void setMessageSize(int slot, float scale);
    void setMessageBoxed(int slot, bool boxed);
    void setMessageMaxWidth(int slot, float maxWidth);
    // The fade colour now on screen (ARGB): a new fade starts from it.
    unsigned getFadeColor() const { return mFadeCurrent; }
    // The running fade: where it started, where it goes and its length (0: none running).
    unsigned getFadeFrom() const { return mFadeFrom; }
    unsigned getFadeTarget() const { return mFadeTo; }
    float getFadeDuration() const { return mFadeDuration; }
    // Bits the scripts' debug-display natives set; nothing reads them.
    int getDebugDisplayMask() const { return mDebugDisplayMask; }
    void setDebugDisplayMask(int mask) { mDebugDisplayMask = mask; }
    bool mCinemaBarsRequested; // set every frame by the game code that wants the bars

    // The debug values' start-up, and the debug menu's step once per main-loop frame.
    void initDebugInfo();
    void updateDebugMenu(float dt);
    void renderDebugMenu();
    void toggleDebugFlag(EDebugFlag flag);
    void clearAllDebugFlags();
    // What the flags "SetStoryProgressToCurrentLevel" and "Load test save data" do when switched.
    void setStoryProgressToCurrentLevel();
    void loadTestSaveData();
    const char* getDebugFlagStr(EDebugFlag flag) const;
    bool isDebugFlagSet(EDebugFlag flag) const;
    // Appends a named value while fewer than twenty are held; later ones are dropped.
    void addDebugValue(char* name, float value);
    // The debug menu's first row shown for a line height: the selection stays on screen.
    int getDebugMenuFirstRow(int lineHeight) const;
    // The performance meters as drawn: frame time, vertices, polygons, MEM1 and MEM2.
    static constexpr int kPerfMeterCount = 5;
    struct SPerfMeter {
        float value;
        float limit;
        char label[64];
        int x1, y1, x2, y2; // the whole meter
        int barX2;          // right end of the bar: the meter's width times value / limit
        unsigned barColour; // green below the limit, red at or above it
    };
    int getPerformanceMeters(SPerfMeter out[kPerfMeterCount], int textHeight) const;
    void resetCheats() override;
    bool handleNotifications();
    void buildGameViewList();
    // Level choice, debug flags and menu, game-view values and front-end switches back to rest.
    void resetFrontEndState();
    void resetMessages();
    void putOutAllLights();
    // The first player slot (0 to 3) on that controller, or -1.
    int getPlayerIndexWithController(int controller) const;

    // ---- Profiles and save data --------------------------------------------------------------
    // 1 when nothing was saved (saving off, or declined after an error), else the storage code.
    int saveProfiles();
    // 0 when a save was loaded, 1 when there is none or it was rejected, -2 or 0 on errors.
    int loadProfiles();
    // Reads the payload; false (everything zeroed) unless it is whole and of our version.
    bool putBufferIntoSaveData(unsigned char* data, int size);
    // Records the finish of the current level into `profile` (not saved here).
    void setSaveDataForProfile(int profile, bool flagA, int low, bool flagB, int high);
    void deleteSaveData();
    // Records the current level as the last level played in every active player's profile.
    void setLastLevelPlayedForAllActiveProfiles();
    void debugPrintOutCurrentPlayers() const;
    void debugPrintOutPlayerProfiles() const;
    // The payload of the save file (big-endian, kSavePayloadSize bytes); false when it overflows.
    bool writeSaveData(unsigned char* data, int size) const;

    // ---- Players -----------------------------------------------------------------------------
    void clearCurrentPlayerInfo();
    int getNumPlayers() const;
    int getNextActivePlayerInfoIndex(int slot) const;
    int getNextActivePlayerController(int controller) const;
    int getControllerIndexWithPlayer(int slot) const;
    int getFirstPlayerController() const { return mFirstPlayerController; }
    void resetFirstPlayerController(int excluded);
    bool doesAPlayerHaveAProfile() const;
    // Image 35 + the slot's icon of the title's global asset set; null for a slot out of range.
    textureStruct* getProfilePicForPlayer(int slot) const;
    int getMaxPlayersForCurrentGameMode() const;
    int getMinPlayersForCurrentGameMode() const;
    bool returnTrueIfLastPlayerForGameMode() const;

    // ---- Levels and environments -------------------------------------------------------------
    bool isEnvironmentAccessibleToPlayer(int env, int slot) const;
    bool isEnvironmentAccessibleToAnyPlayers(int env) const;
    bool isWiiDSLevel(int level) const;
    bool isLastLevelPeriod() const;
    bool isInPartyPlayLevel(int level) const;

    // Read and set by the front end and tests.
    PlayerProfile& getProfile(int index) { return mProfiles[index]; }
    SaveSettings& getSaveSettings() { return mSaveSettings; }
    CurrentPlayerInfo& getCurrentPlayerInfo(int slot) { return mCurrentPlayerInfo[slot]; }
    void setGameMode(int mode) { mGameMode = mode; }
    int getGameMode() const { return mGameMode; }
    // The difficulty the player chose: 0 Casual, 2 the hardest, anything else Normal.
    void setDifficulty(int difficulty) { mDifficulty = difficulty; }
    int getDifficulty() const { return mDifficulty; }
    bool isDebugMenuOpen() const { return mDebugMenuOpen; }
    void setDebugMenuOpen(bool open) { mDebugMenuOpen = open; }
    void setCurrentLevelIndex(int level) { mCurrentLevelIndex = level; }
    bool isSaveDisabled() const { return mSaveDisabled; }
    // Set once the race's towers have raised its win and loss; no second verdict until cleared.
    bool isRaceDecided() const { return mRaceDecided; }
    void setRaceDecided(bool decided) { mRaceDecided = decided; }

    // Read by tests and the debug tools.
    const SLight& getLight(int index) const { return mLights[index]; }
    int getCurrentLevelIndex() const { return mCurrentLevelIndex; }
    void setFrameRateCap(bool on) { mFrameRateCapped = on; }
    bool isExitRequested() const { return mExitRequested; }
    void requestExit() { mExitRequested = true; }

    friend void addLight(CVector position, float radius, CVector rgb, float intensity, float duration, float rampUp,
                         float rampDown);

    static constexpr int kLogicalControlCount = 44;
    struct SLogicalControlName {
        const char* mDisplayName;
        const char* mParserTag;
    };

  protected:
    // The players' controls: the logical-control table, one instance per player, and the one
    // controller type of all players.
    SLogicalControlName mLogicalControls[kLogicalControlCount];
    SControlInstance mControls[kPlayerCount];
    int mControllerType;
    int mGameMode; // 3: two heroes on two controllers
    int mDifficulty = 1;
    bool mRaceDecided = false;
    CurrentPlayerInfo mCurrentPlayerInfo[kPlayerCount];
    int mFirstPlayerController;
    int mCurrentLevelIndex;
    SaveSettings mSaveSettings;
    PlayerProfile mProfiles[kProfileCount];
    int mLevelSelectionIndex;

    // Screen fade.
    unsigned mFadeFrom;
    unsigned mFadeTo;
    unsigned mFadeCurrent;
    float mFadeElapsed;
    float mFadeDuration;

    // Cinema bars.
    float mCinemaBarPosition; // seconds, 0 .. 1.5

    SMessage mMessages[kMessageCount];
    int mDebugDisplayMask;

    SLight mLights[kLightPoolSize];

    // Debug flags and menu.
    unsigned char mDebugFlags[kDebugFlagCount];
    float mDebugFlagTimers[kDebugFlagCount];
    bool mDebugMenuOpen;
    int mDebugMenuSelection;
    struct SDebugValue {
        char* mName;
        float mValue;
    };
    SDebugValue mDebugValues[kDebugValueCount];
    int mDebugValueCount;
    float mGameViewFloats[6];
    int mInputWord;
    bool mFrontEndFlags[2];
    bool mSaveDisabled;

    bool mFrameRateCapped; // the "Limit FPS" tweak
    float mFrameRateCap;   // frames per second
    bool mExitRequested;

    // The loading tick's clock: 0 until its first call.
    bool mLoadingTickStarted;
    unsigned mLastLoadingScreenUpdate;

    // The controller of the second hero in game mode 3: the next active player slot after the
    // first player's, wrapping round (the first player's own slot when no other is active);
    // -1 when no slot is active at all.
    int getSecondHeroController() const;
};

extern CGame* gGame;

// The save file's name and payload size.
extern const char* const kSaveFileDataName;
constexpr int kSavePayloadSize = 10300;

// The title's level table as the profiles read it, and its boss levels. The title installs
// them; until then the table is empty.
struct SLevelTableRow {
    int mNameStringId;
    int mEnvironment;    // 0 to 10
    unsigned char mFlag; // set: skipped by environment access and handheld-level tests
};
struct SLevelTableHooks {
    int (*count)() = nullptr;
    SLevelTableRow (*row)(int level) = nullptr;
    bool (*isBossLevel)(int level) = nullptr;
};
void setLevelTableHooks(const SLevelTableHooks& hooks);

// The title's global asset images by number (profile and player pictures); null when none.
typedef textureStruct* (*GlobalAssetImageHook)(int image);
void setGlobalAssetImageHook(GlobalAssetImageHook hook);
extern int gSaveGameId;
extern int gCheckpointId;
extern float gStartTime;

// Starts a flash light in the pool: the script native "addLight" forwards here.
void addLight(CVector position, float radius, CVector rgb, float intensity, float duration, float rampUp,
              float rampDown);
