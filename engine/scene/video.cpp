// Movie playback (see video.h).
#include "engine/scene/video.h"

#include "engine/files/strings/kstring.h"

void CVideoPlayer::setDefaultVideoFileExtension(const char*) {}

bool CVideoPlayer::open(const char* name, String& error, CStrList&) {
    error.printf("Can't play movie '%s': no movie player", name);
    return false;
}

int CVideoPlayer::process() {
    return 0;
}

void CVideoPlayer::render() {}

void CVideoPlayer::close() {}
