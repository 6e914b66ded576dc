/*
 * Forwards play, stop, update and speed changes to every listed bone track, passing by slots whose
 * track was deleted; the name and duration are only stored. Tracks keep the index they were added
 * at, which getBoneTrack checks against the list before reading.
 */
#include "FacetSkeletonAnimation.h"

#include "FacetBoneTrack.h"

namespace Facet {

SkeletonAnimation::SkeletonAnimation(const String& animName, double duration)
    : animName(animName), duration(duration) {}

SkeletonAnimation::~SkeletonAnimation() {}

// Held through a watch, so this slot reads null once the track is deleted.
void SkeletonAnimation::addBoneTrack(BoneTrack* boneTrack) {
    boneTracks.emplace_back(boneTrack);
}

BoneTrack* SkeletonAnimation::getBoneTrack(int index) const {
    if (index < 0 || index >= getNumBoneTracks()) return nullptr;
    return boneTracks[index].get();
}

void SkeletonAnimation::Play(bool once) {
    for (const Watched<BoneTrack>& track : boneTracks)
        if (BoneTrack* live = track.get()) live->Play(once);
}

void SkeletonAnimation::Stop() {
    for (const Watched<BoneTrack>& track : boneTracks)
        if (BoneTrack* live = track.get()) live->Stop();
}

void SkeletonAnimation::Update() {
    for (const Watched<BoneTrack>& track : boneTracks)
        if (BoneTrack* live = track.get()) live->Update();
}

void SkeletonAnimation::setSpeed(double speed) {
    for (const Watched<BoneTrack>& track : boneTracks)
        if (BoneTrack* live = track.get()) live->setSpeed(speed);
}

} // namespace Facet
