// Class records of the entity tests' classes (see entity_test_classes.h).
#include "tests/engine/actors/entity_test_classes.h"

// Defines the static class records that registerTestClasses and the classes' own initClass
// functions hand to the registry; all three name CActor's record as their base, while
// CTestNoMemory's factory returns null and its record gives size 0.
CEntityClassType CTestProp::registryEntry("CTestProp", CTestProp::CreateFunc, nullptr, 1, &CActor::registryEntry,
                                          int(sizeof(CTestProp)));
CEntityClassType CTestFailingActor::registryEntry("CTestFailingActor", CTestFailingActor::CreateFunc, nullptr, 1,
                                                  &CActor::registryEntry, int(sizeof(CTestFailingActor)));
CEntityClassType CTestNoMemory::registryEntry("CTestNoMemory", CTestNoMemory::CreateFunc, nullptr, 1,
                                              &CActor::registryEntry, 0);
