// The game views: the cameras the game renders through, each following an actor.
#pragma once

#include "engine/math/vector.h"

class CActor;

class CGameView {
  public:
    CGameView();

    void reset(CActor* follow); // follow an actor, or nothing with null
    void process(float dt);
    static void setupSpecialTextures();
    static void initClass();

    CVector mPosition;
    CEulerAngles mAngles;
    CActor* mFollow;
};

extern CGameView* gGameViewList[2];
extern int gGameViewCount;
extern CGameView* gMainView;
