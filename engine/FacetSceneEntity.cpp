#include "FacetSceneEntity.h"

namespace Facet {

SceneEntity::SceneEntity() : castShadows(true), collisionShapeType(0) {}

SceneEntity::~SceneEntity() {}

bool SceneEntity::testMouseCollision(double x, double y) {
    (void)x;
    (void)y;
    return false;
}

} // namespace Facet
