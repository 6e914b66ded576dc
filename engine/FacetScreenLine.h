// A screen mesh holding one line segment: either fixed between two points in its own coordinates, or
// following two screen entities from one's position to the other's every frame. Scripts make them.
//
// Ownership: the followed entities are borrowed. A line notices when either of them is destroyed and
// from then on stays where it was drawn last.
#pragma once

#include "FacetLifetime.h"
#include "FacetScreenMesh.h"
#include "FacetVector2.h"

namespace Facet {

class Vertex;

class ScreenLine : public ScreenMesh {
public:
    // Follows the two entities; a null start makes a line that never moves.
    ScreenLine(ScreenEntity* start, ScreenEntity* end);
    // A fixed line from start to end in the line's own coordinates (a null point counts as 0, 0).
    ScreenLine(Vector2* start, Vector2* end);

    // The same as the following constructor; the caller owns the new line.
    static ScreenLine* ScreenLineBetweenEntities(ScreenEntity* start, ScreenEntity* end);

    // The width the line is drawn with (the inherited lineWidth is not used).
    void setLineWidth(double width) { lineSize = width; }

    // While following: the line moves to the start entity's position and its end vertex to the end
    // entity's position relative to it (both positions in their parents' spaces). Once either entity
    // has been destroyed the line stops following them.
    void Update() override;
    // The line strip at lineSize, without touching line smoothing.
    void Render() override;

    double lineSize;
    // The two ends, owned by the line's polygon.
    Vertex* startVertex;
    Vertex* endVertex;
    // The followed entities (borrowed); null when the line does not follow them, or no longer.
    ScreenEntity* getStartEntity() const { return followed.getFirst(); }
    ScreenEntity* getEndEntity() const { return followed.getSecond(); }

private:
    // The two vertices in one polygon of the mesh.
    void buildLine();
    WatchedPair<ScreenEntity> followed;
};

} // namespace Facet
