/*
 * Holds ten curve slots, builds tweens from the filled ones on the first Play, and copies the
 * tweened values into the bone in Update. Stop and setSpeed act only on tweens already built. The
 * path tweens write into the Vec fields and the rotation tween into boneQuat; Update reads the
 * three location targets and boneQuat.
 */
#include "FacetBoneTrack.h"

#include "FacetBezierCurve.h"
#include "FacetBone.h"
#include "FacetMatrix4.h"
#include "FacetTween.h"

namespace Facet {

BoneTrack::BoneTrack(Bone* bone, double length)
    : scaleX(nullptr), scaleY(nullptr), scaleZ(nullptr), QuatW(nullptr), QuatX(nullptr), QuatY(nullptr),
      QuatZ(nullptr), LocX(nullptr), LocY(nullptr), LocZ(nullptr), quatTween(nullptr), length(length),
      initialized(false), targetBone(bone) {}

BoneTrack::~BoneTrack() {
    // The path tweens read the curves: they go first.
    for (BezierPathTween* tween : pathTweens) delete tween;
    delete quatTween;
    // setCurve with null deletes each stored curve and empties its slot.
    for (int kind = 0; kind < CURVE_KINDS; kind++) setCurve(kind, nullptr);
}

BezierCurve* BoneTrack::getCurve(int kind) const {
    // Order must match the CURVE_ constants: kind 7 reads LocX.
    BezierCurve* const slots[CURVE_KINDS] = {scaleX, scaleY, scaleZ, QuatW, QuatX,
                                             QuatY,  QuatZ,  LocX,   LocY,  LocZ};
    return kind >= 0 && kind < CURVE_KINDS ? slots[kind] : nullptr;
}

bool BoneTrack::setCurve(int kind, BezierCurve* curve) {
    BezierCurve** const slots[CURVE_KINDS] = {&scaleX, &scaleY, &scaleZ, &QuatW, &QuatX,
                                              &QuatY,  &QuatZ,  &LocX,   &LocY,  &LocZ};
    if (kind < 0 || kind >= CURVE_KINDS) {
        // Ownership passes even on failure.
        delete curve;
        return false;
    }
    // Storing the same curve again keeps it.
    if (*slots[kind] != curve) delete *slots[kind];
    *slots[kind] = curve;
    return true;
}

void BoneTrack::Play(bool once) {
    // Later calls only restart; curves set after the first Play get no tween.
    if (initialized) {
        for (BezierPathTween* tween : pathTweens) {
            tween->Reset();
            tween->Pause(false);
        }
        if (quatTween) {
            quatTween->Reset();
            quatTween->Pause(false);
        }
        return;
    }
    const bool repeat = !once;
    const std::pair<BezierCurve*, Vector3*> paths[] = {{LocX, &LocXVec},     {LocY, &LocYVec},
                                                       {LocZ, &LocZVec},     {scaleX, &ScaleXVec},
                                                       {scaleY, &ScaleYVec}, {scaleZ, &ScaleZVec}};
    for (const auto& path : paths) {
        if (path.first)
            pathTweens.push_back(
                new BezierPathTween(path.second, path.first, Tween::EASE_NONE, length, repeat));
    }
    // The rotation curve needs all four components; with any missing the bone is not rotated.
    if (QuatW && QuatX && QuatY && QuatZ)
        quatTween =
            new QuaternionTween(&boneQuat, QuatW, QuatX, QuatY, QuatZ, Tween::EASE_NONE, length, repeat);
    // Set even when no tween was built, so later calls restart nothing.
    initialized = true;
}

void BoneTrack::Stop() {
    if (!initialized) return;
    for (BezierPathTween* tween : pathTweens) tween->Pause(true);
    if (quatTween) quatTween->Pause(true);
}

void BoneTrack::Update() {
    Bone* bone = getTargetBone();
    if (!bone) return;
    Matrix4 matrix = boneQuat.createMatrix();
    const Matrix4& base = bone->baseMatrix;
    // Row 3 holds the translation, taken from each location target's y.
    matrix.m[3][0] = LocX ? LocXVec.y : base.m[3][0];
    matrix.m[3][1] = LocY ? LocYVec.y : base.m[3][1];
    matrix.m[3][2] = LocZ ? LocZVec.y : base.m[3][2];
    matrix.m[3][3] = 1;
    bone->setBoneMatrix(matrix);
    // The skinning matrix and the entity transform receive the same matrix.
    bone->setTransformByMatrixPure(matrix);
}

void BoneTrack::setSpeed(double speed) {
    for (BezierPathTween* tween : pathTweens) tween->setSpeed(speed);
    if (quatTween) quatTween->setSpeed(speed);
}

} // namespace Facet
