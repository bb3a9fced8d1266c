// Writes streamed cinematic files (".cinemat", versions 8 to 10) as the streaming reader expects
// them: the header (version, frame count, rate, the version-8 vectors, the initial room mask, the
// element headers with their bone parts) and the fixed-size frame records, little-endian; and the
// header alone as a "_cin" package chunk.
#pragma once

#include "engine/ground/math/vector.h"

#include <cstdint>
#include <string>
#include <vector>

class CPackageWriter;

// One 20-byte transform record: a position and three angles in units of pi / 32767.
struct SCinematTransformDesc {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    int16_t pitch = 0, heading = 0, bank = 0;
    int16_t pad = 0;
};
// The record of a pose, the angles (radians) rounded to the file's units.
SCinematTransformDesc cinematTransform(const CVector& pos, const CEulerAngles& angles);
// The file's angle unit back to radians.
float cinematAngle(int16_t value);

struct SCinematPartDesc {
    uint32_t nameHash = 0;
    int32_t boneIndex = 0; // the hint the reader corrects when it does not match
};

struct SCinematElementDesc {
    std::string name;
    std::vector<SCinematPartDesc> parts;
    // The element's frame data carries the camera's 68 bytes. The reader gives them to the
    // element that binds as the camera (named "camera", no actor or breaker of that name);
    // -1 follows the name.
    int camera = -1;
    bool isCamera() const { return camera < 0 ? name == "camera" : camera != 0; }
};

// One element's data in one frame.
struct SCinematElementFrame {
    uint16_t zoom = 0;                                           // camera only: zoom × 2048
    uint16_t ignored = 0;                                        // camera only
    std::vector<uint8_t> roomMask = std::vector<uint8_t>(64, 0); // camera only
    SCinematTransformDesc root;
    std::vector<SCinematTransformDesc> parts; // one per part; missing ones are zero
};

struct SCinematFrameDesc {
    float vectors[6] = {0, 0, 0, 0, 0, 0};      // versions 9 and 10 only; the reader skips them
    std::vector<SCinematElementFrame> elements; // one per element; missing ones are zero
};

struct SCinematDesc {
    int32_t version = 10;
    int32_t frameCountOverride = -1; // -1: the number of frames
    float fps = 30.0f;
    float headerVectors[6] = {0, 0, 0, 0, 0, 0}; // version 8 only
    std::vector<uint8_t> roomMask = std::vector<uint8_t>(64, 0);
    int32_t elementCountOverride = -1; // -1: the number of elements
    std::vector<SCinematElementDesc> elements;
    std::vector<SCinematFrameDesc> frames;
};

// Bytes of one frame record and of the header (the offset of frame 0).
int cinematFrameSize(const SCinematDesc& desc);
int cinematHeaderSize(const SCinematDesc& desc);

std::string writeCinematHeader(const SCinematDesc& desc);
std::string writeCinematFile(const SCinematDesc& desc);
// A "_cin" chunk of the header (`withFrames`: the frames after it, which the handler leaves).
void addCinematChunk(CPackageWriter& package, const std::string& name, const SCinematDesc& desc,
                     bool withFrames = false);
