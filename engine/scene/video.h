// Movie playback: the video player facade that picks a back end by file extension. Until movies
// play, a player opens nothing: every open fails with its reason.
#pragma once

class CStrList;
class String;

class CVideoPlayer {
  public:
    CVideoPlayer() = default;
    ~CVideoPlayer() { close(); }
    CVideoPlayer(const CVideoPlayer&) = delete;
    CVideoPlayer& operator=(const CVideoPlayer&) = delete;

    static void setDefaultVideoFileExtension(const char* extension);
    // False with a message when the movie cannot be played.
    bool open(const char* name, String& error, CStrList& warnings);
    // 0 the movie has ended, 1 a frame is ready to render, other values nothing to show yet.
    int process();
    void render();
    void close();
};
