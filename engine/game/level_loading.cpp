// Level loading: the level file (a structured text under "world") becomes created, named and
// listed actors with their property blocks, heroes, actor groups, level sections (further files
// read into the same level) and cinematics; then the level's packages and set, and the actors'
// set-up.
#include "engine/actors/actor.h"
#include "engine/actors/entity_class_registry.h"
#include "engine/actors/entity_handle.h"
#include "engine/characters/ai/actor_group.h"
#include "engine/characters/character_classes.h"
#include "engine/characters/cinemat.h"
#include "engine/console/console_services.h"
#include "engine/files/archive/file_info.h"
#include "engine/files/archive/package.h"
#include "engine/files/stream/stream_file.h"
#include "engine/files/text/message_table.h"
#include "engine/files/text/reader.h"
#include "engine/game/game_base.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/ground/strings/path_utils.h"
#include "engine/ground/strings/string_utils.h"
#include "engine/ground/strings/strlist.h"
#include "engine/level/portal_set.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Turns a level file into live objects, one tag at a time. loadLevel opens the file and
// loadLevelFromStream runs the loop, handing each tag to the property, block-start or block-end
// reader; an SLevelBlocks record tells them which blocks are open. Actors and cinemats are created
// from their lists and filled from later blocks that find them by name, so the lists must come
// first. A section runs the same loop again with a fresh record but the same level. A failure sets
// the error text and unloads the level. Packages, set and actor set-up work on the names and the
// actor list this leaves.
bool gQuitFlag = false;

// One flag per named block of the level format ("list-of-heros" has none), and the sections
// being read, outermost first, so that a section that lists itself is refused.
struct CGameBase::SLevelBlocks {
    // A flag is raised when its block is entered and lowered at its end. While it is up, the same
    // start tag is no longer taken as the start of that block.
    bool actorVersionList = false;
    bool actorList = false;
    bool actors = false;
    bool actorGroups = false;
    bool selectionSets = false;
    bool sectionList = false;
    bool cinematVersionList = false;
    bool cinematList = false;
    bool cinemats = false;
    int openBlocks = 0; // indentation steps to take back if the parse fails inside blocks
};

namespace {
// Both limits are accepted: 9 and 19 load, 8 and 20 are refused with different messages.
constexpr int kLatestLevelVersion = 19;
constexpr int kOldestLevelVersion = 9;
constexpr int kCreateErrorSize = 1024;

// Section names open in the current parse, outermost first.
const char* theOpenSections[CGameBase::kMaxLevelSections];
// Shared by the nested loads of one level and raised and lowered in pairs by readLevelSection. An
// entry is added only after a name was placed in levelSections, whose limit is the same, so the
// stack stays inside its array.
int theOpenSectionCount = 0;

// Tags are compared without regard to case, so "Actor-List" opens the same block as "actor-list".
bool is(const String& tag, const char* name) {
    return __kav_stricmp(tag, name) == 0;
}

// Reads one class version ("class = version") into the registry's record of that class.
bool readClassVersion(CReader& reader, const String& tag, CEntityClassTypeRegistry& registry, const char* readMessage,
                      const char* tooNewMessage, String& error) {
    int version = 0;
    String why;
    if (!reader.read_int(nullptr, &version, why)) {
        error.printf(readMessage, static_cast<const char*>(tag), static_cast<const char*>(why));
        return false;
    }
    // The number is read before the class is looked up, so the reader has moved past the entry
    // even when the class is unknown and the entry is ignored.
    CEntityClassType* type = registry.findByClassName(tag);
    if (!type) {
        return true; // a class this program no longer has
    }
    // Older versions pass and newer ones fail: with latestVersion at 5, a file's 4 is stored for
    // the class and a 6 stops the load.
    if (version > type->latestVersion) {
        error.printf(tooNewMessage, static_cast<const char*>(tag), version, type->latestVersion);
        return false;
    }
    // A class may have no place for its file version; its entry is then checked but not kept.
    if (type->fileVersion) {
        *type->fileVersion = version;
    }
    return true;
}

// One line of a multi-line value, the line feed consumed; false at the end of the value.
bool readValueLine(CInStream& in, char* line, int capacity) {
    int length = 0;
    int c = in.getChar();
    // Only an end of input before the first character counts as the end of the value. An empty
    // line still returns true with an empty string, and a last line without a line feed is
    // returned too.
    if (c < 0) {
        return false;
    }
    while (c >= 0 && c != '\n') {
        // Characters beyond the buffer are read and dropped, so an overlong line cannot spill into
        // the next one. A capacity of 32 keeps 31 characters. Carriage returns are dropped as
        // well.
        if (c != '\r' && length < capacity - 1) {
            line[length++] = char(c);
        }
        c = in.getChar();
    }
    line[length] = 0;
    return true;
}

// The block of one actor or cinematic, inside "actors" or "cinemats".
bool startItemBlock(CReader& reader, const char* name, String& error) {
    String why;
    if (!reader.beginBlock(nullptr, why)) {
        error.printf("Failed to start block (%s). %s", name, static_cast<const char*>(why));
        return false;
    }
    return true;
}

bool endItemBlock(CReader& reader, const char* name, String& error) {
    String why;
    if (!reader.endBlock(why)) {
        error.printf("Failed at end block (%s). %s", name, static_cast<const char*>(why));
        return false;
    }
    return true;
}

// Entering a block adds one step of debug indentation and one to openBlocks together, and
// readLevelBlockEnd takes both back. If beginBlock fails neither has changed, so the clean-up
// after a failed load takes back the right number of steps.
bool enterBlock(CReader& reader, const String& tag, const char* line, int& openBlocks, String& error) {
    String why;
    if (!reader.beginBlock(nullptr, why)) {
        error.printf("Failed to start block (%s). %s", static_cast<const char*>(tag), static_cast<const char*>(why));
        return false;
    }
    debugPrintf("%s", line);
    debugPrintIndent(1);
    ++openBlocks;
    return true;
}
} // namespace

