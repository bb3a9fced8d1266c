// Interaction nodes (see ai_node.h): availability, cooling down, the hero prompt, the script
// events characters raise through the node, and the animation-name block of level files.
#include "engine/characters/ai/ai_node.h"

#include "engine/actors/level_actors.h"
#include "engine/actors/property_rows.h"
#include "engine/characters/character.h"
#include "engine/console/editor/editor_tools.h"
#include "engine/files/text/dialog_database.h"
#include "engine/files/text/reader.h"
#include "engine/files/text/writer.h"
#include "engine/ground/memory/address_word.h"
#include "engine/ground/strings/string_utils.h"
#include "engine/ground/strings/strlist.h"
#include "engine/scene/overlay.h"
#include "engine/script/kelvo.h"
#include "engine/script/kelvo_string.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace {

// Runs the life of a spot that characters take turns at. Set-up prepares the four events and looks
// up the context text; isAvailable then tells whether a character may come, claim takes the node,
// and giveBack lets it go, either free at once or into a cooling time that process counts down.
// mNodeState and mUser link these steps. processProximity asks isAvailable about heroes, so a
// taken or crowded node shows no prompt. Animation names go another way: read from their own text
// block, turned into identifiers by resolveAnimations and handed out by getNextAni.
constexpr const char* kAniBlockReadTag = "Animation_List";
constexpr const char* kAniBlockWrittenTag = "Animation_list";
constexpr int kNodeCharacterArgSize = 8;   // the node, then the character
constexpr int kSignalArgSize = 12;         // and the signal's text
constexpr float kCrowdingRadiusSq = 16.0f; // 4 ft
// Compared with squared distances, which saves a square root: 243 is about 15.6 ft, and the 81
// below is 9 ft.
constexpr float kMarkRadiusSq = 243.0f;    // heroes this near see the node's mark
constexpr float kPromptRadiusSq = 81.0f;   // and this near its context text
constexpr int kPromptMessageType = 1;
constexpr unsigned kMarkColour = 0xFF00FF00u;

// A hook counts when it names a function; the empty name binds to nothing worth calling.
bool hookIsSet(const CEventCommand& event) {
    const int kind = event.getBindKind();
    // An unbound event that has a name still counts, so its call is attempted rather than dropped
    // here.
    return kind == CEventBase::eScript || kind == CEventBase::eNative ||
           (kind == CEventBase::eUnbound && *event.getName() != 0);
}

float distanceSqTo(const CVector& a, const CVector& b) {
    return (a - b).lengthSq();
}

} // namespace

int CAINode::fileVersion = 11;

// The argument size given to each event must match its signature and the block built in
// callWithNodeAndCharacter: 8 bytes for two object words, 12 when a string follows. The default
// filters admit anything that is a CCharacter, whatever its name.
CAINode::CAINode()
    : idleTime(5.0f), heroCanUseMeFlag(0),
      arrivalEvent("void <actor>_onArrival(@CAINode aiNode, @CCharacter triggerActor)", kNodeCharacterArgSize),
      completionEvent("void <actor>_onCompletion(@CAINode aiNode, @CCharacter triggerActor)", kNodeCharacterArgSize),
      enRouteEvent("void <actor>_enRoute(@CAINode aiNode, @CCharacter triggerActor)", kNodeCharacterArgSize),
      animationSignalEvent("void <actor>_animationSignal(@CAINode aiNode, @CCharacter triggerActor, String text)",
                           kSignalArgSize),
      mNodeState(kStateFree), mCoolDownTimer(0.0f), mContextEntry(nullptr), mNextAni(0), numAnis(0) {
    allowedClasses = "CCharacter";
    filterBaseName = "*";
    // -1 means no animation, so getNextAni gives a recognisable answer even before
    // resolveAnimations has run.
    for (int& id : mAnimationIds) {
        id = -1;
    }
}

CAINode::~CAINode() = default;

// Gives null instead of throwing when the allocation fails.
CEntity* CAINode::CreateFunc() {
    return new (std::nothrow) CAINode;
}

