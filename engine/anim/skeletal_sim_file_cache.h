// The skeletal-simulation definition cache: cloth and rag-doll definitions by name. Only its
// package handlers' registration exists yet.
#pragma once

class CSkeletalSimFileCache {
  public:
    static void addPackageLoadHandlers();
    static void reset(); // empties the cache (nothing is cached yet)
};
