#include "FacetSceneMesh.h"

#include "FacetCoreServices.h"
#include "FacetMaterial.h"
#include "FacetMaterialManager.h"
#include "FacetMesh.h"
#include "FacetPolygon.h"
#include "FacetRenderDataArray.h"
#include "FacetRenderer.h"
#include "FacetResource.h"
#include "FacetResourceManager.h"
#include "FacetShader.h"
#include "FacetTexture.h"
#include "FacetVertex.h"

namespace Facet {

SceneMesh::SceneMesh(const String& fileName) : SceneMesh(new Mesh(fileName)) {}

SceneMesh::SceneMesh(Mesh* newMesh)
    : lightmapIndex(0), showVertexNormals(false), lineWidth(1.0), lineSmooth(false), ownsMesh(true),
      ownsSkeleton(true), ownsTexture(false), useVertexBuffer(false), mesh(newMesh), texture(nullptr),
      material(nullptr), skeleton(nullptr), localShaderOptions(nullptr) {
    updateBounds();
}

SceneMesh::SceneMesh(int meshType) : SceneMesh(new Mesh(meshType)) {}

SceneMesh::~SceneMesh() {
    if (ownsSkeleton) releaseSkeleton(nullptr);
    if (ownsMesh) delete mesh;
    if (ownsTexture) delete texture;
    delete localShaderOptions;
}

SceneMesh* SceneMesh::SceneMeshFromMesh(Mesh* mesh) {
    return new SceneMesh(mesh);
}

void SceneMesh::updateBounds() {
    if (!mesh) return;
    bBoxRadius = mesh->getRadius();
    bBox = mesh->calculateBBox();
}

void SceneMesh::setMesh(Mesh* newMesh) {
    mesh = newMesh;
    updateBounds();
    showVertexNormals = false;
    useVertexBuffer = false;
    ownsMesh = false;
}

void SceneMesh::setTexture(Texture* newTexture) {
    texture = newTexture;
    ownsTexture = false;
}

void SceneMesh::loadTexture(const String& fileName, bool clamp) {
    texture = CoreServices::getInstance()->getMaterialManager()->createTextureFromFile(fileName, clamp, true);
    ownsTexture = false;
}

void SceneMesh::setMaterial(Material* newMaterial) {
    if (material) clearMaterial();
    if (!newMaterial || newMaterial->getNumShaders() == 0) return;
    material = newMaterial;
    localShaderOptions = material->getShader(0)->createBinding();
    if (texture) {
        localShaderOptions->clearTexture("diffuse");
        localShaderOptions->addTexture("diffuse", texture);
    }
}

void SceneMesh::setMaterialByName(const String& materialName) {
    Resource* found = CoreServices::getInstance()->getResourceManager()->getResource(
        Resource::RESOURCE_MATERIAL, materialName);
    if (found) setMaterial(static_cast<Material*>(found));
}

void SceneMesh::clearMaterial() {
    delete localShaderOptions;
    localShaderOptions = nullptr;
    material = nullptr;
}

void SceneMesh::releaseSkeleton(Skeleton* keep) {
    (void)keep;
}

void SceneMesh::setSkeleton(Skeleton* newSkeleton) {
    skeleton = newSkeleton;
    ownsSkeleton = false;
}

void SceneMesh::loadSkeleton(const String& fileName) {
    (void)fileName;
}

void SceneMesh::cacheToVertexBuffer(bool cache) {
    if (cache && mesh && !mesh->hasVertexBuffer()) {
        Renderer* renderer = CoreServices::getInstance()->getRenderer();
        if (renderer) renderer->createVertexBufferForMesh(mesh);
    }
    useVertexBuffer = cache;
}

void SceneMesh::Render() {
    Renderer* renderer = CoreServices::getInstance()->getRenderer();
    if (!renderer || !mesh) return;
    renderer->setLineSize(lineWidth);
    renderer->setLineSmooth(lineSmooth);
    if (material)
        renderer->applyMaterial(material, localShaderOptions, 0);
    else
        renderer->setTexture(texture);
    if (useVertexBuffer)
        renderer->drawVertexBuffer(mesh->getVertexBuffer(), mesh->useVertexColors);
    else
        renderMeshLocally();
    if (material) renderer->clearShader();
    if (showVertexNormals) renderer->setTexture(nullptr);
}

void SceneMesh::renderMeshLocally() {
    Renderer* renderer = CoreServices::getInstance()->getRenderer();
    if (!renderer || !mesh) return;
    if (mesh->useVertexColors) renderer->pushDataArrayForMesh(mesh, RenderDataArray::COLOR_DATA_ARRAY);
    renderer->pushDataArrayForMesh(mesh, RenderDataArray::VERTEX_DATA_ARRAY);
    renderer->pushDataArrayForMesh(mesh, RenderDataArray::NORMAL_DATA_ARRAY);
    renderer->pushDataArrayForMesh(mesh, RenderDataArray::TANGENT_DATA_ARRAY);
    renderer->pushDataArrayForMesh(mesh, RenderDataArray::TEXCOORD_DATA_ARRAY);
    renderer->drawArrays(mesh->getMeshType());
}

} // namespace Facet