// ---- Loading a level ----------------------------------------------------------------------------

bool CGameBase::loadLevel(const char* name, String& error) {
    // The former level goes first, because the load fills the same actor list, section table and
    // cinemat table.
    unloadLevel();
    char base[kPathBufferSize];
    splitFilename(name, nullptr, nullptr, base, nullptr);
    // Only the base part of the name is kept, cut to 63 characters. loadLevelPackages later builds
    // the level's package names from it.
    std::snprintf(mLevelName, sizeof(mLevelName), "%.63s", base);
    debugPrintf("Loading level .... \n");
    debugPrintIndent(1);
    // Actors take their section number from this count, so it must be back at 0 before the first
    // one is read.
    mLevelSectionCount = 0;
    CInStreamFile file;
    if (!file.open("world", name, eFileModeBinary)) {
        error.printf("Can't open world\\%s", name);
        debugPrintIndent(-1);
        // The name is already set and the indentation raised at this point, so both are undone
        // before leaving.
        unloadLevel();
        return false;
    }
    const unsigned start = getTime();
    // No unload is needed here on failure, since loadLevelFromStream has already done it before it
    // returns false.
    const bool loaded = loadLevelFromStream(file, error);
    file.close();
    const float seconds = float(getTime() - start) / float(kFrameTicksPerSecond);
    // Times that round to zero ticks are not reported.
    if (seconds > 0.0f) {
        debugPrintf("Time to load level '%s': %.2fs\n", name, seconds);
    }
    debugPrintIndent(-1);
    return loaded;
}

