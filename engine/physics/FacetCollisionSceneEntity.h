// One scene entity's part in a collision world: a Bullet collision object whose shape is made from
// the entity's bounding box or mesh, and whose world transform is copied from the entity at every
// update of the scene that keeps it. The physics records derive from it.
//
// The entity is borrowed. A scene deletes the records of an entity that is deleted; a record a script
// made itself outlives its entity, and from then on follows none (getSceneEntity gives null). A record
// a script deletes while a scene lists it leaves the scene first, and the world with everything it
// put there (its constraints, a vehicle's wheels), as if the scene had removed it; its entity stays
// in the scene. Since a scene deletes records a script may still hold the addresses of, the records
// alive are known (isLive), and the binding refuses any other address given as a record.
#pragma once

#include <btBulletCollisionCommon.h>

#include "FacetLifetime.h"
#include "FacetMatrix4.h"
#include "FacetVector3.h"

namespace Facet {

class CollisionScene;
class SceneEntity;

// An engine matrix (row-vector convention, translation in elements 12 to 14) read as the column-major
// array a Bullet transform takes, element for element in single precision; and back, with zeros in
// elements 3, 7 and 11 and 1 in element 15.
btTransform bulletTransformFromMatrix(const Matrix4& matrix);
Matrix4 matrixFromBulletTransform(const btTransform& transform);

inline btVector3 toBullet(const Vector3& v) {
    return btVector3(static_cast<btScalar>(v.x), static_cast<btScalar>(v.y), static_cast<btScalar>(v.z));
}
inline Vector3 fromBullet(const btVector3& v) {
    return Vector3(static_cast<double>(v.x()), static_cast<double>(v.y()), static_cast<double>(v.z()));
}

class CollisionSceneEntity {
public:
    // Shape codes: 0 box, 1 none, 2 sphere, 3 convex hull of a mesh (a point, logged, for a mesh
    // without vertices), 4 and 5 capsule, 6 flat box, 7 cone, 8 cylinder; anything else none. The
    // compound form gathers the entity's children, each by its own collisionShapeType (children
    // whose code gives no shape are left out, logged).
    CollisionSceneEntity(SceneEntity* entity, int type, bool compound);
    // Leaves the scene that lists it, then deletes the shape (a compound with its child shapes) and
    // the collision object.
    virtual ~CollisionSceneEntity();
    CollisionSceneEntity(const CollisionSceneEntity&) = delete;
    CollisionSceneEntity& operator=(const CollisionSceneEntity&) = delete;

    // Copies the entity's concatenated transform into the collision object; nothing once the entity
    // is gone.
    virtual void Update();

    // A new shape the caller owns, or null for codes without one.
    btCollisionShape* createCollisionShape(SceneEntity* entity, int type);

    // The entity; null once it is deleted, which only a record that no scene lists outlives.
    SceneEntity* getSceneEntity() const { return sceneEntity.get(); }
    btConvexShape* getConvexShape() const { return convexShape; }
    int getType() const { return type; }
    btCollisionShape* getShape() const { return shape; }
    // The object that stands for this record in a world: the collision object here, a rigid body or
    // a ghost object for the physics records. Rays and contact tests map hits back through it.
    btCollisionObject* getWorldObject() const { return worldObject; }
    // Whether a record, of whatever class, lives at this address: made and not yet deleted.
    static bool isLive(const CollisionSceneEntity* record) { return live.contains(record); }

    btCollisionObject* collisionObject;
    Vector3 lastPosition;
    bool enabled;

protected:
    // First thing in the destructor of every class of record, while the record is still whole: the
    // scene that lists it (if one does) forgets it and takes what it put into the world back out.
    void leaveScene();

    btCollisionShape* shape;
    btConvexShape* convexShape;
    int type;
    Watched<SceneEntity> sceneEntity;
    btCollisionObject* worldObject;

private:
    friend class CollisionScene;
    // The scene that lists the record; null for one no scene lists.
    CollisionScene* scene;

    // The records alive, of every class.
    static LiveSet live;
};

} // namespace Facet
