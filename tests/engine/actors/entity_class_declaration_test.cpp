// The one way to declare an entity class (entity_class_registry.h): a class declared with it has
// the record and the property rows its hand-written form gave. The spinner's rows are written out
// here as they were before; a stand-in class keeps its name-only record.
#include "engine/actors/actor.h"
#include "engine/actors/entity_class_registry.h"
#include "engine/ground/strings/kstring.h"
#include "engine/objects/physobj/spinner.h"
#include "engine/render/model_instance.h"
#include "engine/render/texture_struct.h"
#include "tests/engine/actors/entity_test_classes.h"

#include <cstddef>
#include <gtest/gtest.h>

// A class that so far only enters its name.
class CNameOnlyActor {
  public:
    // The class has no other members, so the record and the initClass used below come from this
    // macro.
    ENTITY_CLASS_MEMBERS();
};
// CNameOnlyActor has no C++ base class. Its tie to CActor exists only in the record, through the
// base type.
ENTITY_STAND_IN_CLASS(CNameOnlyActor, CActor);

namespace {

// The spinner's record and rows as they were written by hand.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
void addHandWrittenSpinnerRows(CEntityClassType& c) {
    typedef CEntityProperty P;
    typedef CSpinner S;
    const int str = int(sizeof(String));
    c.add(P::eDataInt, "Model Type", "modelType", unsigned(offsetof(S, modelType)), true, 4);
    // For a member held by value the row's size is that of the whole object, so it follows the
    // type if the type changes.
    c.add(P::eDataModelInstance, "Model", "modelInstance", unsigned(offsetof(S, modelInstance)), true,
          int(sizeof(CModelInstance)));
    c.add(P::eDataString, "Spin up sound", "spinUpWavName", unsigned(offsetof(S, spinUpWavName)), true, str);
    c.add(P::eDataString, "Loop sound", "loopWavName", unsigned(offsetof(S, loopWavName)), true, str);
    c.add(P::eDataString, "Spin down sound", "spinDownWavName", unsigned(offsetof(S, spinDownWavName)), true, str);
    c.add(P::eDataInt, "Axis coordinate space", "axisOfRotationType", unsigned(offsetof(S, axisOfRotationType)), true,
          4);
    // Three floats of 4 bytes each.
    c.add(P::eDataVector, "Axis of rotation", "axisOfRotation", unsigned(offsetof(S, axisOfRotation)), true, 12);
    c.add(P::eDataFloat, "RPM", "rpm", unsigned(offsetof(S, rpm)), true, 4);
    c.add(P::eDataFloat, "Spin up time", "spinUpTime", unsigned(offsetof(S, spinUpTime)), true, 4);
    c.add(P::eDataFloat, "Spin down time", "spinDownTime", unsigned(offsetof(S, spinDownTime)), true, 4);
    c.add(P::eDataInt, "Ground Type", "groundType", unsigned(offsetof(S, groundType)), true, 4);
    c.add(P::eDataInt, "Plot in shadow", "plotInShadowFlag", unsigned(offsetof(S, plotInShadowFlag)), true, 4);
    c.add(P::eDataInt, "Collision Type", "collisionType", unsigned(offsetof(S, collisionType)), true, 4);
    c.add(P::eDataInt, "Should emit light ?", "emitLight", unsigned(offsetof(S, emitLight)), true, 4);
    c.add(P::eDataTexture, "Spot texture", "spotTex", unsigned(offsetof(S, spotTex)), true, int(sizeof(textureStruct)));
    c.add(P::eDataFloat, "Spot focal length", "spotFOV", unsigned(offsetof(S, spotFOV)), true, 4);
    c.add(P::eDataInt, "Blend Mode", "blendMode", unsigned(offsetof(S, blendMode)), true, 4);
}
#pragma GCC diagnostic pop

// Compares two records field by field and then row by row, inherited rows included. Row labels
// take no part in it.
void expectSameRecord(const CEntityClassType& declared, const CEntityClassType& written) {
    EXPECT_STREQ(declared.className, written.className);
    EXPECT_EQ(declared.nameHash, written.nameHash);
    EXPECT_EQ(declared.createFunc, written.createFunc);
    // The versions are compared as pointers: both records must refer to the same version variable,
    // not just to equal numbers.
    EXPECT_EQ(declared.fileVersion, written.fileVersion);
    EXPECT_EQ(declared.latestVersion, written.latestVersion);
    EXPECT_EQ(declared.baseType, written.baseType);
    EXPECT_EQ(declared.instanceSize, written.instanceSize);
    EXPECT_EQ(declared.flags, written.flags);
    // Fatal, because the loop takes its limit from one table and indexes both. It leaves only this
    // helper; the calling test goes on.
    ASSERT_EQ(declared.numProperties, written.numProperties);
    for (int i = 0; i < written.numProperties; ++i) {
        const CEntityProperty& a = declared.properties[i];
        const CEntityProperty& b = written.properties[i];
        EXPECT_EQ(a.type, b.type) << b.key;
        EXPECT_STREQ(a.key, b.key);
        EXPECT_EQ(a.keyHash, b.keyHash) << b.key;
        EXPECT_EQ(a.offset, b.offset) << b.key;
        EXPECT_EQ(a.size, b.size) << b.key;
        EXPECT_EQ(a.flags, b.flags) << b.key;
        EXPECT_EQ(a.index, b.index) << b.key;
    }
}

TEST(EntityClassDeclaration, ADeclaredClassHasItsHandWrittenRecordAndRows) {
    // Comes first because CActor's own rows must be in place before a derived record copies them.
    registerTestClasses();
    CSpinner::initClass(&gActorClassRegistry);
    // Built locally and never registered, so it can't be found in the registry or replace the
    // declared record.
    CEntityClassType written("CSpinner", &CSpinner::CreateFunc, &CSpinner::fileVersion, 9, &CActor::registryEntry,
                             int(sizeof(CSpinner)));
    // The inherited rows go in before the spinner's own. A row's index is its place in the table,
    // so the other order would number every row differently.
    written.inheritFromBase();
    addHandWrittenSpinnerRows(written);
    // Without rows of its own the spinner would match on the inherited ones alone, and the
    // comparison would prove little.
    ASSERT_GT(written.numProperties, CActor::registryEntry.numProperties) << "the spinner adds rows of its own";
    expectSameRecord(CSpinner::registryEntry, written);
}

TEST(EntityClassDeclaration, AStandInClassOnlyEntersItsName) {
    registerTestClasses();
    CNameOnlyActor::initClass(&gActorClassRegistry);
    CEntityClassType written("CNameOnlyActor", nullptr, nullptr, 1, &CActor::registryEntry, 0);
    written.inheritFromBase();
    expectSameRecord(CNameOnlyActor::registryEntry, written);
    // The lookup must return the declared record itself, not merely an equal one.
    EXPECT_EQ(gActorClassRegistry.findByClassName("CNameOnlyActor"), &CNameOnlyActor::registryEntry);
}

} // namespace
