// The model cache: models by name, loaded from files or package chunks and released when no
// longer used. Only its start, stop and chunk handlers exist yet; they do nothing until models
// are built.
#pragma once

class CInStream;
class CModel;

class CModelCache {
  public:
    static void init();
    static void kill();
    static void packageHandler__smf(int size, const char* name, CInStream& stream);
    static void packageHandler__ssmf(int size, const char* name, CInStream& stream);
    // Frees the models nothing uses; `list` also lists those still in use.
    static void removeUnused(bool list);
    // Gives back one reference to a cached model (nothing is cached yet).
    static void removeReference(CModel* model);
};
