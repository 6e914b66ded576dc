// The node of everything the engine draws, in 2D and in 3D: a local transform (position, scale, Euler
// angles in degrees and a rotation quaternion), a colour, render flags, named properties, a parent and
// an ordered list of children. Screens and scenes keep trees of entities and, once per frame, update
// them, bring their matrices up to date and draw each top-level entity with transformAndRender.
//
// Scripts reach position, scale, rotation and color by address, so the entity keeps a snapshot of the
// values its matrix was built from and compares against it before every use of the matrix.
//
// Ownership: the child list borrows its children unless ownsChildren is set, in which case destroying
// the entity deletes them. The parent and the renderer are borrowed; the parent is watched, so that
// the link reads null once the parent is deleted, however the link was made.
#pragma once

#include <memory>
#include <vector>

#include "FacetColor.h"
#include "FacetLifetime.h"
#include "FacetMatrix4.h"
#include "FacetQuaternion.h"
#include "FacetRectangle.h"
#include "FacetString.h"
#include "FacetVector3.h"

namespace Facet {

class Renderer;

// Euler angles in degrees: pitch about x, yaw about y, roll about z.
class Rotation {
public:
    Rotation() : pitch(0), yaw(0), roll(0) {}

    double pitch;
    double yaw;
    double roll;
};

// One named property of an entity; the scene file reader appends them.
class EntityProp {
public:
    String propName;
    String propValue;
};

class Entity {
public:
    Entity();
    // Deletes the children when ownsChildren is set. Takes the entity out of its parent's child list,
    // and clears the parent link of the children it leaves behind, so no pointer to it survives.
    virtual ~Entity();
    // An entity is a node of one tree: a copy would claim places in child lists that do not hold it.
    Entity(const Entity&) = delete;
    Entity& operator=(const Entity&) = delete;

    // Draws the entity's own geometry; nothing here.
    virtual void Render() {}
    // Per-frame logic; nothing here.
    virtual void Update() {}
    // Draws the entity and its subtree through renderer, with the stored transformMatrix (which it does
    // not rebuild). Nothing without a renderer or while disabled.
    virtual void transformAndRender();
    // Gives the child this entity's renderer (its whole subtree), makes this entity its parent and
    // appends it. Refuses, with a log line and false, a null child or one for which closesCycleAsChild
    // holds.
    virtual bool addEntity(Entity* newChild);
    // The translation part of the transform: position times positionMultiplier.
    virtual Matrix4 buildPositionMatrix();
    // Called between drawing the entity and drawing its children; nothing here.
    virtual void adjustMatrixForChildren() {}

    // Each setter below only changes its value and marks the matrix dirty; the rebuild happens in
    // updateEntityMatrix or getConcatenatedMatrix.
    void setPosition(const Vector3& newPosition);
    void setPosition(double x, double y, double z);
    void setPositionX(double x);
    void setPositionY(double y);
    void setPositionZ(double z);
    void Translate(const Vector3& offset);
    void Translate(double x, double y, double z);
    void setScale(const Vector3& newScale);
    void setScale(double x, double y, double z);
    void setScaleX(double x);
    void setScaleY(double y);
    void setScaleZ(double z);
    // Multiplies the scale componentwise.
    void Scale(double x, double y, double z);
    void setPitch(double degrees);
    void setYaw(double degrees);
    void setRoll(double degrees);
    void Pitch(double degrees);
    void Yaw(double degrees);
    void Roll(double degrees);
    // Used until the angles next change; the angles themselves are left alone.
    void setRotationQuat(double w, double x, double y, double z);
    void dirtyMatrix(bool val) { matrixDirty = val; }

    Vector3 getPosition() const { return position; }
    Vector3 getScale() const { return scale; }
    Quaternion getRotationQuat() const { return rotationQuat; }
    double getPitch() const { return rotation.pitch; }
    double getYaw() const { return rotation.yaw; }
    double getRoll() const { return rotation.roll; }
    const Matrix4& getTransformMatrix() const { return transformMatrix; }
    Vector3 getChildCenter() const { return childCenter; }

    void setUserData(void* data) { userData = data; }
    void* getUserData() const { return userData; }
    void setBlendingMode(int newBlendingMode) { blendingMode = newBlendingMode; }
    void setColor(double r, double g, double b, double a);
    void setColor(Color newColor);
    // Channels 0..255, each divided by 255.
    void setColorInt(int r, int g, int b, int a);
    // Sets the renderer of this entity and of every descendant.
    void setRenderer(Renderer* newRenderer);
    void setBBoxRadius(double radius) { bBoxRadius = radius; }
    // Nothing here.
    void recalculateBBox() {}

