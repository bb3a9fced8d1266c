// The who-is-playing platform of the main menu: the eight saved profile slots stand as sign
// posts around an eight-notch platform. Players who have not joined drop a sign on one of the
// four picture boxes at the top of the screen to join, on the trash can to delete a profile, or
// click an empty slot to create one; a joined player clicks their own box to leave. Each
// controller's drop zone (the region under its pointer) is kept in the game object's player
// entries.
#pragma once

#include "game/screens/menu_platform.h"
#include "game/screens/profile_sign_post.h"

class WhoIsPlayingPlatform : public MenuPlatform {
  public:
    static constexpr int kSigns = 8;
    // Drop zones: the trash can, player s's picture box is s + 1, none.
    enum EDropZone : int { eDropTrash = 0, eDropNone = 5 };
    static constexpr float kTrashX = 555.0f, kTrashY = 240.0f, kTrashHalf = 64.0f;
    static constexpr float kBoxX0 = 84.0f, kBoxStep = 157.0f, kBoxY = 64.0f, kBoxHalf = 36.0f;

    // The base init, the signs at home, the menu's own model, and the platform turned to the
    // first saved profile.
    virtual void init(CVector pos, int notches, MenuCameraRail* rail, float railDistance, CVector camOffset);
    void updateWhenPlatformIsSelected(float dt) override;
    void renderWhenPlatformIsSelected() override;
    int getPlatformType() const override { return eMenuPlatformWhoIsPlaying; }

    bool isASignPickedUp() const;
    // Every sign initialised again and put at home.
    void initSignPosts();
    // The drop zone under each controller's pointer.
    void updateCursorHoveredStates(float dt);
    void updateTrashCan(float dt);
    // Sign i's place at rest for the drawn angle: 1.5 rim radii out, facing outwards.
    void placeSignAtHome(int sign);

    VelbinProfileSignPost mSignPosts[kSigns];
    int mPickedSign = -1;
    float mTrashAngle = 0.0f; // degrees
    bool mTrashSwingUp = false;
    int mInitialNotch = 0;

  private:
    // The signs from two behind the front one onwards.
    int signInUpdateOrder(int n) const;
    // A player joined, left or a profile is to be created: the steps of an update.
    bool processSigns();
    void processLeaving(bool joined);
    void keepNearestHighlight();
};
