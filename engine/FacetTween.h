// Time-based animation of a number from a start to an end value over a duration, along one of 25
// easing curves, and the two tweens that drive a rotation along a quaternion curve and a point along a
// Bezier curve with the same machinery. Each tween advances on its own 1 ms timer and registers with
// the core services' tween manager, which announces completion (event code 0). Skeleton animations
// and scripts create them.
//
// A tween does not own its target, nor a path tween its curve, and either may be deleted while the
// tween runs. A script's target is mostly a field of an entity (Entity_get_position gives the address
// of the entity's position): the binding notes the part of each object whose field addresses it hands
// out, with the lifetime of the object (noteTargetOwner, once per object and class), and a tween made
// on an address inside a part noted for a living object follows that object. Any other object a script
// deletes, of whatever class, is reported by the binding's delete_ function (tellTweensDeleted), and
// the tweens whose target or curve lies in it hear of it. Once either is gone the tween's targets are
// null: it goes on advancing and completing, and writes nothing.
//
// A script's address has no type. A tween's target is the first number at the address: for a colour
// (Entity_get_color) that is its r, not the header in front of it; a Bezier curve has no such number
// and is refused.
#pragma once

#include <cstddef>
#include <memory>

#include "FacetEventDispatcher.h"

namespace Facet {

class BezierCurve;
class Quaternion;
class QuaternionCurve;
class Timer;
class Vector3;

class Tween : public EventDispatcher {
public:
    static constexpr int EVENT_TWEEN_COMPLETE = 0;

    static constexpr int EASE_NONE = 0;
    static constexpr int EASE_INQUAD = 1;
    static constexpr int EASE_OUTQUAD = 2;
    static constexpr int EASE_INOUTQUAD = 3;
    static constexpr int EASE_INCUBIC = 4;
    static constexpr int EASE_OUTCUBIC = 5;
    static constexpr int EASE_INOUTCUBIC = 6;
    static constexpr int EASE_INQUART = 7;
    static constexpr int EASE_OUTQUART = 8;
    static constexpr int EASE_INOUTQUART = 9;
    static constexpr int EASE_INQUINT = 10;
    static constexpr int EASE_OUTQUINT = 11;
    static constexpr int EASE_INOUTQUINT = 12;
    static constexpr int EASE_INSINE = 13;
    static constexpr int EASE_OUTSINE = 14;
    static constexpr int EASE_INOUTSINE = 15;
    static constexpr int EASE_INEXPO = 16;
    static constexpr int EASE_OUTEXPO = 17;
    static constexpr int EASE_INOUTEXPO = 18;
    static constexpr int EASE_INCIRC = 19;
    static constexpr int EASE_OUTCIRC = 20;
    static constexpr int EASE_INOUTCIRC = 21;
    static constexpr int EASE_INBOUNCE = 22;
    static constexpr int EASE_OUTBOUNCE = 23;
    static constexpr int EASE_INOUTBOUNCE = 24;

    // Writes startVal to the target at once; the target (may be null) is not owned. A target that is a
    // field of an entity (Entity_get_position) is written only while that entity lives, and one in an
    // object deleted through tellTweensDeleted no more. A Color's address targets its r; a
    // BezierCurve's is refused (std::invalid_argument). The duration is in seconds.
    Tween(double* target, int easeType, double startVal, double endVal, double time, bool repeat = false,
          bool deleteOnComplete = false);
    virtual ~Tween();

    // One step, run each time the tween's timer fires.
    void handleEvent(Event* event) override;
    // The eased value at the current tween time.
    double interpolateTween();
    // Run after each step that did not complete the tween.
    virtual void updateCustomTween();
    // Announces completion to the tween's listeners (event code 0).
    void doOnComplete();

    bool isComplete() { return complete; }
    void Reset();
    void Pause(bool pauseVal);
    // The duration in force becomes the constructed one divided by speed; 0 for a speed of 0 or less.
    void setSpeed(double speed);

    // The bytes [begin, begin + bytes) belong to the object whose lifetime token this is: a tween made
    // on an address among them while the object lives writes nothing more once it is deleted. The
    // binding notes the part of an object whose field addresses it hands out (TargetNote). A note of a
    // deleted object says nothing of what lives at its addresses now; a later note from the same
    // address replaces it.
    static void noteTargetOwner(const void* begin, size_t bytes, std::weak_ptr<const void> ownerLifetime);

    bool repeat;
    // The tween manager deletes the tween once it completes.
    bool deleteOnComplete;

protected:
    int easeType;
    bool complete;
    double endVal;
    double cVal;
    double startVal;
    double baseEndTime;
    double endTime;
    double* targetVal;
    double localTargetVal;
    double tweenTime;
    Timer* tweenTimer;

    // Follows the bytes [address, address + bytes) outside the tween that it writes or reads (its
    // target, a path tween's curve): the object noted for the address, when that object lives, and
    // the deletion of any object among whose bytes they lie (tellTweensDeleted). At most kUsed.
    void follow(const void* address, size_t bytes);
    // False once anything the tween follows is deleted; the targets are then dropped.
    bool usedAlive() const;

private:
    friend void tellTweensDeleted(const void* begin, size_t bytes);
    static constexpr int kUsed = 2;
    struct Used {
        const void* address = nullptr;
        std::weak_ptr<const void> owner;
        bool followsOwner = false;
    };
    Used used[kUsed];
    // Set by tellTweensDeleted.
    bool usedDeleted = false;
};

// Turns the target rotation along a quaternion curve built from four Bezier curves (w, x, y, z), read
// once when the tween is made: they may be deleted afterwards. The target is taken and followed as the
// base tween's is.
class QuaternionTween : public Tween {
public:
    QuaternionTween(Quaternion* target, BezierCurve* wCurve, BezierCurve* xCurve, BezierCurve* yCurve,
                    BezierCurve* zCurve, int easeType, double time, bool repeat = false);
    virtual ~QuaternionTween();

    void updateCustomTween() override;

protected:
    double pathValue;
    // Built and owned by the tween.
    QuaternionCurve* quatCurve;
    Quaternion* quatTarget;
};

// Moves the target point along a Bezier curve that stays the caller's. The target is taken and
// followed as the base tween's is, and so is the curve: once it is deleted the tween writes nothing.
class BezierPathTween : public Tween {
public:
    BezierPathTween(Vector3* target, BezierCurve* curve, int easeType, double time, bool repeat = false);
    virtual ~BezierPathTween();

    void updateCustomTween() override;

protected:
    double pathValue;
    BezierCurve* curve;
    Vector3* vecTarget;
};

} // namespace Facet
