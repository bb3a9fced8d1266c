// Level, shape and environment helpers (see level_helpers.h).
#include "game/core/level_helpers.h"

#include "engine/console/controller_reading.h"
#include "engine/files/archive/file_info.h"
#include "engine/game/game.h"
#include "engine/ground/math/vector.h"
#include "engine/ground/memory/heap.h"
#include "engine/ground/strings/string_utils.h"
#include "engine/render/mini3d.h"
#include "engine/render/vertex_types.h"
#include "game/core/asset_sets.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// These are display-name string ids, not level indices: reordering the level table leaves them
// valid, but renumbering the language map's strings does not.
constexpr int kBossLevelNames[] = {156, 176, 180, 183, 182, 140, 83};
constexpr int kShapeCollectingLevelNames[] = {110, 102, 88, 126};
constexpr int kButterflyLevelName = 98;

constexpr int kFirstShapeModel = TowerGameTypeAsset::Model::ShapeStarA;       // 7
constexpr int kFirstChestModel = TowerGameTypeAsset::Model::EnvCollChestGold; // 83

int nameStringId(int level) {
    // The -1 for an index outside the table makes the level checks below answer false instead of
    // reading past the rows.
    return level >= 0 && level < Velbin::LevelProperties.mCount ? Velbin::LevelProperties[level].mNameStringID : -1;
}

template <int N> bool nameIn(int level, const int (&names)[N]) {
    const int id = nameStringId(level);
    for (int name : names) {
        // An id of -1 stands for no level and must not match, whatever the list holds.
        if (id == name && id != -1) {
            return true;
        }
    }
    return false;
}

bool isSeparator(char c) {
    return c == '\\' || c == '/';
}

} // namespace

int GetShapeModelIndex(Velbin::EShape shape, Velbin::EShapeSet set, Velbin::EShapeSquishType squish,
                       Velbin::EShapeDeathType death) {
    if (set == Velbin::eShapeSetChest) {
        // Chests have five models per squish stage and no death variants: squish C with shape 4
        // gives 83 + 10 + 4 = 97, the last chest.
        return kFirstChestModel + 5 * squish + shape;
    }
    // A death type outside burnt to wrong falls back to variant 0, the normal look.
    const int variant = death >= Velbin::eShapeDeathBurnt && death <= Velbin::eShapeDeathWrong ? int(death) : 0;
    // Fifteen models make a variant, five a squish stage. A burnt heart at squish B is 7 + 15 + 5
    // + 4 = 31. Shape and squish are not checked: eShapeNone (5) would land on the star of the
    // next stage.
    return kFirstShapeModel + 15 * variant + 5 * squish + shape;
}

CModel* GetShapeModel(Velbin::EShape shape, Velbin::EShapeSet set, Velbin::EShapeSquishType squish,
                      Velbin::EShapeDeathType death) {
    return VelbinGameTypeAssets::get(TowerGameTypeAsset::Model::EName(GetShapeModelIndex(shape, set, squish, death)));
}

float GetShapeHeight(Velbin::EShape, Velbin::EShapeSet set) {
    return set == Velbin::eShapeSetChest ? 2.45f : 1.04f;
}

bool isLevelABossLevel(int level) {
    return nameIn(level, kBossLevelNames);
}

bool isLevelAShapeCollectingLevel(int level) {
    return nameIn(level, kShapeCollectingLevelNames);
}

bool isLevelAButterflyLevel(int level) {
    const int id = nameStringId(level);
    return id == kButterflyLevelName;
}

textureStruct* getIconForLevel(int level) {
    // The order of the tests decides the icon when several apply, so a boss level of the
    // sky-diving type still shows the boss icon.
    if (isLevelABossLevel(level)) {
        return VelbinGlobalAssets::get(VelbinGlobalAsset::Image::UiStageSelectBossIcon);
    }
    if (level >= 0 && level < Velbin::LevelProperties.mCount &&
        Velbin::LevelProperties[level].mGameType == Velbin::eGameTypeSkydiving) {
        return VelbinGlobalAssets::get(VelbinGlobalAsset::Image::UiStageSelectSkydiveIcon);
    }
    if (gGame && gGame->isWiiDSLevel(level)) {
        return VelbinGlobalAssets::get(VelbinGlobalAsset::Image::UiStageSelectWiiDSLevelIcon);
    }
    if (isLevelAShapeCollectingLevel(level)) {
        return VelbinGlobalAssets::get(VelbinGlobalAsset::Image::UiStageSelectShapeIcon);
    }
    if (isLevelAButterflyLevel(level)) {
        return VelbinGlobalAssets::get(VelbinGlobalAsset::Image::UiStageSelectButterflyIcon);
    }
    return nullptr;
}

