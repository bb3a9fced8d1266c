// Streamed cinematics and character information as the frame and start-up reach them.
#pragma once

class CInStream;

class CStreamingCinemat {
  public:
    static void packageHandler__cin(int size, const char* name, CInStream& stream);
};

class CCharacterInfoManager {
  public:
    static void packageHandler__cib(int size, const char* name, CInStream& stream);
    static void kill();
};

void processStreamingCinemats(float dt);
void applyStreamingCinemats();
void stopStreamingCinemats();

#include "engine/entity/entity_class_registry.h"

// The cinematic event classes; the level reader's "cinemat-version-list" block resets and sets
// their file versions as it does for actors.
extern CEntityClassTypeRegistry gCinematEventRegistry;
