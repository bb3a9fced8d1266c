// The start-up offers of the environment actors: every script group and entity class the folder
// registers (see engine/entity/script/class_offers.h; engine/runtime/class_registration.cpp
// orders them).
#include "engine/entity/script/class_offers.h"
#include "engine/envactors/curtain.h"
#include "engine/envactors/envactor_classes.h"
#include "engine/envactors/glass.h"
#include "engine/envactors/grass.h"
#include "engine/envactors/lite_bulb.h"
#include "engine/envactors/sign.h"
#include "engine/envactors/volfog.h"
#include "engine/envactors/vollite.h"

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