bool CAINode::setup(String& error, CStrList& warnings) {
    if (!CActorBase::setup(error, warnings)) {
        return false;
    }
    // Cleared after the base set-up, so that whatever it did to these two flags does not stand.
    actorFlags &= ~(kActorFlag_Draws | kActorFlag_Collidable);
    // One foot on each side, standing on the node's origin: x and z run from -0.5 to 0.5, y from 0
    // to 1.
    setBoundingBox(CBoundingBox3D(CVector(-0.5f, 0.0f, -0.5f), CVector(0.5f, 1.0f, 0.5f)));
    // The first event that fails ends the set-up, with its reason left in error.
    if (!arrivalEvent.setup(error) || !completionEvent.setup(error) || !enRouteEvent.setup(error) ||
        !animationSignalEvent.setup(error)) {
        return false;
    }
    // Reset first, so that a repeated set-up with an emptied or unknown tag does not keep the
    // entry found earlier.
    mContextEntry = nullptr;
    if (!contextDisplayTag.isEmpty()) {
        mContextEntry = KelvoVirtualMachine::findDialogEntryByTag(contextDisplayTag);
        if (!mContextEntry) {
            warnings.addf("%s - Undefined context display tag '%s'", name, static_cast<const char*>(contextDisplayTag));
        }
    }
    return true;
}

void CAINode::onEnabled(bool on) {
    CActorBase::onEnabled(on);
}

// Watches the claimant, then counts the cooling time, then prompts heroes. With this order a node
// that becomes free in this frame can already prompt in the same frame.
void CAINode::process(float dt) {
    // Only a node a character claimed is watched: one put in use otherwise stays so.
    if (mNodeState == kStateInUse && !(mUser == CEntityHandle<CCharacter>())) {
        const CCharacter* user = mUser.get();
        // Comparing the user's own mNode catches a character that still exists but has gone on to
        // another node or to none. The node is freed directly here, without the idle time.
        if (!user || user->mNode != this) {
            mNodeState = kStateFree;
            mUser = CEntityHandle<CCharacter>();
        }
    }
    if (mNodeState == kStateCoolingDown) {
        mCoolDownTimer -= dt;
        // An idleTime of 0 therefore still keeps the node closed until its next process call. The
        // timer is set back to 0 so that no negative remainder stays behind.
        if (mCoolDownTimer <= 0.0f) {
            mCoolDownTimer = 0.0f;
            mNodeState = kStateFree;
        }
    }
    processProximity(dt);
}

// A point 2 ft in front of the node along its facing and 4 ft above its origin, so turning the
// node also turns where a user looks.
CVector CAINode::getLookAtPoint() {
    return pos + bodyMatrix.getBodyZAxisInInertialSpace() * 2.0f + CVector(0.0f, 4.0f, 0.0f);
}

// Checks run from cheap to costly: state, then class and name, then the distance to every other
// character. A null character is refused.
bool CAINode::isAvailable(const CCharacter* character) const {
    if (!character || mNodeState != kStateFree) {
        return false;
    }
    bool classOk = false;
    bool nameOk = false;
    // The hero flag replaces the class and name filters only; a hero is still refused by a node in
    // use, cooling down or crowded.
    if (heroCanUseMeFlag && isHero(character)) {
        classOk = nameOk = true;
    } else {
        classOk = __kav_stricmp(allowedClasses, "*") == 0 || character->isOfType(allowedClasses);
        nameOk = std::strcmp(filterBaseName, "*") == 0 || simplePatternMatch(filterBaseName, character->name, false);
    }
    // Without a game there is no character list to search, so the filters alone decide.
    if (!classOk || !nameOk || !gGameBase) {
        return classOk && nameOk;
    }
    const int count = getCharacterCount();
    for (int i = 0; i < count; ++i) {
        const CActor* other = getCharacter(i);
        // The list is read up to its first empty entry.
        if (!other) {
            break;
        }
        // The asking character is left out, or it would crowd itself out on arrival. The
        // comparison is strict: another character at exactly 4 ft does not block the node, one at
        // 3.9 ft (15.21 squared) does.
        if (other != character && distanceSqTo(other->pos, pos) < kCrowdingRadiusSq) {
            return false;
        }
    }
    return true;
}

// Calling this on a node that is already cooling down restarts the full idle time, or ends it
// early when coolDown is false.
void CAINode::release(bool coolDown) {
    if (mNodeState == kStateInUse) {
        return;
    }
    if (coolDown) {
        mNodeState = kStateCoolingDown;
        mCoolDownTimer = idleTime;
    } else {
        mNodeState = kStateFree;
    }
}

