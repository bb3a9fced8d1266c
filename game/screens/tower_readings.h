// What the tower HUD widgets read of a player's tower, behind one interface so that a widget can
// be driven without a level. The live readings find the tower each time they are asked: in the
// two-player race the first player's controller has the current game-type actor and any other
// controller the second player's; in every other mode the current game-type actor serves all.
#pragma once

class VelbinTower;

class VelbinTowerReadings {
  public:
    virtual ~VelbinTowerReadings() = default;

    // Every reading of a controller without a tower is 0 (false).
    virtual bool hasTower(int controller) const;
    virtual int getState(int controller) const;
    virtual float getStateTime(int controller) const; // seconds in the current state
    virtual bool isActivePlayState(int controller) const;
    virtual float getLoseMeter(int controller) const;       // 0..1
    virtual float getNettedLoseMeter(int controller) const; // the netted part, unclamped
    virtual float getParTime(int controller) const;         // seconds
    virtual float getActualPlayTime(int controller) const;  // seconds
    virtual int getHUDType(int controller) const;           // the level's HUD and results layout, 0..4
    virtual bool hasBonusLevel(int controller) const;
    // The level time the tower kept for that controller's player, whole minutes x 60 + seconds.
    virtual int getResultSeconds(int controller) const;
    // Not a reading: freezes the tower's play (one more pause); nothing without a tower.
    virtual void pauseGameplay(int controller) const;

    // The readings of the level's towers.
    static const VelbinTowerReadings& live();
    // The tower the live readings use for that controller; null when there is none.
    static VelbinTower* towerFor(int controller);
};

// The start-up slide of a widget: while the tower is in its start-up state the widget comes in
// from `distance` units away as the first second passes; 0 in every other state.
float towerStartupSlide(const VelbinTowerReadings& readings, int controller, float distance);
