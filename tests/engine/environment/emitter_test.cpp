// Effect emitters: which frames each type emits (seen through its glow), the script's start,
// kill and release, the wandering glow colour, the purpose filter of queries, the remote warp
// with its refusals, visibility, and the class's rows.
#include "engine/actors/network.h"
#include "engine/collision/collide_main.h"
#include "engine/environment/emitter.h"
#include "engine/files/stream/stream_memory.h"
#include "engine/game/game.h"
#include "engine/game/game_base.h"
#include "engine/ground/math/random.h"
#include "engine/ground/memory/scratch_memory.h"
#include "engine/ground/strings/strlist.h"
#include "engine/render/frame_number.h"
#include "engine/scene/display_list.h"
#include "engine/scene/dynamic_light.h"
#include "engine/script/kelvo.h"
#include "engine/script/kelvo_access.h"
#include "engine/script/kelvo_native.h"
#include "tests/support/mini3d_camera_guard.h"
#include "tests/support/report_capture.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace {

// The step the frame helpers use by default; tests that check timers pass a larger one so the sums
// are easy to follow.
constexpr float kFrame = 1.0f / 30.0f;

// Works on the engine's global registry, game, network, glow queue and random seed. SetUp puts
// them in a known state and TearDown restores the seed and host count, so tests do not depend on
// their order.
class EmitterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        initScratchMemory(); // for the collision queries
        // Base classes are registered before CEmitter, because its property rows are numbered on
        // from those of CActor.
        gActorClassRegistry.clear();
        CEntity::initClass(&gActorClassRegistry);
        CActorBase::initClass(&gActorClassRegistry);
        CActor::initClass(&gActorClassRegistry);
        CEmitter::initClass(&gActorClassRegistry);
        gGameBase = gGame;
        mSavedSeed = gRandomNumber;
        mSavedHosts = gNetwork->hostCount;
        gDynamicLightQueue->mCount = 0;
        KelvoVirtualMachine::nativeFunctionExceptionCode = 0;
    }
    void TearDown() override {
        // Asks for the first actor again after each deletion, so it relies on deleteActor taking
        // the actor off the list. Actors must be on that list to be cleaned up here.
        while (CActor* a = gGameBase->getFirstActor()) {
            deleteActor(a);
        }
        kelvoTakeBackRegions(-1);
        gDynamicLightQueue->mCount = 0;
        gRandomNumber = mSavedSeed;
        gNetwork->hostCount = mSavedHosts;
        KelvoVirtualMachine::nativeFunctionExceptionCode = 0;
    }
    // An emitter of the type with a glow (so emitting frames show), placed and set up. It names
    // no effect and no sound: what it emits is seen through the glow queue alone.
    CEmitter* emitter(int type, float minEmit, float maxEmit, float minWait, float maxWait) {
        String error;
        auto* e = static_cast<CEmitter*>(gActorClassRegistry.createByClassName("CEmitter", error));
        EXPECT_NE(e, nullptr);
        gGameBase->giveActorUniqueName(e);
        gGameBase->addActorToList(e);
        const CVector at(1, 2, 3);
        e->setPos(&at, &kMatrixIdentity);
        // All fields are set before set-up runs, because set-up takes the first emit timer from
        // them.
        e->emitterActiveType = type;
        e->minEmitTime = minEmit;
        e->maxEmitTime = maxEmit;
        e->minWaitTime = minWait;
        e->maxWaitTime = maxWait;
        e->addGlow = 1;
        e->glowRadius = 4.0f;
        CStrList warnings;
        EXPECT_TRUE(e->setupGracefully(error, warnings)) << static_cast<const char*>(error);
        return e;
    }
    // One frame: "1" when it emitted (queued a glow), "0" when not.
    static char frame(CEmitter& e, float dt = kFrame) {
        // Compares the count before and after, since the queue is not emptied between frames and
        // keeps the glows of earlier emitters in the same test.
        const int before = gDynamicLightQueue->mCount;
        e.process(dt);
        return gDynamicLightQueue->mCount > before ? '1' : '0';
    }
    static std::string frames(CEmitter& e, int n, float dt = kFrame) {
        std::string s;
        for (int i = 0; i < n; ++i) {
            s += frame(e, dt);
        }
        return s;
    }
    unsigned mSavedSeed = 0;
    int mSavedHosts = 0;
};

