// Movie playback (see video.h).
#include "engine/scene/video.h"

void CVideoPlayer::setDefaultVideoFileExtension(const char*) {}
