// The tower's platform list and the level rules it checks before play (see velbin_tower.h).
#include "engine/actors/actor.h"
#include "engine/game/game.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "game/core/level_helpers.h"
#include "game/tower/velbin_platform.h"
#include "game/tower/velbin_tower.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kRulesRaceGameMode = 3;
// A platform with this strength is left out of the spacing rule in checkCameras, which would
// otherwise ask for a path of 9004 star heights.
constexpr int kRulesLockedTDS = 9001;
constexpr float kMinCameraGap = 0.5f;
// Smallest cosine between a camera's forward direction and the direction to its platform, about 53
// degrees off centre.
constexpr float kMinCameraFacing = 0.6f;
constexpr float kMinClamshellClosed = 0.4f;
// Together with the even-number rule this admits 4, 6, 8 and so on.
constexpr int kMinTwirlingStartTDS = 4;

// The name prefix last used to list the platforms; its length is what the numbers follow.
int gPlatformPrefixLength = 0;

// Takes its vector by value, so normalizing leaves the caller's own vector as it was.
CVector unit(CVector v) {
    v.normalize();
    return v;
}

} // namespace

// Rebuilds the list from actor names, so it must run before isValidToRun() and again if the
// platforms change. The list index comes from the number in the name, and mNumPlatforms is the
// highest number plus one, not a count of actors: platforms 0, 1 and 3 give 4, with a null at 2.
void VelbinTower::cachePlatforms() {
    for (VelbinPlatform*& platform : mPlatforms) {
        platform = nullptr;
    }
    mNumPlatforms = 0;
    // The towers of a race use different prefixes, which keeps one from listing the other's
    // platforms.
    const char* prefix = isSecondRaceTower() ? "MPVelbinPlatform" : "VelbinPlatform";
    gPlatformPrefixLength = int(std::strlen(prefix));
    for (int i = 0; i < kMaxPlatforms; ++i) {
        char wanted[64];
        std::snprintf(wanted, sizeof(wanted), "%s%i", prefix, i);
        CActor* actor = gGameBase->findActorByName(wanted);
        auto* platform = static_cast<VelbinPlatform*>(CEntity::cast(actor, VelbinPlatform::registryEntry.nameHash));
        // A number without a platform is passed over rather than ending the search, so a gap stays
        // in the list as a null for isValidToRun() to report.
        if (!platform) {
            continue;
        }
        const char* digits = platform->getName() + gPlatformPrefixLength;
        // Asks for a digit at once, since strtol would also accept blanks or a sign. The cast
        // matters because isdigit is undefined for negative char values.
        if (!std::isdigit(static_cast<unsigned char>(*digits))) {
            debugPrintf("VelbinPlatform actor with name %s is invalid", platform->getName());
            continue;
        }
        const long n = std::strtol(digits, nullptr, 10);
        // Tested while still a long, before n is narrowed to int or used as an index.
        if (n < 0 || n >= kMaxPlatforms) {
            debugPrintf("VelbinPlatform actor with name %s is invalid", platform->getName());
            continue;
        }
        mPlatforms[n] = platform;
        if (int(n) + 1 > mNumPlatforms) {
            mNumPlatforms = int(n) + 1;
        }
        // Warned from 31 on, with the list's 32 slots as the limit; the rules refuse the 32nd.
        if (mNumPlatforms >= kMaxPlatforms - 1) {
            debugPrintf("Too many platforms have been added, only %i are supported, and there are %i", kMaxPlatforms,
                        mNumPlatforms);
        }
    }
}

// Formats and prints the message and leaves the verdict to the caller, which returns false itself.
// Text beyond 511 characters is cut off by vsnprintf, which still ends the string with a zero.
void VelbinTower::error(bool, const char* format, ...) {
    char message[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof(message), format, args);
    va_end(args);
    debugPrintf("!!%s!!\n", message);
}

