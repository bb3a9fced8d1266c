// The installed lookup of the front end's texts (see front_end_text.h).
#include "engine/game/front_end_text.h"

namespace {
FrontEndTextHook ourHook = nullptr;
} // namespace

void setFrontEndTextHook(FrontEndTextHook hook) {
    ourHook = hook;
}

String translateFrontEndText(int id) {
    return ourHook ? ourHook(id) : String();
}