void getLevelNumberInEnvDashLevelFormat(char* out, int level) {
    if (level < 0 || level >= Velbin::LevelProperties.mCount) {
        std::snprintf(out, 32, "%i - %i", 0, 0);
        return;
    }
    const Velbin::EEnvironmentType env = Velbin::LevelProperties[level].mEnvType;
    // The label counts from the environment's first row in the table, so the rows of one
    // environment have to stand together. If cavern (1) starts at row 10, level 12 reads "2 - 3".
    int first = level;
    for (int row = 0; row < Velbin::LevelProperties.mCount; ++row) {
        if (Velbin::LevelProperties[row].mEnvType == env) {
            first = row;
            break;
        }
    }
    std::snprintf(out, 32, "%i - %i", int(env) + 1, level - first + 1);
}

int getEnvironmentNameSID(Velbin::EEnvironmentType env) {
    // Indexed by EEnvironmentType, so the entries must keep the order of the enum, as must those
    // of the ambience table below.
    static const int kNames[] = {34, 32, 35, 31, 39, 41, 36, 33, 37, 40, 38};
    return env >= 0 && env < int(sizeof(kNames) / sizeof(kNames[0])) ? kNames[env] : -1;
}

int getAmbienceForEnv(Velbin::EEnvironmentType env) {
    static const int kAmbiences[] = {1, 1, 1, 5, 6, 6, 2, 1, 4, 3, 4};
    return env >= 0 && env < int(sizeof(kAmbiences) / sizeof(kAmbiences[0])) ? kAmbiences[env] : 0;
}

void vibrateWiimote(int player, float low, float high, float duration) {
    gForceFeedback->toggle(player, low, high, duration);
}

bool FileExists(const char* path) {
    SFileInfo info;
    std::snprintf(info.name, sizeof(info.name), "%s", path ? path : "");
    // A null or empty path ends here as false, without asking the file system.
    return info.name[0] && getFileInfo(&info);
}

int getAvailableMemoryOnMemBlockTwo() {
    return gOurMem2Heap.freeBytes;
}

bool isSafeDataFileName(const char* name) {
    // A colon is refused anywhere in the name, not just after a drive letter.
    if (!name || !name[0] || isSeparator(name[0]) || std::strchr(name, ':')) {
        return false;
    }
    for (const char* part = name; *part;) {
        const char* end = part;
        while (*end && !isSeparator(*end)) {
            ++end;
        }
        // Only a part that is exactly two dots is refused: "a/../b" fails, while "a..b" passes.
        if (end - part == 2 && part[0] == '.' && part[1] == '.') {
            return false;
        }
        // Steps over one separator; a doubled one gives an empty part, which passes. At the end of
        // the name the part stays on the terminator and the loop stops.
        part = *end ? end + 1 : end;
    }
    return true;
}

float EvaluateEquidistantGraphPoints(float x, const float* values, int count) {
    // The values span count - 1 equal gaps, hence the need for at least two. With 5 values the
    // step is 0.25, and x = 0.6 gives i = 2 and t = 0.4: 0.6 of values[2] plus 0.4 of values[3].
    const float step = 1.0f / float(count - 1);
    int i = int(std::floor(x / step));
    i = i < 0 ? 0 : i > count - 1 ? count - 1 : i;
    int j = i + 1;
    // At x = 1 both indices are the last value, so nothing is read past the array; the clamps also
    // hold the graph flat outside 0 to 1.
    j = j > count - 1 ? count - 1 : j;
    float t = (x - float(i) * step) / step;
    t = t < 0.0f ? 0.0f : t > 1.0f ? 1.0f : t;
    return values[i] * (1.0f - t) + values[j] * t;
}

float EvaluateGraphPoints(float x, const float* xs, const float* ys, int count) {
    // One pass finds the nearest point on each side of x, so the points need no sorting. For xs
    // {4, 0, 10}, ys {8, 0, 2} and x = 7 the neighbours are 4 and 10, t is 0.5 and the result is
    // 5.
    int lo = -1, hi = -1;
    for (int k = 0; k < count; ++k) {
        // An exact hit returns at once; of several points at the same x the first in the array
        // wins.
        if (xs[k] == x) {
            return ys[k];
        }
        if (xs[k] < x && (lo < 0 || xs[k] > xs[lo])) {
            lo = k;
        }
        if (xs[k] > x && (hi < 0 || xs[k] < xs[hi])) {
            hi = k;
        }
    }
    if (lo < 0) {
        return ys[hi];
    }
    if (hi < 0) {
        return ys[lo];
    }
    // The divisor is above zero, since xs[lo] lies strictly below x and xs[hi] strictly above it.
    float t = (x - xs[lo]) / (xs[hi] - xs[lo]);
    t = t < 0.0f ? 0.0f : t > 1.0f ? 1.0f : t;
    return ys[lo] + (ys[hi] - ys[lo]) * t;
}

