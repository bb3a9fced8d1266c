// The simple solids model sources are built of (boxes, cylinders and prisms: see
// model_source.cpp for their JSON form), shared by the rigid and the skinned models: each solid
// as faces around their middles, and the texture or material a drawn solid names.
#pragma once

#include "tools/content/model_writer.h"
#include "tools/mkdisc/json_source.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

// The readers' limits: names are 48-byte fields.
inline constexpr size_t kModelLongestPartName = 47;
inline constexpr size_t kModelMostParts = 256;
inline constexpr float kModelReach = 2000.0f; // feet from the origin: 16-bit positions at 1/16 ft

using SModelPoint = std::array<float, 3>;

struct SModelFace {
    std::vector<SModelPoint> corners; // around the face; the face may be star-shaped about its middle
    std::vector<std::array<float, 2>> uv;
    SModelPoint normal;
};

// A drawn solid's texture or material.
struct SModelMaterialUse {
    bool named; // a material file; else a texture on an embedded material
    std::string name;
};

SModelPoint modelPointOf(const CJsonValue& value, const char* what);
// A drawn solid's faces (it may name a texture or material), or a collision solid's; the keys
// the solid may hold besides its shape's are those and `extraKeys`.
std::vector<SModelFace> modelFacesOf(const CJsonValue& part, bool drawn,
                                     std::initializer_list<const char*> extraKeys = {});
// The solid's texture or material, checked against what the other sources make; its index in
// `uses` (each used once, in order of first use).
int32_t modelMaterialOf(const CJsonValue& part, std::vector<SModelMaterialUse>& uses,
                        const std::map<std::string, std::string>& made);
// A normal component as a vertex's byte (64 is 1).
int8_t modelNormalByte(float v);
// A face's middle: the mean of its corners, and of their texture coordinates.
void modelMiddleOf(const SModelFace& face, SModelPoint& middle, std::array<float, 2>& middleUv);
// How far a solid placed at `at` reaches from the model's origin on any axis.
float modelReachOf(const std::vector<SModelFace>& faces, const SModelPoint& at);
// The finest fixed point (of up to 10 fraction bits) whose 16-bit words hold every position
// within `reach` of the origin.
int modelPositionFraction(float reach);
// The model's materials, one for each use in order.
std::vector<SMaterialDesc> modelMaterialsOf(const std::vector<SModelMaterialUse>& uses);
// A drawn solid's mesh placed at `at`: every face fanned from its middle, both windings, its
// positions stored with `positionFraction` fraction bits.
SMeshDesc modelMeshOf(const std::vector<SModelFace>& faces, const SModelPoint& at, int positionFraction);
