// The effects manager for tests (see flarion_fixture.h).
#include "tests/support/flarion_fixture.h"

#include "engine/media/effects/flarion.h"
#include "engine/media/effects/flarion_pool.h"

#include <new>

namespace {

// The pool as the program starts with it: every slot free, in slot order. Only called when no
// instance is live.
void restartPool() {
    effectInstances.~StaticHeap();
    new (&effectInstances) StaticHeap<CEffectInstance, CFlarion::kMaxEffectInstances>();
}

} // namespace

CFlarionRun::CFlarionRun()
    : mSerial(gFlarion->mHandleSerial), mShowDebug(gFlarion->mShowDebug), mProcessTime(gFlarion->mProcessTime),
      mRenderTime(gFlarion->mRenderTime), mScreen(theQfxScreenFrameInstance) {
    gFlarion->kill();
    restartPool();
    gFlarion->mHandleSerial = 0xFFFF;
    gFlarion->mShowDebug = false;
    gFlarion->mProcessTime = -1.0f;
    gFlarion->mRenderTime = -1.0f;
    theQfxScreenFrameInstance.reset();
    gFlarion->init();
}

CFlarionRun::~CFlarionRun() {
    gFlarion->kill();
    restartPool();
    gFlarion->mHandleSerial = mSerial;
    gFlarion->mShowDebug = mShowDebug;
    gFlarion->mProcessTime = mProcessTime;
    gFlarion->mRenderTime = mRenderTime;
    theQfxScreenFrameInstance = mScreen;
}

int CFlarionRun::liveInstances() {
    int count = 0;
    for (CEffectInstance* i = effectInstances.getFirst(); i; i = effectInstances.getNext(i)) {
        ++count;
    }
    return count;
}

bool CFlarionRun::heapValid(const char** problem) {
    return gFlarionHeap.validate(problem);
}
