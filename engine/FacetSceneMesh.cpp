/*
 * Draws a mesh as a scene entity, either with a plain texture or with a material whose first
 * shader gives a per-entity binding, and optionally skins it on the CPU with a skeleton. Ownership
 * follows flags: the constructors own the mesh, setMesh, setTexture, loadTexture and setSkeleton
 * leave what they are given with the caller, and loadSkeleton takes its skeleton as an owned
 * child. Material and skeleton are watched, so liveMaterial and liveSkeleton drop one deleted
 * elsewhere. Bone assignments hold bone pointers that bindBones fills and marks with the binding
 * entity, and skinMesh binds again when the live bone count changed or another scene mesh bound
 * the same mesh.
 */
#include "FacetSceneMesh.h"

#include "FacetBone.h"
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
#include "FacetSkeleton.h"
#include "FacetTexture.h"
#include "FacetVertex.h"

namespace Facet {

namespace {

// v as a row vector with 1 appended, times m (no division).
Vector3 transformPoint(const Matrix4& m, const Vector3& v) {
    // Row-vector convention: m.m[3] is the translation row. Example: translation row (1, 2, 3)
    // with identity elsewhere takes (0, 0, 0) to (1, 2, 3).
    return Vector3(v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0] + m.m[3][0],
                   v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1] + m.m[3][1],
                   v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2] + m.m[3][2]);
}

// The same without the translation row.
Vector3 transformDirection(const Matrix4& m, const Vector3& v) {
    // Used for normals: without the translation row they are only rotated and scaled, and skinMesh
    // normalizes the blended result.
    return Vector3(v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0],
                   v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1],
                   v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2]);
}

} // namespace

SceneMesh::SceneMesh(const String& fileName) : SceneMesh(new Mesh(fileName)) {}

SceneMesh::SceneMesh(Mesh* newMesh)
    : lightmapIndex(0), showVertexNormals(false), lineWidth(1.0), lineSmooth(false), ownsMesh(true),
      ownsSkeleton(true), ownsTexture(false), useVertexBuffer(false), mesh(newMesh), texture(nullptr),
      localShaderOptions(nullptr) {
    // bBox and bBoxRadius come from the mesh here and in setMesh only; skinning that moves
    // vertices does not refresh them.
    updateBounds();
}

SceneMesh::SceneMesh(int meshType) : SceneMesh(new Mesh(meshType)) {}

SceneMesh::~SceneMesh() {
    // The skeleton goes first, while the mesh still exists, so the bindBones inside
    // releaseSkeleton can clear the mesh's assignments.
    if (ownsSkeleton) releaseSkeleton(nullptr);
    // Clears the mesh's binder mark only when it names this entity, so a mesh that lives on does
    // not point at a destroyed scene mesh.
    forgetBinding();
    if (ownsMesh) delete mesh.get();
    if (ownsTexture) delete texture.get();
    delete localShaderOptions;
}

SceneMesh* SceneMesh::SceneMeshFromMesh(Mesh* mesh) {
    return new SceneMesh(mesh);
}

void SceneMesh::updateBounds() {
    Mesh* shape = mesh.get();
    if (!shape) return;
    bBoxRadius = shape->getRadius();
    bBox = shape->calculateBBox();
}

void SceneMesh::setMesh(Mesh* newMesh) {
    // The new mesh stays the caller's (ownsMesh false); since its binder mark is not this entity,
    // the next skinned draw binds its bones again.
    forgetBinding();
    mesh.reset(newMesh);
    updateBounds();
    // Vertex buffer drawing is switched off because the new mesh may have no buffer;
    // cacheToVertexBuffer makes one.
    showVertexNormals = false;
    useVertexBuffer = false;
    ownsMesh = false;
}

void SceneMesh::setTexture(Texture* newTexture) {
    // Only setMaterial copies the texture into the binding, so after a material is set its binding
    // keeps the diffuse texture it had.
    texture = newTexture;
    ownsTexture = false;
}

void SceneMesh::loadTexture(const String& fileName, bool clamp) {
    // The texture is not owned here: ownsTexture stays false.
    texture = CoreServices::getInstance()->getMaterialManager()->createTextureFromFile(fileName, clamp, true);
    ownsTexture = false;
}

Material* SceneMesh::getMaterial() const {
    Material* current = material.get();
    // A material without a first shader counts as none, the same test setMaterial uses to refuse
    // one.
    return current && current->getShader(0) ? current : nullptr;
}

