// Main characters through a whole written level on the virtual clock: the level file places a
// player's main character and an AI-driven one beside an interaction node, over the walkers'
// room with a navigation mesh. Scripted remote input walks, turns and jumps the player; the AI
// walks a mesh path round a block to the node and plays the node's animations; an offscreen
// frame of the game view shows both characters where they project.
#include "engine/actors/eventobj.h"
#include "engine/characters/ai/ai_controller_base.h"
#include "engine/characters/ai/ai_node.h"
#include "engine/characters/main_character.h"
#include "engine/game/game.h"
#include "engine/game/game_base.h"
#include "engine/ground/memory/address_word.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/media/anim/skeleton.h"
#include "engine/render/backend/wiirend.h"
#include "engine/render/mini3d.h"
#include "engine/render/vertex_types.h"
#include "engine/scene/display_list.h"
#include "engine/scene/game_view.h"
#include "engine/script/kelvo.h"
#include "tests/support/back_end_reset.h"
#include "tests/support/controls_fixture.h"
#include "tests/support/gx_textured_scene.h"
#include "tests/support/human_fixture.h"
#include "tools/content/input_script_writer.h"
#include "tools/content/kelvo_asm.h"
#include "tools/content/level_file_writer.h"
#include "tools/content/nav_mesh_writer.h"
#include "tools/content/texture_asset_writer.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

constexpr float kWalkSpeed = 6.0f; // feet per second of the move animations' root motion
constexpr float kJumpRise = 4.0f;

// The room's blocks (walker_fixture.h): the low one stands between the walker and the node.
const CVector kPlayerStart(50, 0, 50);
const CVector kWalkerStart(30, 0, 8);
const CVector kBenchAt(30, 0, 52);

std::string text(const CVector& v) {
    char line[64];
    std::snprintf(line, sizeof(line), "%g, %g, %g", double(v.x), double(v.y), double(v.z));
    return line;
}

// The node's two animations, each firing the node's next-animation signal near its end.
const char* const kSitAnim = "node_sit";
const char* const kWaveAnim = "node_wave";

// What the level's hooks saw: the walker's arrival at the bench and the bench's completion.
struct SEndToEndHooks {
    int arrivals = 0;
    int completions = 0;
};
SEndToEndHooks theEndToEndHooks;

// The walker reached the point it was sent to: it takes the bench, as a level script would, and
// plays the bench's first animation as a script animation that follows the skeleton's exits.
void walkerReachedBench(void* block) {
    uint32_t words[2];
    std::memcpy(words, block, sizeof(words));
    auto* walker = static_cast<CCharacter*>(wordToAddress(words[0]));
    ++theEndToEndHooks.arrivals;
    auto* bench = static_cast<CAINode*>(gGameBase->findActorByName("Bench"));
    if (!bench || !bench->isAvailable(walker)) {
        return;
    }
    const CSkeleton* skeleton = walker->modelInstance.mSkeleton;
    for (int i = 0; i < bench->numAnis; ++i) {
        bench->mAnimationIds[i] = skeleton->findAnimationByName(bench->animationNames[i][0]);
    }
    walker->mNode = bench;
    bench->getNextAni(); // slot 0 plays now; the first signal asks for slot 1
    walker->setScriptAnimationControl(true);
    walker->setAnimation(static_cast<const char*>(bench->animationNames[0][0]), true);
}

// The bench's completion: the walker goes back to its own animations.
void benchCompleted(void* block) {
    uint32_t words[2];
    std::memcpy(words, block, sizeof(words));
    auto* walker = static_cast<CCharacter*>(wordToAddress(words[1]));
    ++theEndToEndHooks.completions;
    walker->setDefaultAnimation();
    walker->setScriptAnimationControl(false);
}

const char* const kGlobalSource = R"K(
    .func helper "void globalHelper()"
        ret
)K";
const char* const kLevelSource = R"K(
    .func main "void main()"
        ret
)K";

