#include "FacetTween.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <stdexcept>
#include <vector>

#include "FacetBezierCurve.h"
#include "FacetColor.h"
#include "FacetCoreServices.h"
#include "FacetQuaternion.h"
#include "FacetQuaternionCurve.h"
#include "FacetTimer.h"
#include "FacetTweenManager.h"
#include "FacetVector3.h"

namespace Facet {

namespace {

// The exponential curves take their exponent and its power of two as 32-bit floats.
double powerOfTwo(double exponent) {
    float singleExponent = static_cast<float>(exponent);
    return static_cast<float>(std::pow(2.0, static_cast<double>(singleExponent)));
}

double bounce(double u) {
    if (u < 1 / 2.75) return 7.5625 * u * u;
    if (u < 2 / 2.75) {
        double g = u - 1.5 / 2.75;
        return 7.5625 * g * g + 0.75;
    }
    if (u < 2.5 / 2.75) {
        double g = u - 2.25 / 2.75;
        return 7.5625 * g * g + 0.9375;
    }
    double g = u - 2.625 / 2.75;
    return 7.5625 * g * g + 0.984375;
}

// The parts of objects whose field addresses the binding handed out, by their first byte, each with
// its end and the lifetime of the object it belongs to.
struct TargetOwners {
    struct Part {
        uintptr_t end;
        std::weak_ptr<const void> owner;
    };
    std::map<uintptr_t, Part> byStart;
    // The most bytes of any part noted: no part that starts further below an address reaches it.
    uintptr_t widest = 0;
    // The count at which the parts of deleted objects are swept out, so that the table grows with the
    // live objects only.
    size_t sweepAt = 1024;
};

TargetOwners& targetOwners() {
    static TargetOwners owners;
    return owners;
}

// The bytes outside themselves that the tweens write or read, each with its tween, ordered by their
// first byte, so that the deletion of an object finds the tweens among its bytes with one binary
// search over contiguous memory.
struct TweenUses {
    struct Use {
        uintptr_t start;
        uintptr_t end;
        Tween* tween;
    };
    std::vector<Use> byStart;
    // The most bytes of any use: none that starts further below an object reaches into it.
    uintptr_t widest = 0;

