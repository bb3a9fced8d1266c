// The start-up offers of the game object: every script group and entity class the folder
// registers (see engine/entity/script/class_offers.h; engine/runtime/class_registration.cpp
// orders them).
#include "engine/entity/script/class_offers.h"
#include "engine/runtime/editor/editor_tools.h"
#include "engine/runtime/runtime_classes.h"
#include "engine/runtime/time/time_factors.h"

void registerRuntimeClasses() {
    offerClass("GameGlobals", &GameGlobals::initClass);
    offerClass("TimefactGlobals", &TimefactGlobals::initClass);
    offerClass("CEditorTools", &CEditorTools::initClass);
    offerClass("GameBaseGlobals", &GameBaseGlobals::initClass);
}
