// For tests that draw through the renderer with textures: the back end's table loaded, the
// texture cache started over a scratch disc that holds the white and black textures, and
// both cached, so that drawing code can select them. Tests may then replace back-end slots
// with recorders. Everything is put back when the object goes.
#pragma once

#include "tests/support/file_system_reset.h"
#include "tests/support/temp_disc.h"

class CTextureCacheSetup {
  public:
    explicit CTextureCacheSetup(int slots = 8);
    ~CTextureCacheSetup();
    CTextureCacheSetup(const CTextureCacheSetup&) = delete;
    CTextureCacheSetup& operator=(const CTextureCacheSetup&) = delete;

    // Writes a file on the scratch disc and mounts it again.
    void add(const std::string& discPath, const std::string& bytes);

  private:
    CFileSystemReset mFileSystem;
    CTempDisc mDisc;
    void* mSavedScratch;
};
