// The sky-diving creatures (see sky_creatures.h).
#include "game/skydiving/sky_creatures.h"

#include "engine/effects/particle_fx.h"

namespace {
constexpr float kSteamFadeSeconds = 3.0f;
}

int PibbetFormation::Animation::Idle1 = -1;
int PibbetFormation::Animation::Attack = -1;
int PibbetFormation::Animation::Hit = -1;

void PibbetFormation::init(VelbinSkydivingGameType* gameType, VelbinSkyRing* ring, float playerWidth,
                           float pibbetWidth) {
    mGameType = gameType;
    mRing = ring;
    mPlayerWidth = playerWidth;
    mPibbetWidth = pibbetWidth;
}

PibbetRocketeer::~PibbetRocketeer() {
    mJetSound.stop(false);
    gFx->setEffectDuration(mSteamEffect, kSteamFadeSeconds);
}