// Checks the list built by cachePlatforms() and stops at the first broken rule, so one run reports
// one problem. The order carries weight: the platform count and the gap test come before the code
// that uses the platforms, and the check functions below rely on at least two platforms with no
// null among them.
bool VelbinTower::isValidToRun(bool verbose) {
    typedef VelbinPlatform P;
    const int n = mNumPlatforms;
    if (n < 2) {
        error(verbose, "At least 2 platforms are required!");
        return false;
    }
    if (n > kMaxPlatforms - 1) {
        error(verbose, "Too many platforms! Max = %i", kMaxPlatforms);
        return false;
    }
    if (std::strcmp(getName(), "VelbinTower0") != 0 && std::strcmp(getName(), "MPVelbinTower0") != 0) {
        error(verbose,
              "You must have only one VelbinTower actor in the scene and it must be named \"VelbinTower0\". This "
              "tower actor is named \"%s\"",
              getName());
        return false;
    }
    // The chute object has its own check, apart from the test further down that platform 0 is of
    // the chute type.
    if (!mChute.isValidToRun(verbose)) {
        error(verbose, "There is no valid VelbinPlatform with the \"Chute\" type in %s", getName());
        return false;
    }
    if (mStage.mNumShapesToLose < 1) {
        error(verbose, "Number of shapes to lose less than one!");
        return false;
    }
    if (mStage.mNumSlots < 2 || mStage.mNumSlots > 5) {
        error(verbose, "Invalid number of slots!");
        return false;
    }
    // From here on the entries below n are used without a null test, so this loop has to stay
    // ahead of the other platform rules.
    for (int i = 0; i < n; ++i) {
        if (!mPlatforms[i]) {
            error(verbose, "There are gaps in the platforms, e.g. one named VelbinPlatform3, but none named "
                           "VelbinPlatform2");
            return false;
        }
    }
    P* const top = mPlatforms[0];
    P* const last = mPlatforms[n - 1];
    if (top->getType() != P::eChute) {
        error(verbose, "The topmost platform must be a chute!");
        return false;
    }
    if (last->getType() != P::eTerminal) {
        error(verbose, "The bottom-most platform must be a terminal");
        return false;
    }
    // The value 2 ties a platform's rotation to the one below it, and the bottom platform has
    // none.
    if (last->mRotToMatch == 2) {
        error(verbose, "The terminal must be last and so cannot match the platform below it!");
        return false;
    }
    // Goes by type and not by position, so a chute further down the tower must have strength zero
    // as well.
    for (int i = 0; i < n; ++i) {
        P* p = mPlatforms[i];
        if (p->getType() == P::eChute && p->TDS() != 0) {
            error(verbose, "Chute's trapdoor strength must be zero!");
            return false;
        }
        if (p->getType() == P::eTerminal && p->TDS() == 0) {
            error(verbose, "Terminal's cannot have a zero trapdoor strength!");
            return false;
        }
    }
    // In a race, updateRacePos() measures a slot's landed shapes against the bottom platform's
    // strength, so a stronger platform higher up is refused. A bottom of 4 under a 6 fails, while
    // equal strengths pass.
    if (gGame->getGameMode() == kRulesRaceGameMode) {
        int highest = 0;
        for (int i = 0; i < n; ++i) {
            const int tds = mPlatforms[i]->TDS();
            highest = tds > highest ? tds : highest;
        }
        const int bottom = last->TDS();
        if (bottom < highest) {
            error(verbose, "The bottommost platform's TDS(%i) must be the highest TDS(%i)", bottom, highest);
            return false;
        }
    }
    // Falling is negative, and a speed of exactly zero is let through.
    if (mStage.mFallSpeed > 0.0f) {
        error(verbose, "Fall speed is expected to be negative!");
        return false;
    }
    // The || chain stops at the first check that fails, so the later ones neither run nor print.
    if (!checkButterflyPaths(verbose) || !checkCameras(verbose) || !checkFlippersAndClamshells(verbose) ||
        !checkSpringboardsAndShooters(verbose) || !checkTwirlingAndBursting(verbose)) {
        return false;
    }
    debugPrintf("Level Is Valid To Run!\n");
    return true;
}

// Walks from the top down, so a butterfly path opens at its TrampolineStop and closes at the
// TrampolineStart below it, against the direction in which stacks are lifted. Standard, Stop,
// Standard, Start passes; a second Stop before the Start fails, and so does a Start with no Stop
// above it.
bool VelbinTower::checkButterflyPaths(bool verbose) {
    typedef VelbinPlatform P;
    bool open = false;
    int stops = 0;
    int starts = 0;
    for (int i = 0; i < mNumPlatforms; ++i) {
        P* p = mPlatforms[i];
        if (p->getType() == P::eTrampolineStop) {
            if (open) {
                error(verbose, "TrampolineStop follows TrampolineStop? Cannot have open or nested butterfly paths!");
                return false;
            }
            // There is no continue here, so the Stop platform itself must also pass the flip,
            // clamshell and drill tests below; the Start platform skips them.
            open = true;
            ++stops;
        } else if (p->getType() == P::eTrampolineStart) {
            if (!open) {
                error(verbose, "TrampolineStart follows TrampolineStart? Cannot have open or nested butterfly paths!");
                return false;
            }
            open = false;
            ++starts;
            continue;
        }
        if (!open) {
            continue;
        }
        if (p->doesFlip()) {
            error(verbose, "Flipping Platforms cannot be within a butterfly path");
            return false;
        }
        if (p->hasClamshells()) {
            error(verbose, "Clamshell blocking platforms cannot be within a butterfly path");
            return false;
        }
        if (p->isDrillable()) {
            error(verbose, "Drillable platforms cannot be within a butterfly path");
            return false;
        }
    }
    // Repeats were refused in the loop, so the counts can differ by one at most: a path still open
    // when the bottom is reached.
    if (stops != starts) {
        error(verbose, "TrampolineStop count does not equal TrampolineStart count!");
        return false;
    }
    return true;
}