class MainCharacterEndToEndTest : public HumanTest {
  protected:
    void SetUp() override {
        HumanTest::SetUp();
        CAINode::initClass(&gActorClassRegistry);
        theEndToEndHooks = {};
        mControls.setUp();
        mSavedHeroControls = gGameBase->areHeroControlsAllowed();
        mSavedLateBinding = CEventBase::allowLateBinding;
        mSavedViews[0] = gGameViewList[0];
        mSavedViews[1] = gGameViewList[1];
        mSavedViewCount = gGameViewCount;
        mSavedMainView = gMainView;
    }
    void TearDown() override {
        if (gGameViewList[0]) {
            gGameViewList[0]->reset(nullptr);
        }
        gGame->unloadLevel();
        gGame->resetCollisionNotifyQueue();
        KelvoVirtualMachine::killAllThreads();
        KelvoVirtualMachine::unloadAllUserPrograms();
        gGameBase->setAllowHeroControlsEnable(mSavedHeroControls);
        CEventBase::allowLateBinding = mSavedLateBinding;
        gGameViewList[0] = mSavedViews[0];
        gGameViewList[1] = mSavedViews[1];
        gGameViewCount = mSavedViewCount;
        gMainView = mSavedMainView;
        mControls.tearDown();
        if (mPictures) {
            mRendererState.putBack();
        }
        theEndToEndHooks = {};
        HumanTest::TearDown();
    }
    // 10-ft cells over the room, none under the two blocks.
    void describeLevel(SLevelSetDesc& level) override {
        level.navMesh = gridNavMesh(10, 10, 10.0f, {22, 23, 32, 33, 26, 27, 36, 37});
        completeNavMesh(level.navMesh, 10.0f);
    }
    void addFiles() override {
        SHumanFileOptions options;
        options.walkSpeed = kWalkSpeed;
        options.jumpRise = kJumpRise;
        options.drawnBody = true;
        options.nodeAnimations = {kSitAnim, kWaveAnim};
        addHumanFiles(mDisc, options);
        // The textures the level's readiness insists on once the renderer is up.
        const std::string white = makeTexFile(3, {makeTestImage(8, 8, [](int, int) { return 0xFFFFFFFFu; })});
        for (const char* name :
             {"volfog", "lights/default_spot", "lights/default_spot_falloff", "lights/default_omni_falloff",
              "lights/default_fake_spot", "lights/default_fake_spot_falloff", "lights/slow_spot_falloff"}) {
            mDisc.add(std::string("art/") + name + ".tex", white);
        }
        addProgram("global", kGlobalSource);
        addProgram("stroll", kLevelSource);
        CLevelFileWriter level;
        level.version(19).setFilename("walkroom");
        level.block("actor-list", {{"Player", "CMainCharacter"}, {"Walker", "CMainCharacter"}, {"Bench", "CAINode"}});
        level.block("list-of-heros", {{"hero_0", "Player"}});
        // Every slot's four names, in order: the first name of slots 0 and 1 set.
        CLevelFileWriter::SBlock benchAnimations{"Animation_List", {{"numAnis", "2"}}, {}, {}};
        for (int i = 0; i < CAINode::kMaxAnis; ++i) {
            for (int j = 0; j < CAINode::kNamesPerAni; ++j) {
                const char* name = j != 0 ? "" : i == 0 ? kSitAnim : i == 1 ? kWaveAnim : "";
                benchAnimations.properties.push_back(
                    {"animationNames_" + std::to_string(i) + "_" + std::to_string(j), name});
            }
        }
        level.actorBlocks({
            {"Player", {{"pos", text(kPlayerStart)}}, {}, {}},
            {"Walker", {{"pos", text(kWalkerStart)}}, {}, {}},
            {"Bench", {{"pos", text(kBenchAt)}, {"allowedClasses", "CMainCharacter"}}, {benchAnimations}, {}},
        });
        ASSERT_TRUE(level.ok()) << level.error();
        mDisc.add("world/stroll.lvl", level.text());
    }
    void addProgram(const char* name, const char* source) {
        std::string text;
        std::string error;
        ASSERT_TRUE(kelvoAssemble(name, source, text, error)) << error;
        mDisc.add(std::string("world/") + name + ".kelvo", text);
    }

