// The remote controllers' low-level library. Only the rumble motor control exists so far; it
// does nothing until the remotes are built.
#pragma once

#include <cstdint>

enum { WPAD_MOTOR_STOP = 0, WPAD_MOTOR_RUMBLE = 1 };

void WPADControlMotor(int32_t channel, uint32_t command);
