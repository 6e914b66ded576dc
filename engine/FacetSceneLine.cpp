/*
 * Draws one line segment: buildLine makes a two-vertex line-strip mesh once, and each Render
 * refreshes the end points, taking the followed entities' world positions while both still live,
 * writes them into the mesh, marks its vertex array for rebuild and hands the vertex, texcoord and
 * normal arrays to the renderer.
 */
#include "FacetSceneLine.h"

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

SceneLine::SceneLine(SceneEntity* startEntity, SceneEntity* endEntity)
    : lineWidth(1.0), lineSmooth(false), mesh(nullptr), followed(startEntity, endEntity) {
    buildLine();
}

SceneLine::SceneLine(Vector3 start, Vector3 end)
    : lineWidth(1.0), lineSmooth(false), mesh(nullptr), start(start), end(end) {
    buildLine();
}

SceneLine::~SceneLine() {
    delete mesh;
}

// Both vertices start at the origin; Render overwrites them before every draw, so only the count
// of two matters here.
void SceneLine::buildLine() {
    mesh = new Mesh(kLineStrip);
    Polygon* polygon = new Polygon();
    polygon->addVertex(0, 0, 0);
    polygon->addVertex(0, 0, 0);
    mesh->addPolygon(polygon);
    // Set here so both constructors get it: the end points are world positions taken from
    // concatenated matrices, and the parent's matrix must not be applied on top.
    ignoreParentMatrix = true;
}

void SceneLine::Render() {
    // Once a followed entity is gone the line stays where it was drawn last.
    SceneEntity* startEntity;
    SceneEntity* endEntity;
    if (followed.get(startEntity, endEntity)) {
        start = startEntity->getConcatenatedMatrix().getPosition();
        end = endEntity->getConcatenatedMatrix().getPosition();
    }

    Polygon* polygon = mesh->getPolygon(0);
    polygon->getVertex(0)->set(start.x, start.y, start.z);
    polygon->getVertex(1)->set(end.x, end.y, end.z);
    // Only the vertex array is marked: the texcoords and normals of the two vertices never change.
    mesh->dataArrayDirty[RenderDataArray::VERTEX_DATA_ARRAY] = true;

    // The renderer here is the entity's own member; without one the end points are still updated,
    // but nothing is drawn.
    if (!renderer) return;
    renderer->setLineSize(lineWidth);
    renderer->setLineSmooth(lineSmooth);
    renderer->setTexture(nullptr);
    renderer->pushDataArrayForMesh(mesh, RenderDataArray::VERTEX_DATA_ARRAY);
    renderer->pushDataArrayForMesh(mesh, RenderDataArray::TEXCOORD_DATA_ARRAY);
    renderer->pushDataArrayForMesh(mesh, RenderDataArray::NORMAL_DATA_ARRAY);
    renderer->drawArrays(mesh->getMeshType());
}

} // namespace Facet
