// The level's water surface. (The reflection switch it shares with the graphics back end,
// gUsePlanarReflectionUVMapping, is the back end's: engine/render/backend/backend_render_states.h.)
#pragma once

class CDisplayList;
class CDisplayListScene;
class CInStream;
class CStrList;
class CVector;
class String;

// ---- Least form of the level's water surface until the water is built ----------------------
// The level set asks it for its animation file and its surface height, and steps its animation
// frame once a simulated frame; the height frames are not read and nothing is drawn yet, so the
// water never reports itself present.
class CWater {
  public:
    static constexpr int kMaxSize = 128; // height grid cells a side

    // Opens "sets/<set name>.wdf" and reads its header; false with "Can't open %s." when it is
    // missing, or with the header's fault. The height frames after it are not read yet.
    bool loadBinary(const char* setName, String& error);
    bool loadBinary(CInStream& stream, String& error);
    void kill();
    // One animation frame on, back to 0 after the last; the time step is not used (the
    // animation plays a frame a simulated frame whatever its stored rate).
    void process(float dt);
    int getNumFrames() const { return mNumFrames; }
    int getCurrentFrame() const { return mCurFrame; }
    // Makes the surface's textures resident; the least surface has none to cache.
    bool cache(String& error, CStrList& warnings);
    void setHeight(float height, float rampTime);
    bool isPresent() const { return mPresent; }
    float getHeight() const { return mHeight; }
    // The surface in a scene, between its opaque and transparent passes; nothing is drawn yet.
    void render(CDisplayList& dl, CDisplayListScene* scene);
    // Draws the water surface over the sky box; the surface is not drawn yet, so nothing.
    void renderOverSkyBox() {}
    // The surface height at a point: false while the level has no water. Flat until waves come.
    bool getHeight(const CVector& point, float* height) const;
    void setPresent(bool present) { mPresent = present; }

  private:
    bool mPresent = false;
    float mHeight = 0.0f;
    int mNumFrames = 0;
    int mCurFrame = 0;
};

extern CWater gWater;
// ---- End of least form -----------------------------------------------------------------------
