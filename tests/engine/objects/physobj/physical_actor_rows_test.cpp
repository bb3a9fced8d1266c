// The property rows of the physical actors: keys and types in level-file order after the actor
// base's rows, and every class's properties written as level text and read back unchanged.
#include "engine/actors/entity_class_registry.h"
#include "engine/objects/physobj/box_actor.h"
#include "engine/objects/physobj/box_test.h"
#include "engine/objects/physobj/conveyor_belt.h"
#include "engine/objects/physobj/joint_actors.h"
#include "engine/objects/physobj/platform.h"
#include "engine/objects/physobj/spinner.h"
#include "tests/support/physical_actor_fixture.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Pins the property tables of the physical actor classes in two ways. The first test compares each
// listed class's own rows, by position, key and type, with an expected list that starts where the
// base actor's rows end. The second changes one property through level text, writes the actor out,
// reads that text into a second actor and expects the same text again. A row that is added,
// dropped, moved or retyped in one of these classes therefore has to be changed in the first
// test's table as well.
typedef CEntityProperty P;
// One expected row: the key as level text spells it, and the type its value is read as.
struct SRow {
    const char* key;
    P::EDataType type;
};

class PhysicalActorRowsTest : public PhysicalActorTest {};

TEST_F(PhysicalActorRowsTest, RowsFollowTheActorBaseInFileOrder) {
    // Order matters here, because the loop below compares by position: two rows swapped in a class
    // fail at both places. Types are listed beside the keys because one key can differ between
    // classes; castShadows is an int in CBoxActor and a bool in CBoxTest.
    const struct {
        CEntityClassType* type;
        std::vector<SRow> rows;
    } classes[] = {
        {&CBoxActor::registryEntry,
         {{"CBoxActor_CRPC_warpTo", P::eDataRPC},
          {"modelInstance", P::eDataModelInstance},
          {"isHeavy", P::eDataInt},
          {"castShadows", P::eDataInt},
          {"simMaterial", P::eDataInt},
          {"activeFlag", P::eDataInt},
          {"weightLBS", P::eDataFloat},
          {"groundType", P::eDataInt},
          {"geomType", P::eDataInt},
          {"anchorType", P::eDataInt},
          {"bAnchorPos", P::eDataVector},
          {"hAnchorActor", P::eDataActorHandle},
          {"anchorJointData.type", P::eDataInt},
          {"anchorJointData.axis", P::eDataVector},
          {"anchorJointData.loStop", P::eDataFloat},
          {"anchorJointData.hiStop", P::eDataFloat},
          {"anchorJointData.stopERP", P::eDataFloat},
          {"anchorJointData.stopCFM", P::eDataFloat},
          {"buoyData.enabled", P::eDataInt},
          {"buoyData.side", P::eDataInt},
          {"buoyData.waterline", P::eDataFloat},
          {"impactSound", P::eDataString},
          {"scrapeSound", P::eDataString},
          {"tumbleSound", P::eDataString},
          {"impactPfxFilename", P::eDataString},
          {"scrapePfxFilename", P::eDataString},
          {"obsType", P::eDataInt},
          {"odeCollideFlags", P::eDataUnsigned}}},
        {&CBoxTest::registryEntry,
         {{"modelInstance", P::eDataModelInstance},
          {"useMultipleTypes", P::eDataBool},
          {"sphereModelInstance", P::eDataModelInstance},
          {"capsuleModelInstance", P::eDataModelInstance},
          {"cylinderModelInstance", P::eDataModelInstance},
          {"rectangleModelInstance", P::eDataModelInstance},
          {"boxCount", P::eDataInt},
          {"size", P::eDataVector},
          {"castShadows", P::eDataBool}}},
        {&CFixedJointActor::registryEntry, {{"hObject1", P::eDataActorHandle}, {"hObject2", P::eDataActorHandle}}},
        {&CHingeActor::registryEntry,
         {{"hObject1", P::eDataActorHandle},
          {"hObject2", P::eDataActorHandle},
          {"useDryFriction", P::eDataBool},
          {"maxFrictionForce", P::eDataFloat},
          {"useRotationalLimits", P::eDataBool},
          {"minRot", P::eDataFloat},
          {"maxRot", P::eDataFloat},
          {"ratchet", P::eDataInt},
          {"springFlag", P::eDataBool},
          {"springERP", P::eDataFloat},
          {"springCFM", P::eDataFloat},
          {"hHinge", P::eDataActorHandle},
          {"rotationScalar", P::eDataFloat},
          {"collideWithSet", P::eDataBool},
          {"bentSound", P::eDataString},
          {"bentLoFreq", P::eDataFloat},
          {"bentLoRate", P::eDataInt},
          {"bentHiFreq", P::eDataFloat},
          {"bentHiRate", P::eDataInt},
          {"cyclicSound", P::eDataString},
          {"cyclicSoundPerRevolution", P::eDataInt}}},
        {&CUniversalJointActor::registryEntry,
         {{"hObject1", P::eDataActorHandle},
          {"hObject2", P::eDataActorHandle},
          {"minRot", P::eDataFloat},
          {"maxRot", P::eDataFloat},
          {"maxBreakVelocity", P::eDataFloat},
          {"dampenMe", P::eDataBool},
          {"bentSound", P::eDataString},
          {"bentLoFreq", P::eDataFloat},
          {"bentLoRate", P::eDataInt},
          {"bentHiFreq", P::eDataFloat},
          {"bentHiRate", P::eDataInt}}},
        {&CPlatform::registryEntry,
         {{"modelInstance", P::eDataModelInstance},
          {"state", P::eDataInt},
          {"groundType", P::eDataInt},
          {"param", P::eDataFloat},
          {"forwardMovementRate", P::eDataFloat},
          {"backwardMovementRate", P::eDataFloat},
          {"hPathActor", P::eDataActorHandle},
          {"toStartCondition", P::eDataEventCondition},
          {"toEndCondition", P::eDataEventCondition},
          {"stopCondition", P::eDataEventCondition},
          {"arriveAtEndEvent", P::eDataEventCommand},
          {"arriveAtStartEvent", P::eDataEventCommand},
          {"startSound", P::eDataString},
          {"stopSound", P::eDataString},
          {"activeSound", P::eDataString},
          {"oneShot", P::eDataInt},
          {"plotAsBoxInShadow", P::eDataInt},
          {"plotInShadowFlag", P::eDataInt},
          {"movingEvent", P::eDataEventCommand},
          {"alwaysVisible", P::eDataBool},
          {"pushCamera", P::eDataBool},
          {"loop", P::eDataInt},
          {"damageStyle", P::eDataInt},
          {"damageType", P::eDataInt},
          {"geomType", P::eDataInt},
          {"geomMaterial", P::eDataInt},
          {"modelType", P::eDataInt}}},
        {&CSpinner::registryEntry,
         {{"modelType", P::eDataInt},
          {"modelInstance", P::eDataModelInstance},
          {"spinUpWavName", P::eDataString},
          {"loopWavName", P::eDataString},
          {"spinDownWavName", P::eDataString},
          {"axisOfRotationType", P::eDataInt},
          {"axisOfRotation", P::eDataVector},
          {"rpm", P::eDataFloat},
          {"spinUpTime", P::eDataFloat},
          {"spinDownTime", P::eDataFloat},
          {"groundType", P::eDataInt},
          {"plotInShadowFlag", P::eDataInt},
          {"collisionType", P::eDataInt},
          {"emitLight", P::eDataInt},
          {"spotTex", P::eDataTexture},
          {"spotFOV", P::eDataFloat},
          {"blendMode", P::eDataInt}}},
        {&CConbelt::registryEntry, {{"movementSpeed", P::eDataFloat}, {"currentDirection", P::eDataInt}}},
    };
    // Inherited rows come first, so row i of a class is at base + i. For CBoxActor, with 28 rows
    // of its own, they run from base to base + 27. Taking the number from CActor lets the base
    // gain rows without any change to this table.
    const int base = CActor::registryEntry.numProperties;
    for (const auto& c : classes) {
        // This is an ASSERT because the loop below indexes by the expected count, which could run
        // past a shorter table. A mismatch ends the whole test, so the classes after it are not
        // compared.
        ASSERT_EQ(c.type->numProperties, base + int(c.rows.size())) << c.type->className;
        for (size_t i = 0; i < c.rows.size(); ++i) {
            CEntityProperty* row = c.type->getPropertyByIndex(base + int(i));
            EXPECT_STREQ(row->key, c.rows[i].key) << c.type->className;
            EXPECT_EQ(row->type, c.rows[i].type) << c.type->className << " " << c.rows[i].key;
        }
        // The sum base + i holds only while CActor is the direct base; a class put in between with
        // rows of its own would shift them all.
        EXPECT_EQ(c.type->baseType, &CActor::registryEntry);
    }
    // Raising the latest version of one of these three classes has to be matched here.
    EXPECT_EQ(CBoxActor::registryEntry.latestVersion, 59);
    EXPECT_EQ(CPlatform::registryEntry.latestVersion, 30);
    EXPECT_EQ(CSpinner::registryEntry.latestVersion, 9);
    // The RPC's index counts the inherited rows too. Its row is the first of the box's own, so it
    // equals base.
    EXPECT_EQ(CBoxActor::CRPC_warpTo::propertyIndex, base);
}

