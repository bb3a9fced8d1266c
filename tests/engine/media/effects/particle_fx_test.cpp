// The facade and the script functions, from assembled level-script programs: caching, starting
// and killing effects by script, the group the facade draws, and a written effect started by a
// script and run for 300 frames with its particles born, moved and dead as computed.
#include "engine/media/effects/effects_classes.h"
#include "engine/media/effects/particle_fx.h"
#include "engine/scene/display_list.h"
#include "engine/script/kelvo.h"
#include "tests/engine/media/effects/arm_model.h"
#include "tests/engine/media/effects/effect_run_util.h"
#include "tests/support/file_system_reset.h"
#include "tests/support/flarion_fixture.h"
#include "tests/support/mini3d_camera_guard.h"
#include "tests/support/report_capture.h"
#include "tests/support/temp_disc.h"
#include "tools/content/kelvo_asm.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// The effects' three script functions, a global handle and entry points around them.
const char* const kProgram = R"K(
    .extern N cacheFx "void cacheEffect(string)"
    .extern N startFx "int startEffect(string,vector,vector)"
    .extern N killFx "void killEffect(int)"
    .string fountain "fountain"
    .string ghost "ghost"
    .global handle 4

    .func prepare "void prepare()"
        cstr [16]
        movs [16], @fountain
        call #cacheFx, zero, #16
        cstr [16]
        movs [16], @ghost
        call #cacheFx, zero, #16
        ret

    ; At (1, 2, 3), turned a quarter about y.
    .func start "void start()"
        cstr [20]
        movs [20], @fountain
        mov [24], #f:1
        mov [28], #f:2
        mov [32], #f:3
        mov [36], zero
        mov [40], #f:1.5707964
        mov [44], zero
        call #startFx, zero, #16
        mov @handle, [16]
        ret

    .func startGhost "void startGhost()"
        cstr [20]
        movs [20], @ghost
        mov [24], zero
        mov [28], zero
        mov [32], zero
        mov [36], zero
        mov [40], zero
        mov [44], zero
        call #startFx, zero, #16
        mov @handle, [16]
        ret

    .func stop "void stop()"
        mov [16], @handle
        call #killFx, zero, #16
        ret

    .func stopNothing "void stopNothing()"
        mov [16], zero
        call #killFx, zero, #16
        ret
)K";

// "fountain": for 5 s, system 0 sprays 32 particles a second along the effect's z axis at
// 3 ft/s from a point; system 2 lines the attached model's bones with particles at 10 per foot.
SEffectFileDesc fountainFile() {
    SEffectFileDesc file;
    file.defaultDuration = 5.0f;
    SEffectVariableDesc rate;
    rate.numbers = {32.0f};
    SEffectVariableDesc speed;
    speed.numbers = {3.0f};
    file.variables = {rate, speed};
    SModuleBaseDesc spray;
    spray.frame = -2;
    spray.children = {1};
    SModuleBaseDesc nozzle;
    nozzle.frame = 0;
    nozzle.shape.type = 4;
    nozzle.shape.size[0] = nozzle.shape.size[1] = nozzle.shape.size[2] = 0.0f;
    nozzle.shape.normalAlongZ = 1;
    SEmitterDesc e;
    e.rate = 0;
    e.normalSpeed = 1;
    SModuleBaseDesc bones;
    bones.frame = -2;
    bones.children = {3};
    SSkeletalEmitterDesc skeletal;
    skeletal.bones = {{1, 1.0f, 10.0f}, {1, 1.0f, 10.0f}, {1, 1.0f, 10.0f}};
    file.modules = {particleSystemModule(spray), emitterModule(nozzle, e), particleSystemModule(bones),
                    skeletalEmitterModule(SModuleBaseDesc{}, skeletal)};
    file.effect.children = {0, 2};
    return file;
}