bool CGameBase::loadLevelFromStream(CInStream& in, String& error) {
    CReader reader(in);
    SLevelBlocks inside;
    String tag;
    for (;;) {
        // Runs once per tag, in section files as well, so a long load keeps calling back.
        loadingTickCallback();
        // This only tells the kind and the tag. The chosen reader must then consume the item
        // through the same CReader, or the loop would meet it again.
        const int kind = reader.peek(tag, error);
        bool ok;
        if (kind == eReaderEndOfFile && inside.openBlocks > 0) {
            // A file cut short at a line's end reads cleanly up to its last line: a level whose
            // blocks never close lost what followed, and must not load as if it were whole.
            error.printf("Unexpected end of file inside %d open block%s", inside.openBlocks,
                         inside.openBlocks == 1 ? "" : "s");
            ok = false;
        } else if (kind == eReaderEndOfFile) {
            // Success leaves the error text empty, whatever the calls before it wrote there. A
            // section file that ends here returns to the file that listed it, which then goes on.
            error = "";
            return true;
        } else if (kind == eReaderProperty) {
            ok = readLevelProperty(reader, tag, inside, error);
        } else if (kind == eReaderBlockStart) {
            ok = readLevelBlockStart(reader, tag, inside, error);
        } else if (kind == eReaderBlockEnd) {
            ok = readLevelBlockEnd(reader, tag, inside, error);
        } else {
            ok = false; // the reader's own message is in `error`
        }
        if (!ok) {
            // Takes back only the steps of this file's open blocks. When a section fails, the loop
            // of the listing file fails in turn and comes here too, so unloadLevel must bear being
            // called again on an emptied level.
            debugPrintIndent(-inside.openBlocks);
            unloadLevel();
            return false;
        }
    }
}

// ---- Properties --------------------------------------------------------------------------------

