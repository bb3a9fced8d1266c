// The game's curve pieces and the colour blend that lives beside them. Only the colour blend
// exists yet.
#pragma once

// Per-channel linear blend of two ARGB colours; t is clamped to 0..1.
unsigned LerpARGB(unsigned from, unsigned to, float t);
