// A scene entity that draws one straight line segment, either between two fixed points or between
// the current world positions of two entities (a skeleton draws the links between its bones this
// way). Under a parent the line is drawn in world coordinates: it ignores the parent's matrix.
//
// Ownership: the mesh is owned. The followed entities are borrowed; a line notices when either of them
// is destroyed and from then on stays where it was drawn last.
#pragma once

#include "FacetLifetime.h"
#include "FacetSceneEntity.h"
#include "FacetVector3.h"

namespace Facet {

class Mesh;

class SceneLine : public SceneEntity {
public:
    // Follows the world positions of the two entities (while both are set; otherwise start and end,
    // both (0, 0, 0), are used).
    SceneLine(SceneEntity* startEntity, SceneEntity* endEntity);
    // Between two fixed points.
    SceneLine(Vector3 start, Vector3 end);
    virtual ~SceneLine();

    void setStart(Vector3 newStart) { start = newStart; }
    void setEnd(Vector3 newEnd) { end = newEnd; }

    // Lays the two end points into the mesh and draws it as a line strip of lineWidth.
    void Render() override;

    double lineWidth;
    bool lineSmooth;

protected:
    // One polygon of two vertices, mesh type 4 (a connected line).
    Mesh* mesh;
    Vector3 start;
    Vector3 end;
    // Borrowed; empty when the line does not follow entities, or no longer.
    WatchedPair<SceneEntity> followed;

private:
    void buildLine();
};

} // namespace Facet
