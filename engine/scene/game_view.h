// The game views: the cameras the game renders through, each following an actor.
#pragma once

#include "engine/math/vector.h"
#include "engine/scene/baseview.h"

class CActor;

class CStrList;

class CGameView {
  public:
    CGameView();

    void reset(CActor* follow); // follow an actor, or nothing with null
    void process(float dt);
    static void setupSpecialTextures();
    static void initClass();
    // The views' assets for a level: nothing to cache until the views draw any.
    static bool cache(CStrList& errors, CStrList& warnings);

    CVector mPosition;
    CEulerAngles mAngles;
    CActor* mFollow;
};

extern CGameView* gGameViewList[2];
extern int gGameViewCount;
extern CGameView* gMainView;