TEST_F(EmitterTest, EachTypeEmitsOnItsOwnFrames) {
    // Type 1 with all four times zero: one frame on, then off with a zero wait, then on again.
    CEmitter* alternating = emitter(1, 0.0f, 0.0f, 0.0f, 0.0f);
    // The string starts with 0 because the first frame finds the zero emit timer already run out
    // and switches off. The next frame finds the zero wait over and emits, and so on in turn.
    EXPECT_EQ(frames(*alternating, 8), "01010101");

    // Type 0 placed emitting with no emit time: exactly one frame.
    CEmitter* burst = emitter(0, 0.0f, 0.0f, 0.0f, 0.0f);
    // Unlike type 1, a zero emit time still gives type 0 its first frame; after that the state
    // drops to 0 and stays there.
    EXPECT_EQ(frames(*burst, 5), "10000");
    EXPECT_EQ(burst->emitterState, 0);

    // Type 0 with an emit time: on while the timer runs, then switched off.
    CEmitter* timed = emitter(0, 0.0f, 0.5f, 0.0f, 0.0f);
    // With bounds 0 and 0.5 the timer set at placement is the upper bound itself, not a draw
    // between the two.
    EXPECT_EQ(timed->emitTimer, 0.5f);
    // The timer goes 0.3, 0.1, then below zero: two frames emit, and the frame that uses up the
    // time does not.
    EXPECT_EQ(frames(*timed, 4, 0.2f), "1100");
    EXPECT_EQ(timed->emitterActive, 0);

    // Type 1 with periods: 0.5 s on (from set-up), then 0.25 s waiting, then on again.
    CEmitter* periodic = emitter(1, 0.5f, 0.5f, 0.25f, 0.25f);
    // The emit timer goes 0.375, 0.25, 0.125, 0, and the frame that reaches zero is already off.
    // The wait then goes 0.125, 0, and the frame that ends it emits with a fresh 0.5 s. The
    // seventh frame takes 0.125 from that, which leaves the 0.375 checked below.
    EXPECT_EQ(frames(*periodic, 7, 0.125f), "1110011");
    EXPECT_EQ(periodic->emitTimer, 0.375f) << "a new emit time from the range";

    // Type 2 runs as long as it is active; any other type never emits.
    CEmitter* steady = emitter(2, 0.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(frames(*steady, 4), "1111");
    CEmitter* unknown = emitter(5, 0.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(frames(*unknown, 3), "000");
    EXPECT_EQ(unknown->emitterState, 1) << "left as it was";
    // The glow sits at the emitter with its radius and colour.
    ASSERT_GT(gDynamicLightQueue->mCount, 0);
    // The last light queued belongs to the type 2 emitter, as the unknown type queued none.
    const CDynamicLightInfo& glow = gDynamicLightQueue->mLights[gDynamicLightQueue->mCount - 1];
    EXPECT_EQ(glow.position, CVector(1, 2, 3));
    EXPECT_EQ(glow.fallOff, 4.0f);
    // The top byte is masked off, so only red, green and blue are compared.
    EXPECT_EQ(glow.color & 0xFFFFFFu, 0xFF8040u);
}

TEST_F(EmitterTest, StartKillAndReleaseFromScripts) {
    CEmitter* steady = emitter(2, 0.2f, 0.6f, 0.0f, 0.0f);
    EXPECT_EQ(frames(*steady, 2), "11");
    // These natives take nothing but the object, so the argument block is just its pointer at
    // offset 0.
    alignas(4) unsigned char block[4] = {};
    kelvoSetPointer(block, 0, steady);
    CEmitter_release_proxy(block);
    EXPECT_EQ(steady->emitterActive, 0);
    EXPECT_EQ(steady->emitterState, 0);
    EXPECT_EQ(steady->emitTimer, 0.0f);
    EXPECT_EQ(steady->effectHandle, 0);
    EXPECT_EQ(frames(*steady, 4), "0000") << "nothing restarts a released emitter";

    gRandomNumber = 12345;
    CEmitter_start_proxy(block);
    EXPECT_EQ(steady->emitterActive, 1);
    EXPECT_EQ(steady->emitterState, 1);
    // Seeding again repeats the draw that start made. The values match only if start's emit time
    // is the first draw after the seed.
    gRandomNumber = 12345;
    EXPECT_FLOAT_EQ(steady->emitTimer, fRand(0.2f, 0.6f)) << "one draw between the bounds";
    EXPECT_EQ(frames(*steady, 2), "11");
    CEmitter_kill_proxy(block);
    EXPECT_EQ(steady->emitterActive, 0);
    EXPECT_EQ(frames(*steady, 2), "00");

    // A burst is only forgotten by kill; it stays passive until started again.
    CEmitter* burst = emitter(0, 0.0f, 1.0f, 0.0f, 0.0f);
    kelvoSetPointer(block, 0, burst);
    CEmitter_start_proxy(block);
    EXPECT_EQ(frame(*burst), '1');
    CEmitter_kill_proxy(block);
    EXPECT_EQ(burst->effectHandle, 0);
    EXPECT_EQ(frames(*burst, 3), "000");

    for (void (*proxy)(void*) : {CEmitter_start_proxy, CEmitter_kill_proxy, CEmitter_release_proxy}) {
        // Cleared on each pass, so a code left by one native cannot satisfy the check for the
        // next.
        KelvoVirtualMachine::nativeFunctionExceptionCode = 0;
        kelvoSetInt(block, 0, 0);
        proxy(block);
        EXPECT_EQ(KelvoVirtualMachine::nativeFunctionExceptionCode, int(eKelvoNativeException));
    }
    // The message is the one left by the last native in the list, so release has to stay last
    // there.
    EXPECT_STREQ(KelvoVirtualMachine::nativeFunctionExceptionMessage, "CEmitter::release - called on NULL object");
}

TEST_F(EmitterTest, TheGlowColourWandersWithinItsBoundsChannelByChannel) {
    CEmitter* fixed = emitter(2, 0.0f, 0.0f, 0.0f, 0.0f);
    fixed->shouldFlicker = 1;
    // With equal bounds each channel has one possible value, so the default colour is pulled to it
    // whatever is drawn. The top byte is zero in the bounds but comes out as 0xFF.
    fixed->startColor = fixed->endColor = 0x00336699u;
    frames(*fixed, 20);
    EXPECT_EQ(fixed->currentColor, 0xFF336699u);

    CEmitter* wide = emitter(2, 0.0f, 0.0f, 0.0f, 0.0f);
    wide->shouldFlicker = 1;
    wide->flickerAmount = 40;
    wide->startColor = 0x00102030u;
    wide->endColor = 0x00F0B090u;
    // Starts inside the bounds on all channels; from outside, being pulled to a bound could move a
    // channel by more than the 40 allowed below. Blue starts at 128 with an upper bound of 144, so
    // a draw of +40 has to stop at 144.
    wide->currentColor = 0x00808080u;
    // A draw may be zero or be cut off at a bound, so a change is asked for once in the 50 frames,
    // not in each.
    bool changed = false;
    for (int i = 0; i < 50; ++i) {
        const unsigned before = wide->currentColor;
        frame(*wide);
        const unsigned c = wide->currentColor;
        changed = changed || (c & 0xFFFFFFu) != (before & 0xFFFFFFu);
        EXPECT_EQ(c >> 24, 0xFFu);
        for (int shift : {16, 8, 0}) {
            const int channel = int((c >> shift) & 0xFF);
            const int old = int((before >> shift) & 0xFF);
            EXPECT_GE(channel, int((wide->startColor >> shift) & 0xFF));
            EXPECT_LE(channel, int((wide->endColor >> shift) & 0xFF));
            EXPECT_LE(std::abs(channel - old), 40);
        }
    }
    EXPECT_TRUE(changed);

    // The draws are red, then green, then blue.
    wide->currentColor = 0x00808080u;
    // The expected values below apply no bounds. Red and green stay within 88 to 168, inside
    // theirs, but blue may not pass 144, so the seed must give a third draw of at most 16. The
    // match also needs the frame to draw nothing before the colours.
    gRandomNumber = 777;
    frame(*wide);
    gRandomNumber = 777;
    const int red = 0x80 + iRand(-40, 40);
    const int green = 0x80 + iRand(-40, 40);
    const int blue = 0x80 + iRand(-40, 40);
    EXPECT_EQ(wide->currentColor, 0xFF000000u | unsigned(red << 16) | unsigned(green << 8) | unsigned(blue));
}

TEST_F(EmitterTest, OnlyEmitterQueriesHitItsBox) {
    CEmitter* e = emitter(2, 0.0f, 0.0f, 0.0f, 0.0f);
    // Each purpose gets a fresh query with the same ray straight through the emitter's centre, so
    // the purpose alone decides the result.
    for (int purpose = 0; purpose < 16; ++purpose) {
        CCollisionInfo through;
        through.setupRay(CVector(1, 2, -5), CVector(1, 2, 10));
        through.purpose = purpose;
        EXPECT_EQ(e->collideWithMe(through), purpose == 7) << purpose;
    }
    CCollisionInfo beside;
    // The ray runs 0.6 from the centre at x = 1, just past the half width of 0.5.
    beside.setupRay(CVector(1.6f, 2, -5), CVector(1.6f, 2, 10));
    beside.purpose = 7;
    EXPECT_FALSE(e->collideWithMe(beside)) << "the box is one foot wide";
    CVector aims[4];
    EXPECT_EQ(e->getAimPointList(aims), 0);
}

TEST_F(EmitterTest, WarpsAreSentWhenNetworkedAndReceivedOnlyWhenSound) {
    CEmitter* e = emitter(2, 0.0f, 0.0f, 0.0f, 0.0f);
    // The remote call's row number doubles as its dirty bit; it has to be zero or more once the
    // class is registered.
    const int row = CEmitter::CRPC_warpTo::propertyIndex;
    ASSERT_GE(row, 0);
    CMatrix turned;
    turned.genMatrix(CEulerAngles(0.0f, 1.0f, 0.0f));

    // The single-host case comes first, while the bit is still clear; after a networked warp it
    // would already be set.
    gNetwork->hostCount = 1;
    e->warpTo(CVector(4, 5, 6), turned);
    EXPECT_EQ(e->pos, CVector(4, 5, 6));
    EXPECT_FALSE(e->isDirty(row)) << "alone, nothing is sent";
    gNetwork->hostCount = 2;
    e->warpTo(CVector(7, 8, 9), kMatrixIdentity);
    EXPECT_TRUE(e->isDirty(row));
    EXPECT_FALSE(e->isDirty(CActorBase::warpToPropertyIndex)) << "the emitter's own call, not the base's";
    EXPECT_EQ(e->warpToCall.position, CVector(7, 8, 9));
    e->clearDirtyBit(row);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Each block is a position of three floats followed by the nine of the matrix. The cases sit
    // on both sides of the position limit, 32767 being taken and 32768 refused, and put a NaN in
    // the first and in the last float.
    const struct {
        float block[12];
        bool applied;
    } cases[] = {
        {{10, 20, -30, 1, 0, 0, 0, 1, 0, 0, 0, 1}, true},  {{32767, -32767, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1}, true},
        {{32768, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1}, false}, {{0, -1e9f, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1}, false},
        {{nan, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1}, false},   {{0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, nan}, false},
        {{0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 1}, false},  // stretched
        {{0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, -1}, false}, // mirrored
    };
    for (const auto& c : cases) {
        // Puts the emitter at a known place with a turned matrix, so an applied warp shows in both
        // and a refused one leaves the position at 1, 1, 1. With two hosts this warp sets the
        // dirty bit itself, so it is cleared before the received one.
        e->warpTo(CVector(1, 1, 1), turned);
        e->clearDirtyBit(row);
        CReportCapture report;
        // The cast is needed because the cases are const and the call takes a pointer to non-const
        // floats; a received block is applied here without going through the network.
        e->warpToCall.unpack_exec_local(const_cast<float*>(c.block));
        if (c.applied) {
            EXPECT_EQ(e->pos, CVector(c.block[0], c.block[1], c.block[2]));
            EXPECT_TRUE(e->bodyMatrix == kMatrixIdentity);
            EXPECT_FALSE(e->isDirty(row)) << "a received warp is not sent on";
            EXPECT_EQ(report.text(), "");
        } else {
            EXPECT_EQ(e->pos, CVector(1, 1, 1)) << c.block[0];
            EXPECT_NE(report.text().find("dropped a received warp"), std::string::npos) << c.block[0];
        }
    }
}

TEST_F(EmitterTest, ItIsSeenWhenItsBoxIsInViewAndDrawsNothing) {
    CMini3DCameraGuard camera;
    CEmitter* e = emitter(2, 0.0f, 0.0f, 0.0f, 0.0f);
    const struct {
        CVector at;
        bool seen;
    } cases[] = {{CVector(0, 0, 20), true}, {CVector(0, 0, -20), false}};
    for (const auto& c : cases) {
        e->setPos(&c.at, &kMatrixIdentity);
        // A stale frame number, so that equality with gFrameNumber below can come only from this
        // call.
        e->lastVisibleFrame = gFrameNumber - 100;
        CDisplayList list;
        // The volume spans z from 1 to 100: the emitter at 20 is inside it, the one at -20 behind
        // it.
        list.visibleVolume.setToBox(CBoundingBox3D(CVector(-50, -50, 1), CVector(50, 50, 100))); // ahead
        e->addToDisplayList(list);
        EXPECT_EQ(list.numNodes, 0);
        EXPECT_EQ(list.instanceDepth, 0);
        EXPECT_EQ(e->lastVisibleFrame == gFrameNumber, c.seen) << c.at.z;
    }
}

TEST_F(EmitterTest, TheClassAddsItsRemoteCallThenItsRowsAndReadsTheOldSoundKey) {
    const CEntityClassType& actor = CActor::registryEntry;
    const CEntityClassType& c = CEmitter::registryEntry;
    // The 22 rows are the remote call and 21 data rows, all placed after the inherited ones. A row
    // added to the class changes this count, and one put before the call moves the call's index.
    ASSERT_EQ(c.numProperties, actor.numProperties + 22);
    const CEntityProperty& call = c.properties[actor.numProperties];
    EXPECT_STREQ(call.key, "CEmitter_CRPC_warpTo");
    EXPECT_EQ(call.type, CEntityProperty::eDataRPC);
    // Twelve floats of four bytes, three for the position and nine for the matrix.
    EXPECT_EQ(call.size, 48);
    EXPECT_TRUE(call.hasFlag(CEntityProperty::eFlagNetworked));
    EXPECT_EQ(CEmitter::CRPC_warpTo::propertyIndex, actor.numProperties);
    EXPECT_STREQ(c.properties[actor.numProperties + 1].key, "fxName");
    EXPECT_STREQ(c.properties[c.numProperties - 1].key, "soundMaxDist");

    String error;
    auto* e = static_cast<CEmitter*>(gActorClassRegistry.createByClassName("CEmitter", error));
    ASSERT_NE(e, nullptr);
    // This emitter is made without the helper, so it is listed here for TearDown to delete.
    gGameBase->addActorToList(e);
    EXPECT_EQ(e->emitterActiveType, 2);
    EXPECT_EQ(e->flickerAmount, 50);
    EXPECT_EQ(e->currentColor, 0xFF8040u);
    const char text[] = "drip";
    // The size leaves out the terminating zero: sizeof gives 5 and the stream holds the 4 letters.
    CInStreamMemory in(text, int(sizeof(text) - 1));
    EXPECT_TRUE(e->readPropertyText("WAVNAME", in, error));
    EXPECT_STREQ(e->soundName, "drip");
}

} // namespace
