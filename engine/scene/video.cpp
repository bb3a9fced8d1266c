// Movie playback (see video.h).
#include "engine/scene/video.h"

#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/path_utils.h"
#include "engine/ground/strings/strlist.h"
#include "engine/render/mini3d.h"
#include "engine/render/texture.h"
#include "engine/scene/gcvideo.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

char CVideoPlayer::defaultFileExt[16] = "";

CVideoPlayer::CVideoPlayer() : mVideo(nullptr) {}

CVideoPlayer::~CVideoPlayer() {
    close();
}

void CVideoPlayer::setDefaultVideoFileExtension(const char* ext) {
    if (std::strlen(ext) < sizeof defaultFileExt) {
        std::strcpy(defaultFileExt, ext);
    }
}

bool CVideoPlayer::open(const char* name, String& error, CStrList& warnings) {
    close();
    char ext[kPathBufferSize];
    char fullName[kPathBufferSize * 2];
    splitFilename(name, nullptr, nullptr, nullptr, ext);
    std::snprintf(fullName, sizeof fullName, "%s", name);
    if (ext[0] == 0) {
        if (defaultFileExt[0] == 0) {
            error = "No default video file extension set";
            return false;
        }
        std::snprintf(fullName, sizeof fullName, "%s%s", name, defaultFileExt);
        std::strcpy(ext, defaultFileExt);
    }
    if (strcasecmp(ext, ".thp") != 0) {
        error.printf("Unable to open file %s", fullName);
        return false;
    }
    mVideo = new CTHPVideo();
    if (!mVideo) {
        error = "Unable to allocate THP video";
        return false;
    }
    if (!mVideo->open(fullName, error, warnings)) {
        close();
        return false;
    }
    return true;
}

bool CVideoPlayer::open(const char* name) {
    String error;
    CStrList warnings;
    bool ok = open(name, error, warnings);
    if (!error.isEmpty()) {
        debugPrintf("ERROR: %s\n", static_cast<const char*>(error));
    }
    for (int i = 0; i < warnings.count(); ++i) {
        debugPrintf("WARNING: %s\n", warnings.get(i));
    }
    return ok;
}

void CVideoPlayer::close() {
    delete mVideo;
    mVideo = nullptr;
}

unsigned CVideoPlayer::getFrame() const {
    return mVideo ? mVideo->getFrame() : 0;
}

float CVideoPlayer::getTime() const {
    return mVideo ? mVideo->getTime() : 0.0f;
}

unsigned CVideoPlayer::getLengthInFrames() const {
    return mVideo ? mVideo->getLengthInFrames() : 0;
}

float CVideoPlayer::getLengthInSeconds() const {
    return mVideo ? mVideo->getLengthInSeconds() : 0.0f;
}

bool CVideoPlayer::setFrame(unsigned frame) {
    return mVideo ? mVideo->setFrame(frame) : false;
}

bool CVideoPlayer::setTime(float seconds) {
    return mVideo ? mVideo->setTime(seconds) : false;
}

bool CVideoPlayer::canSeek() const {
    return mVideo ? mVideo->canSeek() : false;
}

bool CVideoPlayer::isLooping() const {
    return mVideo ? mVideo->isLooping() : false;
}

bool CVideoPlayer::setLooping(bool loop) {
    return mVideo ? mVideo->setLooping(loop) : false;
}

float CVideoPlayer::getFramesPerSecond() const {
    return mVideo ? mVideo->getFramesPerSecond() : 0.0f;
}

float CVideoPlayer::getVolume() const {
    return mVideo ? mVideo->getVolume() : 0.0f;
}

bool CVideoPlayer::setVolume(float volume) {
    return mVideo ? mVideo->setVolume(volume) : false;
}

int CVideoPlayer::process() {
    return mVideo ? mVideo->process() : -1;
}

void CVideoPlayer::render() {
    if (mVideo) {
        mVideo->render();
    }
}

void CVideoPlayer::selectTextures(int a, int b, int c) {
    if (mVideo) {
        mVideo->selectTextures(a, b, c);
    }
}

void CVideoPlayer::doneUsingTextures(int a, int b, int c) {
    if (mVideo) {
        mVideo->doneUsingTextures(a, b, c);
    }
}

bool CVideoPlayer::isValid() const {
    return mVideo ? mVideo->isValid() : false;
}

void CVideoPlayer::renderToTexture(int textureIndex) {
    CMini3D::beginRenderToTexture(textureIndex, 0);
    float x1, y1, x2, y2;
    CMini3D::getWindow(&x1, &y1, &x2, &y2);
    int width = 0, height = 0;
    if (textureIndex >= 0 && textureIndex < SSpecialTextureRequests::kMaxRequests) {
        width = gSpecialTextures.mWidth[textureIndex];
        height = gSpecialTextures.mHeight[textureIndex];
    }
    CMini3D::setWindow(0.0f, 0.0f, float(width), float(height));
    uint32_t savedColour = CMini3D::constantColorARGB;
    CMini3D::setARGB(0u);
    CMini3D::clear(0x10);
    render();
    CMini3D::endRenderToTexture();
    CMini3D::setARGB(savedColour);
    CMini3D::setWindow(x1, y1, x2, y2);
}