class ParticleFxScriptTest : public ::testing::Test {
  protected:
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        mDisc.add(effectFilePath("fountain"), writeEffectFile(fountainFile()));
        CArmModel::add(mDisc);
        mDisc.mount();
        KelvoVirtualMachine::init();
        ParticleFxGlobals::initClass();
        std::string error;
        mProgram = kelvoLoadSource("effects", nullptr, kProgram, error);
        ASSERT_NE(mProgram, nullptr) << error;
    }
    void TearDown() override { KelvoVirtualMachine::kill(); }

    EProcessTickResult run(const char* function, std::string* message = nullptr) {
        String error;
        const int slot = KelvoVirtualMachine::createThread(function, 0, mProgram, error);
        EXPECT_GE(slot, 0) << static_cast<const char*>(error);
        const EProcessTickResult result = KelvoVirtualMachine::processThreadSynchronously(slot, error);
        if (message) {
            *message = static_cast<const char*>(error);
        }
        return result;
    }
    // The handle the script keeps.
    int32_t& scriptHandle() {
        // The global lies after the two string slots.
        return *reinterpret_cast<int32_t*>(KelvoVirtualMachine::dataMemory() + mProgram->mDataBase + 8);
    }

    CFileSystemReset mFileSystem;
    CTempDisc mDisc;
    CFlarionRun mRun;
    CReportCapture mLog;
    KelvoProgram* mProgram = nullptr;
};

TEST_F(ParticleFxScriptTest, ScriptsCacheStartAndKillEffects) {
    std::string message;
    ASSERT_EQ(run("void prepare()"), eKelvoFinished);
    EXPECT_NE(mLog.text().find("Couldn't cache 'ghost'.  Can't open 'ghost.qfb'\n"), std::string::npos);
    EXPECT_NE(gFlarion->getEffect("fountain"), nullptr);

    EXPECT_EQ(run("void startGhost()", &message), eKelvoNativeException);
    EXPECT_EQ(message.rfind("Cannot find effect 'ghost', did you cache it?", 0), 0u) << message;
    EXPECT_EQ(CFlarionRun::liveInstances(), 0);

    ASSERT_EQ(run("void start()"), eKelvoFinished);
    const int first = scriptHandle();
    const CEffectInstance* i = gFlarion->getEffectInstanceFromHandle(first);
    ASSERT_NE(i, nullptr);
    EXPECT_EQ(i->mPosition, CVector(1, 2, 3));
    CMatrix turn;
    turn.genMatrix(CEulerAngles(0, 1.5707964f, 0));
    EXPECT_EQ(i->mOrientation, turn) << "the orientation vector is pitch, heading, bank";
    ASSERT_EQ(run("void stop()"), eKelvoFinished);
    EXPECT_EQ(CFlarionRun::liveInstances(), 0);

    // A stale handle or 0 does nothing, whatever now lives in the slot.
    ASSERT_EQ(run("void start()"), eKelvoFinished);
    const int second = scriptHandle();
    ASSERT_EQ(second >> 16, first >> 16);
    scriptHandle() = first;
    EXPECT_EQ(run("void stop()"), eKelvoFinished);
    EXPECT_EQ(run("void stopNothing()"), eKelvoFinished);
    EXPECT_TRUE(gFlarion->isEffectActive(second));
}

TEST_F(ParticleFxScriptTest, TheFacadeDrawsGroupZeroOnly) {
    CMini3DCameraGuard camera;
    std::vector<int> drawn;
    for (int group : {0, 1, 2}) {
        auto effect = std::make_unique<CEffect>();
        giveEffectFrame(*effect);
        addModule(*effect, new CTestRenderer(group, CBoundingBox3D(CVector(-1, -1, 9), CVector(1, 1, 11)), &drawn));
        const std::string name = "group" + std::to_string(group);
        adoptEffect(std::move(effect), name.c_str());
        ASSERT_NE(CParticleFx::startEffect(name.c_str(), group, true), 0);
    }
    CDisplayList list;
    gFx->addToDisplayList(list);
    ASSERT_EQ(list.numNodes, 1);
    SDisplayListCallbackInfo info{};
    info.node = &list.nodes[0];
    effectRenderCallback(&info);
    EXPECT_EQ(drawn, std::vector<int>{0});
    EXPECT_GE(gFlarion->mRenderTime, 0.0f);
}