    // The renderer for the frame: brought up before the level caches its models.
    void bringUpPictures() {
        std::string error;
        ASSERT_TRUE(bringUpRendererForPictures(8, &error)) << error;
        mPictures = true;
        mRendererState.save();
    }
    // Loads and readies the level, gives the player remote 0 and makes it the actor the process
    // list is built round.
    void loadLevel() {
        String error;
        ASSERT_TRUE(gGame->loadLevel("stroll.lvl", error)) << static_cast<const char*>(error);
        CStrList errors;
        CStrList warnings;
        ASSERT_TRUE(gGame->getReady(errors, warnings)) << (errors.count() ? errors.get(0) : "");
        ASSERT_TRUE(gGame->scriptInitializeLevel(error)) << static_cast<const char*>(error);
        mPlayer = static_cast<CMainCharacter*>(gGame->findActorByName("Player"));
        mWalker = static_cast<CMainCharacter*>(gGame->findActorByName("Walker"));
        mBench = static_cast<CAINode*>(gGame->findActorByName("Bench"));
        ASSERT_TRUE(mPlayer && mWalker && mBench);
        ASSERT_EQ(gHeroList[0], mPlayer);
        mControls.bindPlayersToRemotes();
        mPlayer->setLocalPlayerIndex(0);
        gGame->enableCurrentGameType(mPlayer);
        gGame->resetCollisionNotifyQueue(); // as the game loop starts: nothing queued for other actors
        gGame->buildGameViewList();
        gGameViewList[0]->reset(mPlayer); // the view follows the player, as the game loop sets it
    }
    // One game frame: two retraces of input, then the simulation step.
    static void gameFrame() {
        CScriptedControls::frames(2);
        gGame->simulate();
    }
    static int channelZero(const CCharacter* c) { return c->modelInstance.mChannels[0].mAnimation; }
    int animationOf(const char* name) const { return mWalker->modelInstance.mSkeleton->findAnimationByName(name); }

    CMainCharacter* mPlayer = nullptr;
    CMainCharacter* mWalker = nullptr;
    CAINode* mBench = nullptr;
    bool mSavedHeroControls = true;
    CScriptedControls mControls;
    bool mSavedLateBinding = false;
    CGameView* mSavedViews[2] = {};
    int mSavedViewCount = 0;
    CGameView* mSavedMainView = nullptr;
    bool mPictures = false;
    SPictureRendererState mRendererState;
};

