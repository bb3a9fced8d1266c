// The particle effects an animation's events start: caching a skeleton's animations caches them.
// The effects define this (engine/media/effects/anim_effects.cpp), beside the animations on their floor.
#pragma once

class CStrList;
class String;

// False with the reason when the effect cannot be cached.
bool cacheAnimationEffect(const char* name, String& error, CStrList& messages);
