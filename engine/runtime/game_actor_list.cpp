// The game object's list of level actors: adding, naming, finding and enabling actors, and the
// heroes.
#include "engine/entity/actor.h"
#include "engine/files/strings/string_utils.h"
#include "engine/runtime/frame_number.h"
#include "engine/runtime/game_base.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
constexpr int kMaxUniquePrefix = 30;
}

CActor* gHeroList[2] = {nullptr, nullptr};
int gHeroCount = 0;

void CGameBase::addActorToList(CActor* actor) {
    if (!actor) {
        return;
    }
    if (actor->name[0] == 0) {
        giveActorUniqueName(actor);
    }
    actor->addToEndOfList(&mActorListHead);
}

void CGameBase::removeActorFromList(CActor* actor) {
    if (actor && actor->listLink) {
        actor->detachFromList();
    }
}

void CGameBase::giveActorUniqueName(CActor* actor) {
    if (!actor) {
        return;
    }
    actor->name[0] = 0;
    const char* base = actor->getClassName();
    if (base[0] == 'C') {
        ++base;
    }
    makeUniqueActorName(actor->name, base);
}

void CGameBase::makeUniqueActorName(char* out, const char* base) {
    int prefix = int(std::strlen(base));
    if (prefix > kMaxUniquePrefix) {
        prefix = kMaxUniquePrefix;
    }
    int n = 0;
    for (CActor* a = mActorListHead; a; a = a->nextInList) {
        if (__kav_strnicmp(a->name, base, prefix) == 0) {
            const char* digits = a->name + prefix;
            char* end = nullptr;
            const long number = std::strtol(digits, &end, 10);
            if (end != digits && number >= n) {
                n = int(number) + 1;
            }
        }
    }
    char candidate[64];
    for (;;) {
        int length = prefix;
        for (;;) {
            std::snprintf(candidate, sizeof(candidate), "%.*s%d", length, base, n);
            if (int(std::strlen(candidate)) < CActorBase::kNameLength || length == 0) {
                break;
            }
            --length; // the number and the prefix together must stay below 32 characters
        }
        if (!findActorByName(candidate)) {
            break;
        }
        ++n;
    }
    std::memcpy(out, candidate, std::strlen(candidate) + 1); // shorter than 32 by construction
}

CActor* CGameBase::findActorByName(const char* name) {
    for (CActor* a = mActorListHead; a; a = a->nextInList) {
        if (__kav_stricmp(a->name, name) == 0) {
            return a;
        }
    }
    return nullptr;
}

void CGameBase::enableActor(CActor* actor, bool on) {
    if (!actor) {
        return;
    }
    if (actor->createStatus == kCreateStatusEnabled) {
        if (on) {
            actor->enabledFrame = gFrameNumber;
        } else {
            actor->onEnabled(false);
        }
    } else if (actor->createStatus == kCreateStatusDisabled && on) {
        actor->enabledFrame = gFrameNumber;
        actor->onEnabled(true);
    }
}
