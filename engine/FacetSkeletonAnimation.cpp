#include "FacetSkeletonAnimation.h"

#include "FacetBoneTrack.h"

namespace Facet {

SkeletonAnimation::SkeletonAnimation(const String& animName, double duration)
    : animName(animName), duration(duration) {}

SkeletonAnimation::~SkeletonAnimation() {}

void SkeletonAnimation::addBoneTrack(BoneTrack* boneTrack) {
    boneTracks.push_back(boneTrack);
}

BoneTrack* SkeletonAnimation::getBoneTrack(int index) const {
    if (index < 0 || index >= getNumBoneTracks()) return nullptr;
    return boneTracks[index];
}

void SkeletonAnimation::Play(bool once) {
    for (BoneTrack* track : boneTracks)
        if (track) track->Play(once);
}

void SkeletonAnimation::Stop() {
    for (BoneTrack* track : boneTracks)
        if (track) track->Stop();
}

void SkeletonAnimation::Update() {
    for (BoneTrack* track : boneTracks)
        if (track) track->Update();
}

void SkeletonAnimation::setSpeed(double speed) {
    for (BoneTrack* track : boneTracks)
        if (track) track->setSpeed(speed);
}

} // namespace Facet