TEST_F(PhysicalActorRowsTest, PropertiesReadBackFromLevelText) {
    // Each value has to differ from the class's default, or the written text would not change and
    // the check against the defaults would fail. CConbelt's size is not among its own rows above,
    // so that case covers an inherited property.
    const struct {
        const char* className;
        const char* key;
        const char* value;
    } cases[] = {
        {"CBoxActor", "weightLBS", "12.5"},
        {"CBoxActor", "anchorJointData.loStop", "-45"},
        {"CBoxActor", "odeCollideFlags", "4096"},
        {"CBoxActor", "buoyData.waterline", "0.75"},
        {"CBoxTest", "boxCount", "12"},
        {"CHingeActor", "ratchet", "2"},
        {"CHingeActor", "cyclicSound", "click"},
        {"CUniversalJointActor", "maxBreakVelocity", "10"},
        {"CPlatform", "forwardMovementRate", "3"},
        {"CSpinner", "rpm", "45"},
        {"CConbelt", "movementSpeed", "2.5"},
        {"CConbelt", "size", "2, 0.5, 10"},
    };
    for (const auto& c : cases) {
        CActor* a = createActorOfType(c.className, nullptr, 0);
        // The second actor stays at its defaults until it reads the first one's text, so whatever
        // it then shows must have come from that text.
        CActor* b = createActorOfType(c.className, nullptr, 0);
        ASSERT_NE(a, nullptr);
        // Taken before the change, to prove later that the new value really shows in the output.
        const std::string defaults = writeText(*a);
        // An actor block holding a single key; the properties it doesn't name keep the values they
        // had.
        const std::string changed = "<actor>\n" + std::string(c.key) + " = " + c.value + "\n</actor>\n";
        // An empty result means the text was read without complaint.
        EXPECT_EQ(readText(*a, changed), "") << c.className << " " << c.key;
        const std::string text = writeText(*a);
        EXPECT_NE(text, defaults) << c.className << " " << c.key;
        EXPECT_EQ(readText(*b, text), "") << c.className;
        // Comparing whole texts covers all the written properties at once and needs no code for
        // each class. The value need not be spelled as in the table; it only has to come out the
        // same way both times.
        EXPECT_EQ(writeText(*b), text) << c.className << " " << c.key;
        deleteActor(a);
        deleteActor(b);
    }
}

} // namespace
