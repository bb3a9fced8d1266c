// A human's animation set (see human_anim_set.h).
#include "engine/characters/human_anim_set.h"

CAnimSet& CAnimSet::operator=(const CAnimSet& other) {
    if (this != &other) {
        for (int i = 0; i < eEntryCount; ++i) {
            mAnims[i] = other.mAnims[i];
        }
    }
    return *this;
}

void CAnimSet::reset() {
    for (int16_t& a : mAnims) {
        a = -1;
    }
}

// Searches just the four move entries, so a stand, turn or get-up animation gives -1 unless a move
// shares it. When two directions hold the same animation, the first wins.
int CAnimSet::moveIndexOf(int anim) const {
    if (anim < 0) {
        return -1; // unset entries are no animation
    }
    for (int i = 0; i < kMoveCount; ++i) {
        if (move(i) == anim) {
            return i;
        }
    }
    return -1;
}
