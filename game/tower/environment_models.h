// The environment set's animated models on an actor's own instance.
#pragma once

#include "engine/ground/strings/kstring.h"
#include "engine/ground/strings/strlist.h"
#include "engine/media/anim/deformable_model_instance.h"
#include "game/core/asset_names.h"

// The loaded environment's model of that kind, by name, cached on `model`; false when the set
// has none or it does not cache.
bool takeEnvironmentModel(CDeformableModelInstance& model, EnvironmentAsset::AnimatedModel::EName which, String& error,
                          CStrList& warnings);