bool CGameBase::readLevelProperty(CReader& reader, const String& tag, SLevelBlocks& inside, String& error) {
    String why;
    const char* name = tag;
    // This tag and the next three are recognised before the open blocks are looked at, so an entry
    // in a list cannot use one of them as its name.
    if (is(tag, "version")) {
        int version = 0;
        if (!reader.read_int(nullptr, &version, why)) {
            error.printf("Failed to read level version number. %s", static_cast<const char*>(why));
            return false;
        }
        if (version > kLatestLevelVersion) {
            error.printf("Invalid level version number: %d, current version is %d.(You probably have an old .exe)",
                         version, kLatestLevelVersion);
            return false;
        }
        if (version < kOldestLevelVersion) {
            error.printf("This level uses level version %d, which we don't support anymore!.", version);
            return false;
        }
        // The description starts out as the level's name, so it depends on loadLevel having set
        // mLevelName before the stream is read.
        std::snprintf(mLevelDescription, sizeof(mLevelDescription), "%s", mLevelName);
        return true;
    }
    if (is(tag, "set-filename")) {
        if (!reader.read_cstring(nullptr, mSetName, sizeof(mSetName), why)) {
            error.printf("Failed to read set-filename. %s", static_cast<const char*>(why));
            return false;
        }
        return true;
    }
    // Both kinds are passed over unread; the tag is looked at again only to choose the message.
    if (is(tag, "Dependencies") || is(tag, "Kelvo-Includes")) {
        if (!reader.skip(why)) {
            error.printf(is(tag, "Dependencies") ? "Failed to skip dependencies block. %s"
                                                 : "Failed to skip kelvo-includes block. %s",
                         static_cast<const char*>(why));
            return false;
        }
        return true;
    }
    // From here on the open block decides what a tag means: the same word may be a class name, an
    // actor or a group. The tests run in a fixed order and the first raised flag takes the entry.
    if (inside.actorVersionList) {
        return readClassVersion(reader, tag, gActorClassRegistry, "Failed to read actor version for actor (%s). %s",
                                "Actor type %s is saved in level in format version %d, but the latest version this "
                                ".EXE supports is %d!",
                                error);
    }
    if (inside.actorList) {
        // The name and its terminator must fit the actor's 32 characters: a name of exactly 32
        // would be cut and could collide with another, and its block would never be found.
        const int length = int(std::strlen(name));
        if (length >= CActorBase::kNameLength) {
            error.printf("Actor name-length (%s) too long expected %d found %d characters. %s", name,
                         CActorBase::kNameLength, length, static_cast<const char*>(why));
            return false;
        }
        char className[kReaderLineSize];
        if (!reader.read_cstring(nullptr, className, sizeof(className), why)) {
            error.printf("Failed to read actor-list type for actor %s. %s", name, static_cast<const char*>(why));
            return false;
        }
        char createError[kCreateErrorSize];
        // The buffer goes into the error message on failure, so it must hold a valid string even
        // if the creation wrote none.
        createError[0] = 0;
        CActor* actor = createActorOfType(className, createError, sizeof(createError));
        if (!actor) {
            error.printf("Can't create actor of (%s) class type. %s", className, createError);
            return false;
        }
        // The length check above leaves at most 31 characters, so the copy with its terminator
        // fits in 32 bytes.
        std::memcpy(actor->name, name, size_t(length) + 1);
        // This is the number of sections started so far: 0 for actors listed before the first
        // section, 1 for those in the first section's own list.
        actor->levelSection = mLevelSectionCount;
        addActorToList(actor); // names a nameless actor first
        return true;
    }
    if (inside.sectionList) {
        return readLevelSection(tag, reader, error);
    }
    // The hero list has no flag, so its entries are known by their prefix. The test stands after
    // the one for the actor list, where a name such as "hero_guard" is an ordinary actor.
    if (__kav_strnicmp(name, "hero_", 5) == 0) {
        CEntityHandle<CActor> hero;
        if (!reader.read_HActor(nullptr, &hero, why)) {
            error.printf("Failed to read hero's tag (%s). %s", name, static_cast<const char*>(why));
            return false;
        }
        // The number follows the five characters of the prefix: "hero_1" gives 1. atoi gives 0
        // when no digits follow. Entries with other indices are read, so that the reader moves on,
        // and then ignored.
        const int index = std::atoi(name + 5);
        if (index == 0 || index == 1) {
            setHero(hero.get(), index);
        }
        return true;
    }
    if (inside.actorGroups) {
        // As for actors: the group's name and its terminator must fit 32 characters.
        if (int(std::strlen(name)) >= CActorGroup::kNameLength) {
            error.printf("Actor group name length is too long. %d characters allowed.", CActorGroup::kNameLength);
            return false;
        }
        CActorGroup& group = mActorGroups.add();
        std::snprintf(group.mName, sizeof(group.mName), "%s", name);
        group.mSection = mLevelSectionCount;
        CInStream* value = reader.beginProperty(why);
        if (!value) {
            error.printf("Failed to read actor group (%s). %s", name, static_cast<const char*>(why));
            return false;
        }
        char line[CActorBase::kNameLength];
        // Members are looked up among the actors already created, so the actor list has to stand
        // before the groups that use it.
        while (readValueLine(*value, line, sizeof(line))) {
            CActor* member = findActorByName(line);
            if (!member) {
                break; // the first unknown name ends the group's list
            }
            group.add(member);
        }
        // Closes the value wherever the loop stopped, whether at the end of the lines or at an
        // unknown name with lines still unread.
        if (!reader.endProperty(why)) {
            error.printf("Failed to read actor group (%s). %s", name, static_cast<const char*>(why));
            return false;
        }
        return true;
    }
    if (inside.selectionSets) {
        if (!reader.skip(why)) {
            error.printf("Failed to skip selection sets block. %s", static_cast<const char*>(why));
            return false;
        }
        return true;
    }
    if (inside.cinematVersionList) {
        return readClassVersion(reader, tag, *gCinematEventRegistry, "Failed to read event version for actor (%s). %s",
                                "Event type %s is saved in level in format version %d, but the latest version this "
                                ".EXE supports is %d!",
                                error);
    }
    if (inside.cinematList) {
        char cinematName[CCinemat::kNameLength];
        if (!reader.read_cstring("cinemat", cinematName, sizeof(cinematName), why)) {
            error.printf("Failed reading cinemats list. %s", static_cast<const char*>(why));
            return false;
        }
        // The table is checked before the object is created, so a refused cinemat leaves nothing
        // to free.
        if (mCinematCount >= kMaxCinemats) {
            error = "Too many cinemats";
            return false;
        }
        CCinemat* cinemat = new CCinemat;
        if (!cinemat) {
            error = "Out of Memory creating cinemats";
            return false;
        }
        // Copies the whole buffer and not just the text, so mName must hold at least
        // CCinemat::kNameLength bytes.
        std::memcpy(cinemat->mName, cinematName, sizeof(cinematName));
        mCinemats[mCinematCount++] = cinemat;
        return true;
    }
    // Loose properties directly under "cinemats" are skipped; the content comes from the named
    // blocks, which readLevelBlockStart handles.
    if (inside.cinemats) {
        if (!reader.skip(why)) {
            error.printf("Failed to skip cinemats block. %s", static_cast<const char*>(why));
            return false;
        }
        return true;
    }
    // An unknown tag ends the load instead of being skipped, so a new kind of property needs its
    // own branch above.
    error.printf("Unrecognized property-tag (%s)", name);
    return false;
}

