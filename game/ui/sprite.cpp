// Animated sprites: their life cycle, timeline and drawing (see sprite.h; the file is read in
// sprite_file.cpp).
#include "game/ui/sprite.h"

#include "engine/ground/os/revision.h"
#include "engine/render/hud_poly.h"
#include "engine/render/mini3d.h"
#include "game/core/material_textures.h"
#include "game/ui/hud_text.h"
#include "game/ui/language_str_map.h"

#include <cmath>
#include <cstring>

// Plays a timeline of layers and draws it as textured quads and captions. `play` rewinds the
// clock, `update` moves it on, and `render` works out the fade and passes time and alpha to
// `renderScene`. That step blends the colour track, starts the sound cues of a newly reached
// frame, and turns the time into a frame position for each layer's clip. `Clip::render` then
// blends two neighbouring frames and draws the result. Clips reach back through `mOwner` for the
// sprite's scale and canvas size.
const Color kSuperClear = {0.0f, 0.0f, 0.0f, 0.0f};
const Color kSuperBlack = {0.0f, 0.0f, 0.0f, 1.0f};
const Color kSuperWhite = {1.0f, 1.0f, 1.0f, 1.0f};
const Color kSuperRed = {1.0f, 0.0f, 0.0f, 1.0f};
const Color kSuperGreen = {0.0f, 1.0f, 0.0f, 1.0f};
const Color kSuperBlue = {0.0f, 0.0f, 1.0f, 1.0f};

namespace {

constexpr float kDegreesToRadians = 0.0174533f;
constexpr float kCaptionDrop = 15.0f;
constexpr uint32_t kCaptionColour = 0xFFFE8828u;
constexpr uint32_t kCaptionShadow = 0xFF591129u;

float lerp(float a, float b, float t) {
    return a + (b - a) * t;
}

Color lerp(const Color& a, const Color& b, float t) {
    return Color{lerp(a.r, b.r, t), lerp(a.g, b.g, t), lerp(a.b, b.b, t), lerp(a.a, b.a, t)};
}

// A colour channel of 0..1 as a byte; anything beyond (or not a number) saturates.
uint32_t channel(float v) {
    if (!(v > 0.0f)) {
        return 0;
    }
    // Adding one half rounds to the nearest byte: 0.5 becomes 127.5 + 0.5 = 128.
    return v < 1.0f ? uint32_t(v * 255.0f + 0.5f) : 255;
}

// The blend between two keys: only ever from the one to the other.
float unitFraction(float t) {
    return t > 0.0f ? (t < 1.0f ? t : 1.0f) : 0.0f;
}

// floor(seconds x rate) as a frame number; -1, which no frame is, where it has none.
int frameAt(float seconds, float rate) {
    const float frame = std::floor(seconds * rate);
    // The range test comes before the cast because converting a float outside int's range is
    // undefined; a NaN fails it too. At 10 frames a second, 0.52 s gives 5.
    return frame >= 0.0f && frame < 2147483648.0f ? int(frame) : -1;
}

// Alpha takes the top byte, then red, green and blue, so opaque red packs to 0xFFFF0000.
uint32_t packARGB(const Color& c) {
    return (channel(c.a) << 24) | (channel(c.r) << 16) | (channel(c.g) << 8) | channel(c.b);
}

bool loaded(textureStruct* texture) {
    return texture->name[0] != 0 && texture->slot > 0 && CMini3D::isTextureLoaded(texture);
}

} // namespace

float Sprite::captionFontSize(int id) {
    // Each revision has its own id ranges, so the same id can differ: 48 gives 0 in an early
    // revision and 5.0 in the others.
    if (isEarlyRevision()) {
        if (id >= 15 && id <= 20) {
            return 4.5f;
        }
        return id == 48 ? 0.0f : 5.0f;
    }
    // String 339 joined the small captions after the interim build.
    if ((id >= 17 && id <= 22) || (id == 339 && !isInterimRevision())) {
        return 4.5f;
    }
    return id == 52 ? 0.0f : 5.0f;
}