    // The first use that starts after address. A binary search without branches on the comparisons,
    // whose outcomes no predictor could guess: every deletion a script makes runs one.
    std::vector<Use>::iterator after(uintptr_t address) {
        if (byStart.empty()) return byStart.end();
        const Use* base = byStart.data();
        for (size_t count = byStart.size(); count > 1;) {
            const size_t half = count / 2;
            base = base[half].start <= address ? base + half : base;
            count -= half;
        }
        return byStart.begin() + ((base - byStart.data()) + (base->start <= address ? 1 : 0));
    }
};

// Never destroyed: a tween may be destroyed after any other static at exit.
TweenUses& tweenUses() {
    static auto* uses = new TweenUses();
    return *uses;
}

bool sameOwner(const std::weak_ptr<const void>& a, const std::weak_ptr<const void>& b) {
    return !a.owner_before(b) && !b.owner_before(a);
}

// The first word of every object of a polymorphic class: its virtual table's address.
template <class T> const void* headerOf() {
    static const void* const header = [] {
        T probe;
        const void* word;
        std::memcpy(&word, static_cast<const void*>(&probe), sizeof word);
        return word;
    }();
    return header;
}

// The first number at a script's target. A polymorphic object begins with its header, which a tween
// must never write: a Color's first number is its r; a BezierCurve holds none a tween could move.
template <class Target> Target* firstNumberAt(Target* target) {
    if (!target) return nullptr;
    const void* word;
    std::memcpy(&word, static_cast<const void*>(target), sizeof word);
    if (word == headerOf<Color>())
        return reinterpret_cast<Target*>(&static_cast<Color*>(static_cast<void*>(target))->r);
    if (word == headerOf<BezierCurve>())
        throw std::invalid_argument("the target is a BezierCurve, which has no number to tween");
    return target;
}

} // namespace

void Tween::noteTargetOwner(const void* begin, size_t bytes, std::weak_ptr<const void> ownerLifetime) {
    if (ownerLifetime.expired()) return;
    TargetOwners& owners = targetOwners();
    const uintptr_t start = reinterpret_cast<uintptr_t>(begin);
    auto [part, added] = owners.byStart.try_emplace(start);
    // Another part of the same object from the same byte grows the one noted; the part of a deleted
    // object is replaced.
    if (!added && sameOwner(part->second.owner, ownerLifetime) && !part->second.owner.expired()) {
        part->second.end = std::max<uintptr_t>(part->second.end, start + bytes);
    } else {
        part->second = {start + bytes, std::move(ownerLifetime)};
    }
    owners.widest = std::max<uintptr_t>(owners.widest, bytes);
    if (owners.byStart.size() < owners.sweepAt) return;
    for (auto entry = owners.byStart.begin(); entry != owners.byStart.end();) {
        entry = entry->second.owner.expired() ? owners.byStart.erase(entry) : std::next(entry);
    }
    owners.sweepAt = std::max<size_t>(1024, 2 * owners.byStart.size());
}

void TargetNote::note(const void* owner, const void* part, size_t bytes, std::weak_ptr<const void> lifetime) {
    Tween::noteTargetOwner(part, bytes, std::move(lifetime));
    if (part == owner && bytes <= UINT16_MAX) noted = std::max(noted, static_cast<uint16_t>(bytes));
}

void tellTweensDeleted(const void* begin, size_t bytes) {
    TweenUses& uses = tweenUses();
    if (uses.byStart.empty()) return;
    const uintptr_t start = reinterpret_cast<uintptr_t>(begin);
    const uintptr_t end = start + bytes;
    for (auto use = uses.after(start >= uses.widest ? start - uses.widest : 0);
         use != uses.byStart.end() && use->start < end; ++use) {
        if (use->end > start) use->tween->usedDeleted = true;
    }
}

void Tween::follow(const void* address, size_t bytes) {
    if (!address) return;
    Used* slot = std::find_if(std::begin(used), std::end(used), [](const Used& u) { return !u.address; });
    if (slot == std::end(used)) return;
    slot->address = address;
    const uintptr_t start = reinterpret_cast<uintptr_t>(address);
    TweenUses& uses = tweenUses();
    uses.byStart.insert(uses.after(start), {start, start + bytes, this});
    uses.widest = std::max<uintptr_t>(uses.widest, bytes);

    // The part that holds the address is the nearest below it that reaches it and whose object lives;
    // a part whose object is gone says nothing of whatever lives at the address now.
    TargetOwners& owners = targetOwners();
    auto part = owners.byStart.upper_bound(start);
    while (part != owners.byStart.begin()) {
        --part;
        if (start - part->first >= owners.widest) return;
        if (part->second.owner.expired()) {
            part = owners.byStart.erase(part);
            continue;
        }
        if (start < part->second.end) {
            slot->owner = part->second.owner;
            slot->followsOwner = true;
            return;
        }
    }
}

bool Tween::usedAlive() const {
    if (usedDeleted) return false;
    for (const Used& u : used) {
        if (u.followsOwner && u.owner.expired()) return false;
    }
    return true;
}

Tween::Tween(double* target, int easeType, double startVal, double endVal, double time, bool repeat,
             bool deleteOnComplete)
    : repeat(repeat), deleteOnComplete(deleteOnComplete), easeType(easeType), complete(false), endVal(endVal),
      cVal(endVal - startVal), startVal(startVal), baseEndTime(time), endTime(time),
      targetVal(firstNumberAt(target)), localTargetVal(startVal), tweenTime(0) {
    if (targetVal) *targetVal = startVal;
    tweenTimer = new Timer(true, 1);
    tweenTimer->addEventListener(this, Timer::EVENT_TRIGGER);
    CoreServices::getInstance()->getTweenManager()->addTween(this);
    // Last: should anything before throw, no destructor would take the tween out of the uses.
    follow(targetVal, sizeof(double));
}

Tween::~Tween() {
    TweenUses& uses = tweenUses();
    for (const Used& u : used) {
        if (!u.address) continue;
        // This tween's among the uses that start at the same byte.
        const uintptr_t start = reinterpret_cast<uintptr_t>(u.address);
        for (auto use = uses.after(start); use != uses.byStart.begin() && (--use)->start == start;) {
            if (use->tween == this) {
                uses.byStart.erase(use);
                break;
            }
        }
    }
    tweenTimer->removeEventListener(this, Timer::EVENT_TRIGGER);
    delete tweenTimer;
    // Being deleted already: the managers must only take the tween out of their lists.
    deleteOnComplete = false;
    TweenManager::tweenDestroyed(this);
}

void Tween::handleEvent(Event* event) {
    (void)event;
    // The object that held the target was deleted: from now on the tween has no target.
    if (targetVal && !usedAlive()) targetVal = nullptr;
    if (tweenTime >= endTime) {
        if (!repeat) {
            if (targetVal) *targetVal = endVal;
            complete = true;
            return;
        }
        tweenTime = 0;
        complete = false;
    } else {
        if (targetVal) {
            localTargetVal = interpolateTween();
            *targetVal = localTargetVal;
        }
        // The value written belongs to the time before this step's advance.
        tweenTime += tweenTimer->getElapsedf();
    }
    updateCustomTween();
}

double Tween::interpolateTween() {
    const double t = tweenTime;
    const double b = startVal;
    const double c = cVal;
    const double d = endTime;
    const double u = t / d;
    const double h = t / (d / 2);

    switch (easeType) {
    case EASE_INQUAD:
        return c * u * u + b;
    case EASE_OUTQUAD:
        return -c * u * (u - 2) + b;
    case EASE_INOUTQUAD: {
        if (h < 1) return c / 2 * h * h + b;
        double g = h - 1;
        return -c / 2 * (g * (g - 2) - 1) + b;
    }
    case EASE_INCUBIC:
        return c * u * u * u + b;
    case EASE_OUTCUBIC: {
        double g = u - 1;
        return c * (g * g * g + 1) + b;
    }
    case EASE_INOUTCUBIC: {
        if (h < 1) return c / 2 * h * h * h + b;
        double g = h - 2;
        return c / 2 * (g * g * g + 2) + b;
    }
    case EASE_INQUART:
        return c * u * u * u * u + b;
    case EASE_OUTQUART: {
        double g = u - 1;
        return -c * (g * g * g * g - 1) + b;
    }
    case EASE_INOUTQUART: {
        if (h < 1) return c / 2 * h * h * h * h + b;
        double g = h - 2;
        return -c / 2 * (g * g * g * g - 2) + b;
    }
    case EASE_INQUINT:
        return c * u * u * u * u * u + b;
    case EASE_OUTQUINT: {
        double g = u - 1;
        return c * (g * g * g * g * g + 1) + b;
    }
    case EASE_INOUTQUINT: {
        if (h < 1) return c / 2 * h * h * h * h * h + b;
        double g = h - 2;
        return c / 2 * (g * g * g * g * g + 2) + b;
    }
    case EASE_INSINE:
        return -c * std::cos(u * 1.570796325) + c + b;
    case EASE_OUTSINE:
        return c * std::sin(u * 1.570796325) + b;
    case EASE_INOUTSINE:
        return -c / 2 * (std::cos(t * 3.14159265 / d) - 1) + b;
    case EASE_INEXPO:
        return c * powerOfTwo(10 * (u - 1)) + b;
    case EASE_OUTEXPO:
        return c * (1 - powerOfTwo(-10 * u)) + b;
    case EASE_INOUTEXPO:
        if (h < 1) return c / 2 * powerOfTwo(10 * (h - 1)) + b;
        return c / 2 * (2 - powerOfTwo(-10 * (h - 1))) + b;
    case EASE_INCIRC:
        return -c * (std::sqrt(1 - u * u) - 1) + b;
    case EASE_OUTCIRC: {
        double g = u - 1;
        return c * std::sqrt(1 - g * g) + b;
    }
    case EASE_INOUTCIRC: {
        if (h < 1) return -c / 2 * (std::sqrt(1 - h * h) - 1) + b;
        double g = h - 2;
        return c / 2 * (std::sqrt(1 - g * g) + 1) + b;
    }
    case EASE_INBOUNCE:
    case EASE_OUTBOUNCE:
    case EASE_INOUTBOUNCE:
        return b + c * bounce(u);
    default:
        return b + t * c / d;
    }
}

void Tween::updateCustomTween() {}

void Tween::doOnComplete() {
    dispatchEvent(new Event(), EVENT_TWEEN_COMPLETE);
}

void Tween::Reset() {
    tweenTime = 0;
    complete = false;
}

void Tween::Pause(bool pauseVal) {
    tweenTimer->Pause(pauseVal);
}

void Tween::setSpeed(double speed) {
    endTime = speed > 0 ? baseEndTime / speed : 0;
}

QuaternionTween::QuaternionTween(Quaternion* target, BezierCurve* wCurve, BezierCurve* xCurve,
                                 BezierCurve* yCurve, BezierCurve* zCurve, int easeType, double time,
                                 bool repeat)
    : Tween(nullptr, easeType, 0, 1, time, repeat, false), pathValue(0), quatTarget(firstNumberAt(target)) {
    targetVal = &pathValue;
    quatCurve = new QuaternionCurve(wCurve, xCurve, yCurve, zCurve);
    follow(quatTarget, sizeof(Quaternion));
}

QuaternionTween::~QuaternionTween() {
    delete quatCurve;
}

void QuaternionTween::updateCustomTween() {
    if (quatTarget && !usedAlive()) quatTarget = nullptr;
    if (quatTarget) *quatTarget = quatCurve->interpolate(pathValue, true);
}

BezierPathTween::BezierPathTween(Vector3* target, BezierCurve* curve, int easeType, double time, bool repeat)
    : Tween(nullptr, easeType, 0, 1, time, repeat, false), pathValue(0), curve(curve),
      vecTarget(firstNumberAt(target)) {
    targetVal = &pathValue;
    follow(vecTarget, sizeof(Vector3));
    follow(curve, sizeof(BezierCurve));
}

BezierPathTween::~BezierPathTween() {}

void BezierPathTween::updateCustomTween() {
    // The target or the curve was deleted: the tween touches neither from now on.
    if (vecTarget && !usedAlive()) {
        vecTarget = nullptr;
        curve = nullptr;
    }
    if (vecTarget && curve) *vecTarget = curve->getPointAt(pathValue);
}

} // namespace Facet