bool CGameBase::readLevelSection(const String& tag, CReader& reader, String& error) {
    char section[kReaderLineSize];
    String why;
    if (!reader.read_cstring(nullptr, section, sizeof(section), why)) {
        error.printf("Failed to read section-list for section %s.", static_cast<const char*>(tag));
        return false;
    }
    // Cuts the name to 63 characters before it is compared or stored, so what reaches
    // levelSections is at most 64 bytes with its terminator.
    section[63] = 0;
    // The section table has 16 names, and a section read while it is being read would never
    // end: both are refused instead of writing past the table or recursing.
    if (mLevelSectionCount >= kMaxLevelSections) {
        error.printf("Too many level sections (max is %d): can't load section %s", kMaxLevelSections, section);
        return false;
    }
    // Compares only with the chain of sections still being read. If A lists B and B lists A, the
    // second A is refused; a section that has already finished is no longer in the chain.
    for (int i = 0; i < theOpenSectionCount; ++i) {
        if (__kav_stricmp(theOpenSections[i], section) == 0) {
            error.printf("Level section %s lists itself", section);
            return false;
        }
    }
    std::memcpy(levelSections[mLevelSectionCount], section, std::strlen(section) + 1);
    // The index is kept in a local because sections inside this one raise the count further while
    // it loads.
    const int index = mLevelSectionCount++;
    debugPrintf("*** Recursive load here for %s,%s\n", static_cast<const char*>(tag), section);
    // The eight extra bytes leave room for ".sec" behind the longest name the line buffer can
    // hold.
    char fileName[kReaderLineSize + 8];
    std::snprintf(fileName, sizeof(fileName), "%s.sec", section);
    CInStreamFile file;
    if (!file.open("world", fileName, eFileModeBinary)) {
        error.printf("Can't open section\\%s", fileName);
        return false;
    }
    // Pushed only after the file has opened, so the early returns above need no clean-up, and
    // popped below whether the load succeeds or fails.
    theOpenSections[theOpenSectionCount++] = levelSections[index];
    // The nested call starts with no block open, so a section file must open its own lists; blocks
    // of the listing file do not carry over.
    const bool loaded = loadLevelFromStream(file, error);
    --theOpenSectionCount;
    file.close();
    return loaded;
}

// ---- Blocks -------------------------------------------------------------------------------------

