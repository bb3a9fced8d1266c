// Movie playback: the back-end interface CVideo and the player facade CVideoPlayer, which picks
// a back end by the file extension (".thp", the one there is) and forwards every call to it.
#pragma once

class String;
class CStrList;

// One back end's movie. Every operation but the destructor is the back end's.
class CVideo {
  public:
    virtual ~CVideo() {}
    virtual bool open(const char* path, String& error, CStrList& warnings) = 0;
    virtual void close() = 0;
    virtual unsigned getFrame() const = 0;
    virtual float getTime() const = 0;
    virtual unsigned getLengthInFrames() const = 0;
    virtual float getLengthInSeconds() const = 0;
    virtual bool setFrame(unsigned frame) = 0;
    virtual bool setTime(float seconds) = 0;
    virtual bool canSeek() const = 0;
    virtual bool isLooping() const = 0;
    virtual bool setLooping(bool loop) = 0;
    virtual float getFramesPerSecond() const = 0;
    virtual float getVolume() const = 0;
    virtual bool setVolume(float volume) = 0;
    // 0: finished, 1: draw a new frame now, 2: not yet; -1 when not valid.
    virtual int process() = 0;
    virtual void render() = 0;
    virtual void selectTextures(int, int, int) = 0;
    virtual void doneUsingTextures(int, int, int) = 0;
    virtual bool isValid() const = 0;
};

class CVideoPlayer : public CVideo {
  public:
    CVideoPlayer();
    ~CVideoPlayer() override;

    // At most 15 characters (".thp"); a longer one is ignored.
    static void setDefaultVideoFileExtension(const char* ext);

    bool open(const char* name, String& error, CStrList& warnings) override;
    void close() override;
    unsigned getFrame() const override;
    float getTime() const override;
    unsigned getLengthInFrames() const override;
    float getLengthInSeconds() const override;
    bool setFrame(unsigned frame) override;
    bool setTime(float seconds) override;
    bool canSeek() const override;
    bool isLooping() const override;
    bool setLooping(bool loop) override;
    float getFramesPerSecond() const override;
    float getVolume() const override;
    bool setVolume(float volume) override;
    int process() override;
    void render() override;
    void selectTextures(int a, int b, int c) override;
    void doneUsingTextures(int a, int b, int c) override;
    bool isValid() const override;

    // Opens with its own message and warnings, which go to the debug log.
    virtual bool open(const char* name);
    // Draws the current frame into the renderer's special render texture.
    virtual void renderToTexture(int textureIndex);

    static char defaultFileExt[16];

  private:
    CVideo* mVideo; // owned; null while nothing is open
};
