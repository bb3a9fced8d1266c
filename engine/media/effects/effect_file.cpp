// The effect binary as a whole, and the preparation of a loaded effect: render groups, module
// caching and the count of code inputs (see effect.h).
#include "engine/files/archive/asset_dependency_list.h"
#include "engine/files/stream/little_endian_read.h"
#include "engine/ground/diagnostics/debug_print.h"
#include "engine/ground/diagnostics/fatal.h"
#include "engine/media/effects/effect.h"
#include "engine/media/effects/effect_variable.h"

// Loads an effect binary and then prepares the result for use. Loading runs strictly in file order
// and creates the objects of each list before reading their bodies, so a body can refer to a later
// entry. Data that ends early gives false with a reason, while invalid versions, counts and types
// stop the program. cache() belongs after a successful load, because it derives the render groups
// and the code input count from the loaded modules and variables. This short form discards the
// reason.
bool CEffect::loadBinary(CInStream& stream) {
    String error;
    return loadBinary(stream, error);
}

// Expects a freshly constructed effect, since the lists are appended to and never reset. After
// false, whatever was created stays in them for the destructor to delete.
bool CEffect::loadBinary(CInStream& stream, String& error) {
    int32_t version = 0;
    if (!readLittleEndianInt(stream, &version)) {
        error = "The effect file ends inside its version";
        return false;
    }
    if (version != kCurrentFlarionBinaryVersion) {
        GTFO("Invalid effect version %d.  Current version is %d.", version, kCurrentFlarionBinaryVersion);
    }
    skipAssetBuildDependencyList(stream);
    int32_t variableCount = 0;
    if (!readLittleEndianFloat(stream, &mDefaultDuration) || !readLittleEndianFloat(stream, &mSortBias) ||
        !readLittleEndianInt(stream, &variableCount)) {
        error = "The effect file ends inside its header";
        return false;
    }
    for (int32_t i = 0; i < variableCount; ++i) {
        int32_t type = 0;
        if (!readLittleEndianInt(stream, &type)) {
            error = "The effect file ends inside its variable types";
            return false;
        }
        // The list is complete before the first body is read, so with three variables, variable 0
        // may refer to variable 2 without failing the range test in readVariableReference.
        mVariables.add(createNewVariable(EFlarionVariableType(type)));
    }
    for (int i = 0; i < mVariables.mCount; ++i) {
        if (!mVariables[i]->loadBinary(stream)) {
            error.printf("The effect file ends inside variable %d", i);
            return false;
        }
    }
    if (!mFrames.loadBinary(stream)) {
        error = "The effect file ends inside its reference frames";
        return false;
    }

    int32_t moduleCount = 0;
    if (!readLittleEndianInt(stream, &moduleCount)) {
        error = "The effect file ends inside its module count";
        return false;
    }
    // The modules land in a fixed list, and each body is read through its module: a longer list
    // would write past it, and a type that creates nothing would leave a body without a reader.
    if (moduleCount < 0 || moduleCount > kMaxModules) {
        GTFO("Invalid effect module count %d.  The most is %d.", moduleCount, kMaxModules);
    }
    for (int32_t i = 0; i < moduleCount; ++i) {
        int32_t type = 0;
        if (!readLittleEndianInt(stream, &type)) {
            error = "The effect file ends inside its module types";
            return false;
        }
        CFlarionModule* module = createNewModule(EFlarionModuleType(type));
        if (!module) {
            GTFO("Invalid effect module type %d (module %d).  Types run from %d to %d.", type, i,
                 int(eFlarionModule_ParticleSystem), int(eFlarionModule_ConeShape));
        }
        // The count grows with each stored module, so if the type list ends early the destructor
        // visits only entries that exist.
        mModules[mModuleCount++] = module;
    }
    for (int i = 0; i < mModuleCount; ++i) {
        mModules[i]->mIndex = i;
        if (!mModules[i]->loadBinary(stream)) {
            error.printf("The effect file ends inside module %d", i);
            return false;
        }
    }
    // The qualified call reads just the module-base block; an unqualified one would re-enter the
    // effect's own override. By now the modules its child list names exist.
    const bool complete = CFlarionModule::loadBinary(stream);
    // Assigned after the base block, so it replaces any frame that read has set.
    mFrame = mFrames.getFrame(0);
    if (!complete) {
        error = "The effect file ends inside the effect's own block";
        return false;
    }
    return checkModuleTree(error);
}

// Render keys and module flags are read before the modules' own caching runs, so they must be
// final once loading ends.
void CEffect::cache() {
    calculateRenderOrder();
    CFlarionModule::cache();
    // Starts from zero, not from the -1 of an uncached effect, so a repeated call does not add up.
    mCodeInputCount = 0;
    for (int i = 0; i < mVariables.mCount; ++i) {
        if (isFlarionCodeInputType(mVariables[i]->mType)) {
            ++mCodeInputCount;
        }
    }
    mIsCached = true;
}

// Sorts the renderers by insertion and cuts the result into runs of equal keys. If modules 1, 3
// and 4 have keys 5, 2 and 5, the sorted order is 3, 1, 4 and the groups are {3} and {1, 4}.
void CEffect::calculateRenderOrder() {
    // (index, key) of the renderers, sorted by key with module order kept among equal keys.
    int32_t index[kMaxModules];
    int32_t key[kMaxModules];
    int count = 0;
    for (int i = 0; i < mModuleCount; ++i) {
        if (!(mModules[i]->mModuleFlags & kFlarionModuleFlag_Renderer)) {
            continue;
        }
        int at = count++;
        // The strict comparison keeps modules of equal key in file order; with >= they would come
        // out reversed.
        while (at > 0 && key[at - 1] > mModules[i]->mRenderKey) {
            index[at] = index[at - 1];
            key[at] = key[at - 1];
            --at;
        }
        index[at] = i;
        key[at] = mModules[i]->mRenderKey;
    }

    int groups = 0;
    for (int p = 0; p < count; ++p) {
        // A group does not store its key, so it is taken from the group's first module, which is
        // present from the moment the group is opened.
        if (groups > 0 && key[p] == mModules[mRenderGroups[groups - 1].mModules[0]]->mRenderKey) {
            SRenderGroup& group = mRenderGroups[groups - 1];
            // A seventeenth renderer of one key is left out and does not open a second group;
            // later keys are still handled.
            if (group.mCount >= SRenderGroup::kMaxModules) {
                debugPrintf("Too many modules in render group\n");
                continue;
            }
            group.mModules[group.mCount++] = index[p];
            continue;
        }
        // Keys ascend, so the renderers dropped here are those with the highest keys.
        if (groups == kMaxRenderGroups) {
            debugPrintf("Too many render groups\n");
            break;
        }
        SRenderGroup& group = mRenderGroups[groups++];
        group.mModules[0] = index[p];
        group.mCount = 1;
    }
    // With no renderers, group 0 gets the mark. When all 16 groups are used there is no mark, so a
    // reader must also stop at kMaxRenderGroups.
    if (groups < kMaxRenderGroups) {
        mRenderGroups[groups].mCount = -1;
    }
}