bool CGameBase::readLevelBlockStart(CReader& reader, const String& tag, SLevelBlocks& inside, String& error) {
    const char* name = tag;
    String why;
    if (is(tag, "actor-version-list") && !inside.actorVersionList) {
        inside.actorVersionList = enterBlock(reader, tag, "Loading actor version list ...\n", inside.openBlocks, error);
        if (inside.actorVersionList) {
            // Called once the block is open but before its first entry, so the versions that
            // readClassVersion stores come afterwards and are the ones that remain.
            gActorClassRegistry.goOriginalFileVersions();
        }
        return inside.actorVersionList;
    }
    if (is(tag, "actor-list") && !inside.actorList) {
        return inside.actorList = enterBlock(reader, tag, "Loading actor list ...\n", inside.openBlocks, error);
    }
    if (is(tag, "actors") && !inside.actors) {
        return inside.actors = enterBlock(reader, tag, "Loading actors  ...\n", inside.openBlocks, error);
    }
    // Inside "actors" a block's tag is an actor's name. This test therefore stands before the
    // remaining block names, which would otherwise claim an actor that shares one of them.
    if (inside.actors) {
        if (!startItemBlock(reader, name, error)) {
            return false;
        }
        CActor* actor = findActorByName(name);
        if (!actor) {
            error.printf("Failed to find actor by name (%s)", name);
            return false;
        }
        // The actor reads its own content from the shared reader and must stop at the end of its
        // block, which endItemBlock then closes. The main loop sees no tag of a block handled
        // here.
        if (!actor->readText(reader, why)) {
            error.printf("Failed to read actor (%s). %s", actor->name, static_cast<const char*>(why));
            return false;
        }
        return endItemBlock(reader, name, error);
    }
    // No flag is raised for this block, but enterBlock still counts it, so a file that ends inside
    // it is refused like the others.
    if (is(tag, "list-of-heros")) {
        return enterBlock(reader, tag, "Loading list of heros ...\n", inside.openBlocks, error);
    }
    if (is(tag, "actor-groups") && !inside.actorGroups) {
        return inside.actorGroups = enterBlock(reader, tag, "Loading actor groups ...\n", inside.openBlocks, error);
    }
    if (is(tag, "selection-sets-for-editor-only") && !inside.selectionSets) {
        return inside.selectionSets = enterBlock(reader, tag, "Loading selection sets ...\n", inside.openBlocks, error);
    }
    if (is(tag, "section-list") && !inside.sectionList) {
        return inside.sectionList = enterBlock(reader, tag, "Loading section list ...\n", inside.openBlocks, error);
    }
    if (is(tag, "cinemat-version-list") && !inside.cinematVersionList) {
        inside.cinematVersionList =
            enterBlock(reader, tag, "Loading cinemat version list ...\n", inside.openBlocks, error);
        if (inside.cinematVersionList) {
            // The cinemat events have a registry of their own, prepared here just as the actor
            // classes are above.
            gCinematEventRegistry->goOriginalFileVersions();
        }
        return inside.cinematVersionList;
    }
    if (is(tag, "cinemat-list") && !inside.cinematList) {
        return inside.cinematList = enterBlock(reader, tag, "Loading cinemat list ...\n", inside.openBlocks, error);
    }
    if (is(tag, "cinemats") && !inside.cinemats) {
        return inside.cinemats = enterBlock(reader, tag, "Loading cinemats ...\n", inside.openBlocks, error);
    }
    if (inside.cinemats) {
        // A start that cannot be read ends the load: the reader would stand in the wrong place.
        if (!startItemBlock(reader, name, error)) {
            return false;
        }
        CCinemat* cinemat = nullptr;
        for (int i = 0; i < mCinematCount && !cinemat; ++i) {
            // Unlike the tags, cinemat names are compared with regard to case: "Intro" in the list
            // is not found by a block called "intro".
            if (std::strcmp(mCinemats[i]->mName, name) == 0) {
                cinemat = mCinemats[i];
            }
        }
        if (!cinemat) {
            error.printf("Failed to find cinemat by name (%s)", name);
            return false;
        }
        if (!cinemat->readText(reader, why)) {
            error.printf("Failed to read cinemat (%s). %s", name, static_cast<const char*>(why));
            return false;
        }
        return endItemBlock(reader, name, error);
    }
    error.printf("Unrecognized block-start tag (%s)", name);
    return false;
}

bool CGameBase::readLevelBlockEnd(CReader& reader, const String& tag, SLevelBlocks& inside, String& error) {
    bool* flag = nullptr;
    bool heros = false;
    // An end tag must name a block whose flag is up, so a stray or misspelled end is an error
    // rather than a silent change of state.
    if (inside.actorVersionList && is(tag, "actor-version-list")) {
        flag = &inside.actorVersionList;
    } else if (inside.actorList && is(tag, "actor-list")) {
        flag = &inside.actorList;
    } else if (inside.actors && is(tag, "actors")) {
        flag = &inside.actors;
    } else if (is(tag, "list-of-heros")) {
        // With no flag to test, this end is accepted by its name alone, and the reader's endBlock
        // is left to judge whether it fits.
        heros = true;
    } else if (inside.actorGroups && is(tag, "actor-groups")) {
        flag = &inside.actorGroups;
    } else if (inside.sectionList && is(tag, "section-list")) {
        flag = &inside.sectionList;
    } else if (inside.selectionSets && is(tag, "selection-sets-for-editor-only")) {
        flag = &inside.selectionSets;
    } else if (inside.cinemats && is(tag, "cinemats")) {
        flag = &inside.cinemats;
    } else if (inside.cinematVersionList && is(tag, "cinemat-version-list")) {
        flag = &inside.cinematVersionList;
    } else if (inside.cinematList && is(tag, "cinemat-list")) {
        flag = &inside.cinematList;
    }
    if (!flag && !heros) {
        error.printf("Unrecognized block-end tag (%s)", static_cast<const char*>(tag));
        return false;
    }
    String why;
    // The reader must close the block before the flag and the count change. If it fails,
    // openBlocks still includes this block and the caller takes back its indentation.
    if (!reader.endBlock(why)) {
        error.printf("Failed to end block (%s). %s", static_cast<const char*>(tag), static_cast<const char*>(why));
        return false;
    }
    if (flag) {
        *flag = false;
    }
    debugPrintIndent(-1);
    --inside.openBlocks;
    return true;
}