// Three separate rules: cameras must stand apart, they must face their platforms under some HUD
// types, and the platforms must leave room for the stacks.
bool VelbinTower::checkCameras(bool verbose) {
    typedef VelbinPlatform P;
    for (int i = 0; i < mNumPlatforms; ++i) {
        for (int j = 0; j < mNumPlatforms; ++j) {
            // Both orders of a pair are visited, and i != j keeps a camera from being compared
            // with itself at distance 0.
            if (i != j && (mPlatforms[i]->mCamPos - mPlatforms[j]->mCamPos).length() < kMinCameraGap) {
                error(verbose, "%s 's camera is too close to %s 's camera!", mPlatforms[i]->getName(),
                      mPlatforms[j]->getName());
                return false;
            }
        }
    }
    // Under other HUD types the camera direction is not tested. The loop starts at 1, so the
    // chute's camera is exempt.
    if (mAlternateHUDType == 0 || mAlternateHUDType == 4) {
        for (int i = 1; i < mNumPlatforms; ++i) {
            P* p = mPlatforms[i];
            const CVector forward = unit(orient2Delta(p->mCamOrient));
            const CVector toPlatform = unit(p->pos - p->mCamPos);
            // The product of two unit vectors is the cosine of the angle between them: a platform
            // 45 degrees off gives about 0.71 and passes, one 60 degrees off gives 0.5 and fails.
            // Without unit() the distance would distort the result.
            if (forward * toPlatform < kMinCameraFacing) {
                error(verbose, "%s 's camera doesn't seem to even be looking at the platform!", p->getName());
                return false;
            }
        }
    }
    const float starHeight = GetShapeHeight(Velbin::eShapeStar, Velbin::EShapeSet(mShapeSet));
    for (int i = 1; i < mNumPlatforms; ++i) {
        P* p = mPlatforms[i];
        const int tds = p->TDS();
        // The path down to a platform must hold its strength plus three more shapes, measured in
        // star heights. With strength 5 and a star height of 2, a path shorter than 16 is refused.
        if (tds != kRulesLockedTDS && p->getShapePathLength(RadialPos(5)) < float(tds + 3) * starHeight) {
            error(verbose, "%s is way to close to the platform above considering it's current TDS!", p->getName());
            return false;
        }
    }
    return true;
}