    // Through the virtual addEntity.
    bool addChild(Entity* newChild);
    // Whether entity is this one or one of its ancestors (through the parent links).
    bool isSelfOrAncestor(const Entity* entity) const;
    // Whether adding entity as a child would close a cycle that drawing, updating or a walk up the
    // parent links follows forever: entity is this one, one of its ancestors through the parent links,
    // or an entity whose child lists lead down to this one (a link made with setParentEntity or kept
    // by removeChild need not match the lists). An entity that lists no children and that no entity
    // names as its parent, as a new one, closes none: it is answered without a walk.
    bool closesCycleAsChild(const Entity* entity) const {
        if (entity == this) return true;
        if (!entity || (entity->children.empty() && entity->namedAsParentBy == 0)) return false;
        return closesCycleThrough(entity);
    }
    // Whether making entity this one's parent would close a cycle of parent links: entity is this one
    // or has it among its ancestors, which needs an entity that names this one as its parent.
    bool closesCycleAsParent(const Entity* entity) const {
        return entity && (entity == this || (namedAsParentBy != 0 && entity->isSelfOrAncestor(this)));
    }
    // How many live entities name this one as their parent; while none does, both checks above answer
    // without a walk.
    unsigned int getNamedAsParentCount() const { return namedAsParentBy; }
    // Of this entity and its ancestors below ancestor, the first whose parent link its parent's child
    // list does not hold (setParentEntity made it, or removeChild kept it); null when every link is
    // held. Says which link a refused addEntity would have closed into a cycle.
    const Entity* unlistedLinkUpTo(const Entity* ancestor) const;

    // The rule of every owner of entities (an owning entity, screen or scene): deletes each entity of
    // the list once, in list order. One listed twice, or deleted meanwhile with an entity deleted
    // before it (an owning parent, an emitter and its bodies), is not touched again, nor is one whose
    // deletion has begun already (its destructor's call-outs reached this owner). Nulls are skipped.
    static void deleteOwned(const std::vector<Entity*>& entities);
    template <class E> static void deleteOwned(const std::vector<E*>& entities) {
        deleteOwned(std::vector<Entity*>(entities.begin(), entities.end()));
    }

    // A token that expires when the entity is destroyed: whoever keeps a pointer to an entity it does
    // not own (a line following it) keeps the token beside it and tests it before each use.
    std::weak_ptr<const void> getLifetime() { return lifetime.watch(); }
    // Whether the bytes [part, part + bytes) of this entity are noted for tweens, and noting them: the
    // binding notes the part of each class whose field addresses it hands a script (TargetNote).
    bool targetsNoted(const void* part, size_t bytes) const { return targetNote.covers(this, part, bytes); }
    void noteTargets(const void* part, size_t bytes) { targetNote.note(this, part, bytes, getLifetime()); }
    // Erases every occurrence; the child is not deleted and keeps its parent link (setParentEntity
    // with null clears it).
    void removeChild(Entity* entityToRemove);
    // Stores the link only (null clears it); no child list changes. Refuses, with a log line and false,
    // a parent for which closesCycleAsParent holds, so that no walk up the parent links loops.
    bool setParentEntity(Entity* entity);
    // The parent link; null when there is none or the parent was deleted since.
    Entity* getParentEntity() const { return parentEntity.get(); }
    unsigned int getNumChildren() const { return static_cast<unsigned int>(children.size()); }
    // Null when index is not below the count.
    Entity* getChildAtIndex(unsigned int index) const;

    // Update on this entity, then doUpdates on each child (pre-order).
    void doUpdates();
    // transformAndRender on each child in list order.
    void renderChildren();

    // The first property of that name; "null" when there is none.
    String getEntityProp(const String& propName) const;

    // Sums of the chain up to the root (no rotation or scale taken into account).
    Vector3 getCombinedPosition() const;
    Vector3 getCompoundScale() const;
    double getCombinedPitch() const;
    double getCombinedYaw() const;
    double getCombinedRoll() const;
    // color times the parent's combined colour when the parent's colorAffectsChildren is set.
    Color getCombinedColor() const;
    // The largest of bBoxRadius and the children's compound radii.
    double getBBoxRadius() const;
    // bBoxRadius plus the distance of position from the origin, raised to the children's.
    double getCompoundBBoxRadius() const;

