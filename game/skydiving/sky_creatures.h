// The creatures of a sky-diving course that the game type owns: the Pibbet formations that fly in
// at their rings, the jet-pack Pibbets (rocketeers) that climb the core path toward the players,
// the Pibbets that fall past them, and the bombs. What is here is what the game type's set-up and
// clean-up touch of them; their flight, attacks and drawing come with the creatures themselves.
#pragma once

#include "engine/sound/sound_classes.h"

class VelbinSkydivingGameType;
class VelbinSkyRing;

// The formation of one ring, held by value.
class PibbetFormation {
  public:
    // The formation Pibbets' animations in the shared formation model, found by the game type's
    // set-up ("CharacterPibbetSkydiverIdle1", "...Attack", "...Hit"); -1 until then.
    struct Animation {
        static int Idle1;
        static int Attack;
        static int Hit;
    };

    // Binds the formation to its game type and ring with the two model widths it spaces its
    // Pibbets by.
    void init(VelbinSkydivingGameType* gameType, VelbinSkyRing* ring, float playerWidth, float pibbetWidth);

    VelbinSkydivingGameType* mGameType = nullptr;
    float mPlayerWidth = 0.0f; // x extent of the first player's model
    float mPibbetWidth = 0.0f; // x extent of the formation Pibbet's model
    VelbinSkyRing* mRing = nullptr;
};

// A jet-pack Pibbet, owned by pointer.
class PibbetRocketeer {
  public:
    PibbetRocketeer() = default;
    // Its jet stops at once; its steam is left to die out over 3 seconds.
    ~PibbetRocketeer();
    PibbetRocketeer(const PibbetRocketeer&) = delete;
    PibbetRocketeer& operator=(const PibbetRocketeer&) = delete;

    HSoundInstance mJetSound;
    int mSteamEffect = 0; // effect handle; 0 for none
};

// A Pibbet falling past the players, owned by pointer.
class PibbetSkydiver {};

// A bomb a formation dropped, held by value.
class Bomb {};
