// Logical controls: the keys and buttons that play and the menus read, mapped from the
// controllers, with their idle timers and the menu control mode. Only the calls of the main
// loop and the game loop exist yet; they do nothing until the controls are built.
#pragma once

void clearInput();
void resetIdleControlTimers();
void setMenuControlMode(int mode); // 0 play, 1 menus

// The key table.
class CKey {
  public:
    void allowExtendedKeys(bool allow);
    void clear();
};

extern CKey* gKey;
