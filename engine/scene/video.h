// Movie playback: the video player facade that picks a back end by file extension. Only the
// default extension's setting exists yet, and nothing keeps it until movies play.
#pragma once

class CVideoPlayer {
  public:
    static void setDefaultVideoFileExtension(const char* extension);
};
