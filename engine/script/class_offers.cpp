// The start-up's offers of script groups and entity classes (see class_offers.h).
#include "engine/script/class_offers.h"

#include "engine/ground/diagnostics/fatal.h"

#include <cstring>

namespace {

// Every script group and entity class the start-up registers, with room to spare.
constexpr int kMaxClassOffers = 256;
SClassOffer ourOffers[kMaxClassOffers];
int ourOfferCount = 0;

void addOffer(const char* name, ScriptGroupInit group, EntityClassInit entity) {
    if (findClassOffer(name)) {
        GTFO("offerClass - %s is offered twice", name);
    }
    if (ourOfferCount >= kMaxClassOffers) {
        GTFO("offerClass - too many classes offered (%s)", name);
    }
    ourOffers[ourOfferCount++] = {name, group, entity};
}

} // namespace

void offerClass(const char* name, ScriptGroupInit init) {
    addOffer(name, init, nullptr);
}

void offerClass(const char* name, EntityClassInit init) {
    addOffer(name, nullptr, init);
}

int getClassOfferCount() {
    return ourOfferCount;
}

const SClassOffer& getClassOffer(int index) {
    return ourOffers[index];
}

const SClassOffer* findClassOffer(const char* name) {
    for (int i = 0; i < ourOfferCount; ++i) {
        if (std::strcmp(ourOffers[i].name, name) == 0) {
            return &ourOffers[i];
        }
    }
    return nullptr;
}

void clearClassOffers() {
    ourOfferCount = 0;
}