// Does not look at the present state: a second claim simply replaces the first user, so
// availability has to be checked beforehand.
void CAINode::claim(CCharacter* user) {
    mNodeState = kStateInUse;
    mUser = CEntityHandle<CCharacter>(user);
}

void CAINode::giveBack(bool coolDown) {
    // The state must leave in-use before release is called, because release ignores a node in use.
    // Clearing mUser also stops process from watching the former user.
    if (mNodeState == kStateInUse) {
        mNodeState = kStateFree;
        mUser = CEntityHandle<CCharacter>();
    }
    release(coolDown);
}

// Lays out the arguments as the signatures declare them: node in bytes 0 to 3, character in 4 to
// 7, and the string, if there is one, in 8 to 11. A null text selects the 8-byte form.
void CAINode::callWithNodeAndCharacter(const CEventCommand& event, CCharacter* character, const char* text) {
    alignas(4) unsigned char block[kSignalArgSize];
    // Object pointers travel as 32-bit words, whatever the pointer size of the platform.
    const uint32_t words[2] = {addressToWord(this), addressToWord(character)};
    std::memcpy(block, words, sizeof(words));
    if (!text) {
        event.call(block, kNodeCharacterArgSize, nullptr);
        return;
    }
    // The string is built in place inside the block, so it must be constructed before its text is
    // set and released after the call; returning in between would skip the release.
    kelvoStringConstruct(block + 8);
    kelvoStringSetText(block + 8, text);
    event.call(block, kSignalArgSize, nullptr);
    kelvoStringRelease(block + 8);
}

void CAINode::arrivalNotify(CCharacter* character) {
    if (hookIsSet(arrivalEvent)) {
        callWithNodeAndCharacter(arrivalEvent, character, nullptr);
    }
}

void CAINode::completionNotify(CCharacter* character) {
    if (hookIsSet(completionEvent)) {
        callWithNodeAndCharacter(completionEvent, character, nullptr);
    }
}

void CAINode::animationSignalNotify(CCharacter* character, const char* text) {
    // A null text is dropped here, since it would send the two-word block to an event whose
    // signature takes three arguments.
    if (text && hookIsSet(animationSignalEvent)) {
        callWithNodeAndCharacter(animationSignalEvent, character, text);
    }
}

int CAINode::resolveAnimations(const CSkeleton& skeleton) {
    int found = 0;
    for (int i = 0; i < kMaxAnis; ++i) {
        mAnimationIds[i] = -1;
        // The loop ends at the first name the skeleton knows, so the order of the four names is
        // their priority. With names "a", "" and "c", where only "c" exists, the slot takes the
        // identifier of "c".
        for (int j = 0; j < kNamesPerAni && mAnimationIds[i] < 0; ++j) {
            const char* name = animationNames[i][j];
            mAnimationIds[i] = name && *name ? skeleton.findAnimationByName(name) : -1;
        }
        found += mAnimationIds[i] >= 0 ? 1 : 0;
    }
    mNextAni = 0;
    return found;
}

// Slots without an animation are not skipped, so the caller must expect -1. After slot 6 the turn
// goes back to slot 0.
int CAINode::getNextAni() {
    const int id = mAnimationIds[mNextAni];
    mNextAni = (mNextAni + 1) % kMaxAnis;
    return id;
}

// Goes through every hero, not just the nearest, so several heroes in range each cause a prompt
// and a mark.
void CAINode::processProximity(float) {
    if (!heroCanUseMeFlag || !gGameBase) {
        return;
    }
    const int count = getCharacterCount();
    for (int i = 0; i < count; ++i) {
        CActor* a = getCharacter(i);
        if (!a) {
            break;
        }
        if (!isHero(a)) {
            continue;
        }
        const auto* hero = static_cast<const CCharacter*>(a);
        if (!isAvailable(hero)) {
            continue;
        }
        const float d2 = distanceSqTo(hero->pos, pos);
        if (d2 > kMarkRadiusSq) {
            continue;
        }
        // The text needs the shorter distance: a hero 10 ft away (100 squared) gets the mark only,
        // one 9 ft away (81) gets both.
        if (d2 <= kPromptRadiusSq && mContextEntry && gOverlay) {
            gOverlay->displayMessage(EHudMessage(kPromptMessageType), mContextEntry->text, -1.0f);
        }
        if (gEd) {
            gEd->queueSphere(pos + CVector(0.0f, 4.0f, 0.0f), 1.0f, 0, kMarkColour, 1, nullptr);
        }
    }
}

