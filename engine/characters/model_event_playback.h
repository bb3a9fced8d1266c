// What walking characters and cinematic models share of their skinned model: choosing the
// variant of a character info, playing an animation's sound and effect events, and stepping
// the cloth by its fidelity.
#pragma once

class CActor;
class CCharacterInfo;
class CCharacterInfoVariant;
class CClothSim;
class CDeformableModelInstance;
class CMatrix;
class CVector;
class String;
struct SAnimationEvent;

// An empty name or "Random" (any case) takes a random variant, else the one of that name; null
// with the message ("Error finding ... in cit file ...") when there is none.
CCharacterInfoVariant* chooseCharacterInfoVariant(const CCharacterInfo* info, const String& variantName,
                                                  const String& fileName, String& message);

// A sound or effect event, by its chance (one draw of the engine generator): a sound at its bone,
// its tag (the owner's bounds centre when the model lacks the tag) or unplaced; an effect
// attached at its bone or tag. Other kinds are not handled here: false.
bool playModelSoundOrEffectEvent(const SAnimationEvent* event, CActor* owner, CDeformableModelInstance& model);

// One cloth step of a fidelity: 1 one step, 2 two half steps, 3 the cloth's own two sub-steps.
// False, with nothing done, for any other fidelity.
bool stepClothSim(CClothSim& cloth, int fidelity, float dt, CDeformableModelInstance& model, CVector& movement,
                  const CVector& pos, const CMatrix& orient);
