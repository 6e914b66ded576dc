/*
 * Draws a two-vertex line strip that is either fixed or laid out again on each Update between two
 * watched screen entities. buildLine puts both vertices into one polygon and keeps pointers to
 * them. Update moves the line's origin to the start entity and sets the end vertex relative to it,
 * and Render draws the strip at lineSize.
 */
#include "FacetScreenLine.h"

#include "FacetCoreServices.h"
#include "FacetMesh.h"
#include "FacetPolygon.h"
#include "FacetRenderDataArray.h"
#include "FacetRenderer.h"
#include "FacetVertex.h"

namespace Facet {

namespace {

// The renderer's primitive code for a connected line strip.
constexpr int kLineStrip = 4;

} // namespace

ScreenLine::ScreenLine(ScreenEntity* start, ScreenEntity* end)
    : ScreenMesh(kLineStrip), lineSize(1.0), startVertex(nullptr), endVertex(nullptr), followed(start, end) {
    buildLine();
}

ScreenLine::ScreenLine(Vector2* start, Vector2* end)
    : ScreenMesh(kLineStrip), lineSize(1.0), startVertex(nullptr), endVertex(nullptr) {
    buildLine();
    // buildLine must run first, as it makes the vertices written here.
    if (start) startVertex->set(start->x, start->y, 0);
    if (end) endVertex->set(end->x, end->y, 0);
    mesh->dataArrayDirty[RenderDataArray::VERTEX_DATA_ARRAY] = true;
}

ScreenLine* ScreenLine::ScreenLineBetweenEntities(ScreenEntity* start, ScreenEntity* end) {
    return new ScreenLine(start, end);
}

void ScreenLine::buildLine() {
    Polygon* polygon = new Polygon();
    startVertex = polygon->addVertex(0, 0, 0, 0, 0);
    // Texture u runs from 0 at the start to 1 at the end.
    endVertex = polygon->addVertex(0, 0, 0, 1, 0);
    mesh->addPolygon(polygon);
    mesh->dataArrayDirty[RenderDataArray::VERTEX_DATA_ARRAY] = true;
    mesh->dataArrayDirty[RenderDataArray::COLOR_DATA_ARRAY] = true;
    mesh->dataArrayDirty[RenderDataArray::TEXCOORD_DATA_ARRAY] = true;
}

void ScreenLine::Update() {
    // Once one end is gone the line stays as it was last laid out.
    ScreenEntity* startEntity;
    ScreenEntity* endEntity;
    if (!followed.get(startEntity, endEntity)) return;
    const Vector3 start = startEntity->position;
    const Vector3 end = endEntity->position;
    setPosition(start.x, start.y);
    // A script may have emptied the mesh: the end vertex is only written while the polygon holds it.
    Polygon* polygon = mesh ? mesh->getPolygon(0) : nullptr;
    if (!polygon || polygon->getVertex(1) != endVertex) return;
    // The start vertex stays at the origin, so with the start at (10, 20) and the end at (40, 60)
    // the end vertex becomes (30, 40).
    endVertex->x = end.x - start.x;
    endVertex->y = end.y - start.y;
    mesh->dataArrayDirty[RenderDataArray::VERTEX_DATA_ARRAY] = true;
}

void ScreenLine::Render() {
    Renderer* renderer = CoreServices::getInstance()->getRenderer();
    if (!renderer || !mesh) return;
    renderer->setLineSize(lineSize);
    renderer->setTexture(texture);
    if (mesh->useVertexColors) renderer->pushDataArrayForMesh(mesh, RenderDataArray::COLOR_DATA_ARRAY);
    // Colours are pushed only when the mesh uses vertex colours; vertices and texture coordinates
    // are pushed before every draw.
    renderer->pushDataArrayForMesh(mesh, RenderDataArray::VERTEX_DATA_ARRAY);
    renderer->pushDataArrayForMesh(mesh, RenderDataArray::TEXCOORD_DATA_ARRAY);
    renderer->drawArrays(mesh->getMeshType());
}

} // namespace Facet
