// Movie player placeholder (see thp_player.h).
#include "platform/thp/thp_player.h"

int32_t THPSimpleAudioOutput(int16_t*, int32_t, int32_t) {
    return 0;
}