// ---- Clips ----------------------------------------------------------------------------------

Sprite::Clip::Clip() {
    std::memset(mTextureNames, 0, sizeof(mTextureNames));
}

Sprite::Clip::~Clip() {
    // Only the first `mTextureCount` entries are given back, so the count must match the textures
    // this clip holds.
    for (int i = 0; i < mTextureCount; ++i) {
        ReleaseTextureProperly(&mTextures[i]);
    }
    delete[] mFrames;
}

void Sprite::Clip::readTextureSizes() {
    for (int i = 0; i < mFrameCount; ++i) {
        Frame& frame = mFrames[i];
        frame.textureWidth = frame.textureHeight = 0;
        // Both "no image" values, -1 and 255, are turned away before the index is used on
        // `mTextures`; such frames keep a size of 0 by 0.
        if (frame.textureIndex >= 0 && frame.textureIndex < kNoTexture && loaded(&mTextures[frame.textureIndex])) {
            CMini3D::getTextureWH(&mTextures[frame.textureIndex], frame.textureWidth, frame.textureHeight);
        }
    }
    mTextureSizesKnown = true;
}

// Frame `a` is the one reached, `b` the next, and `f` the fraction between them. Only the
// properties whose interpolation switch is set are blended; the others, with the mirror, flip and
// caption, come from `a`.
void Sprite::Clip::render(float position, float x, float y, const Color& colour, bool wrap) {
    if (!mTextureSizesKnown) {
        readTextureSizes();
    }
    // The negated test also rejects a NaN. An empty clip rejects every position, so the frame
    // lookups below stay in range.
    if (!(position >= 0.0f) || position >= float(mFrameCount)) {
        return;
    }
    const int a = int(std::floor(position));
    int b = a + 1;
    if (b >= mFrameCount) {
        // Without wrapping the last frame blends with itself and so stands still.
        b = wrap ? 0 : a;
    }
    const float f = position - float(a);
    const Frame& fa = mFrames[a];
    const Frame& fb = mFrames[b];
    // Images are not cross-faded: the nearer frame's image is shown. At position 3.6 of a wrapping
    // four-frame clip, `a` is 3, `b` is 0 and frame 0's image is drawn.
    const Frame& image = f >= 0.5f ? fb : fa;
    if (image.textureIndex < 0 || image.textureIndex >= kNoTexture) {
        return; // no image, and no caption either
    }
    const float fx = mInterpPosition ? lerp(fa.x, fb.x, f) : fa.x;
    const float fy = mInterpPosition ? lerp(fa.y, fb.y, f) : fa.y;
    const float rotation = mInterpRotation ? lerp(fa.rotation, fb.rotation, f) : fa.rotation;
    const Color frameColour = mInterpColour ? lerp(fa.colour, fb.colour, f) : fa.colour;
    const float scaleX = mInterpScale ? lerp(fa.scaleX, fb.scaleX, f) : fa.scaleX;
    const float scaleY = mInterpScale ? lerp(fa.scaleY, fb.scaleY, f) : fa.scaleY;
    const float offsetU = mInterpOffset ? lerp(fa.offsetU, fb.offsetU, f) : fa.offsetU;
    const float offsetV = mInterpOffset ? lerp(fa.offsetV, fb.offsetV, f) : fa.offsetV;

    textureStruct* texture = &mTextures[image.textureIndex];
    if (loaded(texture)) {
        float wx1, wy1, wx2, wy2;
        CMini3D::getWindow(&wx1, &wy1, &wx2, &wy2);
        const float scale = mOwner ? mOwner->mScale : 1.0f;
        const int canvasWidth = mOwner ? mOwner->mCanvasWidth : 0;
        const int canvasHeight = mOwner ? mOwner->mCanvasHeight : 0;
        CHUDPoly quad;
        quad.texture = texture;
        // The canvas centre lands on the window centre, and floor keeps the quad on whole pixels.
        // With scale 2, a 640 wide canvas, a 1280 wide window and x + fx = 400, the result is 2 *
        // (400 - 320) + 640 = 800.
        quad.x = std::floor(scale * (x + fx - float(canvasWidth) / 2.0f) + (wx2 - wx1) / 2.0f);
        quad.y = std::floor(scale * (y + fy - float(canvasHeight / 2)) + (wy2 - wy1) / 2.0f);
        quad.width = std::ceil(float(image.textureWidth) * scaleX * scale);
        quad.height = std::ceil(float(image.textureHeight) * scaleY * scale);
        quad.rotation = -rotation * kDegreesToRadians;
        // Mirroring swaps the ends of the texture range: an offset of 0.25 runs from 1.25 to 0.25
        // instead of from 0.25 to 1.25.
        quad.uMin = fa.mirror ? offsetU + 1.0f : offsetU;
        quad.uMax = fa.mirror ? offsetU : offsetU + 1.0f;
        quad.vMin = fa.flip ? offsetV + 1.0f : offsetV;
        quad.vMax = fa.flip ? offsetV : offsetV + 1.0f;
        quad.colour = packARGB(Color{frameColour.r * colour.r, frameColour.g * colour.g, frameColour.b * colour.b,
                                     frameColour.a * colour.a});
        quad.alignX = 3;
        quad.alignY = 3;
        quad.draw(ePolyBlendAlpha, EClampMode(3));
    }

    // This stands outside the texture check, so a caption is drawn even while its frame's texture
    // is not loaded.
    if (fa.captionId != -1) {
        TextParams params;
        params.font = Velbin::Text.getFont(fa.captionId);
        params.anchor = eAnchorCentre;
        params.colour = kCaptionColour;
        params.shadowColour = kCaptionShadow;
        params.fontSize = captionFontSize(fa.captionId);
        // The box is moved by the layer's point only; the frame's own x and y, the canvas size and
        // `mScale` play no part here.
        params.left = int(x + fa.boxLeft);
        params.top = int(kCaptionDrop + y + fa.boxTop);
        params.right = int(x + fa.boxRight);
        params.bottom = int(kCaptionDrop + y + fa.boxBottom);
        FastString text = Velbin::Text.translateSIDToLocalizedKAVString(fa.captionId);
        HUDText caption;
        caption.init(text, params, nullptr, 0, 1.0f);
        caption.render();
    }
}