    // rotationQuat from the angles of lastRotation.
    void rebuildRotation();
    // transformMatrix = scale * rotation * buildPositionMatrix(); clears matrixDirty.
    void rebuildTransformMatrix();
    // Takes direct edits of position, scale and rotation into the snapshots, marking the matrix dirty.
    void checkTransformSetters();
    // Snapshot check, rebuild when dirty, then the same on every child.
    void updateEntityMatrix();
    // The world matrix: transformMatrix (brought up to date) times the parent's concatenated matrix.
    Matrix4 getConcatenatedMatrix();
    // The accumulated roll of the entity and its ancestors as a rotation matrix about z.
    Matrix4 getConcatenatedRollMatrix() const;

    // Position and angles taken from the matrix; marks the matrix dirty.
    void setTransformByMatrix(const Matrix4& matrix);
    // Copies the matrix as it is; it lasts until the next rebuild.
    void setTransformByMatrixPure(const Matrix4& matrix) { transformMatrix = matrix; }

    // Rows right, up and back for looking from the entity's world position at target.
    Matrix4 getLookAtMatrix(const Vector3& target, const Vector3& upVector);
    void lookAt(const Vector3& target, const Vector3& upVector);
    void lookAtEntity(Entity* entity, const Vector3& upVector);

    bool ownsChildren;
    String custEntityType;
    bool billboardMode;
    bool billboardRoll;
    bool alphaTest;
    bool backfaceCulled;
    bool renderWireframe;
    Color color;
    bool enabled;
    bool visible;
    bool depthWrite;
    bool depthTest;
    int blendingMode;
    bool colorAffectsChildren;
    bool visibilityAffectsChildren;
    bool depthOnly;
    std::vector<EntityProp> entityProps;
    Vector3 bBox;
    bool ignoreParentMatrix;
    bool enableScissor;

private:
    // The tweens' note of this entity's fields (targetsNoted). It fills room the members leave, next to
    // position, which a script that asks for a field's address reads most.
    TargetNote targetNote;

public:
    Rectangle scissorBox;
    Vector3 position;
    Vector3 scale;
    Rotation rotation;
    // Borrowed; the engine never reads it.
    void* userData;
    std::vector<Entity*> children;
    Vector3 childCenter;
    double bBoxRadius;
    // The values transformMatrix was last built from.
    Vector3 lastPosition;
    Vector3 lastScale;
    Rotation lastRotation;
    Quaternion rotationQuat;
    bool matrixDirty;
    Matrix4 transformMatrix;
    // Factor on the position and on the concatenated roll; nothing in the engine changes it.
    double positionMultiplier;
    // Borrowed.
    Renderer* renderer;

protected:
    // The walks over children in progress; children leave the list only through it, so that a walk
    // whose callees take children away visits every child still listed once. A walk to the end keeps
    // the children it visited that were taken out since, so that one put back meanwhile is not
    // visited again.
    BasicListWalks<Watched<Entity>> childWalks;

    // Where the entity's deletion begins: the calls in progress on it end (their marks read not
    // alive) and deleteOwned passes it over from then on. A destructor that calls out before ~Entity
    // runs (to the screens or scenes that list the entity) calls it first; ~Entity calls it too.
    void beginDeletion();

private:
    // The slow part of closesCycleAsChild, for an entity that has children or is named as a parent.
    bool closesCycleThrough(const Entity* entity) const;
    // Every change of the parent link goes through here, so that namedAsParentBy stays counted; only
    // a deletion ends links without it (the destructor uncounts its own link, and clears its children's
    // links to it, whose count goes with it).
    void linkParent(Entity* parent);

    // The entities whose child lists hold this one (normally just the parent), once per occurrence,
    // so that the destructor can take it out of every list that still holds it, and a dying parent can
    // tell its remaining children.
    std::vector<Entity*> listedBy;

    // A link reads the new parent's lifetime and count, and the child's own count and link. They lie
    // side by side here, where the members before leave an offset that is a multiple of 16, as the
    // allocator's addresses are: each side of a link then mostly reads one cache line, and in a chain
    // the parent's is often the line it read as a child just before. A member added before them moves
    // them off that boundary.
    Lifetime lifetime;
    // How many live entities name this one as their parent: none, and this one is nobody's ancestor.
    unsigned int namedAsParentBy = 0;
    bool deletionBegun = false;
    // Borrowed, and watched: a parent that does not list this entity as its child (a link made with
    // setParentEntity, or kept by removeChild) may be deleted at any time.
    Watched<Entity> parentEntity;
    // The calls in progress on this entity; ended where its deletion begins.
    friend class Facet::LifeMark;
    LifeMarks lifeMarks;
};

} // namespace Facet
