// One named animation of a skeleton: a list of bone tracks that play, stop, update and change speed
// together. Skeleton::addAnimation makes them from animation files.
//
// Ownership: the tracks are borrowed; the skeleton deletes the tracks it made for its animations, and
// a track a script added stays the script's. A track deleted elsewhere keeps its index as an empty
// slot, which getBoneTrack gives as null and the animation passes by.
#pragma once

#include <vector>

#include "FacetLifetime.h"
#include "FacetString.h"

namespace Facet {

class BoneTrack;

class SkeletonAnimation {
public:
    SkeletonAnimation(const String& animName, double duration);
    virtual ~SkeletonAnimation();

    const String& getName() const { return animName; }
    double getDuration() const { return duration; }
    void addBoneTrack(BoneTrack* boneTrack);
    int getNumBoneTracks() const { return static_cast<int>(boneTracks.size()); }
    // Null for an index outside the list and for a track deleted since.
    BoneTrack* getBoneTrack(int index) const;

    // Plays every track; it does not make the animation current in a skeleton.
    void Play(bool once);
    void Stop();
    void Update();
    void setSpeed(double speed);

    // A token that expires when the animation is destroyed, for a skeleton that lists it.
    std::weak_ptr<const void> getLifetime() { return lifetime.watch(); }

protected:
    String animName;
    // Seconds.
    double duration;
    std::vector<Watched<BoneTrack>> boneTracks;

private:
    Lifetime lifetime;
};

} // namespace Facet
