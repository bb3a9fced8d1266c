// CSplinePath: an actor placed in a level that holds an ordered list of keys (position,
// orientation, tangents, duration) and answers, for any time along it, a position, an
// orientation, a velocity and the fractional key reached. The path is a chain of cubic segments,
// one from each key to the next, each travelled at an even speed over its key's duration through
// a table that maps time to segment parameter by arc length. Camera paths with followers and AI
// paths derive from it; moving platforms, bone-simulation actors and crowds sample it.
//
// The key array holds records of the concrete class's key type (derived from SSplineKey); the
// path creates and destroys them only through the virtual initKey and killKey. Evaluation is
// valid after set-up (setupPath), which every change of keys must run again.
#pragma once

#include "engine/actors/actor.h"
#include "engine/ground/math/quat.h"
#include "engine/ground/math/spline.h"
#include "engine/ground/math/vector.h"
#include "engine/ground/strings/kstring.h"

class CReader;
class CWriter;

class CSplinePath : public CActor {
  public:
    // How set-up derives a key's tangents.
    enum ETangentsMode : int {
        eTangentsModeFree = 0,   // both kept as stored
        eTangentsModeTied = 1,   // made equal
        eTangentsModeSmooth = 2, // Catmull-Rom
        eTangentsModeLinear = 3, // straight to both neighbours
        eTangentsModeLineIn = 4, // straight from the previous key, tanOut keeps its length
        eTangentsModeLineOut = 5 // straight to the next key, tanIn keeps its length
    };

    // One key. Records live in the path's array; derived key types add fields behind these.
    struct SSplineKey {
        CVector position{0.0f, 0.0f, 0.0f};    // in the path actor's frame, feet
        CEulerAngles orient{0.0f, 0.0f, 0.0f}; // relative to the path actor, radians
        CVector tanIn{0.0f, 0.0f, 0.0f};       // feet per unit of segment parameter
        CVector tanOut{0.0f, 0.0f, 0.0f};
        float easeIn = 0.0f; // kept with the key; evaluation ignores both
        float easeOut = 0.0f;
        float duration = 1.0f; // seconds to the next key; set-up makes the last key's 0
        String keyName;
        int tangentMode = eTangentsModeSmooth; // ETangentsMode
        // Set-up: the key's start time. In an evaluated record: the evaluation time.
        float time = 0.0f;
        C3DCubicSpline spline{};                  // the segment to the next key (set-up)
        CQuat orientQuat{1.0f, 0.0f, 0.0f, 0.0f}; // orient (set-up)
        CQuat squadQuat{1.0f, 0.0f, 0.0f, 0.0f};  // the squad control quaternion (set-up)
        bool orientationFollowPath = false;       // pitch and heading follow the curve
    };

    // One entry of the key time table: a time and the fractional key (index plus segment
    // parameter) reached then.
    struct SKeyTimeEntry {
        float time;
        float key;
    };

    // The orientation blends' inputs of the segment from one key to the next, fixed by set-up
    // so that evaluation reads one record instead of four keys: the pitch, heading and bank of
    // the Catmull-Rom neighbours P, A, B and Q, each already brought within half a turn of the
    // one the blend measures it from, and the linear blend's step wrapPi(B - A) per angle.
    struct SSegmentAngles {
        float neighbours[3][4]; // pitch, heading, bank; each of P, A, B, Q
        float linearStep[3];    // pitch, heading, bank
    };

    // What an evaluation also reports: the time after looping, the two keys of the segment and
    // 1 - s and s, s being the time fraction within keyA's duration. When the result is one key,
    // keyA and keyB both name it and both weights hold its start time.
    struct SEvalResult {
        float time;
        float weightA;
        float weightB;
        const SSplineKey* keyA;
        const SSplineKey* keyB;
    };

    // keySize: the key record size of the concrete class; smaller than SSplineKey is fatal.
    explicit CSplinePath(int keySize);
    ~CSplinePath() override;

    // ---- Overrides -----------------------------------------------------------------------
    CEntityClassType* getClassType() const override;
    int getMemorySizeInBytes() const override;
    // The actor's properties, then the "Keys" block.
    bool writeText(CWriter& writer, String& error) override;
    // The "Keys" block; any other block goes to the entity base.
    bool readBlockText(const char* tag, CReader& reader, String& error) override;
    // The actor base's set-up, then the path's own; a path is never drawn, collided with or
    // processed on its own.
    bool setup(String& error, CStrList& warnings) override;
    void addToDisplayList(CDisplayList& list) override;
    void basicDisplayListCallback(SDisplayListCallbackInfo* info, void* data) override;

    // ---- Virtual operations of paths -----------------------------------------------------
    // Draws the curve, time steps and keys in the actor's frame (editor only).
    virtual void renderEditor();
    // Constructs a default record in raw storage (name empty); killKey destroys one.
    virtual void initKey(void* key) const;
    virtual void killKey(void* key) const;
    // Derives everything evaluation needs from the keys.
    virtual void setupPath();
    // Reads one key property into key `key`; an unknown name is skipped with a debug line.
    virtual bool readKeyProperty(int key, const char* name, CReader& reader, String& error);
    // Writes the ten key properties of one key.
    virtual bool writeKey(int key, CWriter& writer, String& error);
    virtual bool shouldRender() const;
    virtual unsigned getRenderKeyColor(int key) const;

