// A screen entity that draws a mesh, with an optional texture, in its local coordinates. Shapes,
// images, curves, labels, sprites and lines build on it; the application makes them from polygons.
//
// Ownership: the mesh is owned while ownsMesh is set (the default), and a script must not delete it
// then; one that clears ownsMesh takes the mesh back and keeps it alive while the screen mesh draws it
// (a screen mesh does not follow its mesh's lifetime: every image and sprite is one, and each byte
// it grows by costs in every frame). A script that sets ownsMesh again gives the mesh back to the
// screen mesh, a takeover that the binding refuses while another owner owns the mesh. The texture is
// borrowed (it belongs to the material manager or to the caller) and forgotten once deleted.
#pragma once

#include "FacetScreenEntity.h"
#include "FacetString.h"
#include "FacetTexture.h"

namespace Facet {

class Image;
class Mesh;

class ScreenMesh : public ScreenEntity {
public:
    // Draws the given mesh; the hit box becomes the mesh's x/y bounds (updateHitBox).
    explicit ScreenMesh(Mesh* mesh);
    // A new empty mesh of that type; the hit box keeps the screen entity's default.
    explicit ScreenMesh(int meshType);
    // A new mesh loaded from the mesh file (empty when it cannot be read); the default hit box.
    explicit ScreenMesh(const String& fileName);
    // Deletes the mesh when ownsMesh is set; never the texture.
    virtual ~ScreenMesh();

    // Line width and smoothing, the texture, the colour array when the mesh uses vertex colours, the
    // positions and texture coordinates, then the mesh's primitive, all on the services' renderer.
    void Render() override;

    // The mesh it draws; while ownsMesh is set a script must not delete it.
    Mesh* getMesh() const { return mesh; }
    // Whether it owns that mesh now.
    bool owns(const Mesh* other) const { return ownsMesh && other && other == mesh; }
    // Null once the texture was deleted elsewhere; the mesh then draws untextured.
    Texture* getTexture() const { return texture; }
    void setTexture(Texture* newTexture) { texture = newTexture; }
    // A new managed texture of the image's pixels (clamped, no mipmaps) becomes the texture and is
    // returned. A null image changes nothing and gives null.
    Texture* loadTexture(Image* image);
    // The managed texture of the file (clamped, no mipmaps; a file that cannot be loaded gives the
    // default texture) becomes the texture and is returned.
    Texture* loadTexture(const String& fileName);

    // The hit box becomes the smallest rectangle holding the x and y of every vertex of the mesh; a
    // mesh without vertices leaves it as it is.
    void updateHitBox();

    bool lineSmooth;
    double lineWidth;
    bool ownsMesh;

protected:
    Mesh* mesh;

public:
    // The mesh the binding noted as this screen mesh's (LuaHandovers), beside the mesh so that a getter
    // called every frame finds its note in the line it reads; the binding clears it when it drops the
    // note.
    const void* handoverNoted = nullptr;

protected:
    // Borrowed.
    BorrowedTexture texture;
};

} // namespace Facet