// The first loop rules out platforms that both flip and have clamshells. The next two then demand
// that each kind sets its own two durations and leaves the other kind's at zero.
bool VelbinTower::checkFlippersAndClamshells(bool verbose) {
    for (int i = 0; i < mNumPlatforms; ++i) {
        VelbinPlatform* p = mPlatforms[i];
        if (p->doesFlip() && p->hasClamshells()) {
            error(verbose, "%s cannot be a flipping platform and have clamshell blockers!", p->getName());
            return false;
        }
        // The test of i > 0 comes before the look at the platform above, which platform 0 does not
        // have.
        if (p->hasClamshells() && i > 0 && mPlatforms[i - 1]->mIsBooster) {
            error(verbose, "%s has a clamshell blocker after a boost platform - this is not fun!", p->getName());
            return false;
        }
    }
    for (int i = 0; i < mNumPlatforms; ++i) {
        VelbinPlatform* p = mPlatforms[i];
        if (!p->hasClamshells()) {
            continue;
        }
        // The chain keeps the first message that applies. The text becomes the format string of
        // error(), so a new message here needs exactly one %s, for the platform's name.
        const char* message = nullptr;
        // Also catches a closed duration left at zero, since that is below 0.4.
        if (p->mClamShellClosedDur < kMinClamshellClosed) {
            message = "%s's clamshell closed duration is too short!";
        } else if (p->mClamShellOpenDur == 0.0f) {
            message = "%s's clamshell open duration cannot be equal to zero!";
        } else if (p->mFlipDur != 0.0f) {
            message = "%s's flip duration cannot be set since it is a clamshell platform!";
        } else if (p->mFlipIdleDur != 0.0f) {
            message = "%s's flip idle duration cannot be set since it is a clamshell platform!";
        }
        if (message) {
            error(verbose, message, p->getName());
            return false;
        }
    }
    for (int i = 0; i < mNumPlatforms; ++i) {
        VelbinPlatform* p = mPlatforms[i];
        // The mirror of the clamshell loop. Comparing floats with exactly zero works here because
        // the question is whether a duration was set, not how large it is.
        if (!p->doesFlip()) {
            continue;
        }
        const char* message = nullptr;
        if (p->mFlipDur == 0.0f) {
            message = "%s's flip duration cannot be equal to zero!";
        } else if (p->mFlipIdleDur == 0.0f) {
            message = "%s's flip idle duration cannot be equal to zero!";
        } else if (p->mClamShellClosedDur != 0.0f) {
            message = "%s's clamshell closed duration cannot be set since it is a flipping platform!";
        } else if (p->mClamShellOpenDur != 0.0f) {
            message = "%s's clamshell open duration cannot be set since it is a flipping platform!";
        }
        if (message) {
            error(verbose, message, p->getName());
            return false;
        }
    }
    return true;
}

// Springboards and shooters belong on standard platforms. The one exception is a non-standard
// platform with clamshells, which may be a springboard but still not a shooter.
bool VelbinTower::checkSpringboardsAndShooters(bool verbose) {
    typedef VelbinPlatform P;
    for (int i = 0; i < mNumPlatforms; ++i) {
        P* p = mPlatforms[i];
        if (p->getType() == P::eStandard) {
            continue;
        }
        if (p->mIsSpringBoard && !p->hasClamshells()) {
            error(verbose, "%s is a non-standard platform - probably not a good idea to make it a springboard!",
                  p->getName());
            return false;
        }
        if (p->mIsShooter) {
            error(verbose, "%s is a non-standard platform - probably not a good idea to make it a shooter!",
                  p->getName());
            return false;
        }
    }
    for (int i = 0; i < mNumPlatforms; ++i) {
        P* p = mPlatforms[i];
        // Non-standard shooters were refused above, so in effect this concerns standard platforms.
        if (p->mIsShooter && p->TDS() == 0) {
            error(verbose, "%s is a shooter - Shooters require a non-zero trapdoor strength!", p->getName());
            return false;
        }
    }
    return true;
}

