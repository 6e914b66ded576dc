// Feeds arbitrary bytes to the skeleton file reader: the input is written to a file in a private
// temporary folder and loaded into an empty skeleton. A refused file must leave the skeleton without
// bones, holder or children; an accepted one must give a sound tree: every root under the holder,
// every other bone under its parent bone and listed once among its children, and every chain of
// parents ending.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FacetBone.h"
#include "FacetSkeleton.h"
#include "FuzzScratch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input = FacetFuzz::scratchPath("input.skeleton");
    if (!FacetFuzz::writeScratchFile(input, data, size)) return 0;

    Facet::Skeleton skeleton;
    if (!skeleton.loadSkeleton(input.c_str())) {
        if (skeleton.getNumBones() != 0 || skeleton.getBonesEntity() || skeleton.getNumChildren() != 0)
            std::abort();
        return 0;
    }
    if (!skeleton.getBonesEntity() || skeleton.getBonesEntity()->getParentEntity() != &skeleton) std::abort();
    const int count = skeleton.getNumBones();
    for (int i = 0; i < count; i++) {
        Facet::Bone* bone = skeleton.getBone(i);
        int steps = 0;
        for (Facet::Bone* b = bone; b; b = b->getParentBone()) {
            if (++steps > count) std::abort();
        }
        if (bone->parentBoneId == -1) {
            if (bone->getParentBone() || bone->getParentEntity() != skeleton.getBonesEntity()) std::abort();
            continue;
        }
        Facet::Bone* parent = skeleton.getBone(bone->parentBoneId);
        if (!parent || bone->getParentBone() != parent || bone->getParentEntity() != parent) std::abort();
        int listed = 0;
        for (int c = 0; c < parent->getNumChildBones(); c++) listed += parent->getChildBone(c) == bone;
        if (listed != 1) std::abort();
        bone->getFinalMatrix();
    }
    // A second file is refused whatever it holds.
    if (skeleton.loadSkeleton(input.c_str()) || skeleton.getNumBones() != count) std::abort();
    return 0;
}
