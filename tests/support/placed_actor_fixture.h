// An actor of a registered class, made by its class name, named and put in the game's actor
// list as a level would place it; a class that cannot be made fails the test and gives null.
#pragma once

class CActor;

CActor* placeActorByClassName(const char* className, const char* name);