// One frame's expectations of the spray: particle b (0 first) is born at b/32 s, the first two
// in the first frame; each moves 3 ft/s along +x (the effect's turned z axis) from (1, 2, 3).
void checkSpray(CEffectInstance* instance, CParticleSystem* spray, int frame) {
    SParticleSystemInstance* block = spray->getBlock(instance);
    const int born = frame < 160 ? frame + 1 : 160; // released at 5 s: nothing born from frame 160
    ASSERT_EQ(block->mCount, born) << frame;
    std::vector<float> ages;
    for (int p = 0; p < block->mCount; ++p) {
        char* r = block->records() + p * spray->mParticleSize;
        const CVector& at = *reinterpret_cast<CVector*>(r + spray->mAttribOffset[eParticleAttribPosition]);
        const float age = *reinterpret_cast<float*>(r + spray->mAttribOffset[eParticleAttribAge]);
        ASSERT_NEAR(at.x, 1.0f + 3.0f * age, 1e-3f) << frame << " " << p;
        ASSERT_NEAR(at.y, 2.0f, 1e-4f);
        ASSERT_NEAR(at.z, 3.0f, 1e-4f);
        ages.push_back(age);
    }
    std::sort(ages.begin(), ages.end());
    for (int b = 0; b < born; ++b) {
        ASSERT_NEAR(ages[size_t(born - 1 - b)], float(frame) / 32.0f - float(b) / 32.0f, 1e-4f) << frame << " " << b;
    }
}

TEST_F(ParticleFxScriptTest, AWrittenEffectStartedByAScriptRunsThreeHundredFrames) {
    CArmModel arm;
    ASSERT_EQ(run("void prepare()"), eKelvoFinished);
    ASSERT_EQ(run("void start()"), eKelvoFinished);
    const int handle = scriptHandle();
    CEffectInstance* instance = gFlarion->getEffectInstanceFromHandle(handle);
    ASSERT_NE(instance, nullptr);
    // The model stands where the script put the effect; the effect follows its root bone.
    const CVector at = instance->mPosition;
    const CMatrix turn = instance->mOrientation;
    ASSERT_TRUE(CParticleFx::attachEffectToDeformableModelBone(handle, &arm.instance(), &at, &turn, 0));
    auto* spray = static_cast<CParticleSystem*>(instance->mEffect->mModules[0]);
    auto* bones = static_cast<CParticleSystem*>(instance->mEffect->mModules[2]);
    const float dt = 1.0f / 32.0f;
    for (int frame = 1; frame <= 300; ++frame) {
        CParticleFx::setViewForProcess(CVector(0, 0, -10), CEulerAngles(0, 0, 0));
        CParticleFx::process(dt, 0);
        ASSERT_EQ(gFlarion->getEffectInstanceFromHandle(handle), instance) << frame;
        EXPECT_EQ(instance->mState, frame < 160 ? eEffectActive : eEffectReleased) << frame;
        checkSpray(instance, spray, frame);
        // The bones: 15 fresh particles a frame (bone 1 from the root up 1 ft, bone 2 up 0.5 ft
        // more) while the effect runs; the last of them die in the frame of the release.
        ASSERT_EQ(bones->getParticleCount(instance), frame < 160 ? 15 : 0) << frame;
        SParticleSystemInstance* block = bones->getBlock(instance);
        for (int p = 0; p < block->mCount; ++p) {
            const CVector& q = *reinterpret_cast<CVector*>(block->records() + p * bones->mParticleSize);
            ASSERT_NEAR(q.x, 1.0f, 1e-4f);
            ASSERT_GE(q.y, 2.0f - 1e-4f);
            ASSERT_LT(q.y, 3.5f);
            ASSERT_NEAR(q.z, 3.0f, 1e-4f);
        }
        const char* problem = nullptr;
        ASSERT_TRUE(CFlarionRun::heapValid(&problem)) << frame << ": " << problem;
    }
    EXPECT_TRUE(CParticleFx::isEffectActive(handle)) << "released, its spray still in the air";
    ASSERT_EQ(run("void stop()"), eKelvoFinished);
    EXPECT_FALSE(CParticleFx::isEffectActive(handle));
    EXPECT_EQ(gFlarionHeap.totalFreeBytes(), CFlarion::kHeapSize);
    EXPECT_TRUE(CFlarionRun::heapValid());
}

} // namespace
