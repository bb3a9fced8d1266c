// The creatures' script natives (see velbin_pibbet.h). Offsets are those of the argument block:
// the result first, then the creature, then the parameters.
#include "engine/script/kelvo.h"
#include "engine/script/kelvo_native.h"
#include "game/tower/velbin_pibbet.h"
#include "game/tower/velbin_platform.h"

namespace {

VelbinPibbet* pibbetSelf(void* block, const char* method, int offset = 0) {
    return static_cast<VelbinPibbet*>(
        kelvoArgReceiver(block, offset, int(sizeof(VelbinPibbet)), "VelbinPibbet", method));
}

// An actor handed to scripts, of the class or derived from it; null otherwise.
CEntity* pibbetArgActor(void* block, int offset, const CEntityClassType& type) {
    CEntity* entity = static_cast<CEntity*>(kelvoArgObject(block, offset, int(sizeof(CActor))));
    return entity ? CEntity::cast(entity, type.nameHash) : nullptr;
}

} // namespace

void VelbinPibbet::initClass_IMPL() {
    static const SKelvoNativeEntry kNatives[] = {
        {"void kelvoSetPibbetAnimation(string animationName, float frameNum = 0, float tweenTimeOverride = 1.0f)",
         VelbinPibbet_kelvoSetPibbetAnimation_proxy},
        {"void kelvoStopPibbet(float pauseTime)", VelbinPibbet_kelvoStopPibbet_proxy},
        {"void kelvoKillPibbet()", VelbinPibbet_kelvoKillPibbet_proxy},
        {"void kelvoPibbetCarryShape(int shapeIdx, @VelbinPlatform plat, int slotIdx)",
         VelbinPibbet_kelvoPibbetCarryShape_proxy},
        {"void kelvoStopPibbetNSetAnimationNPopOffShape(int waypointIdx, float pauseTime, string animationName, "
         "float frameNum = 0, float tweenTimeOverride = 1.0f)",
         VelbinPibbet_kelvoStopPibbetNSetAnimationNPopOffShape_proxy},
        {"bool kelvoPopOffAnyShape(float pauseTime, string animationName, float frameNum = 0, float "
         "tweenTimeOverride = 1.0f)",
         VelbinPibbet_kelvoPopOffAnyShape_proxy},
        {"bool kelvoThrowShape(@CWayPoint waypoint)", VelbinPibbet_kelvoThrowShape_proxy},
        {"void kelvoSetSpeed(float speed)", VelbinPibbet_kelvoSetSpeed_proxy},
        {"void kelvoStopPibbetForever()", VelbinPibbet_kelvoStopPibbetForever_proxy},
        {"bool kelvoPopOffRandShapes(float pauseTime, string animationName, float frameNum, float "
         "tweenTimeOverride, int shapeNumMin, int shapeNumMax)",
         VelbinPibbet_kelvoPopOffRandShapes_proxy},
        {"bool kelvoIsPibbetAlive()", VelbinPibbet_kelvoIsPibbetAlive_proxy},
    };
    // Natives go into a running machine once; registering the class again adds no second copy.
    if (KelvoVirtualMachine::isInitialized() &&
        !KelvoVirtualMachine::findExport("void VelbinPibbet::kelvoKillPibbet{@VelbinPibbet}()")) {
        kelvoExportNatives("VelbinPibbet", kNatives);
    }
}

// void kelvoSetPibbetAnimation(string animationName, float frameNum = 0, float tweenTimeOverride = 1.0f)
void VelbinPibbet_kelvoSetPibbetAnimation_proxy(void* block) {
    if (VelbinPibbet* p = pibbetSelf(block, "kelvoSetPibbetAnimation")) {
        p->setPibbetAnimation(kelvoArgString(block, 4), kelvoArgFloat(block, 8), kelvoArgFloat(block, 12));
    }
}

// void kelvoStopPibbet(float pauseTime)
void VelbinPibbet_kelvoStopPibbet_proxy(void* block) {
    if (VelbinPibbet* p = pibbetSelf(block, "kelvoStopPibbet")) {
        p->stopPibbet(kelvoArgFloat(block, 4));
    }
}

