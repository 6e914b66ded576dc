/*
 * Wraps a mesh as a screen entity that owns it, draws it through the renderer's data arrays, and
 * loads its texture through the material manager. Only the constructor given a ready mesh fits the
 * hit box to the vertices at once. The others start from a mesh type or a file and leave the hit
 * box as it is.
 */
#include "FacetScreenMesh.h"

#include "FacetCoreServices.h"
#include "FacetMaterialManager.h"
#include "FacetMesh.h"
#include "FacetPolygon.h"
#include "FacetRenderDataArray.h"
#include "FacetRenderer.h"
#include "FacetVertex.h"

namespace Facet {

ScreenMesh::ScreenMesh(Mesh* mesh)
    : lineSmooth(false), lineWidth(1.0), ownsMesh(true), mesh(mesh), texture(nullptr) {
    updateHitBox();
}

ScreenMesh::ScreenMesh(int meshType)
    : lineSmooth(false), lineWidth(1.0), ownsMesh(true), mesh(new Mesh(meshType)), texture(nullptr) {}

ScreenMesh::ScreenMesh(const String& fileName)
    : lineSmooth(false), lineWidth(1.0), ownsMesh(true), mesh(new Mesh(fileName)), texture(nullptr) {}

ScreenMesh::~ScreenMesh() {
    if (ownsMesh) delete mesh;
}

void ScreenMesh::Render() {
    Renderer* renderer = CoreServices::getInstance()->getRenderer();
    if (!renderer || !mesh) return;
    renderer->setLineSize(lineWidth);
    renderer->setLineSmooth(lineSmooth);
    renderer->setTexture(texture);
    if (mesh->useVertexColors) renderer->pushDataArrayForMesh(mesh, RenderDataArray::COLOR_DATA_ARRAY);
    renderer->pushDataArrayForMesh(mesh, RenderDataArray::VERTEX_DATA_ARRAY);
    renderer->pushDataArrayForMesh(mesh, RenderDataArray::TEXCOORD_DATA_ARRAY);
    renderer->drawArrays(mesh->getMeshType());
}

Texture* ScreenMesh::loadTexture(Image* image) {
    // A null image leaves the current texture in place.
    if (!image) return nullptr;
    texture = CoreServices::getInstance()->getMaterialManager()->createTextureFromImage(image, true, false);
    return texture;
}

Texture* ScreenMesh::loadTexture(const String& fileName) {
    texture = CoreServices::getInstance()->getMaterialManager()->createTextureFromFile(fileName, true, false);
    return texture;
}

// Fits the hit box to the bounding box of every vertex: vertices (-5, 2) and (10, -3) give width
// 15, height 5, left -5, top -3. A mesh with no vertices leaves the hit box unchanged.
void ScreenMesh::updateHitBox() {
    if (!mesh) return;
    bool found = false;
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    for (Polygon* polygon : mesh->polygons) {
        for (Vertex* vertex : polygon->vertices) {
            // The first vertex seeds all four bounds, so the box need not include the origin.
            if (!found) {
                minX = maxX = vertex->x;
                minY = maxY = vertex->y;
                found = true;
                continue;
            }
            if (vertex->x < minX) minX = vertex->x;
            if (vertex->x > maxX) maxX = vertex->x;
            if (vertex->y < minY) minY = vertex->y;
            if (vertex->y > maxY) maxY = vertex->y;
        }
    }
    if (found) setHitbox(maxX - minX, maxY - minY, minX, minY);
}

} // namespace Facet
