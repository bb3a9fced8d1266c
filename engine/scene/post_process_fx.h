// Post effects: the settings of the full-screen passes over the main scene (depth of field,
// high dynamic range with exposure and bloom, colour levels, brightness, contrast,
// saturation, film grain, blur). Scripts change them through "postProcessFx"; what they set
// blends over one second towards the new values. No setting changes what is drawn: the
// main-scene hooks do nothing and only the depth pass reads enableDOF.
#pragma once

// Depth-of-field planes in feet; a script value record, so its layout is the scripts' own.
struct SDOFPlanes {
    static void initClass();

    float nearStartDepth;
    float nearEndDepth;
    float farStartDepth;
    float farEndDepth;
};
static_assert(sizeof(SDOFPlanes) == 16, "scripts address the planes as four words");

// The console's own depth-of-field and streak values, shown in the tweak table.
struct SPostProcessGen2Settings {
    int streakAlpha;         // 0..255
    float streakColorScalar; // 0..1
    int dofStart;            // feet
    int dofStep;             // 1..500
    int dofAlpha;            // 0..255
};

class CPostProcessFx {
  public:
    static constexpr float kDefaultDOFNearStartDepth = 5.0f;
    static constexpr float kDefaultDOFNearEndDepth = 10.0f;
    static constexpr float kDefaultDOFFarStartDepth = 100.0f;
    static constexpr float kDefaultDOFFarEndDepth = 400.0f;
    static constexpr int kBlendedCount = 18;

    static void initClass();
    static void initDebugInfo(); // registers the tweak group once per run
    static void setupSpecialTextures();
    static void setBlurAmount(float amount);

    // The level's start values; the DOF, HDR and blur switches stay as they are.
    void reset();
    // Blends every changed setting towards its target over what is left of the one timer.
    void process(float dt);
    void beginMainScene();
    void endMainScene();

    // Script setters: each stores a target (after its clamp) and restarts the one timer.
    static void setBlended(float& desired, float value);

    static bool enableDOF;
    static SDOFPlanes dofPlanes;
    static SDOFPlanes desiredDofPlanes;
    static bool enableHDR;
    static float exposure, emissive, saturation, brightThreshold, bloomIntensity, bloomMultiplier, bloomSize;
    static float contrast, brightness;
    static float redMin, greenMin, blueMin, redScale, greenScale, blueScale, redMax, greenMax, blueMax;
    static float lastExposure, lastEmissive, lastSaturation, lastBrightThreshold, lastBloomIntensity,
        lastBloomMultiplier, lastBloomSize, lastContrast, lastBrightness;
    static float lastRedMin, lastGreenMin, lastBlueMin, lastRedScale, lastGreenScale, lastBlueScale, lastRedMax,
        lastGreenMax, lastBlueMax;
    static float desiredExposure, desiredEmissive, desiredSaturation, desiredBrightThreshold, desiredBloomIntensity,
        desiredBloomMultiplier, desiredBloomSize, desiredContrast, desiredBrightness;
    static float desiredRedMin, desiredGreenMin, desiredBlueMin, desiredRedScale, desiredGreenScale, desiredBlueScale,
        desiredRedMax, desiredGreenMax, desiredBlueMax;
    static bool enableFilmGrain;
    static float grainSize;
    static float grainValue;
    static float blurAmount;
    static SPostProcessGen2Settings gen2Settings;
    static float lerpTimer; // seconds left of the blend; all settings share it
};

extern CPostProcessFx* gPostProcessFx;

// Script natives of "postProcessFx" and of the planes record.
void SDOFPlanes_constructor_proxy(void* block);
void SDOFPlanes_destructor_proxy(void* block);
void CPostProcessFx_reset_proxy(void* block);
void CPostProcessFx_kelvo_enableDOF_proxy(void* block);
void CPostProcessFx_setDOFPlanes_proxy(void* block);
void CPostProcessFx_kelvo_enableHDR_proxy(void* block);
void CPostProcessFx_setBloomIntensity_proxy(void* block);
void CPostProcessFx_setExposure_proxy(void* block);
void CPostProcessFx_setEmissive_proxy(void* block);
void CPostProcessFx_setSaturation_proxy(void* block);
void CPostProcessFx_setContrast_proxy(void* block);
void CPostProcessFx_setBrightness_proxy(void* block);
void CPostProcessFx_setBrightThreshold_proxy(void* block);
void CPostProcessFx_setDOFSettings_Gen2_proxy(void* block);
void CPostProcessFx_setRedMin_proxy(void* block);
void CPostProcessFx_setGreenMin_proxy(void* block);
void CPostProcessFx_setBlueMin_proxy(void* block);
void CPostProcessFx_setRedScale_proxy(void* block);
void CPostProcessFx_setGreenScale_proxy(void* block);
void CPostProcessFx_setBlueScale_proxy(void* block);
void CPostProcessFx_setRedMax_proxy(void* block);
void CPostProcessFx_setGreenMax_proxy(void* block);
void CPostProcessFx_setBlueMax_proxy(void* block);
void CPostProcessFx_setGrainEnable_proxy(void* block);
void CPostProcessFx_setGrainSize_proxy(void* block);
void CPostProcessFx_setGrainValue_proxy(void* block);
