// The bones of one skinned model and its named animations: a scene entity that reads the skeleton
// file into a tree of bones under a hidden holder entity, reads animation files, and every frame
// advances the current animation so that the bones hold the matrices skinning reads. Scene meshes
// load and own one with SceneMesh::loadSkeleton.
//
// Ownership: the skeleton owns everything its readers made: the bones, the holder entity, the debug
// lines, the "Skeleton" label, the animations and the tracks it read for them (a track a script adds to
// one of its animations stays the script's). A bone or an animation deleted
// elsewhere (a script can reach and delete either) keeps its index as an empty slot: getBone and
// getAnimation give null for it, tracks and skinning pass a bone by, and the skeleton does not delete
// it again. So with the holder entity, the lines and the label, which a script reaches as children.
#pragma once

#include <memory>
#include <vector>

#include "FacetColor.h"
#include "FacetLifetime.h"
#include "FacetSceneEntity.h"
#include "FacetString.h"

namespace Facet {

class Bone;
class BoneTrack;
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
    // The first live animation of that name; null when none has it.
    SkeletonAnimation* getAnimation(const String& name) const;
    // Makes the named animation current and plays it, stopping the one current before. Playing the
    // current animation again restarts it only with once; an unknown name changes nothing.
    void playAnimation(const String& animName, bool once = false);
    // The same by index; an index outside the list or of a deleted animation changes nothing.
    void playAnimationByIndex(int index, bool once = false);
    // Null when none plays, or once it was deleted elsewhere.
    SkeletonAnimation* getCurrentAnimation() const { return currentAnimation.get(); }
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

    // Null before a skeleton file is read, and once deleted elsewhere.
    SceneEntity* getBonesEntity() const { return bonesEntity.get(); }

protected:
    // Hidden; parent of every root bone and of the debug lines.
    Watched<SceneEntity> bonesEntity;
    Watched<SkeletonAnimation> currentAnimation;
    // In file order: a bone's index is its id, which vertex bone assignments and animation tracks
    // name. An entry reads null once its bone is deleted elsewhere.
    std::vector<Watched<Bone>> bones;
    // In the order added; an entry reads null once its animation is deleted elsewhere.
    std::vector<Watched<SkeletonAnimation>> animations;

private:
    // Steps shared by playAnimation and playAnimationByIndex; nothing for a null animation.
    void startAnimation(SkeletonAnimation* animation, bool once);

    // Set once a skeleton file was read, so that a second one is refused even after the holder
    // entity was deleted.
    bool loaded = false;
    // The tracks addAnimation made, deleted with the skeleton even when their animation was deleted
    // elsewhere first.
    std::vector<Watched<BoneTrack>> madeTracks;
    std::vector<Watched<SceneLine>> boneLines;
    std::vector<Watched<SceneLabel>> labels;
};

} // namespace Facet
