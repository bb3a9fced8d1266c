// The start-up offers of the environment actors: every script group and entity class the folder
// registers (see engine/script/class_offers.h; engine/game/class_registration.cpp
// orders them).
#include "engine/environment/curtain.h"
#include "engine/environment/emitter.h"
#include "engine/environment/glass.h"
#include "engine/environment/grass.h"
#include "engine/environment/lite_bulb.h"
#include "engine/environment/path_point.h"
#include "engine/environment/sign.h"
#include "engine/environment/volfog.h"
#include "engine/environment/vollite.h"
#include "engine/environment/water_actor.h"
#include "engine/environment/wind.h"
#include "engine/script/class_offers.h"

// Passes offerClass a class name and the address of that class's initClass, once for each
// environment class. For CGlass the offered function is the one that registers the class record,
// adds the property rows and exports the script natives. A class without a line here is not
// offered by this function, so a new environment actor needs both its header above and an entry in
// this list. CWaterActorBase is offered ahead of CWaterActor.
void registerEnvActorClasses() {
    offerClass("VolFogGlobals", &VolFogGlobals::initClass);
    offerClass("CCurtain", &CCurtain::initClass);
    offerClass("CEmitter", &CEmitter::initClass);
    offerClass("CGlass", &CGlass::initClass);
    offerClass("CGrass", &CGrass::initClass);
    offerClass("CLiteBulb", &CLiteBulb::initClass);
    offerClass("CPathPoint", &CPathPoint::initClass);
    offerClass("CSign", &CSign::initClass);
    offerClass("CVolFog", &CVolFog::initClass);
    offerClass("CVolLite", &CVolLite::initClass);
    offerClass("CWaterActorBase", &CWaterActorBase::initClass);
    offerClass("CWaterActor", &CWaterActor::initClass);
    offerClass("CWayPoint", &CWayPoint::initClass);
    offerClass("CWindActor", &CWindActor::initClass);
}
