#include "FacetSceneEntity.h"

#include "FacetScene.h"

namespace Facet {

SceneEntity::SceneEntity() : castShadows(true), collisionShapeType(0) {}

SceneEntity::~SceneEntity() {
    // Before the scenes hear of it: their hooks may delete an owner that still lists it.
    beginDeletion();
    // A scene names its entities by plain pointers: every scene still listing this one forgets it.
    Scene::entityDestroyed(this);
}

bool SceneEntity::testMouseCollision(double x, double y) {
    (void)x;
    (void)y;
    return false;
}

} // namespace Facet
