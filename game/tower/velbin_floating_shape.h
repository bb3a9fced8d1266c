// VelbinFloatingShape: a shape a creature stole from a landed stack. It is no actor, only a record
// that flies from the stack to the creature's "shapes" tag and then floats there while the
// creature walks. A creature carries any number of them as a singly linked chain: the first
// record is a member of the creature, the rest are allocated as needed and freed with the chain.
// Walking the chain stops at the first inactive record.
#pragma once

#include "engine/ground/math/vector.h"
#include "game/core/level_helpers.h"

#include <cstdint>

class CDisplayList;
class VelbinPibbet;

class VelbinFloatingShape {
  public:
    static constexpr float kFlySpeed = 28.0f;   // feet per second, toward the tag
    static constexpr float kHeldSpacing = 1.0f; // feet between held shapes, whatever their height
    static constexpr float kPoofFactor = 1.3f;

    enum EFloatState : int32_t { eFlyingToOwner = 0, eHeld = 1 };

    VelbinFloatingShape() = default;
    ~VelbinFloatingShape();
    VelbinFloatingShape(const VelbinFloatingShape&) = delete;
    VelbinFloatingShape& operator=(const VelbinFloatingShape&) = delete;

    // Moves this record (index k of the chain) and the active ones after it.
    void update(float dt, int index);
    // Draws this record and the active ones after it.
    void addToDisplayList(CDisplayList& list) const;
    // Puts this shape and the active ones after it back on their stacks, each with a puff at the
    // shape and one at the stack's top. A stack no longer holding what was taken gets nothing
    // back (see returnShapeToStack).
    void kill();

    // The first inactive record of the chain from here, or a new one appended to it; null only
    // when no memory is left.
    VelbinFloatingShape* takeFreeRecord();
    // Every record inactive, those after this one freed.
    void releaseFollowers();
    // Active records from this one up to the first inactive one.
    int countActive() const;

    Velbin::EShape mShape = Velbin::eShapeNone;
    Velbin::EShapeSet mShapeSet = Velbin::eShapeSetNormal;
    CVector mPos = CVector(0.0f, 0.0f, 0.0f);
    CEulerAngles mOrient = CEulerAngles(0.0f, 0.0f, 0.0f); // the platform's tilt at pickup, kept
    int32_t mStack = -1;                                   // the landed stack it came from
    // What the stack was at pickup: a stack freed and reused meanwhile is another stack.
    int32_t mStackPlatform = -1;
    int32_t mStackSlot = 5;
    bool mActive = false;
    int32_t mFloatState = eFlyingToOwner;
    VelbinPibbet* mOwner = nullptr;
    VelbinFloatingShape* mNext = nullptr; // owned

  private:
    // The owner's tag "shapes" in the world; the owner's position without the tag.
    CVector target() const;
    void returnShapeToStack();
};
