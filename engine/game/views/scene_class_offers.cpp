// The start-up offers of the scene: every script group and entity class the folder registers (see
// engine/script/class_offers.h; engine/game/class_registration.cpp orders them).
#include "engine/objects/gizmos/mirror.h"
#include "engine/objects/gizmos/mirror_gizmo.h"
#include "engine/objects/gizmos/rtt_gizmo.h"
#include "engine/scene/game_view.h"
#include "engine/scene/post_process_fx.h"
#include "engine/scene/scene_classes.h"
#include "engine/scene/skybox.h"
#include "engine/scene/tagged_text_globals.h"
#include "engine/script/class_offers.h"

// Pairs each script name of the scene with its class's initClass function and passes the pair to
// offerClass, in the order written. Just the function's address is handed over here, so offerClass
// decides when it runs. The name should match the one initClass exports, as "CGameView" does; a
// new class needs its own line.
void registerSceneClasses() {
    offerClass("TaggedTextGlobals", &TaggedTextGlobals::initClass);
    offerClass("GamesysGlobals", &GamesysGlobals::initClass);
    offerClass("OverlayGlobals", &OverlayGlobals::initClass);
    offerClass("CSkyBox", &CSkyBox::initClass);
    offerClass("SDamageInfo", &SDamageInfo::initClass);
    offerClass("SDOFPlanes", &SDOFPlanes::initClass);
    offerClass("CMirror", &CMirror::initClass);
    offerClass("CMirrorGizmo", &CMirrorGizmo::initClass);
    offerClass("CRTTGizmo", &CRTTGizmo::initClass);
    offerClass("CGameView", &CGameView::initClass);
    offerClass("CPostProcessFx", &CPostProcessFx::initClass);
}
