#include "FacetScreenShape.h"

#include <cmath>

#include "FacetCoreServices.h"
#include "FacetMesh.h"
#include "FacetPolygon.h"
#include "FacetRenderDataArray.h"
#include "FacetRenderer.h"
#include "FacetVertex.h"

namespace Facet {

namespace {

// The renderer's primitive codes the shapes use.
constexpr int kQuads = 0;
constexpr int kTriangleFan = 2;
// Rasterised outlines: the renderer draws filled primitives as line loops in this mode.
constexpr int kWireframeMode = 1;
// Degrees to radians as the rim is laid out: 3.14159 / 180, not the full-precision factor.
constexpr double kRimRadiansPerDegree = 0.017453277777777776;

// Whole degrees between two rim vertices: ceil(360 / c) for c > 0, else 1. A step beyond a full turn
// gives only the vertex at 0 degrees; a step below 1 (c beyond 360 or infinite) counts as 1.
int rimStep(double c) {
    if (!(c > 0)) return 1;
    const double step = std::ceil(360.0 / c);
    if (!(step >= 1)) return 1;
    return step > 361 ? 361 : static_cast<int>(step);
}

// The rectangle's four corners, or null when the shape has lost them.
Polygon* rectangleCorners(Mesh* mesh) {
    Polygon* polygon = mesh ? mesh->getPolygon(0) : nullptr;
    return polygon && polygon->getVertexCount() >= 4 ? polygon : nullptr;
}

} // namespace

ScreenShape::ScreenShape(int shapeType, double option1, double option2, double option3, double option4)
    : ScreenMesh(kQuads), strokeEnabled(false), strokeWidth(1.0), shapeType(shapeType), customShape(nullptr) {
    (void)option4;
    strokeColor.setColor(1.0, 1.0, 1.0, 1.0);
    width = option1;
    height = option2;
    setHitbox(option1, option2);
    lineSmooth = false;

    switch (shapeType) {
    case SHAPE_ELLIPSE: {
        mesh->setMeshType(kTriangleFan);
        Polygon* polygon = new Polygon();
        polygon->addVertex(0, 0, 0, 0.5, 0.5);
        const int step = rimStep(option3);
        for (int degrees = 0; degrees <= 360; degrees += step) {
            const double r = degrees * kRimRadiansPerDegree;
            polygon->addVertex(0.5 * width * std::cos(r), 0.5 * height * std::sin(r), 0,
                               0.5 * std::cos(r) + 0.5, 0.5 * std::sin(r) + 0.5);
        }
        mesh->addPolygon(polygon);
        break;
    }
    case SHAPE_CUSTOM:
        mesh->setMeshType(kTriangleFan);
        customShape = new Polygon();
        mesh->addPolygon(customShape);
        break;
    case SHAPE_RECTANGLE: {
        Polygon* polygon = new Polygon();
        polygon->addVertex(-option1 / 2, -option2 / 2, 0, 0, 1);
        polygon->addVertex(option1 / 2, -option2 / 2, 0, 1, 1);
        polygon->addVertex(option1 / 2, option2 / 2, 0, 1, 0);
        polygon->addVertex(-option1 / 2, option2 / 2, 0, 0, 0);
        mesh->addPolygon(polygon);
        break;
    }
    default:
        break;
    }
    positionMode = POSITION_CENTER;
}

void ScreenShape::Render() {
    ScreenMesh::Render();
    if (!strokeEnabled || !mesh) return;
    Renderer* renderer = CoreServices::getInstance()->getRenderer();
    if (!renderer) return;
    renderer->setTexture(nullptr);
    if (lineSmooth) renderer->setLineSmooth(true);
    renderer->setLineSize(strokeWidth);
    renderer->setVertexColor(strokeColor.r, strokeColor.g, strokeColor.b, strokeColor.a);
    const int previousMode = renderer->getRenderMode();
    renderer->setRenderMode(kWireframeMode);
    renderer->pushDataArrayForMesh(mesh, RenderDataArray::VERTEX_DATA_ARRAY);
    renderer->drawArrays(mesh->getMeshType());
    renderer->setRenderMode(previousMode);
    renderer->setLineSize(1.0);
    renderer->setLineSmooth(false);
}

void ScreenShape::setShapeSize(double newWidth, double newHeight) {
    width = newWidth;
    height = newHeight;
    setHitbox(newWidth, newHeight);
    if (shapeType == SHAPE_RECTANGLE) {
        if (Polygon* corners = rectangleCorners(mesh)) {
            const double cx = std::floor(0.5 * newWidth);
            const double cy = std::floor(0.5 * newHeight);
            corners->getVertex(0)->set(-cx, -cy, 0);
            corners->getVertex(1)->set(newWidth - cx, -cy, 0);
            corners->getVertex(2)->set(newWidth - cx, newHeight - cy, 0);
            corners->getVertex(3)->set(-cx, newHeight - cy, 0);
        }
    }
    if (mesh) mesh->dataArrayDirty[RenderDataArray::VERTEX_DATA_ARRAY] = true;
    rebuildTransformMatrix();
    matrixDirty = true;
}

void ScreenShape::setGradient(double r1, double g1, double b1, double a1, double r2, double g2, double b2,
                              double a2) {
    Polygon* polygon = mesh ? mesh->getPolygon(0) : nullptr;
    if (!polygon) return;
    mesh->useVertexColors = true;
    for (Vertex* vertex : polygon->vertices) vertex->useVertexColor = true;
    const unsigned int count = polygon->getVertexCount();
    for (unsigned int i = 0; i < count; i++) {
        bool first;
        if (shapeType == SHAPE_RECTANGLE)
            first = i < 2;
        else if (shapeType == SHAPE_ELLIPSE)
            first = i == 0;
        else
            break;
        if (first)
            polygon->getVertex(i)->vertexColor.setColor(r1, g1, b1, a1);
        else
            polygon->getVertex(i)->vertexColor.setColor(r2, g2, b2, a2);
    }
    // The colour array is built from the vertex colours: rebuild it with the new ones.
    mesh->dataArrayDirty[RenderDataArray::COLOR_DATA_ARRAY] = true;
}

void ScreenShape::clearGradient() {
    if (!mesh) return;
    if (Polygon* polygon = mesh->getPolygon(0))
        for (Vertex* vertex : polygon->vertices) vertex->useVertexColor = false;
    mesh->useVertexColors = false;
}

void ScreenShape::addShapePoint(double x, double y) {
    // The custom polygon is the mesh's first; once the mesh was cleared it is gone.
    if (!customShape || !mesh || mesh->getPolygon(0) != customShape) return;
    customShape->addVertex(x, y, 0, 0, 0);
    // A shape drawn before has its arrays cached: the new point must reach them.
    mesh->dataArrayDirty[RenderDataArray::VERTEX_DATA_ARRAY] = true;
    mesh->dataArrayDirty[RenderDataArray::COLOR_DATA_ARRAY] = true;
    mesh->dataArrayDirty[RenderDataArray::TEXCOORD_DATA_ARRAY] = true;
}

} // namespace Facet
