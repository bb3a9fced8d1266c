// The display list (see display_list.h).
#include "engine/scene/display_list.h"

CDisplayList::CDisplayList() {}
