// The start-up offers of the characters and cinematics: every script group and entity class the
// folder registers (see engine/script/class_offers.h;
// engine/game/class_registration.cpp orders them).
#include "engine/characters/character_classes.h"
#include "engine/characters/cinematic_skeleton_model.h"
#include "engine/script/class_offers.h"

void registerCharacterClasses() {
    offerClass("CinematGlobals", &CinematGlobals::initClass);
    offerClass("CharacterGlobals", &CharacterGlobals::initClass);
    offerClass("CharacterTypesGlobals", &CharacterTypesGlobals::initClass);
    offerClass("SScriptWalkInfo", &SScriptWalkInfo::initClass);
    offerClass("CCharacterBase", &CCharacterBase::initClass);
    offerClass("CCharacter", &CCharacter::initClass);
    offerClass("CHuman", &CHuman::initClass);
    offerClass("CMainCharacter", &CMainCharacter::initClass);
    offerClass("CCinematicSkeletonModel", &CCinematicSkeletonModel::initClass);
    offerClass("CSplinePath", &CSplinePath::initClass);
    offerClass("CCameraPathActor", &CCameraPathActor::initClass);
}
