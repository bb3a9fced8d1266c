// The effects a tower test watches start: an effect of that name written on the level's disc
// (a file without modules) and cached, and the newest running instance of a named effect.
#pragma once

#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/media/effects/effect.h"
#include "engine/media/effects/effect_instance.h"
#include "engine/media/effects/flarion.h"
#include "engine/media/effects/flarion_pool.h"
#include "tests/support/temp_disc.h"
#include "tools/content/effect_writer.h"

#include <strings.h>

// False with the effects manager's error when it does not cache.
inline bool towerCacheTestEffect(CTempDisc& disc, const char* name, String& error) {
    disc.add(effectFilePath(name), writeEffectFile(SEffectFileDesc()));
    disc.mount();
    CStrList warnings;
    return gFlarion->cacheEffect(name, error, warnings);
}

// The used list runs from the newest instance: the first of that effect's name (extension off).
inline CEffectInstance* towerNewestEffect(const char* name) {
    char base[kPathBufferSize];
    if (!flarionBaseName(name, base)) {
        return nullptr;
    }
    for (CEffectInstance* i = effectInstances.getFirst(); i; i = effectInstances.getNext(i)) {
        if (i->mEffect && strcasecmp(static_cast<const char*>(i->mEffect->mEffectName), base) == 0) {
            return i;
        }
    }
    return nullptr;
}
