// The scene entity that draws one mesh in a 3D scene: with a material and its shader binding or with
// a plain texture, from client-side arrays (skinned on the CPU when a skeleton is attached) or from a
// vertex buffer the mesh holds. The scene file makes one for every mesh it holds; primitives, scene
// labels and particle bodies build on it.
//
// Ownership: the mesh is owned while ownsMesh is set (every constructor sets it; setMesh clears it);
// the skeleton is owned while ownsSkeleton is set (loadSkeleton sets it, setSkeleton clears it); the
// texture is owned only while ownsTexture is set (setTexture and loadTexture clear it); the shader
// binding made from the material is owned (a script must not delete it); the material is borrowed (it
// belongs to the managers). A script may delete the texture, the material or the material's shader,
// owned or not, and a mesh the scene mesh does not own: the scene mesh forgets it, never deletes it
// again, and draws as without it. The mesh it owns, whether a script handed it over
// (SceneMeshFromMesh) or the scene mesh made or read it (a primitive, a mesh file, a label), is its own:
// the binding notes it when SceneMeshFromMesh takes it, when getMesh hands it out and when a script sets
// ownsMesh again (which it refuses while another owner owns the mesh), and refuses the script's deletion
// of it, and another owner's taking it, until ownsMesh is cleared.
#pragma once

#include "FacetLifetime.h"
#include "FacetSceneEntity.h"
#include "FacetString.h"
#include "FacetTexture.h"

namespace Facet {

class Material;
class Mesh;
class ShaderBinding;
class Skeleton;

class SceneMesh : public SceneEntity {
public:
    // A new mesh loaded from the mesh file; empty (and drawing nothing) when it cannot be read.
    explicit SceneMesh(const String& fileName);
    // Draws the given mesh and owns it.
    explicit SceneMesh(Mesh* newMesh);
    // A new empty mesh of that type.
    explicit SceneMesh(int meshType);
    // Deletes, in this order, the skeleton while ownsSkeleton is set, the mesh while ownsMesh is set,
    // the texture while ownsTexture is set, and the shader binding; never the material.
    virtual ~SceneMesh();

    // A new scene mesh drawing the given mesh, which it owns.
    static SceneMesh* SceneMeshFromMesh(Mesh* mesh);

    // Line size and smoothing, then the material (or the texture), then the vertex buffer or the
    // client arrays, all on the services' renderer.
    void Render() override;
    // Skins every vertex from the skeleton's bones (when one is attached), then pushes the colour
    // (with vertex colours), position, normal, tangent and texture coordinate arrays and draws.
    void renderMeshLocally();

    // The mesh it draws; while ownsMesh is set a script must not delete it. Null once the mesh was
    // deleted elsewhere; the entity then draws nothing.
    Mesh* getMesh() const { return mesh.get(); }
    // Whether it owns that mesh now.
    bool owns(const Mesh* other) const { return ownsMesh && other && other == mesh.get(); }
    // Draws that mesh from now on, without owning it; the previous mesh is not deleted. Clears
    // showVertexNormals and useVertexBuffer, and recomputes the bounding radius and box.
    void setMesh(Mesh* newMesh);

    // Null once the texture was deleted elsewhere (a script can delete a render texture, or any texture
    // it reaches); the mesh then draws untextured.
    Texture* getTexture() const { return texture; }
    // Borrowed. A shader binding made earlier keeps the texture it was given.
    void setTexture(Texture* newTexture);
    // The managed texture of the file (mipmaps on; a file that cannot be loaded gives the default
    // texture), borrowed.
    void loadTexture(const String& fileName, bool clamp = true);

    // Null once the material, or the shader the mesh draws it with (its first), was deleted elsewhere;
    // the mesh then draws as without a material, and drops its binding when it next draws.
    Material* getMaterial() const;
    // The mesh's own binding of the material's first shader (a script must not delete it); null
    // without a material.
    ShaderBinding* getLocalShaderOptions() const { return localShaderOptions; }
    // Drops the current material and its binding; a material whose first shader lives then becomes
    // the material, with a new binding of that shader holding the texture as "diffuse". Null or any
    // other material leaves the mesh without a material.
    void setMaterial(Material* newMaterial);
    // setMaterial with the material resource of that name; nothing when there is none.
    void setMaterialByName(const String& materialName);
    // Deletes the binding; no material afterwards.
    void clearMaterial();

    // Null once the skeleton was deleted elsewhere (a script can reach and delete it).
    Skeleton* getSkeleton() const { return skeleton.get(); }
    // Skins with that skeleton from now on, without owning it: each bone assignment of the mesh
    // points at the skeleton's bone of its index, or at none when the skeleton has no such bone (or
    // the skeleton is null). A skeleton the mesh owned before is deleted.
    void setSkeleton(Skeleton* newSkeleton);
    // A new skeleton from the skeleton file, hung under this entity as a child and owned; a skeleton
    // the mesh owned before is deleted.
    void loadSkeleton(const String& fileName);

    // With cache, has the renderer make the mesh's vertex buffer when it has none yet and draws from
    // it (skinning then shows no more); without, draws from client arrays again and keeps the buffer.
    void cacheToVertexBuffer(bool cache);

    int lightmapIndex;
    bool showVertexNormals;
    double lineWidth;
    bool lineSmooth;
    bool ownsMesh;
    bool ownsSkeleton;
    bool ownsTexture;

protected:
    // The bounding radius and box from the mesh.
    void updateBounds();
    // Deletes the skeleton when owned and different from keep, and unbinds its bones.
    void releaseSkeleton(Skeleton* keep);
    // Points every bone assignment of the mesh at the skeleton's bone of its index, or at none.
    void bindBones();
    // The skeleton while it lives; one deleted elsewhere is forgotten (and no longer owned).
    Skeleton* liveSkeleton();
    // Binds the bones again (bindBones) when one was deleted since, or when another scene mesh that
    // shares the mesh bound them to its own skeleton last, then moves every vertex from its rest
    // position and rest normal through the bones of its assignments.
    void skinMesh();
    // The material to draw with: null, after clearMaterial, once it or its first shader was deleted.
    Material* liveMaterial();
    // Forgets that this scene mesh bound the mesh's assignments last (it leaves the mesh, or is
    // deleted).
    void forgetBinding();

    bool useVertexBuffer;
    // Forgotten once deleted elsewhere, owned or not.
    Watched<Mesh> mesh;

public:
    // The mesh the binding noted as this scene mesh's (LuaHandovers), beside the mesh so that a getter
    // called every frame finds its note in the line it reads; the binding clears it when it drops the
    // note.
    const void* handoverNoted = nullptr;

protected:
    // Forgotten once deleted elsewhere, owned or not.
    BorrowedTexture texture;
    // Borrowed; forgotten once deleted elsewhere.
    Watched<Material> material;
    // Forgotten once deleted elsewhere.
    Watched<Skeleton> skeleton;
    // The skeleton's live bones when the assignments were last bound.
    int boundLiveBones = 0;
    // Owned; made from the material's first shader.
    ShaderBinding* localShaderOptions;
};

} // namespace Facet