// ---- Colour and sound layers ----------------------------------------------------------------

int Sprite::ColorLayer::getEntry(float time, bool before) const {
    // The whole table is searched, so the keys need not be in time order. With keys at 0, 2 and 5
    // and a time of 3, `before` finds index 1 and otherwise index 2 is found.
    int best = -1;
    for (int i = 0; i < count; ++i) {
        if (times[i] == time) {
            return i;
        }
        const float distance = before ? time - times[i] : times[i] - time;
        if (distance > 0.0f && (best < 0 || distance < (before ? time - times[best] : times[best] - time))) {
            best = i;
        }
    }
    return best;
}

void Sprite::SoundLayer::release() {
    for (int i = 0; i < count; ++i) {
        sounds[i] = -1;
    }
    count = 0;
    lastFrame = -1;
}

// ---- The sprite -----------------------------------------------------------------------------

Sprite::Sprite() {
    zeroVars();
}

Sprite::~Sprite() {
    freeTables();
}

// Leaves the clip and layer tables alone, so a sprite that holds any must go through `freeTables`
// to release them.
void Sprite::zeroVars() {
    mName.flush();
    mLoop = false;
    mCacheTextures = false;
    mSoundsEnabled = true;
    mTime = -1.0f;
    mSpeed = 1.0f;
    mFramesPerSecond = 1.0f;
    mFrameCount = 0;
    mLoaded = false;
    mFadeDuration = -1.0f;
    mFadeRemaining = 0.0f;
    mCanvasWidth = mCanvasHeight = 0;
    mHoldLastFrame = false;
    mScale = 1.0f;
    mSoundLayer.release();
    mSoundLayer.owner = this;
    mColorLayer.count = 0;
    mColorLayer.owner = this;
}