TEST_F(MainCharacterEndToEndTest, ScriptedInputWalksTurnsAndJumpsThePlayerWhileTheAIUsesTheBench) {
    bringUpPictures();
    loadLevel();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_FALSE(gGameBase->isHero(mWalker));
    EXPECT_TRUE(mBench->isAvailable(mWalker));

    // The player: forward for a second, then the pointer to the right turns it while it walks
    // on, then it stops and jumps straight up with B.
    CInputScriptWriter script;
    script.at(0).remote(0, "connect").remote(0, "extension stick").remote(0, "pointer 0 0");
    script.at(2).remote(0, "stick 0 1");
    script.at(62).remote(0, "pointer 0.8 0");
    script.at(152).remote(0, "pointer 0 0");
    script.at(182).remote(0, "stick 0 0");
    script.at(212).remote(0, "press b");
    script.at(216).remote(0, "release b");
    mControls.start(script);
    ASSERT_FALSE(HasFatalFailure());

    // The walker is sent to the bench; its arrival is the level's hook.
    mWalker->mReachedRallyPointNameEvent.setFunctionAddress(kelvoNativeAddress(walkerReachedBench));
    mBench->completionEvent.setFunctionAddress(kelvoNativeAddress(benchCompleted));
    CAiControllerBase::SCommand go;
    go.mType = eGoalGoToPoint;
    go.mFromScript = true;
    go.mActor = mBench;
    go.mAtDestTol = 1.5f;
    go.mFacingTol = 1e30f;
    mWalker->mAiController->setCommand(go);

    const int forward = animationOf("move_empty_blend_forward");
    const int sit = animationOf(kSitAnim);
    const int wave = animationOf(kWaveAnim);
    const int jumpStart = animationOf("JUMP_AIMED_GADGET_UP_START");
    ASSERT_GE(sit, 0);
    ASSERT_GE(wave, 0);

    struct SPlayerLog {
        CVector atTurn, atStop;
        float headingAtTurn = 0, headingAtStop = 0;
        float highest = -1;
        bool walked = false, jumped = false;
    } player;
    float widestDetour = 0.0f;
    float steepest = 0.0f;
    bool walkerWalked = false;
    std::vector<int> walkerAnims;
    for (int f = 1; f <= 330; ++f) {
        gameFrame();
        ASSERT_EQ(mPlayer->getDeadState(), 0) << f;
        // Both stay upright.
        steepest = std::fmax(steepest, std::fmax(std::fabs(mPlayer->orient.pitch), std::fabs(mWalker->orient.pitch)));
        player.walked |= channelZero(mPlayer) == forward;
        player.jumped |= channelZero(mPlayer) == jumpStart;
        if (f == 30) {
            player.atTurn = mPlayer->pos;
            player.headingAtTurn = mPlayer->orient.heading;
        }
        if (f == 90) {
            player.atStop = mPlayer->pos;
            player.headingAtStop = mPlayer->orient.heading;
        }
        if (f > 105) {
            player.highest = std::fmax(player.highest, mPlayer->pos.y);
        }
        // The low block stands in the straight line from the walker to the bench.
        widestDetour = std::fmax(widestDetour, std::fabs(mWalker->pos.x - kWalkerStart.x));
        walkerWalked |= channelZero(mWalker) == forward;
        if (theEndToEndHooks.arrivals > 0 && (walkerAnims.empty() || walkerAnims.back() != channelZero(mWalker))) {
            walkerAnims.push_back(channelZero(mWalker));
        }
    }

    EXPECT_LT(steepest, 0.05f);
    // Walking forward carried the player along +z.
    EXPECT_TRUE(player.walked);
    EXPECT_GT(player.atTurn.z - kPlayerStart.z, 0.6f * kWalkSpeed * 0.9f) << player.atTurn.z;
    EXPECT_NEAR(player.atTurn.x, kPlayerStart.x, 0.5f);
    EXPECT_NEAR(player.headingAtTurn, 0.0f, 0.05f);
    // The pointer to the right turned it toward +x while it walked on.
    EXPECT_GT(player.headingAtStop, 0.8f);
    EXPECT_GT(player.atStop.x - player.atTurn.x, 2.0f);
    // The jump left the floor and came back to it, standing.
    EXPECT_TRUE(player.jumped);
    EXPECT_GT(player.highest, 0.5f * kJumpRise);
    EXPECT_NEAR(mPlayer->pos.y, 0.0f, 0.2f);
    EXPECT_EQ(channelZero(mPlayer), animationOf("stand_empty_blend"));

    // The walker went round the block to the bench, took it, played its two animations and left
    // it cooling down.
    EXPECT_TRUE(walkerWalked);
    EXPECT_GT(widestDetour, 10.0f) << "round the block, not through it";
    EXPECT_LT((mWalker->pos - kBenchAt).length(), 2.0f);
    EXPECT_EQ(theEndToEndHooks.arrivals, 1);
    ASSERT_GE(walkerAnims.size(), 2u);
    EXPECT_EQ(walkerAnims[0], sit);
    EXPECT_EQ(walkerAnims[1], wave);
    EXPECT_EQ(mWalker->mNode, nullptr);
    EXPECT_EQ(theEndToEndHooks.completions, 1);
    EXPECT_EQ(mBench->mNodeState, CAINode::kStateCoolingDown);
    EXPECT_FALSE(mBench->isAvailable(mWalker));
    EXPECT_EQ(channelZero(mWalker), animationOf("stand_empty_blend")) << "its own animations again";

    // The frame: a view above and behind both, looking across the room.
    CGameView view;
    view.setWindow(0.0f, 0.0f, 640.0f, 480.0f);
    view.setFocalLength(18.0f, eZoomAuto);
    view.mPos = view.mVisPos = CVector(45.0f, 12.0f, 15.0f);
    view.mOrient = CEulerAngles(0.25f, 0.0f, 0.0f);
    view.mRenderOptions.usePortalVisibility = false;
    view.mRenderOptions.setLightingMode(ELightingMode(2));
    CMini3D::setAmbientLight(1.0f, 1.0f, 1.0f);
    CDisplayList list;
    CMini3D::toggle();
    view.createDisplayList(list);
    CMini3D::beginScene();
    CMini3D::clear(3);
    view.renderDisplayList(list);
    CMini3D::endScene();

    auto pixelAt = [](const CVector& p, bool* inWindow) {
        const float v[3] = {p.x, p.y, p.z};
        STVertex out{};
        CMini3D::rotatePoint(v, &out);
        *inWindow = out.sx > 0 && out.sx < 640 && out.sy > 0 && out.sy < 480;
        return readEFBPixel(int(std::lround(out.sx * scaleX)), int(std::lround(out.sy * scaleY)));
    };
    auto white = [](const SRGBPixel& p) { return p.r > 200 && p.g > 200 && p.b > 200; };
    for (CMainCharacter* c : {mPlayer, mWalker}) {
        bool inWindow = false;
        const SRGBPixel body = pixelAt(c->pos + CVector(0, 3, 0), &inWindow);
        ASSERT_TRUE(inWindow) << c->getName();
        EXPECT_TRUE(white(body)) << c->getName() << ": " << body.r << " " << body.g << " " << body.b;
    }
    // Between the two, where neither stands, the room shows.
    bool inWindow = false;
    const SRGBPixel between = pixelAt((mPlayer->pos + mWalker->pos) * 0.5f + CVector(0, 3, 0), &inWindow);
    ASSERT_TRUE(inWindow);
    EXPECT_FALSE(white(between)) << between.r << " " << between.g << " " << between.b;
}

} // namespace