// ---- Packages, set and actors ---------------------------------------------------------------------

void CGameBase::loadLevelPackages() {
    // With the staging area in use no package is loaded at all, the common ones included.
    if (gUseStagingArea) {
        return;
    }
    char base[kPathBufferSize];
    splitFilename(mLevelName, nullptr, nullptr, base, nullptr);
    char package[kPathBufferSize];
    // Both stop flags are looked at again before each step, so a request to quit is obeyed between
    // packages. For a level named "harbour" the order is common, localized common, localized
    // harbour, then plain harbour.
    for (int step = 0; step < 4 && !gtfoCalled && !gQuitFlag; ++step) {
        switch (step) {
        case 0:
            getPackageName("common", package);
            break;
        case 1:
            getLocalizedPackageName("common", package);
            break;
        case 2:
            getLocalizedPackageName(base, package);
            break;
        default:
            getPackageName(base, package);
            break;
        }
        // Each of the four is optional: a level goes on without the ones its disc lacks.
        loadOptionalPackage(package);
    }
}

bool CGameBase::loadSet(String& error, CStrList& warnings) {
    // The level may name the set bare or by its ".pst" identity; either, in any case, is the
    // loaded set, which is only reset.
    if (gPortalSet->isLoaded() && (__kav_stricmp(gPortalSet->getName(), mSetName) == 0 ||
                                   __kav_stricmp(gPortalSet->mSetFileName, mSetName) == 0)) {
        // Keeps the loaded set when the next level uses the same one. This path leaves the error
        // and the warnings untouched.
        gPortalSet->resetState();
        return true;
    }
    // The name comes from the level's "set-filename" property, so the level file has to be read
    // before this is called.
    return gPortalSet->load(mSetName, error, warnings);
}

bool CGameBase::setupActors(CStrList& errors, CStrList& warnings) {
    debugPrintf("CGameBase::setupActors {\n");
    debugPrintIndent(1);
    updateLevelIndicator(messageLookup("Setting up actors"));
    bool allSetUp = true;
    // The next pointer is read after the set-up, so an actor must stay alive and linked while it
    // is set up. Actors added behind it during the walk are reached as well.
    for (CActor* actor = mActorListHead; actor; actor = actor->nextInList) {
        String error;
        CStrList actorWarnings;
        const bool ok = actor->setupGracefully(error, actorWarnings);
        loadingTickCallback();
        // Warnings are copied before the result is looked at, so those of a failing actor are kept
        // too.
        for (int i = 0; i < actorWarnings.count(); ++i) {
            warnings.addf("Actor '%s': %s", actor->name, actorWarnings.get(i));
        }
        if (!ok) {
            errors.addf("Actor '%s': %s", actor->name, static_cast<const char*>(error));
            // A failed actor is taken out of the BSP but not off the list, and the walk goes on,
            // so one call gathers the errors of every actor that failed.
            actor->removeFromBsp();
            allSetUp = false;
        }
    }
    debugPrintIndent(-1);
    debugPrintf("} CGameBase::setupActors\n");
    return allSetUp;
}

// Cinemats get no work at this stage: the call reports success and leaves both lists as they were.
// Their content was already read by readLevelBlockStart.
bool CGameBase::setupCinemats(CStrList&, CStrList&) {
    debugPrintf("CGameBase::setupCinemats {\n");
    debugPrintf("} CGameBase::setupCinemats\n");
    return true;
}
