// CEmitter: an invisible level actor that plays one particle effect, one sound and an optional
// glow at its place. Type 0 fires once (a burst left to finish on its own), type 1 alternates
// random emitting and waiting periods, type 2 runs continuously and restarts its effect and
// sound whenever they end. Scripts switch it on and off (start, kill) or let its effect die out
// (release). Moving the emitter carries a running effect along; its warpTo is replicated.
#pragma once

#include "engine/actors/actor.h"
#include "engine/actors/replication.h"
#include "engine/ground/math/matrix.h"
#include "engine/ground/math/vector.h"
#include "engine/ground/strings/kstring.h"
#include "engine/media/sound/sound_classes.h"

class CEmitter : public CActor {
  public:
    // The replicated warpTo. The argument block right after the call's own header is 48 bytes:
    // the target position, then the 3 × 3 orientation matrix row by row.
    class CRPC_warpTo : public CRPC {
      public:
        static constexpr int kArgumentBytes = 48;
        // Received poses beyond this distance on any axis are refused.
        static constexpr float kMaxCoordinate = 32767.0f;

        explicit CRPC_warpTo(CEmitter* emitter)
            : position(0.0f, 0.0f, 0.0f), orientation(kMatrixIdentity), owner(emitter) {}
        // Applies a received warp locally (not sent on again): only a finite position within
        // ±32767 and an orthonormal matrix; anything else is dropped with a debug line.
        void unpack_exec_local(void* data) override;
        void pack(const CVector& pos, const CMatrix& matrix);

        CVector position;
        CMatrix orientation;
        CEmitter* owner;
        static int propertyIndex; // the call's row, whose pending bit marks it for sending
    };

    CEmitter();
    ~CEmitter() override;
    static CEntity* CreateFunc();

    // ---- Overrides -----------------------------------------------------------------------
    CEntityClassType* getClassType() const override;
    // Also reads "wavName" as the sound's name.
    bool readPropertyText(const char* key, CInStream& in, String& error) override;
    void setPos(const CVector* pos, const CMatrix* matrix) override;
    void warpTo(const CVector& pos, const CMatrix& matrix) override;
    bool setup(String& error, CStrList& warnings) override;
    void process(float dt) override;
    void stopProcessing(EStopProcessingReason reason) override;
    // Draws nothing; only notes when the emitter was seen.
    void addToDisplayList(CDisplayList& list) override;
    // Only queries of purpose 7 can hit the emitter's box.
    bool collideWithMe(CCollisionInfo& query) override;
    int getAimPointList(CVector* out) override;

    // ---- Virtual operations of emitters ---------------------------------------------------
    // On: emitting with a new random emit time, the sound and effect started. Off: stopped
    // (a type-0 burst is only forgotten and plays on).
    virtual void activate(bool on);

    // The script's release: no more emitting; the sound stops and the effect is left to finish
    // (a type-0 burst plays on).
    void release();

    ENTITY_CLASS_MEMBERS();
    static int fileVersion;

    // ---- Fields ------------------------------------------------------------------------------
    CRPC_warpTo warpToCall;
    String fxName;    // empty: no effect
    int effectHandle; // 0: none
    int emitterActiveType;
    int emitterState;  // 1 emitting, 0 not
    int emitterActive; // 1: the type's logic runs
    float minEmitTime;
    float maxEmitTime;
    float emitTimer;
    float minWaitTime;
    float maxWaitTime;
    float waitTimer;
    int addGlow;
    float glowRadius;
    int shouldFlicker;
    int flickerAmount;   // largest step per colour channel and frame
    unsigned startColor; // ARGB; per channel the lower bound of the wandering colour
    unsigned endColor;   // the upper bound
    unsigned currentColor;
    String soundName; // empty: no sound
    int overrideSoundVolume;
    float soundVolume;
    int overrideSoundMinMaxDist;
    float soundMinDist;
    float soundMaxDist;
    HSoundInstance soundInstance;
    HSound sound;

  private:
    bool effectActive() const;
    void startSound(bool followEmitter);
    void startEffect(bool keepOwnDuration);
    void placeEffect();
    void stopSoundAndEffect();
    void flickerColor();
};

// The script natives.
void CEmitter_start_proxy(void* block);
void CEmitter_kill_proxy(void* block);
void CEmitter_release_proxy(void* block);
