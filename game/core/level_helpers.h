// What the tower, the screens and the asset loaders share about levels, shapes and
// environments: a shape's model and height in a given look, the special kinds of level and
// their level-select icons, an environment's display name and ambience, a level's
// "environment - number" label, a remote's rumble, a file test, the free MEM2 figure, two
// piecewise-linear graphs and the ray tests of the 3D menu signs. None of them keeps state.
// (isLevelABossLevel is declared with the level table, which hands it to the engine.)
#pragma once

#include "game/core/level_table.h"

#include <cstdint>

class CModel;
class CVector;
class CVector2D;
struct textureStruct;

namespace Velbin {
enum EShapeSet : int32_t {
    eShapeSetNormal = 0,
    eShapeSetChest = 1, // the treasure chests of shape-collecting levels
};
// The three squash stages of a shape model (A, B, C).
enum EShapeSquishType : int32_t {
    eShapeSquishA = 0,
    eShapeSquishB = 1,
    eShapeSquishC = 2,
};
enum EShapeDeathType : int32_t {
    eShapeDeathNormal = 0,
    eShapeDeathBurnt = 1,
    eShapeDeathFrozen = 2,
    eShapeDeathGrey = 3,
    eShapeDeathWrong = 4,
};
} // namespace Velbin

// The loaded tower game-type model of the look; chests ignore the death type, a death type
// outside 1..4 is the normal look. Shape 0..4 and squish 0..2 only. Null while not loaded.
CModel* GetShapeModel(Velbin::EShape shape, Velbin::EShapeSet set, Velbin::EShapeSquishType squish,
                      Velbin::EShapeDeathType death);
// Its tower game-type model number (7..81 shapes, 83..97 chests).
int GetShapeModelIndex(Velbin::EShape shape, Velbin::EShapeSet set, Velbin::EShapeSquishType squish,
                       Velbin::EShapeDeathType death);
// Feet: 2.45 for a chest, 1.04 for any other set.
float GetShapeHeight(Velbin::EShape shape, Velbin::EShapeSet set);

// By the level's display-name string id; false outside the table.
bool isLevelAShapeCollectingLevel(int level);
bool isLevelAButterflyLevel(int level);
// The level-select icon of the global set, the first that applies: boss, sky-diving, handheld
// level, shape collecting, butterfly; null for any other level.
textureStruct* getIconForLevel(int level);
// "<environment + 1> - <number of the level inside its environment>"; `out` holds 32 bytes.
void getLevelNumberInEnvDashLevelFormat(char* out, int level);

// The environment's display-name string id; -1 for any other value.
int getEnvironmentNameSID(Velbin::EEnvironmentType env);
// The environment's entry in the tower's ambience table; 0 (none) for any other value.
int getAmbienceForEnv(Velbin::EEnvironmentType env);

// Hands the rumble to the engine's force-feedback manager for that player.
void vibrateWiimote(int player, float low, float high, float duration);
bool FileExists(const char* path);
// Free bytes of the MEM2 heap.
int getAvailableMemoryOnMemBlockTwo();
// A name that disc data chose stays below the directory it is opened in: not empty, no
// leading separator, no drive and no ".." part.
bool isSafeDataFileName(const char* name);

// count >= 2 values at equal steps over x in [0, 1].
float EvaluateEquidistantGraphPoints(float x, const float* values, int count);
// Through the points (xs[k], ys[k]) in any order, flat beyond the outermost ones; count >= 1.
float EvaluateGraphPoints(float x, const float* xs, const float* ys, int count);

// One-sided: a triangle facing away, or behind the origin, is missed. t in lengths of dir;
// u, v, w the weights of a, b, c. The outputs are written only as far as the test gets.
bool IntersectRayTriangle(CVector origin, CVector dir, CVector a, CVector b, CVector c, float& u, float& v, float& w,
                          float& t);
// The plane through a, b, c against the segment origin .. origin + 1000 dir; t (always written)
// is the fraction of that segment.
bool IntersectRayPlane(CVector origin, CVector dir, CVector a, CVector b, CVector c, float& t, CVector& hit);

// Every coordinate within -32767 to 32767 (false for a coordinate that is not a number).
bool isValidPosition(const CVector& p);
// The point's projection in the current view, with the renderer's origin at `origin`. True when
// it lies on screen; a clipped point gives its screen position anyway when `always` is set.
bool worldToScreenFrom(const CVector& origin, const CVector& point, CVector2D& screen, bool always);
// The same with the origin at the world's zero; keepBehind as `always`.
bool WorldToScreen(const CVector& point, CVector2D& screen, bool keepBehind);
// The shape kind a model's name shows: "shapestar*" star, "shapetri*" triangle, "shapesquare*"
// square, "shapecircle*" circle, "shapeheart*" heart (case ignored); none for anything else.
Velbin::EShape GetShapeTypeForModel(const char* modelName);
