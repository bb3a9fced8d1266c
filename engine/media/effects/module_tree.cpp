// The check of an effect's module tree once every body is read (see CEffect::checkModuleTree).
// The file format cannot forbid a module named in two child lists or in a loop of them (it
// would be deleted twice), in none (never run), an over-long child list, a child that is no
// module, a region child that is no shape module, a region that is no region, a particle
// system child that is no particle sub-module or a particle sub-module outside a particle
// system (each would be called as what it is not): the effect is refused instead.
#include "engine/media/effects/effect.h"

#include <cstdio>

namespace {

bool isShapeModuleType(EFlarionModuleType type) {
    return type >= eFlarionModule_SphereShape && type <= eFlarionModule_ConeShape;
}

// The classes derived from CParticleSystemModule: emitters, behaviours, collisions, the meta
// effect and the renderers.
bool isParticleSubModuleType(EFlarionModuleType type) {
    return (type >= eFlarionModule_Emitter && type <= eFlarionModule_DeformableModelRenderer) ||
           type == eFlarionModule_Collision || type == eFlarionModule_SkeletalEmitter;
}

// The module's index in the effect's list; -1 for the effect itself or a stranger.
int listIndex(const CEffect& effect, const CFlarionModule* module) {
    for (int i = 0; i < effect.mModuleCount; ++i) {
        if (effect.mModules[i] == module) {
            return i;
        }
    }
    return -1;
}

// "The effect" or "Module n", to open a message.
void describe(const CEffect& effect, const CFlarionModule* module, char (&out)[32]) {
    if (module == &effect) {
        std::snprintf(out, sizeof(out), "The effect");
    } else {
        std::snprintf(out, sizeof(out), "Module %d", listIndex(effect, module));
    }
}

bool childListFault(const CEffect& effect, const CFlarionModule* module, String& message) {
    char who[32];
    describe(effect, module, who);
    const int value = module->mChildListFaultValue;
    switch (module->mChildListFault) {
    case CFlarionModule::eChildList_TooMany:
        message.printf("%s lists %d child modules; at most %d are allowed", who, value, CFlarionModule::kMaxChildren);
        return false;
    case CFlarionModule::eChildList_NoSuchModule:
        message.printf("%s names child module %d, which the effect does not have", who, value);
        return false;
    case CFlarionModule::eChildList_AlreadyListed:
        message.printf("%s names child module %d, which another child list already names", who, value);
        return false;
    case CFlarionModule::eChildList_Loop:
        message.printf("%s names child module %d, which is itself or holds it", who, value);
        return false;
    default:
        return true;
    }
}

bool classLinks(const CEffect& effect, const CFlarionModule* module, String& message) {
    char who[32];
    describe(effect, module, who);
    if (module->mRegion && module->mRegion->getType() != eFlarionModule_Region) {
        message.printf("%s names module %d as its region, which is not a region", who,
                       listIndex(effect, module->mRegion));
        return false;
    }
    if (isParticleSubModuleType(module->getType()) &&
        (!module->mParent || module->mParent->getType() != eFlarionModule_ParticleSystem)) {
        message.printf("%s is a particle sub-module outside a particle system", who);
        return false;
    }
    for (int c = 0; c < module->mChildCount; ++c) {
        const EFlarionModuleType type = module->mChildren[c]->getType();
        if (module->getType() == eFlarionModule_Region && !isShapeModuleType(type)) {
            message.printf("%s is a region with child module %d, which is not a shape module", who,
                           listIndex(effect, module->mChildren[c]));
            return false;
        }
        if (module->getType() == eFlarionModule_ParticleSystem && !isParticleSubModuleType(type)) {
            message.printf("%s is a particle system with child module %d, which is not a particle sub-module", who,
                           listIndex(effect, module->mChildren[c]));
            return false;
        }
    }
    return true;
}

} // namespace

bool CEffect::checkModuleTree(String& message) const {
    if (!childListFault(*this, this, message)) {
        return false;
    }
    for (int i = 0; i < mModuleCount; ++i) {
        if (!childListFault(*this, mModules[i], message)) {
            return false;
        }
    }

    // Every module once under the effect: a walk that meets a module twice, or misses one.
    bool reached[kMaxModules] = {};
    const CFlarionModule* pending[kMaxModules + 1];
    int pendingCount = 0;
    pending[pendingCount++] = this;
    while (pendingCount > 0) {
        const CFlarionModule* module = pending[--pendingCount];
        for (int c = 0; c < module->mChildCount; ++c) {
            const int child = listIndex(*this, module->mChildren[c]);
            char who[32];
            describe(*this, module, who);
            if (child < 0) {
                message.printf("%s names a child module that the effect does not have", who);
                return false;
            }
            if (reached[child]) {
                message.printf("%s names child module %d, which another child list already names", who, child);
                return false;
            }
            reached[child] = true;
            pending[pendingCount++] = module->mChildren[c];
        }
    }
    for (int i = 0; i < mModuleCount; ++i) {
        if (!reached[i]) {
            message.printf("Module %d is not under the effect: no child list names it, or its lists form a loop", i);
            return false;
        }
    }

    for (int i = 0; i < mModuleCount; ++i) {
        if (!classLinks(*this, mModules[i], message)) {
            return false;
        }
    }
    message = "";
    return true;
}
