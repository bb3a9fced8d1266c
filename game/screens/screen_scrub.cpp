// The screen-scrub frost (see screen_scrub.h).
#include "game/screens/screen_scrub.h"

#include "engine/game/game.h"
#include "engine/ground/math/random.h"
#include "engine/ground/os/revision.h"
#include "game/core/asset_sets.h"
#include "game/core/draw_2d.h"
#include "game/core/velbin_input.h"
#include "game/core/velbin_stats.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
// Blob centres are drawn 4 units inside the 640 by 480 screen, and in the race 4 units clear of
// the middle line at 320. The later jitter moves a centre by at most 2 units, so it cannot carry a
// blob off the screen or into the other half.
constexpr int kScrubTop = 4, kScrubBottom = 476;
constexpr int kScrubLeft = 4, kScrubRight = 636;
constexpr int kScrubMidLeft = 316, kScrubMidRight = 324;
constexpr float kScrubJitter = 2.6666667f;
constexpr float kScrubFrostingTime = 1.0f;
constexpr float kScrubFrostedTime = 12.0f;
constexpr float kScrubThawTime = 1.0f;
constexpr int kScrubAttack = 1; // the screen-scrub attack's kind

float scrubFrac(float v) {
    return v - std::floor(v);
}
} // namespace

// Leaves mBlobs untouched: finalizeInit clears and places them, so it has to run before update or
// render.
void VelbinScreenScrub::resetVars() {
    mActive = false;
    mPlayer = 0;
    mScrubber = -1;
    mState = eIdle;
    mStateTime = 0.0f;
    mCoverage = 0.0f;
}

bool VelbinScreenScrub::race() const {
    return gGame && gGame->getGameMode() == 3;
}

bool VelbinScreenScrub::firstPlayersHalf() const {
    return !gGame || mPlayer == gGame->getFirstPlayerController();
}

// Every loop over the blobs takes its bound from here, so in the shorter race set the entries from
// 600 up stay clear, as finalizeInit left them.
int VelbinScreenScrub::numBlobs() const {
    // The 0.8 build strewed every blob in the race too.
    return race() && !isEarlyRevision() ? kRaceBlobs : kMaxBlobs;
}

float VelbinScreenScrub::blobDuration(int state) {
    switch (state) {
    case eBlobAppearing:
    case eBlobMelting:
        return 1.0f;
    case eBlobFrozen:
        return 12.0f;
    case eBlobRubbed:
        return 0.05f;
    default:
        return 0.0f;
    }
}

int VelbinScreenScrub::blobSuccessor(int state) {
    switch (state) {
    case eBlobAppearing:
        return eBlobFrozen;
    case eBlobFrozen:
        return eBlobMelting;
    default:
        return eBlobClear;
    }
}

void VelbinScreenScrub::finalizeInit(int player) {
    // All zero means eBlobClear, so nothing shows until update sees the attack running.
    std::memset(mBlobs, 0, sizeof(mBlobs));
    // Set before fillBlobPos, which picks the race half from mPlayer.
    mPlayer = player;
    fillBlobPos();
    if (race()) {
        mScrubber = player;
    }
    mActive = true;
}

void VelbinScreenScrub::fillBlobPos() {
    int xmin = kScrubLeft, xmax = kScrubRight;
    if (race()) {
        xmin = firstPlayersHalf() ? kScrubLeft : kScrubMidRight;
        xmax = firstPlayersHalf() ? kScrubMidLeft : kScrubRight;
    }
    const int n = numBlobs();
    for (int i = 0; i < n; ++i) {
        mBlobs[i].x = iRand(xmin, xmax);
        mBlobs[i].y = iRand(kScrubTop, kScrubBottom);
    }
    // A jitter of each blob's own position, at most 2 units, breaks up the random grid's look.
    for (int i = 0; i < n; ++i) {
        Blob& b = mBlobs[i];
        // Worked over the whole width: x = 320 gives fx = 316 / 632 = 0.5, the fraction of 9214.2
        // is 0.2, and 2.67 * (0.4 - 1) = -1.6 truncates to -1, so the blob moves to 319. Both
        // fractions are taken before either coordinate changes.
        const float fx = float(b.x - xmin) / float(xmax - xmin);
        const float fy = float(b.y - kScrubTop) / float(kScrubBottom - kScrubTop);
        b.x += int(std::trunc(kScrubJitter * (2.0f * scrubFrac(18428.4f * fx) - 1.0f)));
        b.y += int(std::trunc(kScrubJitter * (2.0f * scrubFrac(23614.3f * fy) - 1.0f)));
        b.angle = iRand(0, 360);
    }
}

