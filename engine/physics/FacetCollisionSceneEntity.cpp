/*
 * Builds a collision record for one scene entity: a Bullet collision object whose shape comes from
 * the entity's bounding box, its scale, its mesh, or a compound of its children's shapes. The
 * record owns its shape, any compound child shapes and its object. It deletes them only after
 * leaving its scene's list and world through unlist. Update copies the entity's concatenated
 * matrix into the object's world transform, using the two helpers that convert between the
 * engine's double matrices and Bullet's OpenGL-order arrays.
 */
#include "FacetCollisionSceneEntity.h"

#include <algorithm>

#include "FacetCollisionScene.h"
#include "FacetLogger.h"
#include "FacetMesh.h"
#include "FacetPolygon.h"
#include "FacetSceneEntity.h"
#include "FacetSceneMesh.h"
#include "FacetVertex.h"

namespace Facet {

namespace {

btScalar f(double value) {
    return static_cast<btScalar>(value);
}

} // namespace

btTransform bulletTransformFromMatrix(const Matrix4& matrix) {
    btScalar gl[16];
    // The 16 doubles are copied in memory order as an OpenGL-order array, so the engine matrix's
    // storage must follow that order.
    const double* m = &matrix.m[0][0];
    for (int i = 0; i < 16; i++) gl[i] = f(m[i]);
    btTransform transform;
    transform.setFromOpenGLMatrix(gl);
    return transform;
}

Matrix4 matrixFromBulletTransform(const btTransform& transform) {
    btScalar gl[16];
    transform.getOpenGLMatrix(gl);
    Matrix4 matrix;
    double* m = &matrix.m[0][0];
    for (int i = 0; i < 16; i++) m[i] = static_cast<double>(gl[i]);
    // The elements at 3, 7, 11 and 15 are set to an affine matrix's 0, 0, 0 and 1, whatever the
    // copy put there.
    m[3] = m[7] = m[11] = 0.0;
    m[15] = 1.0;
    return matrix;
}

CollisionSceneEntity::CollisionSceneEntity(SceneEntity* entity, int type, bool compound)
    : collisionObject(nullptr), lastPosition(entity->getPosition()), enabled(true), shape(nullptr),
      convexShape(nullptr), type(type), sceneEntity(entity), worldObject(nullptr), scene(nullptr) {
    collisionObject = new btCollisionObject();
    collisionObject->getWorldTransform().setBasis(btMatrix3x3::getIdentity());
    // worldObject starts out as the record's own collision object.
    worldObject = collisionObject;

    if (compound) {
        auto* compoundShape = new btCompoundShape(true);
        // Each child that is a SceneEntity adds a shape built from its own collisionShapeType. The
        // shape is placed by the child's local transform matrix, which is rebuilt just before use.
        for (unsigned int i = 0; i < entity->getNumChildren(); i++) {
            auto* child = dynamic_cast<SceneEntity*>(entity->getChildAtIndex(i));
            if (!child) continue;
            btCollisionShape* childShape = createCollisionShape(child, child->collisionShapeType);
            if (!childShape) {
                // A compound shape needs a shape for each of its parts.
                Logger::log("Left a child without a collision shape out of a compound shape\n");
                continue;
            }
            child->rebuildTransformMatrix();
            compoundShape->addChildShape(bulletTransformFromMatrix(child->getTransformMatrix()), childShape);
        }
        shape = compoundShape;
    } else {
        shape = createCollisionShape(entity, type);
    }

    if (shape) {
        collisionObject->setCollisionShape(shape);
        // convexShape stays null for a shape that is not convex, such as a compound.
        convexShape = dynamic_cast<btConvexShape*>(shape);
    }
    // The record enters live only once it is fully built, and the destructor takes it out first.
    live.enter(this);
}

CollisionSceneEntity::~CollisionSceneEntity() {
    live.leave(this);
    leaveScene();
    // The compound's child shapes are removed and deleted here, before the compound itself. Going
    // from the last index down keeps each remaining index valid as the removals reorder the
    // children.
    if (auto* compoundShape = dynamic_cast<btCompoundShape*>(shape)) {
        for (int i = compoundShape->getNumChildShapes() - 1; i >= 0; i--) {
            btCollisionShape* child = compoundShape->getChildShape(i);
            compoundShape->removeChildShapeByIndex(i);
            delete child;
        }
    }
    delete shape;
    delete collisionObject;
}

btCollisionShape* CollisionSceneEntity::createCollisionShape(SceneEntity* entity, int type) {
    const Vector3 b = entity->bBox;
    switch (type) {
    case 0: {
        const Vector3 s = entity->getScale();
        // Box half extents are the bounding box times the scale, halved: bBox (2, 4, 2) with scale
        // (1, 0.5, 1) gives (1, 1, 1).
        return new btBoxShape(btVector3(f(s.x * b.x / 2.0), f(s.y * b.y / 2.0), f(s.z * b.z / 2.0)));
    }
    case 2: {
        const Vector3 s = entity->getScale();
        double largest = std::max(s.x, std::max(s.y, s.z));
        // The sphere radius is half the box's x size times the largest scale axis: b.x of 2 with
        // scale (1, 3, 1) gives 3.
        return new btSphereShape(f(b.x / 2.0 * largest));
    }
    case 3: {
        auto* sceneMesh = dynamic_cast<SceneMesh*>(entity);
        if (!sceneMesh || !sceneMesh->getMesh()) {
            Logger::log("Tried to make a mesh collision object from a non-mesh\n");
            // A non-mesh falls back to an unscaled box, so the record still gets a shape.
            return new btBoxShape(btVector3(f(b.x / 2.0), f(b.y / 2.0), f(b.z / 2.0)));
        }
        auto* hull = new btConvexHullShape(nullptr, 0, sizeof(btVector3));
        Mesh* mesh = sceneMesh->getMesh();
        for (unsigned int p = 0; p < mesh->getPolygonCount(); p++) {
            Polygon* polygon = mesh->getPolygon(p);
            for (unsigned int v = 0; v < polygon->getVertexCount(); v++) {
                Vertex* vertex = polygon->getVertex(v);
                // Mesh vertices go in unscaled. The bounding box is not updated per point;
                // recalcLocalAabb does it once after the loops.
                hull->addPoint(btVector3(f(vertex->x), f(vertex->y), f(vertex->z)), false);
            }
        }
        if (hull->getNumPoints() == 0) {
            // Bullet's collision tests read past the end of a hull without points (a mesh file that
            // could not be read gives an empty mesh).
            const String& file = mesh->getLoadedFile();
            Logger::log("The mesh %s has no vertices: a point at its origin stands in for its hull\n",
                        file.size() == 0 ? "made in code" : file.c_str());
            hull->addPoint(btVector3(0, 0, 0), false);
        }
        hull->recalcLocalAabb();
        return hull;
    }
    // Types 4 to 8 ignore scale. They give a capsule of radius b.x/2 and height b.y/2, a box with
    // half height 0.05, a cone, or a cylinder with the box's half extents.
    case 4:
    case 5:
        return new btCapsuleShape(f(b.x / 2.0), f(b.y / 2.0));
    case 6:
        return new btBoxShape(btVector3(f(b.x / 2.0), f(0.05), f(b.z / 2.0)));
    case 7:
        return new btConeShape(f(std::max(b.x, b.z) / 2.0), f(b.y));
    case 8:
        return new btCylinderShape(btVector3(f(b.x / 2.0), f(b.y / 2.0), f(b.z / 2.0)));
    default:
        // Any other type, 1 included, gives no shape, and trackCollision refuses a record without
        // one.
        return nullptr;
    }
}

void CollisionSceneEntity::leaveScene() {
    // unlist clears scene, so a repeated call finds it null and does nothing. A record that was
    // never listed skips the call.
    if (CollisionScene* listing = scene) listing->unlist(this);
}

void CollisionSceneEntity::Update() {
    SceneEntity* entity = sceneEntity.get();
    // A record whose entity is gone leaves its object where it was.
    if (!entity) return;
    // The matrix is rebuilt first, so the concatenated matrix reflects the entity's current
    // transform.
    entity->rebuildTransformMatrix();
    collisionObject->setWorldTransform(bulletTransformFromMatrix(entity->getConcatenatedMatrix()));
}

LiveSet CollisionSceneEntity::live;

} // namespace Facet
