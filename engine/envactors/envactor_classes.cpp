// Start-up registration of the environment actors (see envactor_classes.h).
#include "engine/envactors/envactor_classes.h"

#include "engine/entity/actor.h"
#include "engine/math/xform.h"
#include "engine/runtime/diagnostics/debug_print.h"

ENTITY_STAND_IN_CLASS(CEmitter, CActor);