bool IntersectRayTriangle(CVector origin, CVector dir, CVector a, CVector b, CVector c, float& u, float& v, float& w,
                          float& t) {
    const CVector ab = b - a;
    const CVector ac = c - a;
    const CVector n = ab.crossProduct(ac);
    const CVector back = -dir;
    // Positive only when the ray runs against the normal; zero means a ray parallel to the plane
    // or a triangle without area. It is also the common divisor of the results, so the tests below
    // compare undivided values against it.
    const float d = back * n;
    if (d <= 0.0f) {
        return false;
    }
    const CVector s = origin - a;
    const float tn = s * n;
    if (tn < 0.0f) {
        return false;
    }
    const CVector e = back.crossProduct(s);
    const float vn = ac * e;
    // Weights of zero and sums equal to d pass, so a hit on an edge or corner counts.
    if (vn < 0.0f || vn > d) {
        return false;
    }
    const float wn = -(ab * e);
    if (wn < 0.0f || vn + wn > d) {
        return false;
    }
    // t has no upper limit here, so a caller that wants only the length of dir must check t <= 1
    // itself. From (0.25, 0.5, 2) along (0, 0, -1) onto the triangle (0,0,0), (1,0,0), (0,1,0), t
    // is 2 and u, v, w are 0.25, 0.25, 0.5.
    t = tn / d;
    v = vn / d;
    w = wn / d;
    u = 1.0f - v - w;
    return true;
}

bool IntersectRayPlane(CVector origin, CVector dir, CVector a, CVector b, CVector c, float& t, CVector& hit) {
    const CVector n = (b - a).crossProduct(c - a);
    const CVector segment = dir * 1000.0f;
    const float denominator = n * segment;
    // A segment parallel to the plane gets t = -1 instead of a division by zero. Either side of
    // the plane can be hit, and 0.5 means 500 lengths of dir. The hit point is written only on
    // success.
    t = denominator != 0.0f ? (n * a - n * origin) / denominator : -1.0f;
    if (denominator == 0.0f || t < 0.0f || t > 1.0f) {
        return false;
    }
    hit = origin + segment * t;
    return true;
}

bool isValidPosition(const CVector& p) {
    const float limit = 32767.0f;
    return p.x >= -limit && p.x <= limit && p.y >= -limit && p.y <= limit && p.z >= -limit && p.z <= limit;
}

Velbin::EShape GetShapeTypeForModel(const char* modelName) {
    // The order is that of EShape, because the index of the matching prefix becomes the shape.
    static const char* const kPrefixes[] = {"shapestar", "shapetri", "shapesquare", "shapecircle", "shapeheart"};
    for (int k = 0; k < 5; ++k) {
        const int n = int(std::strlen(kPrefixes[k]));
        if (modelName && __kav_strnicmp(modelName, kPrefixes[k], n) == 0) {
            return Velbin::EShape(k);
        }
    }
    return Velbin::eShapeNone;
}

bool WorldToScreen(const CVector& point, CVector2D& screen, bool keepBehind) {
    return worldToScreenFrom(CVector(0.0f, 0.0f, 0.0f), point, screen, keepBehind);
}

bool worldToScreenFrom(const CVector& origin, const CVector& point, CVector2D& screen, bool always) {
    // The new origin stays set in the renderer after the call.
    CMini3D::setOrigin(origin);
    STVertex v;
    const float p[3] = {point.x, point.y, point.z};
    CMini3D::rotatePoint(p, &v);
    if (v.code == 0) {
        screen.set(v.sx, v.sy);
        return true;
    }
    if (always) {
        // A clipped point is projected by hand from its rotated coordinates. The division by depth
        // belongs to projection mode 0 alone and is skipped at zero depth. The result is still
        // false, so a caller can tell this position from one on screen.
        float x = v.x * CMini3D::screenSizeX;
        float y = v.y * CMini3D::screenSizeY;
        if (CMini3D::projectionMode == 0 && v.z != 0.0f) {
            x /= v.z;
            y /= v.z;
        }
        screen.set(CMini3D::screenCenterX + x, CMini3D::screenCenterY + y);
    }
    return false;
}
