// Feeds arbitrary bytes to the skeleton animation file reader: the input is written to a file in a
// private temporary folder and added as an animation of a skeleton of three bones. A refused file must
// add nothing; an accepted one must add one animation whose tracks each move one of the skeleton's
// bones or none, and which can be played, updated and stopped, and then freed with the skeleton.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "FacetBone.h"
#include "FacetBoneTrack.h"
#include "FacetSkeleton.h"
#include "FacetSkeletonAnimation.h"
#include "FuzzScratch.h"

namespace {

void putUint32(std::string& bytes, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) bytes += static_cast<char>(value >> shift);
}

void putFloat(std::string& bytes, float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    putUint32(bytes, bits);
}

// Three bones: a root, its child, and the child's child.
const std::string& skeletonPath() {
    static const std::string path = [] {
        std::string bytes;
        putUint32(bytes, 3);
        for (uint32_t i = 0; i < 3; i++) {
            putUint32(bytes, 1);
            bytes += static_cast<char>('a' + i);
            if (i == 0) {
                putUint32(bytes, 0);
            } else {
                putUint32(bytes, 1);
                putUint32(bytes, i - 1);
            }
            const float pose[20] = {0, 1, 0, 1, 1, 1, 1, 0, 0, 0, 0, 1, 0, 1, 1, 1, 1, 0, 0, 0};
            for (float value : pose) putFloat(bytes, value);
        }
        std::string name = FacetFuzz::scratchPath("three.skeleton");
        if (!FacetFuzz::writeScratchFile(name, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()))
            std::abort();
        return name;
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input = FacetFuzz::scratchPath("input.anim");
    if (!FacetFuzz::writeScratchFile(input, data, size)) return 0;

    Facet::Skeleton skeleton(skeletonPath().c_str());
    if (skeleton.getNumBones() != 3) std::abort();
    if (!skeleton.addAnimation("fuzz", input.c_str())) {
        if (skeleton.getNumAnimations() != 0) std::abort();
        return 0;
    }
    Facet::SkeletonAnimation* animation = skeleton.getAnimation("fuzz");
    if (skeleton.getNumAnimations() != 1 || !animation) std::abort();
    for (int i = 0; i < animation->getNumBoneTracks(); i++) {
        Facet::Bone* bone = animation->getBoneTrack(i)->getTargetBone();
        if (bone && bone != skeleton.getBone(0) && bone != skeleton.getBone(1) && bone != skeleton.getBone(2))
            std::abort();
    }
    skeleton.playAnimation("fuzz", true);
    skeleton.Update();
    animation->setSpeed(2);
    skeleton.playAnimation("fuzz", true);
    animation->Stop();
    return 0;
}
