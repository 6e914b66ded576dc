// One bone of a skinned model: a scene entity carrying the matrices skinning reads, the links to its
// parent and child bones, and a small box drawn when the skeleton's bones are shown. Skeletons make
// their bones from the skeleton file; scripts may make and link bones of their own.
//
// Ownership: the box mesh and the labels made by enableBoneLabel are owned; a label deleted elsewhere
// (a script reaches it as the bone's child) is not deleted again. The parent and child bones are
// borrowed; a bone that is destroyed unlinks itself from both.
#pragma once

#include <memory>
#include <vector>

#include "FacetColor.h"
#include "FacetLifetime.h"
#include "FacetMatrix4.h"
#include "FacetSceneEntity.h"
#include "FacetString.h"

namespace Facet {

class Mesh;
class SceneLabel;

class Bone : public SceneEntity {
public:
    explicit Bone(const String& boneName);
    virtual ~Bone();

    // A label showing the bone's name, always facing the camera and drawn over the model, hung under
    // the bone; the size is truncated to whole pixels.
    void enableBoneLabel(const String& fontName, double size, double scale, Color labelColor);
    String getName() const { return boneName; }

    // The debug box, untextured.
    void Render() override;

    // Refuses, with a log line, a parent whose own chain of parents leads back to this bone: the
    // matrix chains would never end.
    void setParentBone(Bone* bone);
    Bone* getParentBone() const { return parentBone; }
    void addChildBone(Bone* bone);
    int getNumChildBones() const { return static_cast<int>(childBones.size()); }
    // The last child for an index beyond the end; null for a bone without children.
    Bone* getChildBone(unsigned int index) const;

    // The chains below multiply the bone's own matrix first, then its parent's, up to the root.
    Matrix4 getBoneMatrix() const;
    // The chain of boneMatrix; skinning reads it.
    Matrix4 getFinalMatrix() const;
    Matrix4 getFullRestMatrix() const;
    Matrix4 getFullBaseMatrix() const;
    // The parent's full rest matrix; the identity without a parent.
    Matrix4 getParentRestMatrix() const;

    void setBoneMatrix(const Matrix4& matrix) { boneMatrix = matrix; }
    void setRestMatrix(const Matrix4& matrix) { restMatrix = matrix; }
    void setBaseMatrix(const Matrix4& matrix) { baseMatrix = matrix; }
    Matrix4 getRestMatrix() const { return restMatrix; }
    Matrix4 getBaseMatrix() const { return baseMatrix; }

    // Index of the parent in the skeleton's bone list, -1 for a root; 0 for a bone made outside a
    // skeleton file.
    int parentBoneId;
    // The current local transform; animation writes it every frame.
    Matrix4 boneMatrix;
    // The rest pose from the skeleton file; skinning applies it before the final matrix.
    Matrix4 restMatrix;
    // The pose as loaded; animation takes missing translations from it.
    Matrix4 baseMatrix;

protected:
    // A 0.2 x 0.2 x 0.2 box centred on the origin.
    std::unique_ptr<Mesh> boneMesh;
    Bone* parentBone;
    std::vector<Bone*> childBones;
    String boneName;

private:
    std::vector<Watched<SceneLabel>> labels;
    // The bones whose child lists hold this one, once per entry, and the bones whose parent is this
    // one: a dying bone takes itself out of both, so no link to it survives.
    std::vector<Bone*> listedBy;
    std::vector<Bone*> parentOf;
};

} // namespace Facet
