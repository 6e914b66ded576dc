// The bones of one skinned model and its named animations: a scene entity that reads the skeleton
// file into a tree of bones under a hidden holder entity, reads animation files, and every frame
// advances the current animation so that the bones hold the matrices skinning reads. Scene meshes
// load and own one with SceneMesh::loadSkeleton.
//
// Ownership: the skeleton owns everything its readers made: the bones, the holder entity, the debug
// lines, the "Skeleton" label, the animations and their tracks. A bone deleted elsewhere (a script can
// reach and delete one) keeps its index as an empty slot: getBone gives null for it, tracks and
// skinning pass it by, and the skeleton does not delete it again.
#pragma once

#include <memory>
#include <vector>

#include "FacetColor.h"
#include "FacetLifetime.h"
#include "FacetSceneEntity.h"
#include "FacetString.h"

namespace Facet {

class Bone;
class SceneLabel;
class SceneLine;
class SkeletonAnimation;

class Skeleton : public SceneEntity {
public:
    // No bones, no holder entity, no animations.
    Skeleton();
    // Loads the skeleton file; a file that cannot be read leaves the skeleton without bones.
    explicit Skeleton(const String& fileName);
    virtual ~Skeleton();

    // Reads the skeleton file: the bones with their pose and rest pose, linked into a tree under a new
    // hidden holder entity. A missing file changes nothing silently; a damaged one changes nothing,
    // with a log line naming the file. A skeleton that holds bones already refuses a second file
    // (log line), so no bone is linked twice. A parent index outside the file or a chain of parents
    // that loops makes the bone a root. False whenever nothing was loaded.
    bool loadSkeleton(const String& fileName);
    // Reads an animation file into a new animation of that name, appended to the list. A missing
    // file adds nothing silently; a damaged one adds nothing, with a log line naming the file. A track
    // for a bone the skeleton does not have moves nothing.
    bool addAnimation(const String& name, const String& fileName);
    // The first animation of that name; null when none has it.
    SkeletonAnimation* getAnimation(const String& name) const;
    // Makes the named animation current and plays it, stopping the one current before. Playing the
    // current animation again restarts it only with once; an unknown name changes nothing.
    void playAnimation(const String& animName, bool once = false);
    // The same by index; an index outside the list changes nothing.
    void playAnimationByIndex(int index, bool once = false);
    SkeletonAnimation* getCurrentAnimation() const { return currentAnimation; }
    int getNumAnimations() const { return static_cast<int>(animations.size()); }

    // Updates the tracks of the current animation.
    void Update() override;

    // The first live bone of that name; null when none has it.
    Bone* getBoneByName(const String& name) const;
    int getNumBones() const { return static_cast<int>(bones.size()); }
    // The bones not deleted elsewhere.
    int getNumLiveBones() const;
    // Null for an index outside the list and for a bone deleted elsewhere.
    Bone* getBone(int index) const;

    // Shows or hides the bones, their boxes and the debug lines together; nothing without bones.
    void bonesVisible(bool val);
    // A name label on every bone, and one label "Skeleton" on the skeleton itself.
    void enableBoneLabels(const String& labelFont, double size, double scale, Color labelColor);

    SceneEntity* getBonesEntity() const { return bonesEntity.get(); }

protected:
    // Hidden; parent of every root bone and of the debug lines.
    std::unique_ptr<SceneEntity> bonesEntity;
    SkeletonAnimation* currentAnimation;
    // In file order: a bone's index is its id, which vertex bone assignments and animation tracks
    // name. An entry reads null once its bone is deleted elsewhere.
    std::vector<Watched<Bone>> bones;
    std::vector<SkeletonAnimation*> animations;

private:
    // Steps shared by playAnimation and playAnimationByIndex; nothing for a null animation.
    void startAnimation(SkeletonAnimation* animation, bool once);

    std::vector<std::unique_ptr<SceneLine>> boneLines;
    std::vector<std::unique_ptr<SceneLabel>> labels;
};

} // namespace Facet
