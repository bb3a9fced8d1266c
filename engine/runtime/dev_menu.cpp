// The developer menu (see dev_menu.h).
#include "engine/runtime/dev_menu.h"

namespace {
CMenuController ourMenuController;
}

CMenuController* gMenuController = &ourMenuController;
