/*
 * Draws a bone's debug box, computes its matrix chains by recursing through parents, and keeps
 * four link lists in step. childBones and parentBone are independent links: addChildBone leaves
 * the child's parent alone, and setParentBone leaves the parent's child list alone. listedBy and
 * parentOf are their back-links, which the destructor walks so no pointer to a dead bone survives.
 */
#include "FacetBone.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "FacetCoreServices.h"
#include "FacetLogger.h"
#include "FacetMesh.h"
#include "FacetRenderDataArray.h"
#include "FacetRenderer.h"
#include "FacetSceneLabel.h"

namespace Facet {

namespace {

constexpr double BONE_BOX_SIZE = 0.2;
// Quads, as the box is built.
constexpr int QUAD_MESH_TYPE = 0;

// A label size in whole pixels, truncated toward zero; values beyond int (or NaN) cannot be cast.
int labelPixelSize(double size) {
    // NaN fails both tests and gives 0; 12.9 becomes 12, -3.7 becomes -3.
    if (!(size > INT_MIN && size < INT_MAX)) return 0;
    return static_cast<int>(size);
}

// Removes the first occurrence only: a bone listed twice is recorded twice.
void eraseOne(std::vector<Bone*>& bones, Bone* bone) {
    auto found = std::find(bones.begin(), bones.end(), bone);
    if (found != bones.end()) bones.erase(found);
}

} // namespace

Bone::Bone(const String& boneName)
    : parentBoneId(0), boneMesh(std::make_unique<Mesh>(QUAD_MESH_TYPE)), parentBone(nullptr),
      boneName(boneName) {
    depthTest = false;
    boneMesh->createBox(BONE_BOX_SIZE, BONE_BOX_SIZE, BONE_BOX_SIZE);
}

Bone::~Bone() {
    // A label deleted elsewhere reads as null here, and deleting null does nothing.
    for (const Watched<SceneLabel>& label : labels) delete label.get();
    // Each listedBy entry matches one childBones entry, so a child added twice is removed twice.
    for (Bone* holder : listedBy) eraseOne(holder->childBones, this);
    for (Bone* child : childBones) eraseOne(child->listedBy, this);
    // Children of this bone become roots; their chains then stop at themselves.
    for (Bone* child : parentOf) child->parentBone = nullptr;
    if (parentBone) eraseOne(parentBone->parentOf, this);
}

void Bone::enableBoneLabel(const String& fontName, double size, double scale, Color labelColor) {
    auto* label = new SceneLabel(fontName, boneName, labelPixelSize(size), scale, 0, false);
    label->setColor(labelColor);
    label->billboardMode = true;
    label->depthTest = false;
    addEntity(label);
    labels.emplace_back(label);
}

void Bone::Render() {
    if (Renderer* servicesRenderer = CoreServices::getInstance()->getRenderer())
        servicesRenderer->setTexture(nullptr);
    if (!renderer) return;
    renderer->pushDataArrayForMesh(boneMesh.get(), RenderDataArray::VERTEX_DATA_ARRAY);
    renderer->pushDataArrayForMesh(boneMesh.get(), RenderDataArray::TEXCOORD_DATA_ARRAY);
    renderer->pushDataArrayForMesh(boneMesh.get(), RenderDataArray::NORMAL_DATA_ARRAY);
    renderer->drawArrays(boneMesh->getMeshType());
}

void Bone::setParentBone(Bone* bone) {
    // A null bone ends the walk at once and only unlinks. With A the parent of B,
    // A.setParentBone(B) reaches A and is refused.
    for (const Bone* ancestor = bone; ancestor; ancestor = ancestor->parentBone) {
        if (ancestor == this) {
            Logger::log("Bone %s: a parent bone leading back to the bone itself is refused\n",
                        boneName.c_str());
            return;
        }
    }
    if (parentBone) eraseOne(parentBone->parentOf, this);
    parentBone = bone;
    if (parentBone) parentBone->parentOf.push_back(this);
}

void Bone::addChildBone(Bone* bone) {
    if (!bone) return;
    // Duplicates are kept; the child's parentBone is not set.
    childBones.push_back(bone);
    bone->listedBy.push_back(this);
}

Bone* Bone::getChildBone(unsigned int index) const {
    if (childBones.empty()) return nullptr;
    // Index 7 on a bone with three children gives the third.
    return childBones[std::min<size_t>(index, childBones.size() - 1)];
}

Matrix4 Bone::getBoneMatrix() const {
    // Recursion depth is the parent chain's length, kept free of cycles by setParentBone.
    return parentBone ? boneMatrix * parentBone->getBoneMatrix() : boneMatrix;
}

Matrix4 Bone::getFinalMatrix() const {
    // The same product as getBoneMatrix.
    return parentBone ? boneMatrix * parentBone->getFinalMatrix() : boneMatrix;
}

Matrix4 Bone::getFullRestMatrix() const {
    return parentBone ? restMatrix * parentBone->getFullRestMatrix() : restMatrix;
}

Matrix4 Bone::getFullBaseMatrix() const {
    return parentBone ? baseMatrix * parentBone->getFullBaseMatrix() : baseMatrix;
}

Matrix4 Bone::getParentRestMatrix() const {
    return parentBone ? parentBone->getFullRestMatrix() : Matrix4();
}

} // namespace Facet