Material* SceneMesh::liveMaterial() {
    // A material deleted elsewhere, or one that lost its first shader, also takes the binding made
    // from it away.
    if (material.gone() || (material.get() && !getMaterial())) clearMaterial();
    return material.get();
}

void SceneMesh::setMaterial(Material* newMaterial) {
    clearMaterial();
    // clearMaterial has already run, so a null material or one without shader 0 leaves the mesh
    // with no material at all.
    Shader* first = newMaterial ? newMaterial->getShader(0) : nullptr;
    if (!first) return;
    material.reset(newMaterial);
    // The binding is per entity and owned (deleted in clearMaterial and the destructor); the
    // current texture is put in as its diffuse texture.
    localShaderOptions = first->createBinding();
    localShaderOptions->heldBy = "SceneMesh";
    if (texture) {
        localShaderOptions->clearTexture("diffuse");
        localShaderOptions->addTexture("diffuse", texture);
    }
}

void SceneMesh::setMaterialByName(const String& materialName) {
    Resource* found = CoreServices::getInstance()->getResourceManager()->getResource(
        Resource::RESOURCE_MATERIAL, materialName);
    // An unknown name leaves the current material as it is.
    if (found) setMaterial(static_cast<Material*>(found));
}

void SceneMesh::clearMaterial() {
    delete localShaderOptions;
    localShaderOptions = nullptr;
    material.reset();
}

Skeleton* SceneMesh::liveSkeleton() {
    // A skeleton deleted elsewhere is forgotten and counted as not owned, so nothing deletes it
    // again; it is reset before bindBones, whose own liveSkeleton call then finds none.
    if (skeleton.gone()) {
        skeleton.reset(nullptr);
        ownsSkeleton = false;
        // No assignment keeps pointing at the bones that went with it.
        bindBones();
    }
    return skeleton.get();
}

void SceneMesh::releaseSkeleton(Skeleton* keep) {
    Skeleton* old = liveSkeleton();
    // Only an owned skeleton is deleted, and never keep, so setSkeleton with the skeleton already
    // set does not delete it.
    if (!ownsSkeleton || !old || old == keep) return;
    skeleton.reset(nullptr);
    // The mesh may outlive the skeleton: no assignment keeps pointing at its bones.
    bindBones();
    // Its entity destructor also takes it out of this entity's children.
    delete old;
}

void SceneMesh::bindBones() {
    Mesh* shape = mesh.get();
    if (!shape) return;
    Skeleton* current = liveSkeleton();
    const int boneCount = current ? current->getNumBones() : 0;
    // The live bone count at bind time, which skinMesh compares against to notice a deleted bone.
    boundLiveBones = current ? current->getNumLiveBones() : 0;
    for (Polygon* polygon : shape->polygons) {
        for (Vertex* vertex : polygon->vertices) {
            for (BoneAssignment* assignment : vertex->boneAssignments) {
                // A bone the skeleton does not have leaves the assignment without one, and skinning
                // passes it by.
                const bool known = assignment->boneID < static_cast<uint32_t>(boneCount > 0 ? boneCount : 0);
                // Example: with 3 bones, boneID 2 gets bone 2 and boneID 3 gets none; without a
                // skeleton every assignment is cleared.
                assignment->bone = known ? current->getBone(static_cast<int>(assignment->boneID)) : nullptr;
            }
        }
    }
    // Marks this entity as the binder, so another scene mesh sharing this mesh binds again before
    // it skins.
    shape->bonesBoundBy = this;
}

void SceneMesh::forgetBinding() {
    Mesh* shape = mesh.get();
    if (shape && shape->bonesBoundBy == this) shape->bonesBoundBy = nullptr;
}

void SceneMesh::setSkeleton(Skeleton* newSkeleton) {
    releaseSkeleton(newSkeleton);
    // Borrowed: the caller keeps the skeleton, and the bones are bound at once.
    skeleton.reset(newSkeleton);
    bindBones();
    ownsSkeleton = false;
}

void SceneMesh::loadSkeleton(const String& fileName) {
    Skeleton* loaded = new Skeleton(fileName);
    releaseSkeleton(nullptr);
    skeleton.reset(loaded);
    // Added as a child of this entity; setSkeleton clears ownsSkeleton, so the flag is set again
    // after it.
    addEntity(loaded);
    setSkeleton(loaded);
    ownsSkeleton = true;
}