// Start and End platforms are first checked against each other and then for their own settings;
// rules on bursting and the bonus level come in between and after. It reads platforms 1 and n - 2
// without a test, which holds because isValidToRun() has already asked for two platforms.
bool VelbinTower::checkTwirlingAndBursting(bool verbose) {
    typedef VelbinPlatform P;
    const int n = mNumPlatforms;
    bool burstingWithDrill = false;
    bool burstingWithTwirl = false;
    for (int i = 0; i < n; ++i) {
        P* p = mPlatforms[i];
        if (p->getType() == P::eTwirlingStart) {
            bool endFollows = false;
            // The End need not be the next platform, just somewhere below. Starting at i is
            // harmless, as that platform is a Start.
            for (int j = i; j < n; ++j) {
                endFollows = endFollows || mPlatforms[j]->getType() == P::eTwirlingEnd;
            }
            const int tds = p->TDS();
            const char* message = nullptr;
            if (!endFollows) {
                // The first message that fits is reported: a strength of 2 fails the minimum, 5
                // passes it but is odd, and 4 or 6 goes on to the remaining tests.
                message = "%s is a twirling Start - A twirling End platform must follow!";
            } else if (tds < kMinTwirlingStartTDS) {
                message = "%s is a twirling Start - It's TDS must be at least 4!";
            } else if (tds % 2 != 0) {
                message = "%s is a twirling Start - It's TDS must be an even number!";
            } else if (p->doesFlip() || p->mIsBooster) {
                message = "%s is a twirling Start - It cannot be a flipping, clamshell, or boosting platform!";
            } else if (p->mIsSpringBoard || p->mIsShooter) {
                message = "%s is a twirling Start - It cannot be a springboard, dirllable, or shooting platform!";
            }
            if (message) {
                error(verbose, message, p->getName());
                return false;
            }
        }
        if (p->getType() == P::eTwirlingEnd) {
            bool startAbove = false;
            // Stops short of i, so the Start must stand strictly above the End.
            for (int j = 0; j < i; ++j) {
                startAbove = startAbove || mPlatforms[j]->getType() == P::eTwirlingStart;
            }
            if (!startAbove) {
                error(verbose, "%s is a twirling End - A twirling Start platform must come previous!", p->getName());
                return false;
            }
            if (p->TDS() != 0) {
                error(verbose, "%s is a twirling End - Its TDS must be zero!", p->getName());
                return false;
            }
        }
        // The findings are kept and reported after the loop, so a broken Start or End is named
        // before a clash with bursting.
        if (mChute.mStacksPerBurst > 1 && i == 1) {
            burstingWithDrill = p->isDrillable();
            burstingWithTwirl = p->isTwirlingPlatform();
        }
    }
    if (burstingWithDrill) {
        error(verbose, "Levels w/ drillable platforms cannot have bursting!");
        return false;
    }
    if (burstingWithTwirl) {
        error(verbose, "Levels w/ stack twirling cannot have bursting as well!");
        return false;
    }
    int twirlStarts = 0;
    int twirlEnds = 0;
    for (int i = 0; i < n; ++i) {
        P* p = mPlatforms[i];
        const char* message = nullptr;
        // Each setting is tied to one type in both directions: the End must have a number of
        // twirls and other types must not, and the Start must have a direction and other types
        // must not.
        if (p->getType() == P::eTwirlingStandard) {
            message = "%s is a Twirling Standard - This is not currently supoorted!";
        } else if (p->getType() == P::eTwirlingEnd && p->mNumTwirlsRequired == 0) {
            message = "%s is a twirling End - It needs the number of required twirls to be set!";
        } else if (p->getType() != P::eTwirlingEnd && p->mNumTwirlsRequired != 0) {
            message = "%s is NOT a twirling End - Why is the number of required twirls set?";
        } else if (p->getType() == P::eTwirlingStart && p->mTwirlDir == 0) {
            message = "%s is a Twirling Start - It needs a twirl direction to be set";
        } else if (p->getType() != P::eTwirlingStart && p->mTwirlDir != 0) {
            message = "%s is NOT a Twirling Start - It's twirling direction needs to be set to 'Dont Twirl'!";
        }
        if (message) {
            error(verbose, message, p->getName());
            return false;
        }
        // A comparison adds 1 when true and 0 when false.
        twirlStarts += p->getType() == P::eTwirlingStart;
        twirlEnds += p->getType() == P::eTwirlingEnd;
    }
    // The first loop gave each Start an End below it and each End a Start above it, so with both
    // limits met the tower has either one complete pair or no twirling at all.
    if (twirlStarts > 1) {
        error(verbose, "You can have only one Twirling Start! You have %i!", twirlStarts);
        return false;
    }
    if (twirlEnds > 1) {
        error(verbose, "You can have only one Twirling End! You have %i!", twirlEnds);
        return false;
    }
    // Platform 1 is the first below the chute; in a tower of two it is also the terminal. The five
    // shapes' starting pibbet are summed, so a single one on any shape is enough to clash with
    // bursting.
    P* first = mPlatforms[1];
    const int startingPibbet = first->mNumPibbetOnStar + first->mNumPibbetOnTriangle + first->mNumPibbetOnSquare +
                               first->mNumPibbetOnCircle + first->mNumPibbetOnHeart;
    if (mChute.mStacksPerBurst > 1 && startingPibbet > 0) {
        error(verbose, "You can not have starting pibbet on the first platform with bursting!!");
        return false;
    }
    const int mode = gGame->getGameMode();
    // Applies in game modes 0 and 1; in other modes the bonus flag brings no further limits.
    if (mStage.mHasBonusLevel && (mode == 0 || mode == 1)) {
        if (mPlatforms[n - 1]->hasClamshells()) {
            error(verbose, "Terminal Platform cannot have clamshells with a bonus level");
            return false;
        }
        if (mPlatforms[n - 1]->doesFlip()) {
            error(verbose, "Terminal Platform cannot be a flipper with a bonus level");
            return false;
        }
        // The platform above the terminal is tested for flipping alone, so clamshells are allowed
        // there. With two platforms, n - 2 is the chute.
        if (mPlatforms[n - 2]->doesFlip()) {
            error(verbose, "Platform previous to the terminal cannot be a flipper with a bonus level");
            return false;
        }
    }
    return true;
}