void VelbinScreenScrub::findClosestBlobs(int x, int y, int* found, int& count) const {
    count = 0;
    const int n = numBlobs();
    for (int i = 0; i < n; ++i) {
        const Blob& b = mBlobs[i];
        if (b.state == eBlobClear || b.state == eBlobRubbed) {
            continue;
        }
        // In 64 bits: a pointer far off the screen would overflow the squares.
        const long long dx = (long long)b.x - x, dy = (long long)b.y - y;
        // Strictly inside: a blob 44 units away on one axis (1936) is found, one at 45 (2025) is
        // not.
        if (dx * dx + dy * dy < kRubRadiusSquared) {
            found[count++] = i;
        }
    }
}

// A set mScrubber decides alone; only at -1 is the game asked whether a player holds the
// controller.
bool VelbinScreenScrub::rubs(int controller) const {
    if (mScrubber != -1) {
        return controller == mScrubber;
    }
    // A controller no player uses has its pointer parked at (0, 0): it must not rub.
    return gGame && gGame->getPlayerIndexWithController(controller) != -1;
}

void VelbinScreenScrub::markScrubbingCursors() const {
    if (!gVelbinInput) {
        return;
    }
    for (int c = 0; c < VelbinInput::kPlayers; ++c) {
        if (rubs(c)) {
            gVelbinInput->mScrubCursor[c] = true;
        }
    }
}

void VelbinScreenScrub::meltBlobsNearCursors() {
    if (!gVelbinInput) {
        return;
    }
    // Sized for the larger set, so the search cannot overrun it in either mode.
    int found[kMaxBlobs];
    for (int c = 0; c < VelbinInput::kPlayers; ++c) {
        if (!rubs(c)) {
            continue;
        }
        int count = 0;
        findClosestBlobs(int(gVelbinInput->getX2D(c)), int(gVelbinInput->getY2D(c)), found, count);
        for (int k = 0; k < count; ++k) {
            Blob& b = mBlobs[found[k]];
            if (b.state == eBlobFrozen || b.state == eBlobMelting) {
                // The next pointer's search skips rubbed blobs, so when two pointers cover one
                // frozen blob, the lower controller gets the count and the sound.
                b.state = eBlobRubbed;
                b.time = 0.0f;
            }
            // Appearing blobs are counted too, each frame the pointer rests on them.
            gVelbinStats.incStat(eStatFrostRubbed, 1, c);
            VelbinGameTypeAssets::playSound(TowerGameTypeAsset::Sound::Scrub);
        }
    }
}