    // ---- Keys --------------------------------------------------------------------------------
    // Destroys keys from the last down, or appends default ones; runs no set-up. 0 also frees
    // the key time table.
    void setKeyCount(int n);
    int getKeyCount() const { return keyCount; }
    // Durations below 0 (and non-numbers) are stored as 0. An index outside the keys is ignored.
    void setKeyDuration(int key, float seconds);
    SSplineKey* getKey(int i) const;
    // The key's start time; 0 outside the keys.
    float getKeyStartTime(int i) const;
    // The segment starting at key i (valid indices only).
    C3DCubicSpline* getSplineFromKey(int i) const;
    // Moves the actor's origin to the first key (keys keep their world places) and sets the
    // bounding box round the keys.
    void updateBoundingBoxAndPosFromKeyData();
    static bool isTangentsModeLineIn(int mode) { return mode == eTangentsModeLinear || mode == eTangentsModeLineIn; }
    static bool isTangentsModeLineOut(int mode) { return mode == eTangentsModeLinear || mode == eTangentsModeLineOut; }

    // ---- Evaluation (after set-up) -----------------------------------------------------------
    // The path at time t in its own frame into `out` (a key record the caller initialised);
    // result may be null.
    void bEval(float t, SSplineKey* out, SEvalResult* result) const;
    CVector getWPosForTime(float t) const;
    CEulerAngles getWOrientForTime(float t) const;
    // World feet per second of a follower moving one path second per second.
    CVector getVelocity(float t, bool forward) const;
    float getKeyForTime(float t) const;
    float getTimeForKey(float key) const;
    // The last key's start time plus its duration; 0 without keys.
    float getTotalTime() const;
    // The time of the path point nearest worldPoint; with both hints, the search starts from
    // (and returns) the segment and parameter of a previous answer.
    float findClosestTimeToPoint(const CVector& worldPoint, int* segmentHint, float* parameterHint) const;
    unsigned getRenderLineColor() const { return renderLineColor; } // ARGB

    // ---- Script operations -------------------------------------------------------------------
    // World position and orientation (pitch, heading, bank) of a key; zero with a debug line
    // for an invalid index.
    CVector kelvo_getWKeyPos(int key) const;
    CVector kelvo_getWKeyOrient(int key) const;
    const char* getKeyName(int key) const; // "" for an invalid index
    // The first key of that name (letter case ignored), or -1.
    int findKeyByName(const char* keyName) const;
    // Moves a key to a world pose (orientation as pitch, heading, bank) and sets the path up
    // again; an invalid index changes nothing.
    void kelvo_warpKey(int key, const CVector& newPos, const CVector& newOrient);
    void warpKeyToActor(int key, CActor* destActor);
    float kelvo_findClosestTimeToPoint(const CVector& wSearchPos) const;

    ENTITY_CLASS_MEMBERS();
    static int fileVersion;

    // ---- Fields ------------------------------------------------------------------------------
    unsigned renderStepColor; // ARGB
    unsigned renderKeyColor;
    unsigned renderLineColor;
    float renderKeySize;      // feet
    float renderStepSize;     // feet
    float renderStepInterval; // seconds between time-step markers
    int loopType;             // 0 none, 1 repeat, 2 ping-pong
    int orientInterpolation;  // 0 linear, 1 Catmull-Rom, 2 slerp, 3 squad
    int keyCount;
    unsigned char* keys; // keyCount records of keySize bytes
    int keySize;
    int keyTimeCount;
    SKeyTimeEntry* keyTimes;
    // The key time table's index by time, so that a time lookup searches one or two entries:
    // entry s is the last table entry whose step, int(time * keyTimeScale), is not above s;
    // null when the path takes no time.
    int* keyTimeIndex;
    float keyTimeScale;    // steps per second
    int keyTimeIndexCount; // entries of the index
    // Per key, the blend inputs of the segment it starts (set-up, with the key time table);
    // null before set-up, when evaluation takes them from the keys.
    SSegmentAngles* segmentAngles;

  protected:
    SSplineKey& keyAt(int i) const { return *reinterpret_cast<SSplineKey*>(keys + size_t(i) * size_t(keySize)); }

  private:
    bool readKey(int key, CReader& reader, String& error);
    void buildKeyTimeTable();
    void buildKeyTimeIndex();
    void buildSegmentAngles();
    void segmentAnglesOf(int key, SSegmentAngles* out) const;
    // The key time table, its index and the segments' blend inputs.
    void freeEvaluationTables();
    int keyTimeSteps(int key) const;
    float keyForTimeWithin(float t) const;
};

// The script natives (argument blocks as the script machine lays them out).
void CSplinePath_kelvo_getWKeyPos_proxy(void* block);
void CSplinePath_kelvo_getWKeyOrient_proxy(void* block);
void CSplinePath_getKeyName_proxy(void* block);
void CSplinePath_findKeyByName_proxy(void* block);
void CSplinePath_findKeyByNameGraceful_proxy(void* block);
void CSplinePath_kelvo_warpKey_proxy(void* block);
void CSplinePath_warpKeyToActor_proxy(void* block);
void CSplinePath_getTotalTime_proxy(void* block);
void CSplinePath_kelvo_findClosestTimeToPoint_proxy(void* block);
