// Animated sprites: the UI library's 2D animations, authored in a tool and stored as big-endian
// ".sa" files in "data". A sprite is a timeline of layers, each playing one clip (a sequence of
// textured frames with optional captions) at a position, over a colour track and a list of
// sound cues. The owner loads it, calls `play`, then `update` and `render` once a frame; it is
// drawn in screen space, centred on the current 2D window.
//
// The file: "SASF", version 47, the clips, the layer table (rate, frame count, layers), the
// colour table (at most 128 keys), the sound table (at most 16 cues) and the canvas size. A
// clip: two kept 16-bit values, its rate, interpolation switches, its texture names (at most 59
// bytes each) and its frames; a frame: position, texture index (255: none) and tagged fields up
// to "L". Every count, name and index is checked against the data and the tables while reading;
// a sprite whose file breaks them fails to load but still shows what it read.
#pragma once

#include "engine/media/sound/sound_classes.h"
#include "engine/render/texture_struct.h"
#include "game/ui/str8.h"

#include <cstdint>

class BigEndianCursor;

struct Color {
    float r, g, b, a;
};
extern const Color kSuperClear;
extern const Color kSuperBlack;
extern const Color kSuperWhite;
extern const Color kSuperRed;
extern const Color kSuperGreen;
extern const Color kSuperBlue;

class Sprite {
  public:
    static constexpr int kMaxClipTextures = 256;
    static constexpr int kTextureNameSize = 64;
    static constexpr int kMaxTextureNameLength = 59; // the name, ".tga" and the terminator fit 64
    static constexpr int kNoTexture = 255;
    static constexpr int kMaxColorKeys = 128;
    static constexpr int kMaxSoundCues = 16;
    static constexpr int kMaxStringLength = 255; // caption and sound names
    static constexpr uint32_t kVersion = 47;

    class Clip {
      public:
        struct Frame {
            Color colour = {1.0f, 1.0f, 1.0f, 1.0f};
            int textureIndex = -1; // 255: no image
            float x = 0.0f, y = 0.0f;
            float scaleX = 1.0f, scaleY = 1.0f;
            float rotation = 0.0f; // degrees
            float offsetU = 0.0f, offsetV = 0.0f;
            bool mirror = false, flip = false;
            int textureWidth = 0, textureHeight = 0; // from the texture at the first render
            int captionId = -1;
            uint16_t captionAnchor = 0; // kept; captions are drawn centred
            float boxLeft = 0.0f, boxTop = 0.0f, boxRight = 0.0f, boxBottom = 0.0f;
            uint32_t captionValues[3] = {0, 0, 0}; // kept, not used
        };

        Clip();
        ~Clip(); // gives its textures back to the cache
        Clip(const Clip&) = delete;
        Clip& operator=(const Clip&) = delete;

        bool load(BigEndianCursor& in);
        // Draws the frame at the position (in frames) at the layer's point (x, y) in the colour;
        // past the last frame the blend goes to frame 0 when wrapping.
        void render(float position, float x, float y, const Color& colour, bool wrap);

        Frame* mFrames = nullptr; // owned
        int mFrameCount = 0;
        char mTextureNames[kMaxClipTextures][kTextureNameSize];
        textureStruct mTextures[kMaxClipTextures];
        int mTextureCount = 0;
        int16_t mValueA = 0, mValueB = 0; // kept, not used
        float mFramesPerSecond = 0.0f;
        bool mInterpPosition = false, mInterpRotation = false, mInterpColour = false, mInterpScale = false,
             mInterpOffset = false;
        bool mTextureSizesKnown = false;
        Sprite* mOwner = nullptr;

      private:
        bool loadFrame(BigEndianCursor& in, Frame& frame);
        void readTextureSizes();
    };

    struct Layer {
        bool load(BigEndianCursor& in, int clipCount);

        int clipIndex = -1;
        float x = 0.0f, y = 0.0f;
        float startTime = 0.0f, endTime = 0.0f;
        int playMode = 0; // 0 hold the last frame, 1 loop, 2 ping-pong
    };

    struct ColorLayer {
        bool load(BigEndianCursor& in);
        // The key at or before (or at or after) the time nearest to it; an exact match wins,
        // ties keep the earlier key; -1 when that side has none.
        int getEntry(float time, bool before) const;

        Color keys[kMaxColorKeys];
        float times[kMaxColorKeys];
        int count = 0;
        Sprite* owner = nullptr;
    };

    struct SoundLayer {
        bool load(Sprite* sprite, BigEndianCursor& in);
        void release();

        float times[kMaxSoundCues];
        uint8_t loopMarks[kMaxSoundCues];
        HSound sounds[kMaxSoundCues];
        int count = 0;
        int lastFrame = -1; // the last frame whose cues fired
        Sprite* owner = nullptr;
    };

    Sprite();
    ~Sprite();
    Sprite(const Sprite&) = delete;
    Sprite& operator=(const Sprite&) = delete;

    // Loads "data\<name>" (the name carries its extension). An empty name loads nothing and
    // succeeds; once the file is read the sprite counts as loaded, even when the result is false.
    bool load(const char* name, bool cacheTextures);
    // Frees clips and layers and zeroes the sprite.
    bool kill();
    void play(bool loop, float fadeTime, float speed, bool holdLastFrame);
    void stop() { mTime = -1.0f; }
    // Advances the timeline; false when nothing is loaded.
    bool update(float dt);
    // Draws the current time; an alpha below 0 asks for the fade's.
    void render(float alpha);
    // Draws the timeline at the time; the sound cues of a newly reached frame start here.
    void renderScene(float time, float alpha);
    bool loadLayerTable(BigEndianCursor& in);

    // A frame caption's font size by its string id (0: the text's default 6.0). The revisions
    // number their strings differently.
    static float captionFontSize(int stringId);

    // Textures numbered across all clips in order; null outside the range.
    int getNumTextures() const;
    textureStruct* getTexture(int i);
    const char* getTextureName(int i) const;

    Str8 mName;
    bool mLoop = false;
    bool mCacheTextures = false;
    bool mSoundsEnabled = true;
    float mTime = -1.0f; // -1: stopped
    float mSpeed = 1.0f;
    float mFramesPerSecond = 1.0f;
    int mFrameCount = 0;
    bool mLoaded = false;
    float mFadeDuration = -1.0f; // -1: no fade
    float mFadeRemaining = 0.0f;
    int mCanvasWidth = 0, mCanvasHeight = 0;
    bool mHoldLastFrame = false;
    float mScale = 1.0f;
    Clip* mClips = nullptr; // owned
    int mClipCount = 0;
    Layer* mLayers = nullptr; // owned
    int mLayerCount = 0;
    SoundLayer mSoundLayer;
    ColorLayer mColorLayer;

  private:
    void zeroVars();
    void freeTables();
    Clip* clipOfTexture(int& i) const;
};