void VelbinScreenScrub::update(float dt) {
    mStateTime += dt;
    const int n = numBlobs();
    // A new frost starts only from idle. If the stat still names this attack once the thaw has
    // ended, the next update frosts the view again.
    if (gVelbinStats.getStat(eStatRunningAttack, mPlayer) == kScrubAttack && mState == eIdle) {
        mState = eFrosting;
        mStateTime = 0.0f;
        for (int i = 0; i < n; ++i) {
            Blob& b = mBlobs[i];
            // Blobs already appearing or frozen keep their state and clock; the rest start fading
            // in.
            if (b.state == eBlobClear || b.state == eBlobMelting || b.state == eBlobRubbed) {
                b.state = eBlobAppearing;
                b.time = 0.0f;
            }
        }
    }
    switch (mState) {
    case eIdle:
        mCoverage = 0.0f;
        break;
    case eFrosting:
        markScrubbingCursors();
        mCoverage = std::clamp(mStateTime, 0.0f, 1.0f);
        if (mStateTime >= kScrubFrostingTime) {
            mState = eFrosted;
            mStateTime = 0.0f;
        }
        break;
    case eFrosted: {
        markScrubbingCursors();
        int gone = 0;
        for (int i = 0; i < n; ++i) {
            gone += (mBlobs[i].state == eBlobClear || mBlobs[i].state == eBlobRubbed) ? 1 : 0;
        }
        // The layer thins as blobs are rubbed away: with 300 of 1200 gone it is drawn at 0.75.
        // Blobs still appearing count as present.
        mCoverage = 1.0f - float(gone) / float(n);
        if (mStateTime >= kScrubFrostedTime) {
            mState = eThawing;
            mStateTime = 0.0f;
            for (int i = 0; i < n; ++i) {
                Blob& b = mBlobs[i];
                if (b.state == eBlobAppearing || b.state == eBlobFrozen) {
                    // Restarting the clock gives these blobs a one-second melt, the same length as
                    // the thaw of the layer.
                    b.state = eBlobMelting;
                    b.time = 0.0f;
                }
            }
        }
        break;
    }
    case eThawing:
        markScrubbingCursors();
        // The minimum stops a partly rubbed layer from brightening as the thaw begins: at 0.4 it
        // holds until 0.6 seconds have passed, then falls to zero with the clock.
        mCoverage = std::min(mCoverage, 1.0f - std::clamp(mStateTime, 0.0f, 1.0f));
        if (mStateTime >= kScrubThawTime) {
            mState = eIdle;
            mStateTime = 0.0f;
        }
        break;
    default:
        break;
    }
    // Rubbing comes before the clocks advance, so a blob rubbed now begins its 0.05-second fade in
    // this same update.
    meltBlobsNearCursors();
    for (int i = 0; i < n; ++i) {
        Blob& b = mBlobs[i];
        b.time += dt;
        const int next = blobSuccessor(b.state);
        // A clear blob is its own successor and stays as it is. The others restart at zero and
        // drop the overshoot: one that reaches 1.01 seconds while appearing is frozen at 0, not
        // 0.01.
        if (b.time >= blobDuration(b.state) && next != b.state) {
            b.state = next;
            b.time = 0.0f;
        }
    }
}

void VelbinScreenScrub::render(float alpha) {
    const int n = numBlobs();
    int gone = 0;
    for (int i = 0; i < n; ++i) {
        gone += (mBlobs[i].state == eBlobClear || mBlobs[i].state == eBlobRubbed) ? 1 : 0;
    }
    // With at most one blob left, the frosted layer is not drawn either.
    if (gone >= n - 1) {
        return;
    }
    if (textureStruct* frost = VelbinGameTypeAssets::get(TowerGameTypeAsset::Image::FrostedScreen)) {
        float x0 = 0.0f, w = 640.0f, u0 = 0.0f, u1 = 1.0f;
        if (race()) {
            const bool first = firstPlayersHalf();
            // Each race half shows the matching half of the texture, so the picture keeps the
            // scale it has across the full screen.
            x0 = first ? 0.0f : 320.0f;
            w = 320.0f;
            u0 = first ? 0.0f : 0.5f;
            u1 = first ? 0.5f : 1.0f;
        }
        DrawQuadUV(*frost, x0, 0.0f, w, 480.0f, AlphaColor(mCoverage * alpha, 0xFFFFFFFFu), eHAlignLeft, eVAlignTop, u0,
                   0.0f, u1, 1.0f);
    }
    textureStruct* blob = VelbinGameTypeAssets::get(TowerGameTypeAsset::Image::FrostBlob);
    if (!blob) {
        return;
    }
    // Shared by all frost objects and refilled on each call; only the first n entries are passed
    // on.
    static SQuadOfMany quads[kMaxBlobs]; // the render thread's, and too big for its stack
    for (int i = 0; i < n; ++i) {
        const Blob& b = mBlobs[i];
        // The part of the state already passed, 0 to 1. A clear blob has duration 0, so 1 stands
        // in to avoid dividing by zero.
        const float a = std::clamp(b.time / (blobDuration(b.state) > 0.0f ? blobDuration(b.state) : 1.0f), 0.0f, 1.0f);
        float shade = 0.0f;
        switch (b.state) {
        case eBlobAppearing:
            shade = a;
            break;
        case eBlobFrozen:
            shade = 1.0f;
            break;
        case eBlobMelting:
        case eBlobRubbed:
            shade = 1.0f - a;
            break;
        default:
            break;
        }
        // Clear blobs are kept in the list with zero alpha, so quad i is always blob i.
        quads[i] = {float(b.x), float(b.y), -1.0f, -1.0f, AlphaColor(alpha * shade, 0xFFFFFFFFu), float(b.angle)};
    }
    DrawQuads(*blob, quads, n, eHAlignCenter, eVAlignCenter, true);
}