void Sprite::freeTables() {
    // Deleting the clips runs their destructors, which give the textures back. The null pointers
    // and zero counts let this run again, as when the destructor follows `kill`.
    delete[] mClips;
    mClips = nullptr;
    mClipCount = 0;
    delete[] mLayers;
    mLayers = nullptr;
    mLayerCount = 0;
    mSoundLayer.release();
}

bool Sprite::kill() {
    freeTables();
    zeroVars();
    return true;
}

void Sprite::play(bool loop, float fadeTime, float speed, bool holdLastFrame) {
    mLoop = loop;
    mFadeDuration = fadeTime;
    mFadeRemaining = fadeTime;
    mSpeed = speed;
    mHoldLastFrame = holdLastFrame;
    mTime = 0.0f;
    // Forgetting the last frame lets the cues of frame 0 start again on a replay.
    mSoundLayer.lastFrame = -1;
}

bool Sprite::update(float dt) {
    if (!mLoaded) {
        return false;
    }
    if (mTime >= 0.0f) {
        mTime += dt * mSpeed;
    }
    // Two frames short of the count, not one. A stopped sprite stays stopped.
    if (mTime >= 0.0f && mTime > float(mFrameCount - 2) / mFramesPerSecond) {
        if (mLoop) {
            mTime = 0.0f;
        } else if (mHoldLastFrame) {
            // This time, 2.9 s in that example, is itself past the end test, so each later update
            // with a forward speed pins it here again.
            mTime = float(mFrameCount - 1) / mFramesPerSecond;
        } else {
            mTime = -1.0f;
        }
    } else if (mTime < 0.0f && mFadeDuration >= 0.0f && mFadeRemaining >= 0.0f) {
        // The fade begins only once the sprite has stopped, and runs on plain `dt`, not scaled by
        // `mSpeed`. When it is used up, the duration of -1 makes `render` draw nothing.
        mFadeRemaining -= dt;
        if (mFadeRemaining < 0.0f) {
            mFadeDuration = -1.0f;
        }
    }
    return true;
}

void Sprite::render(float alpha) {
    if (!mLoaded || (mTime < 0.0f && mFadeDuration < 0.0f)) {
        return;
    }
    if (alpha < 0.0f) {
        // During playback the remainder still equals the duration, giving 1. With 0.5 s left of a
        // 2 s fade the alpha is 0.25. A duration of 0 takes the other branch and avoids a division
        // by zero.
        alpha = mFadeDuration > 0.0f ? mFadeRemaining / mFadeDuration : 1.0f;
    }
    alpha = alpha < 0.0f ? 0.0f : alpha > 1.0f ? 1.0f : alpha;
    renderScene(mTime, alpha);
}