// ---- The animation block -------------------------------------------------------------------------

bool CAINode::readBlockText(const char* tag, CReader& reader, String& error) {
    // The tag is written with a small "l" but looked for with a capital one, so this comparison
    // has to ignore case for saved levels to load.
    if (__kav_stricmp(tag, kAniBlockReadTag) != 0) {
        return CEntity::readBlockText(tag, reader, error);
    }
    // The tag has already arrived as a parameter, so beginBlock is given none.
    if (!reader.beginBlock(nullptr, error) || !reader.read_int("numAnis", &numAnis, error)) {
        return false;
    }
    // All 28 names are read whatever numAnis says, with the same keys and in the same order as
    // writeText produces them; a change to one loop needs the same change in the other.
    for (int i = 0; i < kMaxAnis; ++i) {
        for (int j = 0; j < kNamesPerAni; ++j) {
            char key[32];
            std::snprintf(key, sizeof(key), "animationNames_%d_%d", i, j);
            if (!reader.read_String(key, &animationNames[i][j], error)) {
                return false;
            }
        }
    }
    return reader.endBlock(error);
}

bool CAINode::writeText(CWriter& writer, String& error) {
    if (!CActor::writeText(writer, error)) {
        return false;
    }
    if (!writer.beginBlock(kAniBlockWrittenTag, error) || !writer.write_int("numAnis", &numAnis, error)) {
        return false;
    }
    for (int i = 0; i < kMaxAnis; ++i) {
        for (int j = 0; j < kNamesPerAni; ++j) {
            char key[32];
            std::snprintf(key, sizeof(key), "animationNames_%d_%d", i, j);
            if (!writer.write_String(key, &animationNames[i][j], error)) {
                return false;
            }
        }
    }
    return writer.endBlock(error);
}

// ---- Registration -------------------------------------------------------------------------------

ENTITY_CLASS_RECORD(CAINode, CActor, &CAINode::CreateFunc, &CAINode::fileVersion, 11, int(sizeof(CAINode)));

// Members are found by offset; the actor classes have no virtual bases.
void CAINode::initClass(CEntityClassTypeRegistry* registry) {
    registerDerivedEntityClass(registry, &registryEntry);
    typedef CEntityProperty P;
    typedef CAINode C;
    const int str = int(sizeof(String));
    const int cmd = int(sizeof(CEventCommand));
    // The animation names and numAnis are not listed, because readBlockText and writeText carry
    // them. The count passed below comes from the array, so a new row needs no other change.
    const SPropertyRow rows[] = {
        {P::eDataFloat, "Idle time", "idleTime", ENTITY_MEMBER_OFFSET(C, idleTime), 4},
        {P::eDataString, "Allowed classes", "allowedClasses", ENTITY_MEMBER_OFFSET(C, allowedClasses), str},
        {P::eDataString, "Actor name wildcard", "filterBaseName", ENTITY_MEMBER_OFFSET(C, filterBaseName), str},
        {P::eDataInt, "Hero can use me", "heroCanUseMeFlag", ENTITY_MEMBER_OFFSET(C, heroCanUseMeFlag), 4},
        {P::eDataString, "Context text display", "contextDisplayTag", ENTITY_MEMBER_OFFSET(C, contextDisplayTag), str},
        {P::eDataEventCommand, "Arrival Event", "arrivalEvent", ENTITY_MEMBER_OFFSET(C, arrivalEvent), cmd},
        {P::eDataEventCommand, "Completion Event", "completionEvent", ENTITY_MEMBER_OFFSET(C, completionEvent), cmd},
        {P::eDataEventCommand, "En Route Event", "enRouteEvent", ENTITY_MEMBER_OFFSET(C, enRouteEvent), cmd},
        {P::eDataEventCommand, "Animation Signal Event", "animationSignalEvent",
         ENTITY_MEMBER_OFFSET(C, animationSignalEvent), cmd},
    };
    addPropertyRows(registryEntry, rows, int(sizeof(rows) / sizeof(rows[0])));
}
