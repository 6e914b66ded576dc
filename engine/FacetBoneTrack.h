// The curves that move one bone through one animation, turned into tweens on the first Play: up to
// three location and three scale curves drive path tweens, four rotation curves drive one quaternion
// tween, and Update writes the resulting rotation and translation into the bone every frame.
//
// Ownership: the curves and the tweens are owned; deleting the track deletes its tweens, which takes
// them off the tween manager. The bone is borrowed; once it is deleted (a script can delete one) the
// track moves nothing.
#pragma once

#include <memory>
#include <vector>

#include "FacetLifetime.h"
#include "FacetQuaternion.h"
#include "FacetVector3.h"

namespace Facet {

class BezierCurve;
class BezierPathTween;
class Bone;
class QuaternionTween;

class BoneTrack {
public:
    // Curve kinds of the animation file, in slot order.
    static constexpr int CURVE_SCALE_X = 0;
    static constexpr int CURVE_SCALE_Y = 1;
    static constexpr int CURVE_SCALE_Z = 2;
    static constexpr int CURVE_QUAT_W = 3;
    static constexpr int CURVE_QUAT_X = 4;
    static constexpr int CURVE_QUAT_Y = 5;
    static constexpr int CURVE_QUAT_Z = 6;
    static constexpr int CURVE_LOC_X = 7;
    static constexpr int CURVE_LOC_Y = 8;
    static constexpr int CURVE_LOC_Z = 9;
    static constexpr int CURVE_KINDS = 10;

    // length is the tweens' duration in seconds. A null bone makes a track that moves nothing.
    BoneTrack(Bone* bone, double length);
    virtual ~BoneTrack();
    BoneTrack(const BoneTrack&) = delete;
    BoneTrack& operator=(const BoneTrack&) = delete;

    // The first call builds the tweens (linear, repeating unless once) and starts them; later calls
    // restart them from the beginning, with the repeat flag of the first.
    void Play(bool once = false);
    // Pauses the tweens, when built.
    void Stop();
    // Writes rotation and translation into the bone's boneMatrix and its entity transform. Missing
    // location curves keep the loaded translation; missing rotation curves give no rotation.
    void Update();
    // Tween durations become length / speed.
    void setSpeed(double speed);

    // Before the first Play: stores the curve (owned) in the slot of its kind, deleting one stored
    // there before; a kind outside 0..9 deletes the curve. Returns whether it was kept.
    bool setCurve(int kind, BezierCurve* curve);
    BezierCurve* getCurve(int kind) const;
    // Null when the track was made without a bone or its bone has been deleted.
    Bone* getTargetBone() const { return targetBone.get(); }
    bool isInitialized() const { return initialized; }
    // A token that expires when the track is destroyed, for an animation that lists it.
    std::weak_ptr<const void> getLifetime() { return lifetime.watch(); }
    // Whether the bytes [part, part + bytes) of this track are noted for tweens, and noting them: the
    // binding notes the part of each class whose field addresses it hands a script (TargetNote).
    bool targetsNoted(const void* part, size_t bytes) const { return targetNote.covers(this, part, bytes); }
    void noteTargets(const void* part, size_t bytes) { targetNote.note(this, part, bytes, getLifetime()); }

    BezierCurve* scaleX;
    BezierCurve* scaleY;
    BezierCurve* scaleZ;
    BezierCurve* QuatW;
    BezierCurve* QuatX;
    BezierCurve* QuatY;
    BezierCurve* QuatZ;
    BezierCurve* LocX;
    BezierCurve* LocY;
    BezierCurve* LocZ;

    // Tween targets; of each, only y is used.
    Vector3 LocXVec;
    Vector3 LocYVec;
    Vector3 LocZVec;
    // Targets of the scale tweens; the bone's matrix does not take them.
    Vector3 ScaleXVec;
    Vector3 ScaleYVec;
    Vector3 ScaleZVec;
    // Target of the rotation tween.
    Quaternion boneQuat;
    // Read by scripts; the track never writes them.
    Vector3 QuatWVec;
    Vector3 QuatXVec;
    Vector3 QuatYVec;
    Vector3 QuatZVec;

protected:
    // Built only when all four rotation curves are present.
    QuaternionTween* quatTween;
    double length;
    bool initialized;
    // Null once the bone has been deleted.
    Watched<Bone> targetBone;
    std::vector<BezierPathTween*> pathTweens;

private:
    Lifetime lifetime;
    // The tweens' note of this track's fields (targetsNoted).
    TargetNote targetNote;
};

} // namespace Facet
