// The level's water surface. (The reflection switch it shares with the graphics back end,
// gUsePlanarReflectionUVMapping, is the back end's: engine/render/backend/backend_render_states.h.)
#pragma once

class CDisplayList;
class CDisplayListScene;
class CStrList;
class CVector;
class String;

// ---- Least form of the level's water surface until the water is built ----------------------
// The level set asks it for its animation file and its surface height; nothing is drawn or
// animated yet, so the water never reports itself present.
class CWater {
  public:
    // Opens "sets/<set name>.wdf"; false with "Can't open %s." when it is missing. Its contents
    // are not read yet.
    bool loadBinary(const char* setName, String& error);
    void kill();
    void process(float dt);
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
};

extern CWater gWater;
// ---- End of least form -----------------------------------------------------------------------
