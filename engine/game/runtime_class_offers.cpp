// The start-up offers of the game object: every script group and entity class the folder
// registers (see engine/script/class_offers.h; engine/game/class_registration.cpp
// orders them).
#include "engine/console/editor/editor_tools.h"
#include "engine/game/runtime_classes.h"
#include "engine/script/class_offers.h"
#include "engine/services/time/time_factors.h"

void registerRuntimeClasses() {
    offerClass("GameGlobals", &GameGlobals::initClass);
    offerClass("TimefactGlobals", &TimefactGlobals::initClass);
    offerClass("CEditorTools", &CEditorTools::initClass);
    offerClass("GameBaseGlobals", &GameBaseGlobals::initClass);
}
