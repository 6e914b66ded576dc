// The node of every 3D scene: an entity that is also an event dispatcher, with a flag for shadow
// depth maps and a collision shape code for physics code. Meshes, the camera, lights, lines, labels,
// bones, sounds and the 3D particle emitter build on it.
//
// Ownership: children as for Entity; nothing else.
#pragma once

#include "FacetEntity.h"
#include "FacetEventDispatcher.h"

namespace Facet {

class SceneEntity : public Entity, public EventDispatcher {
public:
    // Watchers of the entity follow the entity's token; an event it delivered follows the
    // dispatcher's.
    using Entity::getLifetime;

    SceneEntity();
    // Every live scene forgets the entity (Scene::entityDestroyed).
    virtual ~SceneEntity();

    // Whether a point of the screen hits the entity: false here, and no class of the engine says
    // otherwise.
    virtual bool testMouseCollision(double x, double y);

    // Drawn into shadow depth maps (Scene::RenderDepthOnly).
    bool castShadows;
    // A shape code for physics code; nothing in the scene reads it. Starts at 0.
    int collisionShapeType;
};

} // namespace Facet
