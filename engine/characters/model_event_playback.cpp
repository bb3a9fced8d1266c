// Skinned-model services of characters and cinematic models (see model_event_playback.h).
#include "engine/characters/model_event_playback.h"

#include "engine/actors/actor.h"
#include "engine/characters/character_info.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/math/random.h"
#include "engine/ground/strings/string_utils.h"
#include "engine/media/anim/cloth_sim.h"
#include "engine/media/anim/deformable_model_instance.h"
#include "engine/media/anim/skeletal_animation.h"
#include "engine/media/effects/particle_fx.h"

namespace {

// One draw of the engine generator as a fraction in [0, 1).
float chanceDraw() {
    // inlineRand() is scaled by 2 to the 31st, so 536870912 becomes 0.25.
    return float(inlineRand()) / 2147483648.0f;
}

} // namespace

// The message is written on failure and left untouched otherwise, so callers test the returned
// pointer and not the text.
CCharacterInfoVariant* chooseCharacterInfoVariant(const CCharacterInfo* info, const String& variantName,
                                                  const String& fileName, String& message) {
    if (variantName.isEmpty() || __kav_stricmp(variantName, "Random") == 0) {
        CCharacterInfoVariant* v = info->getVariant(-1);
        if (!v) {
            message.printf("Error finding valid variant in cit file '%s'", static_cast<const char*>(fileName));
        }
        return v;
    }
    CCharacterInfoVariant* v = info->getVariant(variantName);
    if (!v) {
        message.printf("Error finding variant '%s' in cit file '%s'", static_cast<const char*>(variantName),
                       static_cast<const char*>(fileName));
    }
    return v;
}

// True means the event's kind belongs here, even when its chance failed or its data was missing;
// false leaves the event to the caller.
bool playModelSoundOrEffectEvent(const SAnimationEvent* event, CActor* owner, CDeformableModelInstance& model) {
    const CVector& pos = owner->pos;
    const CMatrix& orient = owner->bodyMatrix;
    if (event->mType == kAnimEventSound) {
        auto* sound = static_cast<SAnimationSoundEventData*>(event->mData.mPointer);
        // The chance comes last, so an event without data or a cue name uses up no random number.
        // With a probability of 0.25 a draw of 0.1 plays and one of 0.25 does not.
        if (!sound || !sound->mCueName[0] || !(chanceDraw() < sound->mProbability)) {
            return true;
        }
        CVector at;
        // A bone wins over a tag, and bone 0 is a valid one. Both give a body-space offset, which
        // is turned by the owner's orientation before its position is added.
        if (sound->mBone >= 0) {
            at = pos + orient.xformB2I(model.getBoneOrgInBodySpace(sound->mBone));
        } else if (sound->mTagName[0]) {
            CVector tag;
            at = model.getTagToBodyPos(sound->mTagName, &tag, nullptr, 0) ? pos + orient.xformB2I(tag)
                                                                          : owner->wBoundsCenter;
        } else {
            sound->mSound.start(static_cast<void*>(owner), static_cast<const char*>(nullptr), 0, false);
            return true;
        }
        sound->mSound.start(at, owner, nullptr, 0);
        return true;
    }
    if (event->mType == kAnimEventEffect) {
        auto* effect = static_cast<SAnimationEffectData*>(event->mData.mPointer);
        if (!effect || !(chanceDraw() < effect->mProbability)) {
            return true;
        }
        // Tested before startEffect(), so no effect is started that has nothing to be attached to.
        if (effect->mBone < 0 && !effect->mTagName[0]) {
            debugPrintf("Invalid Effect signal\n");
            return true;
        }
        const int handle = CParticleFx::startEffect(effect->mEffectName, 0, true);
        if (effect->mBone >= 0) {
            // pos and orient are references into the owner, so the addresses handed over are those
            // of its own members and not of locals.
            CParticleFx::attachEffectToDeformableModelBone(handle, &model, &pos, &orient, effect->mBone);
        } else {
            CParticleFx::attachEffectToDeformableModelTag(handle, &model, &pos, &orient, effect->mTagName);
        }
        return true;
    }
    return false;
}

bool stepClothSim(CClothSim& cloth, int fidelity, float dt, CDeformableModelInstance& model, CVector& movement,
                  const CVector& pos, const CMatrix& orient) {
    switch (fidelity) {
    case 1:
        cloth.process(dt, &model, &movement, &pos, &orient, 1);
        return true;
    case 2:
        // A dt of 0.04 becomes two calls of 0.02. Both get the same movement vector, so whatever
        // the first call changes in it is seen by the second.
        cloth.process(dt * 0.5f, &model, &movement, &pos, &orient, 1);
        cloth.process(dt * 0.5f, &model, &movement, &pos, &orient, 1);
        return true;
    case 3:
        cloth.process(dt, 2, &model, &movement, &pos, &orient, 1);
        return true;
    default:
        return false;
    }
}
