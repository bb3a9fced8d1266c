// The start-up registration of the physics objects and the physical actors that bind a body or
// a static geom to a placed object; each class is declared in a file of its own.
#pragma once

// Offers the folder's script groups and entity classes to the start-up registration
// (engine/runtime/class_registration.h).
void registerPhysObjClasses();
