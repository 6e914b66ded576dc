/*
 * Implements the renderer parts that need no graphics library and routes the rest through its pure
 * virtual calls. The viewport setters end in resetViewport, and pushDataArrayForMesh lets the mesh
 * decide whether createRenderDataArrayForMesh runs before pushRenderDataArray. Billboarding edits
 * the matrix from getModelviewMatrix. Lights are copied into one full list and two typed lists,
 * which sortLights orders for the object being drawn. Picking builds a ray from a window point and
 * tests it against the polygon's triangles with rayTriangleIntersect.
 */
#include "FacetRenderer.h"

#include <algorithm>

#include "FacetLogger.h"
#include "FacetMesh.h"
#include "FacetPolygon.h"
#include "FacetRenderDataArray.h"
#include "FacetShader.h"
#include "FacetVertex.h"

namespace Facet {

namespace {

// The tolerances of the ray/triangle test are single-precision constants compared in double.
const double kDeterminantLimit = static_cast<double>(-0.00001f);
// The weights may stray 0.001 past the triangle, so a ray along the diagonal that splits a quad is
// not missed by both halves.
const double kBarycentricLow = static_cast<double>(-0.001f);
const double kBarycentricHigh = static_cast<double>(1.001f);

// Writes only the upper-left 3 x 3 block; the translation entries stay as they were.
void setRotationPart(Matrix4& m, const Vector3& diagonal) {
    for (int i = 0; i < 3; i++) {
        for (int j = 0; j < 3; j++) m.m[i][j] = 0;
    }
    m.m[0][0] = diagonal.x;
    m.m[1][1] = diagonal.y;
    m.m[2][2] = diagonal.z;
}

} // namespace

bool LightSorter::operator()(const LightInfo& a, const LightInfo& b) const {
    // Importance decides alone when it differs, so a light of importance 2 precedes one of
    // importance 1 at any distance.
    if (a.lightImportance > b.lightImportance) return true;
    if (a.lightImportance < b.lightImportance) return false;
    double distanceA = (viewMatrix * a.position).distance(referencePosition);
    double distanceB = (viewMatrix * b.position).distance(referencePosition);
    return distanceA < distanceB;
}

// The clear colour starts as single-precision 0.2 grey with alpha 0, and fov starts at 45 degrees.
Renderer::Renderer()
    : ambientColor(0.0, 0.0, 0.0, 1.0),
      clearColor(static_cast<double>(0.2f), static_cast<double>(0.2f), static_cast<double>(0.2f), 0.0),
      exposureLevel(1), anisotropyAmount(0), viewportWidth(0), viewportHeight(0), cullingFrontFaces(false),
      currentTexture(nullptr), currentMaterial(nullptr), textureFilteringMode(1), renderMode(0),
      currentShaderModule(nullptr), numLights(0), numAreaLights(0), numSpotLights(0), shadersEnabled(true),
      fov(45), orthoSizeX(0), orthoSizeY(0), lightingEnabled(false), orthoMode(false), xRes(0), yRes(0) {}

Renderer::~Renderer() {}

void Renderer::setClearColor(Color color) {
    setClearColor(color.r, color.g, color.b);
}

void Renderer::setAmbientColor(double r, double g, double b) {
    ambientColor.setColor(r, g, b, 1.0);
}

void Renderer::initOSSpecific() {}

int Renderer::getMaxTextureSize() {
    return kLargestTextureSide;
}

void Renderer::setFOV(double fov) {
    this->fov = fov;
    resetViewport();
}

void Renderer::setViewportSize(int w, int h) {
    viewportWidth = w;
    viewportHeight = h;
    resetViewport();
}

void Renderer::setViewportSizeAndFOV(int w, int h, double fov) {
    this->fov = fov;
    viewportWidth = w;
    viewportHeight = h;
    resetViewport();
}

void Renderer::pushDataArrayForMesh(Mesh* mesh, int arrayType) {
    if (!mesh) {
        Logger::log("No mesh to push render data array %d of\n", arrayType);
        return;
    }
    // The factory runs only when the mesh decides to rebuild, so an unchanged array is pushed
    // without being flattened again.
    RenderDataArray* array =
        mesh->updateDataArray(arrayType, [&] { return createRenderDataArrayForMesh(mesh, arrayType); });
    // A null result, the refused case, pushes nothing.
    if (array) pushRenderDataArray(array);
}

void* Renderer::getDataPointerForName(const String& name) {
    if (name == "ambient_color") return &ambientColor;
    return nullptr;
}

void Renderer::setRendererShaderParams(Shader* shader, ShaderBinding* binding) {
    for (const std::vector<ProgramParam>* params :
         {&shader->expectedFragmentParams, &shader->expectedVertexParams}) {
        for (const ProgramParam& param : *params) {
            // Only parameters marked automatic are bound; a name other than ambient_color binds a
            // null pointer.
            if (param.isAuto) binding->addLocalParam(param.name, getDataPointerForName(param.name));
        }
    }
}

void Renderer::billboardMatrix() {
    billboardMatrixWithScale(Vector3(1, 1, 1));
}

void Renderer::billboardMatrixWithScale(Vector3 scale) {
    Matrix4 matrix = getModelviewMatrix();
    setRotationPart(matrix, scale);
    setModelviewMatrix(matrix);
}

void Renderer::setCameraPosition(Vector3 pos) {
    cameraPosition = pos;
    // The translation composes with whatever the model-view matrix holds, so a second call moves
    // again rather than replacing the first.
    translate3D(-pos.x, -pos.y, -pos.z);
}

void Renderer::clearLights() {
    lights.clear();
    areaLights.clear();
    spotLights.clear();
    numLights = 0;
    numAreaLights = 0;
    numSpotLights = 0;
}

void Renderer::addLight(int lightImportance, Vector3 position, Vector3 direction, int type, Color color,
                        Color specularColor, double constantAttenuation, double linearAttenuation,
                        double quadraticAttenuation, double intensity, double spotlightCutoff,
                        double spotlightExponent, bool shadowsEnabled, Matrix4* textureMatrix,
                        Texture* shadowMapTexture) {
    // numLights counts every light; a type other than 0 or 1 lands only in lights.
    numLights++;
    LightInfo info;
    info.position = position;
    info.color = Vector3(color.r, color.g, color.b);
    info.specularColor = specularColor;
    info.dir = direction;
    info.constantAttenuation = constantAttenuation;
    info.linearAttenuation = linearAttenuation;
    info.quadraticAttenuation = quadraticAttenuation;
    info.intensity = intensity;
    info.spotlightCutoff = spotlightCutoff;
    info.spotlightExponent = spotlightExponent;
    info.type = type;
    info.shadowsEnabled = shadowsEnabled;
    // Without a matrix, the default-constructed one stays.
    if (textureMatrix) info.textureMatrix = *textureMatrix;
    info.shadowMapTexture = shadowMapTexture;
    info.lightImportance = lightImportance;

    lights.push_back(info);
    if (type == 0) {
        areaLights.push_back(info);
        numAreaLights++;
    } else if (type == 1) {
        spotLights.push_back(info);
        numSpotLights++;
    }
}

void Renderer::sortLights() {
    // The reference is the model-view translation, and the inverse camera matrix brings the light
    // positions into the same frame.
    lightSorter.referencePosition = getModelviewMatrix().getPosition();
    lightSorter.viewMatrix = cameraMatrix.inverse();
    // Only the typed lists are sorted; lights keeps the order of addLight.
    std::sort(areaLights.begin(), areaLights.end(), lightSorter);
    std::sort(spotLights.begin(), spotLights.end(), lightSorter);
}

bool Renderer::rayTriangleIntersect(Vector3 ray_origin, Vector3 ray_direction, Vector3 vert0, Vector3 vert1,
                                    Vector3 vert2, Vector3* hitPoint) {
    Vector3 edge1 = vert1 - vert0;
    Vector3 edge2 = vert2 - vert0;
    Vector3 h = ray_direction.crossProduct(edge2);
    double det = edge1.dot(h);
    // A det at or above -0.00001 means the ray runs nearly parallel to the triangle or meets its
    // other side, which makes the test one-sided.
    if (det > kDeterminantLimit) return false;

    double inverse = 1.0 / det;
    Vector3 s = ray_origin - vert0;
    // u and v are the weights of vert1 and vert2; each must lie in about 0..1 and their sum must
    // be at most about 1.
    double u = s.dot(h) * inverse;
    if (u < kBarycentricLow || u > kBarycentricHigh) return false;

    Vector3 q = s.crossProduct(edge1);
    double v = ray_direction.dot(q) * inverse;
    if (v < kBarycentricLow || u + v > kBarycentricHigh) return false;

    double t = edge2.dot(q) * inverse;
    // A hit at or behind the origin is refused; t is measured in units of ray_direction's length.
    if (t <= 0) return false;

    if (hitPoint) *hitPoint = ray_origin + ray_direction * t;
    return true;
}

bool Renderer::test2DCoordinateInPolygon(double x, double y, Polygon* poly, const Matrix4& matrix,
                                         bool orthographic, bool testBackfacing, bool billboardMode,
                                         bool reverseDirection, Matrix4* adjustMatrix) {
    if (!poly) return false;
    unsigned int vertexCount = poly->getVertexCount();
    if (vertexCount != 3 && vertexCount != 4) return false;

    Vector3 origin;
    Vector3 direction;
    if (orthographic) {
        // With xRes 800 and orthoSizeX 10, x = 400 maps to 0 and x = 0 to -5; py flips y because
        // the window origin is the top left.
        double px = (x / xRes) * orthoSizeX - orthoSizeX * 0.5;
        double py = ((yRes - y) / yRes) * orthoSizeY - orthoSizeY * 0.5;
        // The orthographic ray starts on the camera plane and runs along the camera's -z.
        origin = cameraMatrix * Vector3(px, py, 0);
        direction = cameraMatrix.rotateVector(Vector3(0, 0, -1));
    } else {
        origin = cameraMatrix.getPosition();
        direction = projectRayFrom2DCoordinate(x, y);
    }

    Matrix4 fullMatrix = matrix;
    if (billboardMode) {
        // In billboard mode the ray and the polygon move into camera space, and the polygon's
        // rotation becomes identity, so it is tested facing the camera.
        Matrix4 inverseCamera = cameraMatrix.inverse();
        fullMatrix = fullMatrix * inverseCamera;
        setRotationPart(fullMatrix, Vector3(1, 1, 1));
        origin = inverseCamera * origin;
        direction = inverseCamera.rotateVector(direction);
    }
    if (adjustMatrix) fullMatrix = (*adjustMatrix) * fullMatrix;

    Vector3 p[4];
    // Only the first vertexCount slots of p are filled and read.
    for (unsigned int i = 0; i < vertexCount; i++) p[i] = fullMatrix * *poly->getVertex(i);

    Vector3 hit;
    auto hits = [&](const Vector3& a, const Vector3& b, const Vector3& c) {
        return rayTriangleIntersect(origin, direction, a, b, c, &hit);
    };
    // Triangles and quads take opposite first windings.
    if (vertexCount == 3) {
        bool first = reverseDirection ? hits(p[2], p[1], p[0]) : hits(p[0], p[1], p[2]);
        // Without testBackfacing only the first winding counts; otherwise the opposite winding
        // catches the polygon seen from behind.
        if (first || !testBackfacing) return first;
        return reverseDirection ? hits(p[0], p[1], p[2]) : hits(p[2], p[1], p[0]);
    }
    // A quad is split along the p[0]-p[2] diagonal into two triangles of one winding.
    auto clockwiseQuad = [&] { return hits(p[2], p[1], p[0]) || hits(p[0], p[3], p[2]); };
    auto counterClockwiseQuad = [&] { return hits(p[0], p[1], p[2]) || hits(p[2], p[3], p[0]); };
    bool first = reverseDirection ? counterClockwiseQuad() : clockwiseQuad();
    if (first || !testBackfacing) return first;
    return reverseDirection ? clockwiseQuad() : counterClockwiseQuad();
}

void Renderer::addShaderModule(FacetShaderModule* module) {
    // Duplicates are not checked, so a module added twice is listed twice.
    shaderModules.push_back(module);
}

} // namespace Facet