void SceneMesh::skinMesh() {
    // Bound again when a bone was deleted since (a script can reach and delete one): its assignments
    // are left without a bone rather than pointing at freed memory. So when another scene mesh on the
    // same mesh bound them last.
    Mesh* shape = mesh.get();
    // Expects a live skeleton and a mesh, which renderMeshLocally checks before calling.
    if (skeleton.get()->getNumLiveBones() != boundLiveBones || shape->bonesBoundBy != this) bindBones();
    for (Polygon* polygon : shape->polygons) {
        for (Vertex* vertex : polygon->vertices) {
            // Each vertex becomes the weighted sum over its bound bones of rest matrix, then final
            // matrix, applied to the rest pose. Example: weights 0.75 and 0.25 giving (4, 0, 0)
            // and (0, 4, 0) end at (3, 1, 0). Weights are not normalized, and a vertex with no
            // bound bone collapses to (0, 0, 0).
            Vector3 position(0, 0, 0);
            Vector3 normal(0, 0, 0);
            for (const BoneAssignment* assignment : vertex->boneAssignments) {
                const Bone* bone = assignment->bone;
                if (!bone) continue;
                const Matrix4 rest = bone->getRestMatrix();
                const Matrix4 final = bone->getFinalMatrix();
                const double weight = assignment->weight;
                const Vector3 p = transformPoint(final, transformPoint(rest, vertex->restPosition));
                const Vector3 q = transformDirection(final, transformDirection(rest, vertex->restNormal));
                position.set(position.x + p.x * weight, position.y + p.y * weight, position.z + p.z * weight);
                normal.set(normal.x + q.x * weight, normal.y + q.y * weight, normal.z + q.z * weight);
            }
            vertex->set(position.x, position.y, position.z);
            normal.Normalize();
            vertex->setNormal(normal.x, normal.y, normal.z);
        }
    }
    // Tangents are not recomputed, but their array is rebuilt with the others.
    shape->dataArrayDirty[RenderDataArray::VERTEX_DATA_ARRAY] = true;
    shape->dataArrayDirty[RenderDataArray::NORMAL_DATA_ARRAY] = true;
    shape->dataArrayDirty[RenderDataArray::TANGENT_DATA_ARRAY] = true;
}

void SceneMesh::cacheToVertexBuffer(bool cache) {
    Mesh* shape = mesh.get();
    // The buffer is made once: a mesh that already has one keeps it. Turning caching off only
    // clears the flag and leaves the buffer on the mesh.
    if (cache && shape && !shape->hasVertexBuffer()) {
        Renderer* renderer = CoreServices::getInstance()->getRenderer();
        if (renderer) renderer->createVertexBufferForMesh(shape);
    }
    useVertexBuffer = cache;
}

void SceneMesh::Render() {
    Renderer* renderer = CoreServices::getInstance()->getRenderer();
    Mesh* shape = mesh.get();
    if (!renderer || !shape) return;
    renderer->setLineSize(lineWidth);
    renderer->setLineSmooth(lineSmooth);
    Material* drawnWith = liveMaterial();
    if (drawnWith)
        renderer->applyMaterial(drawnWith, localShaderOptions, 0);
    else
        renderer->setTexture(texture);
    // The vertex buffer path skips renderMeshLocally and with it skinning, so a skinned mesh drawn
    // from its buffer shows the buffered pose.
    if (useVertexBuffer)
        renderer->drawVertexBuffer(shape->getVertexBuffer(), shape->useVertexColors);
    else
        renderMeshLocally();
    if (drawnWith) renderer->clearShader();
    if (showVertexNormals) renderer->setTexture(nullptr);
}

void SceneMesh::renderMeshLocally() {
    Mesh* shape = mesh.get();
    if (!shape) return;
    // Skinning writes the vertices and marks their arrays for rebuild before they are pushed, so
    // the draw shows this frame's pose.
    if (liveSkeleton()) skinMesh();
    Renderer* renderer = CoreServices::getInstance()->getRenderer();
    if (!renderer) return;
    // Vertex colours are pushed only when the mesh uses them.
    if (shape->useVertexColors) renderer->pushDataArrayForMesh(shape, RenderDataArray::COLOR_DATA_ARRAY);
    renderer->pushDataArrayForMesh(shape, RenderDataArray::VERTEX_DATA_ARRAY);
    renderer->pushDataArrayForMesh(shape, RenderDataArray::NORMAL_DATA_ARRAY);
    renderer->pushDataArrayForMesh(shape, RenderDataArray::TANGENT_DATA_ARRAY);
    renderer->pushDataArrayForMesh(shape, RenderDataArray::TEXCOORD_DATA_ARRAY);
    renderer->drawArrays(shape->getMeshType());
}

} // namespace Facet
