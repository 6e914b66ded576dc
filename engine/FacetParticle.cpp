/*
 * Builds a particle's drawable body and restarts its age and noise coordinates. The constructor
 * makes a screen or scene body first and then draws the three noise coordinates. Reset draws them
 * again each time the emitter restarts the particle. Every billboard body draws the one quad made
 * by billboardMesh, and no scene body made here owns the mesh it draws.
 */
#include "FacetParticle.h"

#include "FacetEntity.h"
#include "FacetMesh.h"
#include "FacetPolygon.h"
#include "FacetRenderDataArray.h"
#include "FacetSceneMesh.h"
#include "FacetScreenShape.h"
#include "FacetVertex.h"

namespace Facet {

namespace {

// Mesh types the renderer draws: four vertices per quad, three per triangle.
constexpr int kQuadMesh = 0;
constexpr int kTriangleMesh = 1;

// The quad every billboard particle draws: x -0.5..0.5, y 0..1, at z -0.5. Made on first use and kept
// for the life of the process, as bodies of any emitter may still draw it.
Mesh* billboardMesh() {
    // The lambda runs once, on the first call; every later call returns the same mesh.
    static Mesh* const mesh = [] {
        Mesh* quad = new Mesh(kQuadMesh);
        quad->keptByEngine = true;
        Polygon* polygon = new Polygon();
        polygon->addVertex(0, 1, 0, 0, 0);
        polygon->addVertex(1, 1, 0, 1, 0);
        polygon->addVertex(1, 0, 0, 1, 1);
        polygon->addVertex(0, 0, 0, 0, 1);
        quad->addPolygon(polygon);
        // Moves the 0..1 square to x -0.5..0.5 and z -0.5, leaving y at 0..1; for example, the
        // vertex added at (1, 1, 0) ends at (0.5, 1, -0.5).
        for (unsigned int i = 0; i < polygon->getVertexCount(); i++) {
            Vertex* vertex = polygon->getVertex(i);
            vertex->x -= 0.5;
            vertex->z -= 0.5;
        }
        quad->calculateNormals(true, 90);
        // Marks each data array kind from VERTEX_DATA_ARRAY through TEXCOORD_DATA_ARRAY dirty once
        // the geometry and normals are built.
        for (int kind = RenderDataArray::VERTEX_DATA_ARRAY; kind <= RenderDataArray::TEXCOORD_DATA_ARRAY;
             kind++)
            quad->dataArrayDirty[kind] = true;
        return quad;
    }();
    return mesh;
}

} // namespace

Particle::Particle(int particleType, bool isScreenParticle, Material* material, Texture* texture, Mesh* mesh)
    : life(0), lifespan(0), brightnessDeviation(0), perlinPosX(0), perlinPosY(0),
      perlinPosZ(0) {
    if (isScreenParticle)
        createScreenParticle(particleType, texture, mesh);
    else
        createSceneParticle(particleType, material, mesh);
    perlinPosX = particleDraw();
    perlinPosY = particleDraw();
    perlinPosZ = particleDraw();
}

void Particle::createScreenParticle(int particleType, Texture* texture, Mesh* mesh) {
    (void)particleType;
    (void)mesh;
    ScreenShape* shape = new ScreenShape(ScreenShape::SHAPE_RECTANGLE, 10, 10, 0, 0);
    shape->setTexture(texture);
    particleBody.reset(shape);
}

void Particle::createSceneParticle(int particleType, Material* material, Mesh* mesh) {
    SceneMesh* body = nullptr;
    if (particleType == BILLBOARD_PARTICLE) {
        body = new SceneMesh(billboardMesh());
        // The shared quad must outlive this body, so the body must not own it.
        body->ownsMesh = false;
        body->setMaterial(material);
        body->billboardMode = true;
        body->billboardRoll = true;
        body->depthWrite = false;
        body->backfaceCulled = false;
    } else if (particleType == MESH_PARTICLE) {
        body = new SceneMesh(mesh);
        body->ownsMesh = false;
        // Only a triangle mesh is cached to a vertex buffer.
        if (mesh && mesh->getMeshType() == kTriangleMesh) body->cacheToVertexBuffer(true);
        body->setMaterial(material);
    }
    particleBody.reset(body);
}

void Particle::Reset(bool continuous) {
    // In continuous mode the overshoot is kept: life 2.3 with lifespan 2 becomes 0.3, so a late
    // reset keeps the particle's phase instead of jumping to 0.
    if (continuous && life > lifespan)
        life = life - lifespan;
    else
        life = 0;
    perlinPosX = particleDraw();
    perlinPosY = particleDraw();
    perlinPosZ = particleDraw();
}

} // namespace Facet