void Sprite::renderScene(float time, float alpha) {
    // A stopped sprite that is fading out shows its last frame.
    if (time < 0.0f) {
        time = float(mFrameCount - 1) / mFramesPerSecond;
    }
    const int before = mColorLayer.getEntry(time, true);
    const int after = mColorLayer.getEntry(time, false);
    // A side without a key counts as white, at time 0 or at the timeline's end. With a single red
    // key at 1 s, a time of 0.5 s gives halfway between white and red.
    const Color colourBefore = before >= 0 ? mColorLayer.keys[before] : kSuperWhite;
    const float timeBefore = before >= 0 ? mColorLayer.times[before] : 0.0f;
    const Color colourAfter = after >= 0 ? mColorLayer.keys[after] : kSuperWhite;
    const float timeAfter = after >= 0 ? mColorLayer.times[after] : float(mFrameCount) / mFramesPerSecond;
    // On an exact key match both searches return the same key, so the times are equal and the
    // division must be skipped.
    Color colour = timeBefore != timeAfter
                       ? lerp(colourBefore, colourAfter, unitFraction((time - timeBefore) / (timeAfter - timeBefore)))
                       : colourBefore;
    colour.a *= alpha;

    if (mSoundsEnabled) {
        const int frame = frameAt(time, mFramesPerSecond);
        // Several renders can fall within one timeline frame; remembering the frame starts its
        // cues once.
        if (frame != mSoundLayer.lastFrame) {
            for (int i = 0; i < mSoundLayer.count; ++i) {
                if (frame >= 0 && frameAt(mSoundLayer.times[i], mFramesPerSecond) == frame) {
                    mSoundLayer.sounds[i].start(nullptr, nullptr, 0, false);
                }
            }
            mSoundLayer.lastFrame = frame;
        }
    }

    const float timelineFrame = 1.0f / mFramesPerSecond;
    for (int i = 0; i < mLayerCount; ++i) {
        const Layer& layer = mLayers[i];
        if (layer.clipIndex < 0 || layer.clipIndex >= mClipCount) {
            continue;
        }
        Clip& clip = mClips[layer.clipIndex];
        const float d = float(clip.mFrameCount) / clip.mFramesPerSecond;
        if (!(d > 0.0f) || !std::isfinite(d)) {
            continue; // a clip without frames or without a rate has nothing to show
        }
        // Before the layer starts this is negative, and so is the position, which `Clip::render`
        // refuses to draw.
        float lt = time - layer.startTime;
        const float rel = lt - d;
        // `endTime` counts from the end of the clip's first pass, not from the timeline's start. A
        // layer starting at 1 s with a 2 s clip and an `endTime` of 3 is drawn until 6 s plus one
        // timeline frame.
        if (rel > layer.endTime + timelineFrame) {
            continue;
        }
        float position = clip.mFramesPerSecond * lt;
        if (rel >= 0.0f) {
            if (layer.playMode == 0) {
                position = float(clip.mFrameCount - 1);
            } else {
                // Counts the finished passes, and an odd count plays backwards in ping-pong mode.
                // With a 2 s clip at 2.5 s, one pass is done, 0.5 s remains, and the mirrored time
                // is 1.5 s.
                const float passes = std::floor(rel / d) + 1.0f;
                lt -= d * passes;
                if (layer.playMode == 2 && std::fmod(passes, 2.0f) == 1.0f) {
                    lt = d - lt;
                }
                position = clip.mFramesPerSecond * lt;
            }
        }
        clip.render(position, layer.x, layer.y, colour, layer.playMode != 0);
    }
}

// Rewrites `i` from a sprite-wide number to an index within the returned clip. With clips of 3 and
// 5 textures, 4 becomes index 1 of the second clip. Callers must use the changed value.
Sprite::Clip* Sprite::clipOfTexture(int& i) const {
    if (i < 0) {
        return nullptr;
    }
    for (int c = 0; c < mClipCount; ++c) {
        if (i < mClips[c].mTextureCount) {
            return &mClips[c];
        }
        i -= mClips[c].mTextureCount;
    }
    return nullptr;
}

int Sprite::getNumTextures() const {
    int n = 0;
    for (int c = 0; c < mClipCount; ++c) {
        n += mClips[c].mTextureCount;
    }
    return n;
}

// The pointer leads into the clip's own array, so it is valid only until the clips are freed.
textureStruct* Sprite::getTexture(int i) {
    Clip* clip = clipOfTexture(i);
    return clip ? &clip->mTextures[i] : nullptr;
}

const char* Sprite::getTextureName(int i) const {
    Clip* clip = clipOfTexture(i);
    return clip ? clip->mTextureNames[i] : nullptr;
}