// void kelvoKillPibbet()
void VelbinPibbet_kelvoKillPibbet_proxy(void* block) {
    if (VelbinPibbet* p = pibbetSelf(block, "kelvoKillPibbet")) {
        p->killPibbet();
    }
}

// void kelvoPibbetCarryShape(int shapeIdx, @VelbinPlatform plat, int slotIdx)
void VelbinPibbet_kelvoPibbetCarryShape_proxy(void* block) {
    if (VelbinPibbet* p = pibbetSelf(block, "kelvoPibbetCarryShape")) {
        auto* platform = static_cast<VelbinPlatform*>(pibbetArgActor(block, 8, VelbinPlatform::registryEntry));
        p->carryShape(kelvoArgInt(block, 4), platform, kelvoArgInt(block, 12));
    }
}

// void kelvoStopPibbetNSetAnimationNPopOffShape(int waypointIdx, float pauseTime, string animationName,
//                                               float frameNum = 0, float tweenTimeOverride = 1.0f)
void VelbinPibbet_kelvoStopPibbetNSetAnimationNPopOffShape_proxy(void* block) {
    if (VelbinPibbet* p = pibbetSelf(block, "kelvoStopPibbetNSetAnimationNPopOffShape")) {
        p->stopNSetAnimationNPopOffShape(kelvoArgInt(block, 4), kelvoArgFloat(block, 8), kelvoArgString(block, 12),
                                         kelvoArgFloat(block, 16), kelvoArgFloat(block, 20));
    }
}

// bool kelvoPopOffAnyShape(float pauseTime, string animationName, float frameNum = 0,
//                          float tweenTimeOverride = 1.0f)
void VelbinPibbet_kelvoPopOffAnyShape_proxy(void* block) {
    if (VelbinPibbet* p = pibbetSelf(block, "kelvoPopOffAnyShape", 4)) {
        kelvoSetBool(block, 0,
                     p->popOffAnyShape(kelvoArgFloat(block, 8), kelvoArgString(block, 12), kelvoArgFloat(block, 16),
                                       kelvoArgFloat(block, 20)));
    }
}

// bool kelvoThrowShape(@CWayPoint waypoint)
void VelbinPibbet_kelvoThrowShape_proxy(void* block) {
    if (VelbinPibbet* p = pibbetSelf(block, "kelvoThrowShape", 4)) {
        auto* waypoint = static_cast<CActor*>(pibbetArgActor(block, 8, CActor::registryEntry));
        kelvoSetBool(block, 0, p->throwShape(waypoint));
    }
}

// void kelvoSetSpeed(float speed)
void VelbinPibbet_kelvoSetSpeed_proxy(void* block) {
    if (VelbinPibbet* p = pibbetSelf(block, "kelvoSetSpeed")) {
        p->mSpeed = kelvoArgFloat(block, 4);
    }
}

// void kelvoStopPibbetForever()
void VelbinPibbet_kelvoStopPibbetForever_proxy(void* block) {
    if (VelbinPibbet* p = pibbetSelf(block, "kelvoStopPibbetForever")) {
        p->stopPibbetForever();
    }
}

// bool kelvoPopOffRandShapes(float pauseTime, string animationName, float frameNum, float tweenTimeOverride,
//                            int shapeNumMin, int shapeNumMax)
void VelbinPibbet_kelvoPopOffRandShapes_proxy(void* block) {
    if (VelbinPibbet* p = pibbetSelf(block, "kelvoPopOffRandShapes", 4)) {
        kelvoSetBool(block, 0,
                     p->popOffRandShapes(kelvoArgFloat(block, 8), kelvoArgString(block, 12), kelvoArgFloat(block, 16),
                                         kelvoArgFloat(block, 20), kelvoArgInt(block, 24), kelvoArgInt(block, 28)));
    }
}

// bool kelvoIsPibbetAlive()
void VelbinPibbet_kelvoIsPibbetAlive_proxy(void* block) {
    if (VelbinPibbet* p = pibbetSelf(block, "kelvoIsPibbetAlive", 4)) {
        kelvoSetBool(block, 0, p->isAlive());
    }
}
